#pragma once
// Accessibility on Wayland: the windows and the controls drawn in them as
// TAccessible objects; the rest is the Linux part's
// (platform/atspi/LinuxAccessibility.h), served from the Wayland loop.
//
// A Wayland client is not told where its windows are on the screen: a
// window's place is reported as 0, 0 and its size as its image's, in device
// pixels; the controls in it at their real places in that image.

#include "platform/atspi/LinuxAccessibility.h"

#include <functional>

class TWindow;

// A window of ours, or something drawn in one. It shows while its window
// is mapped.
class TWaylandAccessible : public TLinuxAccessible {
public:
  TWaylandAccessible(TAccessibleRole Role, TWindow &Window, TAccessible *Parent)
      : TLinuxAccessible(Role, Parent), Window(Window) {}
  ~TWaylandAccessible() override;

  TScreenRect Extents() const override;
  bool Showing() const override;
  // A button: its window takes the keys typed now, and has it as its
  // focused control (IsFocused).
  bool Focused() const override;
  // A frame or an alert: it has the keyboard focus.
  bool Active() const override;
  bool Press() override;

  // Where it lies in its window, in device pixels; none: the whole window.
  std::function<TScreenRect()> PlaceOf;
  std::function<bool()> IsFocused;

private:
  TWindow &Window;
};

// Asks whether accessibility is on and starts the bridge if it is, served
// from the Wayland loop; else watches for it to turn on. Call once
// connected.
void StartAccessibility();

// Whether a press queued by an assistive technology waits to run.
bool AccessiblePressesDue();
// Runs the queued presses, then tells the bridge where the focus went. The
// loop calls it after every turn.
void AccessibleTurnDone();
