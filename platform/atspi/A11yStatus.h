#pragma once
// Whether assistive technologies want programs on the accessibility bus:
// the session bus's org.a11y.Status (IsEnabled, ScreenReaderEnabled), read
// and then watched over a connection of libdbus's (A11yStatusRules.h says
// whom it believes).
//
// Asking costs the program little it would notice when no one listens: no
// bus or service is ever started (the session bus is the one
// DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus, never one
// launched through X; the question does not start the accessibility bus's
// launcher, whose absence means "off"), libdbus is loaded only when there
// is such a bus to ask, and nothing is printed. No message the bus passes
// on is read beyond MaxMessageSize.

#include "A11yStatusRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct TLibDBus;

class TA11yStatus {
public:
  // Connects to the session bus and asks; nullptr when there is no session
  // bus to ask (or it does not answer within a short wait), libdbus is
  // missing, or NO_AT_BRIDGE=1 turns accessibility off. Unanswered, when
  // given, is set to whether a bus took the connection and then said
  // nothing in that wait.
  static std::unique_ptr<TA11yStatus> Connect(bool *Unanswered = nullptr);
  ~TA11yStatus();
  TA11yStatus(const TA11yStatus &) = delete;
  TA11yStatus &operator=(const TA11yStatus &) = delete;

  bool Enabled() const { return Rules.Enabled(); }
  // The connection, for the event loop to watch for reading; the same
  // descriptor until the status is destroyed, though the connection went.
  int Fd() const { return Socket; }
  // Handles what the bus has sent (a status change, the launcher starting
  // or going); false once the connection is gone, and nothing more will
  // come: the bus ends it too when a message is larger than MaxMessageSize.
  bool Read();

  // The addresses to try, in order, for the environment given: what
  // DBUS_SESSION_BUS_ADDRESS names (unix sockets only), else
  // RuntimeDir/bus when it is a socket.
  struct TAddress {
    std::string Path;
    bool Abstract = false;
    friend bool operator==(const TAddress &, const TAddress &) = default;
  };
  static std::vector<TAddress> SessionBusAddresses(const char *BusAddress, const char *RuntimeDir);

  // The largest message the connection takes, in bytes: status messages
  // are a few hundred. A larger one ends the connection, read no further
  // than its length.
  static constexpr long MaxMessageSize = 64 * 1024;

private:
  TA11yStatus(const TLibDBus &D, DBusConnection *Connection) : D(D), Connection(Connection) {}
  struct TFilter;
  void Handle(DBusMessage *Message);
  // Sends Message and lets go of it. With Serial, the reply is wanted and
  // Serial gets the message's serial (0 when it could not be sent).
  void Send(DBusMessage *Message, std::uint32_t *Serial);
  void AskIfDue();
  // Reads and handles what has come, and sends what that makes due.
  void Pump();
  // Nothing is awaited: the owner is known, and so is what it says.
  bool Settled() const { return !OwnerQuestion && !Rules.QuestionDue() && !Rules.Asking(); }

  const TLibDBus &D;
  DBusConnection *Connection;
  int Socket = -1; // the connection's descriptor, once Connect has it
  TA11yStatusRules Rules;
  std::uint32_t OwnerQuestion = 0; // the serial of GetNameOwner until its answer; 0: answered
};
