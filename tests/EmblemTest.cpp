// The emblem outline: its table, its scaling, its drawing and its mean point.

#include "DrawingFixture.h"
#include "FigureVertices.h"

#include "render/DashState.h"
#include "scene/Emblem.h"

#include <algorithm>
#include <vector>

namespace {

TEST_F(TDrawingTest, EmblemDrawsTwentyEdgesThroughEveryVertex) {
  SetDashPhase(6);
  DrawEmblem(Canvas);
  ASSERT_EQ(Canvas.Writes.size(), 1580u);

  // Walk the edges: each starts where the one before ended, on the next vertex.
  const std::vector<TPoint> Points = Positions(Canvas.Writes);
  std::size_t Start = 0;
  for (std::size_t Edge = 0; Edge < 20; ++Edge) {
    const TPoint From = EmblemWindowVertices[Edge], To = EmblemWindowVertices[Edge + 1];
    const std::size_t Length = std::max(std::abs(To.X - From.X), std::abs(To.Y - From.Y)) + 1;
    ASSERT_LE(Start + Length, Points.size());
    EXPECT_EQ(Points[Start], From) << "edge " << Edge;
    EXPECT_EQ(Points[Start + Length - 1], To) << "edge " << Edge;
    Start += Length;
  }
  EXPECT_EQ(Start, Points.size());
  // The dashes run on around the corners.
  EXPECT_EQ(Colours(Canvas.Writes), DashColours(6, 1580));
}

TEST_F(TDrawingTest, EmblemScalesOnceAndRedrawsTheSame) {
  DrawEmblem(Canvas);
  const std::vector<TPixelWrite> First = Canvas.Writes;
  const std::array<TPoint, 21> Scaled = EmblemPoints;
  EXPECT_EQ(Scaled[2], (TPoint{270, 0}));
  EXPECT_EQ(Scaled[11], (TPoint{240, 210}));

  for (int Draw = 0; Draw < 3; ++Draw) {
    Canvas.Writes.clear();
    SetDashPhase(0);
    DrawEmblem(Canvas);
    EXPECT_EQ(Canvas.Writes, First);
  }
  EXPECT_EQ(EmblemPoints, Scaled);
  EXPECT_EQ(EmblemScaled, 1);
}

TEST_F(TDrawingTest, EmblemMeanBeforeAndAfterScaling) {
  ComputeEmblemMean(); // the table is still in grid units: 88/21 and 65/21
  EXPECT_EQ(EmblemMeanX, 4.1904764f);
  EXPECT_EQ(EmblemMeanY, 3.0952382f);

  DrawEmblem(Canvas);
  ComputeEmblemMean(); // sums 2640 and 1950, entry 0 counted twice
  EXPECT_EQ(static_cast<double>(EmblemMeanX), 125.71428680419922);
  EXPECT_EQ(static_cast<double>(EmblemMeanY), 92.85713958740234);
}

} // namespace
