#pragma once
// The form's window on Win32, which the form and the controls share.

#include "Win32Controls.h"

#include <vector>

class TForm;
class TFormAccessible;
class TImage;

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

  // The pictures, in creation order: the controls with no window of their
  // own, which the form describes to screen readers itself.
  std::vector<TImage *> Pictures() const;

private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  void Paint();

  TForm &Form;
  TColor Colour;               // the form's
  HBRUSH Background = nullptr; // a brush of it
  // The client area's accessible object, once a client has asked for it.
  TFormAccessible *Accessible = nullptr;
};
