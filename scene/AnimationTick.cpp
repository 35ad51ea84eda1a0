#include "AnimationTick.h"

#include "Emblem.h"
#include "Octagon.h"
#include "render/DashState.h"

constinit int EmblemPhase = 0;
constinit int OctagonPhase = 0;

namespace {

// Where the octagon sits relative to the emblem's mean point, and its size.
constexpr float OctagonOffsetX = 140.0f;
constexpr float OctagonOffsetY = 102.0f;
constexpr int OctagonRadius = 180;

} // namespace

void DrawAnimationTick(TCanvas &Canvas) {
  SetDashPhase(EmblemPhase);
  DrawEmblem(Canvas);
  EmblemPhase = (EmblemPhase + 2) % 32;

  ComputeEmblemMean();
  SetDashPhase(OctagonPhase);
  // With the emblem's fixed mean this is always (265, 194).
  const int Cx = static_cast<int>(static_cast<double>(EmblemMeanX) + OctagonOffsetX);
  const int Cy = static_cast<int>(static_cast<double>(EmblemMeanY) + OctagonOffsetY);
  DrawOctagon(Canvas, Cx, Cy, OctagonRadius);
  OctagonPhase = (OctagonPhase + 4) % 32;
}
