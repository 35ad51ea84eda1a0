/*
 * Sets the shared dash mask from its own counter before drawing, so figures drawn in between
 * cannot shift its dashes.
 */
#include "SingleStep.h"

#include "DashState.h"
#include "PatternLine.h"

constinit int StepPhase = 0;

void DrawSingleStep(TCanvas &Canvas) {
  SetDashPhase(StepPhase);
  DrawPatternLine(Canvas, 10, 10, 300, 400);
  StepPhase = StepPhase == 31 ? 0 : StepPhase + 1;
}
