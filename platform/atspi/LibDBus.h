/*
 * Keeps the set of libdbus functions in one macro list, from which both the table's members and
 * their run-time lookups are generated. The struct expands the list into typed pointers, and the
 * loader expands it again to fill them with dlsym. Adding a name makes that function callable, but
 * also required: a library without it yields no table. Calls go through the pointer LibDBus
 * returns, once it is known not to be nullptr; calling a prototype directly would need the library
 * at link time.
 */
#pragma once
// libdbus-1, loaded the first time it is wanted and never linked: a program
// that finds no session bus to ask maps none of it, and a system without it
// is a session with accessibility off. Its headers give the types and the
// prototypes only.

#include <dbus/dbus.h>

// The functions used, each under its own name.
#define TAMBOREL_LIBDBUS_FUNCTIONS(F)                                                                            \
  F(dbus_address_escape_value)                                                                                  \
  F(dbus_connection_add_filter)                                                                                 \
  F(dbus_connection_close)                                                                                      \
  F(dbus_connection_dispatch)                                                                                   \
  F(dbus_connection_get_dispatch_status)                                                                        \
  F(dbus_connection_get_is_connected)                                                                           \
  F(dbus_connection_get_unix_fd)                                                                                \
  F(dbus_connection_open_private)                                                                               \
  F(dbus_connection_read_write)                                                                                 \
  F(dbus_connection_read_write_dispatch)                                                                        \
  F(dbus_connection_send)                                                                                       \
  F(dbus_connection_set_exit_on_disconnect)                                                                     \
  F(dbus_connection_set_max_message_size)                                                                       \
  F(dbus_connection_set_max_received_size)                                                                      \
  F(dbus_connection_unref)                                                                                      \
  F(dbus_error_free)                                                                                            \
  F(dbus_error_init)                                                                                            \
  F(dbus_free)                                                                                                  \
  F(dbus_message_append_args)                                                                                   \
  F(dbus_message_get_reply_serial)                                                                              \
  F(dbus_message_get_sender)                                                                                    \
  F(dbus_message_get_type)                                                                                      \
  F(dbus_message_has_path)                                                                                      \
  F(dbus_message_has_signature)                                                                                 \
  F(dbus_message_is_signal)                                                                                     \
  F(dbus_message_iter_get_arg_type)                                                                             \
  F(dbus_message_iter_get_basic)                                                                                \
  F(dbus_message_iter_init)                                                                                     \
  F(dbus_message_iter_next)                                                                                     \
  F(dbus_message_iter_recurse)                                                                                  \
  F(dbus_message_new_method_call)                                                                               \
  F(dbus_message_set_auto_start)                                                                                \
  F(dbus_message_set_no_reply)                                                                                  \
  F(dbus_message_unref)

// One pointer per listed function, with the function's own name and exact type, so the compiler
// checks arguments as it would in a direct call. The pointers start null and are filled together;
// a table got from LibDBus has none left null, so callers test the table and not its members.
struct TLibDBus {
// The :: picks the global prototype, as the member being declared has the same name. decltype does
// not evaluate its operand, so taking the address there leaves the linker nothing to resolve. For
// dbus_free the line becomes decltype(&::dbus_free) dbus_free = nullptr, a pointer to a function
// that takes a void pointer and returns nothing.
#define TAMBOREL_LIBDBUS_MEMBER(Name) decltype(&::Name) Name = nullptr;
  // The macro supplies each member's semicolon, so the list needs no separators and this line has
  // none at its end.
  TAMBOREL_LIBDBUS_FUNCTIONS(TAMBOREL_LIBDBUS_MEMBER)
#undef TAMBOREL_LIBDBUS_MEMBER
};

// The library, loaded on the first call; nullptr when it is missing or
// lacks a function, and on every call after that.
const TLibDBus *LibDBus();
