// tamborel_probe: what the window tests cannot see from the X server when
// the program runs under Wine, asked of Windows itself. Wine draws a
// top-level window's frame inside its X window, and child windows (the
// buttons) have no X windows of their own.
//
//   tamborel_probe <caption> [<from-dpi> <to-dpi>]
//   tamborel_probe <caption> fonts
//
// Finds the visible top-level window with that caption. With two DPIs, first
// sends it WM_DPICHANGED as Windows does when the window moves from a monitor
// of <from-dpi> to one of <to-dpi> (the window's rectangle scaled around its
// top-left corner as the suggestion), and returns once it is handled. Then
// prints, one per line:
//   client <left> <top> <width> <height>   the client area, screen coordinates
//   child <left> <top> <width> <height>    each visible child window, in the
//                                          client area's coordinates, in z-order
// With "fonts", prints instead for each visible child window, in z-order:
//   font <left> <top> <height>             its place, as above, and the height
//                                          of the font it draws its text in
//                                          (LOGFONT's lfHeight: negative, the
//                                          characters' height in pixels)
// Exit status 0 when it found the window, 1 when it did not, 2 on bad usage.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The suggested rectangle goes by address, which means something only in the
// program's own memory: it is written there. Should the system copy it across
// from this process instead, the same address here holds it too.
bool SendDpiChanged(HWND Window, int From, int To) {
  RECT R;
  GetWindowRect(Window, &R);
  const RECT Suggested{R.left, R.top, R.left + MulDiv(R.right - R.left, To, From),
                       R.top + MulDiv(R.bottom - R.top, To, From)};
  DWORD Id = 0;
  GetWindowThreadProcessId(Window, &Id);
  HANDLE Process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, Id);
  if (!Process)
    return false;
  void *Remote = VirtualAllocEx(Process, nullptr, sizeof Suggested, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  const bool Written = Remote && WriteProcessMemory(Process, Remote, &Suggested, sizeof Suggested, nullptr);
  if (Written) {
    if (void *Here = VirtualAlloc(Remote, sizeof Suggested, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
      std::memcpy(Here, &Suggested, sizeof Suggested);
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(To, To), reinterpret_cast<LPARAM>(Remote));
  }
  if (Remote)
    VirtualFreeEx(Process, Remote, 0, MEM_RELEASE);
  CloseHandle(Process);
  return Written;
}

} // namespace

int main(int Argc, char **Argv) {
  const bool Fonts = Argc == 3 && std::strcmp(Argv[2], "fonts") == 0;
  if (Argc != 2 && Argc != 4 && !Fonts) {
    std::fputs("usage: tamborel_probe <caption> [<from-dpi> <to-dpi> | fonts]\n", stderr);
    return 2;
  }
  TSearch Search;
  const std::string Caption = Argv[1];
  Search.Caption.assign(Caption.begin(), Caption.end()); // ASCII captions only
  EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&Search));
  if (!Search.Found)
    return 1;
  if (Argc == 4) {
    const int From = std::atoi(Argv[2]), To = std::atoi(Argv[3]);
    if (From <= 0 || To <= 0) {
      std::fputs("tamborel_probe: the DPIs must be positive numbers\n", stderr);
      return 2;
    }
    if (!SendDpiChanged(Search.Found, From, To))
      return 1;
  }
  if (Fonts) {
    for (HWND Child = GetWindow(Search.Found, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(Child))
        continue;
      RECT R;
      GetWindowRect(Child, &R);
      MapWindowPoints(nullptr, Search.Found, reinterpret_cast<POINT *>(&R), 2);
      LOGFONTW Font{};
      const auto Handle = reinterpret_cast<HFONT>(SendMessageW(Child, WM_GETFONT, 0, 0));
      if (!Handle || !GetObjectW(Handle, sizeof Font, &Font))
        return 1;
      std::printf("font %ld %ld %ld\n", R.left, R.top, Font.lfHeight);
    }
    return 0;
  }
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
