// The timer on Wayland: a timerfd the event loop waits on beside the
// connection. Idle, the loop sleeps in poll; a timer that is late by several
// intervals ticks once.

#include "platform/TTimer.h"

#include "Display.h"

#include <sys/timerfd.h>
#include <unistd.h>

bool TTimer::StartTicking() {
  const int Fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (Fd < 0)
    return false;
  itimerspec Every{};
  Every.it_interval.tv_sec = FInterval / 1000;
  Every.it_interval.tv_nsec = long(FInterval % 1000) * 1000000;
  Every.it_value = Every.it_interval; // the first tick one full interval from now
  if (timerfd_settime(Fd, 0, &Every, nullptr) != 0) {
    close(Fd);
    return false;
  }
  FTicker = static_cast<std::uintptr_t>(Fd);
  AddTimerSource(this, {Fd, [this] { Tick(); }});
  return true;
}

void TTimer::StopTicking() {
  RemoveTimerSource(this);
  close(static_cast<int>(FTicker));
}
