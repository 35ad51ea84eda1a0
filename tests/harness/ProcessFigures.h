#pragma once
// What a running process costs, as the kernel counts it in /proc: its
// memory (resident now, and the peak so far) and the processor time it has
// run. Shared by the tests that watch the program and by the benchmarks.
//
// Processor time comes from /proc/<pid>/task/*/schedstat (the first field:
// nanoseconds on a CPU, every thread summed), so it counts what a process
// ran, not what the wall clock says, and a busy neighbour on a shared
// machine changes it far less than it changes elapsed time.

#include <sys/types.h>

#include <cstdint>
#include <optional>

struct TMemoryFigures {
  long RssKiB = 0; // VmRSS: resident now
  long HwmKiB = 0; // VmHWM: the most ever resident
};

// None once the process has gone (or was never there).
std::optional<TMemoryFigures> MemoryOf(pid_t Pid);

// Nanoseconds the process Pid (all its threads) has run on a CPU so far;
// none once it has gone.
std::optional<std::uint64_t> CpuNanoseconds(pid_t Pid);
// How many times its threads have been put on a CPU so far (each wake-up
// counts): a process that polls runs every time it polls. None once it has
// gone.
std::optional<std::uint64_t> TimesRun(pid_t Pid);
