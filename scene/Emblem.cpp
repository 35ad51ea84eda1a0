/*
 * Draws a closed outline from a vertex table that the first draw converts in place, and averages
 * that same table. The mean therefore depends on call order: before any draw it comes out in grid
 * units, afterwards in pixels. The window origin and the y flip are applied only while drawing, so
 * the mean includes neither.
 */
#include "Emblem.h"

#include "render/PatternLine.h"

constinit std::array<TPoint, 21> EmblemPoints = {{
    {0, 1}, {0, 0}, {9, 0}, {9, 1}, {5, 1}, {5, 3}, {7, 3}, {7, 4}, {5, 4}, {5, 6}, {8, 6},
    {8, 7}, {1, 7}, {1, 6}, {4, 6}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {0, 1},
}};
constinit int EmblemScaled = 0;
constinit float EmblemMeanX = 0;
constinit float EmblemMeanY = 0;

namespace {

constexpr float GridSize = 30.0f; // pixels per grid unit
constexpr int OriginX = 130;      // window position of the table's (0, 0)
constexpr int OriginY = 280;

int ScaleToPixels(int Grid) { return static_cast<int>(Grid * static_cast<double>(GridSize)); }

} // namespace

void DrawEmblem(TCanvas &Canvas) {
  // Scaling overwrites the table, so a second pass would multiply by 30 again; the counter
  // prevents that.
  if (EmblemScaled == 0) {
    for (TPoint &P : EmblemPoints)
      P = {ScaleToPixels(P.X), ScaleToPixels(P.Y)};
    ++EmblemScaled;
  }
  for (std::size_t I = 0; I + 1 < EmblemPoints.size(); ++I) {
    const TPoint From = EmblemPoints[I], To = EmblemPoints[I + 1];
    // For example, grid point {9, 1} is stored as {270, 30} and lands on (400, 250).
    DrawPatternLine(Canvas, From.X + OriginX, OriginY - From.Y, To.X + OriginX, OriginY - To.Y);
  }
}

void ComputeEmblemMean() {
  // Single-precision sums, rounded as each entry is added; the quotient is
  // formed in double and rounded once.
  float SumX = 0, SumY = 0;
  for (const TPoint &P : EmblemPoints) {
    SumX = static_cast<float>(SumX + static_cast<double>(P.X));
    SumY = static_cast<float>(SumY + static_cast<double>(P.Y));
  }
  const double Count = static_cast<double>(EmblemPoints.size());
  EmblemMeanX = static_cast<float>(SumX / Count);
  EmblemMeanY = static_cast<float>(SumY / Count);
}
