// tamborel_probe: what the window tests cannot see from the X server when
// the program runs under Wine, asked of Windows itself. Wine draws a
// top-level window's frame inside its X window, and child windows (the
// buttons) have no X windows of their own.
//
//   tamborel_probe <caption> [<from-dpi> <to-dpi>]
//   tamborel_probe --caption-font <face.ppm> <text> <family> bold|regular
//
// Finds the visible top-level window with that caption. With two DPIs, first
// sends it WM_DPICHANGED as Windows does when the window moves from a monitor
// of <from-dpi> to one of <to-dpi> (the window's rectangle scaled around its
// top-left corner as the suggestion), and returns once it is handled. Then
// prints, one per line:
//   client <left> <top> <width> <height>   the client area, screen coordinates
//   child <left> <top> <width> <height>    each visible child window, in the
//                                          client area's coordinates, in z-order
// Exit status 0 when it found the window, 1 when it did not, 2 on bad usage.
//
// With --caption-font, tells the pixel height of the font a button's caption
// is drawn in from its face, <face.ppm> (a screenshot of the button, a
// binary PPM, without a focus mark): it draws <text> in <family> with GDI,
// as the program asks for its buttons' font, at one height after another,
// and prints the height whose drawing has the caption's shape
// (tests/CaptionShape.h); exit status 1 when none from 4 to four times the
// face's height has. Windows keeps a font to the process that made it:
// another process cannot ask a button for its font.

#include "CaptionShape.h"
#include "TopLevelWindow.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

namespace {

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

std::wstring Wide(const char *Text) {
  const int Size = MultiByteToWideChar(CP_UTF8, 0, Text, -1, nullptr, 0);
  std::wstring Result(std::size_t(Size > 0 ? Size - 1 : 0), L'\0');
  if (Size > 1)
    MultiByteToWideChar(CP_UTF8, 0, Text, -1, Result.data(), Size);
  return Result;
}

// Text drawn by GDI in Family at a character height of Height pixels, black on
// Background (0x00BBGGRR), with the font the program asks for; its ink only.
TPicture Drawn(const std::wstring &Text, const std::wstring &Family, bool Bold, int Height,
             std::uint32_t Background) {
  HFONT Font = CreateFontW(-Height, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           Family.c_str());
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ OldFont = SelectObject(Dc, Font);
  SIZE Extent{};
  GetTextExtentPoint32W(Dc, Text.c_str(), int(Text.size()), &Extent);
  const int Margin = Height, Width = Extent.cx + 2 * Margin, Rows = Extent.cy + 2 * Margin;
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = -Rows; // top-down
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void *Bits = nullptr;
  HBITMAP Canvas = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  TPicture Shot{Width, Rows, {}};
  if (Canvas && Bits) {
    HGDIOBJ OldBitmap = SelectObject(Dc, Canvas);
    // The DIB's pixels are 0x00RRGGBB.
    const auto Swapped = [](std::uint32_t C) { return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); };
    auto *Pixels = static_cast<std::uint32_t *>(Bits);
    std::fill(Pixels, Pixels + std::size_t(Width) * Rows, Swapped(Background));
    SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, RGB(0, 0, 0));
    TextOutW(Dc, Margin, Margin, Text.c_str(), int(Text.size()));
    GdiFlush();
    for (std::size_t I = 0; I < std::size_t(Width) * Rows; ++I)
      Shot.Pixels.push_back(Swapped(Pixels[I] & 0xFFFFFF));
    SelectObject(Dc, OldBitmap);
    DeleteObject(Canvas);
  }
  SelectObject(Dc, OldFont);
  DeleteDC(Dc);
  DeleteObject(Font);
  return Shot.Pixels.empty() ? TPicture{} : Ink(Shot, Background);
}

std::optional<int> CaptionHeight(const char *FaceFile, const char *Text, const char *Family, bool Bold) {
  const TPicture Face = ReadPpm(FaceFile).value_or(TPicture{});
  std::uint32_t Background = 0;
  const TPicture Shown = CaptionInk(Face, Background);
  if (Shown.Pixels.empty())
    return std::nullopt;
  for (int Height = 4; Height <= 4 * Face.Height; ++Height)
    if (SameShape(Drawn(Wide(Text), Wide(Family), Bold, Height, Background), Shown))
      return Height;
  return std::nullopt;
}

} // namespace

int main(int Argc, char **Argv) {
  SeeScreenPixels();
  if (Argc == 6 && std::strcmp(Argv[1], "--caption-font") == 0 &&
      (std::strcmp(Argv[5], "bold") == 0 || std::strcmp(Argv[5], "regular") == 0)) {
    const std::optional<int> Height = CaptionHeight(Argv[2], Argv[3], Argv[4], std::strcmp(Argv[5], "bold") == 0);
    if (!Height)
      return 1;
    std::printf("%d\n", *Height);
    return 0;
  }
  if (Argc != 2 && Argc != 4) {
    std::fputs("usage: tamborel_probe <caption> [<from-dpi> <to-dpi>]\n"
               "       tamborel_probe --caption-font <face.ppm> <text> <family> bold|regular\n",
               stderr);
    return 2;
  }
  const HWND Found = FindTopLevel(Argv[1]);
  if (!Found)
    return 1;
  if (Argc == 4) {
    const int From = std::atoi(Argv[2]), To = std::atoi(Argv[3]);
    if (From <= 0 || To <= 0) {
      std::fputs("tamborel_probe: the DPIs must be positive numbers\n", stderr);
      return 2;
    }
    if (!SendDpiChanged(Found, From, To))
      return 1;
  }
  RECT Client;
  GetClientRect(Found, &Client);
  POINT Origin{0, 0};
  ClientToScreen(Found, &Origin);
  std::printf("client %ld %ld %ld %ld\n", Origin.x, Origin.y, Client.right, Client.bottom);
  for (HWND Child = GetWindow(Found, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(Child))
      continue;
    RECT R;
    GetWindowRect(Child, &R);
    MapWindowPoints(nullptr, Found, reinterpret_cast<POINT *>(&R), 2);
    std::printf("child %ld %ld %ld %ld\n", R.left, R.top, R.right - R.left, R.bottom - R.top);
  }
  return 0;
}
