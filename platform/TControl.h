#pragma once
// Visible controls: a component with bounds in its form's client area and an
// FLTK widget that shows it.

#include "Classes.h"
#include "FormDescription.h"
#include "TJPEGImage.h"

#include <memory>
#include <string>

class Fl_Widget;
class TButtonWindow;

class TControl : public TComponent {
public:
  ~TControl() override; // takes the widget out of the window that holds it
  Fl_Widget &Widget() { return *FWidget; }
  void SetBounds(int Left, int Top, int Width, int Height);
  TAlign Align = alNone;
  int TabOrder = -1; // position in keyboard focus order; -1: never focused

protected:
  TControl(TComponent *Owner, std::unique_ptr<Fl_Widget> Widget);

private:
  std::unique_ptr<Fl_Widget> FWidget;
};

class TButton : public TControl {
public:
  explicit TButton(TComponent *Owner);

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string &Caption);
  // Face, height in pixels (as a font's negative Height) and weight.
  void SetFont(const char *Name, int PixelHeight, bool Bold);
  void SetFocus();

  TNotifyEvent OnClick;

private:
  TButtonWindow *FWindow; // the control's widget
  std::string FCaption;
};

// A picture filling its bounds, stretched by dropping or repeating rows and
// columns. It has no window of its own: drawing on the form lands on top.
class TImage : public TControl {
public:
  explicit TImage(TComponent *Owner);

  bool Stretch = false;
  std::unique_ptr<TJPEGImage> Picture;
};
