#pragma once
// A D-Bus session bus of the test's own, as a desktop session has one: the
// standard session configuration, so services start on demand (the
// accessibility bus's launcher, its registry), each with the test's X
// display, which the accessibility bus also publishes its address on. The
// daemon leads a process group of its own, which what it starts stays in;
// those and whatever is under the daemon are found through /proc, and all
// of it goes with the bus.

#include "Process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TSessionBus {
public:
  // Starts the daemon for Display; returns once it listens. Throws when it
  // does not within Timeout.
  explicit TSessionBus(const std::string &Display, TDuration Timeout = 60s);
  ~TSessionBus();
  TSessionBus(const TSessionBus &) = delete;
  TSessionBus &operator=(const TSessionBus &) = delete;

  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string &Address() const { return FAddress; }
  // The session's own folder: its XDG_RUNTIME_DIR, removed with the bus.
  const std::filesystem::path &RuntimeFolder() const { return Folder; }
  // The variables a program on this session needs.
  std::vector<std::string> Environment() const;
  // Turns accessibility on or off for the session as a desktop's switch
  // does: org.a11y.Status.IsEnabled, on the accessibility bus's launcher,
  // which the call starts when it is not running (with gdbus). Throws when
  // it fails or does not answer within Timeout.
  void SetAccessibility(bool On, TDuration Timeout = 60s);
  // Ends the accessibility bus (its dbus-daemon) or its launcher with
  // Signal, as a crash or a restart of the session's services does, and
  // waits until both have gone (the registry that was on the bus stays,
  // on none, until the session ends).
  // Throws when the one to end is not running, or they are still there
  // after Timeout.
  enum class TAccessibilityPart { Bus, Launcher };
  void EndAccessibilityBus(TAccessibilityPart Which, int Signal, TDuration Timeout = 60s);
  // The daemon and every process of its session, now.
  std::vector<pid_t> Processes() const;
  // Ends them all and removes the bus's folder; returns those of them still
  // there afterwards (none, when all went).
  std::vector<pid_t> Stop();
  std::string Log() const;

private:
  std::filesystem::path Folder;
  std::unique_ptr<TProcess> Daemon;
  std::string FAddress;
};

// Pid's children, their children and so on, found through /proc, now.
std::vector<pid_t> DescendantsOf(pid_t Pid);
// Whether Pid still runs: a zombie waiting for a parent that never reaps it
// (init in some containers) has ended.
bool StillRuns(pid_t Pid);
// Kills each of Pids and waits up to 10 s for them to be gone; returns
// those still running then.
std::vector<pid_t> KillAll(const std::vector<pid_t> &Pids);
