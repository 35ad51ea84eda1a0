/*
 * Opens a blocking connection of its own to a message bus and asks the bus itself, over such a
 * connection, whether a name is taken.
 */
#include "GDBus.h"

#include <stdexcept>

TGObject<GDBusConnection> ConnectToBus(const std::string &Address) {
  TGError Error;
  // The message bus flag makes GLib send the Hello that a bus requires before other calls such as
  // NameHasOwner.
  TGObject<GDBusConnection> Connection(g_dbus_connection_new_for_address_sync(
      Address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Error.Error));
  if (!Connection)
    throw std::runtime_error("cannot connect to the session bus " + Address + ": " + Error.Message());
  return Connection;
}

bool HasOwner(GDBusConnection *Connection, const char *Name) {
  TGError Error;
  const TGVariant Reply(g_dbus_connection_call_sync(Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner",
                                                    g_variant_new("(s)", Name), G_VARIANT_TYPE("(b)"),
                                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &Error.Error));
  // Stays FALSE when the call fails or gets no reply within 5000 ms, so an error reads as no
  // owner. For "b" g_variant_get writes a gboolean, which is int-sized, not a bool.
  gboolean Owned = FALSE;
  if (Reply)
    g_variant_get(Reply.get(), "(b)", &Owned);
  return Owned;
}
