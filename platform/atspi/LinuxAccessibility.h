#pragma once
// Accessibility on Linux, the same for every window system: the application
// and its open windows, kept whether or not anyone listens (they cost a few
// bytes); whether accessibility is on, and the AT-SPI module loaded when it
// is, at start or later; the bridge told of every window, name, focus and
// key; its bus served from the window system's own event loop, which sleeps
// until the bus has something.
//
// The window system describes its windows and controls (TAccessible) and
// lends its event loop (TAccessibilityLoop); everything else is here.

#include "platform/atspi/Accessibility.h"

#include <functional>
#include <string>
#include <vector>

// A window or control of any Linux window system: what it is called, says
// and holds, and what a click on it does, are the functions given; where it
// is, whether it shows and has the focus, and how a press is queued, the
// window system's.
class TLinuxAccessible : public TAccessible {
public:
  TLinuxAccessible(TAccessibleRole Role, TAccessible *Parent) : FRole(Role), FParent(Parent) {}

  TAccessibleRole Role() const override { return FRole; }
  std::string Name() const override { return NameOf ? NameOf() : std::string(); }
  std::string Description() const override { return DescriptionOf ? DescriptionOf() : std::string(); }
  TAccessible *Parent() const override { return FParent; }
  std::vector<TAccessible *> Children() const override {
    return ChildrenOf ? ChildrenOf() : std::vector<TAccessible *>{};
  }
  bool Focusable() const override { return FRole == TAccessibleRole::PushButton; }

  std::function<std::string()> NameOf, DescriptionOf;
  std::function<std::vector<TAccessible *>()> ChildrenOf;
  // What a click does; run from the event loop once Press has queued it.
  std::function<void()> OnPress;

private:
  TAccessibleRole FRole;
  TAccessible *FParent;
};

// What the shared part needs of a window system's event loop.
class TAccessibilityLoop {
public:
  virtual ~TAccessibilityLoop() = default;
  // From now on, calls AccessibilityFdReady(Watch.Fd) from the loop whenever
  // Watch.Fd is ready for what Watch asks, until UnwatchFd(Watch.Fd). Called
  // again for a descriptor it watches, it watches for what Watch asks now,
  // and the file the number names now: one closed and another opened under
  // the same number between two calls is a new file. Any number of
  // descriptors, of any number the open-file limit allows.
  virtual void WatchFd(const TWatchedFd &Watch) = 0;
  virtual void UnwatchFd(int Fd) = 0;
  // Calls AccessibilityTimeout() once from the loop in Ms (0: at its next
  // turn), in place of any earlier one; -1: no more.
  virtual void SetTimeout(int Ms) = 0;
  // The bridge is up: from now on every key goes to OfferAccessibleKey first.
  virtual void BridgeStarted() = 0;
};

// The application: its children are the open top-level windows.
TAccessible &AccessibleApplication();

// Asks whether accessibility is on and starts the bridge if it is; else
// watches for it to turn on. Call once, when the display is open; Loop
// lives as long as the program.
void StartAccessibility(TAccessibilityLoop &Loop);

// Whether the session bus, asked at StartAccessibility, took the connection
// and did not answer: the program goes on as if there were none, and so
// must any library that would wait for its answer.
bool SessionBusUnanswered();

// What the loop calls back. Several descriptors ready at once may each be
// told: one that an earlier one's handling has served is passed over.
void AccessibilityFdReady(int Fd);
void AccessibilityTimeout();

// The open windows, in the order they opened (the application's children).
void AccessibleWindowOpened(TAccessible &Window);
void AccessibleWindowClosed(TAccessible &Window);
void AccessibleNameChanged(TAccessible &Object);
// Something happened that may have moved the keyboard focus or the active
// window: the bridge is told what did move. Cheap when nothing did, nothing
// at all while accessibility is off.
void AccessibleFocusMayHaveMoved();
// Object is being destroyed.
void AccessibleGone(TAccessible &Object);
// Offers a key to assistive technologies: true when one consumed it, and
// the program must not see it.
bool OfferAccessibleKey(const TAccessibleKey &Key);
