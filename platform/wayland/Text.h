#pragma once
// Text drawn by ourselves: a face found by fontconfig (Liberation Sans
// Narrow for Arial Narrow), rendered by FreeType at a pixel size and blended
// into a window's image.

#include "Window.h"

#include <string>

struct TTextStyle {
  std::string Face;    // fontconfig family, "Arial Narrow"
  int PixelHeight = 0; // the em's height in device pixels
  bool Bold = false;
};

// The width and the height above and below the baseline of Text.
struct TTextExtent {
  int Width = 0, Ascent = 0, Descent = 0;
};
TTextExtent MeasureText(const TTextStyle &Style, const std::string &Text);

// Draws Text in Colour with its baseline's left end at (X, Baseline),
// blended into Window's image inside Clip.
void DrawText(TWindow &Window, const TTextStyle &Style, const std::string &Text, int X, int Baseline,
              std::uint32_t Colour, const TArea &Clip);
