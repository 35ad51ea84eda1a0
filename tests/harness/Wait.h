#pragma once
// Waiting for a state, never for a time: every wait of the harness looks
// again and again until what it waits for holds, with a deadline generous
// enough for a busy machine.

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

using TDuration = std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

// How often the waits look again.
inline constexpr TDuration PollInterval = 20ms;

// How long a look must have held still to count as settled: a window or a
// button's face that comes in several paints (the focus, the pressed look,
// the caption), one of which may stay up for a few looks on a busy machine.
inline constexpr TDuration SettleTime = 300ms;

// Calls Done, then again every Interval, until it returns true (true) or
// Timeout has passed since the call (false). The last look starts once
// Timeout has passed, so a wait never gives up on what it has not seen.
bool WaitFor(const std::function<bool()> &Done, TDuration Timeout, TDuration Interval = PollInterval);

// What is left of Timeout, counted from Start, for a wait in several steps.
inline TDuration Remaining(TClock::time_point Start, TDuration Timeout) {
  return std::chrono::duration_cast<TDuration>(Start + Timeout - TClock::now());
}
