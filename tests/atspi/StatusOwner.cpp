/*
 * Joins a bus through private GIO connections, sends the status signals the tests want, and
 * answers the status questions as their owner. Send and ClaimOwnership both go through
 * SendMessage, which returns once the message is written out, while the answer to a ping is picked
 * up by the Watch filter on GIO's worker thread. The owner adds a main context run by a thread of
 * its own, where GetProperty answers and where InvalidateOnly and the destructor hand in work.
 * Enabled, Asked and Pinged are used across these threads and are therefore atomic.
 */
#include "StatusOwner.h"

#include <algorithm>
#include <future>
#include <stdexcept>

namespace {

constexpr const char *Interface = "org.a11y.Status";
constexpr const char *Path = "/org/a11y/bus";

// The connection is private, not GIO's shared one, so each peer gets a unique name of its own. The
// message bus flag makes GIO say Hello while connecting, so that name is known on return. The
// caller owns the reference.
GDBusConnection *Open(const std::string &Address) {
  GError *Error = nullptr;
  GDBusConnection *Connection = g_dbus_connection_new_for_address_sync(
      Address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Error);
  if (!Connection) {
    const std::string Why = Error->message;
    g_error_free(Error);
    throw std::runtime_error("cannot join the bus " + Address + ": " + Why);
  }
  // With exit-on-close set, GIO would end the whole test process when the bus goes away.
  g_dbus_connection_set_exit_on_close(Connection, FALSE);
  return Connection;
}

// Blocks the calling thread until the bus answers, for 60 seconds at most. A floating Arguments is
// consumed, and the reply is the caller's to unref. A reply of another type than ReplyType comes
// back as an error, so callers can unpack it without checking.
GVariant *CallBus(GDBusConnection *Connection, const char *Method, GVariant *Arguments, const char *ReplyType) {
  GError *Error = nullptr;
  GVariant *Reply = g_dbus_connection_call_sync(Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", Method, Arguments,
                                                G_VARIANT_TYPE(ReplyType), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr,
                                                &Error);
  if (!Reply) {
    const std::string Why = Error->message;
    g_error_free(Error);
    throw std::runtime_error(std::string(Method) + " failed: " + Why);
  }
  return Reply;
}

// Takes over the caller's reference to Message, also when it throws. Sending only queues the
// message, and the flush waits until it is written; a failed send skips the flush, so Error is set
// once at most.
void SendMessage(GDBusConnection *Connection, GDBusMessage *Message) {
  GError *Error = nullptr;
  const bool Sent = g_dbus_connection_send_message(Connection, Message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                                   &Error) &&
                    g_dbus_connection_flush_sync(Connection, nullptr, &Error);
  g_object_unref(Message);
  if (!Sent) {
    const std::string Why = Error->message;
    g_error_free(Error);
    throw std::runtime_error("cannot send: " + Why);
  }
}

// Builds the body of PropertiesChanged as a floating value for the caller to hand on. IsEnabled =
// true with nothing else gives ("org.a11y.Status", {"IsEnabled": true}, []); Invalidated =
// {"IsEnabled"} alone gives an empty dictionary and ["IsEnabled"].
GVariant *StatusBody(const TStatusSignal &Signal) {
  GVariantBuilder Changed;
  g_variant_builder_init(&Changed, G_VARIANT_TYPE("a{sv}"));
  // Asks whether there is a value, not whether it is true: a false is sent as false, and an empty
  // one leaves the property out.
  if (Signal.IsEnabled)
    g_variant_builder_add(&Changed, "{sv}", "IsEnabled", g_variant_new_boolean(*Signal.IsEnabled));
  if (Signal.Padding)
    g_variant_builder_add(&Changed, "{sv}", "Padding",
                          g_variant_new_take_string(g_strnfill(Signal.Padding, 'x')));
  GVariantBuilder Invalidated;
  g_variant_builder_init(&Invalidated, G_VARIANT_TYPE("as"));
  for (const std::string &Name : Signal.Invalidated)
    g_variant_builder_add(&Invalidated, "s", Name.c_str());
  // Both builders are ended and cleared by this call, so neither needs clearing here.
  return g_variant_new("(sa{sv}as)", Interface, &Changed, &Invalidated);
}

} // namespace

// ---- any program -----------------------------------------------------------------------

TBusPeer::TBusPeer(const std::string &Address) : Connection(Open(Address)) {
  Name = g_dbus_connection_get_unique_name(Connection);
  // The filter runs on GIO's worker thread and is given this, so the destructor has to remove it.
  Watching = g_dbus_connection_add_filter(Connection, &TBusPeer::Watch, this, nullptr);
}

TBusPeer::~TBusPeer() {
  g_dbus_connection_remove_filter(Connection, Watching);
  g_dbus_connection_close_sync(Connection, nullptr, nullptr);
  g_object_unref(Connection);
}

// Without a destination the bus passes the signal to every connection with a matching rule; with
// one it goes to that connection.
void TBusPeer::Send(const TStatusSignal &Signal) {
  GDBusMessage *Message = g_dbus_message_new_signal(Path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
  g_dbus_message_set_body(Message, StatusBody(Signal));
  // GIO writes the header and body in this order when the message is sent, so the receiver has to
  // swap bytes if it is not its own.
  g_dbus_message_set_byte_order(Message, Signal.Order);
  if (!Signal.Destination.empty())
    g_dbus_message_set_destination(Message, Signal.Destination.c_str());
  SendMessage(Connection, Message);
}

// The three strings are the name, its old owner (empty: it had none) and its new one. Path,
// interface and member are those the bus uses, but the bus stamps this connection's unique name on
// the message as its sender.
void TBusPeer::ClaimOwnership(const std::string &Destination) {
  GDBusMessage *Message =
      g_dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged");
  g_dbus_message_set_body(Message, g_variant_new("(sss)", "org.a11y.Bus", "", Name.c_str()));
  g_dbus_message_set_destination(Message, Destination.c_str());
  SendMessage(Connection, Message);
}

std::vector<std::string> TBusPeer::NamesOf(pid_t Pid, const std::vector<std::string> &Except) {
  GVariant *Names = CallBus(Connection, "ListNames", nullptr, "(as)");
  std::vector<std::string> Found;
  GVariantIter *Iter = nullptr;
  g_variant_get(Names, "(as)", &Iter);
  // "&s" lends pointers into Names, which must therefore live until the loop is over.
  for (const char *Each = nullptr; g_variant_iter_next(Iter, "&s", &Each);) {
    // Well-known names are passed over, as their owners are listed by unique name too. From
    // ":1.4", "org.a11y.Bus" and ":1.7", with ":1.4" in Except, only ":1.7" is asked about.
    if (Each[0] != ':' || std::find(Except.begin(), Except.end(), Each) != Except.end())
      continue;
    try {
      GVariant *Owner = CallBus(Connection, "GetConnectionUnixProcessID", g_variant_new("(s)", Each), "(u)");
      guint32 Of = 0;
      g_variant_get(Owner, "(u)", &Of);
      g_variant_unref(Owner);
      if (static_cast<pid_t>(Of) == Pid)
        Found.push_back(Each);
    } catch (const std::runtime_error &) {
      // gone meanwhile
    }
  }
  g_variant_iter_free(Iter);
  g_variant_unref(Names);
  return Found;
}

void TBusPeer::StartPing(const std::string &Destination) {
  GDBusMessage *Ping =
      g_dbus_message_new_method_call(Destination.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping");
  // The answer may come before the send returns: Watch waits for the serial.
  const std::lock_guard<std::mutex> Hold(Pinging);
  // Cleared under the lock and before sending, so PingAnswered() cannot report the previous ping's
  // answer for this one.
  Pinged = false;
  g_dbus_connection_send_message(Connection, Ping, G_DBUS_SEND_MESSAGE_FLAGS_NONE, &PingSerial, nullptr);
  g_object_unref(Ping);
}

// Sees all messages of the connection, both ways, and returns each unchanged, since a null would
// drop it. Replies to CallBus come through here as well; their serials differ from the ping's.
GDBusMessage *TBusPeer::Watch(GDBusConnection *, GDBusMessage *Message, gboolean Incoming, void *Peer) {
  auto &Self = *static_cast<TBusPeer *>(Peer);
  const GDBusMessageType Type = g_dbus_message_get_message_type(Message);
  // An error counts as an answer too: the other side need not implement Ping to have got that far.
  if (Incoming && (Type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || Type == G_DBUS_MESSAGE_TYPE_ERROR)) {
    const std::lock_guard<std::mutex> Hold(Self.Pinging);
    if (Self.PingSerial && g_dbus_message_get_reply_serial(Message) == Self.PingSerial)
      Self.Pinged = true;
  }
  return Message;
}

// ---- the owner -------------------------------------------------------------------------

TStatusOwner::TStatusOwner(const std::string &Address, bool IsEnabled)
    : TBusPeer(Address), Context(g_main_context_new()), Loop(g_main_loop_new(Context, FALSE)), Enabled(IsEnabled) {
  // Questions are answered in the context they were registered from.
  static const char *const Xml = "<node><interface name='org.a11y.Status'>"
                                 "<property name='IsEnabled' type='b' access='readwrite'/>"
                                 "<property name='ScreenReaderEnabled' type='b' access='readwrite'/>"
                                 "</interface></node>";
  GDBusNodeInfo *Node = g_dbus_node_info_new_for_xml(Xml, nullptr);
  // With only a getter given, GIO answers GetAll itself by calling GetProperty for each readable
  // property.
  static const GDBusInterfaceVTable Table = {nullptr, &TStatusOwner::GetProperty, nullptr, {}};
  g_main_context_push_thread_default(Context);
  Registration =
      g_dbus_connection_register_object(Connection, Path, Node->interfaces[0], &Table, this, nullptr, nullptr);
  // Once popped, Context is no longer this thread's default, so g_main_context_invoke queues work
  // for the serving thread instead of running it here.
  g_main_context_pop_thread_default(Context);
  g_dbus_node_info_unref(Node);
  // GetAll is counted in a filter because GetProperty sees single properties and cannot tell which
  // call they belong to.
  Filter = g_dbus_connection_add_filter(
      Connection,
      [](GDBusConnection *, GDBusMessage *Message, gboolean Incoming, void *Owner) -> GDBusMessage * {
        if (Incoming && g_dbus_message_get_message_type(Message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            g_strcmp0(g_dbus_message_get_member(Message), "GetAll") == 0)
          ++static_cast<TStatusOwner *>(Owner)->Asked;
        return Message;
      },
      this, nullptr);
  // The object is registered and the thread runs before the name is asked for, so a question sent
  // as soon as the name has an owner finds someone to answer it.
  Serving = std::thread([this] { g_main_loop_run(Loop); });
  // In D-Bus's terms, 4 asks not to be queued behind another owner, and the answer 1 means this
  // connection now owns the name.
  GVariant *Reply = CallBus(Connection, "RequestName", g_variant_new("(su)", "org.a11y.Bus", 4u), "(u)");
  guint32 Result = 0;
  g_variant_get(Reply, "(u)", &Result);
  g_variant_unref(Reply);
  if (Result != 1)
    throw std::runtime_error("org.a11y.Bus is someone else's");
}

TStatusOwner::~TStatusOwner() {
  g_dbus_connection_remove_filter(Connection, Filter);
  g_dbus_connection_unregister_object(Connection, Registration);
  // Quit from inside the loop: a quit that comes before the thread has begun
  // g_main_loop_run is forgotten when it begins, and the join would wait for ever.
  g_main_context_invoke(
      Context,
      [](void *Running) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop *>(Running));
        return G_SOURCE_REMOVE;
      },
      Loop);
  // The loop and context may be let go only after the thread has left them. The connection is
  // closed later still, by the base's destructor.
  Serving.join();
  g_main_loop_unref(Loop);
  g_main_context_unref(Context);
}

// Any property but IsEnabled, such as ScreenReaderEnabled, reads as false whatever Enabled holds.
GVariant *TStatusOwner::GetProperty(GDBusConnection *, const char *, const char *, const char *,
                                    const char *Property, GError **, void *Owner) {
  const bool IsEnabled = g_strcmp0(Property, "IsEnabled") == 0;
  return g_variant_new_boolean(IsEnabled && static_cast<TStatusOwner *>(Owner)->Enabled);
}

void TStatusOwner::Set(bool IsEnabled, GDBusMessageByteOrder Order) {
  // Stored before the signal goes out, so whoever asks on hearing it gets the new value.
  Enabled = IsEnabled;
  Send({IsEnabled, {}, 0, "", Order});
}

void TStatusOwner::InvalidateOnly(bool IsEnabled, int Times) {
  std::promise<void> Done;
  TStatusSignal Stale;
  Stale.Invalidated = {"IsEnabled"};
  // Runs as one callback on the serving thread, so questions that arrive during it wait in Context
  // until it returns and are then answered with the new value.
  auto Storm = [&] {
    Enabled = IsEnabled;
    for (int I = 0; I < Times; ++I)
      g_dbus_connection_emit_signal(Connection, nullptr, Path, "org.freedesktop.DBus.Properties",
                                    "PropertiesChanged", StatusBody(Stale), nullptr);
    g_dbus_connection_flush_sync(Connection, nullptr, nullptr);
    Done.set_value();
  };
  g_main_context_invoke(
      Context,
      [](void *Run) -> gboolean {
        (*static_cast<decltype(Storm) *>(Run))();
        return G_SOURCE_REMOVE;
      },
      &Storm);
  // Storm, Stale and Done live on this stack and are used by the other thread, so the wait also
  // keeps them alive until the signals are written out.
  Done.get_future().wait();
}
