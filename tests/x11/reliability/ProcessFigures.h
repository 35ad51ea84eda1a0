#pragma once
// What a running process costs, read from /proc: its memory (resident now,
// and the peak so far) and the processor time it has used.

#include <sys/types.h>

#include <optional>

struct TMemoryFigures {
  long RssKiB = 0; // VmRSS: resident now
  long HwmKiB = 0; // VmHWM: the most ever resident
};

// None once the process has gone (or was never there).
std::optional<TMemoryFigures> MemoryOf(pid_t Pid);

// User plus system time, in seconds; none once the process has gone.
std::optional<double> CpuSecondsOf(pid_t Pid);
