#pragma once
// The dash pattern every figure is drawn with, and where in it the next pixel
// reads. One process-wide state: a figure sets the phase once, then draws its
// lines one after another, and the pattern runs on from line to line.

#include "platform/TColor.h"

#include <cstdint>

// Read from bit 31 down to bit 0: 8 pixels on, 8 off, twice.
inline constexpr std::uint32_t DashPattern = 0xFF00FF00;
inline constexpr TColor DashOnColor = clRed;    // a pixel whose pattern bit is 1
inline constexpr TColor DashOffColor = clWhite; // a pixel whose pattern bit is 0

// The pattern bit that colours the next pixel; always exactly one bit set.
extern std::uint32_t DashMask;

// Makes the next pixel read bit 31 - Phase. Any phase outside 0..31
// (the program passes none) reads from bit 31, as phase 0 does.
void SetDashPhase(int Phase);
