#include "WindowImage.h"

#include <algorithm>
#include <cstring>

namespace {

// The smallest area holding both; an empty one holds nothing.
TArea Bounding(const TArea &A, const TArea &B) {
  if (A.Empty())
    return B;
  if (B.Empty())
    return A;
  const int Left = std::min(A.Left, B.Left), Top = std::min(A.Top, B.Top);
  return {Left, Top, std::max(A.Left + A.Width, B.Left + B.Width) - Left,
          std::max(A.Top + A.Height, B.Top + B.Height) - Top};
}

std::size_t Size(const TArea &A) { return A.Empty() ? 0 : std::size_t(A.Width) * std::size_t(A.Height); }

} // namespace

void TWindowImage::Resize(int Width, int Height, std::uint32_t Colour) {
  Width = std::max(1, Width);
  Height = std::max(1, Height);
  // Copies of the size the image keeps stay, all of them stale; the window
  // lets the others go.
  if (Width != FWidth || Height != FHeight)
    FCopies.clear();
  FWidth = Width;
  FHeight = Height;
  FPixels.assign(std::size_t(FWidth) * std::size_t(FHeight), Colour);
  FAbsorbed = WritesEnd(); // the writes before are painted over
  for (TImageCopy *Copy : FCopies) {
    Copy->Stale = {0, 0, FWidth, FHeight};
    Copy->WritesFrom = WritesEnd();
  }
  FWritten = {};
  FChanges = {0, 0, FWidth, FHeight};
  TrimWrites();
}

void TWindowImage::Damage(const TArea &Area) {
  if (Area.Empty())
    return;
  FChanges = Bounding(FChanges, Area);
  for (TImageCopy *Copy : FCopies)
    Copy->Stale = Bounding(Copy->Stale, Area);
}

TArea TWindowImage::Changes() const { return Bounding(FChanges, FWritten.Area()); }

TArea TWindowImage::TakeChanges() {
  const TArea Taken = Changes();
  FChanges = {};
  FWritten = {};
  return Taken;
}

void TWindowImage::Attach(TImageCopy &Copy) {
  Copy.Stale = {0, 0, FWidth, FHeight};
  Copy.WritesFrom = WritesEnd();
  FCopies.push_back(&Copy);
}

void TWindowImage::Detach(TImageCopy &Copy) { std::erase(FCopies, &Copy); }

TImageCopy *TWindowImage::Ready() {
  // A rough weight, not a measured one: a write lands anywhere in the
  // buffer, a box's pixels come row by row.
  const auto Lack = [this](const TImageCopy &Copy) { return Size(Copy.Stale) + (WritesEnd() - Copy.WritesFrom) * 16; };
  TImageCopy *Best = nullptr;
  for (TImageCopy *Copy : FCopies)
    if (!Copy->Busy && (!Best || Lack(*Copy) < Lack(*Best)))
      Best = Copy;
  if (Best)
    CatchUp(*Best);
  TrimWrites();
  return Best;
}

void TWindowImage::CatchUp(TImageCopy &Copy) {
  // The writes first, in order, then the boxes from the image, which has
  // whatever came after a write there.
  for (std::size_t K = Copy.WritesFrom - FWritesBase; K < FWrites.size(); ++K)
    Copy.Pixels[FWrites[K].Index] = FWrites[K].Colour;
  Copy.WritesFrom = WritesEnd();
  if (Copy.Stale.Empty())
    return;
  Absorb();
  const TArea &S = Copy.Stale;
  const int Left = std::max(0, S.Left), Right = std::min(FWidth, S.Left + S.Width);
  for (int Y = std::max(0, S.Top); Y < std::min(FHeight, S.Top + S.Height) && Left < Right; ++Y)
    std::memcpy(Copy.Pixels + Index(Left, Y), FPixels.data() + Index(Left, Y),
                std::size_t(Right - Left) * sizeof(std::uint32_t));
  Copy.Stale = {};
}

void TWindowImage::Absorb() {
  for (std::size_t K = FAbsorbed - FWritesBase; K < FWrites.size(); ++K)
    FPixels[FWrites[K].Index] = FWrites[K].Colour;
  FAbsorbed = WritesEnd();
}

void TWindowImage::TrimWrites() {
  // The list grows to an eighth of the image's pixels (some twelve ticks of
  // the animation) before the image takes it. Past half of that, a whole
  // copy is cheaper than the writes one by one.
  const std::size_t Most = FPixels.size() / 8;
  if (FWrites.size() <= Most)
    return;
  Absorb();
  std::size_t Oldest = WritesEnd();
  for (TImageCopy *Copy : FCopies) {
    if (WritesEnd() - Copy->WritesFrom > Most / 2) {
      Copy->Stale = {0, 0, FWidth, FHeight};
      Copy->WritesFrom = WritesEnd();
    }
    Oldest = std::min(Oldest, Copy->WritesFrom);
  }
  FWrites.erase(FWrites.begin(), FWrites.begin() + static_cast<std::ptrdiff_t>(Oldest - FWritesBase));
  FWritesBase = Oldest;
}
