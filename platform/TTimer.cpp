#include "TTimer.h"

#include "Exception.h"
#include "PlatformTimer.h"
#include "TApplication.h"

#include <utility>

namespace {

#ifdef TAMBOREL_FIRST_TIMER_START_FAILS
// A build for the tests that follow "Start" down its failure path
// (tests/variants/FailTimerStart.cpp): the first start finds no timer,
// as on a system that has run out.
bool StartFails() {
  static bool Failed = false;
  return !std::exchange(Failed, true);
}
#else
constexpr bool StartFails() { return false; }
#endif

} // namespace

TTimer::~TTimer() {
  if (FRunning)
    StopPlatformTimer(*this, FTicker);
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
    StopPlatformTimer(*this, FTicker);
    FRunning = false;
  }
  if (!FEnabled || FInterval <= 0 || !OnTimer)
    return;
  const std::optional<std::uintptr_t> Started = StartFails() ? std::nullopt : StartPlatformTimer(*this, FInterval);
  if (!Started)
    throw EOutOfResources("Not enough timers available");
  FTicker = *Started;
  FRunning = true;
}

void TTimer::Tick() {
  // A handler that lets pending events run may meet its own next tick, and
  // that tick may run inside it. One level of that is allowed; deeper, a tick
  // slower than the interval would nest without end and starve every other
  // event, closing the window included. Such a tick is skipped.
  constexpr int MaxDepth = 2;
  if (FDepth >= MaxDepth)
    return;
  ++FDepth;
  Application->DispatchEvent(OnTimer, this);
  --FDepth;
}
