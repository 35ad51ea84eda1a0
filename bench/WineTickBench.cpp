// What the Windows build costs per animation tick under Wine: the program,
// the wineserver that carries its system calls, and the X server that shows
// its pixels. No goal: Wine is a translation layer, and the figure says what
// it adds, beside the X11 program's own in the other benchmarks.
//
// The 64-bit tamborel.exe runs under wine64 on a private Xvfb (the tests'
// way in, tests/wine/WineProgram.cpp). The three processes' CPU is read from
// the kernel over --seconds (default 20) while stopped, then while animating
// at 5 ticks a second; per tick is the difference over the ticks drawn.

#include "BenchSupport.h"
#include "ProgramUnderTest.h"
#include "MainWindow.h"
#include "XServer.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The wineserver of Prefix: the process called wineserver* with that
// WINEPREFIX in its environment.
pid_t WineServer(const std::string &Prefix) {
  DIR *Proc = opendir("/proc");
  pid_t Found = 0;
  while (dirent *Entry = Proc ? readdir(Proc) : nullptr) {
    const std::string Pid = Entry->d_name;
    if (Pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string Name;
    std::getline(std::ifstream("/proc/" + Pid + "/comm"), Name);
    if (Name.rfind("wineserver", 0) != 0)
      continue;
    std::ifstream Environ("/proc/" + Pid + "/environ");
    for (std::string Variable; std::getline(Environ, Variable, '\0');)
      if (Variable == "WINEPREFIX=" + Prefix)
        Found = static_cast<pid_t>(std::stol(Pid));
  }
  if (Proc)
    closedir(Proc);
  if (!Found)
    throw std::runtime_error("no wineserver for " + Prefix);
  return Found;
}

struct TCpu {
  double Program = 0, WineServer = 0, XServer = 0;
};

TCpu Over(double Seconds, pid_t Program, pid_t Wine, pid_t X) {
  const auto Cpu = [](pid_t Pid) {
    const std::optional<std::uint64_t> Ns = CpuNanoseconds(Pid);
    if (!Ns)
      throw std::runtime_error("process " + std::to_string(Pid) + " has gone");
    return static_cast<double>(*Ns);
  };
  const TCpu Before{Cpu(Program), Cpu(Wine), Cpu(X)};
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
  return {Cpu(Program) - Before.Program, Cpu(Wine) - Before.WineServer, Cpu(X) - Before.XServer};
}

void ClickStartStop(TXSession &Session, const TTamborelWindow &Window) {
  const TRect &B = Window.Button2;
  Session.Click(Window.Client.Left + B.Left + B.Width / 2, Window.Client.Top + B.Top + B.Height / 2);
}

int Run(const TBenchOptions &Options) {
  const double Seconds = Options.Number("seconds", 20, 2);
  TXServer Server;
  TXSession Session(Server.DisplayName());
  TProcessOptions Launch;
  Launch.Display = Server.DisplayName();
  const std::unique_ptr<TProcess> Program = StartProgram(TAMBOREL_EXECUTABLE, Launch, 96);
  const std::optional<TTamborelWindow> Window =
      WaitForProgramWindow(Session, 30s, [&] { return !Program->Running(); });
  if (!Window)
    throw std::runtime_error("no window from " + std::string(TAMBOREL_EXECUTABLE));
  std::this_thread::sleep_for(2s); // the first paint and Wine's own start-up settle
  const pid_t Wine = WineServer(std::string(TAMBOREL_WINE_PREFIXES) + "/wine-96");

  const TCpu Idle = Over(Seconds, Program->Pid(), Wine, Server.Pid());
  ClickStartStop(Session, *Window);
  std::this_thread::sleep_for(1s);
  const TCpu Busy = Over(Seconds, Program->Pid(), Wine, Server.Pid());
  ClickStartStop(Session, *Window);

  const double Ticks = Seconds * 5;
  const auto PerTick = [&](double BusyNs, double IdleNs) { return (BusyNs - IdleNs) / Ticks / 1e6; };
  const double Exe = PerTick(Busy.Program, Idle.Program), Server_ = PerTick(Busy.WineServer, Idle.WineServer),
               X = PerTick(Busy.XServer, Idle.XServer);
  std::printf("tamborel.exe under wine64 on Xvfb %s, %.0f s stopped then %.0f s animating:\n",
              Server.DisplayName().c_str(), Seconds, Seconds);
  std::printf("  CPU per tick: tamborel.exe %.3f ms, wineserver %.3f ms, Xvfb %.3f ms, together %.3f ms\n",
              Exe, Server_, X, Exe + Server_ + X);
  ReportFigure("Windows build under Wine, CPU per tick (exe + wineserver + Xvfb)",
               Fixed(Exe + Server_ + X, 3) + " ms");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_wine_bench", argc, argv, {"seconds"}, Run);
}
