// The status over libdbus: the connection, what is asked, and what is read
// out of the messages that come; A11yStatusRules decides what to believe.

#include "A11yStatus.h"

#include "LibDBus.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

// How long the bus has, in all, to accept us and answer at start: a bus
// that hangs must not hold up the window.
constexpr std::chrono::milliseconds AnswerTimeout{1000};

// How many rounds of reading one Read does at most; the loop calls again
// while there is more.
constexpr int MaxRoundsARead = 64;

constexpr const char *Bus = "org.freedesktop.DBus";
constexpr const char *BusPath = "/org/freedesktop/DBus";
constexpr const char *StatusName = "org.a11y.Bus";
constexpr const char *StatusPath = "/org/a11y/bus";
constexpr const char *StatusInterface = "org.a11y.Status";
constexpr const char *Properties = "org.freedesktop.DBus.Properties";

// Signals from anyone else the bus does not pass on to us; the handler
// checks the sender too, as a signal sent to us by name comes whatever
// the rules.
constexpr const char *StatusRule = "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                   "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                   "arg0='org.a11y.Status'";
constexpr const char *OwnerRule = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                  "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'";

std::string SenderOf(const TLibDBus &D, DBusMessage *Message) {
  const char *Sender = D.dbus_message_get_sender(Message);
  return Sender ? Sender : "";
}

// The string at Iter, which the message's signature says is one.
std::string StringAt(const TLibDBus &D, DBusMessageIter &Iter) {
  const char *Value = nullptr;
  D.dbus_message_iter_get_basic(&Iter, &Value);
  return Value ? Value : "";
}

// The status properties in the a{sv} at Iter; values of other names, or of
// other types, are passed over.
TA11yProperties PropertiesAt(const TLibDBus &D, DBusMessageIter &Iter) {
  TA11yProperties Found;
  DBusMessageIter Entries;
  D.dbus_message_iter_recurse(&Iter, &Entries);
  for (; D.dbus_message_iter_get_arg_type(&Entries) == DBUS_TYPE_DICT_ENTRY; D.dbus_message_iter_next(&Entries)) {
    DBusMessageIter Entry, Value;
    D.dbus_message_iter_recurse(&Entries, &Entry);
    const std::string Name = StringAt(D, Entry);
    D.dbus_message_iter_next(&Entry);
    D.dbus_message_iter_recurse(&Entry, &Value);
    if (D.dbus_message_iter_get_arg_type(&Value) != DBUS_TYPE_BOOLEAN)
      continue;
    dbus_bool_t On = FALSE;
    D.dbus_message_iter_get_basic(&Value, &On);
    if (Name == "IsEnabled")
      Found.IsEnabled = On != FALSE;
    else if (Name == "ScreenReaderEnabled")
      Found.ScreenReaderEnabled = On != FALSE;
  }
  return Found;
}

// A call with one string argument, or none; nullptr when out of memory.
DBusMessage *Call(const TLibDBus &D, const char *Destination, const char *Path, const char *Interface,
                  const char *Member, const char *Argument) {
  DBusMessage *Message = D.dbus_message_new_method_call(Destination, Path, Interface, Member);
  if (Message && Argument &&
      !D.dbus_message_append_args(Message, DBUS_TYPE_STRING, &Argument, DBUS_TYPE_INVALID)) {
    D.dbus_message_unref(Message);
    return nullptr;
  }
  return Message;
}

// Undoes the %XX escapes of a bus address: "%2f" becomes "/". A '%' without two characters behind
// it is kept as it stands.
std::string Unescaped(const std::string &Value) {
  std::string Out;
  for (std::size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '%' && I + 2 < Value.size()) {
      Out += static_cast<char>(std::strtol(Value.substr(I + 1, 2).c_str(), nullptr, 16));
      I += 2;
    } else
      Out += Value[I];
  }
  return Out;
}

} // namespace

struct TA11yStatus::TFilter {
  static DBusHandlerResult Run(DBusConnection *, DBusMessage *Message, void *Status) {
    static_cast<TA11yStatus *>(Status)->Handle(Message);
    // Calls to us go on to libdbus, which answers them (Ping) or refuses.
    return static_cast<TA11yStatus *>(Status)->D.dbus_message_get_type(Message) == DBUS_MESSAGE_TYPE_METHOD_CALL
               ? DBUS_HANDLER_RESULT_NOT_YET_HANDLED
               : DBUS_HANDLER_RESULT_HANDLED;
  }
};

std::vector<TA11yStatus::TAddress> TA11yStatus::SessionBusAddresses(const char *BusAddress,
                                                                    const char *RuntimeDir) {
  std::vector<TAddress> Found;
  if (BusAddress) {
    // Entries separated by ';', each "transport:key=value,key=value".
    std::string All = BusAddress;
    std::size_t Start = 0;
    while (Start <= All.size()) {
      const std::size_t End = std::min(All.find(';', Start), All.size());
      const std::string Entry = All.substr(Start, End - Start);
      Start = End + 1;
      if (Entry.rfind("unix:", 0) != 0)
        continue;
      // Just behind "unix:".
      std::size_t Key = 5;
      while (Key < Entry.size()) {
        const std::size_t Comma = std::min(Entry.find(',', Key), Entry.size());
        const std::string Pair = Entry.substr(Key, Comma - Key);
        Key = Comma + 1;
        // Other keys, such as guid, are passed over.
        if (Pair.rfind("path=", 0) == 0)
          Found.push_back({Unescaped(Pair.substr(5)), false});
        else if (Pair.rfind("abstract=", 0) == 0)
          Found.push_back({Unescaped(Pair.substr(9)), true});
      }
    }
    return Found; // the variable is set: no other bus is this session's
  }
  if (RuntimeDir && *RuntimeDir == '/') {
    const std::string Path = std::string(RuntimeDir) + "/bus";
    struct stat Info{};
    if (stat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode))
      Found.push_back({Path, false});
  }
  return Found;
}

std::unique_ptr<TA11yStatus> TA11yStatus::Connect(bool *Unanswered) {
  if (Unanswered)
    *Unanswered = false;
  if (const char *Off = std::getenv("NO_AT_BRIDGE"); Off && std::strcmp(Off, "1") == 0)
    return nullptr;
  const std::vector<TAddress> Addresses =
      SessionBusAddresses(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (Addresses.empty())
    return nullptr;
  const TLibDBus *D = LibDBus();
  if (!D)
    return nullptr;
  const auto Deadline = TClock::now() + AnswerTimeout;
  for (const TAddress &Address : Addresses) {
    char *Escaped = D->dbus_address_escape_value(Address.Path.c_str());
    if (!Escaped)
      continue;
    const std::string Where = std::string(Address.Abstract ? "unix:abstract=" : "unix:path=") + Escaped;
    D->dbus_free(Escaped);
    DBusError Error;
    D->dbus_error_init(&Error);
    DBusConnection *Connection = D->dbus_connection_open_private(Where.c_str(), &Error);
    D->dbus_error_free(&Error);
    if (!Connection)
      continue;
    std::unique_ptr<TA11yStatus> Status(new TA11yStatus(*D, Connection));
    D->dbus_connection_set_exit_on_disconnect(Connection, FALSE);
    D->dbus_connection_set_max_message_size(Connection, MaxMessageSize);
    if (!D->dbus_connection_add_filter(Connection, &TFilter::Run, Status.get(), nullptr))
      continue;
    // Queued until the bus has accepted us, and sent in order: once the
    // owner's name is answered, every later change of owner comes as a
    // signal.
    Status->Send(Call(*D, Bus, BusPath, Bus, "Hello", nullptr), nullptr);
    Status->Send(Call(*D, Bus, BusPath, Bus, "AddMatch", StatusRule), nullptr);
    Status->Send(Call(*D, Bus, BusPath, Bus, "AddMatch", OwnerRule), nullptr);
    Status->Send(Call(*D, Bus, BusPath, Bus, "GetNameOwner", StatusName), &Status->OwnerQuestion);
    while (!Status->Settled()) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
      if (Left.count() <= 0 || !D->dbus_connection_read_write_dispatch(Connection, static_cast<int>(Left.count())))
        break;
      Status->AskIfDue();
    }
    if (!Status->Settled()) {
      if (Unanswered && D->dbus_connection_get_is_connected(Connection))
        *Unanswered = true;
      continue;
    }
    // What came with the answers, and what libdbus answered meanwhile
    // (a Ping), is handled and written now: the loop watches for reading.
    Status->Pump();
    if (D->dbus_connection_get_is_connected(Connection) &&
        D->dbus_connection_get_unix_fd(Connection, &Status->Socket))
      return Status;
  }
  return nullptr; // no answer in time: as if there were no bus
}

TA11yStatus::~TA11yStatus() {
  D.dbus_connection_close(Connection);
  D.dbus_connection_unref(Connection);
}

bool TA11yStatus::Read() {
  Pump();
  return D.dbus_connection_get_is_connected(Connection);
}

void TA11yStatus::Pump() {
  // Each round writes what the last queued (a question, libdbus's own
  // answers to calls) as far as the socket takes it now, and reads what
  // has come. Rounds go on while they bring messages, up to a bound: a
  // sender that never stops does not keep the loop from its other work.
  for (int Round = 0; Round < MaxRoundsARead; ++Round) {
    D.dbus_connection_read_write(Connection, 0);
    const bool Came = D.dbus_connection_get_dispatch_status(Connection) == DBUS_DISPATCH_DATA_REMAINS;
    while (D.dbus_connection_dispatch(Connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    const bool Due = Rules.QuestionDue();
    AskIfDue();
    if ((!Came && !Due) || Rules.QuestionDue())
      return; // nothing more to do, or a question that could not be sent
  }
}

void TA11yStatus::Send(DBusMessage *Message, std::uint32_t *Serial) {
  if (!Message)
    return;
  if (!Serial)
    D.dbus_message_set_no_reply(Message, TRUE);
  dbus_uint32_t Sent = 0;
  const bool Queued = D.dbus_connection_send(Connection, Message, &Sent);
  if (Serial)
    *Serial = Queued ? Sent : 0;
  D.dbus_message_unref(Message);
}

void TA11yStatus::AskIfDue() {
  if (!Rules.QuestionDue())
    return;
  // To the owner by its unique name, which starts nothing: the launcher
  // that is not running is "off", and its start is watched for.
  DBusMessage *Question = Call(D, Rules.Owner().c_str(), StatusPath, Properties, "GetAll", StatusInterface);
  if (!Question)
    return;
  D.dbus_message_set_auto_start(Question, FALSE);
  std::uint32_t Serial = 0;
  Send(Question, &Serial);
  if (Serial)
    Rules.Asked(Serial);
}

void TA11yStatus::Handle(DBusMessage *Message) {
  const int Type = D.dbus_message_get_type(Message);
  if (Type == DBUS_MESSAGE_TYPE_METHOD_RETURN || Type == DBUS_MESSAGE_TYPE_ERROR) {
    const std::uint32_t Serial = D.dbus_message_get_reply_serial(Message);
    const bool Returned = Type == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    DBusMessageIter Iter;
    if (OwnerQuestion && Serial == OwnerQuestion) {
      if (SenderOf(D, Message) != Bus)
        return;
      OwnerQuestion = 0;
      // An error is the name's having no owner.
      const bool Named = Returned && D.dbus_message_has_signature(Message, "s") &&
                         D.dbus_message_iter_init(Message, &Iter);
      Rules.OwnerChanged(Named ? StringAt(D, Iter) : "");
    } else {
      std::optional<TA11yProperties> All;
      if (Returned && D.dbus_message_has_signature(Message, "a{sv}") && D.dbus_message_iter_init(Message, &Iter))
        All = PropertiesAt(D, Iter);
      Rules.Answered(Serial, SenderOf(D, Message), All);
    }
  } else if (D.dbus_message_is_signal(Message, Properties, "PropertiesChanged")) {
    DBusMessageIter Iter;
    if (!D.dbus_message_has_path(Message, StatusPath) || !D.dbus_message_has_signature(Message, "sa{sv}as") ||
        !D.dbus_message_iter_init(Message, &Iter) || StringAt(D, Iter) != StatusInterface)
      return;
    D.dbus_message_iter_next(&Iter);
    const TA11yProperties Changed = PropertiesAt(D, Iter);
    D.dbus_message_iter_next(&Iter);
    DBusMessageIter Invalidated;
    D.dbus_message_iter_recurse(&Iter, &Invalidated);
    Rules.PropertiesChanged(SenderOf(D, Message), Changed,
                            D.dbus_message_iter_get_arg_type(&Invalidated) != DBUS_TYPE_INVALID);
  } else if (D.dbus_message_is_signal(Message, Bus, "NameOwnerChanged")) {
    DBusMessageIter Iter;
    if (SenderOf(D, Message) != Bus || !D.dbus_message_has_signature(Message, "sss") ||
        !D.dbus_message_iter_init(Message, &Iter) || StringAt(D, Iter) != StatusName)
      return;
    D.dbus_message_iter_next(&Iter);
    D.dbus_message_iter_next(&Iter);
    Rules.OwnerChanged(StringAt(D, Iter));
  }
}
