#pragma once
// What the Windows test programs share: the visible top-level window they
// are pointed at, found by its caption.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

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
