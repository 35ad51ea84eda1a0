// The timer in a web page: the page's own interval, which names the TTimer
// it belongs to.

#include "WebPage.h"

#include "platform/TTimer.h"

// A page always has an interval to give.
bool TTimer::StartTicking() {
  FTicker = static_cast<std::uintptr_t>(WebStartTimer(this, FInterval));
  return true;
}

void TTimer::StopTicking() { WebStopTimer(static_cast<int>(FTicker)); }

extern "C" EMSCRIPTEN_KEEPALIVE void WebTick(TTimer *Timer) { Timer->Tick(); }
