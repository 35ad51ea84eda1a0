#pragma once
// Telling the size of a caption's font from its shape on a button's face.
// The tools that do it draw the caption with the window system's own text
// drawing at one pixel size after another and take the size whose drawing
// has the caption's shape: tests/x11/CaptionFont.cpp with Xft, the Windows
// probe (tests/windows/WindowProbe.cpp) with GDI. What they share, over the
// harness's pictures (harness/Picture.h): their ink, and the comparison.

#include "harness/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The part of Picture inside the smallest rectangle holding every pixel that
// is not Background; empty when there is none.
inline TPicture Ink(const TPicture &Picture, TColor Background) {
  int Left = Picture.Width, Top = Picture.Height, Right = -1, Bottom = -1;
  for (int Y = 0; Y < Picture.Height; ++Y)
    for (int X = 0; X < Picture.Width; ++X)
      if (Picture.At(X, Y) != Background) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  if (Right < 0)
    return {};
  TPicture Part{Right - Left + 1, Bottom - Top + 1, {}};
  for (int Y = Top; Y <= Bottom; ++Y)
    for (int X = Left; X <= Right; ++X)
      Part.Pixels.push_back(Picture.At(X, Y));
  return Part;
}

// The caption on a button's face, as its ink inside the button's bevel, and
// the face's colour there; empty when the face shows none.
inline TPicture CaptionInk(const TPicture &Face, TColor &Background) {
  constexpr int Bevel = 4;
  if (Face.Width <= 2 * Bevel || Face.Height <= 2 * Bevel)
    return {};
  TPicture Inside{Face.Width - 2 * Bevel, Face.Height - 2 * Bevel, {}};
  for (int Y = Bevel; Y < Face.Height - Bevel; ++Y)
    for (int X = Bevel; X < Face.Width - Bevel; ++X)
      Inside.Pixels.push_back(Face.At(X, Y));
  Background = Inside.At(0, 0);
  return Ink(Inside, Background);
}

// Whether two inked areas show the same text in the same font: of one size,
// and alike in all but a few pixels. A caption drawn again over itself
// where part of the button was repainted comes out a little darker at the
// edges of its strokes; a font a pixel larger or smaller is wider, or
// higher, or else differs almost everywhere.
inline bool SameShape(const TPicture &A, const TPicture &B) {
  if (A.Width != B.Width || A.Height != B.Height || A.Pixels.empty())
    return false;
  std::size_t Unlike = 0;
  for (std::size_t I = 0; I < A.Pixels.size(); ++I)
    for (int Shift = 0; Shift < 24; Shift += 8)
      if (std::abs(int(A.Pixels[I] >> Shift & 0xFF) - int(B.Pixels[I] >> Shift & 0xFF)) > 48) {
        ++Unlike;
        break;
      }
  return Unlike * 20 <= A.Pixels.size(); // 5 %
}
