// The form laid out at the screen's scale, on every server: the window
// (where it is framed, frame included) and the buttons at the design's
// lengths times the scale, rounded as the program rounds them, and the
// photograph stretched over the whole client area (which SetUp waited for).

#include "BehaviourTest.h"

namespace {

using TScaling = TBehaviourTest;

TEST_P(TScaling, TheFormAndItsButtonsAreTheDesignsAtTheScreensScale) {
  const int Dpi = GetParam().Dpi;
  // On X the buttons are where the X server has them (on Wayland SetUp
  // found the photograph round the buttons at these places).
  EXPECT_EQ(OneStep, DesignRect(DesignOneStep, Dpi));
  EXPECT_EQ(StartStop, DesignRect(DesignStartStop, Dpi));
  // On X the form is the window with the frame a window manager put round
  // it, or Wine drew in it; a Wayland window's frame, where there is one,
  // is outside the form, which is the client area.
  const TRect Form = Server->XDisplay().empty() ? TRect{At.first, At.second, Width, Height} : FrameOnScreen;
  EXPECT_EQ(Form.Width, DesignLength(DesignClientWidth, Dpi));
  EXPECT_EQ(Form.Height, DesignLength(DesignClientHeight, Dpi));
  for (const TRect &Button : Buttons)
    EXPECT_TRUE(Button.Left >= 0 && Button.Top >= 0 && Button.Left + Button.Width <= Width &&
                Button.Top + Button.Height <= Height)
        << Button << " lies outside the client area, " << Width << " x " << Height;
  EXPECT_LE(StartStop.Top + StartStop.Height, OneStep.Top) << "the buttons overlap";
}

TAMBOREL_ON_EVERY_SERVER(TScaling);

} // namespace
