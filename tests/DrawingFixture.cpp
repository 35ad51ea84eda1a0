#include "DrawingFixture.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/AnimationTick.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include <tuple>

namespace {

// Every process-wide drawing variable, each named once: read together at
// start-up, written together before each test.
auto DrawingState() {
  return std::tie(DashMask, StepPhase, EmblemPoints, EmblemScaled, EmblemMeanX, EmblemMeanY, OctagonCacheX,
                  OctagonCacheY, OctagonCacheRadius, OctagonVertices, EmblemPhase, OctagonPhase);
}

// Their values, taken during static initialisation, before any test has
// drawn: the drawing variables are constant-initialised, so they already
// hold their start values.
const auto StartUp = std::apply([](const auto &...Values) { return std::tuple(Values...); }, DrawingState());

} // namespace

void TDrawingTest::SetUp() { DrawingState() = StartUp; }
