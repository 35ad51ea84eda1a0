#pragma once
// GLib's D-Bus client, as the harness's clients of a session bus use it:
// its errors, references and values released however a call ends, and a
// connection to a bus by its address.

#include <gio/gio.h>

#include <memory>
#include <string>

struct TGError {
  GError *Error = nullptr;
  TGError() = default;
  TGError(const TGError &) = delete;
  TGError &operator=(const TGError &) = delete;
  ~TGError() {
    if (Error)
      g_error_free(Error);
  }
  std::string Message() const { return Error ? Error->message : "no reason given"; }
};

// Our reference to a GLib object (TGObject) or a GVariant (TGVariant),
// let go with the type's own unref.
template <auto Unref> struct TGUnref {
  template <typename T> void operator()(T *Referenced) const { Unref(Referenced); }
};
template <typename T> using TGObject = std::unique_ptr<T, TGUnref<g_object_unref>>;
using TGVariant = std::unique_ptr<GVariant, TGUnref<g_variant_unref>>;

// A connection of our own to the bus at Address; throws when it cannot be
// made.
TGObject<GDBusConnection> ConnectToBus(const std::string &Address);

// Whether Name has an owner on the bus now.
bool HasOwner(GDBusConnection *Connection, const char *Name);
