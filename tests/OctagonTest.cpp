// The octagon frame: its single-precision vertices, their cache, its edges.

#include "DrawingFixture.h"
#include "FigureVertices.h"

#include "render/DashState.h"
#include "scene/Octagon.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <vector>

namespace {

std::vector<TPoint> TruncatedVertices() {
  std::vector<TPoint> Result;
  for (const TPointF &V : OctagonVertices)
    Result.push_back({static_cast<int>(V.X), static_cast<int>(V.Y)});
  return Result;
}

TEST_F(TDrawingTest, PiValueIsPiInSinglePrecision) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(PiValue), 0x40490FDBu);
}

// Each float and double operation rounds to its own type, as the vertex sums
// need: x87 code (FLT_EVAL_METHOD 2, a 32-bit build without SSE2) keeps them
// in 80 bits and truncates an unrounded sum.
TEST_F(TDrawingTest, ArithmeticRoundsToEachOperationsType) {
  EXPECT_EQ(FLT_EVAL_METHOD, 0) << "this build computes floats in extended precision (x87): build the "
                                   "32-bit program with -msse2 -mfpmath=sse";
}

TEST_F(TDrawingTest, OctagonVerticesAreRoundedToSinglePrecision) {
  DrawOctagon(Canvas, 265, 194, 180);
  EXPECT_EQ(TruncatedVertices(), OctagonVertexPixels);
  EXPECT_EQ(OctagonVertices[2], (TPointF{265.0f, 374.0f}));
  EXPECT_EQ(OctagonVertices[4].Y, 193.99998474121094f);
  EXPECT_EQ(OctagonVertices[6].X, 265.00003051757812f);
  EXPECT_EQ(OctagonCacheX, 265);
  EXPECT_EQ(OctagonCacheY, 194);
  EXPECT_EQ(OctagonCacheRadius, 180);
}

TEST_F(TDrawingTest, OctagonEdgesRunClockwiseWithTheDashesCarriedOn) {
  SetDashPhase(12);
  DrawOctagon(Canvas, 265, 194, 180);
  ASSERT_EQ(Canvas.Writes.size(), 1028u);

  const std::vector<TPoint> Points = Positions(Canvas.Writes);
  const std::size_t Lengths[] = {128, 128, 129, 129, 128, 129, 128, 129};
  std::size_t Start = 0;
  for (std::size_t Edge = 0; Edge < 8; ++Edge) {
    EXPECT_EQ(Points[Start], OctagonVertexPixels[Edge]) << "edge " << Edge;
    EXPECT_EQ(Points[Start + Lengths[Edge] - 1], OctagonVertexPixels[(Edge + 1) % 8]) << "edge " << Edge;
    Start += Lengths[Edge];
  }
  EXPECT_EQ(Colours(Canvas.Writes), DashColours(12, 1028));
}

TEST_F(TDrawingTest, OctagonKeepsItsVerticesUntilAnArgumentChanges) {
  DrawOctagon(Canvas, 265, 194, 180);
  const std::array<TPointF, 8> Computed = OctagonVertices;

  // Same arguments: the stored table is drawn as it stands, not recomputed.
  OctagonVertices[1] = {500.0f, 500.0f};
  Canvas.Writes.clear();
  DrawOctagon(Canvas, 265, 194, 180);
  EXPECT_EQ(OctagonVertices[1], (TPointF{500.0f, 500.0f}));
  const std::vector<TPoint> Points = Positions(Canvas.Writes);
  EXPECT_NE(std::find(Points.begin(), Points.end(), TPoint{500, 500}), Points.end());

  // Any change recomputes all eight.
  DrawOctagon(Canvas, 265, 194, 100);
  EXPECT_EQ(OctagonCacheRadius, 100);
  EXPECT_EQ(OctagonVertices[0], (TPointF{365.0f, 194.0f}));
  EXPECT_EQ(OctagonVertices[4].X, 165.0f);
  DrawOctagon(Canvas, 265, 194, 180);
  EXPECT_EQ(OctagonVertices, Computed);
  DrawOctagon(Canvas, 266, 194, 180);
  EXPECT_EQ(OctagonVertices[0], (TPointF{446.0f, 194.0f}));
}

TEST_F(TDrawingTest, OctagonAtZeroBeforeAnyOtherDrawsEightOnPointsAtTheOrigin) {
  // (0, 0, 0) matches the cache's start values: nothing is computed, and the
  // all-zero table gives eight one-point edges, which use no pattern bits.
  SetDashPhase(8); // an off bit, to show the points ignore it
  DrawOctagon(Canvas, 0, 0, 0);
  EXPECT_EQ(Canvas.Writes, (std::vector<TPixelWrite>(8, {0, 0, DashOnColor})));
  EXPECT_EQ(DashMask, 0x00800000u);
  EXPECT_EQ(OctagonVertices, (std::array<TPointF, 8>{}));
}

} // namespace
