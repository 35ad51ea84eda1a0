#pragma once
// A control's side on X11: the FLTK widget that shows it, owned by the
// control and taken out of its window when the control goes.

#include "platform/TControl.h"

#include <FL/Fl_Widget.H>

#include <memory>

struct TControlHandle {
  explicit TControlHandle(std::unique_ptr<Fl_Widget> Widget) : Widget(std::move(Widget)) {}
  std::unique_ptr<Fl_Widget> Widget;
};
