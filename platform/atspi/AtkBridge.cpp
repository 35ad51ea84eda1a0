// The AT-SPI bridge: the program's TAccessible objects as ATK objects, which
// the ATK bridge (atk-bridge) publishes on the accessibility bus. Built as a
// module of its own that the program loads only when accessibility is on, so
// the program itself links none of ATK, GLib or D-Bus.

#include "platform/atspi/Accessibility.h"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// ---- the ATK object over a TAccessible ---------------------------------------

struct TAtkObject {
  AtkObject Parent;
  TAccessible *Object;
};
struct TAtkObjectClass {
  AtkObjectClass Parent;
};

GType AtkObjectType();
AtkObject *Wrap(TAccessible *Object);

TAccessible *Of(gpointer Self) { return reinterpret_cast<TAtkObject *>(Self)->Object; }

AtkRole RoleOf(TAccessibleRole Role) {
  switch (Role) {
  case TAccessibleRole::Application: return ATK_ROLE_APPLICATION;
  case TAccessibleRole::Frame: return ATK_ROLE_FRAME;
  case TAccessibleRole::Image: return ATK_ROLE_IMAGE;
  case TAccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
  case TAccessibleRole::Alert: return ATK_ROLE_ALERT;
  case TAccessibleRole::Label: return ATK_ROLE_LABEL;
  }
  return ATK_ROLE_UNKNOWN;
}

// ATK hands out its names as const strings it does not free: each object
// keeps the last one it gave.
struct TStrings {
  std::map<const TAccessible *, std::pair<std::string, std::string>> Held;
} Strings;

const gchar *GetName(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  if (!Object)
    return nullptr;
  return (Strings.Held[Object].first = Object->Name()).c_str();
}

const gchar *GetDescription(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  if (!Object)
    return nullptr;
  return (Strings.Held[Object].second = Object->Description()).c_str();
}

AtkObject *GetParent(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  return Object && Object->Parent() ? Wrap(Object->Parent()) : nullptr;
}

gint GetNChildren(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  return Object ? static_cast<gint>(Object->Children().size()) : 0;
}

AtkObject *RefChild(AtkObject *Self, gint Index) {
  TAccessible *Object = Of(Self);
  if (!Object)
    return nullptr;
  const std::vector<TAccessible *> Children = Object->Children();
  if (Index < 0 || static_cast<std::size_t>(Index) >= Children.size())
    return nullptr;
  return static_cast<AtkObject *>(g_object_ref(Wrap(Children[static_cast<std::size_t>(Index)])));
}

gint GetIndexInParent(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  if (!Object || !Object->Parent())
    return -1;
  const std::vector<TAccessible *> Siblings = Object->Parent()->Children();
  const auto Found = std::find(Siblings.begin(), Siblings.end(), Object);
  return Found == Siblings.end() ? -1 : static_cast<gint>(Found - Siblings.begin());
}

AtkRole GetRole(AtkObject *Self) {
  TAccessible *Object = Of(Self);
  return Object ? RoleOf(Object->Role()) : ATK_ROLE_INVALID;
}

AtkStateSet *RefStateSet(AtkObject *Self) {
  AtkStateSet *States = atk_state_set_new();
  TAccessible *Object = Of(Self);
  if (!Object) {
    atk_state_set_add_state(States, ATK_STATE_DEFUNCT);
    return States;
  }
  atk_state_set_add_state(States, ATK_STATE_ENABLED);
  atk_state_set_add_state(States, ATK_STATE_SENSITIVE);
  if (Object->Showing()) {
    atk_state_set_add_state(States, ATK_STATE_VISIBLE);
    atk_state_set_add_state(States, ATK_STATE_SHOWING);
  }
  if (Object->Focusable())
    atk_state_set_add_state(States, ATK_STATE_FOCUSABLE);
  if (Object->Focused())
    atk_state_set_add_state(States, ATK_STATE_FOCUSED);
  if (Object->Active())
    atk_state_set_add_state(States, ATK_STATE_ACTIVE);
  if (Object->Role() == TAccessibleRole::Frame)
    atk_state_set_add_state(States, ATK_STATE_RESIZABLE);
  if (Object->Role() == TAccessibleRole::Alert)
    atk_state_set_add_state(States, ATK_STATE_MODAL);
  return States;
}

// The top-level window an object lies in: window coordinates count from it.
TAccessible *TopLevelOf(TAccessible *Object) {
  while (Object->Parent() && Object->Parent()->Role() != TAccessibleRole::Application)
    Object = Object->Parent();
  return Object;
}

void GetExtents(AtkComponent *Self, gint *X, gint *Y, gint *Width, gint *Height, AtkCoordType Coords) {
  TAccessible *Object = Of(Self);
  TScreenRect Rect = Object ? Object->Extents() : TScreenRect{};
  if (Object && Coords != ATK_XY_SCREEN) {
    TAccessible *Origin = Coords == ATK_XY_PARENT && Object->Parent() ? Object->Parent() : TopLevelOf(Object);
    const TScreenRect From = Origin->Extents();
    Rect.X -= From.X;
    Rect.Y -= From.Y;
  }
  if (X)
    *X = Rect.X;
  if (Y)
    *Y = Rect.Y;
  if (Width)
    *Width = Rect.Width;
  if (Height)
    *Height = Rect.Height;
}

AtkLayer GetLayer(AtkComponent *Self) {
  TAccessible *Object = Of(Self);
  return Object && (Object->Role() == TAccessibleRole::Frame || Object->Role() == TAccessibleRole::Alert)
             ? ATK_LAYER_WINDOW
             : ATK_LAYER_WIDGET;
}

void InitComponent(gpointer Interface, gpointer) {
  auto *Iface = static_cast<AtkComponentIface *>(Interface);
  Iface->get_extents = GetExtents;
  Iface->get_layer = GetLayer;
}

// ---- the one action: a button's click ----------------------------------------

bool Pressable(TAccessible *Object) { return Object && Object->Role() == TAccessibleRole::PushButton; }

gint GetNActions(AtkAction *Self) { return Pressable(Of(Self)) ? 1 : 0; }

gboolean DoAction(AtkAction *Self, gint Index) {
  TAccessible *Object = Of(Self);
  return Index == 0 && Pressable(Object) && Object->Press();
}

const gchar *GetActionName(AtkAction *Self, gint Index) {
  return Index == 0 && Pressable(Of(Self)) ? "click" : nullptr;
}

const gchar *GetActionDescription(AtkAction *Self, gint Index) {
  return Index == 0 && Pressable(Of(Self)) ? "Clicks the button" : nullptr;
}

void InitAction(gpointer Interface, gpointer) {
  auto *Iface = static_cast<AtkActionIface *>(Interface);
  Iface->get_n_actions = GetNActions;
  Iface->do_action = DoAction;
  Iface->get_name = GetActionName;
  Iface->get_localized_name = GetActionName;
  Iface->get_description = GetActionDescription;
}

// Frames and alerts are windows: their activate and deactivate signals come
// from AtkWindow, which has nothing to implement.
void InitWindow(gpointer, gpointer) {}

void ClassInit(gpointer Class, gpointer) {
  auto *Atk = static_cast<AtkObjectClass *>(Class);
  Atk->get_name = GetName;
  Atk->get_description = GetDescription;
  Atk->get_parent = GetParent;
  Atk->get_n_children = GetNChildren;
  Atk->ref_child = RefChild;
  Atk->get_index_in_parent = GetIndexInParent;
  Atk->get_role = GetRole;
  Atk->ref_state_set = RefStateSet;
}

GType AtkObjectType() {
  static GType Type = 0;
  if (!Type) {
    const GTypeInfo Info{sizeof(TAtkObjectClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
                         sizeof(TAtkObject), 0, nullptr, nullptr};
    Type = g_type_register_static(ATK_TYPE_OBJECT, "TamborelAccessible", &Info, GTypeFlags{});
    const GInterfaceInfo Component{InitComponent, nullptr, nullptr};
    const GInterfaceInfo Action{InitAction, nullptr, nullptr};
    const GInterfaceInfo Window{InitWindow, nullptr, nullptr};
    g_type_add_interface_static(Type, ATK_TYPE_COMPONENT, &Component);
    g_type_add_interface_static(Type, ATK_TYPE_ACTION, &Action);
    g_type_add_interface_static(Type, ATK_TYPE_WINDOW, &Window);
  }
  return Type;
}

// Every object's ATK object, made on first use and kept while it lives.
std::map<const TAccessible *, AtkObject *> Wrapped;

AtkObject *Wrap(TAccessible *Object) {
  AtkObject *&Atk = Wrapped[Object];
  if (!Atk) {
    Atk = static_cast<AtkObject *>(g_object_new(AtkObjectType(), nullptr));
    reinterpret_cast<TAtkObject *>(Atk)->Object = Object;
    atk_object_initialize(Atk, nullptr);
    Atk->role = RoleOf(Object->Role());
  }
  return Atk;
}

// Object and everything under it are going: their ATK objects say so and
// answer nothing more, as clients may still hold them.
void Forget(TAccessible &Object) {
  for (TAccessible *Child : Object.Children())
    Forget(*Child);
  const auto Found = Wrapped.find(&Object);
  if (Found == Wrapped.end())
    return;
  AtkObject *Atk = Found->second;
  Wrapped.erase(Found);
  Strings.Held.erase(&Object);
  reinterpret_cast<TAtkObject *>(Atk)->Object = nullptr;
  atk_object_notify_state_change(Atk, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(Atk);
}

// ---- AtkUtil: the root, the toolkit, the key listeners -----------------------

TAccessible *Root = nullptr;
std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> KeyListeners;
guint NextKeyListener = 1;

AtkObject *GetRoot() { return Root ? Wrap(Root) : nullptr; }
// The objects a client reads are this program's own on every window system
// (FLTK, under the X11 program, exposes none): the toolkit is ours.
const gchar *GetToolkitName() { return "Tamborel"; }
const gchar *GetToolkitVersion() { return TAMBOREL_VERSION; }

guint AddKeyEventListener(AtkKeySnoopFunc Listener, gpointer Data) {
  KeyListeners[NextKeyListener] = {Listener, Data};
  return NextKeyListener++;
}

void RemoveKeyEventListener(guint Id) { KeyListeners.erase(Id); }

// ---- the libraries' messages ------------------------------------------------------

// GLib's messages from the libraries here, on standard error. atk-bridge
// complains once a call when a client calls for an interface the object
// lacks (a text, a value, a table...), so any program on the desktop could
// write to the program's log without end: the first few are shown, and
// once they are used up a line says the rest are not.
//
// While the bridge leaves a bus, GObject's complaints are not shown:
// atk-bridge 2.56's cleanup hands GObject the empty values of its cache's
// table in place of the objects it published, one harmless complaint each.
bool LeavingBus = false;

void ShowSomeMessages(const gchar *Domain, GLogLevelFlags Level, const gchar *Message, gpointer) {
  constexpr unsigned MostShown = 20;
  static unsigned Shown = 0;
  if (LeavingBus && (Level & G_LOG_LEVEL_CRITICAL) && g_strcmp0(Domain, "GLib-GObject") == 0)
    return;
  if (Shown == MostShown && !(Level & G_LOG_LEVEL_ERROR))
    return;
  g_log_default_handler(Domain, Level, Message, nullptr);
  if (++Shown == MostShown)
    std::fputs("tamborel: the accessibility libraries' further messages are not shown\n", stderr);
}

// ---- clients beyond the open-file limit ---------------------------------------

// The bridge listens on a socket of its own for clients that talk to it
// directly, and takes every one that connects, a descriptor each. Near the
// open-file limit the program must keep descriptors for its own needs (a
// keymap or a buffer from the compositor comes with one, and a connection
// that cannot take it is lost), and at the limit libdbus's accept fails
// (EMFILE) and leaves the client waiting on the socket, which stays
// readable: a loop waiting on it would run without pause for as long as the
// client waits. So near the limit the bridge takes no more clients: those
// waiting are accepted with a descriptor held in reserve and dropped at
// once, and the socket is quiet again.
class TRefusal {
public:
  TRefusal() : Reserve(OpenReserve()) {}

  // Whether fewer than Spare descriptors are left below the soft limit;
  // Fd is any open one. Descriptors are handed out lowest first, so the
  // lowest free one at or above limit - Spare tells.
  static bool NearLimit(int Fd) {
    rlimit Limit{};
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
      return false;
    const rlim_t Floor = Limit.rlim_cur > Spare ? Limit.rlim_cur - Spare : 0;
    const int Probe = fcntl(Fd, F_DUPFD_CLOEXEC, static_cast<int>(std::min<rlim_t>(Floor, INT_MAX)));
    if (Probe < 0)
      return errno == EMFILE || errno == ENFILE || errno == EINVAL;
    close(Probe);
    return static_cast<rlim_t>(Probe) > Floor;
  }

  static bool Listening(int Fd) {
    int Accepting = 0;
    socklen_t Size = sizeof Accepting;
    return getsockopt(Fd, SOL_SOCKET, SO_ACCEPTCONN, &Accepting, &Size) == 0 && Accepting;
  }

  // Accepts the clients waiting on Listener, a few dozen at most, and drops
  // them; false when none could be taken (the reserve could not be had
  // back, say).
  bool Refuse(int Listener) {
    int Refused = 0;
    for (; Refused < 64; ++Refused) {
      if (Reserve >= 0)
        close(Reserve);
      const int Client = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      const int Why = errno;
      if (Client >= 0)
        close(Client);
      Reserve = OpenReserve();
      if (Client < 0)
        return Refused > 0 || Why == EAGAIN;
    }
    return true;
  }

private:
  // The descriptors kept for the rest of the program.
  static constexpr rlim_t Spare = 64;

  static int OpenReserve() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }
  int Reserve;
};

// ---- the bridge ---------------------------------------------------------------

class TAtkBridge : public TAccessibilityBridge {
public:
  explicit TAtkBridge(TAccessible &Application) {
    Root = &Application;
    auto *Util = static_cast<AtkUtilClass *>(g_type_class_ref(ATK_TYPE_UTIL));
    Util->get_root = GetRoot;
    Util->get_toolkit_name = GetToolkitName;
    Util->get_toolkit_version = GetToolkitVersion;
    Util->add_key_event_listener = AddKeyEventListener;
    Util->remove_key_event_listener = RemoveKeyEventListener;
    // The program's thread owns GLib's default context for good: its event
    // loop serves it, through Serve.
    g_main_context_acquire(g_main_context_default());
    g_log_set_default_handler(ShowSomeMessages, nullptr);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0)
      throw std::runtime_error("the accessibility bridge did not start");
  }

  void WindowOpened(TAccessible &Window) override {
    AtkObject *App = Wrap(Root), *Atk = Wrap(&Window);
    g_signal_emit_by_name(App, "children-changed::add", GetIndexInParent(Atk), Atk);
    g_signal_emit_by_name(Atk, "create");
  }

  void WindowClosed(TAccessible &Window) override {
    const auto Found = Wrapped.find(&Window);
    if (Found == Wrapped.end())
      return;
    AtkObject *App = Wrap(Root), *Atk = Found->second;
    g_signal_emit_by_name(Atk, "destroy");
    // The window is still among the children while the signal goes out.
    g_signal_emit_by_name(App, "children-changed::remove", -1, Atk);
    Forget(Window);
  }

  void NameChanged(TAccessible &Object) override {
    if (Wrapped.count(&Object))
      g_object_notify(G_OBJECT(Wrap(&Object)), "accessible-name");
  }

  void FocusChanged(TAccessible *Now) override {
    if (Now == Focused)
      return;
    if (Focused && Wrapped.count(Focused))
      atk_object_notify_state_change(Wrap(Focused), ATK_STATE_FOCUSED, FALSE);
    Focused = Now;
    if (Now) {
      AtkObject *Atk = Wrap(Now);
      atk_object_notify_state_change(Atk, ATK_STATE_FOCUSED, TRUE);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      atk_focus_tracker_notify(Atk);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }

  void ActiveChanged(TAccessible &Window) override {
    AtkObject *Atk = Wrap(&Window);
    const bool Active = Window.Active();
    atk_object_notify_state_change(Atk, ATK_STATE_ACTIVE, Active);
    g_signal_emit_by_name(Atk, Active ? "activate" : "deactivate");
  }

  bool KeyEvent(const TAccessibleKey &Key) override {
    AtkKeyEventStruct Event{};
    Event.type = Key.Pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    Event.state = Key.Modifiers;
    Event.keyval = Key.KeySym;
    Event.length = static_cast<gint>(Key.Text.size());
    std::string Text = Key.Text;
    Event.string = Text.data();
    Event.keycode = static_cast<guint16>(Key.KeyCode);
    Event.timestamp = Key.Time;
    // Copied: a listener may remove itself.
    const auto Listeners = KeyListeners;
    bool Consumed = false;
    for (const auto &[Id, Listener] : Listeners)
      if (Listener.first(&Event, Listener.second))
        Consumed = true;
    return Consumed;
  }

  int Serve(std::vector<TWatchedFd> &Watch) override {
    GMainContext *Context = g_main_context_default();
    std::vector<GPollFD> Fds(8);
    std::vector<int> Resting; // listeners left unwatched for a while
    gint Timeout = -1;
    // What is ready runs now; what is not is left to the event loop's wait.
    // Bounded, so a flood on the bus cannot hold the program's loop: what
    // is left runs at once on the next turn (timeout 0).
    for (int Round = 0;; ++Round) {
      gint Priority = 0;
      g_main_context_prepare(Context, &Priority);
      gint Count;
      while ((Count = g_main_context_query(Context, Priority, &Timeout, Fds.data(),
                                           static_cast<gint>(Fds.size()))) > static_cast<gint>(Fds.size()))
        Fds.resize(static_cast<std::size_t>(Count));
      Fds.resize(static_cast<std::size_t>(Count));
      std::vector<pollfd> Polled(Fds.size());
      for (std::size_t I = 0; I < Fds.size(); ++I)
        Polled[I] = {Fds[I].fd, static_cast<short>(Fds[I].events), 0};
      if (!Polled.empty())
        poll(Polled.data(), Polled.size(), 0);
      RefuseBeyondTheLimit(Polled, Resting);
      for (std::size_t I = 0; I < Fds.size(); ++I)
        Fds[I].revents = static_cast<gushort>(Polled[I].revents);
      if (!g_main_context_check(Context, Priority, Fds.data(), static_cast<gint>(Fds.size())))
        break;
      g_main_context_dispatch(Context);
      if (Round == 64) {
        Timeout = 0;
        break;
      }
      Fds.resize(std::max<std::size_t>(Fds.size(), 8));
    }
    Watch.clear();
    for (const GPollFD &Fd : Fds)
      if (std::find(Resting.begin(), Resting.end(), Fd.fd) == Resting.end())
        Watch.push_back({Fd.fd, (Fd.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0, (Fd.events & G_IO_OUT) != 0,
                         (Fd.events & G_IO_PRI) != 0});
    if (!Resting.empty() && (Timeout < 0 || Timeout > RestMs))
      Timeout = RestMs;
    return Timeout;
  }

  bool Rejoin() override {
    LeavingBus = true;
    atk_bridge_adaptor_cleanup();
    LeavingBus = false;
    // The bridge marks each object it has published with its number on the
    // bus it leaves; on the new one they would answer to none. Every object
    // is made anew, the old ones answering nothing to whoever still holds
    // them. The old ones are kept, not freed: atk-bridge 2.56's cleanup
    // frees the cache of the objects it published but leaves that cache's
    // weak reference on each (see ShowSomeMessages), and an object freed
    // afterwards would call into the freed cache. That costs a few objects a
    // rejoin, which only the accessibility bus's own launcher sets off.
    for (const auto &[Object, Atk] : Wrapped) {
      reinterpret_cast<TAtkObject *>(Atk)->Object = nullptr;
      Retired.push_back(Atk);
    }
    Wrapped.clear();
    Strings.Held.clear();
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0;
  }

private:
  // How long a listener that cannot be quietened goes unwatched, in ms.
  static constexpr gint RestMs = 100;

  // Near the open-file limit, refuses the clients waiting on every readable
  // listener in Polled, so that the bridge does not take them; a listener
  // whose clients cannot be refused rests. Below, the bridge takes them.
  void RefuseBeyondTheLimit(std::vector<pollfd> &Polled, std::vector<int> &Resting) {
    std::optional<bool> NearLimit; // asked once a round, and only when something is readable
    for (pollfd &Fd : Polled) {
      if (std::find(Resting.begin(), Resting.end(), Fd.fd) != Resting.end()) {
        Fd.revents = 0;
        continue;
      }
      if (!(Fd.revents & POLLIN))
        continue;
      if (!NearLimit)
        NearLimit = TRefusal::NearLimit(Fd.fd);
      if (!*NearLimit)
        return;
      if (!TRefusal::Listening(Fd.fd))
        continue;
      if (!Refusal.Refuse(Fd.fd))
        Resting.push_back(Fd.fd);
      Fd.revents = 0;
    }
  }

  TRefusal Refusal;
  TAccessible *Focused = nullptr;
  std::vector<AtkObject *> Retired; // the objects of the buses left, held to the end
};

} // namespace

extern "C" __attribute__((visibility("default"))) TAccessibilityBridge *
TamborelStartAccessibility(TAccessible &Application) {
  static TAtkBridge *Bridge = nullptr; // one per process: atk-bridge is a singleton
  if (!Bridge)
    Bridge = new TAtkBridge(Application);
  return Bridge;
}
