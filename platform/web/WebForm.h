#pragma once
// The form's window in a web page, which the form and the controls share.

#include "TWindowCanvas.h"
#include "WebControls.h"

class TForm;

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

  TFormWindow(TForm &Form, const TFormDescription &Description, int Width, int Height);
  ~TFormWindow();
  TFormWindow(const TFormWindow &) = delete;
  TFormWindow &operator=(const TFormWindow &) = delete;

  // The control goes: its element leaves the page.
  void Remove(TControl &Control);
  // Keeps the canvas's writes off the buttons, wherever they are now.
  void CoverButtons();
  // Paints the form's colour and the pictures into the canvas and puts it on
  // the page: once, as the form is shown.
  void Paint();

  int ClientWidth, ClientHeight;
  TWindowCanvas *Canvas = nullptr; // the form's canvas onto the client area, once made

private:
  TForm &Form;
  TColor Colour; // the form's, where no picture covers the client area
};
