// How long the program takes from exec to a painted window, and how much
// memory it has needed by then, against xmessage on the same X server.
//
// xmessage is about the least a program can do to put a window with text on
// an X screen (Xt and Xaw, core fonts, no picture), so it is the yardstick:
// tamborel should paint no later than it, and peak at no more than twice its
// memory.
//
// Runs of the two alternate on one Xvfb, so a slow spell of the shared
// machine hits both; medians are compared. One run:
//
//   exec       TProcess::ExecTime(): exec has succeeded.
//   looks      every couple of milliseconds: is the window there, and what
//              does a screenshot of it show? The time of a look is when its
//              request went out.
//   painted    tamborel: the X session library's paint check (the photograph's
//              top and bottom rows and both buttons drawn, the whole window
//              held still) says so; the window was painted at the first look
//              that already showed the final picture. xmessage: the first
//              look at its window showing two colours or more (its text).
//   CPU        the program's CPU time over the whole run, every thread
//              counted (the kernel's account once it has ended; the run is
//              the start-up, the half second below, and the end on SIGTERM,
//              and it sits idle in between): not a goal, but steadier than
//              elapsed time on a busy machine, and it tells a slow program
//              from a slow server. --trace prints the CPU of the threads
//              still running at each look.
//   peak       VmHWM from /proc/<pid>/status, half a second after the paint.
//
// --program and --program-env run another build of tamborel against the same
// yardstick, for trying a change; --trace 1 prints every look.

#include "BenchSupport.h"
#include "MainWindow.h"
#include "XServer.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char *XmessageName = "xmessage"; // its WM_NAME, from -name

// When a look started, and the CPU time of the program's threads running then.
struct TMoment {
  TClock::time_point At;
  double CpuMilliseconds = 0;
};

// Whether Shot shows more than one colour.
bool TwoColours(const TPicture &Shot) {
  return std::any_of(Shot.Pixels.begin(), Shot.Pixels.end(), [&](TColor C) { return C != Shot.Pixels.front(); });
}

// One run of a program: started, looked at until painted, measured, stopped.
class TStartupRun {
public:
  TStartupRun(TXServer &Server, TXSession &Session, double IntervalMs, bool Trace)
      : Server(Server), Session(Session), Interval(IntervalMs), Trace(Trace) {}

  TStartup Tamborel(const std::string &Executable, const std::vector<std::string> &Environment) {
    TProcessOptions Options = Launch();
    Options.Environment = Environment;
    TProcess Program(Executable, {}, Options);
    std::optional<TTamborelWindow> Window;
    std::optional<TPaintWatch> Watch;
    std::optional<TPicture> Previous;
    TMoment Since{}; // the first look that showed Previous
    const TMoment Painted = Poll(Program, [&](const TMoment &Look) -> std::optional<TMoment> {
      if (!Window) {
        Window = WaitForTamborelWindow(Session, 0ms);
        if (!Window)
          return std::nullopt;
        Watch.emplace(*Window);
      }
      // The photograph goes out from the top down, after the buttons: until
      // its bottom row is there, a look at that row alone does (a whole
      // window's screenshot takes a few milliseconds).
      if (!Previous) {
        const std::optional<TPicture> Row =
            Session.Screenshot(Window->Id, {0, Window->Client.Height - 1, Window->Client.Width, 1});
        if (!Row || !TwoColours(*Row)) {
          Note(Program, Look, "bottom row not drawn");
          return std::nullopt;
        }
      }
      std::optional<TPicture> Shot =
          Session.Screenshot(Window->Id, {0, 0, Window->Client.Width, Window->Client.Height});
      if (!Shot)
        throw std::runtime_error("screenshot of tamborel's window failed");
      if (!Previous || *Previous != *Shot) {
        // A new picture: the paint check is asked from the next look that
        // shows it again, and tells once the picture has held still; the
        // time is still that of this first look.
        Note(Program, Look, "a new picture");
        Since = Look;
        Previous = std::move(Shot);
        return std::nullopt;
      }
      const bool Done = (*Watch)(*Shot);
      Note(Program, Look, Done ? "the same picture: painted" : "the same picture: not painted yet");
      if (Done)
        return Since;
      return std::nullopt;
    });
    return Finish(Program, Painted);
  }

  TStartup Xmessage() {
    TProcess Program(TAMBOREL_XMESSAGE, {"-name", XmessageName, "Tamborel start-up benchmark"}, Launch());
    const TMoment Painted = Poll(Program, [&](const TMoment &Look) -> std::optional<TMoment> {
      const std::optional<unsigned long> Id = Session.FindWindow(XmessageName);
      const std::optional<TWindowInfo> About = Id ? Session.Info(*Id) : std::nullopt;
      if (!About || !About->Viewable)
        return std::nullopt;
      const std::optional<TPicture> Shot = Session.Screenshot(*Id);
      if (!Shot)
        return std::nullopt; // it may have changed size between the two requests
      const bool Done = TwoColours(*Shot);
      Note(Program, Look, Done ? "two colours or more: painted" : "one colour");
      if (Done)
        return Look;
      return std::nullopt;
    });
    return Finish(Program, Painted);
  }

private:
  TProcessOptions Launch() const {
    TProcessOptions Options;
    Options.Display = Server.DisplayName();
    return Options;
  }

  // Calls Look (with the moment its look starts) every Interval until it
  // gives the moment of the paint.
  template <class TLookFn> TMoment Poll(TProcess &Program, TLookFn Look) {
    const auto Deadline = TClock::now() + 10s;
    for (;;) {
      const TMoment Now{TClock::now(), static_cast<double>(CpuNanoseconds(Program.Pid()).value_or(0)) / 1e6};
      if (const std::optional<TMoment> Painted = Look(Now))
        return *Painted;
      if (!Program.Running())
        throw std::runtime_error("the program ended before its window was painted; it printed:\n" +
                                 Program.Stderr());
      if (Now.At > Deadline)
        throw std::runtime_error("no painted window within 10 s");
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(Interval));
    }
  }

  TStartup Finish(TProcess &Program, const TMoment &Painted) {
    // Settled: whatever it does after its first paint has had its chance.
    std::this_thread::sleep_for(500ms);
    const std::optional<TMemoryFigures> Memory = MemoryOf(Program.Pid());
    if (!Memory)
      throw std::runtime_error("the program ended before its memory could be read");
    Program.Stop(SIGTERM);
    if (!Program.CpuTime())
      throw std::runtime_error("the program's CPU time could not be read");
    return {std::chrono::duration<double, std::milli>(Painted.At - Program.ExecTime()).count(),
            std::chrono::duration<double, std::milli>(*Program.CpuTime()).count(), Memory->HwmKiB};
  }

  void Note(const TProcess &Program, const TMoment &Look, const std::string &What) {
    if (Trace)
      std::printf("    %7.2f ms (CPU %6.2f ms): %s\n",
                  std::chrono::duration<double, std::milli>(Look.At - Program.ExecTime()).count(),
                  Look.CpuMilliseconds, What.c_str());
  }

  TXServer &Server;
  TXSession &Session;
  double Interval; // milliseconds between looks
  bool Trace;
};

// Waits until no top-level window is left from an earlier run.
void WaitForEmptyScreen(TXSession &Session) {
  if (!WaitFor([&] { return Session.TopLevelWindows().empty(); }, 5s))
    throw std::runtime_error("a window of an earlier run is still there");
}

int Run(const TBenchOptions &Options) {
  const int Runs = static_cast<int>(Options.Number("runs", 15, 2));
  const double IntervalMs = Options.Number("interval", 2, 2);
  const bool Trace = Options.Number("trace", 0, 0) != 0;
  // A variant of the program, for trying a change against the same yardstick:
  // --program <path> and --program-env "NAME=VALUE ..." (tamborel's alone).
  const std::string Executable = Options.Text("program", TAMBOREL_EXECUTABLE);
  std::vector<std::string> Environment;
  std::istringstream Assignments(Options.Text("program-env", ""));
  for (std::string Assignment; Assignments >> Assignment;)
    Environment.push_back(Assignment);

  TXServer Server;
  TXSession Session(Server.DisplayName());
  TStartupRun Runner(Server, Session, IntervalMs, Trace);

  std::printf("Start-up on Xvfb %s, %d runs each, alternated; a look every %.0f ms. Per run: exec to painted "
              "window, the whole run's CPU (every thread), peak memory once settled:\n",
              Server.DisplayName().c_str(), Runs, IntervalMs);
  PrintStartupHeads("xmessage");
  std::vector<TStartup> Tamborel, Xmessage;
  // Alternated, so neither always starts on a server the other just left;
  // a line of the table once both have run.
  const auto RunTamborel = [&](int R) {
    WaitForEmptyScreen(Session);
    if (Trace)
      std::printf("  tamborel, run %d:\n", R + 1);
    Tamborel.push_back(Runner.Tamborel(Executable, Environment));
  };
  const auto RunXmessage = [&](int R) {
    WaitForEmptyScreen(Session);
    if (Trace)
      std::printf("  xmessage, run %d:\n", R + 1);
    Xmessage.push_back(Runner.Xmessage());
  };
  Alternate(Runs, RunTamborel, RunXmessage, [&](int R) { PrintStartupRow(R, Tamborel.back(), Xmessage.back()); });
  const TStartupMedians T = MediansOf(Tamborel), X = MediansOf(Xmessage);
  PrintStartupMedians(T, X);
  ReportRatio("start-up, exec to painted window, tamborel against xmessage", T.Milliseconds / X.Milliseconds, 1);
  ReportRatio("start-up, peak memory (VmHWM), tamborel against xmessage",
              T.PeakKilobytes / X.PeakKilobytes, 2);
  ReportFigure("start-up, CPU of the whole run (every thread), tamborel against xmessage",
               "ratio " + Fixed(T.CpuMilliseconds / X.CpuMilliseconds, 2));
  return RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_startup_bench", argc, argv, {"runs", "interval", "trace", "program", "program-env"}, Run);
}
