#include "GnomeShellClient.h"

#include "Process.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

constexpr const char *DisplayConfig = "org.gnome.Mutter.DisplayConfig";
constexpr const char *DisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";
constexpr const char *RemoteDesktopName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char *StateType = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})";

// A boolean of a vardict; Otherwise when it has none.
bool Flag(GVariant *Properties, const char *Key, bool Otherwise) {
  gboolean Value;
  return g_variant_lookup(Properties, Key, "b", &Value) ? Value : Otherwise;
}

} // namespace

TGnomeShellClient::TGnomeShellClient(const std::string &BusAddress) : Connection(ConnectToBus(BusAddress)) {}

TGnomeShellClient::~TGnomeShellClient() {
  if (!InputSession.empty())
    g_dbus_connection_call_sync(Connection.get(), RemoteDesktopName, InputSession.c_str(),
                                "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr, nullptr,
                                G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
}

TGVariant TGnomeShellClient::Call(const char *Name, const char *Path, const char *Interface, const char *Method,
                                  GVariant *Arguments, const GVariantType *Reply, TDuration Timeout) {
  TGError Error;
  TGVariant Result(g_dbus_connection_call_sync(Connection.get(), Name, Path, Interface, Method, Arguments, Reply,
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(Timeout.count()),
                                               nullptr, &Error.Error));
  if (!Result)
    throw std::runtime_error(std::string("GNOME's ") + Interface + "." + Method + " failed: " + Error.Message());
  return Result;
}

bool TGnomeShellClient::StartedUp() {
  for (const char *Name : {"org.gnome.Shell", "org.gnome.Shell.Screenshot", DisplayConfig, RemoteDesktopName})
    if (!HasOwner(Connection.get(), Name))
      return false;
  // The shell says it is ready before its start-up animation has run; a
  // monitor changed before that ends is left with the shell's grey cover
  // over it (GNOME 48).
  // Until the shell's script runs, Eval fails: not started yet.
  try {
    return Eval("Main.layoutManager._startingUp") == "false";
  } catch (const std::runtime_error &) {
    return false;
  }
}

TPicture TGnomeShellClient::Screenshot(const std::filesystem::path &Png, TDuration Timeout) {
  std::error_code Ignored;
  std::filesystem::remove(Png, Ignored);
  // No pointer, no flash: the screen as the window leaves it.
  const TGVariant Reply =
      Call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "Screenshot",
           g_variant_new("(bbs)", FALSE, FALSE, Png.c_str()), G_VARIANT_TYPE("(bs)"), Timeout);
  gboolean Done = FALSE;
  const gchar *Written = nullptr;
  g_variant_get(Reply.get(), "(b&s)", &Done, &Written);
  if (!Done)
    throw std::runtime_error("GNOME Shell took no screenshot");
  // ImageMagick makes the PNG the PPM the harness reads.
  const std::filesystem::path Ppm = std::filesystem::path(Png).replace_extension(".ppm");
  TProcess Convert("/usr/bin/convert", {Written, "-alpha", "off", Ppm.string()});
  if (Convert.WaitForExit(Timeout) != 0)
    throw std::runtime_error("GNOME Shell's screenshot does not convert: " + Convert.Stderr());
  std::optional<TPicture> Shot = ReadPpm(Ppm);
  if (!Shot)
    throw std::runtime_error("GNOME Shell's screenshot is no picture");
  return *Shot;
}

TGnomeMonitor TGnomeShellClient::Monitor() {
  const TGVariant State =
      Call(DisplayConfig, DisplayConfigPath, DisplayConfig, "GetCurrentState", nullptr, G_VARIANT_TYPE(StateType));
  TGVariant Monitors(g_variant_get_child_value(State.get(), 1)), Logical(g_variant_get_child_value(State.get(), 2)),
      Properties(g_variant_get_child_value(State.get(), 3));
  if (g_variant_n_children(Monitors.get()) != 1 || g_variant_n_children(Logical.get()) != 1)
    throw std::runtime_error("GNOME's compositor has not the one monitor it was started with");
  TGnomeMonitor Result;
  // layout-mode: 1 logical, 2 physical; physical when it is not said.
  guint32 Layout = 2;
  g_variant_lookup(Properties.get(), "layout-mode", "u", &Layout);
  Result.LogicalLayout = Layout == 1;
  TGVariant Monitor(g_variant_get_child_value(Monitors.get(), 0));
  const gchar *Connector = nullptr;
  TGVariant Modes(g_variant_get_child_value(Monitor.get(), 1));
  g_variant_get_child(Monitor.get(), 0, "(&s&s&s&s)", &Connector, nullptr, nullptr, nullptr);
  Result.Connector = Connector;
  for (gsize I = 0; I < g_variant_n_children(Modes.get()); ++I) {
    TGVariant Mode(g_variant_get_child_value(Modes.get(), I));
    const gchar *Id = nullptr;
    gint32 Width, Height;
    gdouble Rate, Preferred;
    GVariantIter *Scales = nullptr, *ModeProperties = nullptr;
    g_variant_get(Mode.get(), "(&siiddada{sv})", &Id, &Width, &Height, &Rate, &Preferred, &Scales, &ModeProperties);
    TGVariant About(g_variant_get_child_value(Mode.get(), 6));
    if (Flag(About.get(), "is-current", false)) {
      Result.Mode = Id, Result.Width = Width, Result.Height = Height;
      for (gdouble Scale; g_variant_iter_next(Scales, "d", &Scale);)
        Result.Scales.push_back(Scale);
    }
    g_variant_iter_free(Scales);
    g_variant_iter_free(ModeProperties);
  }
  if (Result.Mode.empty())
    throw std::runtime_error("GNOME's monitor has no current mode");
  TGVariant First(g_variant_get_child_value(Logical.get(), 0));
  g_variant_get_child(First.get(), 2, "d", &Result.Scale);
  return Result;
}

void TGnomeShellClient::SetScale(double Scale) {
  const TGnomeMonitor Now = Monitor();
  bool Supported = false;
  for (const double S : Now.Scales)
    Supported = Supported || std::abs(S - Scale) < 1e-6;
  if (!Supported)
    throw std::runtime_error("GNOME's " + std::to_string(Now.Width) + " x " + std::to_string(Now.Height) +
                             " monitor has no scale " + std::to_string(Scale));
  const TGVariant State = Call(DisplayConfig, DisplayConfigPath, DisplayConfig, "GetCurrentState", nullptr,
                               G_VARIANT_TYPE(StateType));
  guint32 Serial;
  g_variant_get_child(State.get(), 0, "u", &Serial);
  // Method 1: for this session only, as the settings' preview applies it.
  GVariantBuilder Monitors;
  g_variant_builder_init(&Monitors, G_VARIANT_TYPE("a(ssa{sv})"));
  g_variant_builder_add(&Monitors, "(ss@a{sv})", Now.Connector.c_str(), Now.Mode.c_str(),
                        g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
  GVariantBuilder Logical;
  g_variant_builder_init(&Logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
  g_variant_builder_add(&Logical, "(iidub@a(ssa{sv}))", 0, 0, Scale, 0u, TRUE, g_variant_builder_end(&Monitors));
  Call(DisplayConfig, DisplayConfigPath, DisplayConfig, "ApplyMonitorsConfig",
       g_variant_new("(uu@a(iiduba(ssa{sv}))@a{sv})", Serial, 1u, g_variant_builder_end(&Logical),
                     g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
       nullptr);
}

void TGnomeShellClient::StartInput() {
  const TGVariant Session = Call(RemoteDesktopName, "/org/gnome/Mutter/RemoteDesktop", RemoteDesktopName,
                                 "CreateSession", nullptr, G_VARIANT_TYPE("(o)"));
  const gchar *Path = nullptr;
  g_variant_get(Session.get(), "(&o)", &Path);
  InputSession = Path;
  RemoteDesktop("Start", nullptr);
  // The session makes its virtual pointer and keyboard at their first
  // event, and a client hears of them only then: an event sent before the
  // client has bound them is lost. A move by nothing and a Shift pressed
  // and released with no window there make them both now.
  RemoteDesktop("NotifyPointerMotionRelative", g_variant_new("(dd)", 0.0, 0.0));
  RemoteDesktop("NotifyKeyboardKeycode", g_variant_new("(ub)", 42u, TRUE));
  RemoteDesktop("NotifyKeyboardKeycode", g_variant_new("(ub)", 42u, FALSE));
  // They are the seat's once the shell lists them (as pointer, 0, and
  // keyboard, 1); a client that binds the seat afterwards has them.
  const std::string Script = "imports.gi.Clutter.get_default_backend().get_default_seat().list_devices()"
                             ".map(d => d.get_device_type()).sort().join('')";
  if (!WaitFor([&] { return Eval(Script).find("01") != std::string::npos; }, 30s))
    throw std::runtime_error("GNOME's virtual pointer and keyboard never came; the seat has " + Eval(Script));
}

void TGnomeShellClient::RemoteDesktop(const char *Method, GVariant *Arguments) {
  if (InputSession.empty())
    throw std::logic_error("GNOME's virtual input is used before it is started");
  Call(RemoteDesktopName, InputSession.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", Method, Arguments,
       nullptr);
}

std::pair<double, double> TGnomeShellClient::PointerPlace() {
  // The script's value comes as JSON: [x, y].
  const std::string Place = Eval("global.get_pointer().slice(0, 2)");
  std::string Numbers = Place;
  std::replace_if(Numbers.begin(), Numbers.end(), [](char C) { return C == '[' || C == ']' || C == ','; }, ' ');
  std::istringstream In(Numbers);
  double X, Y;
  if (!(In >> X >> Y))
    throw std::runtime_error("GNOME Shell says the pointer is at " + Place);
  return {X, Y};
}

void TGnomeShellClient::MovePointerTo(double X, double Y, double MotionScale) {
  // The session's absolute motion needs a screen cast stream; relative
  // motion does not: from where the shell says the pointer starts, and
  // then from where we put it, which nothing else moves.
  if (!Pointer)
    Pointer = PointerPlace();
  RemoteDesktop("NotifyPointerMotionRelative",
                g_variant_new("(dd)", (X - Pointer->first) / MotionScale, (Y - Pointer->second) / MotionScale));
  Pointer = {X, Y};
  // The motion comes to the shell through mutter's input thread: a button
  // sent before the shell has it would go where the pointer was.
  const std::pair<double, double> Whole{std::floor(X), std::floor(Y)};
  if (!WaitFor([&] { return PointerPlace() == Whole; }, 30s))
    throw std::runtime_error("GNOME Shell's pointer did not come to " + std::to_string(X) + ", " + std::to_string(Y) +
                             " but is at " + std::to_string(PointerPlace().first) + ", " +
                             std::to_string(PointerPlace().second));
}

void TGnomeShellClient::Button(unsigned Code, bool Down) {
  RemoteDesktop("NotifyPointerButton", g_variant_new("(ib)", static_cast<gint32>(Code), Down));
}

void TGnomeShellClient::Key(unsigned Code, bool Down) {
  RemoteDesktop("NotifyKeyboardKeycode", g_variant_new("(ub)", Code, Down));
}

std::string TGnomeShellClient::Eval(const std::string &Script) {
  const TGVariant Reply = Call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                               g_variant_new("(s)", Script.c_str()), G_VARIANT_TYPE("(bs)"));
  gboolean Done = FALSE;
  const gchar *Result = nullptr;
  g_variant_get(Reply.get(), "(b&s)", &Done, &Result);
  if (!Done)
    throw std::runtime_error("GNOME Shell's script failed: " + std::string(Result) + "\nin: " + Script);
  return Result;
}

std::optional<std::vector<double>> TGnomeShellClient::FrameOf(pid_t Pid) {
  // The script's value comes as JSON: [x, y, width, height], or null.
  std::string Numbers = Eval("global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === " +
                             std::to_string(Pid) +
                             ").map(w => w.get_frame_rect()).map(r => [r.x, r.y, r.width, r.height])[0] ?? null");
  std::replace_if(Numbers.begin(), Numbers.end(), [](char C) { return C == '[' || C == ']' || C == ','; }, ' ');
  std::istringstream In(Numbers);
  std::vector<double> Frame(4);
  if (!(In >> Frame[0] >> Frame[1] >> Frame[2] >> Frame[3]))
    return std::nullopt;
  return Frame;
}

std::vector<double> TGnomeShellClient::WorkArea() {
  std::string Numbers = Eval("(r => [r.x, r.y, r.width, r.height])(global.workspace_manager.get_active_workspace()"
                             ".get_work_area_for_monitor(0))");
  std::replace_if(Numbers.begin(), Numbers.end(), [](char C) { return C == '[' || C == ']' || C == ','; }, ' ');
  std::istringstream In(Numbers);
  std::vector<double> Area(4);
  if (!(In >> Area[0] >> Area[1] >> Area[2] >> Area[3]))
    throw std::runtime_error("GNOME Shell gave no work area: " + Numbers);
  return Area;
}

std::string TGnomeShellClient::OnWindowOf(pid_t Pid, const std::string &Action) {
  const std::string Value = Eval("(w => w ? (" + Action + ") : 'none')(global.get_window_actors().map(a => "
                                 "a.meta_window).filter(w => w.get_pid() === " + std::to_string(Pid) + ")[0])");
  if (Value == "\"none\"")
    throw std::runtime_error("GNOME Shell lists no window of process " + std::to_string(Pid));
  return Value;
}

void TGnomeShellClient::CloseWindowsOf(pid_t Pid) {
  const std::string Closed = Eval("global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === " +
                                  std::to_string(Pid) + ").map(w => w.delete(global.get_current_time())).length");
  if (Closed == "0")
    throw std::runtime_error("GNOME Shell lists no window of process " + std::to_string(Pid));
}
