// The window on screens of different pixel density: the controls and the
// client area scale with the screen's DPI, the drawing's pixels do not.

#include "WindowTest.h"

namespace {

class TScaledWindow : public TWindowTest, public ::testing::WithParamInterface<int> {
protected:
  TScaledWindow() : TWindowTest(GetParam()) {}
  // A length laid out at 96 DPI, on this screen; rounding may go either way.
  double Scaled(int Value) const { return Value * Dpi / 96.0; }
};

TEST_P(TScaledWindow, WindowAndButtonsScaleWithTheScreen) {
  EXPECT_EQ(Outer.Width, Dpi * 526 / 96);
  EXPECT_EQ(Outer.Height, Dpi * 480 / 96);

  const struct {
    const char *Name;
    const TRect &Actual;
    TRect At96Dpi;
  } Buttons[] = {{"One Step", Button1, {440, 408, 73, 33}}, {"Start", Button2, {440, 373, 73, 33}}};
  for (const auto &B : Buttons) {
    SCOPED_TRACE(B.Name);
    EXPECT_NEAR(B.Actual.Left, Scaled(B.At96Dpi.Left), 1);
    EXPECT_NEAR(B.Actual.Top, Scaled(B.At96Dpi.Top), 1);
    EXPECT_NEAR(B.Actual.Width, Scaled(B.At96Dpi.Width), 1);
    EXPECT_NEAR(B.Actual.Height, Scaled(B.At96Dpi.Height), 1);
    EXPECT_TRUE(B.Actual.Left >= 0 && B.Actual.Top >= 0 &&
                B.Actual.Left + B.Actual.Width <= Client.Width &&
                B.Actual.Top + B.Actual.Height <= Client.Height)
        << B.Actual << " lies outside the client area " << Client;
  }
  EXPECT_LE(Button2.Top + Button2.Height, Button1.Top) << "the buttons overlap";
  EXPECT_TRUE(MatchesOutsideButtons(StretchedPicture(Client.Width, Client.Height), Background))
      << "the photograph, stretched over the whole client area";
}

TEST_P(TScaledWindow, OneStepLineKeepsItsPixels) {
  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, OneStepWrites(0)), "the line of the first click"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, TScaledWindow, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int> &Info) {
                           return "At" + std::to_string(Info.param) + "Dpi";
                         });

} // namespace
