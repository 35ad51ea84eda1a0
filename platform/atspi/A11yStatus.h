#pragma once
// Whether assistive technologies want programs on the accessibility bus:
// the session bus's org.a11y.Status (IsEnabled, ScreenReaderEnabled), read
// and then watched over a D-Bus connection of our own, with no library.
//
// Asking costs the program nothing it would notice when no one listens: no
// library is loaded, no bus or service is ever started (the session bus is
// the one DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus, never
// one launched through X; the question does not start the accessibility
// bus's launcher, whose absence means "off"), and nothing is printed.

#include <memory>
#include <string>
#include <vector>

class TA11yStatus {
public:
  // Connects to the session bus and asks; nullptr when there is no session
  // bus to ask (or it does not answer within a short wait), or
  // NO_AT_BRIDGE=1 turns accessibility off.
  static std::unique_ptr<TA11yStatus> Connect();
  ~TA11yStatus();
  TA11yStatus(const TA11yStatus &) = delete;
  TA11yStatus &operator=(const TA11yStatus &) = delete;

  bool Enabled() const { return IsEnabled || ScreenReaderEnabled; }
  // The connection, for the event loop to watch for reading.
  int Fd() const { return Socket; }
  // Handles what the bus has sent (a status change, the launcher starting);
  // false once the connection is gone, and nothing more will come.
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

private:
  explicit TA11yStatus(int Socket) : Socket(Socket) {}
  void Send(const std::string &Message);
  void AskStatus();
  // Handles every whole message in Received; returns false on a malformed one.
  bool HandleReceived();

  int Socket = -1;
  unsigned Serial = 0;
  unsigned StatusQuery = 0; // the serial of the last status question
  bool IsEnabled = false, ScreenReaderEnabled = false;
  std::string Received;
};
