/*
 * Runs a virtual KWin on a session bus and in a folder of its own, and drives it as a Wayland
 * client. Start launches the processes, connects, binds the globals it needs and returns only
 * after a first screenshot has succeeded. Input, scale changes and the window list share that one
 * Wayland connection, while each screenshot opens its own connection to the session bus. Requests
 * on the Wayland connection are followed by a wait for KWin, so a caller can act on their effect.
 * Close undoes everything in reverse: bound objects, connection, processes, folder.
 */
#include "HeadlessKWin.h"

#include "Wait.h"

#include "fake-input-client.h"
#include "kde-output-device-v2-client.h"
#include "kde-output-management-v2-client.h"
#include "plasma-window-management-client.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// A window of KWin's list: when we heard of it, and its process.
struct TKWinListedWindow {
  wl_proxy *Window = nullptr;
  // Taken when the window event is dispatched, not when the process becomes known.
  TClock::time_point Heard;
  // Stays 0 until KWin sends the window's process in a later event.
  pid_t Pid = 0;
};

namespace {

std::filesystem::path NewFolder() {
  std::string Template = (std::filesystem::temp_directory_path() / "tamborel-headless-kwin-XXXXXX").string();
  if (!mkdtemp(Template.data())) // mode 0700, as a runtime folder must be
    throw std::runtime_error("cannot make a runtime folder");
  return Template;
}

// What the test binds: the fake input, and the output's settings.
struct TBound {
  org_kde_kwin_fake_input *Input = nullptr;
  kde_output_management_v2 *Outputs = nullptr;
  kde_output_device_v2 *Output = nullptr;
  std::vector<wl_proxy *> *Modes = nullptr;
  org_kde_plasma_window_management *WindowList = nullptr;
  std::vector<std::unique_ptr<TKWinListedWindow>> *Windows = nullptr;
};

// Of a listed window, only its process is wanted.
int ListedWindowEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  auto &Window = *static_cast<TKWinListedWindow *>(wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  if (std::string_view(Message->name) == "pid_changed")
    Window.Pid = static_cast<pid_t>(Arguments[0].u);
  return 0;
}

// A window mapped: noted the moment it is read, asked for its process.
int WindowListEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  if (std::string_view(Message->name) != "window")
    return 0;
  auto &Windows =
      *static_cast<std::vector<std::unique_ptr<TKWinListedWindow>> *>(wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  // Held by pointer because the proxy keeps the record's address as its user data; growing the
  // vector must not move the record.
  auto Window = std::make_unique<TKWinListedWindow>();
  Window->Heard = TClock::now();
  // This only queues the request. It has to be flushed before KWin can answer with the window's
  // process.
  Window->Window = reinterpret_cast<wl_proxy *>(
      org_kde_plasma_window_management_get_window(static_cast<org_kde_plasma_window_management *>(Target), Arguments[0].u));
  wl_proxy_add_dispatcher(Window->Window, ListedWindowEvent, nullptr, Window.get());
  Windows.push_back(std::move(Window));
  return 0;
}

// The output's events are not listened to (the test sets, never reads),
// except for the mode objects its "mode" events make, kept to be destroyed.
int OutputEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  auto &Modes = *static_cast<std::vector<wl_proxy *> *>(wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  if (std::string_view(Message->name) == "mode" && Arguments[0].o)
    Modes.push_back(reinterpret_cast<wl_proxy *>(Arguments[0].o));
  return 0;
}

// Runs once for each global KWin announces and binds those the tests use. Fake input is bound at
// version 4 at most, the version that brought key events, and never above what KWin offers, which
// would be a protocol error. Of several outputs only the first is kept, so SetScale acts on that
// one.
void Global(void *Data, wl_registry *Registry, std::uint32_t Name, const char *Interface, std::uint32_t Version) {
  auto &Bound = *static_cast<TBound *>(Data);
  const std::string_view I = Interface;
  if (I == org_kde_kwin_fake_input_interface.name)
    Bound.Input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(Registry, Name, &org_kde_kwin_fake_input_interface, std::min(Version, 4u)));
  else if (I == kde_output_management_v2_interface.name)
    Bound.Outputs = static_cast<kde_output_management_v2 *>(
        wl_registry_bind(Registry, Name, &kde_output_management_v2_interface, 1));
  else if (I == kde_output_device_v2_interface.name && !Bound.Output) {
    Bound.Output = static_cast<kde_output_device_v2 *>(
        wl_registry_bind(Registry, Name, &kde_output_device_v2_interface, 1));
    wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy *>(Bound.Output), OutputEvent, nullptr, Bound.Modes);
  } else if (I == org_kde_plasma_window_management_interface.name) {
    // Version 1: the window event, the process of each; no more is read.
    Bound.WindowList = static_cast<org_kde_plasma_window_management *>(
        wl_registry_bind(Registry, Name, &org_kde_plasma_window_management_interface, 1));
    // The dispatcher is attached right after binding, before any event of the new object can be
    // dispatched, so windows that already exist are noted too.
    wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy *>(Bound.WindowList), WindowListEvent, nullptr, Bound.Windows);
  }
}
void GlobalRemove(void *, wl_registry *, std::uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

} // namespace

THeadlessKWin::THeadlessKWin(double Scale, TDuration Timeout) : FScale(Scale), Folder(NewFolder()) {
  // A KWin that never came up is still ended, its folder removed: the
  // destructor does not run for an object whose constructor threw.
  try {
    Start(Scale, Timeout);
  } catch (...) {
    Close();
    throw;
  }
}

void THeadlessKWin::Start(double Scale, TDuration Timeout) {
  // Both waits below count from here, so Timeout bounds them together and not each on its own.
  const auto Began = TClock::now();
  // As root the installed binary, which carries capabilities, may not run.
  std::filesystem::copy_file("/usr/bin/kwin_wayland", Folder / "kwin_wayland");
  // A fixed name does for every session, since the socket lies in the session's own folder.
  Socket = "tamborel-test";
  std::ostringstream ScaleText;
  ScaleText << Scale;
  // The shell writes down the address dbus-run-session gave it, then exec turns that same process
  // into KWin. So the address file is complete before KWin's socket can appear, and KWin is a
  // direct child of dbus-run-session, which KWinPid relies on.
  const std::string Script = "echo \"$DBUS_SESSION_BUS_ADDRESS\" > '" + (Folder / "bus").string() + "'; exec '" +
                             (Folder / "kwin_wayland").string() +
                             "' --virtual --width 1280 --height 800 --scale " + ScaleText.str() + " --socket " +
                             Socket;
  TProcessOptions Options;
  // A group of its own lets Close end the bus and KWin together with dbus-run-session.
  Options.NewProcessGroup = true;
  Options.Environment = {"XDG_RUNTIME_DIR=" + Folder.string(), "LIBGL_ALWAYS_SOFTWARE=1",
                         "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                         "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                         "XDG_SESSION_TYPE", "KDE_FULL_SESSION", "HOME=" + Folder.string()};
  Session = std::make_unique<TProcess>("/usr/bin/dbus-run-session", std::vector<std::string>{"--", "/bin/sh", "-c", Script},
                                       Options);
  // KWin takes clients once its socket is there; the input needs its
  // fake-input global.
  const bool Up = WaitFor(
      [&] {
        // Thrown out of the wait, so a KWin that fails at once is reported at once and not after
        // the whole timeout.
        if (!Session->Running())
          throw std::runtime_error("KWin ended: " + Log());
        if (!std::filesystem::exists(Folder / Socket))
          return false;
        Display = wl_display_connect((Folder / Socket).c_str());
        if (!Display)
          return false;
        wl_registry *Registry = wl_display_get_registry(Display);
        // Bound lasts for this attempt only, but the dispatchers run long after it. They are
        // therefore given the addresses of the members Modes and Windows, not of anything inside
        // Bound.
        TBound Bound;
        Bound.Modes = &Modes;
        Bound.Windows = &Windows;
        wl_registry_add_listener(Registry, &RegistryListener, &Bound);
        // KWin handles requests in order, so when this returns every global present at that moment
        // has been through Global.
        wl_display_roundtrip(Display);
        wl_registry_destroy(Registry);
        Input = Bound.Input;
        Outputs = Bound.Outputs;
        Output = Bound.Output;
        WindowList = Bound.WindowList;
        // The window list is not required here; without it only WaitForWindowOf fails.
        if (Input && Outputs && Output)
          return true;
        // The next attempt makes a new connection, so all that belongs to this one goes first.
        // Display is cleared as well, or Close would disconnect it a second time.
        ForgetBound();
        wl_display_disconnect(Display);
        Display = nullptr;
        return false;
      },
      Remaining(Began, Timeout), 100ms);
  if (!Up)
    throw std::runtime_error("KWin did not take clients: " + Log());
  // The fake input protocol has a client introduce itself before its input is accepted, so this
  // precedes any click or key.
  org_kde_kwin_fake_input_authenticate(Input, "tamborel tests", "drives the program under test");
  Flush();
  std::ifstream Bus(Folder / "bus");
  std::getline(Bus, BusAddress);
  // The screenshot service is up once a screenshot comes.
  const bool Shoots = WaitFor([&] { return ScreenshotFailure().empty(); }, Remaining(Began, Timeout), 200ms);
  if (!Shoots)
    throw std::runtime_error("KWin gives no screenshots: " + Log());
}

// The objects bound on our connection, destroyed before it goes: a
// disconnection frees none of them.
void THeadlessKWin::ForgetBound() {
  if (Input)
    org_kde_kwin_fake_input_destroy(Input);
  for (wl_proxy *Mode : Modes)
    wl_proxy_destroy(Mode);
  if (Output)
    kde_output_device_v2_destroy(Output);
  if (Outputs)
    kde_output_management_v2_destroy(Outputs);
  // Version 1 of the window list has no destructor requests.
  for (const auto &Window : Windows)
    wl_proxy_destroy(Window->Window);
  if (WindowList)
    wl_proxy_destroy(reinterpret_cast<wl_proxy *>(WindowList));
  Windows.clear();
  WindowList = nullptr;
  Input = nullptr;
  Modes.clear();
  Output = nullptr;
  Outputs = nullptr;
}

THeadlessKWin::~THeadlessKWin() { Close(); }

// Also runs after a failed Start, so any of the connection, the bound objects and the session may
// be missing. The folder goes last, when the processes that use it have been stopped.
void THeadlessKWin::Close() {
  ForgetBound();
  if (Display)
    wl_display_disconnect(Display);
  Display = nullptr;
  // The session's process group: dbus-run-session, its bus, KWin.
  if (Session)
    Session->StopGroup(SIGTERM, 10s);
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

std::vector<std::string> THeadlessKWin::Environment() const {
  return {"WAYLAND_DISPLAY=" + Socket, "XDG_RUNTIME_DIR=" + Folder.string(), "DISPLAY", "XDG_SESSION_TYPE"};
}

// Returns when the first window of Pid was heard of, which may be before this call. Records stay
// in the list after their window closes, so for a process with several windows the earliest one
// noted is the answer.
std::optional<TClock::time_point> THeadlessKWin::WaitForWindowOf(pid_t Pid, TDuration Timeout) {
  if (!WindowList)
    throw std::runtime_error("KWin offers no window list");
  const auto Until = TClock::now() + Timeout;
  for (;;) {
    // Read what has come, the moment it comes: the window event is timed
    // as it is dispatched.
    while (wl_display_prepare_read(Display) != 0)
      wl_display_dispatch_pending(Display);
    // Sends the requests for window objects that dispatching may just have queued; without this
    // poll could sleep while KWin was never asked for the process.
    wl_display_flush(Display);
    const auto Left = std::chrono::duration_cast<TDuration>(Until - TClock::now()).count();
    pollfd Fd{wl_display_get_fd(Display), POLLIN, 0};
    // Sleeps for 100 ms at most and never gets a negative time, which poll would take as waiting
    // forever. After wl_display_prepare_read succeeds, the read must be either done or cancelled,
    // hence the two branches.
    if (poll(&Fd, 1, static_cast<int>(std::clamp<long long>(Left, 0, 100))) > 0) {
      if (wl_display_read_events(Display) < 0)
        throw std::runtime_error("KWin closed the connection");
    } else
      wl_display_cancel_read(Display);
    // Runs the handlers for what was read. A new window is noted in this turn, but its process can
    // come only in a later one, after the next flush.
    if (wl_display_dispatch_pending(Display) < 0)
      throw std::runtime_error("KWin closed the connection");
    for (const auto &Window : Windows)
      if (Window->Pid == Pid)
        return Window->Heard;
    // Checked after the search, so even a timeout of zero reads and looks once.
    if (TClock::now() >= Until)
      return std::nullopt;
  }
}

pid_t THeadlessKWin::KWinPid() const {
  // The shell that wrote the bus's address became KWin (exec): the child of
  // dbus-run-session that runs our copy of kwin_wayland.
  const std::string Copy = (Folder / "kwin_wayland").string();
  for (const auto &Entry : std::filesystem::directory_iterator("/proc")) {
    const std::string Name = Entry.path().filename().string();
    // Only the entries of /proc named by a number are processes.
    if (Name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    std::getline(Stat, Line);
    // pid (comm) state ppid ...: the command may hold spaces and brackets.
    const std::size_t Close = Line.rfind(')');
    // A process that ended since the folder was listed leaves the line empty, and is passed over
    // here.
    if (Close == std::string::npos)
      continue;
    // From "812 (kwin_wayland) S 790 ..." what is left is " S 790 ...", giving the state S and the
    // parent 790.
    std::istringstream Rest(Line.substr(Close + 1));
    std::string State;
    pid_t Parent = 0;
    Rest >> State >> Parent;
    std::error_code Error;
    // Both tests are needed: the parent tells this session's processes from others, and the
    // executable tells KWin from the bus. A link that cannot be read gives an empty path through
    // Error, not an exception, and so does not match.
    if (Parent == Session->Pid() && std::filesystem::read_symlink(Entry.path() / "exe", Error).string() == Copy)
      return static_cast<pid_t>(std::stoi(Name));
  }
  throw std::runtime_error("KWin's process is not there: " + Log());
}

std::string THeadlessKWin::Log() const { return Session ? Session->Stdout() + Session->Stderr() : ""; }

// A roundtrip and not just a flush: it returns once KWin has handled every request sent before it.
// Events that arrive meanwhile are dispatched too, so windows may be noted here.
void THeadlessKWin::Flush() {
  if (wl_display_roundtrip(Display) < 0)
    throw std::runtime_error("KWin closed the input connection");
}

// At scale 1.5 the device pixel 150 becomes 150.5 / 1.5 = 100.33 logical units, which KWin scales
// back to about 150.5, inside the same pixel. This holds only while FScale is the output's current
// scale, which SetScale sees to.
void THeadlessKWin::Click(int X, int Y) {
  // Fake input places the pointer in logical units; the middle of the
  // device pixel.
  org_kde_kwin_fake_input_pointer_motion_absolute(Input, wl_fixed_from_double((X + 0.5) / FScale),
                                                  wl_fixed_from_double((Y + 0.5) / FScale));
  org_kde_kwin_fake_input_button(Input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  org_kde_kwin_fake_input_button(Input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  Flush();
}

// Blocks until KWin accepts or refuses the change, with no timeout of its own.
void THeadlessKWin::SetScale(double Scale) {
  kde_output_configuration_v2 *Configuration = kde_output_management_v2_create_configuration(Outputs);
  enum { Waiting, Applied, Failed } State = Waiting;
  // The two handlers stand in the protocol's order, applied and then failed. They write to State
  // on this stack frame, so the configuration must be destroyed before the function returns.
  static const kde_output_configuration_v2_listener Listener = {
      [](void *Data, kde_output_configuration_v2 *) { *static_cast<decltype(State) *>(Data) = Applied; },
      [](void *Data, kde_output_configuration_v2 *) { *static_cast<decltype(State) *>(Data) = Failed; }};
  kde_output_configuration_v2_add_listener(Configuration, &Listener, &State);
  kde_output_configuration_v2_scale(Configuration, Output, wl_fixed_from_double(Scale));
  kde_output_configuration_v2_apply(Configuration);
  // If the connection breaks, State is still Waiting after the loop and the change counts as
  // refused.
  while (State == Waiting)
    if (wl_display_dispatch(Display) < 0)
      break;
  kde_output_configuration_v2_destroy(Configuration);
  if (State != Applied)
    throw std::runtime_error("KWin did not take the scale " + std::to_string(Scale));
  // Set only after success, so that after a refusal clicks still go by the scale in force.
  FScale = Scale;
}

// Code is a key code from linux/input-event-codes.h. The key stays down until KeyUp, so other
// input can be sent while it is held.
void THeadlessKWin::KeyDown(int Code) {
  org_kde_kwin_fake_input_keyboard_key(Input, Code, WL_KEYBOARD_KEY_STATE_PRESSED);
  Flush();
}

void THeadlessKWin::KeyUp(int Code) {
  org_kde_kwin_fake_input_keyboard_key(Input, Code, WL_KEYBOARD_KEY_STATE_RELEASED);
  Flush();
}

void THeadlessKWin::Key(int Code) {
  KeyDown(Code);
  KeyUp(Code);
}

// Asks KWin over the session bus to write the picture into a pipe, reads the pipe to its end, and
// turns the pixels into TColor values. Throws on every failure, which Start uses through
// ScreenshotFailure to tell whether the service is up.
TPicture THeadlessKWin::Screenshot() {
  GError *Error = nullptr;
  GDBusConnection *Bus = g_dbus_connection_new_for_address_sync(
      BusAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Error);
  if (!Bus) {
    const std::string Message = Error->message;
    g_error_free(Error);
    throw std::runtime_error("no session bus: " + Message);
  }
  int Pipe[2];
  // Close-on-exec keeps the pipe out of programs started meanwhile; a write end left open in one
  // of them would keep the read from ever ending.
  if (pipe2(Pipe, O_CLOEXEC) != 0) {
    g_object_unref(Bus);
    throw std::runtime_error("no pipe");
  }
  GUnixFDList *Fds = g_unix_fd_list_new_from_array(&Pipe[1], 1); // takes the write end
  GVariantBuilder Options;
  g_variant_builder_init(&Options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&Options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
  // The 0 given for the handle is an index into Fds, not a descriptor. The call waits up to 20
  // seconds for the reply, which tells the picture's size and format; the pixels come through the
  // pipe.
  GVariant *Reply = g_dbus_connection_call_with_unix_fd_list_sync(
      Bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveScreen",
      g_variant_new("(a{sv}h)", &Options, 0), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 20000, Fds,
      nullptr, nullptr, &Error);
  // Releasing the list closes our copy of the write end. Without this the loop below would never
  // see the end of the data, even after KWin had closed its own.
  g_object_unref(Fds);
  g_object_unref(Bus);
  std::string Data;
  if (Reply) {
    char Chunk[65536];
    // Zero is the end of the data and an interrupted read is tried again. Any other error stops
    // the loop, and the size check further down then rejects what is missing.
    for (ssize_t Got; (Got = read(Pipe[0], Chunk, sizeof Chunk)) != 0;)
      if (Got > 0)
        Data.append(Chunk, std::size_t(Got));
      else if (errno != EINTR)
        break;
  }
  // Closed before the reply is checked, so that the failure path does not leak it.
  close(Pipe[0]);
  if (!Reply) {
    const std::string Message = Error->message;
    g_error_free(Error);
    throw std::runtime_error("no screenshot: " + Message);
  }
  GVariant *Results = g_variant_get_child_value(Reply, 0);
  // A value missing from the reply stays 0; for the width, the height or the format that leads to
  // one of the exceptions below.
  guint32 Width = 0, Height = 0, Stride = 0, Format = 0;
  g_variant_lookup(Results, "width", "u", &Width);
  g_variant_lookup(Results, "height", "u", &Height);
  g_variant_lookup(Results, "stride", "u", &Stride);
  g_variant_lookup(Results, "format", "u", &Format);
  g_variant_unref(Results);
  g_variant_unref(Reply);
  if (!Width || !Height || Data.size() < std::size_t(Stride) * Height)
    throw std::runtime_error("a screenshot cut short");
  // QImage's formats: 4 to 6 are 0xAARRGGBB words, 16 to 18 R, G, B, A bytes.
  const bool Words = Format >= 4 && Format <= 6, Bytes = Format >= 16 && Format <= 18;
  if (!Words && !Bytes)
    throw std::runtime_error("a screenshot in format " + std::to_string(Format));
  TPicture Shot{int(Width), int(Height), std::vector<TColor>(std::size_t(Width) * Height)};
  for (guint32 Y = 0; Y < Height; ++Y)
    for (guint32 X = 0; X < Width; ++X) {
      // Rows are found by Stride and not by Width * 4, as a row may be padded at its end.
      const auto *P = reinterpret_cast<const unsigned char *>(Data.data()) + std::size_t(Y) * Stride + X * 4;
      // On a little-endian machine the word 0xFF336699 lies in memory as 99 66 33 FF, so red is
      // P[2] and blue P[0]. With R = 0x33, G = 0x66 and B = 0x99 the pixel stored is 0x996633, red
      // in the lowest byte.
      const unsigned R = Words ? P[2] : P[0], G = P[1], B = Words ? P[0] : P[2];
      Shot.At(int(X), int(Y)) = R | G << 8 | B << 16;
    }
  return Shot;
}
