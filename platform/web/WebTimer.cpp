// The timer in a web page: the page's own interval, which names the TTimer
// it belongs to.

#include "WebPage.h"

#include "platform/PlatformTimer.h"
#include "platform/TTimer.h"

// A page always has an interval to give.
std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds) {
  return static_cast<std::uintptr_t>(WebStartTimer(&Timer, Milliseconds));
}

void StopPlatformTimer(TTimer &, std::uintptr_t Started) { WebStopTimer(static_cast<int>(Started)); }

extern "C" EMSCRIPTEN_KEEPALIVE void WebTick(TTimer *Timer) { Timer->Tick(); }
