#pragma once
// The drawing half of the animation tick: the emblem and the octagon around
// it, each with a dash phase of its own that moves on after every tick. The
// window's timer handler lets pending events run first, then calls this.

#include "platform/TCanvas.h"

// The emblem's phase, 0..30 in steps of 2: its dashes march one pixel every
// tick and repeat every 8 ticks.
extern int EmblemPhase;

// The octagon's phase, 0..28 in steps of 4: twice the emblem's speed,
// repeating every 4 ticks.
extern int OctagonPhase;

// Draws both figures (2,608 pixel writes) and advances both phases.
void DrawAnimationTick(TCanvas &Canvas);
