// What an animation tick costs in the program as people run it, against the
// same pixels sent at the same pace at the least any client could spend.
//
// build/tamborel runs on a private Xvfb and animates on its own timer, after
// a click on Start, five ticks a second: event loop, timer, the handler's
// ProcessMessages, drawing, flushes, everything. The limit is the same pixel
// writes, one tick's every 200 ms, each run of one colour sent as
// XSetForeground + XDrawPoints from this process into the program's window
// (same size, same buttons over it), then XFlush.
//
//   ours    CPU of tamborel and of the X server over K ticks
//   limit   CPU of this process and of the X server over K ticks of its own
//
// Both are counted over the same span: K ticks of 200 ms, taken from the
// middle of one gap between ticks to the middle of another, so each span
// holds exactly K ticks and nothing else. Rounds of ours (Start clicked
// before, Stop after, both outside the span) and of the limit alternate;
// the medians are compared. Goal: ours at most 1.2 times the limit.

#include "BenchSupport.h"
#include "RecordingCanvas.h"
#include "MainWindow.h"
#include "XServer.h"

#include "scene/AnimationTick.h"

#include <X11/Xlib.h>
#undef Button1
#undef Button2
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

constexpr TDuration TickInterval = 200ms; // the program's timer
constexpr int TicksPerCycle = 8;          // the figures repeat every 8 ticks

struct TRun {
  unsigned long Pixel;
  std::vector<XPoint> Points;
};

// Ticks 0..7 of the cycle as the program sends them: runs of one colour,
// writes outside the client area dropped.
std::vector<std::vector<TRun>> RecordCycle(TXSession &Session, int Width, int Height) {
  std::vector<std::vector<TRun>> Ticks(TicksPerCycle);
  EmblemPhase = OctagonPhase = 0;
  for (std::vector<TRun> &Runs : Ticks) {
    TRecordingCanvas Recorder;
    DrawAnimationTick(Recorder);
    for (const TPixelWrite &W : Recorder.Writes) {
      if (W.X < 0 || W.X >= Width || W.Y < 0 || W.Y >= Height)
        continue;
      const unsigned long Pixel = Session.PixelValue(W.Color);
      if (Runs.empty() || Runs.back().Pixel != Pixel)
        Runs.push_back({Pixel, {}});
      Runs.back().Points.push_back({static_cast<short>(W.X), static_cast<short>(W.Y)});
    }
  }
  return Ticks;
}

double Cpu(pid_t Pid) {
  const std::optional<std::uint64_t> Ns = CpuNanoseconds(Pid);
  if (!Ns)
    throw std::runtime_error("process " + std::to_string(Pid) + " has gone");
  return static_cast<double>(*Ns);
}

// CPU per tick of a client and of the server over one round.
struct TRound {
  double ClientNs = 0, ServerNs = 0;
  double Total() const { return ClientNs + ServerNs; }
};

class TBench {
public:
  TBench(TXServer &Server, TProcess &Program, TXSession &Session, const TTamborelWindow &Window)
      : Server(Server), Program(Program), Session(Session), Window(Window), X(Session.Handle()),
        Gc(XCreateGC(X, Window.Id, 0, nullptr)),
        Ticks(RecordCycle(Session, Window.Client.Width, Window.Client.Height)) {}
  ~TBench() { XFreeGC(X, Gc); }
  TBench(const TBench &) = delete;
  TBench &operator=(const TBench &) = delete;

  // K ticks of the program on its own timer.
  TRound Ours(int K) {
    ClickStartStop();
    // The click is handled within a few milliseconds; the ticks then come
    // every 200 ms from there. The span starts half a gap after the first.
    const auto Clicked = TClock::now();
    const auto Start = Clicked + TickInterval + TickInterval / 2;
    std::this_thread::sleep_until(Start);
    const double Program0 = Cpu(Program.Pid()), Server0 = Cpu(Server.Pid());
    std::this_thread::sleep_until(Start + K * TickInterval);
    const double Program1 = Cpu(Program.Pid()), Server1 = Cpu(Server.Pid());
    ClickStartStop();
    Settle();
    return {(Program1 - Program0) / K, (Server1 - Server0) / K};
  }

  // K ticks of the limit, at the same pace, over the same span.
  TRound Limit(int K) {
    const auto Start = TClock::now() + TickInterval / 2;
    std::this_thread::sleep_until(Start);
    const double Self0 = Cpu(getpid()), Server0 = Cpu(Server.Pid());
    for (int N = 0; N < K; ++N) {
      std::this_thread::sleep_until(Start + N * TickInterval + TickInterval / 2);
      for (const TRun &Run : Ticks[N % TicksPerCycle]) {
        XSetForeground(X, Gc, Run.Pixel);
        XDrawPoints(X, Window.Id, Gc, const_cast<XPoint *>(Run.Points.data()), static_cast<int>(Run.Points.size()),
                    CoordModeOrigin);
      }
      XFlush(X);
    }
    std::this_thread::sleep_until(Start + K * TickInterval);
    const double Self1 = Cpu(getpid()), Server1 = Cpu(Server.Pid());
    Settle();
    return {(Self1 - Self0) / K, (Server1 - Server0) / K};
  }

private:
  void ClickStartStop() {
    const TRect &B = Window.Button2;
    Session.Click(Window.Client.Left + B.Left + B.Width / 2, Window.Client.Top + B.Top + B.Height / 2);
  }

  // Everything sent is handled, and a stopped program's last tick is over.
  void Settle() {
    Session.Sync();
    std::this_thread::sleep_for(TickInterval * 2);
  }

  TXServer &Server;
  TProcess &Program;
  TXSession &Session;
  const TTamborelWindow &Window;
  Display *X;
  GC Gc;
  std::vector<std::vector<TRun>> Ticks;
};

std::string Microseconds(double Ns) { return Fixed(Ns / 1000, 1); }

int Run(const TBenchOptions &Options) {
  const int Rounds = static_cast<int>(Options.Number("rounds", 9, 1));
  const int K = static_cast<int>(Options.Number("ticks", 25, 5));
  const std::string Executable = Options.Text("program", TAMBOREL_EXECUTABLE);

  TBenchProgram On(Executable);
  auto &[Server, Session, Program, Window] = On;

  TBench Bench(Server, Program, Session, Window);
  std::printf("%s (pid %d) on Xvfb %s, animating on its own timer, against the same writes sent from here "
              "at the same pace; %d rounds of %d ticks each, alternated; CPU from schedstat, medians, "
              "microseconds per tick:\n",
              Executable.c_str(), static_cast<int>(Program.Pid()), Server.DisplayName().c_str(), Rounds, K);
  std::fflush(stdout);
  Bench.Ours(TicksPerCycle); // a round of each first: the timer's and the server's first use
  Bench.Limit(TicksPerCycle);

  std::vector<double> OurClient, OurServer, OurTotal, LimitClient, LimitServer, LimitTotal;
  Alternate(
      Rounds,
      [&](int) {
        const TRound Round = Bench.Ours(K);
        OurClient.push_back(Round.ClientNs);
        OurServer.push_back(Round.ServerNs);
        OurTotal.push_back(Round.Total());
      },
      [&](int) {
        const TRound Round = Bench.Limit(K);
        LimitClient.push_back(Round.ClientNs);
        LimitServer.push_back(Round.ServerNs);
        LimitTotal.push_back(Round.Total());
      });
  if (!Program.Running())
    throw std::runtime_error("tamborel ended during the benchmark; it printed:\n" + Program.Stderr());

  std::printf("  %-6s %12s %12s %12s\n", "", "client CPU", "server CPU", "CPU together");
  std::printf("  %-6s %12s %12s %12s\n", "ours", Microseconds(Median(OurClient)).c_str(),
              Microseconds(Median(OurServer)).c_str(), Microseconds(Median(OurTotal)).c_str());
  std::printf("  %-6s %12s %12s %12s\n", "limit", Microseconds(Median(LimitClient)).c_str(),
              Microseconds(Median(LimitServer)).c_str(), Microseconds(Median(LimitTotal)).c_str());
  std::printf("  client alone: ratio %.2f; X server alone: ratio %.2f\n", Median(OurClient) / Median(LimitClient),
              Median(OurServer) / Median(LimitServer));
  ReportRatio("real program's tick at 5 ticks a second, CPU of tamborel + X server against the transport limit",
              Median(OurTotal) / Median(LimitTotal), 1.2);

  Program.Stop(SIGTERM);
  return RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_program_tick_bench", argc, argv, {"rounds", "ticks", "program"}, Run);
}
