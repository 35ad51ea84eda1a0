#pragma once
// The connection to the Wayland compositor: the globals the program binds,
// the seat's pointer, keyboard and touch, and one turn of the event loop, which
// waits on the connection and the timers together. The connection knows our
// windows only as the surfaces its events go to (TSurfaceEvents).

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct wl_compositor;
struct wl_shm;
struct xdg_wm_base;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zxdg_decoration_manager_v1;

struct TKeyModifiers {
  bool Shift = false;
  bool Other = false; // Control, Alt or the logo key
};

// A surface of ours, as the connection's events reach it: a window registers
// itself (AddSurface) for as long as it lives.
class TSurfaceEvents {
public:
  virtual wl_surface *Surface() const = 0;
  // The left button, or the touch followed, went down (or up) at (X, Y), in
  // surface units.
  virtual void PointerButton(double X, double Y, bool Pressed) = 0;
  // The press under way ended with no release (a touch the compositor
  // cancelled, a pointer it took away): nothing is clicked.
  virtual void PressCancelled() = 0;
  // A key went down while the surface had the keyboard, or a box of ours
  // was open.
  virtual void KeyPressed(xkb_keysym_t Key, TKeyModifiers Modifiers) = 0;
  // The outputs' scales changed.
  virtual void OutputsChanged() = 0;
  // What the events handled so far changed shows now, in one commit; nothing
  // when nothing changed.
  virtual void ShowChanges() = 0;

protected:
  ~TSurfaceEvents() = default;
};

struct TDisplay {
  wl_display *Display = nullptr;
  wl_registry *Registry = nullptr;
  wl_compositor *Compositor = nullptr;
  wl_shm *Shm = nullptr;
  xdg_wm_base *WmBase = nullptr;
  wp_viewporter *Viewporter = nullptr;
  wp_fractional_scale_manager_v1 *FractionalScale = nullptr;
  zxdg_decoration_manager_v1 *Decorations = nullptr;
  // The compositor offered the decoration manager but asked a window to
  // draw its own frame: later windows go to libdecor straight away.
  bool DecorationsRefused = false;
  wl_seat *Seat = nullptr;
  wl_pointer *Pointer = nullptr;
  wl_keyboard *Keyboard = nullptr;
  wl_touch *Touch = nullptr;
  std::map<wl_output *, int> OutputScales; // each output's integer scale

  // The surface under the pointer and its place there, in surface units;
  // the surface with the keyboard focus.
  TSurfaceEvents *PointerWindow = nullptr;
  double PointerX = 0, PointerY = 0;
  // The surface the left button went down on, while it is held: its
  // release goes there.
  TSurfaceEvents *ButtonWindow = nullptr;
  // The touch followed, while it lasts: its surface, its id and its last
  // place there, in surface units. One press at a time: a touch while the
  // button is held, the button while a touch lasts and every other touch
  // are ignored.
  TSurfaceEvents *TouchWindow = nullptr;
  std::int32_t TouchId = 0;
  double TouchX = 0, TouchY = 0;
  TSurfaceEvents *KeyboardWindow = nullptr;
  // The message box open now, null while none is: keys typed into any of our
  // windows go to it, as a modal box takes them from its owner on other
  // window systems, and the form takes no input.
  TSurfaceEvents *ModalWindow = nullptr;

  // While assistive technologies listen: each key goes to them first (its
  // X keycode, the evdev code + 8), and one they consume goes no further.
  std::function<bool(std::uint32_t KeyCode, bool Pressed, std::uint32_t Time)> OfferKey;

  xkb_context *Xkb = nullptr;
  // The keymap the compositor sent, compiled at its first use (Keys):
  // compiling takes a millisecond or two that the first frame need not
  // wait for.
  std::string KeymapText;
  xkb_keymap *Keymap = nullptr;
  xkb_state *KeyState = nullptr;
};

// The keyboard's state, with the latest keymap; null when there is none.
xkb_state *Keys();

// The connection, once Connect has made it; nullptr before.
TDisplay *Wayland();

// Surface's events go to it from now on, until RemoveSurface, which also
// forgets it as the pointer's, the button's, the touch's, the keyboard's or
// the open box.
void AddSurface(TSurfaceEvents &Surface);
void RemoveSurface(TSurfaceEvents &Surface);

// Every surface shows what changed (ShowChanges), and the requests go:
// the end of the handling of every event, once per turn of the loop.
void ShowAllChanges();

// Connects to the compositor named by WAYLAND_DISPLAY and binds what the
// program needs. Throws Exception when there is none, or it lacks a shell,
// shared memory or a compositor.
void Connect();

// The event loop's view of the timers: the descriptors to wait on, and what
// to run when one is readable.
struct TTimerSource {
  int Fd = -1;
  std::function<void()> Expired;
};
void AddTimerSource(const void *Owner, TTimerSource Source);
void RemoveTimerSource(const void *Owner);

// Other descriptors the loop waits on (the accessibility bus's): Ready runs
// from the loop when poll finds one of Events (POLLIN, POLLOUT, POLLPRI).
void WatchFd(int Fd, short Events, std::function<void()> Ready);
void UnwatchFd(int Fd);

// One turn of the loop: sends what is queued, waits at most TimeoutMs (-1:
// until something happens) for events or a timer, and handles them; what
// they changed then shows, one commit a surface (ShowAllChanges). A lost
// connection ends the program with one line on stderr, as a lost X server
// does.
void RunLoopOnce(int TimeoutMs);

// Sends the requests queued so far.
void FlushDisplay();
