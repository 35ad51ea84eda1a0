#include "KWinSession.h"

#include "KWinClient.h"
#include "KWinScripts.h"

#include <X11/Xlib.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The socket's name; it lives in the session's own folder, so no other
// session's can clash with it.
constexpr const char *SocketName = "wayland-tamborel";

// A script's window w made the active one: KWin 6 names it activeWindow, 5
// activeClient. Quick tiling acts on the active window.
const std::string ActivateWindow = "if ('activeWindow' in workspace) workspace.activeWindow = w;\n"
                                   "else workspace.activeClient = w;\n";

// The first line of the file at Path; empty when there is none yet.
std::string FirstLine(const std::filesystem::path &Path) {
  std::ifstream In(Path);
  std::string Line;
  std::getline(In, Line);
  return Line;
}

// Whether the X server of Display takes a connection now.
bool XAnswers(const std::string &Display) {
  ::Display *X = XOpenDisplay(Display.c_str());
  if (X)
    XCloseDisplay(X);
  return X != nullptr;
}

// The one viewable top-level window on Host, KWin's output; 0 while there
// is none.
unsigned long ShownWindow(TXSession &Host) {
  for (const unsigned long Window : Host.TopLevelWindows())
    if (const std::optional<TWindowInfo> About = Host.Info(Window); About && About->Viewable)
      return Window;
  return 0;
}

} // namespace

TKWinSession::TKWinSession(const TKWinSessionOptions &Options)
    : TWaylandSession("KWin", Options.Scale, TEnding::Asked) {
  StartOrStop([&] {
    PrepareFolder(Options);
    StartHost(Options);
    StartKWin(Options);
    WaitUntilUp(Options);
  });
}

TKWinSession::~TKWinSession() { Stop(); }

void TKWinSession::PrepareFolder(const TKWinSessionOptions &Options) {
  Prepare("tamborel-kwin", true, Options.StartTimeout);
  const std::filesystem::path &Folder = RuntimeFolder();
  std::filesystem::copy_file(Options.Executable.empty() ? std::string(TAMBOREL_KWIN_WAYLAND) : Options.Executable,
                             Folder / "kwin_wayland");
  // KWin runs this once its Wayland socket is up and, when asked for,
  // XWayland has started: it tells the X display KWin gave XWayland, and
  // that the session is ready. Written under another name first, so a
  // half-written file is never read.
  const std::filesystem::path Announce = Folder / "announce";
  std::ofstream(Announce) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display.new\" &&\n"
                             "  mv \"$XDG_RUNTIME_DIR/display.new\" \"$XDG_RUNTIME_DIR/display\"\n";
  std::filesystem::permissions(Announce, std::filesystem::perms::owner_all);
  // X programs drawn at the X server's size and enlarged by KWin on a
  // scaled output, as KWin 5 always does; KWin 6 would otherwise hand them
  // the output's device pixels to scale themselves.
  std::ofstream(Folder / "config" / "kdeglobals") << "[KScreen]\n"
                                                     "XwaylandClientsScale=false\n";
  // Maximised windows without their title bar, a setting of KWin's desktop:
  // at a scale of 1.5 the title bar is 56 device pixels, and KWin gives a
  // maximised window below it the rest of the output's logical height, a
  // size of no whole number of device pixels, which it shows resampled.
  std::ofstream(Folder / "config" / "kwinrc") << "[Windows]\n"
                                                 "BorderlessMaximizedWindows=true\n";
}

void TKWinSession::StartHost(const TKWinSessionOptions &Options) {
  // A screen the size of the output's window, which KWin makes its logical
  // size times the scale, rounded, in device pixels.
  TXServerOptions Screen;
  Screen.Width = static_cast<int>(std::lround(Options.Width * Options.Scale));
  Screen.Height = static_cast<int>(std::lround(Options.Height * Options.Scale));
  Screen.StartTimeout = Options.StartTimeout;
  Host = std::make_unique<TXServer>(Screen);
  HostView = std::make_unique<TXSession>(Host->DisplayName(), Options.StartTimeout);
}

void TKWinSession::StartKWin(const TKWinSessionOptions &Options) {
  std::ostringstream Scale;
  Scale << Options.Scale;
  std::vector<std::string> Arguments{"--x11-display", Host->DisplayName(),
                                     "--width",       std::to_string(Options.Width),
                                     "--height",      std::to_string(Options.Height),
                                     "--scale",       Scale.str(),
                                     "--socket",      SocketName,
                                     // Nothing of a desktop that the tests do not use; the
                                     // global shortcuts they do (Alt+F4 closes a window).
                                     "--no-lockscreen", "--no-kactivities"};
  if (Options.XWayland)
    Arguments.push_back("--xwayland");
  Arguments.push_back((RuntimeFolder() / "announce").string());
  // Fake input without the dialog that asks the user; composing with
  // QPainter (see KWinSession.h) without first trying OpenGL; no crash
  // handler, which would start KWin again outside the session's process
  // group.
  std::vector<std::string> Environment = CompositorEnvironment();
  Environment.insert(Environment.end(), {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "KWIN_COMPOSE=Q", "KDE_DEBUG=1",
                                         // What the tests' scripts print (KWinScripts.h).
                                         "QT_LOGGING_RULES=js.debug=true;kwin_scripting.debug=true",
                                         "QT_QPA_PLATFORM", "KDE_FULL_SESSION"});
  StartCompositor((RuntimeFolder() / "kwin_wayland").string(), Arguments, Environment);
  Socket = SocketName;
}

void TKWinSession::WaitUntilUp(const TKWinSessionOptions &Options) {
  TWaylandSession::WaitUntilUp(
      [&](std::string &Step) {
        if (!std::filesystem::exists(RuntimeFolder() / "display"))
          return false;
        Step = "our client's globals";
        if (!Client) {
          if (!(Client = TKWinClient::Connect(RuntimeFolder() / Socket)))
            return false;
          // KWin 6 gives an output on X11 the window's size but not the scale
          // it was told: the output's settings give it, on every release alike.
          Client->SetScale(Options.Scale);
        }
        if (Options.XWayland) {
          Step = "XWayland";
          const std::string Display = FirstLine(RuntimeFolder() / "display");
          if (Display.empty())
            throw std::runtime_error("KWin started the session without XWayland; it printed:\n" + Log());
          if (!XAnswers(Display))
            return false;
          FXDisplay = Display;
        }
        Step = "the output's window";
        return (OutputWindow = ShownWindow(*HostView)) != 0;
      },
      Options.StartTimeout, 100ms);
}

TPicture TKWinSession::Screenshot() {
  std::optional<TPicture> Shot = HostView->Screenshot(OutputWindow);
  if (!Shot)
    throw std::runtime_error("no picture of KWin's output from its Xvfb, X error " +
                             std::to_string(HostView->LastError()) + "; KWin printed:\n" + Log());
  return std::move(*Shot);
}

void TKWinSession::MovePointer(int X, int Y) {
  // Fake input places the pointer in logical units: the middle of the
  // device pixel.
  Client->MovePointer((X + 0.5) / FScale, (Y + 0.5) / FScale);
}

void TKWinSession::Button(bool Down) { Client->Button(BTN_LEFT, Down); }
void TKWinSession::SendKey(TKey Key, bool Down) { Client->Key(LinuxKeyCode(Key), Down); }
void TKWinSession::Finger(const TFinger &Event) {
  switch (Event.Kind) {
  case TFinger::Down:
  case TFinger::Move:
    Client->Touch(Event.Id, Event.Kind == TFinger::Down, (Event.X + 0.5) / FScale, (Event.Y + 0.5) / FScale);
    return;
  case TFinger::Up: Client->TouchUp(Event.Id); return;
  case TFinger::Cancel: Client->TouchCancel(); return;
  }
}

void TKWinSession::CloseWindowOf(pid_t Pid) { Client->CloseWindowOf(Pid); }

void TKWinSession::SetScale(double Scale) {
  Client->SetScale(Scale);
  FScale = Scale;
}

TKWinScripts &TKWinSession::Scripting() {
  if (!Scripts)
    Scripts = std::make_unique<TKWinScripts>(BusAddress(), RuntimeFolder(), [this] { return TWaylandSession::Log(); });
  return *Scripts;
}

std::string TKWinSession::RunOn(pid_t Pid, const std::string &Body) {
  const std::string Answer = Scripting().RunOn(Pid, Body + "\nanswer('done');");
  if (Answer == "none")
    throw std::runtime_error("KWin has no window of process " + std::to_string(Pid));
  return Answer;
}

void TKWinSession::Resize(pid_t Pid, int Width, int Height) {
  if (!FXDisplay.empty()) {
    // KWin's account of an X window's surface is its frame's.
    if (!XView) {
      XView = std::make_unique<TXSession>(FXDisplay);
      XView->SearchFrames(true);
    }
    const std::optional<unsigned long> Window = XView->FindWindow("Tamborel");
    if (!Window)
      throw std::runtime_error("no window \"Tamborel\" on XWayland");
    XView->ResizeWindow(*Window, Width, Height);
    return;
  }
  // The frame's size is the client area's and the frame's sides; the client
  // area is the surface's, in logical pixels.
  std::ostringstream Body;
  Body << "var f = w.frameGeometry, b = w.bufferGeometry;\n"
       << "w.frameGeometry = {x: f.x, y: f.y, width: " << Width / FScale << " + f.width - b.width, height: "
       << Height / FScale << " + f.height - b.height};";
  RunOn(Pid, Body.str());
}

void TKWinSession::SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) {
  switch (Sizing.Kind) {
  case TWindowSizing::Size: Resize(Pid, Sizing.Width, Sizing.Height); return;
  case TWindowSizing::Maximise: RunOn(Pid, "w.setMaximize(true, true);"); return;
  case TWindowSizing::FullScreen: RunOn(Pid, "w.fullScreen = true;"); return;
  case TWindowSizing::TileLeft: {
    // At a fractional scale the title bar leaves a tiled client area a
    // height that is no whole number of device pixels, as when maximised:
    // tiled without the frame there, it is whole.
    TiledBorderless = FXDisplay.empty() && FScale != std::floor(FScale);
    // Super+Left's own action.
    RunOn(Pid, (TiledBorderless ? "w.noBorder = true;\n" : "") + ActivateWindow +
                   "workspace.slotWindowQuickTileLeft();");
    Tiled = true;
    return;
  }
  case TWindowSizing::Minimise: RunOn(Pid, "w.minimized = true;"); return;
  case TWindowSizing::Restore:
    // Shown again as a task bar's entry does it: made the active window.
    RunOn(Pid, "if (w.minimized) {\nw.minimized = false;\n" + ActivateWindow +
                   "}\nw.fullScreen = false; w.setMaximize(false, false);");
    if (Tiled) {
      // KWin 6 untiles a window given no tile; 5, which has no tiles for
      // scripts, when the same quick tile comes again. Either takes it back
      // to its size before.
      RunOn(Pid, "if (w.tile) w.tile = null;\nelse {\n" + ActivateWindow + "workspace.slotWindowQuickTileLeft();\n}" +
                     (TiledBorderless ? "\nw.noBorder = false;" : ""));
      Tiled = TiledBorderless = false;
    }
    return;
  }
}

std::optional<TWindowPlace> TKWinSession::PlaceOfWindowOf(pid_t Pid) {
  if (!FXDisplay.empty())
    throw TCannot("XWayland has the place of an X window");
  const std::string Answer = Scripting().RunOn(Pid, "var f = w.frameGeometry, b = w.bufferGeometry;\n"
                                                    "answer(f.x, f.y, f.width, f.height, b.x, b.y, b.width, b.height);");
  std::istringstream In(Answer);
  double Read[8];
  for (double &Value : Read)
    if (!(In >> Value))
      return std::nullopt;
  const auto Device = [this](double Logical) { return static_cast<int>(std::lround(Logical * FScale)); };
  return TWindowPlace{{Device(Read[0]), Device(Read[1]), Device(Read[2]), Device(Read[3])},
                      {Device(Read[4]), Device(Read[5]), Device(Read[6]), Device(Read[7])}};
}

TRect TKWinSession::WorkArea() {
  const TPicture Output = Screenshot();
  return {0, 0, Output.Width, Output.Height};
}

std::optional<TClock::time_point> TKWinSession::WaitForWindowOf(pid_t Pid, TDuration Timeout) {
  return Client->WaitForWindowOf(Pid, Timeout);
}

std::string TKWinSession::Log() const { return TWaylandSession::Log() + (Host ? Host->Log() : HostLog); }

std::vector<pid_t> TKWinSession::Stop() {
  Scripts.reset();
  XView.reset();
  Client.reset();
  // Asked first, KWin takes XWayland down and removes its sockets and locks.
  std::vector<pid_t> Left = TWaylandSession::Stop();
  // KWin gone, its X server goes, reaped.
  HostView.reset();
  if (Host) {
    HostLog = Host->Log();
    Host.reset();
  }
  return Left;
}
