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

std::optional<std::uint64_t> CpuNanoseconds(pid_t Pid) {
  // Per thread, summed: /proc/<pid>/schedstat alone is the main thread's.
  std::error_code Error;
  std::filesystem::directory_iterator Tasks("/proc/" + std::to_string(Pid) + "/task", Error);
  if (Error)
    return std::nullopt;
  std::uint64_t Total = 0;
  bool Any = false;
  for (const auto &Task : Tasks) {
    std::ifstream In(Task.path() / "schedstat");
    std::uint64_t OnCpu = 0;
    if (In >> OnCpu) {
      Total += OnCpu;
      Any = true;
    }
  }
  if (!Any)
    return std::nullopt;
  return Total;
}
