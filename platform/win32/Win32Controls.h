#pragma once
// A control's side on Win32: buttons are BUTTON child windows, created when
// the form takes the control; the picture has no window and is painted by
// the form.

#include "Win32.h"

#include "platform/TControl.h"

#include <cstdint>
#include <vector>

class TWin32FormWindow;

struct TControlHandle {
  TWin32FormWindow *Form = nullptr; // the window that holds the control, once it does
  HWND Window = nullptr;       // a button's window, once the form holds it
  RECT Bounds{};               // in the form's client area
  HFONT Font = nullptr;        // a button's caption font, owned
  // A picture's pixels as the system's halftoning takes them (BGR rows, each
  // padded to 4 bytes), on screens of 256 colours or fewer.
  std::vector<std::uint8_t> Pixels;
};
