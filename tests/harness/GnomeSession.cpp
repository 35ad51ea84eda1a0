#include "GnomeSession.h"

#include "GnomeShellClient.h"
#include "PrivateFolder.h"
#include "ReadinessSocket.h"

#include <linux/input-event-codes.h>
#include <signal.h>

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

TGnomeSession::TGnomeSession(const TGnomeSessionOptions &Options) : FScale(Options.Scale) {
  // On a busy machine the shell now and then never ends its start (its
  // names on the bus, its start-up script): a shell that did not come up is
  // ended and a new one, in a new folder, started once more. The program
  // under test has not run yet, so nothing of its is hidden by it. The
  // destructor does not run for an object whose constructor threw: whatever
  // came up goes here.
  for (int Attempt = 1;; ++Attempt) {
    try {
      PrepareFolder(Options);
      Bus = std::make_unique<TSessionBus>("", Options.StartTimeout);
      StartShell(Options);
      WaitUntilUp(Options);
      return;
    } catch (const std::runtime_error &Error) {
      Stop();
      if (Attempt == 2)
        throw std::runtime_error(std::string(Error.what()) + "\n(the second shell; the first did not come up either)");
      std::cerr << "GNOME Shell did not come up, starting another: " << Error.what() << "\n";
    } catch (...) {
      Stop();
      throw;
    }
  }
}

TGnomeSession::~TGnomeSession() { Stop(); }

void TGnomeSession::PrepareFolder(const TGnomeSessionOptions &Options) {
  Folder = MakePrivateFolder("tamborel-gnome");
  for (const char *Sub : {"config/glib-2.0/settings", "cache", "data", "state", "share/gnome-shell/modes", "shots"})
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
  const char *DataDirs = std::getenv("XDG_DATA_DIRS");
  TProcessOptions Launch;
  Launch.Environment = {"XDG_RUNTIME_DIR=" + Folder.string(),
                        "HOME=" + Folder.string(),
                        "XDG_CONFIG_HOME=" + (Folder / "config").string(),
                        "XDG_CACHE_HOME=" + (Folder / "cache").string(),
                        "XDG_DATA_HOME=" + (Folder / "data").string(),
                        "XDG_STATE_HOME=" + (Folder / "state").string(),
                        "XDG_DATA_DIRS=" + (Folder / "share").string() + ":" +
                            (DataDirs && *DataDirs ? DataDirs : "/usr/local/share:/usr/share"),
                        "GSETTINGS_BACKEND=keyfile",
                        "DBUS_SESSION_BUS_ADDRESS=" + Bus->Address(),
                        "DBUS_SYSTEM_BUS_ADDRESS=" + Bus->Address(),
                        Readiness->Variable(),
                        "NO_AT_BRIDGE=1",
                        "DISPLAY",
                        "WAYLAND_DISPLAY",
                        "WAYLAND_SOCKET",
                        "XAUTHORITY",
                        "XDG_SESSION_TYPE",
                        "XDG_CURRENT_DESKTOP"};
  Launch.NewProcessGroup = true;
  Shell = std::make_unique<TProcess>(
      TAMBOREL_GNOME_SHELL,
      std::vector<std::string>{"--headless", "--wayland", "--no-x11", "--unsafe-mode", "--mode=" + std::string(ModeName),
                               "--wayland-display=" + std::string(SocketName), "--virtual-monitor",
                               std::to_string(Options.Width) + "x" + std::to_string(Options.Height)},
      Launch);
}

void TGnomeSession::WaitUntilUp(const TGnomeSessionOptions &Options) {
  std::string Step = "the shell's announcement that it has started";
  const auto Up = [&] {
    if (!Shell->Running())
      return true;
    if (!Readiness->Ready() || !std::filesystem::exists(Folder / SocketName))
      return false;
    Step = "the shell's names on its bus and the end of its start";
    if (!Client)
      Client = std::make_unique<TGnomeShellClient>(Bus->Address());
    return Client->StartedUp();
  };
  const bool Ready = WaitFor(Up, Options.StartTimeout, 100ms);
  if (!Shell->Running())
    throw std::runtime_error("GNOME Shell ended, exit status " + std::to_string(Shell->ExitStatus().value_or(-1)) +
                             ", before " + Step + "; it printed:\n" + Log());
  if (!Ready)
    throw std::runtime_error("timed out waiting for " + Step + "; GNOME Shell printed:\n" + Log());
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

std::vector<std::string> TGnomeSession::Environment() const {
  return {"XDG_RUNTIME_DIR=" + Folder.string(), "WAYLAND_DISPLAY=" + std::string(SocketName),
          "DBUS_SESSION_BUS_ADDRESS=" + Bus->Address(), "DISPLAY", "XDG_SESSION_TYPE"};
}

TPicture TGnomeSession::Screenshot() { return Client->Screenshot(Folder / "shots/shot.png", 30s); }

void TGnomeSession::MovePointer(int X, int Y) {
  // The middle of the device pixel, in the stage's units. In a physical
  // layout mutter moves the pointer by a relative motion times the scale,
  // as it does a mouse's, so that it keeps its speed in logical pixels.
  Client->MovePointerTo((X + 0.5) / PointerUnit, (Y + 0.5) / PointerUnit, FScale / PointerUnit);
}

void TGnomeSession::Press() { Client->Button(BTN_LEFT, true); }
void TGnomeSession::Release() { Client->Button(BTN_LEFT, false); }
void TGnomeSession::KeyDown(TKey Key) { Client->Key(LinuxKeyCode(Key), true); }
void TGnomeSession::KeyUp(TKey Key) { Client->Key(LinuxKeyCode(Key), false); }
void TGnomeSession::CloseWindowOf(pid_t Pid) { Client->CloseWindowsOf(Pid); }

std::optional<TRect> TGnomeSession::FrameOf(pid_t Pid) {
  const std::optional<std::vector<double>> Frame = Client->FrameOf(Pid);
  if (!Frame)
    return std::nullopt;
  const auto Device = [&](double Units) { return static_cast<int>(std::lround(Units * PointerUnit)); };
  return TRect{Device((*Frame)[0]), Device((*Frame)[1]), Device((*Frame)[2]), Device((*Frame)[3])};
}

void TGnomeSession::ResizeWindowOf(pid_t Pid, int Width, int Height) {
  // The frame is the title bar and the client area: it grows by what the
  // client area grows by. A user's resize (true), in the stage's units.
  std::ostringstream Action;
  Action << "(f => (b => w.move_resize_frame(true, f.x, f.y, f.width - b.width + " << Width / PointerUnit
         << ", f.height - b.height + " << Height / PointerUnit << "))(w.get_buffer_rect()))(w.get_frame_rect())";
  Client->OnWindowOf(Pid, Action.str());
}

// Both directions (Meta.MaximizeFlags.BOTH).
void TGnomeSession::MaximiseWindowOf(pid_t Pid) { Client->OnWindowOf(Pid, "w.maximize(3)"); }
void TGnomeSession::FullScreenWindowOf(pid_t Pid) { Client->OnWindowOf(Pid, "w.make_fullscreen()"); }
void TGnomeSession::RestoreWindowOf(pid_t Pid) {
  Client->OnWindowOf(Pid, "(w.is_fullscreen() && w.unmake_fullscreen(), w.get_maximized() && w.unmaximize(3))");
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

std::string TGnomeSession::Log() const { return Shell ? Shell->Stdout() + Shell->Stderr() : FLog; }

std::vector<pid_t> TGnomeSession::Stop() {
  std::vector<pid_t> Left;
  Client.reset();
  if (Shell) {
    // What the shell started, found before it goes: orphans are no longer
    // found under it. The shell keeps nothing outside the folder, so it is
    // not asked first.
    const std::vector<pid_t> Under = Shell->Running() ? DescendantsOf(Shell->Pid()) : std::vector<pid_t>{};
    Shell->StopGroup(SIGKILL, 10s);
    FLog = Shell->Stdout() + Shell->Stderr();
    Left = KillAll(Under);
    Shell.reset();
  }
  Readiness.reset();
  if (Bus) {
    const std::vector<pid_t> BusLeft = Bus->Stop();
    Left.insert(Left.end(), BusLeft.begin(), BusLeft.end());
    Bus.reset();
  }
  if (!Folder.empty()) {
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
    Folder.clear();
  }
  return Left;
}
