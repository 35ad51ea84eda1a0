#pragma once
// Telling the size of a caption's font from its shape on a button's face.
// The tools that do it draw the caption with the window system's own text
// drawing at one pixel size after another and take the size whose drawing
// has the caption's shape: tests/x11/CaptionFont.cpp with Xft, the Windows
// probe (tests/windows/WindowProbe.cpp) with GDI. What they share: pictures
// as binary PPM files, their ink, and the comparison.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Width x Height colours as 0x00BBGGRR, row by row from the top.
struct TShape {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int X, int Y) const { return Pixels[std::size_t(Y) * Width + X]; }
};

// A binary PPM file (P6, 8-bit); empty when the file is none.
inline TShape ReadPpmShape(const std::string &File) {
  std::ifstream In(File, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
  std::istringstream Header(Bytes);
  std::string Magic;
  int Width = 0, Height = 0, Max = 0;
  Header >> Magic >> Width >> Height >> Max;
  Header.get(); // the one white space before the pixels
  const std::size_t Size = std::size_t(Width) * Height * 3;
  if (!Header || Magic != "P6" || Max != 255 || Width <= 0 || Height <= 0 ||
      Bytes.size() - std::size_t(Header.tellg()) != Size)
    return {};
  TShape Picture{Width, Height, std::vector<std::uint32_t>(std::size_t(Width) * Height)};
  const char *P = Bytes.data() + Header.tellg();
  for (std::uint32_t &C : Picture.Pixels) {
    C = std::uint32_t{std::uint8_t(P[0])} | std::uint32_t{std::uint8_t(P[1])} << 8 |
        std::uint32_t{std::uint8_t(P[2])} << 16;
    P += 3;
  }
  return Picture;
}

// The part of Picture inside the smallest rectangle holding every pixel that
// is not Background; empty when there is none.
inline TShape Ink(const TShape &Picture, std::uint32_t Background) {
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
  TShape Part{Right - Left + 1, Bottom - Top + 1, {}};
  for (int Y = Top; Y <= Bottom; ++Y)
    for (int X = Left; X <= Right; ++X)
      Part.Pixels.push_back(Picture.At(X, Y));
  return Part;
}

// The caption on a button's face, as its ink inside the button's bevel, and
// the face's colour there; empty when the face shows none.
inline TShape CaptionInk(const TShape &Face, std::uint32_t &Background) {
  constexpr int Bevel = 4;
  if (Face.Width <= 2 * Bevel || Face.Height <= 2 * Bevel)
    return {};
  TShape Inside{Face.Width - 2 * Bevel, Face.Height - 2 * Bevel, {}};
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
inline bool SameShape(const TShape &A, const TShape &B) {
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
