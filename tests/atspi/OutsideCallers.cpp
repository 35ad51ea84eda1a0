/*
 * Puts load on a program from outside and measures how it bears it. PrivateSocketOf asks the
 * program for its own bus address, and TSilentClients fills that socket with connections that send
 * nothing until they are destroyed. The descriptor and processor functions read the process's
 * figures by pid, while the limit functions set how many files it or the test may open.
 * TFreshReader is a second client on libdbus alone, with a connection apart from libatspi's; its
 * methods go through Call, where a failed call is a null reply that they turn into an empty or
 * false result.
 */
#include "OutsideCallers.h"

#include "ProcessFigures.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

std::string PrivateSocketOf(AtspiAccessible *Application) {
  DBusConnection *Bus = atspi_get_a11y_bus();
  // An AtspiAccessible begins with its AtspiObject, which holds the application and through it the
  // program's name on the bus.
  const AtspiObject *Object = reinterpret_cast<const AtspiObject *>(Application);
  if (!Bus || !Object->app || !Object->app->bus_name) {
    ADD_FAILURE() << "no accessibility bus, or no application on it";
    return {};
  }
  DBusMessage *Call = dbus_message_new_method_call(Object->app->bus_name, "/org/a11y/atspi/accessible/root",
                                                   "org.a11y.atspi.Application", "GetApplicationBusAddress");
  DBusError Error;
  dbus_error_init(&Error);
  DBusMessage *Reply = dbus_connection_send_with_reply_and_block(Bus, Call, 60000, &Error);
  dbus_message_unref(Call);
  const char *Address = nullptr;
  std::string Result;
  // Address points into Reply, so it is copied to Result before Reply is released.
  if (Reply && dbus_message_get_args(Reply, &Error, DBUS_TYPE_STRING, &Address, DBUS_TYPE_INVALID) && Address)
    Result = Address;
  else
    ADD_FAILURE() << "GetApplicationBusAddress: " << (Error.message ? Error.message : "no answer");
  if (Reply)
    dbus_message_unref(Reply);
  dbus_error_free(&Error);
  return Result;
}

namespace {

// The path of a unix:path= address; empty for any other.
std::string SocketPath(const std::string &Address) {
  DBusAddressEntry **Entries = nullptr;
  int Count = 0;
  std::string Path;
  if (dbus_parse_address(Address.c_str(), &Entries, &Count, nullptr)) {
    // The first unix entry with a path wins: "tcp:host=a;unix:path=/tmp/b" gives "/tmp/b". An
    // abstract socket has no path key and is passed over.
    for (int I = 0; I < Count && Path.empty(); ++I)
      if (const char *Value = dbus_address_entry_get_value(Entries[I], "path");
          Value && std::string(dbus_address_entry_get_method(Entries[I])) == "unix")
        Path = Value;
    dbus_address_entries_free(Entries);
  }
  return Path;
}

} // namespace

// Each connection that succeeds stays open in Sockets, so the number connected only grows; too few
// by Timeout is a test failure, and those made are kept until destruction.
TSilentClients::TSilentClients(const std::string &Address, int Count, TDuration Timeout) {
  const std::string Path = SocketPath(Address);
  sockaddr_un Where{};
  Where.sun_family = AF_UNIX;
  // The path needs room for its closing zero: where sun_path has 108 bytes, as on Linux, 107
  // characters fit and 108 are refused. The zero itself comes from Where{}.
  if (Path.empty() || Path.size() >= sizeof Where.sun_path) {
    ADD_FAILURE() << "not a socket path of ours to connect to: " << Address;
    return;
  }
  Path.copy(Where.sun_path, sizeof Where.sun_path - 1);
  const auto Start = TClock::now();
  while (Connected() < Count && Remaining(Start, Timeout) > 0ms) {
    // Non-blocking, so that a full queue answers EAGAIN at once; a blocking connect could wait
    // past Timeout. Close-on-exec keeps the sockets out of programs the test starts.
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Socket < 0) {
      ADD_FAILURE() << "socket: " << std::strerror(errno);
      return;
    }
    if (connect(Socket, reinterpret_cast<const sockaddr *>(&Where), sizeof Where) == 0) {
      Sockets.push_back(Socket);
      continue;
    }
    // Saved first, as close may change errno.
    const int Why = errno;
    close(Socket);
    if (Why != EAGAIN) {
      ADD_FAILURE() << "connect: " << std::strerror(Why);
      return;
    }
    // The socket's queue is full: the program has yet to take or refuse
    // those waiting.
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(Connected(), Count) << "connected within " << Timeout.count() << " ms";
}

TSilentClients::~TSilentClients() {
  for (const int Socket : Sockets)
    close(Socket);
}

std::optional<int> OpenDescriptors(pid_t Pid) {
  // With an error code the iterator does not throw when the process has gone or may not be read;
  // the answer is then empty, not 0.
  std::error_code Error;
  std::filesystem::directory_iterator Fds("/proc/" + std::to_string(Pid) + "/fd", Error);
  if (Error)
    return std::nullopt;
  int Count = 0;
  // A failing increment turns the iterator into the end one, so a process that ends during the
  // count ends the loop too.
  for (auto It = Fds; It != std::filesystem::directory_iterator(); It.increment(Error))
    ++Count;
  return Count;
}

// Changes the soft limit only: the hard one is read first and written back as it was, since
// prlimit sets both together. A Soft above the hard limit is refused, which gives false.
bool SetOpenFileLimit(pid_t Pid, long Soft) {
  rlimit Now{};
  if (prlimit(Pid, RLIMIT_NOFILE, nullptr, &Now) != 0)
    return false;
  const rlimit Limit{static_cast<rlim_t>(Soft), Now.rlim_max};
  return prlimit(Pid, RLIMIT_NOFILE, &Limit, nullptr) == 0;
}

void RaiseOwnOpenFileLimit() {
  // A process may raise its soft limit as far as its hard one without privileges. A failure leaves
  // the limit as it was and is not reported.
  rlimit Limit{};
  if (getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur < Limit.rlim_max) {
    Limit.rlim_cur = Limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &Limit);
  }
}

namespace {

// Processor time used divided by the time that passed: 50 ms over 1000 ms is 0.05, and several
// busy threads can go above 1. The elapsed time is measured, as the wait may run longer than Span.
std::optional<double> CoreShareOver(pid_t Pid, TDuration Span) {
  const std::optional<std::uint64_t> Before = CpuNanoseconds(Pid);
  const auto Start = TClock::now();
  // Pumps rather than sleeps, so that a program's calls to this client are answered meanwhile. The
  // condition itself ends the wait at Span; the doubled timeout only leaves room for that.
  WaitPumping([&] { return TClock::now() - Start >= Span; }, Span * 2);
  const std::optional<std::uint64_t> After = CpuNanoseconds(Pid);
  const auto Elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - Start);
  if (!Before || !After)
    return std::nullopt;
  return static_cast<double>(*After - *Before) / static_cast<double>(Elapsed.count());
}

} // namespace

// Measures at least once, and again until a share is under Below, a measurement fails or Timeout
// is over. The last share is returned whichever it was, so the caller still has to compare it. A
// measurement begun just before Timeout runs to its end.
std::optional<double> CoreShareSettling(pid_t Pid, double Below, TDuration Span, TDuration Timeout) {
  std::optional<double> Share;
  const auto Start = TClock::now();
  do
    Share = CoreShareOver(Pid, Span);
  while (Share && *Share >= Below && Remaining(Start, Timeout) > 0ms);
  return Share;
}

namespace {

// A call to Object's Interface.Member with Arguments appended by Append;
// the reply, or nullptr.
DBusMessage *Call(DBusConnection *Bus, const TFreshReader::TObjectRef &Object, const char *Interface,
                  const char *Member, const std::function<void(DBusMessage *)> &Append = {}) {
  // Without a connection each call fails here, so a reader that could not connect finds nothing
  // instead of handing libdbus a null connection.
  if (!Bus)
    return nullptr;
  DBusMessage *Message =
      dbus_message_new_method_call(Object.Bus.c_str(), Object.Path.c_str(), Interface, Member);
  if (Append)
    Append(Message);
  // Blocks for up to 10 seconds. An error reply gives nullptr as well, so a reply that is returned
  // is a method's answer; the caller must release it.
  DBusMessage *Reply = dbus_connection_send_with_reply_and_block(Bus, Message, 10000, nullptr);
  dbus_message_unref(Message);
  return Reply;
}

} // namespace

TFreshReader::TFreshReader() {
  DBusError Error;
  dbus_error_init(&Error);
  // A private connection, so that closing it below does not touch the shared one others in this
  // process may use.
  DBusConnection *Session = dbus_bus_get_private(DBUS_BUS_SESSION, &Error);
  if (!Session) {
    dbus_error_free(&Error);
    return;
  }
  // By default libdbus ends the process when such a connection is lost, which would take the whole
  // test with it; the accessibility connection gets the same setting.
  dbus_connection_set_exit_on_disconnect(Session, FALSE);
  DBusMessage *Reply = Call(Session, {"org.a11y.Bus", "/org/a11y/bus"}, "org.a11y.Bus", "GetAddress");
  const char *Address = nullptr;
  if (Reply && dbus_message_get_args(Reply, nullptr, DBUS_TYPE_STRING, &Address, DBUS_TYPE_INVALID) && Address) {
    Bus = dbus_connection_open_private(Address, &Error);
    // A connection opened by address is not yet known to the bus: it must register before it can
    // call anyone. When that fails it is closed and Bus set to null, which Call checks.
    if (Bus && !dbus_bus_register(Bus, &Error)) {
      dbus_connection_close(Bus);
      dbus_connection_unref(Bus);
      Bus = nullptr;
    }
    if (Bus)
      dbus_connection_set_exit_on_disconnect(Bus, FALSE);
  }
  if (Reply)
    dbus_message_unref(Reply);
  dbus_error_free(&Error);
  // The session bus was needed only for the address. A private connection must be closed before
  // its last reference goes.
  dbus_connection_close(Session);
  dbus_connection_unref(Session);
}

TFreshReader::~TFreshReader() {
  if (Bus) {
    dbus_connection_close(Bus);
    dbus_connection_unref(Bus);
  }
}

std::vector<TFreshReader::TObjectRef> TFreshReader::Applications() {
  // The registry's root object has the running applications as its children, so they are read like
  // those of any other object.
  return ChildrenOf({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
}

std::vector<TFreshReader::TObjectRef> TFreshReader::ChildrenOf(const TObjectRef &Object) {
  std::vector<TObjectRef> Children;
  DBusMessage *Reply = Call(Bus, Object, "org.a11y.atspi.Accessible", "GetChildren");
  DBusMessageIter Reading, List;
  if (Reply && dbus_message_iter_init(Reply, &Reading) &&
      dbus_message_iter_get_arg_type(&Reading) == DBUS_TYPE_ARRAY) {
    // The reply is an array of pairs, bus name and object path. An empty array has no struct at
    // its start, so the loop ends at once.
    for (dbus_message_iter_recurse(&Reading, &List); dbus_message_iter_get_arg_type(&List) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&List)) {
      DBusMessageIter Fields;
      dbus_message_iter_recurse(&List, &Fields);
      const char *Name = nullptr, *Path = nullptr;
      dbus_message_iter_get_basic(&Fields, &Name);
      dbus_message_iter_next(&Fields);
      dbus_message_iter_get_basic(&Fields, &Path);
      // Both strings lie in Reply and are copied here, before it is released.
      Children.push_back({Name, Path});
    }
  }
  if (Reply)
    dbus_message_unref(Reply);
  return Children;
}

std::string TFreshReader::NameOf(const TObjectRef &Object) {
  DBusMessage *Reply = Call(Bus, Object, DBUS_INTERFACE_PROPERTIES, "Get", [](DBusMessage *Message) {
    const char *Interface = "org.a11y.atspi.Accessible", *Property = "Name";
    dbus_message_append_args(Message, DBUS_TYPE_STRING, &Interface, DBUS_TYPE_STRING, &Property, DBUS_TYPE_INVALID);
  });
  std::string Name;
  DBusMessageIter Reading, Value;
  if (Reply && dbus_message_iter_init(Reply, &Reading) &&
      dbus_message_iter_get_arg_type(&Reading) == DBUS_TYPE_VARIANT) {
    // Get wraps the property in a variant, which has to be opened before the string can be read.
    // Anything but a string leaves the name empty.
    dbus_message_iter_recurse(&Reading, &Value);
    if (dbus_message_iter_get_arg_type(&Value) == DBUS_TYPE_STRING) {
      const char *Text = nullptr;
      dbus_message_iter_get_basic(&Value, &Text);
      Name = Text;
    }
  }
  if (Reply)
    dbus_message_unref(Reply);
  return Name;
}

bool TFreshReader::DoAction(const TObjectRef &Object) {
  DBusMessage *Reply = Call(Bus, Object, "org.a11y.atspi.Action", "DoAction", [](DBusMessage *Message) {
    // Index 0 is the object's first action, as in the libatspi DoAction.
    const dbus_int32_t Index = 0;
    dbus_message_append_args(Message, DBUS_TYPE_INT32, &Index, DBUS_TYPE_INVALID);
  });
  dbus_bool_t Done = FALSE;
  const bool Answered =
      Reply && dbus_message_get_args(Reply, nullptr, DBUS_TYPE_BOOLEAN, &Done, DBUS_TYPE_INVALID);
  if (Reply)
    dbus_message_unref(Reply);
  // True needs both a reply with a boolean in it and that boolean being true; Done alone stays
  // FALSE when no answer came.
  return Answered && Done;
}

bool TFreshReader::CallSucceeds(const TObjectRef &Object, const char *Interface, const char *Member,
                                const std::function<void(DBusMessage *)> &Append) {
  DBusMessage *Reply = Call(Bus, Object, Interface, Member, Append);
  // Only that the method returned counts; what it returned is not read.
  const bool Succeeded = Reply && dbus_message_get_type(Reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
  if (Reply)
    dbus_message_unref(Reply);
  return Succeeded;
}

std::vector<TFreshReader::TObjectRef> TFreshReader::TamborelsControls() {
  // An application of that name with no window, or with more than one, is passed over and the
  // search goes on. The result is empty when none fits, so callers check its size before they
  // index.
  for (const TObjectRef &App : Applications())
    if (NameOf(App) == "Tamborel")
      if (const std::vector<TObjectRef> Windows = ChildrenOf(App); Windows.size() == 1)
        return ChildrenOf(Windows.front());
  return {};
}
