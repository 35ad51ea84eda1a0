#pragma once
// A colour as the drawing code names it: 0x00BBGGRR, red in the low byte.

#include <cstdint>

using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clWhite = 0x00FFFFFF;

inline constexpr std::uint8_t RedOf(TColor Color) { return Color & 0xFF; }
inline constexpr std::uint8_t GreenOf(TColor Color) { return (Color >> 8) & 0xFF; }
inline constexpr std::uint8_t BlueOf(TColor Color) { return (Color >> 16) & 0xFF; }
