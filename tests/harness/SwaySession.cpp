#include "SwaySession.h"

#include "Wait.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The first entry of Folder whose name starts with Prefix and ends with
// Suffix, or an empty path.
std::filesystem::path EntryLike(const std::filesystem::path &Folder, const std::string &Prefix,
                                const std::string &Suffix) {
  std::error_code Ignored;
  for (const auto &Entry : std::filesystem::directory_iterator(Folder, Ignored)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.starts_with(Prefix) && Name.ends_with(Suffix))
      return Entry.path();
  }
  return {};
}

// sway's socket for clients: wayland-N, not its lock file.
std::filesystem::path ClientSocket(const std::filesystem::path &Folder) {
  std::error_code Ignored;
  for (const auto &Entry : std::filesystem::directory_iterator(Folder, Ignored)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.starts_with("wayland-") && !Name.ends_with(".lock") && Entry.is_socket(Ignored))
      return Entry.path();
  }
  return {};
}

// wlroots' virtual pointer, zwlr_virtual_pointer_manager_v1 version 1: the
// requests we send, described here since Debian ships no file of the
// protocol.
// (wl_message holds its types as a non-const array.)
const wl_interface *NoTypes[5] = {};
const wl_message VirtualPointerRequests[] = {
    {"motion", "uff", NoTypes},           {"motion_absolute", "uuuuu", NoTypes}, {"button", "uuu", NoTypes},
    {"axis", "uuf", NoTypes},             {"frame", "", NoTypes},                {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes},         {"axis_discrete", "uufi", NoTypes},    {"destroy", "", NoTypes}};
enum : std::uint32_t { MotionAbsolute = 1, Button = 2, Frame = 4, DestroyPointer = 8 };
const wl_interface VirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, VirtualPointerRequests, 0, nullptr};
const wl_interface *CreateTypes[] = {&wl_seat_interface, &VirtualPointer};
const wl_message ManagerRequests[] = {{"create_virtual_pointer", "?on", CreateTypes}, {"destroy", "", NoTypes}};
enum : std::uint32_t { CreatePointer = 0, DestroyManager = 1 };
const wl_interface VirtualPointerManager = {"zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};

struct TBound {
  wl_proxy *Seat = nullptr, *Pointers = nullptr;
};

void Global(void *Data, wl_registry *Registry, std::uint32_t Name, const char *Interface, std::uint32_t) {
  auto &Bound = *static_cast<TBound *>(Data);
  const std::string_view I = Interface;
  if (I == wl_seat_interface.name && !Bound.Seat)
    Bound.Seat = static_cast<wl_proxy *>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
  else if (I == VirtualPointerManager.name)
    Bound.Pointers = static_cast<wl_proxy *>(wl_registry_bind(Registry, Name, &VirtualPointerManager, 1));
}
void GlobalRemove(void *, wl_registry *, std::uint32_t) {}
const wl_registry_listener RegistryListener = {.global = Global, .global_remove = GlobalRemove};

} // namespace

TSwaySession::TSwaySession(int Scale, TDuration Timeout) : TWaylandSession("sway", Scale, TEnding::Asked) {
  StartOrStop([&] { Start(Timeout); });
}

TSwaySession::~TSwaySession() { Stop(); }

void TSwaySession::Start(TDuration Timeout) {
  const auto Began = TClock::now();
  Prepare("tamborel-sway", false, Timeout);
  const std::filesystem::path &Folder = RuntimeFolder();
  {
    // Our window floats at its own size (sway would tile it to the output's);
    // no frame, no X server: the screenshot is the output and our window.
    std::ofstream Config(Folder / "sway.config");
    Config << "output HEADLESS-1 resolution 2560x1600 position 0 0 scale " << FScale << "\n"
           << "default_border none\n"
           << "default_floating_border none\n"
           << "for_window [app_id=\"tamborel\"] floating enable\n"
           // The cursor it draws into the output goes once the pointer rests:
           // a window over the whole output leaves it nowhere else to go.
           << "seat * hide_cursor 100\n"
           << "xwayland disable\n";
  }
  std::vector<std::string> Command = {"/usr/bin/sway", "-c", (Folder / "sway.config").string()};
  if (geteuid() == 0) {
    // sway refuses root. Its folder and all in it become nobody's; the
    // test's end still ends it (the parent-death signal survives the change
    // of user).
    bool Given = chown(Folder.c_str(), 65534, 65534) == 0;
    for (const auto &Entry : std::filesystem::recursive_directory_iterator(Folder))
      Given = Given && chown(Entry.path().c_str(), 65534, 65534) == 0;
    if (!Given)
      throw std::runtime_error("cannot give sway's folder to nobody");
    Command.insert(Command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig", "keep", "--"});
    Command.insert(Command.begin(), "/usr/bin/setpriv");
  }
  std::vector<std::string> Environment = CompositorEnvironment();
  Environment.insert(Environment.end(),
                     {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "SWAYSOCK"});
  StartCompositor(Command.front(), std::vector<std::string>(Command.begin() + 1, Command.end()), Environment);
  // Up once both of its sockets are there and a screenshot comes. An
  // absolute WAYLAND_DISPLAY: a client's runtime folder may be any.
  WaitUntilUp(
      [&](std::string &Step) {
        Step = "its sockets";
        if (ClientSocket(Folder).empty() || EntryLike(Folder, "sway-ipc.", ".sock").empty())
          return false;
        Socket = ClientSocket(Folder).string();
        const std::string Failure = ScreenshotFailure();
        Step = "a screenshot (" + Failure + ")";
        return Failure.empty();
      },
      Remaining(Began, Timeout), 100ms);
  Connect();
}

void TSwaySession::Connect() {
  Display = wl_display_connect(Socket.c_str());
  if (!Display)
    throw std::runtime_error("cannot connect to sway");
  wl_registry *Registry = wl_display_get_registry(Display);
  TBound Bound;
  wl_registry_add_listener(Registry, &RegistryListener, &Bound);
  wl_display_roundtrip(Display);
  wl_registry_destroy(Registry);
  Seat = Bound.Seat;
  Pointers = Bound.Pointers;
  if (!Seat || !Pointers)
    throw std::runtime_error("sway offers no seat or no virtual pointer");
  Pointer = wl_proxy_marshal_flags(Pointers, CreatePointer, &VirtualPointer, 1, 0, Seat, nullptr);
  Flush();
}

void TSwaySession::Flush() {
  if (wl_display_roundtrip(Display) < 0)
    throw std::runtime_error("sway closed the input connection");
}

std::vector<pid_t> TSwaySession::Stop() {
  // What we bound goes before the connection: a disconnection frees none of it.
  if (Pointer)
    wl_proxy_marshal_flags(Pointer, DestroyPointer, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (Pointers)
    wl_proxy_marshal_flags(Pointers, DestroyManager, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (Seat)
    wl_proxy_destroy(Seat);
  if (Display)
    wl_display_disconnect(Display);
  Pointer = Pointers = Seat = nullptr;
  Display = nullptr;
  return TWaylandSession::Stop();
}

std::string TSwaySession::Message(const std::vector<std::string> &Arguments) {
  std::vector<std::string> All{"-s", EntryLike(RuntimeFolder(), "sway-ipc.", ".sock").string()};
  All.insert(All.end(), Arguments.begin(), Arguments.end());
  TProcess Sent("/usr/bin/swaymsg", All);
  if (Sent.WaitForExit(30s) != 0)
    throw std::runtime_error("swaymsg failed: " + Sent.Stdout() + Sent.Stderr());
  return Sent.Stdout();
}

void TSwaySession::Command(pid_t Pid, const std::string &What) {
  Message({"[pid=" + std::to_string(Pid) + "] " + What});
}

void TSwaySession::SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) {
  switch (Sizing.Kind) {
  case TWindowSizing::Size:
    Command(Pid, "resize set width " + std::to_string(static_cast<int>(Sizing.Width / FScale)) + " px height " +
                     std::to_string(static_cast<int>(Sizing.Height / FScale)) + " px");
    return;
  case TWindowSizing::Maximise: Command(Pid, "floating disable"); return;
  case TWindowSizing::FullScreen: Command(Pid, "fullscreen enable"); return;
  // Sway tiles every window it does not float: it has no half of the screen
  // for one window to be tiled to.
  case TWindowSizing::TileLeft: throw TCannot("sway has no half-screen tiling of a window");
  case TWindowSizing::Minimise: throw TCannot("sway has no minimised windows");
  case TWindowSizing::Restore: Command(Pid, "fullscreen disable, floating enable"); return;
  }
}

std::optional<TWindowPlace> TSwaySession::PlaceOfWindowOf(pid_t Pid) {
  const std::filesystem::path Tree = ShotFolder.Path() / "tree.json";
  {
    std::ofstream(Tree) << Message({"-r", "-t", "get_tree"});
  }
  // The container's place on the output, and the window's inside it.
  TProcess Query("/usr/bin/jq", {"-r",
                                 ".. | objects | select(.pid? == " + std::to_string(Pid) +
                                     ") | \"\\(.rect.x) \\(.rect.y) \\(.rect.width) \\(.rect.height) "
                                     "\\(.window_rect.x) \\(.window_rect.y) \\(.window_rect.width) "
                                     "\\(.window_rect.height)\"",
                                 Tree.string()});
  if (Query.WaitForExit(30s) != 0)
    throw std::runtime_error("jq could not read sway's tree: " + Query.Stderr());
  std::istringstream In(Query.Stdout());
  int R[8];
  for (int &Value : R)
    if (!(In >> Value))
      return std::nullopt;
  const int S = static_cast<int>(FScale);
  return TWindowPlace{{R[0] * S, R[1] * S, R[2] * S, R[3] * S},
                      {(R[0] + R[4]) * S, (R[1] + R[5]) * S, R[6] * S, R[7] * S}};
}

TPicture TSwaySession::Screenshot() {
  const std::filesystem::path Shot = ShotFolder.Path() / "shot.ppm";
  std::error_code Ignored;
  std::filesystem::remove(Shot, Ignored);
  TProcessOptions Options;
  Options.Environment = Environment();
  TProcess Grim("/usr/bin/grim", {"-t", "ppm", Shot.string()}, Options);
  if (Grim.WaitForExit(60s) != 0)
    throw std::runtime_error("grim took no screenshot: " + Grim.Stderr());
  std::optional<TPicture> Picture = ReadPpm(Shot);
  if (!Picture)
    throw std::runtime_error("grim's screenshot cannot be read");
  return *Picture;
}

void TSwaySession::MovePointer(int X, int Y) {
  // Places within the output's device pixels: the middle of the pixel.
  wl_proxy_marshal_flags(Pointer, MotionAbsolute, nullptr, 1, 0, ++Time, std::uint32_t(2 * X + 1),
                         std::uint32_t(2 * Y + 1), 2u * 2560, 2u * 1600);
  wl_proxy_marshal_flags(Pointer, Frame, nullptr, 1, 0);
  Flush();
}

void TSwaySession::Button(bool Down) {
  wl_proxy_marshal_flags(Pointer, ::Button, nullptr, 1, 0, ++Time, std::uint32_t(BTN_LEFT),
                         std::uint32_t(Down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED));
  wl_proxy_marshal_flags(Pointer, Frame, nullptr, 1, 0);
  Flush();
  if (!Down)
    MovePointer(2560 - 1, 1600 - 1);
}
