// The window at rest and the "One Step" line, on every server: the
// photograph stretched over the client area until a click, and each click's
// line one phase on, exact in device pixels.

#include "BehaviourTest.h"

#include <thread>

namespace {

using TOneStep = TBehaviourTest;

TEST_P(TOneStep, EachClickRedrawsTheLineOnePhaseOn) {
  TPicture Expected = Background;
  // The first clicks one at a time, each line checked as it appears...
  for (int K = 0; K < 2; ++K) {
    if (!ClickMiddle(OneStep))
      return;
    Expected = With(Expected, OneStepWrites(K));
    ASSERT_TRUE(Shows(Expected)) << "the line of click " << K;
  }
  // ...then three in quick succession: none may be lost, so the last line
  // drawn has phase 4, and it covers the earlier ones pixel for pixel.
  if (!GetParam().QuickClicksLost.empty())
    GTEST_SKIP() << GetParam().QuickClicksLost;
  for (int K = 2; K < 5; ++K) {
    if (!ClickMiddle(OneStep))
      return;
    Expected = With(Expected, OneStepWrites(K));
  }
  ASSERT_TRUE(Shows(Expected)) << "the line of click 4";
  EXPECT_TRUE(Expected == With(Background, OneStepWrites(4)));
  // Left alone, the window draws nothing more on its own.
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(SameOutside(Expected, ClientArea(), Buttons)) << "nothing more is drawn";
}

TAMBOREL_ON_EVERY_SERVER(TOneStep);

} // namespace
