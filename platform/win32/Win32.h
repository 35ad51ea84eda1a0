#pragma once
// What the Win32 files share: the hidden window that receives the timers'
// ticks and the "show the queued messages" request, and UTF-8 to UTF-16.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// Window messages of our own.
enum : UINT {
  WM_SHOWPENDING = WM_APP + 1, // to the message window: show the queued message boxes
};

// The message-only window of the user-interface thread, created by
// TApplication::Initialize. Timers tick on it: WM_TIMER's wParam is the
// TTimer.
HWND MessageWindow();

// The program's module, for window classes and resources.
HINSTANCE Instance();

// Text for the wide-character functions: the program's strings are UTF-8.
std::wstring Widen(const std::string &Text);
