#pragma once
// Lines that cross both buttons and leave the client area on every side:
// the page must drop the writes that fall on a button or outside, and keep
// the rest in order. Drawn by the tamborel_probe page (PageProbes.cpp)
// and by tamborel_expected, which tells the tests what they write.

#include "render/DashState.h"
#include "render/PatternLine.h"

inline void DrawAcrossButtons(TCanvas &Canvas) {
  SetDashPhase(0);
  DrawPatternLine(Canvas, -20, 390, 540, 420);  // through both buttons, off left and right
  DrawPatternLine(Canvas, 476, -10, 476, 460);  // down through both, off top and bottom
  DrawPatternLine(Canvas, 430, 371, 520, 440);  // corner to corner across both
}
