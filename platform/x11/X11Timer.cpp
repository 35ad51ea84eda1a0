// The timer on X11: one of FLTK's timeouts, renewed at every tick.

#include "platform/PlatformTimer.h"
#include "platform/TTimer.h"

#include "EventLoop.h"

#include <FL/Fl.H>

#include <chrono>
#include <map>

namespace {

using TClock = std::chrono::steady_clock;

// When each scheduled timer's next tick is due, as FLTK counts: a repeated
// timeout is due one interval after the previous one was due, however late
// that one ran.
std::map<const TTimer *, TClock::time_point> NextTick;

TClock::duration IntervalOf(const TTimer &Timer) { return std::chrono::milliseconds(Timer.Interval()); }

void Ticked(void *Data) {
  auto *Timer = static_cast<TTimer *>(Data);
  Fl::repeat_timeout(Timer->Interval() / 1000.0, Ticked, Timer);
  NextTick[Timer] += IntervalOf(*Timer);
  // Ticks nest (one may run inside another's ProcessMessages): restore, not clear.
  const bool Outer = TickFromEventLoop;
  TickFromEventLoop = true;
  Timer->Tick();
  TickFromEventLoop = Outer;
}

} // namespace

bool TimerDue() {
  const auto Now = TClock::now();
  for (const auto &[Timer, Due] : NextTick)
    if (Due <= Now)
      return true;
  return false;
}

std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds) {
  Fl::add_timeout(Milliseconds / 1000.0, Ticked, &Timer);
  NextTick[&Timer] = TClock::now() + std::chrono::milliseconds(Milliseconds);
  return 0; // FLTK names its timeouts by their data: the timer
}

void StopPlatformTimer(TTimer &Timer, std::uintptr_t) {
  Fl::remove_timeout(Ticked, &Timer);
  NextTick.erase(&Timer);
}
