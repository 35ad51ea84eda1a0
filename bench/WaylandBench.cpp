// What the Wayland program costs under a compositor, against the least a
// Wayland client could spend on the same: a bare client
// (tamborel_wayland_baseline: libwayland-client, the xdg-shell code, a
// wl_shm buffer, nothing else) of the same window size, under the same
// private headless KWin (scale 1, so the form's pixels are the screen's).
// The figures, and the reasons for the goals, are in docs/performance.md.
//
// Start-up: build/tamborel.wayland and the bare client start again and
// again, alternated (which goes first alternates too), each run alone on
// the screen. Per run:
//
//   first frame  from TProcess::ExecTime() (exec has succeeded) to the
//                moment KWin tells its window list (the plasma window
//                management protocol, which it tells once a window is
//                mapped: its first buffer committed) of a window of that
//                process, read as it comes. KWin's screenshots then show
//                that the window is the whole picture (tamborel: the
//                stretched photograph outside the buttons; the bare client:
//                its window of BaselineColour); they are too slow to time a
//                start with.
//   peak memory  VmHWM from /proc/<pid>/status, half a second after.
//   CPU          the whole run's, every thread (the kernel's account once it
//                has ended): no goal, it tells a slow program from a slow
//                compositor.
//
// Tick: tamborel animates on its own 200 ms timer after a click on Start
// (KWin's fake input). The limit is the bare client storing the same pixel
// writes (the drawing code's, from the harness: TickWrites, those the window
// keeps) into its buffer at the same pace, with one damage (the same area)
// and one commit per tick. Each is counted over K ticks, from the middle of
// one gap between ticks to the middle of another (the Start click and the
// client's own start-up fall outside): CPU of the client and of KWin, which
// composes what either commits. Rounds alternate, one client at a time, and
// medians are compared. Then, as a figure beside it, side by side: both
// animating, the bare client's ticks half a gap after the program's, both
// counted over the same spans, so that a spell of load elsewhere falls on
// both alike.
//
// CPU is the harness's (ProcessFigures.h: schedstat, nanoseconds, every
// thread); /proc/<pid>/stat's utime + stime, in steps of 10 ms, is printed
// beside it as a check.
//
// Goals:
//   tick      tamborel's CPU at most 1.5 times the bare client's.
//   together  tamborel + KWin at most 1.2 times the bare client + KWin.
//   start-up  the first frame at most 5 times later than the bare client's,
//             and at most 3 times its peak memory.

#include "BenchSupport.h"
#include "ExpectedPictures.h"
#include "KWinSession.h"
#include "WaylandBaseline.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr TDuration TickInterval = 200ms; // the program's timer, and the bare client's
constexpr TDuration Deadline = 60s;       // for anything to show on a busy machine

// The program's window at scale 1: the form's design size, the buttons over it.
constexpr int Width = 526, Height = 480;
const std::vector<TRect> Buttons = {{440, 408, 73, 33}, {440, 373, 73, 33}};
const TRect StartStop = Buttons[1];

// utime + stime from /proc/<pid>/stat, in milliseconds (steps of the
// kernel's clock ticks); none once the process has gone.
std::optional<double> StatCpuMs(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line) || Line.rfind(')') == std::string::npos)
    return std::nullopt;
  std::istringstream Rest(Line.substr(Line.rfind(')') + 2));
  std::string Field;
  for (int N = 3; N < 14; ++N) // from the state (field 3) to utime (field 14)
    Rest >> Field;
  unsigned long long User = 0, System = 0;
  Rest >> User >> System;
  return static_cast<double>(User + System) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Cpu(pid_t Pid) {
  const std::optional<std::uint64_t> Ns = CpuNanoseconds(Pid);
  if (!Ns)
    throw std::runtime_error("process " + std::to_string(Pid) + " has gone");
  return static_cast<double>(*Ns);
}

TPicture Solid(TColor Colour) {
  return {Width, Height, std::vector<TColor>(std::size_t(Width) * Height, Colour)};
}

// BaselineColour (0x00RRGGBB) as the screenshots give it (TColor, 0x00BBGGRR).
TColor BaselineSeen() {
  return (BaselineColour >> 16 & 0xFF) | (BaselineColour & 0xFF00) | (BaselineColour & 0xFF) << 16;
}

// The animation's cycle as the program's window keeps it, for the bare
// client: the writes inside the window and off the buttons, as device
// pixels, and their area. Prints how large a tick is.
void WriteTicks(const std::filesystem::path &File) {
  std::ofstream Out(File, std::ios::binary);
  std::size_t Largest = 0, Area = 0;
  for (int N = 0; N < TickCycle; ++N) {
    std::vector<TBaselineWrite> Writes;
    int Left = Width, Top = Height, Right = 0, Bottom = 0;
    for (const TPixelWrite &W : TickWrites(N)) {
      if (W.X < 0 || W.X >= Width || W.Y < 0 || W.Y >= Height)
        continue;
      if (std::any_of(Buttons.begin(), Buttons.end(), [&](const TRect &B) { return B.Contains(W.X, W.Y); }))
        continue;
      const std::uint32_t R = W.Color & 0xFF, G = W.Color >> 8 & 0xFF, B = W.Color >> 16 & 0xFF;
      Writes.push_back({W.X, W.Y, R << 16 | G << 8 | B});
      Left = std::min(Left, W.X);
      Top = std::min(Top, W.Y);
      Right = std::max(Right, W.X + 1);
      Bottom = std::max(Bottom, W.Y + 1);
    }
    const std::int32_t Head[5] = {static_cast<std::int32_t>(Writes.size()), Left, Top, Right - Left, Bottom - Top};
    Largest = std::max(Largest, Writes.size());
    Area = std::max(Area, std::size_t(Right - Left) * std::size_t(Bottom - Top));
    Out.write(reinterpret_cast<const char *>(Head), sizeof Head);
    Out.write(reinterpret_cast<const char *>(Writes.data()),
              static_cast<std::streamsize>(Writes.size() * sizeof(TBaselineWrite)));
  }
  if (!Out.flush())
    throw std::runtime_error("cannot write " + File.string());
  std::printf("A tick: up to %zu pixel writes in the window; its damage, up to %zu pixels, %.0f %% of the window\n",
              Largest, Area, 100.0 * static_cast<double>(Area) / (Width * Height));
}

// CPU per tick of a client and of KWin over one round.
struct TRound {
  double ClientNs = 0, KWinNs = 0;
  double StatClientMs = 0; // utime + stime over the span
  double Total() const { return ClientNs + KWinNs; }
};

class TBench {
public:
  TBench(const std::string &Program, const std::string &Baseline)
      : KWinPid(KWin.CompositorPid()), Program(Program), Baseline(Baseline),
        Folder(std::filesystem::temp_directory_path() / ("tamborel-wayland-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(Folder);
    WriteTicks(Folder / "ticks");
  }
  ~TBench() {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  TBench(const TBench &) = delete;
  TBench &operator=(const TBench &) = delete;

  TStartup StartTamborel() { return Startup(Start(Program, {}), Photograph, Buttons); }
  TStartup StartBaseline() {
    return Startup(Start(Baseline, {std::to_string(Width), std::to_string(Height)}), Plain, {});
  }

  // The program for the tick rounds, running from now on: once its window
  // shows, where it is.
  void StartAnimating() {
    Animating = Start(Program, {});
    At = Shown(*Animating, Photograph, Buttons).second;
  }

  // K ticks of the program on its own timer.
  TRound Ours(int K) {
    ClickStartStop();
    // The click is handled within a few milliseconds; the ticks then come
    // every 200 ms from there. The span starts half a gap after the first.
    const TRound Round = Span(Animating->Pid(), TClock::now() + TickInterval + TickInterval / 2, K);
    ClickStartStop();
    std::this_thread::sleep_for(TickInterval * 2); // a stopped program's last tick is over
    return Round;
  }

  // K ticks of the bare client at the same pace, over the same span.
  TRound Limit(int K) {
    const std::unique_ptr<TProcess> Client = StartBareTicking();
    Shown(*Client, Plain, {});
    Client->Kill(SIGUSR1); // its "Start": the first tick one interval later
    const TRound Round = Span(Client->Pid(), TClock::now() + TickInterval + TickInterval / 2, K);
    Stop(*Client, Plain, {});
    return Round;
  }

  // R rounds of K ticks with both animating at once, the bare client's
  // ticks half a gap after the program's: the CPU of each per tick, over
  // the same span, so that a spell of load elsewhere on the machine falls
  // on both alike.
  std::vector<std::pair<double, double>> Together(int R, int K) {
    // The program starts first: the bare client's window may come over
    // its buttons, and goes before the program is stopped.
    ClickStartStop();
    const TClock::time_point Clicked = TClock::now();
    const std::unique_ptr<TProcess> Client = StartBareTicking();
    Shown(*Client, Plain, {});
    // Half a gap after one of the program's ticks.
    TClock::time_point Signal = Clicked + TickInterval / 2;
    while (Signal < TClock::now())
      Signal += TickInterval;
    std::this_thread::sleep_until(Signal);
    Client->Kill(SIGUSR1); // the first tick one interval later
    std::vector<std::pair<double, double>> Rounds;
    TClock::time_point From = Signal + TickInterval + TickInterval / 4;
    for (int I = 0; I < R; ++I, From += K * TickInterval) {
      std::this_thread::sleep_until(From);
      const double Ours0 = Cpu(Animating->Pid()), Bare0 = Cpu(Client->Pid());
      std::this_thread::sleep_until(From + K * TickInterval);
      Rounds.emplace_back((Cpu(Animating->Pid()) - Ours0) / K, (Cpu(Client->Pid()) - Bare0) / K);
    }
    Stop(*Client, Plain, {});
    ClickStartStop();
    std::this_thread::sleep_for(TickInterval * 2);
    return Rounds;
  }

  void StopAnimating() {
    Animating->Stop(SIGTERM);
    Animating.reset();
  }

  pid_t CompositorPid() const { return KWinPid; }

private:
  std::unique_ptr<TProcess> Start(const std::string &Executable, const std::vector<std::string> &Arguments) {
    TProcessOptions Options;
    Options.Environment = KWin.Environment();
    return std::make_unique<TProcess>(Executable, Arguments, Options);
  }

  // The bare client with the ticks' writes, waiting for its "Start" (SIGUSR1).
  std::unique_ptr<TProcess> StartBareTicking() {
    return Start(Baseline, {std::to_string(Width), std::to_string(Height), (Folder / "ticks").string()});
  }

  // Looks at the screen, one screenshot after another, until Picture shows
  // outside Holes; the time the showing look was asked for, and the place.
  std::pair<TClock::time_point, std::pair<int, int>> Shown(TProcess &Process, const TPicture &Picture,
                                                           const std::vector<TRect> &Holes) {
    const auto Until = TClock::now() + Deadline;
    for (;;) {
      const TClock::time_point Look = TClock::now();
      const TPicture Shot = KWin.Screenshot();
      const auto Place = FindPicture(Shot, Picture, Holes);
      if (Trace)
        std::printf("    look at %7.1f ms, read at %7.1f ms after exec: %s\n",
                    std::chrono::duration<double, std::milli>(Look - Process.ExecTime()).count(),
                    std::chrono::duration<double, std::milli>(TClock::now() - Process.ExecTime()).count(),
                    Place ? "shown" : "not yet");
      if (Place)
        return {Look, *Place};
      if (!Process.Running())
        throw std::runtime_error("a program ended before its window showed; it printed:\n" + Process.Stderr());
      if (Look > Until)
        throw std::runtime_error("no window within 60 s; KWin printed:\n" + KWin.Log());
    }
  }

  // Ends Process and waits until its window has left the screen (KWin may
  // fade it out), so that the next run starts alone.
  void Stop(TProcess &Process, const TPicture &Picture, const std::vector<TRect> &Holes) {
    Process.Stop(SIGTERM);
    if (!WaitFor([&] { return !FindPicture(KWin.Screenshot(), Picture, Holes); }, Deadline, 20ms))
      throw std::runtime_error("a window stayed on the screen after its program ended");
  }

  TStartup Startup(std::unique_ptr<TProcess> Process, const TPicture &Picture, const std::vector<TRect> &Holes) {
    const std::optional<TClock::time_point> Mapped = KWin.WaitForWindowOf(Process->Pid(), Deadline);
    if (!Mapped)
      throw std::runtime_error("KWin listed no window of the program within 60 s; it printed:\n" + Process->Stderr());
    Shown(*Process, Picture, Holes); // and that window is the whole picture
    std::this_thread::sleep_for(500ms); // whatever it does after its first frame has had its chance
    const std::optional<TMemoryFigures> Memory = MemoryOf(Process->Pid());
    if (!Memory)
      throw std::runtime_error("a program ended before its memory could be read");
    Stop(*Process, Picture, Holes);
    if (!Process->CpuTime())
      throw std::runtime_error("a program's CPU time could not be read");
    const double Ms = std::chrono::duration<double, std::milli>(*Mapped - Process->ExecTime()).count();
    if (Trace)
      std::printf("    mapped %.1f ms after exec\n", Ms);
    return {Ms, std::chrono::duration<double, std::milli>(*Process->CpuTime()).count(), Memory->HwmKiB};
  }

  TRound Span(pid_t Client, TClock::time_point From, int K) {
    std::this_thread::sleep_until(From);
    const double Client0 = Cpu(Client), KWin0 = Cpu(KWinPid);
    const std::optional<double> Stat0 = StatCpuMs(Client);
    std::this_thread::sleep_until(From + K * TickInterval);
    const double Client1 = Cpu(Client), KWin1 = Cpu(KWinPid);
    const std::optional<double> Stat1 = StatCpuMs(Client);
    if (!Stat0 || !Stat1)
      throw std::runtime_error("a client ended during its round");
    return {(Client1 - Client0) / K, (KWin1 - KWin0) / K, *Stat1 - *Stat0};
  }

  void ClickStartStop() {
    KWin.Click(At.first + StartStop.Left + StartStop.Width / 2, At.second + StartStop.Top + StartStop.Height / 2);
  }

  TKWinSession KWin;
  const pid_t KWinPid;
  const std::string Program, Baseline;
  const std::filesystem::path Folder; // the ticks file
  const TPicture Photograph = StretchedPicture(Width, Height), Plain = Solid(BaselineSeen());
  std::unique_ptr<TProcess> Animating;

public:
  bool Trace = false;

private:
  std::pair<int, int> At; // the animating program's client area on the screen
};

std::string Microseconds(double Ns) { return Fixed(Ns / 1000, 1); }

void MeasureStartup(TBench &Bench, int Runs) {
  std::printf("Start-up under KWin, %d runs each, alternated; exec to the window mapped (KWin's window list), "
              "the whole run's CPU (every thread), peak memory half a second later:\n",
              Runs);
  PrintStartupHeads("bare");
  std::vector<TStartup> Tamborel, Bare;
  Alternate(
      Runs, [&](int) { Tamborel.push_back(Bench.StartTamborel()); }, [&](int) { Bare.push_back(Bench.StartBaseline()); },
      [&](int R) { PrintStartupRow(R, Tamborel.back(), Bare.back()); });
  const TStartupMedians T = MediansOf(Tamborel), B = MediansOf(Bare);
  PrintStartupMedians(T, B);
  ReportRatio("Wayland start-up, exec to the window mapped, tamborel.wayland against a bare client",
              T.Milliseconds / B.Milliseconds, 5);
  ReportRatio("Wayland start-up, peak memory (VmHWM), tamborel.wayland against a bare client",
              T.PeakKilobytes / B.PeakKilobytes, 3);
  ReportFigure("Wayland start-up, CPU of the whole run (every thread), tamborel.wayland against a bare client",
               "ratio " + Fixed(T.CpuMilliseconds / B.CpuMilliseconds, 2));
}

void MeasureTick(TBench &Bench, int Rounds, int K) {
  std::printf("The tick under KWin: tamborel.wayland animating on its own timer against a bare client storing "
              "the same writes at the same pace; %d rounds of %d ticks each, alternated; CPU from schedstat, "
              "medians, microseconds per tick:\n",
              Rounds, K);
  std::fflush(stdout);
  Bench.StartAnimating();
  Bench.Ours(TickCycle); // a round of each first: the timer's and the compositor's first use
  Bench.Limit(TickCycle);
  std::vector<double> OurClient, OurKWin, OurTotal, LimitClient, LimitKWin, LimitTotal;
  double OurStat = 0, LimitStat = 0;
  Alternate(
      Rounds,
      [&](int) {
        const TRound Round = Bench.Ours(K);
        OurClient.push_back(Round.ClientNs);
        OurKWin.push_back(Round.KWinNs);
        OurTotal.push_back(Round.Total());
        OurStat += Round.StatClientMs;
      },
      [&](int) {
        const TRound Round = Bench.Limit(K);
        LimitClient.push_back(Round.ClientNs);
        LimitKWin.push_back(Round.KWinNs);
        LimitTotal.push_back(Round.Total());
        LimitStat += Round.StatClientMs;
      });
  std::printf("  then side by side, both animating, %d rounds of %d ticks:\n", Rounds, K);
  std::vector<double> Ratios, OursBeside, BareBeside;
  for (const auto &[Ours, Bare] : Bench.Together(Rounds, K)) {
    OursBeside.push_back(Ours);
    BareBeside.push_back(Bare);
    Ratios.push_back(Ours / Bare);
  }
  Bench.StopAnimating();

  std::printf("  %-6s %12s %12s %12s %12s\n", "", "client CPU", "KWin CPU", "CPU together", "side by side");
  std::printf("  %-6s %12s %12s %12s %12s\n", "ours", Microseconds(Median(OurClient)).c_str(),
              Microseconds(Median(OurKWin)).c_str(), Microseconds(Median(OurTotal)).c_str(),
              Microseconds(Median(OursBeside)).c_str());
  std::printf("  %-6s %12s %12s %12s %12s\n", "bare", Microseconds(Median(LimitClient)).c_str(),
              Microseconds(Median(LimitKWin)).c_str(), Microseconds(Median(LimitTotal)).c_str(),
              Microseconds(Median(BareBeside)).c_str());
  std::printf("  KWin alone: ratio %.2f; utime + stime of the clients over all %d ticks: ours %.0f ms, bare %.0f ms "
              "(steps of %.0f ms)\n",
              Median(OurKWin) / Median(LimitKWin), Rounds * K, OurStat, LimitStat,
              1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
  ReportRatio("Wayland tick at 5 ticks a second, CPU of tamborel.wayland against a bare client's same writes",
              Median(OurClient) / Median(LimitClient), 1.5);
  ReportFigure("Wayland tick at 5 ticks a second, CPU of tamborel.wayland against a bare client's same writes, "
               "side by side (median of the rounds' ratios)",
               "ratio " + Fixed(Median(Ratios), 2));
  ReportRatio("Wayland tick at 5 ticks a second, CPU of tamborel.wayland + KWin against the bare client + KWin",
              Median(OurTotal) / Median(LimitTotal), 1.2);
}

int Run(const TBenchOptions &Options) {
  const int Runs = static_cast<int>(Options.Number("runs", 15, 2));
  const int Rounds = static_cast<int>(Options.Number("rounds", 9, 1));
  const int K = static_cast<int>(Options.Number("ticks", 25, 5));
  const std::string Program = Options.Text("program", TAMBOREL_WAYLAND_EXECUTABLE);
  const std::string Baseline = Options.Text("baseline", TAMBOREL_WAYLAND_BASELINE);

  TBench Bench(Program, Baseline);
  Bench.Trace = Options.Number("trace", 0, 0) != 0;
  std::printf("%s against %s under a private headless KWin (pid %d), scale 1\n", Program.c_str(), Baseline.c_str(),
              static_cast<int>(Bench.CompositorPid()));
  MeasureStartup(Bench, Runs);
  MeasureTick(Bench, Rounds, K);
  return RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_wayland_bench", argc, argv,
                   {"runs", "rounds", "ticks", "program", "baseline", "trace"}, Run);
}
