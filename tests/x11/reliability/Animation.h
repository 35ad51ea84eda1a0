#pragma once
// The animation as the screen shows it: what a tick leaves behind, and which
// tick a screenshot shows.

#include "Screenshot.h"
#include "platform/TPoint.h"

#include <optional>
#include <vector>

// Frames repeat every 8 ticks: the emblem's dashes move 2 pattern bits a
// tick and the octagon's 4, and the pattern repeats every 16 bits.
inline constexpr int TickCycle = 8;

// Frame N of TickCycle: Base with both figures of tick N drawn whole, less
// the writes Holes (child windows) or Base's edges keep off the screen.
std::vector<TScreenshot> TickFrames(const TScreenshot &Base, const std::vector<TRect> &Holes);

// The frame Shot shows outside Holes, if any.
std::optional<int> FrameShown(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                              const std::vector<TRect> &Holes);

// How many pixels of A and B (of one size) differ outside Holes.
std::size_t Differences(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes);

// The pixels a tick writes, each once: the same ones every tick, in other colours.
std::vector<TPoint> FigurePixels();

// The writes of "One Step" click K (from 0) that no tick overwrites: those
// the figures do not share, so they keep the colour of the last click while
// the animation runs.
std::vector<TPixelWrite> LineWritesBesideFigures(int Click);
