#pragma once
// The one seam between the whole-window tests and the display server the
// program runs on: what a program there needs in its environment, the
// screen as the user sees it in device pixels, the user's pointer, keys and
// touch where the server has them, and the scale. Each server the tests use
// is one class behind it (Xvfb, bare or under a window manager; KWin,
// natively or with XWayland; sway; weston), so a behaviour test written
// against it runs on every one.

#include "Picture.h"
#include "Wait.h"

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

// The keys the tests press, whatever the server calls them.
enum class TKey { Tab, Space, Return, Escape, Shift, Alt, F4 };
// The key's Linux input code (linux/input-event-codes.h), which the
// compositors' virtual keyboards take.
unsigned LinuxKeyCode(TKey Key);

// What a server cannot do for the tests (no keyboard, no way to close a
// window from outside): the test that needs it is skipped with this reason.
struct TCannot : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TDisplayServer {
public:
  virtual ~TDisplayServer() = default;

  // NAME=VALUE (or NAME alone: unset) for a program on this server. A
  // server that holds an X server for X programs says DISPLAY here.
  virtual std::vector<std::string> Environment() const = 0;
  // The X display X programs go to; empty on a server that holds none.
  virtual std::string XDisplay() const { return {}; }
  // Device pixels per logical pixel of the output.
  virtual double Scale() const = 0;

  // The whole output as the user sees it now, in device pixels, pointer
  // left out; throws when the server gives none.
  virtual TPicture Screenshot() = 0;
  // Why no screenshot comes now; empty when one does.
  std::string ScreenshotFailure();

  // Pointer and button 1, at a place on the output in device pixels.
  virtual void MovePointer(int X, int Y) = 0;
  virtual void Press() = 0;
  virtual void Release() = 0;
  virtual void Click(int X, int Y);
  // A key pressed, released, or both, into the window that has the keyboard;
  // HasKeyboard says whether the tests have one here (without, these throw).
  virtual bool HasKeyboard() const { return false; }
  virtual void KeyDown(TKey Key);
  virtual void KeyUp(TKey Key);
  void PressKey(TKey Key);
  // A touch at a place in device pixels: down and up.
  virtual void Tap(int X, int Y);

  // Asks the window of process Pid to close, as the close box in its frame
  // does.
  virtual void CloseWindowOf(pid_t Pid);

  // What the server (and what it started) has printed.
  virtual std::string Log() const = 0;
};
