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

#include <optional>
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

// A window's frame and its client area on the output, in device pixels.
struct TWindowPlace {
  TRect Frame, Client;
};

// One thing the user does to a window's size: its client area made Width x
// Height device pixels (a drag on its edge), maximised, full screen, tiled
// over the left half of the work area (Super+Left), minimised, or back from
// any of these to the size before.
struct TWindowSizing {
  enum TKind { Size, Maximise, FullScreen, TileLeft, Minimise, Restore } Kind;
  int Width = 0, Height = 0; // for Size alone
};
// What Kind does to a window, as a verb: "resize", "maximise", ...
const char *SizingVerb(TWindowSizing::TKind Kind);

// One event of a touch screen's finger Id (Cancel: of all of them, Id
// unused), at a place on the output in device pixels where it goes down or
// moves.
struct TFinger {
  enum TKind { Down, Move, Up, Cancel } Kind;
  int Id = 0, X = 0, Y = 0;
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
  void Press() { Button(true); }
  void Release() { Button(false); }
  virtual void Click(int X, int Y);
  // A key pressed, released, or both, into the window that has the keyboard;
  // HasKeyboard says whether the tests have one here (without, these throw).
  virtual bool HasKeyboard() const { return false; }
  void KeyDown(TKey Key) { SendKey(Key, true); }
  void KeyUp(TKey Key) { SendKey(Key, false); }
  void PressKey(TKey Key);
  // A touch screen's fingers, each by an Id of the test's: one goes down at
  // a place in device pixels, moves to another, comes up; several may be
  // down at once. Cancel ends all of them as the compositor's own gestures
  // do. Where the tests have no touch screen, these throw.
  void TouchDown(int Id, int X, int Y) { Finger({TFinger::Down, Id, X, Y}); }
  void TouchMove(int Id, int X, int Y) { Finger({TFinger::Move, Id, X, Y}); }
  void TouchUp(int Id) { Finger({TFinger::Up, Id}); }
  void TouchCancel() { Finger({TFinger::Cancel}); }
  // One finger down and up at a place.
  void Tap(int X, int Y);

  // Asks the window of process Pid to close, as the close box in its frame
  // does.
  virtual void CloseWindowOf(pid_t Pid);

  // What the user does to size the window of process Pid, through the
  // server's own means: its client area made Width x Height device pixels
  // (a drag on its edge), maximised (where the server has no such state,
  // what comes nearest: tiled alone), full screen, tiled over the left half
  // (where the server has a way to ask for it), minimised, and back from any
  // of these to the size before. Each throws TCannot where the server cannot. On a
  // server that holds an X server, the size is the X window's, which is
  // the client area's unless the program draws a frame in it (Wine).
  void ResizeWindowOf(pid_t Pid, int Width, int Height) { SizeWindowOf(Pid, {TWindowSizing::Size, Width, Height}); }
  void MaximiseWindowOf(pid_t Pid) { SizeWindowOf(Pid, {TWindowSizing::Maximise}); }
  void FullScreenWindowOf(pid_t Pid) { SizeWindowOf(Pid, {TWindowSizing::FullScreen}); }
  void TileWindowLeftOf(pid_t Pid) { SizeWindowOf(Pid, {TWindowSizing::TileLeft}); }
  void MinimiseWindowOf(pid_t Pid) { SizeWindowOf(Pid, {TWindowSizing::Minimise}); }
  void RestoreWindowOf(pid_t Pid) { SizeWindowOf(Pid, {TWindowSizing::Restore}); }
  // Where the server has the window of Pid now, in device pixels on the
  // output: its frame, and the client area inside it; none while it has no
  // such window. A server that holds an X server for X programs may leave
  // this to the X server's own account (TCannot).
  virtual std::optional<TWindowPlace> PlaceOfWindowOf(pid_t Pid);
  // What a maximised window fills, in device pixels: the output less what
  // the desktop keeps for itself.
  virtual TRect WorkArea();

  // What the server (and what it started) has printed.
  virtual std::string Log() const = 0;

protected:
  // Button 1 down (Down) or up, where the pointer is.
  virtual void Button(bool Down) = 0;
  // Key down (Down) or up; a server without a keyboard for the tests throws
  // TCannot.
  virtual void SendKey(TKey Key, bool Down);
  // A finger's event; a server without a touch screen for the tests throws
  // TCannot.
  virtual void Finger(const TFinger &Event);
  // Sizing's one request (see ResizeWindowOf); a server throws TCannot for
  // what it cannot do.
  virtual void SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing);
};
