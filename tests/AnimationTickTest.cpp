// The animation tick: both figures, their own phases, and independence from
// the "One Step" line.

#include "DrawingFixture.h"
#include "FigureVertices.h"
#include "PatternLineModel.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/AnimationTick.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include <vector>

namespace {

std::vector<TPixelWrite> Tick(TRecordingCanvas &Canvas) {
  Canvas.Writes.clear();
  DrawAnimationTick(Canvas);
  return Canvas.Writes;
}

// What one tick should write, from the model rasteriser over the figures'
// vertices as written out: the emblem's edges from its own phase, then the
// octagon's, closed, from the octagon's.
std::vector<TPixelWrite> Figures(int EmblemAt, int OctagonAt) {
  std::vector<TPixelWrite> Expected;
  TPatternLineModel Emblem{31 - EmblemAt};
  Emblem.Polyline(Expected, EmblemWindowVertices);
  std::vector<TPoint> Octagon = OctagonVertexPixels;
  Octagon.push_back(Octagon.front());
  TPatternLineModel{31 - OctagonAt}.Polyline(Expected, Octagon);
  return Expected;
}

TEST_F(TDrawingTest, TicksUseTheirOwnPhasePairs) {
  struct TPhases {
    int Emblem, Octagon;
  };
  // Row N holds the phases tick N starts from. The octagon is back at 0 by tick 8, with the emblem
  // at 16; both are back at 0 only at tick 16.
  const TPhases Expected[] = {{0, 0}, {2, 4}, {4, 8}, {6, 12}, {8, 16}, {10, 20}, {12, 24},
                              {14, 28}, {16, 0}, {18, 4}, {20, 8}, {22, 12}, {24, 16},
                              {26, 20}, {28, 24}, {30, 28}, {0, 0}};
  for (std::size_t N = 0; N < std::size(Expected); ++N) {
    const std::vector<TPixelWrite> Writes = Tick(Canvas);
    // 1,580 emblem writes plus 1,028 octagon writes.
    ASSERT_EQ(Writes.size(), 2608u) << "tick " << N;
    EXPECT_EQ(Writes, Figures(Expected[N].Emblem, Expected[N].Octagon)) << "tick " << N;
  }
  // After 17 ticks: 34 mod 32 is 2, and 68 mod 32 is 4.
  EXPECT_EQ(EmblemPhase, 2);
  EXPECT_EQ(OctagonPhase, 4);
}

TEST_F(TDrawingTest, FirstTickScalesTheEmblemAndPlacesTheOctagon) {
  Tick(Canvas);
  EXPECT_EQ(EmblemScaled, 1);
  // Truncated from about 125.71 + 140 and 92.86 + 102.
  EXPECT_EQ(OctagonCacheX, 265);
  EXPECT_EQ(OctagonCacheY, 194);
  EXPECT_EQ(OctagonCacheRadius, 180);
}

TEST_F(TDrawingTest, OneStepBetweenTicksLeavesTheAnimationAlone) {
  Tick(Canvas);
  TRecordingCanvas Undisturbed;
  const int EmblemAt = EmblemPhase, OctagonAt = OctagonPhase;
  DrawAnimationTick(Undisturbed);

  // Rewinding both phases makes the next tick repeat the undisturbed one, so a difference could
  // only come from the single steps in between. Their own writes don't count, because Tick clears
  // the canvas first.
  EmblemPhase = EmblemAt;
  OctagonPhase = OctagonAt;
  DrawSingleStep(Canvas);
  DrawSingleStep(Canvas);
  EXPECT_EQ(Tick(Canvas), Undisturbed.Writes);
  EXPECT_EQ(StepPhase, 2) << "the tick leaves the step counter alone";
}

} // namespace
