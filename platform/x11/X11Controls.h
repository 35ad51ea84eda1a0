#pragma once
// A control's side on X11: the FLTK widget that shows it, owned by the
// control and taken out of its window when the control goes.

#include "X11Accessibility.h"
#include "platform/TControl.h"

#include <FL/Fl_Widget.H>

#include <memory>

struct TControlHandle {
  explicit TControlHandle(std::unique_ptr<Fl_Widget> Widget) : Widget(std::move(Widget)) {}
  std::unique_ptr<Fl_Widget> Widget;
  // What assistive technologies see of it, made when first asked for; it
  // goes before the widget.
  std::unique_ptr<TWidgetAccessible> Accessible;
};

// Control as assistive technologies see it, in the window Parent describes.
std::unique_ptr<TWidgetAccessible> MakeAccessible(TControl &Control, TAccessible &Parent);
