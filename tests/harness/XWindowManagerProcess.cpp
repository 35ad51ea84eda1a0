#include "XWindowManagerProcess.h"

#include <signal.h>

#include <stdexcept>

TXWindowManagerProcess::TXWindowManagerProcess(const TXWindowManager &Which, const std::string &Display,
                                               TXSession &Session, TDuration Timeout) {
  TProcessOptions Launch;
  Launch.Display = Display;
  if (Which.OnSessionBus) {
    Bus = std::make_unique<TSessionBus>(Display, Timeout);
    // Its settings and caches in the bus's folder, none of the person's;
    // no compositing, there being no graphics card to do it with.
    const std::filesystem::path Folder = Bus->RuntimeFolder();
    Launch.Environment = Bus->Environment();
    Launch.Environment.insert(Launch.Environment.end(),
                              {"XDG_CONFIG_HOME=" + (Folder / "config").string(),
                               "XDG_CACHE_HOME=" + (Folder / "cache").string(),
                               "XDG_DATA_HOME=" + (Folder / "data").string(), "KWIN_COMPOSE=N",
                               "LIBGL_ALWAYS_SOFTWARE=1", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                               // No crash handler, which would start KWin again outside the test's reach.
                               "KDE_DEBUG=1"});
  }
  Manager = std::make_unique<TProcess>(
      Which.Command.front(), std::vector<std::string>(Which.Command.begin() + 1, Which.Command.end()), Launch);
  Session.SearchFrames(true);
  // Up, and handling requests: a window shown while it is still starting
  // may wait, unmanaged, for the next event that reaches it.
  if (!Session.WaitForWindowManager(Timeout, [&] { return !Manager->Running(); })) {
    const std::string Printed = Log();
    Stop();
    throw std::runtime_error(Which.Name + " did not come up; it printed:\n" + Printed);
  }
}

TXWindowManagerProcess::~TXWindowManagerProcess() { Stop(); }

std::vector<pid_t> TXWindowManagerProcess::Stop() {
  if (Manager)
    Manager->Stop(SIGTERM);
  std::vector<pid_t> Left;
  if (Bus)
    Left = Bus->Stop();
  Bus.reset();
  return Left;
}
