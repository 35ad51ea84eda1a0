// The timer on Wayland: a timerfd the event loop waits on beside the
// connection. Idle, the loop sleeps in poll; a timer that is late by several
// intervals ticks once.

#include "platform/PlatformTimer.h"
#include "platform/TTimer.h"

#include "Display.h"

#include <sys/timerfd.h>
#include <unistd.h>

std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds) {
  const int Fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (Fd < 0)
    return std::nullopt;
  itimerspec Every{};
  Every.it_interval.tv_sec = Milliseconds / 1000;
  Every.it_interval.tv_nsec = long(Milliseconds % 1000) * 1000000;
  Every.it_value = Every.it_interval; // the first tick one full interval from now
  if (timerfd_settime(Fd, 0, &Every, nullptr) != 0) {
    close(Fd);
    return std::nullopt;
  }
  AddTimerSource(&Timer, {Fd, [&Timer] { Timer.Tick(); }});
  return static_cast<std::uintptr_t>(Fd);
}

void StopPlatformTimer(TTimer &Timer, std::uintptr_t Started) {
  RemoveTimerSource(&Timer);
  close(static_cast<int>(Started));
}
