#pragma once
// Accessibility on X11: the program's windows and controls as TAccessible
// objects, kept whether or not anyone listens (they cost a few bytes); the
// rest (the application, the bridge and its bus) is the Linux part's, in
// platform/atspi/LinuxAccessibility.h, served from FLTK's event loop.

#include "platform/atspi/LinuxAccessibility.h"

#include <functional>
#include <string>
#include <vector>

class Fl_Widget;

// A widget as assistive technologies see it. Its place, focus and shown
// state are the widget's own; what it is called and holds, the functions
// given.
class TWidgetAccessible : public TAccessible {
public:
  TWidgetAccessible(TAccessibleRole Role, Fl_Widget &Widget, TAccessible *Parent);
  ~TWidgetAccessible() override;

  TAccessibleRole Role() const override { return FRole; }
  std::string Name() const override { return NameOf ? NameOf() : std::string(); }
  std::string Description() const override { return DescriptionOf ? DescriptionOf() : std::string(); }
  TAccessible *Parent() const override { return FParent; }
  std::vector<TAccessible *> Children() const override { return ChildrenOf ? ChildrenOf() : std::vector<TAccessible *>{}; }
  TScreenRect Extents() const override;
  bool Showing() const override;
  bool Focusable() const override { return FRole == TAccessibleRole::PushButton; }
  bool Focused() const override;
  bool Active() const override;
  bool Press() override;

  std::function<std::string()> NameOf, DescriptionOf;
  std::function<std::vector<TAccessible *>()> ChildrenOf;
  // What a click does; run from the event loop once Press has queued it.
  std::function<void()> OnPress;

private:
  static void Pressed(void *Self);
  TAccessibleRole FRole;
  Fl_Widget &Widget;
  TAccessible *FParent;
};

// Asks whether accessibility is on and starts the bridge if it is, served
// from FLTK's loop; else watches for it to turn on. Call once the display
// is open.
void StartAccessibility();

// The widget's accessible object (if it has one) has a new name.
void AccessibleNameChanged(Fl_Widget &Widget);
