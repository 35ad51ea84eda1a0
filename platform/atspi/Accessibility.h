#pragma once
// What assistive technologies (screen readers, magnifiers) are told about the
// program, and what they may do with it.
//
// The window system describes each thing on the screen as a TAccessible: its
// role, name, place on the screen, focus and the one action a button has.
// The bridge (the AT-SPI module, AtkBridge.cpp, loaded only when
// accessibility is on) publishes them and is told of every change. Nothing
// here knows a window system or a bus; the bridge sees only this header.

#include <string>
#include <vector>

enum class TAccessibleRole { Application, Frame, Image, PushButton, Alert, Label };

struct TScreenRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

class TAccessible {
public:
  virtual ~TAccessible() = default;
  virtual TAccessibleRole Role() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Description() const { return {}; }
  virtual TAccessible *Parent() const = 0;
  virtual std::vector<TAccessible *> Children() const { return {}; }
  // The place and size on the screen, in screen pixels; all zero when not shown.
  virtual TScreenRect Extents() const = 0;
  virtual bool Showing() const { return true; }
  virtual bool Focusable() const { return false; }
  virtual bool Focused() const { return false; }
  // A frame or an alert whose window has the keyboard focus.
  virtual bool Active() const { return false; }
  // Queues what a click does, to run from the event loop; false when there
  // is nothing to press.
  virtual bool Press() { return false; }
};

// A key as AT-SPI offers it to assistive technologies, in AT-SPI's own
// terms, whatever the window system.
struct TAccessibleKey {
  // AT-SPI's modifier bits (AtspiModifierType's first ones). Keymaps give
  // Meta to Num Lock and Meta3 to the logo key; the eighth, which AT-SPI
  // leaves unnamed, is often AltGr.
  enum : unsigned {
    Shift = 1u << 0,
    ShiftLock = 1u << 1,
    Control = 1u << 2,
    Alt = 1u << 3,
    Meta = 1u << 4,
    Meta2 = 1u << 5,
    Meta3 = 1u << 6,
    Meta4 = 1u << 7,
  };
  bool Pressed = true;          // false: released
  unsigned Modifiers = 0;       // the bits above, those held as the key went
  unsigned KeySym = 0;          // the keysym, the numbering AT-SPI speaks (X's, xkbcommon's)
  unsigned KeyCode = 0;         // the hardware keycode as the window system numbers it
  unsigned Time = 0;            // when, in ms on the window system's clock
  std::string Text;             // what the key types, UTF-8; its name for others
};

// A descriptor the bridge wants watched, and for what.
struct TWatchedFd {
  int Fd = -1;
  bool Read = false, Write = false, Except = false;
  friend bool operator==(const TWatchedFd &, const TWatchedFd &) = default;
};

// The bridge's side: what the program tells it, and the event loop it needs
// served. Every call comes from the program's one thread.
class TAccessibilityBridge {
public:
  virtual ~TAccessibilityBridge() = default;
  // A top-level window (a frame, an alert) of the application opened or closed.
  virtual void WindowOpened(TAccessible &Window) = 0;
  virtual void WindowClosed(TAccessible &Window) = 0;
  virtual void NameChanged(TAccessible &Object) = 0;
  // Focused: the object with the keyboard focus now, nullptr for none of ours.
  virtual void FocusChanged(TAccessible *Focused) = 0;
  virtual void ActiveChanged(TAccessible &Window) = 0;
  // Offers a key to assistive technologies first: true when one consumed it.
  virtual bool KeyEvent(const TAccessibleKey &Key) = 0;
  // The accessibility bus has started again: leaves the one that went and
  // joins the new one. False when the new one cannot be joined (the bridge
  // is then on no bus until the next call).
  virtual bool Rejoin() = 0;

  // Handles everything ready on the bus, then says what to wait for: the
  // descriptors to watch, and in how many ms to call again (-1: no need).
  virtual int Serve(std::vector<TWatchedFd> &Watch) = 0;
};

// The module's one entry point, by this name: starts the bridge for
// Application (whose children are the open windows). Throws on failure.
using TStartAccessibility = TAccessibilityBridge *(TAccessible &Application);
inline constexpr const char *StartAccessibilitySymbol = "TamborelStartAccessibility";
