#pragma once
// The form's window and the controls' side in a web page, shared by the
// form and the controls.

#include "TWindowCanvas.h"
#include "platform/TControl.h"

#include <string>
#include <vector>

class TFormWindow;

// A control's side: a button is an HTML button over the canvas, made when
// the form takes the control; the picture has no element and is painted
// into the canvas by the form.
struct TControlHandle {
  TControl *Control = nullptr;  // the control this is the handle of
  TFormWindow *Form = nullptr;  // the window that holds the control, once it does
  bool Element = false;         // the page has a button element for it
  int Left = 0, Top = 0, Width = 0, Height = 0; // in the form's client area
  // A button's font, kept until its element exists.
  std::string FontName;
  int FontHeight = 0;
  bool FontBold = false;
};

// The form's window: a frame in the page with a caption bar and a client
// area holding the canvas. Its size is fixed: a page has no window manager
// to resize it.
class TFormWindow {
public:
  // The frame's border and caption bar, in the canvas's pixels (the page
  // shows each as k x k device pixels, WebPage.js): the design's window
  // of 526 x 480 keeps a client area of 518 x 446, as on the design machine.
  static constexpr int Border = 4;
  static constexpr int CaptionHeight = 26;

  TFormWindow(const TFormDescription &Description, int Width, int Height);
  ~TFormWindow();
  TFormWindow(const TFormWindow &) = delete;
  TFormWindow &operator=(const TFormWindow &) = delete;

  void Add(TControl &Control);
  void Remove(TControl &Control);
  // Keeps the canvas's writes off the buttons, wherever they are now.
  void CoverButtons();
  void Show();

  int ClientWidth, ClientHeight;
  TWindowCanvas *Canvas = nullptr;  // the form's canvas onto the client area, once made
  std::vector<TControl *> Controls; // in creation order: later ones lie on top

private:
  void Paint();

  TColor Colour; // the form's, where no picture covers the client area
};
