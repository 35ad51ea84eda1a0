// The "One Step" line and its phase counter.

#include "DrawingFixture.h"

#include "render/SingleStep.h"

#include <algorithm>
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

  const std::string Line = Colours(Writes);
  EXPECT_EQ(Line, DashColours(0, 391));
  EXPECT_EQ(std::count(Line.begin(), Line.end(), 'R'), 199);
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
