// The touch screen on every server whose tests have one: a finger that goes
// down and comes up on a button presses it once, as a click does, and the
// focus goes there; a finger that comes up elsewhere, a second finger while
// the first is down, a touch the compositor cancels and taps on the
// photograph press nothing.

#include "BehaviourTest.h"

namespace {

struct TPlace {
  int X = 0, Y = 0;
};
TPlace Middle(const TRect &R) { return {R.Left + R.Width / 2, R.Top + R.Height / 2}; }

class TTouch : public TBehaviourTest {
protected:
  // Finger Id at client-area places, in device pixels.
  [[nodiscard]] bool Down(int Id, TPlace P) {
    return Try([&] { Server->TouchDown(Id, At.first + P.X, At.second + P.Y); });
  }
  [[nodiscard]] bool Move(int Id, TPlace P) {
    return Try([&] { Server->TouchMove(Id, At.first + P.X, At.second + P.Y); });
  }
  [[nodiscard]] bool Up(int Id) { return Try([&] { Server->TouchUp(Id); }); }
  [[nodiscard]] bool Tap(TPlace P) { return Try([&] { Server->Tap(At.first + P.X, At.second + P.Y); }); }
  // On the photograph, away from everything that is drawn.
  TPlace OnPicture() const { return {Width - 10, 10}; }

  // Waits for the line of one more press of "One Step" over those before.
  // Each press's line is one phase on and covers the last, so a line of
  // the wrong phase means a press too many or too few.
  ::testing::AssertionResult ShowsOneMorePress() {
    Lines = With(Lines, OneStepWrites(Presses++));
    return Shows(Lines);
  }
  void SetUp() override {
    TBehaviourTest::SetUp();
    Lines = Background;
  }
  TPicture Lines; // what the presses so far have drawn
  int Presses = 0;
};

TEST_P(TTouch, TapsOnOneStepDrawTheLineAsClicksDo) {
  for (int K = 0; K < 2; ++K) {
    if (!Tap(Middle(OneStep)))
      return;
    ASSERT_TRUE(ShowsOneMorePress()) << "the line of tap " << K;
  }
}

// The faces tell the focus: "One Step" has it from the start, a tap on
// "Start" takes it there, and one on "One Step" brings it back.
TEST_P(TTouch, TapsOnStartAndStopRunTheAnimationStopItAndMoveTheFocus) {
  const TPicture OneStepFocused = Face(OneStep), StartUnfocused = Face(StartStop);
  if (!Tap(Middle(StartStop)))
    return;
  const std::vector<TPicture> Frames = TickFrames(Background, Buttons);
  ASSERT_TRUE(ShowsTicks(Frames, 3));
  const std::optional<TPicture> StopFocused = FaceChangedFrom(StartStop, StartUnfocused);
  ASSERT_TRUE(StopFocused) << "the tap did not make \"Start\" \"Stop\"";
  ASSERT_TRUE(FaceChangedFrom(OneStep, OneStepFocused)) << "the tap on \"Start\" left the focus on \"One Step\"";

  if (!Tap(Middle(StartStop)))
    return;
  const std::optional<TPicture> Still = StillFor(600ms);
  ASSERT_TRUE(Still) << "the animation did not stop";
  EXPECT_TRUE(FrameShown(Frames, *Still, Buttons)) << "the still picture is no tick's frame";
  const std::optional<TPicture> StartFocused = FaceChangedFrom(StartStop, *StopFocused);
  ASSERT_TRUE(StartFocused) << "the tap did not make \"Stop\" \"Start\"";
  EXPECT_NE(*StartFocused, StartUnfocused) << "no focus on \"Start\"";

  if (!Tap(Middle(OneStep)))
    return;
  Lines = *Still;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the tap on \"One Step\"";
  EXPECT_TRUE(WaitFor(
      [&](const TPicture &Now) { return Crop(Now, OneStep) == OneStepFocused && Crop(Now, StartStop) == StartUnfocused; },
      "the focus back on \"One Step\""));
}

TEST_P(TTouch, AFingerPressesOnlyTheButtonItGoesDownAndComesUpOn) {
  if (!GetParam().TouchMovesLost.empty())
    GTEST_SKIP() << GetParam().TouchMovesLost;
  const TPicture StartUnfocused = Face(StartStop);
  // Down on "One Step", up on "Start": neither.
  if (!Down(0, Middle(OneStep)) || !Move(0, Middle(StartStop)) || !Up(0))
    return;
  // Off "One Step" onto the picture and back: "One Step", once.
  if (!Down(0, Middle(OneStep)) || !Move(0, OnPicture()) || !Move(0, Middle(OneStep)) || !Up(0))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of one press";
  // Off onto the picture, up there: nothing; the next tap draws the second line.
  if (!Down(0, Middle(OneStep)) || !Move(0, OnPicture()) || !Up(0) || !Tap(Middle(OneStep)))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the second press";
  EXPECT_EQ(Face(StartStop), StartUnfocused) << "\"Start\" pressed or focused";
}

TEST_P(TTouch, ASecondFingerPressesNothingWhileTheFirstIsDown) {
  const TPicture StartUnfocused = Face(StartStop);
  // The second finger on "Start" comes up first, then the other way round.
  if (!Down(1, Middle(OneStep)) || !Down(2, Middle(StartStop)) || !Up(2) || !Up(1))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the first finger";
  if (!Down(1, Middle(OneStep)) || !Down(2, Middle(StartStop)) || !Up(1) || !Up(2))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the first finger, lifted first";
  // A first finger on the picture: the second, on "One Step", presses
  // nothing; the next tap draws the third line.
  if (!Down(1, OnPicture()) || !Down(2, Middle(OneStep)) || !Up(2) || !Up(1) || !Tap(Middle(OneStep)))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the tap after the two fingers";
  EXPECT_EQ(Face(StartStop), StartUnfocused) << "\"Start\" pressed or focused";
}

TEST_P(TTouch, ACancelledTouchPressesNothing) {
  const TPicture Up = Face(OneStep);
  if (!Down(0, Middle(OneStep)))
    return;
  ASSERT_TRUE(FaceChangedFrom(OneStep, Up)) << "no pressed look";
  if (!Try([&] { Server->TouchCancel(); }))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, OneStep) == Up; }, "the button up again"));
  if (!Tap(Middle(OneStep)))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the one tap";
}

TEST_P(TTouch, TapsOnThePhotographPressNothing) {
  const TPicture OneStepFocused = Face(OneStep), StartUnfocused = Face(StartStop);
  for (TPlace P : {OnPicture(), TPlace{10, Height - 10}, TPlace{Width / 2, Height / 2}})
    if (!Tap(P))
      return;
  if (!Tap(Middle(OneStep)))
    return;
  ASSERT_TRUE(ShowsOneMorePress()) << "the line of the one tap on \"One Step\"";
  EXPECT_EQ(Face(OneStep), OneStepFocused);
  EXPECT_EQ(Face(StartStop), StartUnfocused);
}

TAMBOREL_ON_EVERY_SERVER(TTouch);

} // namespace
