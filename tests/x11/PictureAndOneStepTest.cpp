// The window at rest and the "One Step" line: what is on the screen before
// any click, after clicks, and after part of the window has been covered.

#include "WindowTest.h"

#include <thread>

namespace {

using TOneStepWindow = TWindowTest;

TEST_F(TOneStepWindow, ShowsOnlyThePictureUntilClicked) {
  EXPECT_EQ(Outer, (TRect{221, 178, 526, 480}));
  EXPECT_TRUE(Client.Left >= Outer.Left && Client.Top >= Outer.Top &&
              Client.Left + Client.Width <= Outer.Left + Outer.Width &&
              Client.Top + Client.Height <= Outer.Top + Outer.Height)
      << "the client area " << Client << " is the window less its frame";
  EXPECT_EQ(Button1, (TRect{440, 408, 73, 33}));
  EXPECT_EQ(Button2, (TRect{440, 373, 73, 33}));
  EXPECT_TRUE(MatchesOutsideButtons(StretchedPicture(Client.Width, Client.Height), Background))
      << "the photograph, stretched over the whole client area";
  // Left alone, the window draws nothing on its own.
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(MatchesOutsideButtons(Background, Screenshot()));
}

TEST_F(TOneStepWindow, EachClickRedrawsTheLineOnePhaseOn) {
  const int Cx = Button1.Left + Button1.Width / 2, Cy = Button1.Top + Button1.Height / 2;
  TScreenshot Expected = Background;
  // The first clicks one at a time, each line checked as it appears...
  for (int K = 0; K < 2; ++K) {
    Click(Cx, Cy);
    Expected = WithWrites(Expected, OneStepWrites(K));
    ASSERT_TRUE(WaitForScreen(Expected, "the line of click " + std::to_string(K)));
  }
  // ...then three in quick succession: none may be lost, so the last line
  // drawn has phase 4, and it covers the earlier ones pixel for pixel.
  for (int K = 2; K < 5; ++K) {
    Click(Cx, Cy);
    Expected = WithWrites(Expected, OneStepWrites(K));
  }
  ASSERT_TRUE(WaitForScreen(Expected, "the line of click 4"));
  EXPECT_TRUE(Expected == WithWrites(Background, OneStepWrites(4)));
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(MatchesOutsideButtons(Expected, Screenshot())) << "nothing more is drawn";
}

TEST_F(TOneStepWindow, UncoveringRepaintsThePictureOnlyWhereItWasCovered) {
  const int Cx = Button1.Left + Button1.Width / 2, Cy = Button1.Top + Button1.Height / 2;
  TScreenshot Lines = Background;
  for (int K = 0; K < 3; ++K) {
    Click(Cx, Cy);
    Lines = WithWrites(Lines, OneStepWrites(K));
    ASSERT_TRUE(WaitForScreen(Lines, "the line of click " + std::to_string(K)));
  }

  // A window of our own over part of the line, in a colour the picture lacks.
  const TRect Covered{50, 50, 150, 200};
  constexpr TColor Green = 0x00FF00;
  const unsigned long Cover = MapCover(Covered, Green);
  ASSERT_FALSE(HasFailure());
  DestroyCover(Cover);

  if (ProgramUnderWine()) {
    // Wine keeps every window's pixels, as a compositing desktop does: the
    // window comes back as it was, lines and all.
    EXPECT_TRUE(WaitForScreen(Lines, "the window as it was before the cover"));
    return;
  }

  // The picture comes back under the cover; the line elsewhere stays.
  TScreenshot Expected = Lines;
  for (int Y = Covered.Top; Y < Covered.Top + Covered.Height; ++Y)
    for (int X0 = Covered.Left; X0 < Covered.Left + Covered.Width; ++X0)
      Expected.At(X0, Y) = Background.At(X0, Y);
  ASSERT_FALSE(Expected == Lines) << "the cover must lie over part of the line";
  ASSERT_FALSE(Expected == Background) << "part of the line must lie outside the cover";
  EXPECT_TRUE(WaitForScreen(Expected, "the repaint of the uncovered part"));
}

// A 16-bit screen keeps 5 bits of red, 6 of green and 5 of blue.
constexpr TColor Kept565 = 0xF8FCF8;

class TShallowScreen : public TWindowTest {
protected:
  TShallowScreen() : TWindowTest(96, 16) {}
};

// The picture takes another way to the server on such a screen than on a
// 24-bit one, and is dithered to the screen's colours: every pixel must be
// the photograph's, stretched, to within one step of the screen's colours
// (8 in red and blue, 4 in green). The lines' pure colours come out exact.
TEST_F(TShallowScreen, ShowsThePictureDitheredAndTheLineExact) {
  const TScreenshot Picture = StretchedPicture(Client.Width, Client.Height);
  TScreenshot Tolerated = Picture; // the photograph, with the screen's own pixel wherever it is close enough
  for (std::size_t I = 0; I < Picture.Pixels.size(); ++I) {
    const TColor Want = Picture.Pixels[I], Got = Background.Pixels[I];
    const auto Near = [](int A, int B, int Step) { return A - B < Step && B - A < Step; };
    if (Near(GetRValue(Want), GetRValue(Got), 8) && Near(GetGValue(Want), GetGValue(Got), 4) &&
        Near(GetBValue(Want), GetBValue(Got), 8))
      Tolerated.Pixels[I] = Got;
  }
  EXPECT_TRUE(MatchesOutsideButtons(Tolerated, Background))
      << "the photograph, stretched, within one step of the screen's colours";

  std::vector<TPixelWrite> Line = OneStepWrites(0);
  for (TPixelWrite &Write : Line)
    Write.Color &= Kept565;
  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, Line), "the line of the first click"));
}

} // namespace
