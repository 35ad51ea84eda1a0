// The timer on Win32: a window timer on the message window, whose WM_TIMER
// names the TTimer it belongs to.

#include "Win32.h"

#include "platform/TTimer.h"

bool TTimer::StartTicking() {
  FTicker = SetTimer(MessageWindow(), reinterpret_cast<UINT_PTR>(this), UINT(FInterval), nullptr);
  return FTicker != 0;
}

void TTimer::StopTicking() { KillTimer(MessageWindow(), FTicker); }
