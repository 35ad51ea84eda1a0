// The timer on X11: one of FLTK's timeouts, renewed at every tick.

#include "platform/TTimer.h"

#include <FL/Fl.H>

namespace {

void Ticked(void *Data) {
  auto *Timer = static_cast<TTimer *>(Data);
  Fl::repeat_timeout(Timer->Interval() / 1000.0, Ticked, Timer);
  Timer->Tick();
}

} // namespace

bool TTimer::StartTicking() {
  Fl::add_timeout(FInterval / 1000.0, Ticked, this);
  return true;
}

void TTimer::StopTicking() { Fl::remove_timeout(Ticked, this); }
