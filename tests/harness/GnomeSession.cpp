#include "GnomeSession.h"

#include "GnomeShellClient.h"
#include "ReadinessSocket.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

constexpr const char *SocketName = "wayland-tamborel";
constexpr const char *ModeName = "tamborel-test";

bool Whole(double Scale) { return std::abs(Scale - std::round(Scale)) < 1e-9; }

} // namespace

int GnomeShellVersion() {
  // Asked once: the test executables ask for each case they list.
  static const int Major = [] {
    TProcess Version(TAMBOREL_GNOME_SHELL, {"--version"});
    Version.WaitForExit(60s);
    std::istringstream Words(Version.Stdout());
    std::string Word;
    int Found = 0;
    while (Words >> Word)
      if (std::isdigit(static_cast<unsigned char>(Word[0])))
        Found = std::atoi(Word.c_str());
    return Found;
  }();
  return Major;
}

// The shell keeps nothing outside the folder: at the end it is killed, not
// asked.
TGnomeSession::TGnomeSession(const TGnomeSessionOptions &Options)
    : TWaylandSession("GNOME Shell", Options.Scale, TEnding::Killed) {
  // On a busy machine the shell now and then never ends its start (its
  // names on the bus, its start-up script): a shell that did not come up is
  // ended and a new one, in a new folder, started once more. The program
  // under test has not run yet, so nothing of its is hidden by it.
  for (int Attempt = 1;; ++Attempt) {
    try {
      StartOrStop([&] {
        PrepareFolder(Options);
        StartShell(Options);
        WaitUntilUp(Options);
      });
      return;
    } catch (const std::runtime_error &Error) {
      if (Attempt == 2)
        throw std::runtime_error(std::string(Error.what()) + "\n(the second shell; the first did not come up either)");
      std::cerr << "GNOME Shell did not come up, starting another: " << Error.what() << "\n";
    }
  }
}

TGnomeSession::~TGnomeSession() { Stop(); }

void TGnomeSession::PrepareFolder(const TGnomeSessionOptions &Options) {
  Prepare("tamborel-gnome", true, Options.StartTimeout);
  const std::filesystem::path &Folder = RuntimeFolder();
  for (const char *Sub : {"config/glib-2.0/settings", "share/gnome-shell/modes", "shots"})
    std::filesystem::create_directories(Folder / Sub);
  Readiness = std::make_unique<TReadinessSocket>(Folder / "notify");
  // GLib's key-file settings: the shell reads these and writes its own
  // there, in the folder. No animations, so what is drawn shows at once;
  // never idle, so the screen neither blanks nor locks.
  std::ofstream Settings(Folder / "config/glib-2.0/settings/keyfile");
  Settings << "[org/gnome/desktop/interface]\nenable-animations=false\n"
           << "[org/gnome/desktop/session]\nidle-delay=uint32 0\n"
           << "[org/gnome/desktop/screensaver]\nlock-enabled=false\n";
  if (!Whole(Options.Scale))
    Settings << "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n";
  // The tests' session mode, found among the system's data folders only:
  // the user session's windows and keys, none of what covers them.
  std::ofstream(Folder / "share/gnome-shell/modes" / (std::string(ModeName) + ".json"))
      << R"({"parentMode": "user", "hasOverview": false, "showWelcomeDialog": false, "hasNotifications": false,)"
      << R"( "showCalendarEvents": false, "components": [], "panel": {"left": [], "center": [], "right": []}})";
}

void TGnomeSession::StartShell(const TGnomeSessionOptions &Options) {
  // The session's bus stands in for the system bus too; the shell's data
  // folders put the tests' session mode first.
  const char *DataDirs = std::getenv("XDG_DATA_DIRS");
  std::vector<std::string> Environment = CompositorEnvironment();
  Environment.insert(Environment.end(),
                     {"XDG_DATA_DIRS=" + (RuntimeFolder() / "share").string() + ":" +
                          (DataDirs && *DataDirs ? DataDirs : "/usr/local/share:/usr/share"),
                      "GSETTINGS_BACKEND=keyfile", "DBUS_SYSTEM_BUS_ADDRESS=" + BusAddress(), Readiness->Variable(),
                      "XDG_CURRENT_DESKTOP"});
  StartCompositor(TAMBOREL_GNOME_SHELL,
                  {"--headless", "--wayland", "--no-x11", "--unsafe-mode", "--mode=" + std::string(ModeName),
                   "--wayland-display=" + std::string(SocketName), "--virtual-monitor",
                   std::to_string(Options.Width) + "x" + std::to_string(Options.Height)},
                  Environment);
  Socket = SocketName;
}

void TGnomeSession::WaitUntilUp(const TGnomeSessionOptions &Options) {
  TWaylandSession::WaitUntilUp(
      [&](std::string &Step) {
        Step = "its announcement that it has started";
        if (!Readiness->Ready() || !std::filesystem::exists(RuntimeFolder() / SocketName))
          return false;
        Step = "its names on its bus and the end of its start";
        if (!Client)
          Client = std::make_unique<TGnomeShellClient>(BusAddress());
        return Client->StartedUp();
      },
      Options.StartTimeout, 100ms);
  SetScale(Options.Scale);
  Client->StartInput();
}

void TGnomeSession::SetScale(double Scale) {
  if (std::abs(Client->Monitor().Scale - Scale) > 1e-6)
    Client->SetScale(Scale);
  WaitForScale(Scale, 30s);
}

void TGnomeSession::WaitForScale(double Scale, TDuration Timeout) {
  std::optional<TGnomeMonitor> Now;
  if (!WaitFor(
          [&] {
            Now = Client->Monitor();
            return std::abs(Now->Scale - Scale) < 1e-6;
          },
          Timeout, 100ms))
    throw std::runtime_error("GNOME's monitor kept the scale " + std::to_string(Now->Scale) + " for " +
                             std::to_string(Scale));
  FScale = Scale;
  PointerUnit = Now->LogicalLayout ? Scale : 1;
}

TPicture TGnomeSession::Screenshot() { return Client->Screenshot(RuntimeFolder() / "shots/shot.png", 30s); }

void TGnomeSession::MovePointer(int X, int Y) {
  // The middle of the device pixel, in the stage's units. In a physical
  // layout mutter moves the pointer by a relative motion times the scale,
  // as it does a mouse's, so that it keeps its speed in logical pixels.
  Client->MovePointerTo((X + 0.5) / PointerUnit, (Y + 0.5) / PointerUnit, FScale / PointerUnit);
}

void TGnomeSession::Button(bool Down) { Client->Button(BTN_LEFT, Down); }
void TGnomeSession::SendKey(TKey Key, bool Down) { Client->Key(LinuxKeyCode(Key), Down); }
void TGnomeSession::CloseWindowOf(pid_t Pid) { Client->CloseWindowsOf(Pid); }

std::optional<TRect> TGnomeSession::FrameOf(pid_t Pid) {
  const std::optional<std::vector<double>> Frame = Client->FrameOf(Pid);
  if (!Frame)
    return std::nullopt;
  const auto Device = [&](double Units) { return static_cast<int>(std::lround(Units * PointerUnit)); };
  return TRect{Device((*Frame)[0]), Device((*Frame)[1]), Device((*Frame)[2]), Device((*Frame)[3])};
}

void TGnomeSession::SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) {
  switch (Sizing.Kind) {
  case TWindowSizing::Size: {
    // The frame is the title bar and the client area: it grows by what the
    // client area grows by. A user's resize (true), in the stage's units.
    std::ostringstream Action;
    Action << "(f => (b => w.move_resize_frame(true, f.x, f.y, f.width - b.width + " << Sizing.Width / PointerUnit
           << ", f.height - b.height + " << Sizing.Height / PointerUnit
           << "))(w.get_buffer_rect()))(w.get_frame_rect())";
    Client->OnWindowOf(Pid, Action.str());
    return;
  }
  // Both directions (Meta.MaximizeFlags.BOTH).
  case TWindowSizing::Maximise: Client->OnWindowOf(Pid, "w.maximize(3)"); return;
  case TWindowSizing::FullScreen: Client->OnWindowOf(Pid, "w.make_fullscreen()"); return;
  // Mutter's script has no call for tiling.
  case TWindowSizing::TileLeft: TDisplayServer::SizeWindowOf(Pid, Sizing); return;
  case TWindowSizing::Minimise: Client->OnWindowOf(Pid, "w.minimize()"); return;
  case TWindowSizing::Restore:
    Client->OnWindowOf(Pid, "(w.minimized && w.unminimize(), w.is_fullscreen() && w.unmake_fullscreen(), "
                            "w.get_maximized() && w.unmaximize(3))");
    return;
  }
}

std::optional<TWindowPlace> TGnomeSession::PlaceOfWindowOf(pid_t Pid) {
  std::string Numbers =
      Client->OnWindowOf(Pid, "[w.get_frame_rect(), w.get_buffer_rect()].map(r => [r.x, r.y, r.width, r.height])");
  std::replace_if(Numbers.begin(), Numbers.end(), [](char C) { return C == '[' || C == ']' || C == ','; }, ' ');
  std::istringstream In(Numbers);
  double R[8];
  for (double &Value : R)
    if (!(In >> Value))
      return std::nullopt;
  const auto Device = [&](double Units) { return static_cast<int>(std::lround(Units * PointerUnit)); };
  return TWindowPlace{{Device(R[0]), Device(R[1]), Device(R[2]), Device(R[3])},
                      {Device(R[4]), Device(R[5]), Device(R[6]), Device(R[7])}};
}

TRect TGnomeSession::WorkArea() {
  const std::vector<double> Area = Client->WorkArea();
  const auto Device = [&](double Units) { return static_cast<int>(std::lround(Units * PointerUnit)); };
  return {Device(Area[0]), Device(Area[1]), Device(Area[2]), Device(Area[3])};
}

std::vector<pid_t> TGnomeSession::Stop() {
  Client.reset();
  std::vector<pid_t> Left = TWaylandSession::Stop();
  Readiness.reset();
  return Left;
}
