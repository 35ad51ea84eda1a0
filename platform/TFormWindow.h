#pragma once
// A form's window, the window system's side of a form (platform/TForm.h).
//
// A window system implements TFormWindow, CreateFormWindow and
// ScreenPixelsPerInch below; its window learns what it needs of the form
// through TFormRules, the rules every window system shares, written once in
// platform/TForm.cpp, and through nothing else.

#include "FormDescription.h"
#include "TCanvas.h"

#include <memory>
#include <vector>

class TButton;
class TControl;

// What a form's window may ask of its form and tell it.
class TFormRules {
public:
  // The controls, in creation order: later ones lie on top.
  virtual std::vector<TControl *> Controls() const = 0;
  // The buttons that take the focus (TabOrder 0 and up) in tab order, equal
  // TabOrders in creation order. The first one starts with the focus.
  virtual std::vector<TButton *> TabOrder() const = 0;
  // The button Step places on from From in tab order, round from the end to
  // the start and back; from a control outside it (or none), the first for a
  // step forwards, the last for one back. nullptr when no button takes the focus.
  virtual TButton *NextInTabOrder(const TControl *From, int Step) const = 0;
  // The window's size as the description gives it, in screen pixels at the
  // pixels per inch the controls are laid out for now.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The client area is Width x Height now (shown, resized): the controls
  // aligned to it fill it. The window calls it at every change.
  virtual void ClientResized(int Width, int Height) = 0;
  // The window now lies on a screen of PixelsPerInch (a monitor of another
  // scale): the controls and their fonts are laid out again as loading lays
  // them out at that DPI, and Width and Height follow. The window sizes
  // itself.
  virtual void ChangePixelsPerInch(int PixelsPerInch) = 0;

protected:
  ~TFormRules() = default;
};

// The top-level window a form lives in. Made before the form's controls,
// destroyed after them.
class TFormWindow {
public:
  virtual ~TFormWindow() = default;

  // Draws onto the client area: each write changes the pixel before the
  // next; writes outside the client area or on a button change nothing.
  virtual TCanvas &Canvas() = 0;
  // Puts Control in the window, above those added before. Its bounds come
  // after, through TControl::SetBounds.
  virtual void AddControl(TControl &Control) = 0;
  // Shows the window; the first button in tab order starts with the focus.
  virtual void Show() = 0;
  // False once the window is closed (still true while minimised).
  virtual bool Visible() = 0;
};

// The window for Form, at Description's place with its caption and colour,
// Width x Height screen pixels as the window system counts a window's size.
// Throws Exception when no window can be made.
std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &Description, int Width,
                                              int Height);

// The screen's text metrics as pixels per inch, which a form's design
// lengths scale by.
int ScreenPixelsPerInch();
