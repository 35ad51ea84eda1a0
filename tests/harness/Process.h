#pragma once
// Child processes of the tests and tools: any executable, its output kept,
// its end and its processor time known, and nothing left running.
//
// Failures to start something throw std::runtime_error; what may fail in
// the course of a run (a wait that runs out) says so in its return value.

#include "Wait.h"

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct TProcessOptions {
  std::string Display;                  // DISPLAY for the child; empty keeps ours
  std::vector<std::string> Environment; // more NAME=VALUE, replacing ours of the same name (the last of one name holds); NAME: none
  int InheritFd = -1;                   // one descriptor of ours the child keeps across exec
  bool NewProcessGroup = false;         // the child leads a process group of its own
};

// A child process: any executable, our environment with DISPLAY and the
// extra variables set, stdin from /dev/null, stdout and stderr in temporary
// files. It dies with this process (PR_SET_PDEATHSIG), so nothing outlives a
// test binary that is killed; the destructor kills it and reaps it.
class TProcess {
public:
  // Throws when the fork or the exec fails (for instance, no such file).
  TProcess(const std::string &Executable, const std::vector<std::string> &Arguments,
           const TProcessOptions &Options = {});
  ~TProcess();
  TProcess(const TProcess &) = delete;
  TProcess &operator=(const TProcess &) = delete;

  // The child's pid; it stays valid (as a number) after the child is reaped.
  pid_t Pid() const { return ChildPid; }
  // When exec succeeded: the start of the child's own run, for timings.
  TClock::time_point ExecTime() const { return Executed; }

  // Reaps the child if it has ended; true while it runs.
  bool Running();
  // The child's exit code, or 128 + the signal that ended it, once it has
  // ended within Timeout (zero: just a look).
  std::optional<int> WaitForExit(TDuration Timeout);
  // The same, already known: the child has been reaped.
  std::optional<int> ExitStatus() const { return Exit; }
  // The CPU time (user and system) the child used in all, every thread
  // counted, once it has been reaped.
  std::optional<std::chrono::nanoseconds> CpuTime() const { return Cpu; }
  // Sends Signal, unless the child has been reaped.
  void Kill(int Signal);
  // Signal, then SIGKILL when the child is still there after Grace; reaps it.
  void Stop(int Signal, TDuration Grace = 5s);
  // The same for the whole process group a child of NewProcessGroup leads:
  // Signal to the group, SIGKILL to what is left of it after Grace.
  void StopGroup(int Signal, TDuration Grace = 5s);

  // All the child has written so far.
  std::string Stdout() const;
  std::string Stderr() const;

private:
  pid_t ChildPid = -1;
  bool Reaped = false;
  std::optional<int> Exit;
  std::optional<std::chrono::nanoseconds> Cpu;
  TClock::time_point Executed;
  std::FILE *Out = nullptr;
  std::FILE *Err = nullptr;
};
