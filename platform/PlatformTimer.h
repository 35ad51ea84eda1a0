#pragma once
// What a window system implements for a timer (platform/TTimer.h): the
// platform timer behind it. The switching rules are written once, in
// platform/TTimer.cpp, which starts and stops these.

#include <cstdint>
#include <optional>

class TTimer;

// Calls Timer.Tick() from the event loop every Milliseconds (more than 0),
// the first one full interval from now, until StopPlatformTimer; a timer
// that is late by several intervals ticks once. Returns what names it to
// StopPlatformTimer; none when no timer is to be had.
std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds);
// Stops the platform timer Started returned for Timer.
void StopPlatformTimer(TTimer &Timer, std::uintptr_t Started);
