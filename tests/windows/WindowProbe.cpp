// tamborel_probe: what the window tests cannot see from the X server when
// the program runs under Wine, asked of Windows itself. Wine draws a
// top-level window's frame inside its X window, and child windows (the
// buttons) have no X windows of their own.
//
//   tamborel_probe <caption>
//
// Finds the visible top-level window with that caption and prints, one per
// line:
//   client <left> <top> <width> <height>   the client area, screen coordinates
//   child <left> <top> <width> <height>    each visible child window, in the
//                                          client area's coordinates, in z-order
// Exit status 0 when it found the window, 1 when it did not, 2 on bad usage.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TSearch {
  std::wstring Caption;
  HWND Found = nullptr;
};

BOOL CALLBACK CheckTopLevel(HWND Window, LPARAM Data) {
  auto &Search = *reinterpret_cast<TSearch *>(Data);
  wchar_t Text[256] = {};
  GetWindowTextW(Window, Text, 256);
  if (IsWindowVisible(Window) && Search.Caption == Text) {
    Search.Found = Window;
    return FALSE;
  }
  return TRUE;
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fputs("usage: tamborel_probe <caption>\n", stderr);
    return 2;
  }
  TSearch Search;
  const std::string Caption = Argv[1];
  Search.Caption.assign(Caption.begin(), Caption.end()); // ASCII captions only
  EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&Search));
  if (!Search.Found)
    return 1;
  RECT Client;
  GetClientRect(Search.Found, &Client);
  POINT Origin{0, 0};
  ClientToScreen(Search.Found, &Origin);
  std::printf("client %ld %ld %ld %ld\n", Origin.x, Origin.y, Client.right, Client.bottom);
  for (HWND Child = GetWindow(Search.Found, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(Child))
      continue;
    RECT R;
    GetWindowRect(Child, &R);
    MapWindowPoints(nullptr, Search.Found, reinterpret_cast<POINT *>(&R), 2);
    std::printf("child %ld %ld %ld %ld\n", R.left, R.top, R.right - R.left, R.bottom - R.top);
  }
  return 0;
}
