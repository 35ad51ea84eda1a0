#include "WaylandAccessibility.h"

#include "Display.h"
#include "Window.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace {

// Presses queued by Press, in order; they run once the bus's call has
// returned, never inside it.
std::vector<TWaylandAccessible *> Presses;

// ---- keys: offered to assistive technologies first ---------------------------------

// The keymap's real modifiers, by name, as AT-SPI's bits.
unsigned ModifiersOf(xkb_state *State) {
  static constexpr struct {
    const char *Name;
    unsigned Bit;
  } Modifiers[] = {{"Shift", TAccessibleKey::Shift}, {"Lock", TAccessibleKey::ShiftLock},
                   {"Control", TAccessibleKey::Control}, {"Mod1", TAccessibleKey::Alt},
                   {"Mod2", TAccessibleKey::Meta}, {"Mod3", TAccessibleKey::Meta2},
                   {"Mod4", TAccessibleKey::Meta3}, {"Mod5", TAccessibleKey::Meta4}};
  unsigned Bits = 0;
  for (const auto &M : Modifiers)
    if (xkb_state_mod_name_is_active(State, M.Name, XKB_STATE_MODS_EFFECTIVE) > 0)
      Bits |= M.Bit;
  return Bits;
}

// xkbcommon's keysyms are the numbering AT-SPI speaks, its keycodes the
// evdev code + 8.
bool OfferKey(std::uint32_t KeyCode, bool Pressed, std::uint32_t Time) {
  xkb_state *State = Keys();
  if (!State)
    return false;
  TAccessibleKey Key;
  Key.Pressed = Pressed;
  Key.Modifiers = ModifiersOf(State);
  Key.KeySym = xkb_state_key_get_one_sym(State, KeyCode);
  Key.KeyCode = KeyCode;
  Key.Time = Time;
  char Text[64] = {};
  const int Length = xkb_state_key_get_utf8(State, KeyCode, Text, sizeof Text);
  if (Length > 0 && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7f)
    Key.Text.assign(Text, static_cast<std::size_t>(std::min<int>(Length, sizeof Text - 1)));
  else if (xkb_keysym_get_name(Key.KeySym, Text, sizeof Text) > 0)
    Key.Text = Text;
  return OfferAccessibleKey(Key);
}

// ---- the bridge's bus, served from the Wayland loop -----------------------------

// The loop waits on the bridge's descriptors beside the connection, and on
// a timer for the next timeout, made when one is first asked for (the
// accessibility status asking the bus again, the bridge).
class TWaylandLoop : public TAccessibilityLoop {
public:
  void WatchFd(const TWatchedFd &Watch) override {
    const short Events = static_cast<short>((Watch.Read ? POLLIN : 0) | (Watch.Write ? POLLOUT : 0) |
                                            (Watch.Except ? POLLPRI : 0));
    const int Fd = Watch.Fd;
    ::WatchFd(Fd, Events, [Fd] { AccessibilityFdReady(Fd); });
  }
  void UnwatchFd(int Fd) override { ::UnwatchFd(Fd); }
  void SetTimeout(int Ms) override {
    if (Timer < 0 && Ms >= 0)
      MakeTimer();
    if (Timer < 0)
      return;
    itimerspec When{};
    if (Ms >= 0) {
      // Zero would disarm it: "now" is a nanosecond from now.
      When.it_value.tv_sec = Ms / 1000;
      When.it_value.tv_nsec = Ms > 0 ? long(Ms % 1000) * 1000000 : 1;
    }
    timerfd_settime(Timer, 0, &When, nullptr);
  }
  void BridgeStarted() override {
    if (Timer < 0)
      MakeTimer();
    Wayland()->OfferKey = OfferKey;
  }

private:
  void MakeTimer() {
    Timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (Timer >= 0)
      AddTimerSource(this, {Timer, [] { AccessibilityTimeout(); }});
  }
  int Timer = -1;
} WaylandLoop;

} // namespace

void StartAccessibility() { StartAccessibility(WaylandLoop); }

bool AccessiblePressesDue() { return !Presses.empty(); }

void AccessibleTurnDone() {
  while (!Presses.empty()) {
    TWaylandAccessible *Node = Presses.front();
    Presses.erase(Presses.begin());
    if (Node->OnPress)
      Node->OnPress();
  }
  AccessibleFocusMayHaveMoved();
}

// ---- TWaylandAccessible ------------------------------------------------------------

TWaylandAccessible::~TWaylandAccessible() {
  Presses.erase(std::remove(Presses.begin(), Presses.end(), this), Presses.end());
  AccessibleGone(*this);
}

bool TWaylandAccessible::Showing() const { return Window.Mapped(); }

TScreenRect TWaylandAccessible::Extents() const {
  if (!Showing())
    return {};
  return PlaceOf ? PlaceOf() : TScreenRect{0, 0, Window.Width(), Window.Height()};
}

bool TWaylandAccessible::Focused() const {
  // Keys typed into any window of ours go to the message box while one is
  // open, else to the window with the keyboard focus.
  const TDisplay &D = *Wayland();
  const TSurfaceEvents *TakesKeys = D.KeyboardWindow && D.ModalWindow ? D.ModalWindow : D.KeyboardWindow;
  return Focusable() && TakesKeys == &Window && IsFocused && IsFocused();
}

bool TWaylandAccessible::Active() const {
  return (Role() == TAccessibleRole::Frame || Role() == TAccessibleRole::Alert) &&
         Wayland()->KeyboardWindow == &Window;
}

bool TWaylandAccessible::Press() {
  if (!OnPress)
    return false;
  // Never inside the bus's call: the click runs once the loop's turn is
  // over. Two presses are two clicks, as they are with a mouse.
  Presses.push_back(this);
  return true;
}
