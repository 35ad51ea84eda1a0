#include "LinuxAccessibility.h"

#include "A11yStatus.h"
#include "ModuleLoader.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

namespace {

class TApplicationAccessible : public TAccessible {
public:
  TAccessibleRole Role() const override { return TAccessibleRole::Application; }
  std::string Name() const override { return "Tamborel"; }
  TAccessible *Parent() const override { return nullptr; }
  std::vector<TAccessible *> Children() const override { return Windows; }
  TScreenRect Extents() const override { return {}; }
  std::vector<TAccessible *> Windows;
} Application;

using TClock = std::chrono::steady_clock;

// How long after losing the status's connection the bus is asked again.
constexpr auto AskAgainAfter = std::chrono::seconds(1);

TAccessibilityLoop *Loop = nullptr;
TAccessibilityBridge *Bridge = nullptr;
std::unique_ptr<TA11yStatus> BusStatus; // watched while the session bus is there
bool AskAgain = false;                  // the bus let the status go: it is asked again at AskAgainAt
TClock::time_point AskAgainAt;
TAccessible *LastFocused = nullptr;
std::map<const TAccessible *, bool> LastActive;
std::vector<TWatchedFd> Watched; // the bridge's, in Fd order
int StatusFd = -1;                // the status's connection, while BusStatus is
bool Unanswered = false;          // the session bus said nothing when asked at start

// GLib's context has work only when the bus has sent something (its
// descriptors), a timeout of its is due, or we have just told the bridge
// something: then it is served at the loop's next turn. Never at every
// turn: the animation's tick costs what it did.
void ServeSoon() {
  if (Bridge)
    Loop->SetTimeout(0);
}

// The focusable object with the keyboard focus under Object, if any.
TAccessible *FocusedUnder(TAccessible &Object) {
  if (Object.Focusable() && Object.Focused())
    return &Object;
  for (TAccessible *Child : Object.Children())
    if (TAccessible *Found = FocusedUnder(*Child))
      return Found;
  return nullptr;
}

bool ByFd(const TWatchedFd &A, const TWatchedFd &B) { return A.Fd < B.Fd; }

// The watched descriptor of that number, if any (Watched is in Fd order).
const TWatchedFd *WatchedFd(int Fd) {
  const auto Found = std::lower_bound(Watched.begin(), Watched.end(), TWatchedFd{Fd}, ByFd);
  return Found != Watched.end() && Found->Fd == Fd ? &*Found : nullptr;
}

// Whether Watch is ready for what it is watched for, now.
bool ReadyNow(const TWatchedFd &Watch) {
  pollfd Fd{Watch.Fd,
            static_cast<short>((Watch.Read ? POLLIN : 0) | (Watch.Write ? POLLOUT : 0) | (Watch.Except ? POLLPRI : 0)),
            0};
  return poll(&Fd, 1, 0) > 0;
}

// The timeout for the loop: Timeout ms (-1: none), or sooner when the bus
// is to be asked again for the status.
int WithAskAgain(int Timeout) {
  if (!AskAgain)
    return Timeout;
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(AskAgainAt - TClock::now()).count();
  const int Ms = static_cast<int>(std::max<decltype(Left)>(Left, 0));
  return Timeout < 0 ? Ms : std::min(Timeout, Ms);
}

// Handles what is ready, then keeps the loop waiting on exactly the
// descriptors and the timeout GLib asks for: it sleeps until the bus has
// something. Every descriptor is watched again, as its number may name a
// new file (the bridge closes its clients' and accepts others); those gone
// are unwatched. In Fd order, so thousands of clients cost n log n.
void ServeBus() {
  std::vector<TWatchedFd> Watch;
  const int Timeout = Bridge->Serve(Watch);
  std::sort(Watch.begin(), Watch.end(), ByFd);
  auto New = Watch.begin();
  for (const TWatchedFd &Old : Watched) {
    while (New != Watch.end() && New->Fd < Old.Fd)
      ++New;
    if (New == Watch.end() || New->Fd != Old.Fd)
      Loop->UnwatchFd(Old.Fd);
  }
  for (const TWatchedFd &Fd : Watch)
    Loop->WatchFd(Fd);
  Watched = std::move(Watch);
  Loop->SetTimeout(WithAskAgain(Timeout));
  AccessibleFocusMayHaveMoved();
}

void StartBridge() {
  try {
    Bridge = LoadAccessibilityModule()(Application);
  } catch (const std::exception &E) {
    // The program goes on without it; the person who turned it on learns why.
    std::fprintf(stderr, "tamborel: %s\n", E.what());
    return;
  }
  Loop->BridgeStarted();
  ServeBus();
}

// Watches Status (nullptr: there is no bus to ask) for as long as the
// session bus is there; on already, it starts the bridge unless it is up.
void Follow(std::unique_ptr<TA11yStatus> Status) {
  BusStatus = std::move(Status);
  if (!BusStatus)
    return;
  StatusFd = BusStatus->Fd();
  Loop->WatchFd({StatusFd, true, false, false});
  if (BusStatus->Enabled() && !Bridge)
    StartBridge();
}

// The status is watched for as long as the session bus is there: it turning
// on starts the bridge, and once the bridge is up, turning on again means a
// new accessibility bus (its launcher went with the old one, which the
// status says as off), which the bridge joins.
void StatusReadable() {
  const bool WasEnabled = BusStatus->Enabled();
  if (!BusStatus->Read()) {
    Loop->UnwatchFd(StatusFd);
    BusStatus.reset();
    // The bus let us go (a message too large for the status ends its
    // connection): ask it again, a while later, so that no one who sends
    // such messages makes the program connect more than once a second. A
    // bus that does not answer then is "off".
    AskAgain = true;
    AskAgainAt = TClock::now() + AskAgainAfter;
    if (Bridge)
      ServeSoon();
    else
      Loop->SetTimeout(WithAskAgain(-1));
    return;
  }
  if (WasEnabled || !BusStatus->Enabled())
    return;
  if (!Bridge)
    StartBridge();
  else if (Bridge->Rejoin())
    ServeBus();
}

} // namespace

TAccessible &AccessibleApplication() { return Application; }

void StartAccessibility(TAccessibilityLoop &On) {
  Loop = &On;
  Follow(TA11yStatus::Connect(&Unanswered));
}

bool SessionBusUnanswered() { return Unanswered; }

void AccessibilityFdReady(int Fd) {
  if (BusStatus && Fd == StatusFd)
    StatusReadable();
  else if (const TWatchedFd *Watch = Bridge ? WatchedFd(Fd) : nullptr; Watch && ReadyNow(*Watch))
    ServeBus();
}

void AccessibilityTimeout() {
  if (AskAgain && TClock::now() >= AskAgainAt) {
    AskAgain = false;
    Follow(TA11yStatus::Connect());
  }
  if (Bridge)
    ServeBus();
  else if (AskAgain)
    Loop->SetTimeout(WithAskAgain(-1));
}

void AccessibleWindowOpened(TAccessible &Window) {
  Application.Windows.push_back(&Window);
  if (Bridge) {
    Bridge->WindowOpened(Window);
    ServeSoon();
    AccessibleFocusMayHaveMoved();
  }
}

void AccessibleWindowClosed(TAccessible &Window) {
  auto &Windows = Application.Windows;
  if (std::find(Windows.begin(), Windows.end(), &Window) == Windows.end())
    return;
  if (Bridge) {
    Bridge->WindowClosed(Window);
    ServeSoon();
  }
  Windows.erase(std::find(Windows.begin(), Windows.end(), &Window));
  LastActive.erase(&Window);
  AccessibleFocusMayHaveMoved();
}

void AccessibleNameChanged(TAccessible &Object) {
  if (Bridge) {
    Bridge->NameChanged(Object);
    ServeSoon();
  }
}

// Tells the bridge where the focus and the active window went since last time.
void AccessibleFocusMayHaveMoved() {
  if (!Bridge)
    return;
  TAccessible *Focused = nullptr;
  for (TAccessible *Window : Application.Windows)
    if (!Focused)
      Focused = FocusedUnder(*Window);
  for (TAccessible *Window : Application.Windows) {
    const bool Active = Window->Active();
    const auto Known = LastActive.find(Window);
    if (Known == LastActive.end() || Known->second != Active) {
      LastActive[Window] = Active;
      if (Known != LastActive.end() || Active) {
        Bridge->ActiveChanged(*Window);
        ServeSoon();
      }
    }
  }
  if (Focused != LastFocused) {
    LastFocused = Focused;
    Bridge->FocusChanged(Focused);
    ServeSoon();
  }
}

void AccessibleGone(TAccessible &Object) {
  if (LastFocused != &Object)
    return;
  LastFocused = nullptr;
  if (Bridge) {
    Bridge->FocusChanged(nullptr);
    ServeSoon();
  }
}

bool OfferAccessibleKey(const TAccessibleKey &Key) {
  if (!Bridge)
    return false;
  const bool Consumed = Bridge->KeyEvent(Key);
  ServeSoon();
  return Consumed;
}
