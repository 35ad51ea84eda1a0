#pragma once
// Pictures as they should reach the screen, made without the program's own
// code: decoded by libjpeg-turbo's djpeg (at build time, into a PPM file) and
// stretched here by the rule written out below.

#include "Screenshot.h"

#include <string>

// A binary PPM file (P6, 8-bit), as djpeg writes one. Throws when the file
// cannot be read or is no such file.
TScreenshot ReadPpm(const std::string &File);

// Picture stretched over Width x Height by dropping or repeating whole rows
// and columns: target pixel (x, y) shows source pixel
// (floor(x * source width / Width), floor(y * source height / Height)).
TScreenshot StretchedByRule(const TScreenshot &Picture, int Width, int Height);
