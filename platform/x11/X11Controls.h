#pragma once
// A control's side on X11: the FLTK widget that shows it, owned by the
// control and taken out of its window when the control goes.

#include "platform/TArea.h"
#include "platform/TControl.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <memory>

class TX11FormWindow;

struct TControlHandle {
  explicit TControlHandle(std::unique_ptr<Fl_Widget> Widget) : Widget(std::move(Widget)) {}
  std::unique_ptr<Fl_Widget> Widget;
  TX11FormWindow *Window = nullptr; // the form's, once the control is added to it
};

// What a click on Button does, as assistive technologies press it: the
// button takes the focus, then its handler runs.
void PressButton(TButton &Button);

// What the form's window (X11Form.cpp) is told of its controls: Control is
// going, and the window no longer points at it; Button's caption changed.
void ForgetControl(TX11FormWindow &Window, const TControl &Control);
void CaptionChanged(TX11FormWindow &Window, TButton &Button);

// The part of Window the screen shows, in the window's own coordinates:
// what a repaint sends to the server.
TArea OnScreen(const Fl_Window &Window);
