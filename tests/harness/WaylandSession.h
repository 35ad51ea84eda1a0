#pragma once
// What every Wayland compositor of the tests shares (KWin, GNOME Shell,
// sway, weston): a private folder that is its runtime folder and its home,
// with its settings, cache, data and state in folders of their own under
// it; the compositor, leading a process group of its own; a D-Bus session
// bus of its own where the compositor wants one (SessionBus.h); and the end
// of all of it. Each compositor's class adds what is particular to it: its
// settings and command line, the signs that it is up, its screenshots and
// its input.

#include "DisplayServer.h"
#include "Process.h"
#include "SessionBus.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWaylandSession : public TDisplayServer {
public:
  ~TWaylandSession() override;
  TWaylandSession(const TWaylandSession &) = delete;
  TWaylandSession &operator=(const TWaylandSession &) = delete;

  // The runtime folder (XDG_RUNTIME_DIR), mode 0700, which holds the Wayland
  // socket; it goes with the session.
  const std::filesystem::path &RuntimeFolder() const { return Folder; }
  // The Wayland socket, as WAYLAND_DISPLAY names it: its name in
  // RuntimeFolder, or its path.
  const std::string &WaylandDisplay() const { return Socket; }
  // The session bus's address, for DBUS_SESSION_BUS_ADDRESS; empty for a
  // compositor that runs without one.
  std::string BusAddress() const { return Bus ? Bus->Address() : std::string(); }
  // The variables a program in this session needs: the runtime folder, the
  // Wayland socket, the bus where there is one, and the X display where
  // there is one (DISPLAY unset where not).
  std::vector<std::string> Environment() const override;
  double Scale() const override { return FScale; }
  // What the compositor, and what it started, printed.
  std::string Log() const override;

  // Whether the compositor still runs, and its process.
  bool Running() { return Compositor && Compositor->Running(); }
  pid_t CompositorPid() const { return Compositor->Pid(); }
  // Ends the compositor, what it started and the bus, and removes the
  // folder; returns the processes of the session still there afterwards
  // (none, when all went). A class that holds more of the session ends that
  // too.
  virtual std::vector<pid_t> Stop();

protected:
  // How the compositor ends: asked (SIGTERM to it alone, up to 10 s, as one
  // that takes down what it started itself wants), or killed at once; what
  // is left of its process group and what it started is killed afterwards.
  enum class TEnding { Asked, Killed };
  // Name: the compositor's, for messages.
  TWaylandSession(std::string Name, double Scale, TEnding Ending);

  // Runs the constructor's steps; when one throws, ends what came up (Stop,
  // the derived class's) and passes the error on: the destructor does not
  // run for an object whose constructor threw.
  void StartOrStop(const std::function<void()> &Steps);
  // Makes the folder, <temporary folder>/<Prefix>-XXXXXX, and with WithBus
  // the session bus (within Timeout); again after a Stop.
  void Prepare(const std::string &Prefix, bool WithBus, TDuration Timeout);
  // What the compositor itself runs with: the folder as its runtime folder
  // and home, its XDG folders there, the bus (or none), no accessibility
  // bridge, and none of the desktop's own DISPLAY, Wayland socket,
  // XAUTHORITY or session type.
  std::vector<std::string> CompositorEnvironment() const;
  // Starts the compositor, leading a process group of its own; Environment
  // as TProcessOptions takes it.
  void StartCompositor(const std::string &Executable, const std::vector<std::string> &Arguments,
                       const std::vector<std::string> &Environment);
  // Looks every Every until Up holds; Up names in Step what it waits for
  // now ("its start" until it says). Throws, naming that and with what the
  // compositor printed, when the compositor ends first or Timeout passes.
  void WaitUntilUp(const std::function<bool(std::string &Step)> &Up, TDuration Timeout, TDuration Every);

  double FScale;
  std::string Socket; // WAYLAND_DISPLAY, once the compositor has one

private:
  std::string Name;
  TEnding Ending;
  std::filesystem::path Folder;
  std::unique_ptr<TSessionBus> Bus;
  std::unique_ptr<TProcess> Compositor;
  std::string FLog; // what the compositor printed, once it has gone
};
