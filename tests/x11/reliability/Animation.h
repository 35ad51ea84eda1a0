#pragma once
// The animation as the screen shows it, beyond the tick frames of
// ExpectedPictures.h: which pixels a tick writes, and which of the line's it leaves.

#include "ExpectedPictures.h"
#include "platform/TPoint.h"

#include <vector>

// The pixels a tick writes, each once: the same ones every tick, in other colours.
std::vector<TPoint> FigurePixels();

// The writes of "One Step" click K (from 0) that no tick overwrites: those
// the figures do not share, so they keep the colour of the last click while
// the animation runs.
std::vector<TPixelWrite> LineWritesBesideFigures(int Click);
