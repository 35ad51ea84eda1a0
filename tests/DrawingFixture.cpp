#include "DrawingFixture.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/AnimationTick.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

namespace {

struct TDrawingState {
  std::uint32_t Mask = DashMask;
  int Step = StepPhase;
  std::array<TPoint, 21> Points = EmblemPoints;
  int Scaled = EmblemScaled;
  float MeanX = EmblemMeanX, MeanY = EmblemMeanY;
  int CacheX = OctagonCacheX, CacheY = OctagonCacheY, CacheRadius = OctagonCacheRadius;
  std::array<TPointF, 8> Vertices = OctagonVertices;
  int Emblem = EmblemPhase, Octagon = OctagonPhase;
};

// Taken during static initialisation, before any test has drawn: the drawing
// variables are constant-initialised, so they already hold their start values.
const TDrawingState StartUp;

} // namespace

void TDrawingTest::SetUp() {
  DashMask = StartUp.Mask;
  StepPhase = StartUp.Step;
  EmblemPoints = StartUp.Points;
  EmblemScaled = StartUp.Scaled;
  EmblemMeanX = StartUp.MeanX;
  EmblemMeanY = StartUp.MeanY;
  OctagonCacheX = StartUp.CacheX;
  OctagonCacheY = StartUp.CacheY;
  OctagonCacheRadius = StartUp.CacheRadius;
  OctagonVertices = StartUp.Vertices;
  EmblemPhase = StartUp.Emblem;
  OctagonPhase = StartUp.Octagon;
}
