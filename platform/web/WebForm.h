#pragma once
// The form's window in a web page, which the form and the controls share.

#include "TWindowCanvas.h"
#include "WebControls.h"
#include "platform/TFormWindow.h"

#include <memory>

class TButton;
class TImage;

// The form's window: a frame in the page with a caption bar and a client
// area holding the canvas. Its size is fixed: a page has no window manager
// to resize it.
class TWebFormWindow : public TFormWindow {
public:
  // The frame's border and caption bar, in the canvas's pixels (the page
  // shows each as k x k device pixels, WebPage.js): the design's window
  // of 526 x 480 keeps a client area of 518 x 446, as on the design machine.
  static constexpr int Border = 4;
  static constexpr int CaptionHeight = 26;

  TWebFormWindow(TFormRules &Form, const TFormDescription &Description, int Width, int Height);
  ~TWebFormWindow() override;
  TWebFormWindow(const TWebFormWindow &) = delete;
  TWebFormWindow &operator=(const TWebFormWindow &) = delete;

  TCanvas &Canvas() override { return *FCanvas; }
  void AddControl(TControl &Control) override;
  void Show() override;
  // A page's window cannot be closed while the program runs: closing the
  // tab ends the page, program and all.
  bool Visible() override { return true; }

  // The control goes: its element leaves the page.
  void Remove(TControl &Control);
  // Keeps the canvas's writes off the buttons, wherever they are now.
  void CoverButtons();
  int ClientWidth, ClientHeight;

private:
  // Paints the form's colour and the pictures into the canvas and puts it on
  // the page: once, as the form is shown.
  void Paint();
  void AddButton(TButton &Button);
  // The page's tab order is the buttons' order in it: those that take the
  // focus in tab order, then the others, out of it.
  void PlaceInTabOrder(const std::vector<TButton *> &Order);

  TFormRules &Form;
  TColor Colour; // the form's, where no picture covers the client area
  std::unique_ptr<TWindowCanvas> FCanvas; // onto the client area
};
