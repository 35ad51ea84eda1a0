#pragma once
// The emblem: a closed 20-edge outline of axis-parallel edges at a fixed place
// in the window, and the mean point of its vertex table.

#include "platform/TCanvas.h"
#include "platform/TPoint.h"

#include <array>

// The outline's vertices, y pointing up. Entry 20 repeats entry 0 to close
// it. In grid units until the first DrawEmblem, in pixels (x 30) from then on.
extern std::array<TPoint, 21> EmblemPoints;

// Non-zero once EmblemPoints is in pixels; only ever tested against zero.
extern int EmblemScaled;

// The mean of all 21 entries (entry 0 counts twice), in the table's current
// units; written by ComputeEmblemMean.
extern float EmblemMeanX;
extern float EmblemMeanY;

// Scales the table on the first call, then draws the 20 edges at window
// (x + 130, 280 - y): 1,580 writes starting and ending at (130, 250). Does
// not set the dash phase; the pattern runs on around the corners.
void DrawEmblem(TCanvas &Canvas);

// Recomputes EmblemMeanX and EmblemMeanY from the table as it stands.
void ComputeEmblemMean();
