// The connection to the compositor, the seat and the event loop.

#include "Display.h"

#include "Listener.h"
#include "platform/Exception.h"

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

TDisplay Connection;
bool Connected = false;
std::vector<TSurfaceEvents *> Surfaces;
// Keyed by owner, so an owner has at most one timer, and adding a second replaces the first.
std::map<const void *, TTimerSource> Timers;
struct TFdSource {
  short Events = 0;
  std::function<void()> Ready;
};
// Keyed by descriptor: watching one again replaces both its events and its handler.
std::map<int, TFdSource> Watched;

// A lost compositor is the end: there is nothing left to show anything on.
[[noreturn]] void ConnectionLost() {
  std::fputs("tamborel: lost the connection to the Wayland compositor\n", stderr);
  // _Exit runs no destructors or exit handlers, so none of them can touch the dead connection.
  std::_Exit(1);
}

void WmBasePing(void *, xdg_wm_base *Base, std::uint32_t Serial) { xdg_wm_base_pong(Base, Serial); }
constexpr auto WmBaseListener = Listener<xdg_wm_base_listener>([](auto &L) { L.ping = WmBasePing; });

void OutputScale(void *, wl_output *Output, std::int32_t Factor) {
  Connection.OutputScales[Output] = std::max(1, Factor);
  // Windows on that output take the new scale.
  for (TSurfaceEvents *Surface : Surfaces)
    Surface->OutputsChanged();
}
constexpr auto OutputListener = Listener<wl_output_listener>([](auto &L) {
  L.scale = OutputScale;
  L.geometry = Ignore, L.mode = Ignore, L.done = Ignore, L.name = Ignore, L.description = Ignore;
});

// ---- the pointer and touch: a press and a release on the same window make a click ----
//
// One press at a time, the left button's or a finger's: while one is held
// the other is ignored, so a window sees each press end before the next
// begins.

TSurfaceEvents *WindowOf(wl_surface *Surface) {
  if (!Surface)
    return nullptr;
  for (TSurfaceEvents *Ours : Surfaces)
    if (Ours->Surface() == Surface)
      return Ours;
  return nullptr;
}

bool PressHeld() { return Connection.ButtonWindow || Connection.TouchWindow; }

// The press held in *Window ends with no release: the window forgets it.
void CancelPress(TSurfaceEvents *&Window) {
  if (TSurfaceEvents *Was = std::exchange(Window, nullptr))
    Was->PressCancelled();
}

void PointerEnter(void *, wl_pointer *, std::uint32_t, wl_surface *Surface, wl_fixed_t X, wl_fixed_t Y) {
  Connection.PointerWindow = WindowOf(Surface);
  Connection.PointerX = wl_fixed_to_double(X);
  Connection.PointerY = wl_fixed_to_double(Y);
}
// The surface keeps the pointer while the button is held: it leaves only
// when the compositor takes the pointer away, and the press goes with it.
void PointerLeave(void *, wl_pointer *, std::uint32_t, wl_surface *Surface) {
  Connection.PointerWindow = nullptr;
  if (Connection.ButtonWindow && WindowOf(Surface) == Connection.ButtonWindow)
    CancelPress(Connection.ButtonWindow);
}
void PointerMotion(void *, wl_pointer *, std::uint32_t, wl_fixed_t X, wl_fixed_t Y) {
  Connection.PointerX = wl_fixed_to_double(X);
  Connection.PointerY = wl_fixed_to_double(Y);
}
void PointerButton(void *, wl_pointer *, std::uint32_t, std::uint32_t, std::uint32_t Button, std::uint32_t State) {
  if (Button != BTN_LEFT)
    return;
  if (State == WL_POINTER_BUTTON_STATE_PRESSED) {
    if (PressHeld() || !Connection.PointerWindow)
      return;
    Connection.ButtonWindow = Connection.PointerWindow;
    Connection.ButtonWindow->PointerButton(Connection.PointerX, Connection.PointerY, true);
  } else if (TSurfaceEvents *Window = std::exchange(Connection.ButtonWindow, nullptr))
    Window->PointerButton(Connection.PointerX, Connection.PointerY, false);
}
constexpr auto PointerListener = Listener<wl_pointer_listener>([](auto &L) {
  L.enter = PointerEnter, L.leave = PointerLeave, L.motion = PointerMotion, L.button = PointerButton;
  // No wheel: nothing in the form scrolls.
  L.frame = Ignore, L.axis = Ignore, L.axis_source = Ignore, L.axis_stop = Ignore, L.axis_discrete = Ignore;
  L.axis_value120 = Ignore;
});

// A touch presses as the left button does: the first to go down on a
// window of ours is followed until it ends, and its window has all of it
// (the compositor sends it there wherever the finger goes). A touch on a
// surface of libdecor's frame is the frame's.
void TouchDown(void *, wl_touch *, std::uint32_t, std::uint32_t, wl_surface *Surface, std::int32_t Id, wl_fixed_t X,
               wl_fixed_t Y) {
  TSurfaceEvents *Window = WindowOf(Surface);
  if (!Window || PressHeld())
    return;
  Connection.TouchWindow = Window;
  Connection.TouchId = Id;
  Connection.TouchX = wl_fixed_to_double(X);
  Connection.TouchY = wl_fixed_to_double(Y);
  Window->PointerButton(Connection.TouchX, Connection.TouchY, true);
}
void TouchMotion(void *, wl_touch *, std::uint32_t, std::int32_t Id, wl_fixed_t X, wl_fixed_t Y) {
  if (!Connection.TouchWindow || Id != Connection.TouchId)
    return;
  Connection.TouchX = wl_fixed_to_double(X);
  Connection.TouchY = wl_fixed_to_double(Y);
}
// The touch ends where it was last: an up has no place of its own.
void TouchUp(void *, wl_touch *, std::uint32_t, std::uint32_t, std::int32_t Id) {
  if (Connection.TouchWindow && Id == Connection.TouchId)
    std::exchange(Connection.TouchWindow, nullptr)->PointerButton(Connection.TouchX, Connection.TouchY, false);
}
// The compositor took the touches (a gesture of its own): nothing is pressed.
void TouchCancel(void *, wl_touch *) { CancelPress(Connection.TouchWindow); }
constexpr auto TouchListener = Listener<wl_touch_listener>([](auto &L) {
  L.down = TouchDown, L.motion = TouchMotion, L.up = TouchUp, L.cancel = TouchCancel;
  L.frame = Ignore; // each event is whole on its own for the one touch followed
});

// ---- the keyboard, read through the compositor's keymap ---------------------

void KeyboardKeymap(void *, wl_keyboard *, std::uint32_t Format, std::int32_t Fd, std::uint32_t Size) {
  if (Format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(Fd);
    return;
  }
  void *Map = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
  close(Fd);
  if (Map == MAP_FAILED)
    return;
  // The text ends at its first zero byte, or at Size.
  const char *Text = static_cast<const char *>(Map);
  Connection.KeymapText.assign(Text, strnlen(Text, Size));
  munmap(Map, Size);
}
void KeyboardEnter(void *, wl_keyboard *, std::uint32_t, wl_surface *Surface, wl_array *) {
  Connection.KeyboardWindow = WindowOf(Surface);
}
void KeyboardLeave(void *, wl_keyboard *, std::uint32_t, wl_surface *) { Connection.KeyboardWindow = nullptr; }
void KeyboardKey(void *, wl_keyboard *, std::uint32_t, std::uint32_t Time, std::uint32_t Key, std::uint32_t State) {
  if (Connection.OfferKey && Connection.KeyboardWindow &&
      Connection.OfferKey(Key + 8, State == WL_KEYBOARD_KEY_STATE_PRESSED, Time))
    return;
  xkb_state *KeysNow = Keys();
  if (State != WL_KEYBOARD_KEY_STATE_PRESSED || !KeysNow || !Connection.KeyboardWindow)
    return;
  const xkb_keysym_t Sym = xkb_state_key_get_one_sym(KeysNow, Key + 8);
  const auto Active = [KeysNow](const char *Modifier) {
    return xkb_state_mod_name_is_active(KeysNow, Modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  TKeyModifiers Modifiers;
  Modifiers.Shift = Active(XKB_MOD_NAME_SHIFT);
  Modifiers.Other = Active(XKB_MOD_NAME_CTRL) || Active(XKB_MOD_NAME_ALT) || Active(XKB_MOD_NAME_LOGO);
  (Connection.ModalWindow ? Connection.ModalWindow : Connection.KeyboardWindow)->KeyPressed(Sym, Modifiers);
}
void KeyboardModifiers(void *, wl_keyboard *, std::uint32_t, std::uint32_t Depressed, std::uint32_t Latched,
                       std::uint32_t Locked, std::uint32_t Group) {
  if (xkb_state *State = Keys())
    xkb_state_update_mask(State, Depressed, Latched, Locked, 0, 0, Group);
}
constexpr auto KeyboardListener = Listener<wl_keyboard_listener>([](auto &L) {
  L.keymap = KeyboardKeymap, L.enter = KeyboardEnter, L.leave = KeyboardLeave, L.key = KeyboardKey;
  L.modifiers = KeyboardModifiers, L.repeat_info = Ignore;
});

// A device the seat no longer has: from version 3 on the compositor is told
// (its release request), before that the object is only forgotten.
template <class T> void LetGo(T *&Device, void (*Release)(T *), void (*Destroy)(T *)) {
  (wl_proxy_get_version(reinterpret_cast<wl_proxy *>(Device)) >= 3 ? Release : Destroy)(Device);
  Device = nullptr;
}

void SeatCapabilities(void *, wl_seat *Seat, std::uint32_t Capabilities) {
  const bool Pointer = Capabilities & WL_SEAT_CAPABILITY_POINTER;
  const bool Keyboard = Capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool Touch = Capabilities & WL_SEAT_CAPABILITY_TOUCH;
  if (Pointer && !Connection.Pointer) {
    Connection.Pointer = wl_seat_get_pointer(Seat);
    wl_pointer_add_listener(Connection.Pointer, &PointerListener, nullptr);
  } else if (!Pointer && Connection.Pointer) {
    LetGo(Connection.Pointer, wl_pointer_release, wl_pointer_destroy);
    Connection.PointerWindow = nullptr;
    CancelPress(Connection.ButtonWindow);
  }
  if (Keyboard && !Connection.Keyboard) {
    Connection.Keyboard = wl_seat_get_keyboard(Seat);
    wl_keyboard_add_listener(Connection.Keyboard, &KeyboardListener, nullptr);
  } else if (!Keyboard && Connection.Keyboard) {
    LetGo(Connection.Keyboard, wl_keyboard_release, wl_keyboard_destroy);
    Connection.KeyboardWindow = nullptr;
  }
  if (Touch && !Connection.Touch) {
    Connection.Touch = wl_seat_get_touch(Seat);
    wl_touch_add_listener(Connection.Touch, &TouchListener, nullptr);
  } else if (!Touch && Connection.Touch) {
    LetGo(Connection.Touch, wl_touch_release, wl_touch_destroy);
    CancelPress(Connection.TouchWindow);
  }
}
constexpr auto SeatListener =
    Listener<wl_seat_listener>([](auto &L) { L.capabilities = SeatCapabilities, L.name = Ignore; });

// ---- the globals ------------------------------------------------------------

template <class T>
T *Bind(wl_registry *Registry, std::uint32_t Name, const wl_interface &Interface, std::uint32_t Offered,
        std::uint32_t Wanted) {
  // Asking for more than the compositor offers is a protocol error, and taking more than Wanted
  // could bring events the listeners have no slots for. With 4 wanted, an offer of 6 binds 4 and
  // an offer of 3 binds 3.
  return static_cast<T *>(wl_registry_bind(Registry, Name, &Interface, std::min(Offered, Wanted)));
}

void Global(void *, wl_registry *Registry, std::uint32_t Name, const char *Interface, std::uint32_t Version) {
  const std::string_view I = Interface;
  TDisplay &D = Connection;
  if (I == wl_compositor_interface.name)
    D.Compositor = Bind<wl_compositor>(Registry, Name, wl_compositor_interface, Version, 4);
  else if (I == wl_shm_interface.name)
    D.Shm = Bind<wl_shm>(Registry, Name, wl_shm_interface, Version, 1);
  else if (I == xdg_wm_base_interface.name) {
    D.WmBase = Bind<xdg_wm_base>(Registry, Name, xdg_wm_base_interface, Version, 2);
    xdg_wm_base_add_listener(D.WmBase, &WmBaseListener, nullptr);
  } else if (I == wp_viewporter_interface.name)
    D.Viewporter = Bind<wp_viewporter>(Registry, Name, wp_viewporter_interface, Version, 1);
  else if (I == wp_fractional_scale_manager_v1_interface.name)
    D.FractionalScale = Bind<wp_fractional_scale_manager_v1>(Registry, Name,
                                                             wp_fractional_scale_manager_v1_interface, Version, 1);
  else if (I == zxdg_decoration_manager_v1_interface.name)
    D.Decorations = Bind<zxdg_decoration_manager_v1>(Registry, Name, zxdg_decoration_manager_v1_interface,
                                                     Version, 1);
  else if (I == wl_seat_interface.name && !D.Seat) {
    D.Seat = Bind<wl_seat>(Registry, Name, wl_seat_interface, Version, 5);
    wl_seat_add_listener(D.Seat, &SeatListener, nullptr);
  } else if (I == wl_output_interface.name) {
    auto *Output = Bind<wl_output>(Registry, Name, wl_output_interface, Version, 2);
    D.OutputScales[Output] = 1;
    wl_output_add_listener(Output, &OutputListener, nullptr);
  }
}
constexpr auto RegistryListener =
    Listener<wl_registry_listener>([](auto &L) { L.global = Global, L.global_remove = Ignore; });

} // namespace

TDisplay *Wayland() { return Connected ? &Connection : nullptr; }

void AddSurface(TSurfaceEvents &Surface) { Surfaces.push_back(&Surface); }

void RemoveSurface(TSurfaceEvents &Surface) {
  std::erase(Surfaces, &Surface);
  for (TSurfaceEvents **Held : {&Connection.PointerWindow, &Connection.ButtonWindow, &Connection.TouchWindow,
                                &Connection.KeyboardWindow, &Connection.ModalWindow})
    if (*Held == &Surface)
      *Held = nullptr;
}

void ShowAllChanges() {
  for (TSurfaceEvents *Surface : Surfaces)
    Surface->ShowChanges();
  FlushDisplay();
}

xkb_state *Keys() {
  if (Connection.KeymapText.empty())
    return Connection.KeyState;
  xkb_keymap *Keymap = xkb_keymap_new_from_string(Connection.Xkb, Connection.KeymapText.c_str(),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  Connection.KeymapText.clear();
  if (!Keymap)
    return Connection.KeyState; // a keymap that does not compile: the one before stays
  if (Connection.KeyState)
    xkb_state_unref(Connection.KeyState);
  if (Connection.Keymap)
    xkb_keymap_unref(Connection.Keymap);
  Connection.Keymap = Keymap;
  Connection.KeyState = xkb_state_new(Keymap);
  return Connection.KeyState;
}

void Connect() {
  if (Connected)
    return;
  wl_display *Display = wl_display_connect(nullptr);
  if (!Display) {
    const char *Name = std::getenv("WAYLAND_DISPLAY");
    // wayland-0 is the name libwayland itself falls back on when WAYLAND_DISPLAY isn't set.
    throw Exception(std::string("Can't connect to the Wayland compositor: ") + (Name ? Name : "wayland-0"));
  }
  Connection.Display = Display;
  Connection.Xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  Connection.Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Connection.Registry, &RegistryListener, nullptr);
  // The globals, then what binding them sent (the outputs' scales, the seat).
  if (wl_display_roundtrip(Display) < 0 || wl_display_roundtrip(Display) < 0)
    throw Exception("The Wayland compositor closed the connection");
  // Only these three are required. The viewporter, the fractional scale and decoration managers
  // and the seat may be missing, and their pointers then stay null, so whoever uses them has to
  // check.
  if (!Connection.Compositor || !Connection.Shm || !Connection.WmBase)
    throw Exception("The Wayland compositor offers no windows (wl_compositor, wl_shm, xdg_wm_base)");
  // Set last, so Wayland() keeps returning null when any step above throws.
  Connected = true;
}

void AddTimerSource(const void *Owner, TTimerSource Source) { Timers[Owner] = std::move(Source); }
void RemoveTimerSource(const void *Owner) { Timers.erase(Owner); }

void WatchFd(int Fd, short Events, std::function<void()> Ready) { Watched[Fd] = {Events, std::move(Ready)}; }
void UnwatchFd(int Fd) { Watched.erase(Fd); }

void FlushDisplay() {
  if (!Connected)
    return;
  // A full socket drains as the compositor reads: wait for it, then go on.
  while (wl_display_flush(Connection.Display) < 0) {
    if (errno != EAGAIN)
      ConnectionLost();
    // Only EAGAIN gets here: the socket's buffer is full, and poll sleeps until there is room for
    // the rest instead of spinning.
    pollfd Out{wl_display_get_fd(Connection.Display), POLLOUT, 0};
    poll(&Out, 1, -1);
  }
}

void RunLoopOnce(int TimeoutMs) {
  wl_display *D = Connection.Display;
  while (wl_display_prepare_read(D) != 0)
    if (wl_display_dispatch_pending(D) < 0)
      ConnectionLost();
  ShowAllChanges(); // what the events handled above changed, and what was queued
  std::vector<pollfd> Fds{{wl_display_get_fd(D), POLLIN, 0}};
  std::vector<const void *> Owners;
  for (const auto &[Owner, Source] : Timers) {
    Fds.push_back({Source.Fd, POLLIN, 0});
    Owners.push_back(Owner);
  }
  for (const auto &[Fd, Source] : Watched)
    Fds.push_back({Fd, Source.Events, 0});
  int Ready = poll(Fds.data(), Fds.size(), TimeoutMs);
  if (Ready < 0 && errno != EINTR) {
    wl_display_cancel_read(D);
    ConnectionLost();
  }
  if (Ready > 0 && (Fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (wl_display_read_events(D) < 0)
      ConnectionLost();
  } else
    wl_display_cancel_read(D);
  if (wl_display_dispatch_pending(D) < 0)
    ConnectionLost();
  // Each timer ready ticks once, however many intervals have passed; one
  // that an earlier tick stopped does not.
  for (std::size_t I = 1; Ready > 0 && I <= Owners.size(); ++I) {
    if (!(Fds[I].revents & POLLIN))
      continue;
    const auto Found = Timers.find(Owners[I - 1]);
    if (Found == Timers.end() || Found->second.Fd != Fds[I].fd)
      continue;
    std::uint64_t Expirations = 0;
    if (read(Fds[I].fd, &Expirations, sizeof Expirations) != sizeof Expirations)
      continue; // not due after all
    const std::function<void()> Expired = Found->second.Expired;
    Expired();
  }
  // A descriptor that an earlier one's handling stopped watching is left.
  for (std::size_t I = Owners.size() + 1; Ready > 0 && I < Fds.size(); ++I) {
    const auto Found = Watched.find(Fds[I].fd);
    if (!Fds[I].revents || Found == Watched.end())
      continue;
    const std::function<void()> ReadyNow = Found->second.Ready;
    ReadyNow();
  }
  ShowAllChanges();
}
