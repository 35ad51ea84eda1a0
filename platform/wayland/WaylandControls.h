#pragma once
// A control's side on Wayland: its place in the form's image, and for a
// button what its face shows. There are no child surfaces: the form's
// window draws every control into its own image.

#include "Text.h"
#include "Window.h"
#include "platform/TControl.h"

class TWaylandFormWindow;

struct TControlHandle {
  TWaylandFormWindow *Window = nullptr; // the form's, once the control is added to it
  TArea Bounds;                  // device pixels in the client area
  TTextStyle Font;               // a button's caption
  bool Pressed = false;          // a button held down by the pointer
};
