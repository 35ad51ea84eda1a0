#pragma once
// Accessibility on X11: the program's windows and controls as TAccessible
// objects, kept whether or not anyone listens (they cost a few bytes); the
// rest (the application, the bridge and its bus) is the Linux part's, in
// platform/atspi/LinuxAccessibility.h, served from FLTK's event loop.

#include "platform/atspi/LinuxAccessibility.h"

class Fl_Widget;

// A widget as assistive technologies see it. Its place, focus and shown
// state are the widget's own.
class TWidgetAccessible : public TLinuxAccessible {
public:
  TWidgetAccessible(TAccessibleRole Role, Fl_Widget &Widget, TAccessible *Parent);
  ~TWidgetAccessible() override;

  TScreenRect Extents() const override;
  bool Showing() const override;
  bool Focused() const override;
  bool Active() const override;
  bool Press() override;

private:
  static void Pressed(void *Self);
  Fl_Widget &Widget;
};

// Asks whether accessibility is on and starts the bridge if it is, served
// from FLTK's loop; else watches for it to turn on. Call once the display
// is open.
void StartAccessibility();
