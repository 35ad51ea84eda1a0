/*
 * Takes the positions tick 0 writes as the figures' area and filters the line's writes against it.
 */
#include "Animation.h"

#include <set>
#include <utility>

namespace {

std::set<std::pair<int, int>> FigureSet() {
  // The set drops repeated positions and orders the rest by X, then Y.
  std::set<std::pair<int, int>> Set;
  for (const TPixelWrite &W : TickWrites(0))
    Set.insert({W.X, W.Y});
  return Set;
}

} // namespace

std::vector<TPoint> FigurePixels() {
  std::vector<TPoint> Pixels;
  for (const auto &[X, Y] : FigureSet())
    Pixels.push_back({X, Y});
  return Pixels;
}

std::vector<TPixelWrite> LineWritesBesideFigures(int Click) {
  const std::set<std::pair<int, int>> Figures = FigureSet();
  std::vector<TPixelWrite> Writes;
  for (const TPixelWrite &W : OneStepWrites(Click))
    if (!Figures.count({W.X, W.Y}))
      Writes.push_back(W);
  return Writes;
}
