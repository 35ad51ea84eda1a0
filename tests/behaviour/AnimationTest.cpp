// The animation on every server: "Start" draws the ticks' frames in order
// over what One Step left, "Stop" leaves the last one standing.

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

TAMBOREL_ON_EVERY_SERVER(TAnimation);

} // namespace
