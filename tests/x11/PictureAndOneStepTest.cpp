// The window at rest and the "One Step" line as X shows it: the form's
// place and size, the line after part of the window has been covered, and
// on screens of 16 and 8 bits. One Step's clicks on every server are
// tests/behaviour's.

#include "WindowTest.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

namespace {

class TOneStepWindow : public TWindowTest {
protected:
  // "One Step" clicked for clicks From to To - 1, one at a time, each line
  // waited for over Lines, which then shows them all.
  void ClickOneAtATime(TPicture &Lines, int From, int To) {
    for (int K = From; K < To; ++K) {
      Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
      Lines = WithWrites(Lines, OneStepWrites(K));
      ASSERT_TRUE(WaitForScreen(Lines, "the line of click " + std::to_string(K)));
    }
  }
};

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

TEST_F(TOneStepWindow, UncoveringRepaintsThePictureOnlyWhereItWasCovered) {
  TPicture Lines = Background;
  ASSERT_NO_FATAL_FAILURE(ClickOneAtATime(Lines, 0, 3));

  // A window of our own over part of the line, in a colour the picture lacks.
  const TRect Covered{50, 50, 150, 200};
  constexpr TColor Green = 0x00FF00;
  const unsigned long Cover = MapCover(Covered, Green);
  ASSERT_FALSE(HasFailure());
  DestroyCover(Cover);

  // Where the window system asks for a paint, the picture comes back; the
  // line elsewhere stays. A window system that asks for none has put the
  // window's pixels back as they were, lines and all.
  const TRect Asked = RepaintOnUncovering(Main, Covered);
  TPicture Expected = Lines;
  for (int Y = std::max(Asked.Top, 0); Y < std::min(Asked.Top + Asked.Height, Client.Height); ++Y)
    for (int X0 = std::max(Asked.Left, 0); X0 < std::min(Asked.Left + Asked.Width, Client.Width); ++X0)
      Expected.At(X0, Y) = Background.At(X0, Y);
  if (Asked.Width > 0) {
    ASSERT_FALSE(Expected == Lines) << "the part painted again must hold part of the line";
    ASSERT_FALSE(Expected == Background) << "part of the line must lie outside it";
  }
  EXPECT_TRUE(WaitForScreen(Expected, Asked.Width > 0 ? "the repaint of " + ::testing::PrintToString(Asked)
                                                      : std::string("the window as it was before the cover")));
}

// A 16-bit screen keeps 5 bits of red, 6 of green and 5 of blue.
constexpr TColor Kept565 = 0xF8FCF8;

class TShallowScreen : public TWindowTest {
protected:
  TShallowScreen() : TWindowTest(TAMBOREL_EXECUTABLE, 96, 16) {}
};

// The picture takes another way to the server on such a screen than on a
// 24-bit one, and is dithered to the screen's colours: every pixel must be
// the photograph's, stretched, to within one step of the screen's colours
// (8 in red and blue, 4 in green). The lines' pure colours come out exact.
TEST_F(TShallowScreen, ShowsThePictureDitheredAndTheLineExact) {
  const TPicture Picture = StretchedPicture(Client.Width, Client.Height);
  TPicture Tolerated = Picture; // the photograph, with the screen's own pixel wherever it is close enough
  for (std::size_t I = 0; I < Picture.Pixels.size(); ++I) {
    const TColor Want = Picture.Pixels[I], Got = Background.Pixels[I];
    const auto Near = [](int A, int B, int Step) { return A - B < Step && B - A < Step; };
    if (Near(RedOf(Want), RedOf(Got), 8) && Near(GreenOf(Want), GreenOf(Got), 4) &&
        Near(BlueOf(Want), BlueOf(Got), 8))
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

// An 8-bit screen (PseudoColor): 256 colours, chosen in a colour map.
class TIndexedScreen : public TWindowTest {
protected:
  TIndexedScreen() : TWindowTest(TAMBOREL_EXECUTABLE, 96, 8) {}
  void SetUp() override {
    if (ProgramUnderWine())
      GTEST_SKIP() << "Wine 8 leaves an 8-bit window black where Windows halftones its picture";
    TWindowTest::SetUp();
  }
};

// The picture cannot keep its colours on such a screen: it is dithered over
// a colour cube of 5 reds, 8 greens and 5 blues (steps of 64 and 36), so
// each 16 x 16 block still has about the photograph's colour on average.
// The map runs short of cells while the cube is allocated, and the cube
// colours that miss out take the nearest left, so "about" is within 24 (the
// worst block measured 20). The captions are black on the button face with
// nothing else in between: no box around them, no blend. The line's colours
// are exact: the pure colours take their cells before the picture is
// painted, so pure red and pure white are in the map as they are.
TEST_F(TIndexedScreen, ShowsThePictureDitheredTheCaptionsReadableAndTheLineExact) {
  const TPicture Picture = StretchedPicture(Client.Width, Client.Height);
  constexpr int Block = 16, Tolerance = 24;
  int Blocks = 0, Off = 0, Worst = 0;
  std::ostringstream First;
  for (int Top = 0; Top + Block <= Client.Height; Top += Block)
    for (int Left = 0; Left + Block <= Client.Width; Left += Block) {
      const TRect Area{Left, Top, Block, Block};
      const auto Meets = [&](const TRect &B) {
        return Left < B.Left + B.Width && B.Left < Left + Block && Top < B.Top + B.Height && B.Top < Top + Block;
      };
      if (std::any_of(ChildWindows.begin(), ChildWindows.end(), Meets))
        continue;
      ++Blocks;
      const auto Mean = [&](const TPicture &Shot, int Shift) {
        int Sum = 0;
        for (TColor C : Crop(Shot, Area).Pixels)
          Sum += (C >> Shift) & 0xFF;
        return Sum / (Block * Block);
      };
      int Difference = 0;
      for (int Shift : {0, 8, 16})
        Difference = std::max(Difference, std::abs(Mean(Background, Shift) - Mean(Picture, Shift)));
      Worst = std::max(Worst, Difference);
      if (Difference > Tolerance && ++Off <= 5)
        First << " " << Area << " by " << Difference;
    }
  EXPECT_EQ(Off, 0) << "of " << Blocks << " blocks of " << Block << " x " << Block << ", " << Off
                    << " differ on average from the photograph by more than " << Tolerance
                    << " (the most: " << Worst << "), among them" << First.str();

  for (const TRect &Button : {Button1, Button2}) {
    SCOPED_TRACE(::testing::PrintToString(Button));
    // The face inside the bevel and the focus frame.
    const TPicture Face = Crop(Background, {Button.Left + 5, Button.Top + 5, Button.Width - 10, Button.Height - 10});
    std::map<TColor, int> Count;
    for (TColor C : Face.Pixels)
      ++Count[C];
    const TColor FaceColour =
        std::max_element(Count.begin(), Count.end(), [](auto &A, auto &B) { return A.second < B.second; })->first;
    constexpr TColor Black = 0x000000;
    EXPECT_EQ(Count.size(), 2u) << "the face and the caption's black only; " << Count.size() << " colours";
    // The caption's black covers part of its own bounding box: letters, not a box.
    int Left = Face.Width, Right = -1, Top = Face.Height, Bottom = -1, Ink = 0;
    for (int Y = 0; Y < Face.Height; ++Y)
      for (int X0 = 0; X0 < Face.Width; ++X0)
        if (Face.At(X0, Y) == Black && FaceColour != Black) {
          ++Ink;
          Left = std::min(Left, X0), Right = std::max(Right, X0);
          Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
        }
    ASSERT_GT(Ink, 0) << "no caption";
    const double Cover = double(Ink) / ((Right - Left + 1) * (Bottom - Top + 1));
    EXPECT_TRUE(Cover > 0.1 && Cover < 0.7) << "the caption's ink covers " << Cover << " of its box";
  }

  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, OneStepWrites(0)), "the line of the first click"));
  EXPECT_EQ(ProgramStderr(), "") << "no X error";
}

} // namespace
