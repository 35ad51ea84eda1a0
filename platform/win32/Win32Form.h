#pragma once
// The form's window and the controls' side on Win32, shared by the form and
// the controls.

#include "Win32.h"

#include "platform/TControl.h"

#include <cstdint>
#include <functional>
#include <vector>

class TFormWindow;

// A control's side: buttons are BUTTON child windows, created when the form
// takes the control; the picture has no window and is painted by the form.
struct TControlHandle {
  TFormWindow *Form = nullptr; // the window that holds the control, once it does
  HWND Window = nullptr;       // a button's window, once the form holds it
  RECT Bounds{};               // in the form's client area
  HFONT Font = nullptr;        // a button's caption font, owned
  // A picture's pixels as the system's halftoning takes them (BGR rows, each
  // padded to 4 bytes), on screens of 256 colours or fewer.
  std::vector<std::uint8_t> Pixels;
};

// The form's top-level window: WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, of a
// class with its own DC, which the form's canvas draws on.
class TFormWindow {
public:
  TFormWindow(const TFormDescription &Description, int Width, int Height);
  ~TFormWindow();
  TFormWindow(const TFormWindow &) = delete;
  TFormWindow &operator=(const TFormWindow &) = delete;

  void Add(TControl &Control);
  void Remove(TControl &Control);
  void Show();

  HWND Window = nullptr;
  bool Closed = false;             // WM_DESTROY has come
  // Lays the controls out for a screen of the given DPI, before the window
  // takes its new size (WM_DPICHANGED); set by the form.
  std::function<void(int PixelsPerInch)> OnDpiChanged;
  std::vector<TControl *> Controls; // in creation order: later ones lie on top

private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  void Paint();
  std::vector<TButton *> TabOrder() const;

  HBRUSH Background = nullptr; // the form's colour
  HWND LastFocus = nullptr;    // the control to give the focus back to on activation
};
