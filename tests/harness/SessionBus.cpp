#include "SessionBus.h"

#include "PrivateFolder.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Every process there is now: its parent and its process group.
struct TProcessEntry {
  pid_t Pid, Parent, Group;
};

std::vector<TProcessEntry> AllProcesses() {
  std::vector<TProcessEntry> All;
  std::error_code Error;
  for (const auto &Entry : std::filesystem::directory_iterator("/proc", Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.empty() || Name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    if (!std::getline(Stat, Line))
      continue;
    // pid (comm) state ppid pgrp ...: comm may hold spaces and parentheses.
    const std::size_t Close = Line.rfind(')');
    if (Close == std::string::npos)
      continue;
    std::istringstream Rest(Line.substr(Close + 1));
    char State;
    pid_t Parent, Group;
    if (Rest >> State >> Parent >> Group && State != 'Z')
      All.push_back({static_cast<pid_t>(std::stol(Name)), Parent, Group});
  }
  return All;
}

} // namespace

bool StillRuns(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line))
    return false;
  const std::size_t Close = Line.rfind(')');
  return Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] != 'Z';
}

std::vector<pid_t> KillAll(const std::vector<pid_t> &Pids) {
  for (const pid_t Pid : Pids)
    kill(Pid, SIGKILL);
  // Killed processes vanish once their parents reap them: ours by us, the
  // orphaned by init.
  WaitFor([&] { return std::none_of(Pids.begin(), Pids.end(), StillRuns); }, 10s);
  std::vector<pid_t> Left;
  std::copy_if(Pids.begin(), Pids.end(), std::back_inserter(Left), StillRuns);
  return Left;
}

std::vector<pid_t> DescendantsOf(pid_t Pid) {
  const std::vector<TProcessEntry> All = AllProcesses();
  std::vector<pid_t> Found, Next{Pid};
  while (!Next.empty()) {
    const pid_t Parent = Next.back();
    Next.pop_back();
    for (const TProcessEntry &Process : All)
      if (Process.Parent == Parent) {
        Found.push_back(Process.Pid);
        Next.push_back(Process.Pid);
      }
  }
  return Found;
}

namespace {

// The daemon's process group and everything under the daemon: the services
// it starts are orphaned at once (its helper that starts them exits), and
// stay in its group.
std::vector<pid_t> SessionOf(pid_t Daemon) {
  std::vector<pid_t> Found = DescendantsOf(Daemon);
  for (const TProcessEntry &Process : AllProcesses())
    if (Process.Group == Daemon && Process.Pid != Daemon &&
        std::find(Found.begin(), Found.end(), Process.Pid) == Found.end())
      Found.push_back(Process.Pid);
  return Found;
}

} // namespace

TSessionBus::TSessionBus(const std::string &Display, TDuration Timeout) {
  Folder = MakePrivateFolder("tamborel-bus");
  TProcessOptions Options;
  Options.Display = Display;
  // Its services' own files stay in the folder, and they read no settings
  // from the person's desktop (GSettings in memory starts no dconf service).
  Options.Environment = {"XDG_RUNTIME_DIR=" + Folder.string(), "GSETTINGS_BACKEND=memory",
                         "DBUS_SESSION_BUS_ADDRESS=", "NO_AT_BRIDGE=1"};
  Options.NewProcessGroup = true;
  Daemon = std::make_unique<TProcess>(
      "/usr/bin/dbus-daemon",
      std::vector<std::string>{"--session", "--nofork", "--print-address=1",
                               "--address=unix:path=" + (Folder / "bus").string()},
      Options);
  if (!WaitFor(
          [&] {
            const std::string Out = Daemon->Stdout();
            if (Out.find('\n') == std::string::npos)
              return !Daemon->Running();
            FAddress = Out.substr(0, Out.find('\n'));
            return true;
          },
          Timeout) ||
      FAddress.empty()) {
    const std::string Why = Log();
    Stop();
    throw std::runtime_error("the session bus did not start: " + Why);
  }
}

TSessionBus::~TSessionBus() { Stop(); }

std::vector<std::string> TSessionBus::Environment() const {
  return {"DBUS_SESSION_BUS_ADDRESS=" + FAddress, "XDG_RUNTIME_DIR=" + Folder.string()};
}

void TSessionBus::SetAccessibility(bool On, TDuration Timeout) {
  TProcessOptions Options;
  Options.Environment = {"DBUS_SESSION_BUS_ADDRESS=" + FAddress};
  TProcess Call(TAMBOREL_GDBUS,
                {"call", "--session", "--timeout", std::to_string(Timeout.count() / 1000 + 1), "--dest",
                 "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                 "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", On ? "<true>" : "<false>"},
                Options);
  const std::optional<int> Exit = Call.WaitForExit(Timeout);
  if (Exit != 0)
    throw std::runtime_error("setting org.a11y.Status.IsEnabled failed: " + Call.Stderr());
}

namespace {

// The program and arguments Pid runs with; empty once it has gone.
std::vector<std::string> CommandOf(pid_t Pid) {
  std::ifstream File("/proc/" + std::to_string(Pid) + "/cmdline");
  std::vector<std::string> Words;
  for (std::string Word; std::getline(File, Word, '\0');)
    Words.push_back(Word);
  return Words;
}

bool IsLauncher(const std::vector<std::string> &Command) {
  return !Command.empty() && std::filesystem::path(Command[0]).filename() == "at-spi-bus-launcher";
}

// The launcher's bus: a dbus-daemon with the accessibility configuration.
bool IsAccessibilityBus(const std::vector<std::string> &Command) {
  return !Command.empty() && std::filesystem::path(Command[0]).filename() == "dbus-daemon" &&
         std::any_of(Command.begin(), Command.end(),
                     [](const std::string &Word) { return Word.find("accessibility.conf") != std::string::npos; });
}

} // namespace

void TSessionBus::EndAccessibilityBus(TAccessibilityPart Which, int Signal, TDuration Timeout) {
  std::vector<pid_t> Parts;
  pid_t Target = -1;
  for (const pid_t Pid : Processes()) {
    const std::vector<std::string> Command = CommandOf(Pid);
    if (IsLauncher(Command) || IsAccessibilityBus(Command))
      Parts.push_back(Pid);
    if (Which == TAccessibilityPart::Launcher ? IsLauncher(Command) : IsAccessibilityBus(Command))
      Target = Pid;
  }
  if (Target < 0)
    throw std::runtime_error("no accessibility bus to end");
  kill(Target, Signal);
  if (!WaitFor([&] { return std::none_of(Parts.begin(), Parts.end(), StillRuns); }, Timeout))
    throw std::runtime_error("the accessibility bus's processes outlived it");
}

std::vector<pid_t> TSessionBus::Processes() const {
  std::vector<pid_t> All;
  if (Daemon && Daemon->Running()) {
    All.push_back(Daemon->Pid());
    const std::vector<pid_t> Under = SessionOf(Daemon->Pid());
    All.insert(All.end(), Under.begin(), Under.end());
  }
  return All;
}

std::vector<pid_t> TSessionBus::Stop() {
  std::vector<pid_t> Left;
  if (Daemon) {
    // Everything of the session is found before anything ends: a process
    // whose parent has gone is no longer found under it.
    const std::vector<pid_t> Under = Daemon->Running() ? SessionOf(Daemon->Pid()) : std::vector<pid_t>{};
    kill(-Daemon->Pid(), SIGKILL);
    Daemon->Stop(SIGKILL);
    Left = KillAll(Under);
    Daemon.reset();
  }
  RemoveFolder(Folder);
  return Left;
}

std::string TSessionBus::Log() const { return Daemon ? Daemon->Stdout() + Daemon->Stderr() : std::string(); }
