#pragma once
// What the Wayland benchmark and its bare client (WaylandBaseline.cpp) agree
// on: the client's colour, by which the benchmark finds its window on the
// screen, and the file of ticks it animates with.
//
// The ticks file holds the animation's cycle as the program's window takes
// it, in native byte order: per tick, five 32-bit numbers (the count of
// writes, then the damage: left, top, width, height) and the writes, three
// 32-bit numbers each (x, y, the device pixel as 0x00RRGGBB).

#include <cstdint>

// The whole window of the bare client, until it animates: a colour the
// photograph does not show over a whole window.
inline constexpr std::uint32_t BaselineColour = 0x2E5C8A;

// The bare client's title and application id.
inline constexpr const char *BaselineTitle = "Tamborel Wayland baseline";

struct TBaselineWrite {
  std::int32_t X, Y;
  std::uint32_t Pixel;
};
