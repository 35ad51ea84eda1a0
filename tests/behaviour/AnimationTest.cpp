// The animation on every server: "Start" draws the ticks' frames in order
// over what One Step left, "Stop" leaves the last one standing, and the
// button's caption alternates between the two.

#include "BehaviourTest.h"

namespace {

using TAnimation = TBehaviourTest;

TEST_P(TAnimation, StartDrawsTheTicksInOrderOverTheLineAndStopFreezesOne) {
  if (!ClickMiddle(OneStep))
    return;
  const TPicture Line = With(Background, OneStepWrites(0));
  ASSERT_TRUE(Shows(Line));
  const std::vector<TPicture> Frames = TickFrames(Line, Buttons);
  if (!ClickMiddle(StartStop))
    return;
  ASSERT_TRUE(ShowsTicks(Frames, 3));
  if (!ClickMiddle(StartStop))
    return;
  // A tick already under way when "Stop" is handled still finishes its
  // frame; after that, 600 ms (three intervals) without a change.
  const std::optional<TPicture> Still = StillFor(600ms);
  ASSERT_TRUE(Still) << "the animation did not stop";
  EXPECT_TRUE(FrameShown(Frames, *Still, Buttons)) << "the still picture is no tick's frame";
}

// "Stop" after the first and third clicks, "Start" after the second and
// fourth: each click changes the face, and every other one brings it back.
TEST_P(TAnimation, CaptionAlternatesBetweenStopAndStart) {
  std::vector<TPicture> Faces{Face(StartStop)};
  for (int K = 1; K <= 4; ++K) {
    if (!ClickMiddle(StartStop))
      return;
    const std::optional<TPicture> Changed = FaceChangedFrom(StartStop, Faces.back());
    ASSERT_TRUE(Changed) << "click " << K;
    Faces.push_back(*Changed);
  }
  EXPECT_TRUE(Faces[1] == Faces[3]) << "\"Stop\" after the 1st and 3rd clicks";
  EXPECT_TRUE(Faces[2] == Faces[4]) << "\"Start\" after the 2nd and 4th clicks";
}

TAMBOREL_ON_EVERY_SERVER(TAnimation);

} // namespace
