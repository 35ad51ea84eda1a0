// Closing from the frame, on every server that has a way to ask: the
// program ends at once and quietly, whether or not the animation runs.

#include "BehaviourTest.h"

namespace {

class TClosing : public TBehaviourTest {};

TEST_P(TClosing, WhileIdleExitsWithZeroAndPrintsNothing) {
  if (!RequestClose())
    return;
  ExpectQuietExit(30s * Slowdown);
}

TEST_P(TClosing, WhileAnimatingExitsWithZeroAndPrintsNothing) {
  if (!ClickMiddle(StartStop))
    return;
  ASSERT_TRUE(ShowsTicks(TickFrames(Background, Buttons), 2));
  if (!RequestClose())
    return;
  ExpectQuietExit(30s * Slowdown);
}

TAMBOREL_ON_EVERY_SERVER(TClosing);

} // namespace
