#include "Animation.h"

#include <algorithm>
#include <set>
#include <utility>

std::vector<TScreenshot> TickFrames(const TScreenshot &Base, const std::vector<TRect> &Holes) {
  std::vector<TScreenshot> Frames;
  for (int N = 0; N < TickCycle; ++N)
    Frames.push_back(WithWrites(Base, TickWrites(N), Holes));
  return Frames;
}

std::optional<int> FrameShown(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                              const std::vector<TRect> &Holes) {
  for (int N = 0; N < static_cast<int>(Frames.size()); ++N)
    if (SameOutside(Frames[N], Shot, Holes))
      return N;
  return std::nullopt;
}

std::size_t Differences(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  std::size_t Count = 0;
  for (int Y = 0; Y < std::min(A.Height, B.Height); ++Y)
    for (int X = 0; X < std::min(A.Width, B.Width); ++X)
      Count += A.At(X, Y) != B.At(X, Y) &&
               std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); });
  return Count;
}

namespace {

std::set<std::pair<int, int>> FigureSet() {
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
