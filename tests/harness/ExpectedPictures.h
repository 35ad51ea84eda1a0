#pragma once
// The pictures the drawing code leads to: what the window must show after
// "One Step" clicks and animation ticks, and the photograph as the window
// shows it.

#include "Picture.h"
#include "RecordingCanvas.h"

#include <optional>
#include <string>
#include <vector>

// Base with Writes applied in order, dropping those the X server would drop:
// outside the picture and on Holes (child windows, which cover the parent).
TPicture WithWrites(TPicture Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes);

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
std::vector<TPicture> TickFrames(const TPicture &Base, const std::vector<TRect> &Holes);

// The frame of Frames that Shot shows outside Holes, if any.
std::optional<int> FrameShown(const std::vector<TPicture> &Frames, const TPicture &Shot,
                              const std::vector<TRect> &Holes);

// The frame of Frames (at least one) nearest to Shot outside Holes: the one
// from which the fewest pixels differ, and how many.
struct TNearestFrame {
  int Frame = 0;
  std::size_t Differences = 0;
};
TNearestFrame NearestFrame(const std::vector<TPicture> &Frames, const TPicture &Shot,
                           const std::vector<TRect> &Holes);

// The embedded photograph decoded and stretched to Width x Height, as the
// window shows it when nothing has been drawn.
TPicture StretchedPicture(int Width, int Height);
// Only Part of it, for windows too large to hold whole.
TPicture StretchedPicture(int Width, int Height, const TRect &Part);

// Any JPEG file as the window shows it: decoded (a file cut short gives what
// was decoded, the rest grey) and stretched to Width x Height. Throws when the
// file cannot be read or decoded.
TPicture StretchedPictureOf(const std::string &File, int Width, int Height);
TPicture StretchedPictureOf(const std::string &File, int Width, int Height, const TRect &Part);
