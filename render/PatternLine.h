#pragma once
// The marching-dash line: an integer line rasteriser that colours each pixel
// by the next bit of the dash pattern.

#include "platform/TCanvas.h"

// Draws (X1, Y1) to (X2, Y2), both ends included, writing the pixels in order
// from (X1, Y1). Each pixel takes the colour of the bit DashMask selects, and
// the mask moves on one bit per pixel; it stays where the line left it, so the
// next line continues the pattern. A one-point line is written in the on
// colour and leaves the mask alone. Extents must stay below 2^30 pixels.
void DrawPatternLine(TCanvas &Canvas, int X1, int Y1, int X2, int Y2);
