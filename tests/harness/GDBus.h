#pragma once
// GLib's D-Bus client, as the harness's clients of a session bus use it:
// its errors, references and values released however a call ends, and a
// connection to a bus by its address.

#include <gio/gio.h>

#include <string>
#include <utility>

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

template <typename T> struct TGObject {
  T *Object = nullptr;
  TGObject() = default;
  explicit TGObject(T *Taken) : Object(Taken) {}
  TGObject(TGObject &&Other) noexcept : Object(std::exchange(Other.Object, nullptr)) {}
  TGObject &operator=(TGObject &&Other) noexcept {
    std::swap(Object, Other.Object);
    return *this;
  }
  ~TGObject() {
    if (Object)
      g_object_unref(Object);
  }
};

struct TGVariant {
  GVariant *Value = nullptr;
  TGVariant() = default;
  explicit TGVariant(GVariant *Taken) : Value(Taken) {}
  TGVariant(TGVariant &&Other) noexcept : Value(std::exchange(Other.Value, nullptr)) {}
  TGVariant &operator=(TGVariant &&Other) noexcept {
    std::swap(Value, Other.Value);
    return *this;
  }
  ~TGVariant() {
    if (Value)
      g_variant_unref(Value);
  }
};

// A connection of our own to the bus at Address; throws when it cannot be
// made.
TGObject<GDBusConnection> ConnectToBus(const std::string &Address);

// Whether Name has an owner on the bus now.
bool HasOwner(GDBusConnection *Connection, const char *Name);
