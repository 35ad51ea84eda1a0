#pragma once
// Pictures of the window as plain arrays of colours, and the expected
// pictures the drawing code leads to.

#include "RecordingCanvas.h"
#include "platform/TColor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Contains(int X, int Y) const {
    return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height;
  }
  friend bool operator==(const TRect &, const TRect &) = default;
};

std::ostream &operator<<(std::ostream &Out, const TRect &R);

// Width x Height colours, row by row, as TColor (0x00BBGGRR).
struct TScreenshot {
  int Width = 0, Height = 0;
  std::vector<TColor> Pixels;

  TColor At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  TColor &At(int X, int Y) { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  friend bool operator==(const TScreenshot &, const TScreenshot &) = default;
};

// The part of Shot inside Area.
TScreenshot Crop(const TScreenshot &Shot, const TRect &Area);

// Whether A and B agree everywhere outside Holes.
bool SameOutside(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes);

// How many pixels of A and B differ outside Holes. Pictures of two sizes
// differ everywhere: the count is then the larger one's pixels.
std::size_t Differences(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes);

// The same, for a failure's message: empty when Expected and Actual agree
// outside Holes; otherwise how many pixels differ and where the first few
// are, with both colours, or the two sizes when they differ.
std::string DescribeDifferences(const TScreenshot &Expected, const TScreenshot &Actual,
                                const std::vector<TRect> &Holes);

// Base with Writes applied in order, dropping those the X server would drop:
// outside the picture and on Holes (child windows, which cover the parent).
TScreenshot WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes);

// Writes Shot as a binary PPM, for looking at a failure.
void WritePpm(const TScreenshot &Shot, const std::filesystem::path &File);

// The pixel writes of the k-th "One Step" click, counting from 0.
std::vector<TPixelWrite> OneStepWrites(int Click);

// The pixel writes of animation tick N, counting from 0 since start-up: the
// emblem at phase 2N and the octagon at phase 4N, both mod 32.
std::vector<TPixelWrite> TickWrites(int N);

// The animation's frames repeat every TickCycle ticks: the emblem's dashes
// move 2 pattern bits a tick and the octagon's 4, and the pattern repeats
// every 16 bits.
inline constexpr int TickCycle = 8;

// Frame N of TickCycle: Base with both figures of tick N drawn whole, less
// the writes Holes (child windows) or Base's edges keep off the screen.
std::vector<TScreenshot> TickFrames(const TScreenshot &Base, const std::vector<TRect> &Holes);

// The frame of Frames that Shot shows outside Holes, if any.
std::optional<int> FrameShown(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                              const std::vector<TRect> &Holes);

// The frame of Frames (at least one) nearest to Shot outside Holes: the one
// from which the fewest pixels differ, and how many.
struct TNearestFrame {
  int Frame = 0;
  std::size_t Differences = 0;
};
TNearestFrame NearestFrame(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                           const std::vector<TRect> &Holes);

// The embedded photograph decoded and stretched to Width x Height, as the
// window shows it when nothing has been drawn.
TScreenshot StretchedPicture(int Width, int Height);

// Any JPEG file as the window shows it: decoded (a file cut short gives what
// was decoded, the rest grey) and stretched to Width x Height. Throws when the
// file cannot be read or decoded.
TScreenshot StretchedPictureOf(const std::string &File, int Width, int Height);
