#pragma once
// What the Windows test programs share: the screen in its own pixels, and
// the visible top-level window they are pointed at, found by its caption.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

// Has the process see places and sizes in the screen's own pixels, as the
// program does (its manifest declares per-monitor awareness). Without it a
// process is taken to know only 96 dpi, and a system that scales such
// processes (Windows; Wine since 10) gives it every window's place and size
// scaled by 96 / the screen's DPI: at 144 dpi every place and length two
// thirds of what the screen shows. Call it first.
inline void SeeScreenPixels() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

// The visible top-level window with Caption (ASCII), or nullptr.
inline HWND FindTopLevel(const std::string &Caption) {
  struct TSearch {
    std::wstring Caption;
    HWND Found = nullptr;
  } Search{std::wstring(Caption.begin(), Caption.end())};
  EnumWindows(
      [](HWND Window, LPARAM Data) -> BOOL {
        auto &S = *reinterpret_cast<TSearch *>(Data);
        wchar_t Text[256] = {};
        GetWindowTextW(Window, Text, 256);
        if (IsWindowVisible(Window) && S.Caption == Text) {
          S.Found = Window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}
