#pragma once
// A rectangle of pixels: its top left corner and its size.

#include <algorithm>

struct TArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Contains(int X, int Y) const { return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The pixels both A and B cover; empty (0 x 0) when they share none.
inline TArea Intersection(const TArea &A, const TArea &B) {
  const int Left = std::max(A.Left, B.Left), Top = std::max(A.Top, B.Top);
  const int Right = std::min(A.Left + A.Width, B.Left + B.Width);
  const int Bottom = std::min(A.Top + A.Height, B.Top + B.Height);
  if (Right <= Left || Bottom <= Top)
    return {};
  return {Left, Top, Right - Left, Bottom - Top};
}
