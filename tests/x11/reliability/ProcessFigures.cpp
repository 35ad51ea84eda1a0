#include "ProcessFigures.h"

#include <unistd.h>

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

std::optional<double> CpuSecondsOf(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Text;
  if (!std::getline(Stat, Text))
    return std::nullopt;
  // The command name, field 2, is in parentheses and may hold spaces: count
  // from the last ')'. utime and stime are fields 14 and 15.
  const std::size_t End = Text.rfind(')');
  if (End == std::string::npos)
    return std::nullopt;
  std::istringstream Fields(Text.substr(End + 1));
  std::string Field;
  unsigned long long User = 0, System = 0;
  for (int N = 3; N <= 15 && Fields >> Field; ++N) {
    if (N == 14)
      User = std::stoull(Field);
    if (N == 15)
      System = std::stoull(Field);
  }
  if (!Fields)
    return std::nullopt;
  return static_cast<double>(User + System) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
