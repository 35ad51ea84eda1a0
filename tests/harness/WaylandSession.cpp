/*
 * Runs one compositor process from its private folder to its removal, for the classes derived from
 * it. Prepare makes the folder and the optional bus, StartCompositor launches the process, and
 * WaitUntilUp polls it until the derived class's check holds. Both environment lists are built
 * from that folder and bus, so Prepare has to come first. Stop undoes it all in reverse and keeps
 * the output for Log.
 */
#include "WaylandSession.h"

#include "PrivateFolder.h"

#include <signal.h>

#include <stdexcept>
#include <utility>

TWaylandSession::TWaylandSession(std::string Name, double Scale, TEnding Ending)
    : FScale(Scale), Name(std::move(Name)), Ending(Ending) {}

// By now the derived part is gone, so a derived class's own Stop can't be reached from here; one
// that holds more must end it in its own destructor.
TWaylandSession::~TWaylandSession() { TWaylandSession::Stop(); }

void TWaylandSession::StartOrStop(const std::function<void()> &Steps) {
  try {
    Steps();
  } catch (...) {
    // Stop runs again from the base's destructor; it then finds neither compositor nor bus and
    // only calls RemoveFolder once more.
    Stop();
    throw;
  }
}

void TWaylandSession::Prepare(const std::string &Prefix, bool WithBus, TDuration Timeout) {
  // Overwrites the path of an earlier folder, hence the Stop needed between two calls.
  Folder = MakePrivateFolder(Prefix);
  for (const char *Sub : {"config", "cache", "data", "state"})
    std::filesystem::create_directory(Folder / Sub);
  if (WithBus)
    Bus = std::make_unique<TSessionBus>("", Timeout);
}

// An entry without "=" takes the variable out of the environment.
std::vector<std::string> TWaylandSession::CompositorEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + Folder.string(),
          "HOME=" + Folder.string(),
          "XDG_CONFIG_HOME=" + (Folder / "config").string(),
          "XDG_CACHE_HOME=" + (Folder / "cache").string(),
          "XDG_DATA_HOME=" + (Folder / "data").string(),
          "XDG_STATE_HOME=" + (Folder / "state").string(),
          Bus ? "DBUS_SESSION_BUS_ADDRESS=" + Bus->Address() : "DBUS_SESSION_BUS_ADDRESS",
          "NO_AT_BRIDGE=1",
          "DISPLAY",
          "WAYLAND_DISPLAY",
          "WAYLAND_SOCKET",
          "XAUTHORITY",
          "XDG_SESSION_TYPE"};
}

void TWaylandSession::StartCompositor(const std::string &Executable, const std::vector<std::string> &Arguments,
                                      const std::vector<std::string> &Environment) {
  TProcessOptions Launch;
  Launch.Environment = Environment;
  Launch.NewProcessGroup = true;
  Compositor = std::make_unique<TProcess>(Executable, Arguments, Launch);
}

void TWaylandSession::WaitUntilUp(const std::function<bool(std::string &Step)> &Up, TDuration Timeout,
                                  TDuration Every) {
  std::string Step = "its start";
  // An ended compositor also ends the wait, so Ready may be true for a dead one; that is why
  // Running is checked before Ready.
  const bool Ready = WaitFor([&] { return !Compositor->Running() || Up(Step); }, Timeout, Every);
  if (!Compositor->Running())
    throw std::runtime_error(Name + " ended, exit status " + std::to_string(Compositor->ExitStatus().value_or(-1)) +
                             ", while the tests waited for " + Step + "; it printed:\n" + Log());
  if (!Ready)
    throw std::runtime_error(Name + ": timed out after " + std::to_string(Timeout.count()) + " ms waiting for " + Step +
                             "; it printed:\n" + Log());
}

std::vector<std::string> TWaylandSession::Environment() const {
  std::vector<std::string> Variables{"XDG_RUNTIME_DIR=" + Folder.string(), "WAYLAND_DISPLAY=" + Socket,
                                     XDisplay().empty() ? "DISPLAY" : "DISPLAY=" + XDisplay(), "XDG_SESSION_TYPE"};
  if (Bus)
    Variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + Bus->Address());
  return Variables;
}

std::string TWaylandSession::Log() const {
  return Compositor ? Compositor->Stdout() + Compositor->Stderr() : FLog;
}

std::vector<pid_t> TWaylandSession::Stop() {
  std::vector<pid_t> Left;
  if (Compositor) {
    // What the compositor started, found before it goes: orphans are no
    // longer found under it.
    const std::vector<pid_t> Under = Compositor->Running() ? DescendantsOf(Compositor->Pid()) : std::vector<pid_t>{};
    // Compositor->Stop leaves the object in place: the group kill and the output below still need
    // it.
    if (Ending == TEnding::Asked)
      Compositor->Stop(SIGTERM, 10s);
    // Reaches the group even when the compositor has already ended and Under is empty; KillAll
    // then takes descendants that moved to another group.
    Compositor->StopGroup(SIGKILL, 10s);
    FLog = Compositor->Stdout() + Compositor->Stderr();
    Left = KillAll(Under);
    Compositor.reset();
  }
  if (Bus) {
    const std::vector<pid_t> BusLeft = Bus->Stop();
    Left.insert(Left.end(), BusLeft.begin(), BusLeft.end());
    Bus.reset();
  }
  // Last, since the compositor and its clients use the folder while they run.
  RemoveFolder(Folder);
  return Left;
}
