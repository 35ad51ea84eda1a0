// What the real program costs while it shows its window and does nothing,
// and what it costs while the animation runs.
//
// build/tamborel runs on a private Xvfb. Once its window is painted, this
// process only sleeps while the kernel counts the program's CPU time
// (schedstat), so nothing it does wakes the program:
//
//   stopped    10 s after the first paint, the animation off. Goal: below
//              100 microseconds of CPU per second (no polling, no timer).
//   animating  10 s after a click on Start: the figure people look at, in
//              percent of one core at 5 ticks a second. No goal but "next to
//              nothing".
//   stopped    10 s after a click on Stop: the timer must be gone for good.
//
// The X server's CPU over the same seconds is shown beside the program's:
// the pixels a tick sends cost the server too.

#include "BenchSupport.h"
#include "MainWindow.h"
#include "XServer.h"

#include <signal.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

constexpr double StoppedGoalUsPerSecond = 100;

struct TSpan {
  double ProgramNs = 0, ServerNs = 0, Seconds = 0;
  double ProgramUsPerSecond() const { return ProgramNs / 1000 / Seconds; }
  double ServerUsPerSecond() const { return ServerNs / 1000 / Seconds; }
};

// CPU of the program and of the server over Seconds of doing nothing here.
TSpan Watch(TProcess &Program, TXServer &Server, double Seconds) {
  const auto Cpu = [](pid_t Pid) {
    const std::optional<std::uint64_t> Ns = CpuNanoseconds(Pid);
    if (!Ns)
      throw std::runtime_error("process " + std::to_string(Pid) + " has gone");
    return static_cast<double>(*Ns);
  };
  const double Program0 = Cpu(Program.Pid()), Server0 = Cpu(Server.Pid());
  const auto Start = TClock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
  const double Program1 = Cpu(Program.Pid()), Server1 = Cpu(Server.Pid());
  const double Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
  return {Program1 - Program0, Server1 - Server0, Elapsed};
}

void Print(const char *What, const TSpan &Span) {
  std::printf("  %-10s over %5.2f s: tamborel %10.1f us CPU per second (%6.3f%% of a core), "
              "X server %10.1f us per second\n",
              What, Span.Seconds, Span.ProgramUsPerSecond(), Span.ProgramUsPerSecond() / 1e4,
              Span.ServerUsPerSecond());
  std::fflush(stdout);
}

// The client area as it is now; throws when the screenshot fails.
TPicture Look(TXSession &Session, const TTamborelWindow &Window) {
  std::optional<TPicture> Shot = Session.Screenshot(Window.Id, {0, 0, Window.Client.Width, Window.Client.Height});
  if (!Shot)
    throw std::runtime_error("screenshot of the window failed, X error " + std::to_string(Session.LastError()));
  return std::move(*Shot);
}

// Whether anything outside the buttons changes within Time. A tick comes
// every 200 ms, so a second without a change means the figures stand still;
// a running animation shows itself well within that, however busy the
// machine, unless it has stopped.
bool ChangesWithin(TXSession &Session, const TTamborelWindow &Window, TDuration Time) {
  const TPicture Before = Look(Session, Window);
  return WaitFor([&] { return !SameOutside(Look(Session, Window), Before, Window.ChildWindows); }, Time, 50ms);
}
bool Animating(TXSession &Session, const TTamborelWindow &Window) { return ChangesWithin(Session, Window, 3s); }
bool StandingStill(TXSession &Session, const TTamborelWindow &Window) { return !ChangesWithin(Session, Window, 1s); }

// Clicks the middle of "Start"/"Stop" (client (476, 389) at 96 dpi).
void ClickStartStop(TXSession &Session, const TTamborelWindow &Window) {
  const TRect &Button = Window.Button2;
  Session.Click(Window.Client.Left + Button.Left + Button.Width / 2,
                Window.Client.Top + Button.Top + Button.Height / 2);
}

int Run(const TBenchOptions &Options) {
  const double Seconds = Options.Number("seconds", 10, 1);
  const std::string Executable = Options.Text("program", TAMBOREL_EXECUTABLE);

  TBenchProgram On(Executable);
  auto &[Server, Session, Program, Window] = On;

  std::printf("%s (pid %d) on Xvfb %s, its window painted; CPU from /proc/<pid>/task/*/schedstat:\n",
              Executable.c_str(), static_cast<int>(Program.Pid()), Server.DisplayName().c_str());
  const TSpan Stopped = Watch(Program, Server, Seconds);
  Print("stopped", Stopped);
  if (!StandingStill(Session, Window))
    throw std::runtime_error("the figures move before Start was clicked");

  ClickStartStop(Session, Window);
  if (!Animating(Session, Window))
    throw std::runtime_error("no animation after a click on Start");
  const TSpan Running = Watch(Program, Server, Seconds);
  Print("animating", Running);
  if (!Animating(Session, Window))
    throw std::runtime_error("the animation stopped by itself");

  ClickStartStop(Session, Window);
  // The last tick may still be on its way: wait until two looks agree.
  std::optional<TPicture> Last;
  WaitFor(
      [&] {
        TPicture Now = Look(Session, Window);
        const bool Still = Last && SameOutside(*Last, Now, Window.ChildWindows);
        Last = std::move(Now);
        return Still;
      },
      5s, 300ms);
  const TSpan StoppedAgain = Watch(Program, Server, Seconds);
  Print("stopped", StoppedAgain);
  if (!StandingStill(Session, Window))
    throw std::runtime_error("the figures still move after Stop was clicked");

  std::printf("  animating: about %.1f us of tamborel's CPU per tick at 5 ticks a second\n",
              Running.ProgramUsPerSecond() / 5);
  ReportRatio("stopped, tamborel's CPU against 100 us/s", Stopped.ProgramUsPerSecond() / StoppedGoalUsPerSecond,
              1);
  ReportRatio("stopped after Stop, tamborel's CPU against 100 us/s",
              StoppedAgain.ProgramUsPerSecond() / StoppedGoalUsPerSecond, 1);
  ReportFigure("animating, tamborel's CPU", Fixed(Running.ProgramUsPerSecond() / 1e4, 3) + "% of a core (X server " +
                                                Fixed(Running.ServerUsPerSecond() / 1e4, 3) + "%)");

  Program.Stop(SIGTERM);
  return RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_idle_bench", argc, argv, {"seconds", "program"}, Run);
}
