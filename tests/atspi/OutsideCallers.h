#pragma once
// What other programs on the desktop may do to the program through its
// accessibility, for the tests that show it holds: many clients of its own
// socket, and its processor time while they hold on.

#include "AtspiClient.h"
#include "SessionBus.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A soft limit of open files for the program: the usual default, below
// which select() takes every descriptor, and one far above the clients the
// tests hold, as desktops set it now.
struct TFileLimit {
  const char *Name;
  long Soft;
};
inline constexpr TFileLimit FileLimits[] = {{"Limit1024", 1024}, {"Limit20000", 20000}};
inline std::ostream &operator<<(std::ostream &Out, const TFileLimit &Limit) { return Out << Limit.Name; }

// How many silent clients the tests hold: more than the lower limit has
// descriptors for.
inline constexpr int ManyClients = 2000;

// How the accessibility bus goes before it starts again: its daemon dies,
// or the session's services stop (the launcher, which takes its bus along).
struct TBusRestart {
  const char *Name;
  TSessionBus::TAccessibilityPart Part;
  int Signal;
};
inline const TBusRestart BusRestarts[] = {{"BusKilled", TSessionBus::TAccessibilityPart::Bus, SIGKILL},
                                          {"LauncherStopped", TSessionBus::TAccessibilityPart::Launcher, SIGTERM}};
inline std::ostream &operator<<(std::ostream &Out, const TBusRestart &Restart) { return Out << Restart.Name; }

// The socket the program's bridge listens on for clients that talk to it
// directly, which it opens when asked (Application.GetApplicationBusAddress
// on its root, the call libatspi makes): a D-Bus address. Empty, and a
// failure, when it gives none.
std::string PrivateSocketOf(AtspiAccessible *Application);

// Count clients of the socket at Address (a unix path), each connected and
// then silent for as long as this lives, as a careless or hostile program
// may hold them. Clients the program refuses are closed at its end and kept
// at ours; a connection the socket has no room for yet is tried again until
// Timeout.
class TSilentClients {
public:
  TSilentClients(const std::string &Address, int Count, TDuration Timeout);
  ~TSilentClients();
  TSilentClients(const TSilentClients &) = delete;
  TSilentClients &operator=(const TSilentClients &) = delete;

  // How many connected (refused later or not).
  int Connected() const { return static_cast<int>(Sockets.size()); }

private:
  std::vector<int> Sockets;
};

// The program's open descriptors now; none once it has gone.
std::optional<int> OpenDescriptors(pid_t Pid);

// Sets the program's soft limit of open files (its hard limit stays); false
// when the kernel refuses.
bool SetOpenFileLimit(pid_t Pid, long Soft);

// Raises this process's soft limit of open files to its hard one: the tests
// that hold thousands of clients need a descriptor for each.
void RaiseOwnOpenFileLimit();

// The share of one core (0.25: a quarter) the process Pid ran over spans of
// Span, one after another, until one comes under Below or Timeout has
// passed: that span's share, or the last one's; none when the process went
// meanwhile. Our buses are pumped all the while. A burst of work that the
// process finishes (clients to take, or to refuse) passes; a process that
// spins never gets under.
std::optional<double> CoreShareSettling(pid_t Pid, double Below, TDuration Span, TDuration Timeout);

// The accessibility bus there is now, read over a connection of its own
// made anew: libatspi keeps the bus it first found for the life of the
// process, so it cannot follow the bus when it starts again.
class TFreshReader {
public:
  // An object on the bus: its connection's name and its path.
  struct TObjectRef {
    std::string Bus, Path;
  };

  // Asks the session bus (DBUS_SESSION_BUS_ADDRESS) for the accessibility
  // bus's address and connects; Connected() says whether it could.
  TFreshReader();
  ~TFreshReader();
  TFreshReader(const TFreshReader &) = delete;
  TFreshReader &operator=(const TFreshReader &) = delete;
  bool Connected() const { return Bus != nullptr; }

  // The applications the registry holds.
  std::vector<TObjectRef> Applications();
  std::vector<TObjectRef> ChildrenOf(const TObjectRef &Object);
  std::string NameOf(const TObjectRef &Object);
  // Does Object's first action; false when it has none or it failed.
  bool DoAction(const TObjectRef &Object);
  // Calls Interface.Member on Object with Arguments appended by Append, and
  // waits for the answer; whether it came and was no error.
  bool CallSucceeds(const TObjectRef &Object, const char *Interface, const char *Member,
                    const std::function<void(DBusMessage *)> &Append = {});

  // The controls of the one window of the application "Tamborel", in
  // order; empty when there is no such application with a window.
  std::vector<TObjectRef> TamborelsControls();

private:
  DBusConnection *Bus = nullptr;
};
