// What accessibility costs the program: start-up (CPU of the run, exec to a
// painted window) and peak memory with it off, against the program as it
// was before it had any (--baseline <program>), and with it on; and the
// animation's CPU with it on, against off.
//
// Off is the usual case and must cost nothing: the program then asks the
// session bus once (or finds none) and loads nothing. "Off, no bus" runs
// with no session bus at all; "off, bus" on a session bus whose
// accessibility launcher is not running; "on" on a bus where it is and says
// IsEnabled, the accessibility bus and its registry up and waiting. Runs of
// every kind alternate on one Xvfb; medians are compared.

#include "BenchSupport.h"
#include "SessionBus.h"

#include <signal.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

struct TRun {
  double PaintedMs = 0, CpuMs = 0, PeakKiB = 0;
};

struct TKind {
  std::string Name, Executable;
  std::vector<std::string> Environment;
  std::vector<TRun> Runs;
};

double MedianOf(const std::vector<TRun> &Runs, double TRun::*Field) {
  std::vector<double> Values;
  for (const TRun &Run : Runs)
    Values.push_back(Run.*Field);
  return Median(Values);
}

TProcessOptions Launch(const TXServer &Server, const std::vector<std::string> &Environment) {
  TProcessOptions Options;
  Options.Display = Server.DisplayName();
  Options.Environment = Environment;
  return Options;
}

// One start: exec to painted, peak memory once settled, CPU of the whole run.
TRun StartOnce(TXServer &Server, TXSession &Session, const TKind &Kind) {
  if (!WaitFor([&] { return Session.TopLevelWindows().empty(); }, 5s))
    throw std::runtime_error("a window of an earlier run is still there");
  TProcess Program(Kind.Executable, {}, Launch(Server, Kind.Environment));
  WaitForPaintedWindow(Session, Program);
  const double Painted = std::chrono::duration<double, std::milli>(TClock::now() - Program.ExecTime()).count();
  std::this_thread::sleep_for(500ms);
  const std::optional<TMemoryFigures> Memory = MemoryOf(Program.Pid());
  if (!Memory)
    throw std::runtime_error(Kind.Name + ": the program ended before its memory could be read");
  Program.Stop(SIGTERM);
  return {Painted, std::chrono::duration<double, std::milli>(Program.CpuTime().value_or(0ns)).count(),
          static_cast<double>(Memory->HwmKiB)};
}

// The program's CPU per second, stopped and then animating, over Seconds each.
std::pair<double, double> AnimationCpu(TXServer &Server, TXSession &Session, const TKind &Kind, double Seconds) {
  TProcess Program(Kind.Executable, {}, Launch(Server, Kind.Environment));
  const TTamborelWindow Window = WaitForPaintedWindow(Session, Program);
  const auto Measure = [&] {
    const auto Before = CpuNanoseconds(Program.Pid()).value_or(0);
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
    return static_cast<double>(CpuNanoseconds(Program.Pid()).value_or(0) - Before) / 1e6 / Seconds;
  };
  const double Stopped = Measure();
  const TRect &B = Window.Button2;
  Session.Click(Window.Client.Left + B.Left + B.Width / 2, Window.Client.Top + B.Top + B.Height / 2);
  std::this_thread::sleep_for(1s);
  const double Animating = Measure();
  Program.Stop(SIGTERM);
  WaitFor([&] { return Session.TopLevelWindows().empty(); }, 5s);
  return {Stopped, Animating};
}

int Run(const TBenchOptions &Options) {
  const int Runs = static_cast<int>(Options.Number("runs", 11, 2));
  const double Seconds = Options.Number("seconds", 5, 1);
  const int AnimationRounds = static_cast<int>(Options.Number("animation-rounds", 5, 1));
  const std::string Baseline = Options.Text("baseline", "");

  TXServer Server;
  TXSession Session(Server.DisplayName());
  char Template[] = "/tmp/tamborel-bench-runtime-XXXXXX";
  if (!mkdtemp(Template))
    throw std::runtime_error("no runtime folder");
  const std::vector<std::string> NoBus{"DBUS_SESSION_BUS_ADDRESS", std::string("XDG_RUNTIME_DIR=") + Template};
  TSessionBus Quiet(Server.DisplayName()), Listening(Server.DisplayName());
  Listening.SetAccessibility(true);

  std::vector<TKind> Kinds;
  if (!Baseline.empty())
    Kinds.push_back({"before", Baseline, NoBus, {}});
  Kinds.push_back({"off, no bus", TAMBOREL_EXECUTABLE, NoBus, {}});
  Kinds.push_back({"off, bus", TAMBOREL_EXECUTABLE, Quiet.Environment(), {}});
  Kinds.push_back({"on", TAMBOREL_EXECUTABLE, Listening.Environment(), {}});
  StartOnce(Server, Session, Kinds.back()); // the accessibility bus's first client starts its registry

  std::printf("Start-up on Xvfb %s, %d runs of each kind, alternated; medians:\n", Server.DisplayName().c_str(),
              Runs);
  for (int R = 0; R < Runs; ++R)
    for (std::size_t K = 0; K < Kinds.size(); ++K) {
      TKind &Kind = Kinds[(K + static_cast<std::size_t>(R)) % Kinds.size()];
      Kind.Runs.push_back(StartOnce(Server, Session, Kind));
    }
  std::printf("  %-12s %14s %14s %14s\n", "", "painted ms", "CPU ms", "peak kB");
  for (const TKind &Kind : Kinds)
    std::printf("  %-12s %14.1f %14.1f %14.0f\n", Kind.Name.c_str(), MedianOf(Kind.Runs, &TRun::PaintedMs),
                MedianOf(Kind.Runs, &TRun::CpuMs), MedianOf(Kind.Runs, &TRun::PeakKiB));

  const TKind &Reference = Kinds.front(); // before, or off with no bus when there is no baseline
  for (const TKind &Kind : Kinds) {
    if (&Kind == &Reference)
      continue;
    const bool Off = Kind.Name.rfind("off", 0) == 0;
    const double Cpu = MedianOf(Kind.Runs, &TRun::CpuMs) / MedianOf(Reference.Runs, &TRun::CpuMs);
    const double Peak = MedianOf(Kind.Runs, &TRun::PeakKiB) / MedianOf(Reference.Runs, &TRun::PeakKiB);
    const std::string Against = Kind.Name + " against " + Reference.Name;
    if (Off) {
      // With no bus to ask, nothing is loaded: within noise. With one, the
      // question is asked through libdbus, which brings libsystemd and the
      // six libraries it links: some 1.5 ms of loading and 1.2 MB of file
      // pages shared with every program that maps them.
      const bool Bus = Kind.Name.find("no bus") == std::string::npos;
      ReportRatio("start-up CPU with accessibility " + Against, Cpu, Bus ? 1.2 : 1.1);
      ReportRatio("start-up peak memory with accessibility " + Against, Peak, Bus ? 1.15 : 1.02);
    } else {
      ReportFigure("start-up CPU with accessibility " + Against, "ratio " + Fixed(Cpu, 2));
      ReportFigure("start-up peak memory with accessibility " + Against, "ratio " + Fixed(Peak, 2));
    }
  }

  // Rounds of each, alternated, medians: a single round of each spreads
  // widely on a shared machine (docs/performance.md).
  std::vector<double> OffStoppedRuns, OffAnimatingRuns, OnStoppedRuns, OnAnimatingRuns;
  Alternate(
      AnimationRounds,
      [&](int) {
        const auto [Stopped, Animating] = AnimationCpu(Server, Session, Kinds[Kinds.size() - 3], Seconds);
        OffStoppedRuns.push_back(Stopped);
        OffAnimatingRuns.push_back(Animating);
      },
      [&](int) {
        const auto [Stopped, Animating] = AnimationCpu(Server, Session, Kinds.back(), Seconds);
        OnStoppedRuns.push_back(Stopped);
        OnAnimatingRuns.push_back(Animating);
      });
  const double OffStopped = Median(OffStoppedRuns), OffAnimating = Median(OffAnimatingRuns);
  const double OnStopped = Median(OnStoppedRuns), OnAnimating = Median(OnAnimatingRuns);
  std::printf("  CPU ms per second, stopped: off %.2f, on %.2f; animating: off %.2f, on %.2f\n", OffStopped,
              OnStopped, OffAnimating, OnAnimating);
  ReportRatio("animation CPU with accessibility on against off", OnAnimating / OffAnimating, 1.1);
  ReportFigure("CPU while stopped with accessibility on", Fixed(OnStopped, 2) + " ms a second");
  std::filesystem::remove_all(Template);
  return RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_accessibility_bench", argc, argv,
                   {"runs", "seconds", "animation-rounds", "baseline"}, Run);
}
