// The "One Step" line and its phase counter.

#include "DrawingFixture.h"

#include "render/SingleStep.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<TPixelWrite> Click(TRecordingCanvas &Canvas) {
  Canvas.Writes.clear();
  DrawSingleStep(Canvas);
  return Canvas.Writes;
}

TEST_F(TDrawingTest, FirstClickDrawsTheLineFromPhaseZero) {
  const std::vector<TPixelWrite> Writes = Click(Canvas);
  ASSERT_EQ(Writes.size(), 391u);
  const std::vector<TPoint> Points = Positions(Writes);
  const std::vector<TPoint> FirstNine = {{10, 10}, {11, 11}, {11, 12}, {12, 13}, {13, 14},
                                         {14, 15}, {14, 16}, {15, 17}, {16, 18}};
  const std::vector<TPoint> LastThree = {{299, 398}, {299, 399}, {300, 400}};
  EXPECT_EQ(std::vector<TPoint>(Points.begin(), Points.begin() + 9), FirstNine);
  EXPECT_EQ(std::vector<TPoint>(Points.end() - 3, Points.end()), LastThree);

  // In between, one unbroken line down its 391 rows: each pixel one row
  // below the one before and at most one column right, and none more than
  // half a pixel off the true line (x - 10 = (y - 10) * 290 / 390).
  for (std::size_t I = 1; I < Points.size(); ++I) {
    const TPoint &P = Points[I], &Before = Points[I - 1];
    ASSERT_TRUE(P.Y == Before.Y + 1 && (P.X == Before.X || P.X == Before.X + 1))
        << "pixel " << I << " at " << P << " after " << Before;
    ASSERT_LE(std::abs(390 * (P.X - 10) - 290 * (P.Y - 10)), 195) << "pixel " << I << " at " << P;
  }

  EXPECT_EQ(Colours(Writes), DashColours(0, 391));
  EXPECT_EQ(StepPhase, 1);
}

TEST_F(TDrawingTest, EachClickMovesTheDashesOnePixelTowardsTheStart) {
  const std::string First = Colours(Click(Canvas));
  const std::string Second = Colours(Click(Canvas));
  // Every pixel now shows what its successor showed before.
  EXPECT_EQ(Second.substr(0, 390), First.substr(1));
}

TEST_F(TDrawingTest, PictureRepeatsEvery16ClicksAndCounterWrapsAfter32) {
  const std::vector<TPixelWrite> First = Click(Canvas);
  for (int N = 2; N <= 33; ++N) {
    const std::vector<TPixelWrite> Writes = Click(Canvas);
    if (N == 17 || N == 33) {
      EXPECT_EQ(Writes, First) << "click " << N;
    }
    if (N == 32) {
      EXPECT_EQ(StepPhase, 0) << "the 32nd click uses phase 31, then wraps";
    }
  }
  EXPECT_EQ(StepPhase, 1);
}

} // namespace
