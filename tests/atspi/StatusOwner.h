#pragma once
// The session bus's side of the accessibility status, played by the test:
// a stand-in for the accessibility bus's launcher, which owns org.a11y.Bus
// and serves org.a11y.Status (IsEnabled, ScreenReaderEnabled) as the
// launcher does, counting the questions; and any other program on the bus,
// which may send what it likes. Both are connections of GIO's of their own
// to the bus at the address given.

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// org.a11y.Status's PropertiesChanged as someone sends it.
struct TStatusSignal {
  std::optional<bool> IsEnabled;
  std::vector<std::string> Invalidated; // named without their values
  std::size_t Padding = 0;              // bytes of a string property of no interest
  std::string Destination;              // empty: to everyone whose rules match
  GDBusMessageByteOrder Order = G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN;
};

// A program of the test's own on the bus: a name of its own, no service.
class TBusPeer {
public:
  // Throws when the bus does not take it.
  explicit TBusPeer(const std::string &Address);
  virtual ~TBusPeer();
  TBusPeer(const TBusPeer &) = delete;
  TBusPeer &operator=(const TBusPeer &) = delete;

  const std::string &UniqueName() const { return Name; }
  // Sends Signal from this connection, written out before it returns.
  void Send(const TStatusSignal &Signal);
  // Sends NameOwnerChanged as the bus would, saying org.a11y.Bus is now ours.
  void ClaimOwnership(const std::string &Destination);
  // The unique names of the connections of process Pid, those given left out.
  std::vector<std::string> NamesOf(pid_t Pid, const std::vector<std::string> &Except);
  // Calls org.freedesktop.DBus.Peer.Ping on Name: once it has answered
  // (or failed), Name has handled everything this connection sent it
  // before. The answer is seen on GIO's own thread.
  void StartPing(const std::string &Name);
  bool PingAnswered() const { return Pinged; }

protected:
  GDBusConnection *Connection = nullptr;

private:
  static GDBusMessage *Watch(GDBusConnection *, GDBusMessage *Message, gboolean Incoming, void *Peer);
  std::string Name;
  unsigned Watching = 0;
  std::mutex Pinging;     // holds PingSerial while the ping is sent
  guint32 PingSerial = 0; // the last ping's
  std::atomic<bool> Pinged{false};
};

// The owner of org.a11y.Bus, serving org.a11y.Status from a thread of its
// own, as the launcher does.
class TStatusOwner : public TBusPeer {
public:
  // Takes the name with IsEnabled as given; throws when it cannot.
  TStatusOwner(const std::string &Address, bool IsEnabled);
  ~TStatusOwner() override;

  // Sets IsEnabled and says so to everyone in Order's byte order.
  void Set(bool IsEnabled, GDBusMessageByteOrder Order = G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
  // Sets IsEnabled without a word, then says Times times that it went stale,
  // all from the thread that answers: no question is answered meanwhile.
  void InvalidateOnly(bool IsEnabled, int Times);
  // The GetAll calls it has had.
  int Questions() const { return Asked; }

private:
  static GVariant *GetProperty(GDBusConnection *, const char *, const char *, const char *, const char *Property,
                               GError **, void *Owner);
  GMainContext *Context;
  GMainLoop *Loop;
  std::thread Serving;
  unsigned Registration = 0, Filter = 0;
  std::atomic<bool> Enabled;
  std::atomic<int> Asked{0};
};
