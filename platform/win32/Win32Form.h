#pragma once
// The form's window on Win32, which the form and the controls share.

#include "Win32Controls.h"

class TForm;

// The form's top-level window: WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, of a
// class with its own DC, which the form's canvas draws on.
class TFormWindow {
public:
  TFormWindow(TForm &Form, const TFormDescription &Description, int Width, int Height);
  ~TFormWindow();
  TFormWindow(const TFormWindow &) = delete;
  TFormWindow &operator=(const TFormWindow &) = delete;

  HWND Window = nullptr;
  bool Closed = false;      // WM_DESTROY has come
  HWND LastFocus = nullptr; // the control to give the focus back to on activation

private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  void Paint();

  TForm &Form;
  HBRUSH Background = nullptr; // the form's colour
};
