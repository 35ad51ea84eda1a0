#pragma once
// A control's side in a web page: a button is an HTML button over the
// canvas, made when the form takes the control; the picture has no element
// and is painted into the canvas by the form.

#include "platform/TControl.h"

#include <string>

class TWebFormWindow;

struct TControlHandle {
  TControl *Control = nullptr; // the control this is the handle of, once in a window
  TWebFormWindow *Form = nullptr; // the window that holds the control, once it does
  bool Element = false;        // the page has a button element for it
  int Left = 0, Top = 0, Width = 0, Height = 0; // in the form's client area
  // A button's font, kept until its element exists.
  std::string FontName;
  int FontHeight = 0;
  bool FontBold = false;
};
