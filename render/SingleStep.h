#pragma once
// The "One Step" line: one fixed line drawn with the dash phase one pixel
// further on at every call, so repeated calls march its dashes towards
// (10, 10). Its picture repeats every 16 calls.

#include "platform/TCanvas.h"

// The phase of the next call, 0..31; wraps from 31 back to 0.
extern int StepPhase;

// Draws the line (10, 10) to (300, 400) (391 pixels) at StepPhase, then
// advances StepPhase.
void DrawSingleStep(TCanvas &Canvas);
