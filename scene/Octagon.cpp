/*
 * Draws a closed eight-sided figure from a vertex table that is refilled only when the centre or
 * radius differs from the cached ones. Rounding the vertices to float before truncating them to
 * pixels is part of the result, so the order of those conversions matters.
 */
#include "Octagon.h"

#include "render/PatternLine.h"

#include <cmath>

constinit int OctagonCacheX = 0;
constinit int OctagonCacheY = 0;
constinit int OctagonCacheRadius = 0;
constinit std::array<TPointF, 8> OctagonVertices{};

namespace {

void ComputeOctagonVertices(int Cx, int Cy, int Radius) {
  const float Step = static_cast<float>(static_cast<double>(PiValue) * 0.25f);
  OctagonCacheX = Cx;
  OctagonCacheY = Cy;
  OctagonCacheRadius = Radius;
  for (int I = 0; I < 8; ++I) {
    const double Theta = I * static_cast<double>(Step); // exact: Step has 24 significant bits
    // The cast to float must follow the addition: for centre y 194 and radius 180, vertex 2's sum
    // falls just under 374 and rounds up to it, where truncating the double would give 373.
    OctagonVertices[I] = {static_cast<float>(std::cos(Theta) * Radius + Cx),
                          static_cast<float>(std::sin(Theta) * Radius + Cy)};
  }
}

} // namespace

void DrawOctagon(TCanvas &Canvas, int Cx, int Cy, int Radius) {
  if (Cx != OctagonCacheX || Cy != OctagonCacheY || Radius != OctagonCacheRadius)
    ComputeOctagonVertices(Cx, Cy, Radius);
  for (std::size_t I = 0; I < OctagonVertices.size(); ++I) {
    const TPointF From = OctagonVertices[I];
    // The modulo joins vertex 7 back to vertex 0.
    const TPointF To = OctagonVertices[(I + 1) % OctagonVertices.size()];
    // static_cast<int> truncates toward zero.
    DrawPatternLine(Canvas, static_cast<int>(From.X), static_cast<int>(From.Y),
                    static_cast<int>(To.X), static_cast<int>(To.Y));
  }
}
