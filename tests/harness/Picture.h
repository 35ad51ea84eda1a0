#pragma once
// Pictures as plain arrays of colours, for every tool of the tests: the
// window's screenshots, the pictures they are compared with, djpeg's
// decodings, a button's face handed from one program to another. What
// comparing them takes, with the one report of how two pictures differ, and
// binary PPM files to hand them on or to look at after a failure.
//
// No window system here: the Windows probe builds this too.

#include "platform/TColor.h"

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Contains(int X, int Y) const {
    return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height;
  }
  friend bool operator==(const TRect &, const TRect &) = default;
};

std::ostream &operator<<(std::ostream &Out, const TRect &R);

// Width x Height colours, row by row from the top, as TColor (0x00BBGGRR).
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<TColor> Pixels;

  TColor At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  TColor &At(int X, int Y) { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  friend bool operator==(const TPicture &, const TPicture &) = default;
};

// Width x Height pixels as 8-bit red, green, blue triples, row by row, as
// decoders give them.
TPicture PictureOfRgb(const unsigned char *Rgb, int Width, int Height);

// The part of Picture inside Area.
TPicture Crop(const TPicture &Picture, const TRect &Area);

// Whether A and B agree everywhere outside Holes.
bool SameOutside(const TPicture &A, const TPicture &B, const std::vector<TRect> &Holes = {});

// Where Picture lies in Shot (outside Holes it agrees pixel for pixel), as
// the top left of the place, if anywhere: a window found on a whole
// screenshot. A few of its pixels first rule out most places.
std::optional<std::pair<int, int>> FindPicture(const TPicture &Shot, const TPicture &Picture,
                                               const std::vector<TRect> &Holes = {});

// How many pixels of A and B differ outside Holes. Pictures of two sizes
// differ everywhere: the count is then the larger one's pixels.
std::size_t Differences(const TPicture &A, const TPicture &B, const std::vector<TRect> &Holes = {});

// The same, for a failure's message: empty when Expected and Actual agree
// outside Holes; otherwise how many pixels differ and where the first few
// are, with both colours, or the two sizes when they differ.
std::string DescribeDifferences(const TPicture &Expected, const TPicture &Actual,
                                const std::vector<TRect> &Holes = {});

// Picture stretched over Width x Height by dropping or repeating whole rows
// and columns: target pixel (x, y) shows source pixel
// (floor(x * source width / Width), floor(y * source height / Height)).
TPicture StretchedByRule(const TPicture &Picture, int Width, int Height);
// Only Part of it (inside Width x Height), the rest never made: a window
// may be far larger than any picture a test can hold.
TPicture StretchedByRule(const TPicture &Picture, int Width, int Height, const TRect &Part);

// A binary PPM file (P6, 8-bit), as djpeg, ImageMagick and WritePpm write
// them, comments between the fields allowed; none when the file cannot be
// read or is no such file.
std::optional<TPicture> ReadPpm(const std::filesystem::path &File);

// Writes Picture as a binary PPM file.
void WritePpm(const TPicture &Picture, const std::filesystem::path &File);
