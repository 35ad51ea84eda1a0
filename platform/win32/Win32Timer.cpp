// The timer on Win32: a window timer on the message window, whose WM_TIMER
// names the TTimer it belongs to.

#include "Win32.h"

#include "platform/PlatformTimer.h"
#include "platform/TTimer.h"

std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds) {
  const UINT_PTR Id = SetTimer(MessageWindow(), reinterpret_cast<UINT_PTR>(&Timer), UINT(Milliseconds), nullptr);
  if (Id == 0)
    return std::nullopt;
  return Id;
}

void StopPlatformTimer(TTimer &, std::uintptr_t Started) { KillTimer(MessageWindow(), Started); }
