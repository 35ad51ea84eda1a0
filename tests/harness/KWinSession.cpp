#include "KWinSession.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The socket's name; it lives in the session's own folder, so no other
// session's can clash with it.
constexpr const char *SocketName = "wayland-tamborel";

// Whether a Unix socket at Path accepts a connection now.
bool Accepts(const std::filesystem::path &Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const std::string Name = Path.string();
  if (Name.size() >= sizeof Address.sun_path)
    return false;
  std::memcpy(Address.sun_path, Name.c_str(), Name.size() + 1);
  const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0)
    return false;
  const bool Connected = connect(Socket, reinterpret_cast<const sockaddr *>(&Address), sizeof Address) == 0;
  close(Socket);
  return Connected;
}

std::string ReadFile(const std::filesystem::path &Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// GLib's errors and references, released however a call ends.
struct TGError {
  GError *Error = nullptr;
  ~TGError() {
    if (Error)
      g_error_free(Error);
  }
  std::string Message() const { return Error ? Error->message : "no reason given"; }
};

template <typename T> struct TGObject {
  T *Object = nullptr;
  ~TGObject() {
    if (Object)
      g_object_unref(Object);
  }
};

struct TGVariant {
  GVariant *Value = nullptr;
  ~TGVariant() {
    if (Value)
      g_variant_unref(Value);
  }
};

TGObject<GDBusConnection> Connect(const std::string &Address) {
  TGError Error;
  TGObject<GDBusConnection> Connection;
  Connection.Object = g_dbus_connection_new_for_address_sync(
      Address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Error.Error);
  if (!Connection.Object)
    throw std::runtime_error("cannot connect to the session bus " + Address + ": " + Error.Message());
  return Connection;
}

// Whether Name has an owner on the bus.
bool HasOwner(GDBusConnection *Connection, const char *Name) {
  TGError Error;
  TGVariant Reply;
  Reply.Value = g_dbus_connection_call_sync(Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", Name),
                                            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                            &Error.Error);
  gboolean Owned = FALSE;
  if (Reply.Value)
    g_variant_get(Reply.Value, "(b)", &Owned);
  return Owned;
}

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

TKWinSession::TKWinSession(const TKWinSessionOptions &Options) {
  std::string Template = (std::filesystem::temp_directory_path() / "tamborel-kwin-XXXXXX").string();
  if (!mkdtemp(Template.data())) // mode 0700, as a runtime folder must be
    throw std::runtime_error("no folder for a KWin session");
  Folder = Template;
  try {
    const std::filesystem::path Copy = Folder / "kwin_wayland";
    std::filesystem::copy_file(Options.Executable.empty() ? std::string(TAMBOREL_KWIN_WAYLAND) : Options.Executable,
                               Copy);
    // KWin runs this once its Wayland socket, and XWayland when asked for,
    // are up: it tells the X display KWin picked, and that the session is
    // ready. Written under another name first, so a half-written file is
    // never read.
    const std::filesystem::path Announce = Folder / "announce";
    std::ofstream(Announce) << "#!/bin/sh\n"
                               "printf '%s\\n' \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display.new\" &&\n"
                               "  mv \"$XDG_RUNTIME_DIR/display.new\" \"$XDG_RUNTIME_DIR/display\"\n";
    std::filesystem::permissions(Announce, std::filesystem::perms::owner_all);
    for (const char *Sub : {"config", "cache", "data", "state"})
      std::filesystem::create_directory(Folder / Sub);

    Bus = std::make_unique<TSessionBus>("", Options.StartTimeout);

    std::ostringstream Scale;
    Scale << Options.Scale;
    std::vector<std::string> Arguments{"--virtual", "--width",  std::to_string(Options.Width),
                                       "--height",  std::to_string(Options.Height), "--scale",
                                       Scale.str(), "--socket", SocketName,
                                       // Nothing of a desktop that the tests do not use.
                                       "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"};
    if (Options.XWayland)
      Arguments.push_back("--xwayland");
    Arguments.push_back(Announce.string());
    TProcessOptions Launch;
    // Its settings, caches and sockets in the folder, none of the person's
    // own; a screenshot without the dialog that asks the user; drawing in
    // software, there being no graphics card; no crash handler, which would
    // start KWin again outside the session's process group.
    Launch.Environment = {"XDG_RUNTIME_DIR=" + Folder.string(),
                          "XDG_CONFIG_HOME=" + (Folder / "config").string(),
                          "XDG_CACHE_HOME=" + (Folder / "cache").string(),
                          "XDG_DATA_HOME=" + (Folder / "data").string(),
                          "XDG_STATE_HOME=" + (Folder / "state").string(),
                          "DBUS_SESSION_BUS_ADDRESS=" + Bus->Address(),
                          "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
                          "LIBGL_ALWAYS_SOFTWARE=1",
                          "KDE_DEBUG=1",
                          "NO_AT_BRIDGE=1",
                          "QT_QPA_PLATFORM",
                          "DISPLAY",
                          "WAYLAND_DISPLAY",
                          "XAUTHORITY"};
    Launch.NewProcessGroup = true;
    KWin = std::make_unique<TProcess>(Copy.string(), Arguments, Launch);
    Socket = SocketName;

    std::string Step = "the session's start";
    const auto Ready = [&] {
      if (!KWin->Running())
        return true;
      if (!std::filesystem::exists(Folder / "display"))
        return false;
      Step = "its Wayland socket";
      if (!Accepts(Folder / Socket))
        return false;
      if (Options.XWayland) {
        Step = "XWayland";
        std::string Display = ReadFile(Folder / "display");
        Display = Display.substr(0, Display.find('\n'));
        if (Display.size() < 2 || Display[0] != ':' || !Accepts("/tmp/.X11-unix/X" + Display.substr(1)))
          return false;
        FXDisplay = Display;
      }
      Step = "org.kde.KWin on the bus";
      const TGObject<GDBusConnection> Connection = Connect(Bus->Address());
      if (!HasOwner(Connection.Object, "org.kde.KWin"))
        return false;
      Step = "KWin's screenshots";
      return ScreenshotsServed(Connection.Object);
    };
    const bool Up = WaitFor(Ready, Options.StartTimeout, 100ms);
    if (!KWin->Running())
      throw std::runtime_error("KWin ended, exit status " + std::to_string(KWin->ExitStatus().value_or(-1)) +
                               ", before " + Step + " was up; it printed:\n" + Log());
    if (!Up)
      throw std::runtime_error("timed out after " + std::to_string(Options.StartTimeout.count()) +
                               " ms waiting for " + Step + " of KWin; it printed:\n" + Log());
  } catch (...) {
    Stop();
    throw;
  }
}

TKWinSession::~TKWinSession() { Stop(); }

std::vector<std::string> TKWinSession::Environment() const {
  std::vector<std::string> Variables{"XDG_RUNTIME_DIR=" + Folder.string(), "WAYLAND_DISPLAY=" + Socket,
                                     "DBUS_SESSION_BUS_ADDRESS=" + Bus->Address()};
  if (!FXDisplay.empty())
    Variables.push_back("DISPLAY=" + FXDisplay);
  return Variables;
}

TPicture TKWinSession::Screenshot(TDuration Timeout) {
  TGObject<GDBusConnection> Connection = Connect(Bus->Address());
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

std::string TKWinSession::Log() const { return KWin ? KWin->Stdout() + KWin->Stderr() : FLog; }

std::vector<pid_t> TKWinSession::Stop() {
  std::vector<pid_t> Left;
  if (KWin) {
    // What KWin started (XWayland, the announcement), found before KWin
    // goes: orphans are no longer found under it.
    const std::vector<pid_t> Under = KWin->Running() ? DescendantsOf(KWin->Pid()) : std::vector<pid_t>{};
    // Asked first, KWin takes XWayland down and removes its sockets and locks.
    KWin->Stop(SIGTERM, 10s);
    FLog = KWin->Stdout() + KWin->Stderr();
    kill(-KWin->Pid(), SIGKILL);
    for (const pid_t Pid : Under)
      kill(Pid, SIGKILL);
    WaitFor([&] { return std::none_of(Under.begin(), Under.end(), StillRuns); }, 10s);
    std::copy_if(Under.begin(), Under.end(), std::back_inserter(Left), StillRuns);
    KWin.reset();
  }
  if (Bus) {
    const std::vector<pid_t> BusLeft = Bus->Stop();
    Left.insert(Left.end(), BusLeft.begin(), BusLeft.end());
  }
  if (!Folder.empty()) {
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
    Folder.clear();
  }
  return Left;
}
