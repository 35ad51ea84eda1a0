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
class TImageWidget;

class TControl : public TComponent {
public:
  using TComponent::TComponent;
  virtual Fl_Widget &Widget() = 0;
  void SetBounds(int Left, int Top, int Width, int Height);
  TAlign Align = alNone;
  int TabOrder = -1; // position in keyboard focus order; -1: never focused
};

class TButton : public TControl {
public:
  explicit TButton(TComponent *Owner);
  ~TButton() override;
  Fl_Widget &Widget() override;

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string &Caption);
  // Face, height in pixels (as a font's negative Height) and weight.
  void SetFont(const char *Name, int PixelHeight, bool Bold);
  void SetFocus();

  TNotifyEvent OnClick;

private:
  std::unique_ptr<TButtonWindow> FWindow;
  std::string FCaption;
};

// A picture filling its bounds, stretched by dropping or repeating rows and
// columns. It has no window of its own: drawing on the form lands on top.
class TImage : public TControl {
public:
  explicit TImage(TComponent *Owner);
  ~TImage() override;
  Fl_Widget &Widget() override;

  bool Stretch = false;
  std::unique_ptr<TJPEGImage> Picture;

private:
  std::unique_ptr<TImageWidget> FWidget;
};
