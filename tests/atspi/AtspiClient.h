#pragma once
// The tests' client of the accessibility bus: libatspi, as a screen reader
// reads a program, on the buses the test's environment names.

#include "Picture.h"
#include "Wait.h"

#include <atspi/atspi.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Handles what the buses have sent us (events, calls to our key listener).
void Pump();
// Pumps while waiting: the program's bridge may be waiting on us.
bool WaitPumping(const std::function<bool()> &Done, TDuration Timeout);

std::string NameOf(AtspiAccessible *Object);
AtspiRole RoleOf(AtspiAccessible *Object);
bool Has(AtspiAccessible *Object, AtspiStateType State);

// An object, held; empty when none.
using TObject = std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)>;
inline TObject Hold(AtspiAccessible *Object) { return TObject(Object, g_object_unref); }

std::vector<TObject> ChildrenOf(AtspiAccessible *Object);
// The place and size on the screen.
TRect ExtentsOf(AtspiAccessible *Object);
// The action names of Object, in order.
std::vector<std::string> ActionsOf(AtspiAccessible *Object);
// Does Object's first action; false when it has none or it failed.
bool DoAction(AtspiAccessible *Object);

// What the events we listen to said, in order.
struct TEvent {
  std::string Type, Source;
  int Detail = 0;
};
// An event listener's callback: Data is a std::vector<TEvent>.
void Collect(AtspiEvent *Event, void *Data);

// The libraries of the accessibility bridge that pid has loaded (ATK,
// GLib's, the module).
std::vector<std::string> AccessibilityLibraries(pid_t Pid);
// Whether pid has loaded libdbus: what asks whether accessibility is on.
bool LoadsLibDBus(pid_t Pid);

// What a test reads of the program on the bus: its application and window,
// and the events it listens to. Both window systems' fixtures have it.
class TAtspiReader {
protected:
  ~TAtspiReader() = default;

  // The application "Tamborel" once it is on the bus with a window; empty,
  // and a failure, when it is not within Timeout or Running says the
  // program has ended. The buses are SessionBus's session's: libatspi keeps
  // the buses it first found for the life of the process, so a test a
  // process, as CTest runs them (a failure when an earlier call was on
  // another session).
  TObject WaitForApplication(const std::string &SessionBus, const std::function<bool()> &Running,
                             TDuration Timeout);

  // The application's one window and its children: the picture, One Step,
  // Start (a failure when there are others).
  struct TTree {
    TObject Application = Hold(nullptr), Frame = Hold(nullptr);
    std::vector<TObject> Controls;
  };
  static TTree TreeOf(TObject Application);
  // Checks what the window and its parts are, whatever the window system:
  // roles, names, actions, and the states every one of them has.
  static void ExpectTheWindowsParts(const TTree &Tree);
  // The message box, once the application shows one within Timeout; empty
  // when not.
  static TObject WaitForAlert(AtspiAccessible *Application, TDuration Timeout);
  // Checks the box's caption (the program's title) and its parts, the
  // message and OK, and returns them.
  static std::vector<TObject> ExpectAnAlertsParts(AtspiAccessible *Alert);

  void Listen(std::initializer_list<const char *> Types);
  // Whether an event of Type from Source with Detail has come within
  // Timeout; a failure when not.
  bool WaitForEvent(const std::string &Type, const std::string &Source, int Detail, TDuration Timeout);

  std::vector<TEvent> Events; // since Listen, or the test last cleared them
  std::unique_ptr<AtspiEventListener, decltype(&g_object_unref)> Listener{nullptr, g_object_unref};
};

// A key listener's record: Data is a TKeys, and Consume says what the
// listener answers.
struct TKeys {
  std::vector<std::pair<unsigned long, bool>> Seen; // keysym, pressed
  bool Consume = true;
};
gboolean OnKey(AtspiDeviceEvent *Event, void *Data);

// A screen reader's listener on the focused application's keys, pressed and
// released, synchronous and able to consume them, registered while this
// lives; Keys records what it hears and says whether it takes it. The
// registry answers false for such a listener (one that grabs no key)
// though it has taken it: what it says is not looked at.
class TKeystrokeListener {
public:
  explicit TKeystrokeListener(TKeys &Keys);
  ~TKeystrokeListener();
  TKeystrokeListener(const TKeystrokeListener &) = delete;
  TKeystrokeListener &operator=(const TKeystrokeListener &) = delete;

private:
  AtspiDeviceListener *Listener;
};
