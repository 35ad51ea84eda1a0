#include "TTimer.h"

#include "Exception.h"
#include "TApplication.h"

#include <FL/Fl.H>

TTimer::~TTimer() {
  if (FRunning)
    Fl::remove_timeout(Tick, this);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled)
    return;
  FEnabled = Value;
  Restart();
}

void TTimer::SetInterval(int Milliseconds) {
  if (Milliseconds == FInterval)
    return;
  FInterval = Milliseconds;
  Restart();
}

void TTimer::Restart() {
  if (FRunning) {
    Fl::remove_timeout(Tick, this);
    FRunning = false;
  }
  if (!FEnabled || FInterval <= 0 || !OnTimer)
    return;
  if (FailNextStart) {
    FailNextStart = false;
    throw EOutOfResources("Not enough timers available");
  }
  Fl::add_timeout(FInterval / 1000.0, Tick, this);
  FRunning = true;
}

void TTimer::Tick(void *Data) {
  auto *Timer = static_cast<TTimer *>(Data);
  Fl::repeat_timeout(Timer->FInterval / 1000.0, Tick, Timer);
  // A handler that lets pending events run may meet its own next tick, and
  // that tick may run inside it. One level of that is allowed; deeper, a tick
  // slower than the interval would nest without end and starve every other
  // event, closing the window included. Such a tick is skipped.
  constexpr int MaxDepth = 2;
  if (Timer->FDepth >= MaxDepth)
    return;
  ++Timer->FDepth;
  Application->DispatchEvent(Timer->OnTimer, Timer);
  --Timer->FDepth;
}
