#include "KWinClient.h"

#include "fake-input-client.h"
#include "kde-output-device-v2-client.h"
#include "kde-output-management-v2-client.h"
#include "plasma-window-management-client.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

// The registry's listener: binds the globals the client uses.
struct TKWinGlobals {
  static void Global(void *Data, wl_registry *Registry, std::uint32_t Name, const char *Interface,
                     std::uint32_t Version);
  static void GlobalRemove(void *, wl_registry *, std::uint32_t) {}
};

namespace {

// Of a listed window, only its process is wanted.
int ListedWindowEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  auto &Window = *static_cast<TKWinListedWindow *>(wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  if (std::string_view(Message->name) == "pid_changed")
    Window.Pid = static_cast<pid_t>(Arguments[0].u);
  return 0;
}

// The window list's version: the first that names each window by its
// identifier, which it is asked for by. KWin 6.3 answers a request for a
// window by the older number with an object that is dead to requests
// (close does nothing), though it tells the window's process.
constexpr std::uint32_t WindowListVersion = 13;

// A window mapped: noted the moment it is read, asked for its process.
int WindowListEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  if (std::string_view(Message->name) != "window_with_uuid")
    return 0;
  auto &Windows = *static_cast<std::vector<std::unique_ptr<TKWinListedWindow>> *>(
      wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  auto Window = std::make_unique<TKWinListedWindow>();
  Window->Heard = TClock::now();
  Window->Window = reinterpret_cast<wl_proxy *>(org_kde_plasma_window_management_get_window_by_uuid(
      static_cast<org_kde_plasma_window_management *>(Target), Arguments[1].s));
  wl_proxy_add_dispatcher(Window->Window, ListedWindowEvent, nullptr, Window.get());
  Windows.push_back(std::move(Window));
  return 0;
}

// The output's events are not listened to (the tests set, never read),
// except for the mode objects its "mode" events make, kept to be destroyed.
int OutputEvent(const void *, void *Target, std::uint32_t, const wl_message *Message, wl_argument *Arguments) {
  auto &Modes = *static_cast<std::vector<wl_proxy *> *>(wl_proxy_get_user_data(static_cast<wl_proxy *>(Target)));
  if (std::string_view(Message->name) == "mode" && Arguments[0].o)
    Modes.push_back(reinterpret_cast<wl_proxy *>(Arguments[0].o));
  return 0;
}

const wl_registry_listener RegistryListener = {.global = TKWinGlobals::Global,
                                               .global_remove = TKWinGlobals::GlobalRemove};

} // namespace

void TKWinGlobals::Global(void *Data, wl_registry *Registry, std::uint32_t Name, const char *Interface,
                          std::uint32_t Version) {
  auto &Client = *static_cast<TKWinClient *>(Data);
  const std::string_view I = Interface;
  if (I == org_kde_kwin_fake_input_interface.name && !Client.Input)
    Client.Input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(Registry, Name, &org_kde_kwin_fake_input_interface, std::min(Version, 4u)));
  else if (I == kde_output_management_v2_interface.name && !Client.Outputs)
    Client.Outputs = static_cast<kde_output_management_v2 *>(
        wl_registry_bind(Registry, Name, &kde_output_management_v2_interface, 1));
  else if (I == kde_output_device_v2_interface.name && !Client.Output) {
    Client.Output =
        static_cast<kde_output_device_v2 *>(wl_registry_bind(Registry, Name, &kde_output_device_v2_interface, 1));
    wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy *>(Client.Output), OutputEvent, nullptr, &Client.Modes);
  } else if (I == org_kde_plasma_window_management_interface.name && !Client.WindowList) {
    // The window event, the process of each, close; no more is read.
    if (Version < WindowListVersion)
      return;
    Client.WindowList = static_cast<org_kde_plasma_window_management *>(
        wl_registry_bind(Registry, Name, &org_kde_plasma_window_management_interface, WindowListVersion));
    wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy *>(Client.WindowList), WindowListEvent, nullptr,
                            &Client.Windows);
  }
}

std::unique_ptr<TKWinClient> TKWinClient::Connect(const std::filesystem::path &Socket) {
  std::unique_ptr<TKWinClient> Client(new TKWinClient);
  Client->Display = wl_display_connect(Socket.c_str());
  if (!Client->Display)
    return nullptr;
  wl_registry *Registry = wl_display_get_registry(Client->Display);
  wl_registry_add_listener(Registry, &RegistryListener, Client.get());
  const bool Answered = wl_display_roundtrip(Client->Display) >= 0;
  wl_registry_destroy(Registry);
  if (!Answered || !Client->Input || !Client->Outputs || !Client->Output || !Client->WindowList)
    return nullptr;
  org_kde_kwin_fake_input_authenticate(Client->Input, "tamborel tests", "drives the program under test");
  Client->Flush();
  return Client;
}

TKWinClient::~TKWinClient() {
  // What we bound goes before the connection: a disconnection frees none of it.
  if (Input)
    org_kde_kwin_fake_input_destroy(Input);
  for (wl_proxy *Mode : Modes)
    wl_proxy_destroy(Mode);
  if (Output)
    kde_output_device_v2_destroy(Output);
  if (Outputs)
    kde_output_management_v2_destroy(Outputs);
  for (const auto &Window : Windows)
    org_kde_plasma_window_destroy(reinterpret_cast<org_kde_plasma_window *>(Window->Window));
  // The list itself has no destructor request.
  if (WindowList)
    wl_proxy_destroy(reinterpret_cast<wl_proxy *>(WindowList));
  if (Display)
    wl_display_disconnect(Display);
}

void TKWinClient::Flush() {
  if (wl_display_roundtrip(Display) < 0)
    throw std::runtime_error("KWin closed our connection");
}

void TKWinClient::MovePointer(double X, double Y) {
  org_kde_kwin_fake_input_pointer_motion_absolute(Input, wl_fixed_from_double(X), wl_fixed_from_double(Y));
  Flush();
}

void TKWinClient::Button(unsigned Code, bool Down) {
  org_kde_kwin_fake_input_button(Input, Code, Down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  Flush();
}

void TKWinClient::Key(unsigned Code, bool Down) {
  org_kde_kwin_fake_input_keyboard_key(Input, Code, Down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  Flush();
}

// Each touch event is a frame of its own, as a touch screen sends them one
// finger at a time.
void TKWinClient::Touch(int Id, bool Down, double X, double Y) {
  (Down ? org_kde_kwin_fake_input_touch_down : org_kde_kwin_fake_input_touch_motion)(
      Input, static_cast<std::uint32_t>(Id), wl_fixed_from_double(X), wl_fixed_from_double(Y));
  org_kde_kwin_fake_input_touch_frame(Input);
  Flush();
}

void TKWinClient::TouchUp(int Id) {
  org_kde_kwin_fake_input_touch_up(Input, static_cast<std::uint32_t>(Id));
  org_kde_kwin_fake_input_touch_frame(Input);
  Flush();
}

void TKWinClient::TouchCancel() {
  org_kde_kwin_fake_input_touch_cancel(Input);
  Flush();
}

void TKWinClient::SetScale(double Scale) {
  kde_output_configuration_v2 *Configuration = kde_output_management_v2_create_configuration(Outputs);
  enum TState { Waiting, Applied, Failed } State = Waiting;
  // The events handled, named; the rest (newer headers add some, which the
  // version bound never sends) left empty. Value-initialised and then set:
  // GCC warns of members a braced list leaves out, designated or not.
  static const kde_output_configuration_v2_listener Listener = [] {
    kde_output_configuration_v2_listener Handled{};
    Handled.applied = [](void *Data, kde_output_configuration_v2 *) { *static_cast<TState *>(Data) = Applied; };
    Handled.failed = [](void *Data, kde_output_configuration_v2 *) { *static_cast<TState *>(Data) = Failed; };
    return Handled;
  }();
  kde_output_configuration_v2_add_listener(Configuration, &Listener, &State);
  kde_output_configuration_v2_scale(Configuration, Output, wl_fixed_from_double(Scale));
  kde_output_configuration_v2_apply(Configuration);
  while (State == Waiting)
    if (wl_display_dispatch(Display) < 0)
      break;
  kde_output_configuration_v2_destroy(Configuration);
  if (State != Applied)
    throw std::runtime_error("KWin did not take the scale " + std::to_string(Scale));
}

void TKWinClient::ReadEvents(TDuration Timeout) {
  // Read what has come, the moment it comes: a window event is timed as it
  // is dispatched.
  while (wl_display_prepare_read(Display) != 0)
    wl_display_dispatch_pending(Display);
  wl_display_flush(Display);
  pollfd Fd{wl_display_get_fd(Display), POLLIN, 0};
  if (poll(&Fd, 1, static_cast<int>(std::clamp<long long>(Timeout.count(), 0, 100))) > 0) {
    if (wl_display_read_events(Display) < 0)
      throw std::runtime_error("KWin closed our connection");
  } else
    wl_display_cancel_read(Display);
  if (wl_display_dispatch_pending(Display) < 0)
    throw std::runtime_error("KWin closed our connection");
}

std::optional<TClock::time_point> TKWinClient::WaitForWindowOf(pid_t Pid, TDuration Timeout) {
  const auto Start = TClock::now();
  for (;;) {
    ReadEvents(Remaining(Start, Timeout));
    for (const auto &Window : Windows)
      if (Window->Pid == Pid)
        return Window->Heard;
    if (Remaining(Start, Timeout) <= 0ms)
      return std::nullopt;
  }
}

void TKWinClient::CloseWindowOf(pid_t Pid) {
  if (!WaitForWindowOf(Pid, 10s))
    throw std::runtime_error("KWin lists no window of process " + std::to_string(Pid));
  for (const auto &Window : Windows)
    if (Window->Pid == Pid)
      org_kde_plasma_window_close(reinterpret_cast<org_kde_plasma_window *>(Window->Window));
  Flush();
}
