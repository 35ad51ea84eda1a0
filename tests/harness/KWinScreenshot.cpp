// KWin's side of the session bus: whether it is up there, and its
// screenshots (org.kde.KWin.ScreenShot2), which come through a pipe passed
// over the bus.

#include "KWinScreenshot.h"

#include "GDBus.h"

#include <gio/gunixfdlist.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// Whether KWin's screenshot service is up: its effect registers it on the
// bus a while after KWin has taken its name, later still on a busy machine.
bool ScreenshotsServed(GDBusConnection *Connection) {
  TGError Error;
  TGVariant Reply;
  Reply.Value = g_dbus_connection_call_sync(Connection, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                            "org.freedesktop.DBus.Properties", "Get",
                                            g_variant_new("(ss)", "org.kde.KWin.ScreenShot2", "Version"),
                                            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                            &Error.Error);
  return Reply.Value != nullptr;
}

// A whole number from the screenshot's description, whichever integer type
// KWin gave it.
std::optional<long long> Number(GVariant *Results, const char *Key) {
  TGVariant Value;
  Value.Value = g_variant_lookup_value(Results, Key, nullptr);
  if (!Value.Value)
    return std::nullopt;
  if (g_variant_is_of_type(Value.Value, G_VARIANT_TYPE_UINT32))
    return g_variant_get_uint32(Value.Value);
  if (g_variant_is_of_type(Value.Value, G_VARIANT_TYPE_INT32))
    return g_variant_get_int32(Value.Value);
  if (g_variant_is_of_type(Value.Value, G_VARIANT_TYPE_UINT64))
    return static_cast<long long>(g_variant_get_uint64(Value.Value));
  if (g_variant_is_of_type(Value.Value, G_VARIANT_TYPE_INT64))
    return g_variant_get_int64(Value.Value);
  return std::nullopt;
}

// Every byte that comes through Fd until the writer closes it; throws when
// that takes longer than Timeout.
std::string ReadToEnd(int Fd, TDuration Timeout) {
  std::string Data;
  const auto Deadline = TClock::now() + Timeout;
  for (;;) {
    const auto Left = std::chrono::duration_cast<TDuration>(Deadline - TClock::now());
    if (Left <= 0ms)
      throw std::runtime_error("KWin's screenshot did not come through its pipe in time");
    pollfd Wait{Fd, POLLIN, 0};
    if (poll(&Wait, 1, static_cast<int>(std::min<TDuration::rep>(Left.count(), 1000))) <= 0)
      continue;
    char Buffer[65536];
    const ssize_t N = read(Fd, Buffer, sizeof Buffer);
    if (N == 0)
      return Data;
    if (N < 0) {
      if (errno == EINTR || errno == EAGAIN)
        continue;
      throw std::runtime_error(std::string("reading KWin's screenshot: ") + std::strerror(errno));
    }
    Data.append(Buffer, static_cast<std::size_t>(N));
  }
}

// Pixels in one of the layouts Qt's QImage gives (its Format numbers):
// 32-bit words 0xAARRGGBB in the machine's order, or bytes R, G, B, A.
TPicture PictureOf(const std::string &Data, int Width, int Height, int Stride, int Format) {
  enum { RGB32 = 4, ARGB32 = 5, ARGB32Premultiplied = 6, RGBX8888 = 16, RGBA8888 = 17, RGBA8888Premultiplied = 18 };
  const bool Words = Format == RGB32 || Format == ARGB32 || Format == ARGB32Premultiplied;
  const bool Bytes = Format == RGBX8888 || Format == RGBA8888 || Format == RGBA8888Premultiplied;
  if (!Words && !Bytes)
    throw std::runtime_error("KWin's screenshot has pixel format " + std::to_string(Format) +
                             ", which the harness does not read");
  if (Width <= 0 || Height <= 0 || Stride < Width * 4 ||
      Data.size() < static_cast<std::size_t>(Stride) * (Height - 1) + static_cast<std::size_t>(Width) * 4)
    throw std::runtime_error("KWin's screenshot is " + std::to_string(Data.size()) + " bytes, too few for " +
                             std::to_string(Width) + "x" + std::to_string(Height) + " pixels of stride " +
                             std::to_string(Stride));
  // Opaque pixels only are compared, so premultiplied or not reads the same.
  TPicture Picture{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y) {
    const auto *Row = reinterpret_cast<const unsigned char *>(Data.data()) + static_cast<std::size_t>(Y) * Stride;
    for (int X = 0; X < Width; ++X) {
      const unsigned char *P = Row + X * 4;
      std::uint32_t R, G, B;
      if (Words) {
        std::uint32_t Word;
        std::memcpy(&Word, P, 4);
        R = (Word >> 16) & 0xFF, G = (Word >> 8) & 0xFF, B = Word & 0xFF;
      } else
        R = P[0], G = P[1], B = P[2];
      Picture.At(X, Y) = R | G << 8 | B << 16;
    }
  }
  return Picture;
}

} // namespace

bool KWinServesScreenshots(const std::string &BusAddress) {
  const TGObject<GDBusConnection> Connection = ConnectToBus(BusAddress);
  return HasOwner(Connection.Object, "org.kde.KWin") && ScreenshotsServed(Connection.Object);
}

TPicture KWinScreenshot(const std::string &BusAddress, TDuration Timeout) {
  TGObject<GDBusConnection> Connection = ConnectToBus(BusAddress);
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  TGObject<GUnixFDList> Fds;
  Fds.Object = g_unix_fd_list_new();
  TGError Error;
  // The list holds a copy of the writing end: once it goes, KWin's is the
  // only one, and the reading end sees the end of the data when KWin closes it.
  const gint Index = g_unix_fd_list_append(Fds.Object, Pipe[1], &Error.Error);
  close(Pipe[1]);
  if (Index < 0) {
    close(Pipe[0]);
    throw std::runtime_error("cannot pass a pipe to KWin: " + Error.Message());
  }
  GVariantBuilder Options;
  g_variant_builder_init(&Options, G_VARIANT_TYPE_VARDICT);
  // Device pixels on a scaled output, and the screen as the user sees it,
  // less the pointer.
  g_variant_builder_add(&Options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&Options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
  TGVariant Results;
  Results.Value = g_dbus_connection_call_with_unix_fd_list_sync(
      Connection.Object, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
      "CaptureWorkspace", g_variant_new("(a{sv}h)", &Options, Index), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(Timeout.count()), Fds.Object, nullptr, nullptr, &Error.Error);
  g_object_unref(Fds.Object);
  Fds.Object = nullptr;
  if (!Results.Value) {
    close(Pipe[0]);
    throw std::runtime_error("KWin's CaptureWorkspace failed: " + Error.Message());
  }
  std::string Data;
  try {
    Data = ReadToEnd(Pipe[0], Timeout);
  } catch (...) {
    close(Pipe[0]);
    throw;
  }
  close(Pipe[0]);
  TGVariant About;
  About.Value = g_variant_get_child_value(Results.Value, 0);
  const std::optional<long long> Width = Number(About.Value, "width"), Height = Number(About.Value, "height"),
                                 Stride = Number(About.Value, "stride"), Format = Number(About.Value, "format");
  if (!Width || !Height || !Stride || !Format)
    throw std::runtime_error("KWin's screenshot came without its size, stride or format");
  return PictureOf(Data, static_cast<int>(*Width), static_cast<int>(*Height), static_cast<int>(*Stride),
                   static_cast<int>(*Format));
}

