/*
 * Looks at a program as a screen reader would, with calls on libatspi objects that return plain
 * strings, rectangles and held references. The waits run the GLib main context between looks,
 * since events and key calls are delivered there. WaitForApplication comes first: it points
 * libatspi at the session's accessibility bus and initialises it, once per process. Its result
 * goes on to TreeOf or WaitForAlert, whose objects the Expect functions check through gtest.
 * Listen has Collect append to Events, which WaitForEvent searches; TKeystrokeListener has OnKey
 * fill a TKeys in the same way.
 */
#include "AtspiClient.h"

#include "GDBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

// Never blocks, as the context is iterated with FALSE, and it stops after 100 rounds so that a
// steady stream of events cannot keep a waiting caller from its own check.
void Pump() {
  for (int I = 0; I < 100 && g_main_context_iteration(nullptr, FALSE); ++I) {
  }
}

// Done is asked after each pump, so it sees what the events just handled have changed.
bool WaitPumping(const std::function<bool()> &Done, TDuration Timeout) {
  return WaitFor([&] {
    Pump();
    return Done();
  }, Timeout);
}

std::string NameOf(AtspiAccessible *Object) {
  gchar *Name = atspi_accessible_get_name(Object, nullptr);
  // A failed call gives null, which becomes an empty name; callers cannot tell it from an object
  // without a name.
  std::string Result = Name ? Name : "";
  g_free(Name);
  return Result;
}

AtspiRole RoleOf(AtspiAccessible *Object) { return atspi_accessible_get_role(Object, nullptr); }

bool Has(AtspiAccessible *Object, AtspiStateType State) {
  AtspiStateSet *States = atspi_accessible_get_state_set(Object);
  const bool Found = atspi_state_set_contains(States, State);
  // The state set comes with a reference of ours, given back here; the answer is taken out first.
  g_object_unref(States);
  return Found;
}


std::vector<TObject> ChildrenOf(AtspiAccessible *Object) {
  std::vector<TObject> Children;
  // An error makes the count -1, so the loop does not run and the result is empty. A child that
  // cannot be fetched keeps its place as an empty TObject, so positions still match the program's
  // indexes.
  const gint Count = atspi_accessible_get_child_count(Object, nullptr);
  for (gint I = 0; I < Count; ++I)
    Children.push_back(Hold(atspi_accessible_get_child_at_index(Object, I, nullptr)));
  return Children;
}

TRect ExtentsOf(AtspiAccessible *Object) {
  AtspiComponent *Component = atspi_accessible_get_component_iface(Object);
  if (!Component)
    return {};
  AtspiRect *R = atspi_component_get_extents(Component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  // The interface is a reference of its own to the object, released before the result is looked at
  // so that both ways out have done it.
  g_object_unref(Component);
  if (!R)
    return {};
  const TRect Rect{R->x, R->y, R->width, R->height};
  g_free(R);
  return Rect;
}

std::vector<std::string> ActionsOf(AtspiAccessible *Object) {
  std::vector<std::string> Names;
  AtspiAction *Action = atspi_accessible_get_action_iface(Object);
  if (!Action)
    return Names;
  // The count is asked for once, before the loop, as each question is a call to the program. A
  // name that fails to come is kept as an empty string, so that the indexes stay those of the
  // actions.
  for (gint I = 0, N = atspi_action_get_n_actions(Action, nullptr); I < N; ++I) {
    gchar *Name = atspi_action_get_action_name(Action, I, nullptr);
    Names.push_back(Name ? Name : "");
    g_free(Name);
  }
  g_object_unref(Action);
  return Names;
}

bool DoAction(AtspiAccessible *Object) {
  AtspiAction *Action = atspi_accessible_get_action_iface(Object);
  if (!Action)
    return false;
  const bool Done = atspi_action_do_action(Action, 0, nullptr);
  g_object_unref(Action);
  return Done;
}


// The event belongs to this callback, which must free it; the type and the source's name are
// copied first. NameOf asks the program when the event is handled, so the name recorded is the one
// the source has then, not when it sent the event.
void Collect(AtspiEvent *Event, void *Data) {
  static_cast<std::vector<TEvent> *>(Data)->push_back(
      {Event->type ? Event->type : "", Event->source ? NameOf(Event->source) : "", Event->detail1});
  g_boxed_free(ATSPI_TYPE_EVENT, Event);
}

namespace {

// A library is mapped in several pieces, each with a line of its own, so a path already found is
// left out. The path is what follows the line's last space: a line ending in "
// /usr/lib/libatk-1.0.so.0" gives "/usr/lib/libatk-1.0.so.0". When the maps cannot be opened the
// result is empty, as for a process with none of them.
std::vector<std::string> LibrariesOf(pid_t Pid, const std::vector<const char *> &Libraries) {
  std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
  std::vector<std::string> Found;
  for (std::string Line; std::getline(Maps, Line);)
    for (const char *Library : Libraries)
      if (Line.find(Library) != std::string::npos &&
          std::find(Found.begin(), Found.end(), Line.substr(Line.rfind(' ') + 1)) == Found.end())
        Found.push_back(Line.substr(Line.rfind(' ') + 1));
  return Found;
}

// The accessibility bus of the session on SessionBus, as its launcher gives
// it (starting it if need be); empty when it does not say.
std::string AccessibilityBusOf(const std::string &SessionBus) {
  try {
    const TGObject<GDBusConnection> Bus = ConnectToBus(SessionBus);
    TGError Error;
    const TGVariant Reply(g_dbus_connection_call_sync(Bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                      "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &Error.Error));
    // "&s" lends the string that lies inside Reply; the return copies it before Reply is
    // destroyed.
    const gchar *Address = nullptr;
    if (Reply)
      g_variant_get(Reply.get(), "(&s)", &Address);
    return Address ? Address : "";
  } catch (const std::exception &) {
    return "";
  }
}

// libatspi looks for the accessibility bus in its variable, then on the X
// display's root window, then through the session bus. The tests' X display
// may be another session's too: under KWin's XWayland, KWin's own session
// bus has an accessibility bus, and libatspi's own search has ended up there
// with the program on the test's. So it is told the test's session's bus.
bool StartOn(const std::string &SessionBus) {
  const std::string Address = AccessibilityBusOf(SessionBus);
  EXPECT_NE(Address, "") << "the session's launcher gave no accessibility bus";
  // Must come before atspi_init and any other libatspi call that connects. An initialisation
  // already done answers 1, which counts as started too.
  setenv("AT_SPI_BUS_ADDRESS", Address.c_str(), 1);
  return atspi_init() >= 0;
}

} // namespace

std::vector<std::string> AccessibilityLibraries(pid_t Pid) {
  return LibrariesOf(Pid, {"libatk", "libglib", "libgobject", "libgio", "tamborel-atspi"});
}

bool LoadsLibDBus(pid_t Pid) { return !LibrariesOf(Pid, {"libdbus-1"}).empty(); }

TObject TAtspiReader::WaitForApplication(const std::string &SessionBus, const std::function<bool()> &Running,
                                         TDuration Timeout) {
  // Both statics are set by the first call in the process and keep its values. A later call with
  // the same address goes on with the connection there is; one with another address fails the test
  // but still searches.
  static const std::string FirstBus = SessionBus;
  static const bool Started = StartOn(SessionBus);
  EXPECT_TRUE(Started);
  if (FirstBus != SessionBus)
    ADD_FAILURE() << "one test a process: libatspi is still on an earlier test's buses";
  TObject Found = Hold(nullptr);
  const bool There = WaitPumping(
      [&] {
        TObject Desktop = Hold(atspi_get_desktop(0));
        for (TObject &App : ChildrenOf(Desktop.get()))
          if (App && NameOf(App.get()) == "Tamborel" && atspi_accessible_get_child_count(App.get(), nullptr) > 0) {
            Found = std::move(App);
            return true;
          }
        // A program that has ended also ends the wait, with There true and Found empty; that is
        // why both are checked below.
        return !Running();
      },
      Timeout);
  EXPECT_TRUE(There && Found) << "no application \"Tamborel\" on the accessibility bus";
  return Found;
}

// Takes over Application. What cannot be read stays empty in the tree, and a wrong number of
// windows or controls is recorded as a failure without stopping: with two windows the first
// becomes Frame.
TAtspiReader::TTree TAtspiReader::TreeOf(TObject Application) {
  TTree Tree;
  Tree.Application = std::move(Application);
  if (!Tree.Application)
    return Tree;
  std::vector<TObject> Windows = ChildrenOf(Tree.Application.get());
  EXPECT_EQ(Windows.size(), 1u);
  if (Windows.empty())
    return Tree;
  Tree.Frame = std::move(Windows.front());
  Tree.Controls = ChildrenOf(Tree.Frame.get());
  EXPECT_EQ(Tree.Controls.size(), 3u) << "the picture and two buttons";
  return Tree;
}

void TAtspiReader::ExpectTheWindowsParts(const TTree &Tree) {
  // Leaves the function on failure, since the indexes 0 to 2 below need three controls.
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  EXPECT_EQ(RoleOf(Tree.Application.get()), ATSPI_ROLE_APPLICATION);
  // The objects are the program's own, whichever window system it runs on.
  GError *Error = nullptr;
  gchar *Toolkit = atspi_accessible_get_toolkit_name(Tree.Application.get(), &Error);
  EXPECT_STREQ(Toolkit, "Tamborel");
  g_free(Toolkit);
  if (Error)
    g_error_free(Error);
  EXPECT_EQ(RoleOf(Tree.Frame.get()), ATSPI_ROLE_FRAME);
  EXPECT_EQ(NameOf(Tree.Frame.get()), "Tamborel") << "the window's caption";

  AtspiAccessible *Picture = Tree.Controls[0].get(), *OneStep = Tree.Controls[1].get(),
                  *Start = Tree.Controls[2].get();
  EXPECT_EQ(RoleOf(Picture), ATSPI_ROLE_IMAGE);
  EXPECT_NE(NameOf(Picture).find("espresso"), std::string::npos) << "the picture's hint: " << NameOf(Picture);
  EXPECT_TRUE(ActionsOf(Picture).empty());
  EXPECT_FALSE(Has(Picture, ATSPI_STATE_FOCUSABLE));
  for (AtspiAccessible *Button : {OneStep, Start}) {
    EXPECT_EQ(RoleOf(Button), ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_EQ(ActionsOf(Button), std::vector<std::string>{"click"});
    EXPECT_TRUE(Has(Button, ATSPI_STATE_FOCUSABLE));
  }
  EXPECT_EQ(NameOf(OneStep), "One Step");
  EXPECT_EQ(NameOf(Start), "Start");

  for (AtspiAccessible *Object : {Tree.Frame.get(), Picture, OneStep, Start})
    for (const AtspiStateType State :
         {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE})
      EXPECT_TRUE(Has(Object, State)) << NameOf(Object) << ": state " << State;
}

TObject TAtspiReader::WaitForAlert(AtspiAccessible *Application, TDuration Timeout) {
  TObject Alert = Hold(nullptr);
  // The wait's own answer is not needed: Alert stays empty when time runs out. The loop runs
  // through all the windows, so of two showing alerts the later one is returned.
  WaitPumping(
      [&] {
        for (TObject &Window : ChildrenOf(Application))
          if (RoleOf(Window.get()) == ATSPI_ROLE_ALERT && Has(Window.get(), ATSPI_STATE_SHOWING))
            Alert = std::move(Window);
        return Alert != nullptr;
      },
      Timeout);
  return Alert;
}

std::vector<TObject> TAtspiReader::ExpectAnAlertsParts(AtspiAccessible *Alert) {
  const std::string Title = NameOf(Alert);
  // rfind from position 0 finds only a match at the very start, and minds case: "tamborel: error"
  // gives 0, "Tamborel" does not.
  EXPECT_EQ(Title.rfind("tamborel", 0), 0u) << "the box's caption, the program's title: " << Title;
  std::vector<TObject> Parts = ChildrenOf(Alert);
  // Another number of parts is handed back unreported, so the caller has to check the size before
  // it indexes.
  if (Parts.size() != 2)
    return Parts;
  EXPECT_EQ(RoleOf(Parts[0].get()), ATSPI_ROLE_LABEL);
  EXPECT_FALSE(NameOf(Parts[0].get()).empty()) << "the message";
  EXPECT_EQ(RoleOf(Parts[1].get()), ATSPI_ROLE_PUSH_BUTTON);
  EXPECT_EQ(NameOf(Parts[1].get()), "OK");
  EXPECT_GT(ExtentsOf(Parts[1].get()).Width, 0);
  return Parts;
}

// The listener keeps the address of Events, so this object must stay where it is while it listens.
// Listener is declared after Events and so goes first. A second call replaces the listener and
// leaves the events already collected.
void TAtspiReader::Listen(std::initializer_list<const char *> Types) {
  Listener.reset(atspi_event_listener_new(Collect, &Events, nullptr));
  for (const char *Type : Types)
    ASSERT_TRUE(atspi_event_listener_register(Listener.get(), Type, nullptr)) << Type;
}

bool TAtspiReader::WaitForEvent(const std::string &Type, const std::string &Source, int Detail, TDuration Timeout) {
  // Looks through all of Events and removes nothing: an event that came before the call counts,
  // and the same one satisfies a second wait unless the test clears Events in between.
  const auto Seen = [&] {
    return std::any_of(Events.begin(), Events.end(), [&](const TEvent &E) {
      return E.Type == Type && E.Source == Source && E.Detail == Detail;
    });
  };
  const bool Came = WaitPumping(Seen, Timeout);
  EXPECT_TRUE(Came) << "no " << Type << " from \"" << Source << "\" with " << Detail;
  return Came;
}

gboolean OnKey(AtspiDeviceEvent *Event, void *Data) {
  auto &Keys = *static_cast<TKeys *>(Data);
  Keys.Seen.emplace_back(Event->id, Event->type == ATSPI_KEY_PRESSED_EVENT);
  // Read anew for each key, so a test can change the answer between keys. TRUE keeps the key from
  // the program.
  const gboolean Consume = Keys.Consume;
  g_boxed_free(ATSPI_TYPE_DEVICE_EVENT, Event);
  return Consume;
}

namespace {

// The event types are bit positions, not masks: pressed is 0 and released is 1, so the mask is 1 |
// 2 = 3.
constexpr AtspiEventType PressedAndReleased =
    static_cast<AtspiEventType>((1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT));

} // namespace

// Keys is held by address and must outlive this listener. A null key set with modifiers 0 asks for
// any key pressed without modifiers.
TKeystrokeListener::TKeystrokeListener(TKeys &Keys) : Listener(atspi_device_listener_new(OnKey, &Keys, nullptr)) {
  atspi_register_keystroke_listener(
      Listener, nullptr, 0, PressedAndReleased,
      AtspiKeyListenerSyncType(ATSPI_KEYLISTENER_SYNCHRONOUS | ATSPI_KEYLISTENER_CANCONSUME), nullptr);
}

TKeystrokeListener::~TKeystrokeListener() {
  // Names the same key set, modifiers and event types as the registration, which is how the
  // registration is found again, and comes before our reference is dropped.
  atspi_deregister_keystroke_listener(Listener, nullptr, 0, PressedAndReleased, nullptr);
  g_object_unref(Listener);
}
