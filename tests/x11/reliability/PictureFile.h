#pragma once
// Any JPEG file as the window shows it: decoded the way the program decodes
// its embedded picture, then stretched over the client area.

#include "Screenshot.h"

#include <string>

// File decoded with libjpeg (floating-point inverse DCT, RGB out; a file cut
// short gives what was decoded and mid-grey for the rest, the decoder's
// warnings unprinted) and stretched to Width x Height by dropping or
// repeating whole rows and columns. Decoded once per file. Throws
// std::runtime_error when the file cannot be read or decoded.
TScreenshot StretchedPictureOf(const std::string &File, int Width, int Height);
