#include "ProcessFigures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

std::optional<TMemoryFigures> MemoryOf(pid_t Pid) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  TMemoryFigures Figures;
  bool Rss = false, Hwm = false;
  for (std::string Line; std::getline(Status, Line);) {
    std::istringstream Fields(Line);
    std::string Name;
    long KiB = 0;
    if (!(Fields >> Name >> KiB))
      continue;
    if (Name == "VmRSS:")
      Rss = true, Figures.RssKiB = KiB;
    else if (Name == "VmHWM:")
      Hwm = true, Figures.HwmKiB = KiB;
  }
  // A zombie still has a status file, without the Vm lines.
  if (!Rss || !Hwm)
    return std::nullopt;
  return Figures;
}

namespace {

// Field Field (0: nanoseconds on a CPU, 2: times run) of every thread's
// schedstat, summed: /proc/<pid>/schedstat alone is the main thread's.
std::optional<std::uint64_t> SchedStat(pid_t Pid, int Field) {
  std::error_code Error;
  std::filesystem::directory_iterator Tasks("/proc/" + std::to_string(Pid) + "/task", Error);
  if (Error)
    return std::nullopt;
  std::uint64_t Total = 0;
  bool Any = false;
  for (const auto &Task : Tasks) {
    std::ifstream In(Task.path() / "schedstat");
    std::uint64_t Value = 0;
    for (int I = 0; I <= Field && In >> Value; ++I) {
    }
    if (In) {
      Total += Value;
      Any = true;
    }
  }
  if (!Any)
    return std::nullopt;
  return Total;
}

} // namespace

std::optional<std::uint64_t> CpuNanoseconds(pid_t Pid) { return SchedStat(Pid, 0); }

std::optional<std::uint64_t> TimesRun(pid_t Pid) { return SchedStat(Pid, 2); }
