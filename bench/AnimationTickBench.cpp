// What one animation tick costs on a real X server, against what the same
// pixels cost at the least any client could spend on them.
//
// Both sides run in this process on one connection to a private Xvfb and draw
// into one window of the program's size, made by our platform layer:
//
//   ours    DrawAnimationTick on the form's canvas, TWindowCanvas::Flush(),
//           XSync: the rasteriser, the canvas's runs and their requests.
//   limit   the same pixel writes in the same order, recorded beforehand and
//           grouped into runs of one colour, each run sent straight through
//           Xlib as XSetForeground + XDrawPoints on a GC of its own, XSync.
//
// The limit is the transport alone: the requests ours must send anyway, with
// no drawing code in front of them. The cost of a tick is the CPU this
// process and the X server spend on it (schedstat), which a shared, noisy
// machine disturbs far less than elapsed time. Rounds of ours and of the
// limit alternate, so slow spells hit both, and the medians are compared.
//
// Before timing anything the benchmark checks that our drawing leaves the
// screen exactly as writing the same pixels one XDrawPoint at a time does;
// when it does not, it says where and fails.

#include "BenchSupport.h"
#include "RecordingCanvas.h"
#include "MainWindow.h"
#include "XServer.h"

#include "platform/FormDescription.h"
#include "platform/TApplication.h"
#include "platform/TForm.h"
#include "platform/x11/TWindowCanvas.h"
#include "scene/AnimationTick.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern const char *const *const ApplicationIcon = nullptr;

namespace {

// The figures repeat every 8 ticks: the emblem's phase moves 2 of 32 per
// tick, the octagon's 4.
constexpr int TicksPerCycle = 8;

// A window of the program's size and place, and nothing in it: every pixel
// of the client area is the canvas's.
const TFormDescription BenchFormDescription = {
    .Left = 221, .Top = 178, .Width = 526, .Height = 480, .Caption = "Tamborel tick benchmark", .Components = {}};

// Consecutive writes of one colour, as one request will carry them.
struct TRun {
  unsigned long Pixel;
  std::vector<XPoint> Points;
};

struct TTick {
  std::vector<TPixelWrite> Writes; // as the drawing code made them
  std::vector<TRun> Runs;          // those inside the window, grouped by colour
};

void StartCycle() {
  EmblemPhase = 0;
  OctagonPhase = 0;
}

// The screen's pixel value for Color, from the window's visual (TrueColor).
unsigned long PixelValue(TColor Color) {
  const auto Shift = [](unsigned long Mask) {
    int S = 0;
    while (Mask && !(Mask & 1)) {
      Mask >>= 1;
      ++S;
    }
    return S;
  };
  const Visual *V = fl_visual->visual;
  return static_cast<unsigned long>(RedOf(Color)) << Shift(V->red_mask) |
         static_cast<unsigned long>(GreenOf(Color)) << Shift(V->green_mask) |
         static_cast<unsigned long>(BlueOf(Color)) << Shift(V->blue_mask);
}

// Ticks 0..7 of the cycle as the drawing code writes them.
std::vector<TTick> RecordCycle(int Width, int Height) {
  std::vector<TTick> Ticks(TicksPerCycle);
  StartCycle();
  for (TTick &Tick : Ticks) {
    TRecordingCanvas Recorder;
    DrawAnimationTick(Recorder);
    Tick.Writes = std::move(Recorder.Writes);
    for (const TPixelWrite &W : Tick.Writes) {
      // Off the window the canvas drops a write without ending its run.
      if (W.X < 0 || W.X >= Width || W.Y < 0 || W.Y >= Height)
        continue;
      const unsigned long Pixel = PixelValue(W.Color);
      if (Tick.Runs.empty() || Tick.Runs.back().Pixel != Pixel)
        Tick.Runs.push_back({Pixel, {}});
      Tick.Runs.back().Points.push_back({static_cast<short>(W.X), static_cast<short>(W.Y)});
    }
  }
  StartCycle();
  return Ticks;
}

class TBench {
public:
  TBench(TForm &Form, Fl_Window &Window)
      : Form(Form), X(fl_display), Target(fl_xid(&Window)), Width(Window.w()), Height(Window.h()),
        Gc(XCreateGC(X, Target, 0, nullptr)), Ticks(RecordCycle(Width, Height)) {}
  ~TBench() { XFreeGC(X, Gc); }
  TBench(const TBench &) = delete;
  TBench &operator=(const TBench &) = delete;

  const std::vector<TTick> &Cycle() const { return Ticks; }

  void OurTick() {
    DrawAnimationTick(*Form.Canvas());
    TWindowCanvas::Flush();
    XSync(X, False);
  }

  void LimitTick(int N) {
    for (const TRun &Run : Ticks[N % TicksPerCycle].Runs) {
      XSetForeground(X, Gc, Run.Pixel);
      XDrawPoints(X, Target, Gc, const_cast<XPoint *>(Run.Points.data()), static_cast<int>(Run.Points.size()),
                  CoordModeOrigin);
    }
    XSync(X, False);
  }

  // Tick N of the cycle drawn our way on a cleared window, against the same
  // writes sent one pixel per request; prints what differs.
  bool SameAsPixelByPixel(int N) {
    Clear();
    EmblemPhase = 2 * N % 32;
    OctagonPhase = 4 * N % 32;
    OurTick();
    const std::vector<unsigned long> Ours = Grab();
    Clear();
    for (const TPixelWrite &W : Ticks[N].Writes) {
      XSetForeground(X, Gc, PixelValue(W.Color));
      XDrawPoint(X, Target, Gc, W.X, W.Y);
    }
    XSync(X, False);
    const std::vector<unsigned long> Expected = Grab();
    StartCycle();

    int Differences = 0, Drawn = 0;
    for (int Y = 0; Y < Height; ++Y)
      for (int X0 = 0; X0 < Width; ++X0) {
        const std::size_t I = static_cast<std::size_t>(Y) * Width + X0;
        Drawn += Expected[I] != ClearPixel;
        if (Ours[I] != Expected[I] && ++Differences <= 10)
          std::fprintf(stderr, "tick %d: pixel (%d, %d) is 0x%06lx, per-pixel writes give 0x%06lx\n", N, X0,
                       Y, Ours[I], Expected[I]);
      }
    if (Differences)
      std::fprintf(stderr, "tick %d: %d pixels differ from per-pixel writes\n", N, Differences);
    if (Drawn == 0) {
      std::fprintf(stderr, "tick %d: per-pixel writes changed nothing on the screen\n", N);
      return false;
    }
    return Differences == 0;
  }

private:
  static constexpr unsigned long ClearPixel = 0; // black: neither dash colour

  void Clear() {
    XSetForeground(X, Gc, ClearPixel);
    XFillRectangle(X, Target, Gc, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    XSync(X, False);
  }

  std::vector<unsigned long> Grab() {
    XImage *Image = XGetImage(X, Target, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                              AllPlanes, ZPixmap);
    if (!Image)
      throw std::runtime_error("XGetImage of the window failed");
    std::vector<unsigned long> Pixels(static_cast<std::size_t>(Width) * Height);
    for (int Y = 0; Y < Height; ++Y)
      for (int X0 = 0; X0 < Width; ++X0)
        Pixels[static_cast<std::size_t>(Y) * Width + X0] = XGetPixel(Image, X0, Y) & 0xFFFFFF;
    XDestroyImage(Image);
    return Pixels;
  }

  TForm &Form;
  Display *X;
  ::Window Target;
  int Width, Height;
  GC Gc;
  std::vector<TTick> Ticks;
};

// CPU of this process and of the server over one round, per tick.
struct TRound {
  double ClientNs = 0, ServerNs = 0, WallNs = 0;
  double Total() const { return ClientNs + ServerNs; }
};

// Draws TickCount ticks, each followed by Pause, and gives the CPU and the
// time per tick. Nobody runs during a pause, so it adds no CPU; it is left
// out of the time.
template <class TDraw> TRound Measure(pid_t Server, int TickCount, TDraw Draw, TDuration Pause = 0ms) {
  const pid_t Self = getpid();
  const auto Cpu = [](pid_t Pid) {
    const std::optional<std::uint64_t> Ns = CpuNanoseconds(Pid);
    if (!Ns)
      throw std::runtime_error("no schedstat for process " + std::to_string(Pid));
    return static_cast<double>(*Ns);
  };
  const double Client0 = Cpu(Self), Server0 = Cpu(Server);
  TClock::duration Drawing{};
  for (int N = 0; N < TickCount; ++N) {
    const auto Start = TClock::now();
    Draw(N);
    Drawing += TClock::now() - Start;
    if (Pause > 0ms)
      std::this_thread::sleep_for(Pause);
  }
  const double Wall = std::chrono::duration<double, std::nano>(Drawing).count();
  const double Client1 = Cpu(Self), Server1 = Cpu(Server);
  return {(Client1 - Client0) / TickCount, (Server1 - Server0) / TickCount, Wall / TickCount};
}

std::string Microseconds(double Ns) { return Fixed(Ns / 1000, 1); }

// The medians over rounds, field by field, and of each round's total.
struct TMedians {
  TRound Parts;
  double Total;
};

TMedians MediansOf(const std::vector<TRound> &Rounds) {
  std::vector<double> Client, ServerCpu, Wall, Total;
  for (const TRound &R : Rounds) {
    Client.push_back(R.ClientNs);
    ServerCpu.push_back(R.ServerNs);
    Wall.push_back(R.WallNs);
    Total.push_back(R.Total());
  }
  return {{Median(Client), Median(ServerCpu), Median(Wall)}, Median(Total)};
}

// Alternating rounds of ours and of the limit, each tick followed by Pause;
// prints the table and gives the ratio of the medians of CPU together.
double Compare(TBench &Bench, pid_t Server, int Rounds, int TicksPerRound, TDuration Pause) {
  const auto Ours = [&](int) { Bench.OurTick(); };
  const auto Limit = [&](int N) { Bench.LimitTick(N); };
  std::vector<TRound> OurRounds, LimitRounds;
  Alternate(
      Rounds,
      [&](int) {
        StartCycle();
        OurRounds.push_back(Measure(Server, TicksPerRound, Ours, Pause));
      },
      [&](int) { LimitRounds.push_back(Measure(Server, TicksPerRound, Limit, Pause)); });
  StartCycle();

  const TMedians Our = MediansOf(OurRounds), Lim = MediansOf(LimitRounds);
  std::printf("  %-6s %12s %12s %12s %12s\n", "", "client CPU", "server CPU", "CPU together", "(wall)");
  for (const auto &[Name, M] : {std::pair{"ours", Our}, std::pair{"limit", Lim}})
    std::printf("  %-6s %12s %12s %12s %12s\n", Name, Microseconds(M.Parts.ClientNs).c_str(),
                Microseconds(M.Parts.ServerNs).c_str(), Microseconds(M.Total).c_str(),
                Microseconds(M.Parts.WallNs).c_str());
  std::printf("  client alone: ratio %.2f; X server alone: ratio %.2f; wall: ratio %.2f\n",
              Our.Parts.ClientNs / Lim.Parts.ClientNs, Our.Parts.ServerNs / Lim.Parts.ServerNs,
              Our.Parts.WallNs / Lim.Parts.WallNs);
  return Our.Total / Lim.Total;
}

int Run(const TBenchOptions &Options) {
  const auto WholeCycles = [](double Ticks) {
    return (static_cast<int>(Ticks) + TicksPerCycle - 1) / TicksPerCycle * TicksPerCycle;
  };
  const int Rounds = static_cast<int>(Options.Number("rounds", 41, 3));
  const int TicksPerRound = WholeCycles(Options.Number("ticks", 400, 16));
  const int PacedRounds = static_cast<int>(Options.Number("paced-rounds", 3, 1));
  const int PacedTicks = WholeCycles(Options.Number("paced-ticks", 16, 8));

  TXServer Server;
  setenv("DISPLAY", Server.DisplayName().c_str(), 1);
  Application->Initialize();
  auto Form = std::make_unique<TForm>(nullptr, BenchFormDescription);
  Form->Show();
  Fl::check(); // the first expose is handled; nothing repaints the window after this
  Fl_Window *Window = Fl::first_window();
  if (!Window)
    throw std::runtime_error("the form has no window on the screen");

  bool Same = true;
  {
    TBench Bench(*Form, *Window);
    std::size_t Writes = 0, Runs = 0;
    for (const TTick &Tick : Bench.Cycle()) {
      Writes += Tick.Writes.size();
      Runs += Tick.Runs.size();
    }
    std::printf("Animation tick on Xvfb %s, window %d x %d: %zu pixel writes in %zu runs of one colour per "
                "tick (mean of the %d-tick cycle)\n",
                Server.DisplayName().c_str(), Window->w(), Window->h(), Writes / TicksPerCycle,
                Runs / TicksPerCycle, TicksPerCycle);

    for (int N = 0; N < TicksPerCycle; ++N)
      Same = Bench.SameAsPixelByPixel(N) && Same;
    if (Same) {
      std::printf("Screen check: every tick of the cycle leaves the window as per-pixel writes do\n");
      // A round of each first: caches, the canvas's GC, the server's buffers.
      StartCycle();
      Measure(Server.Pid(), TicksPerCycle, [&](int) { Bench.OurTick(); });
      Measure(Server.Pid(), TicksPerCycle, [&](int N) { Bench.LimitTick(N); });

      std::printf("Back to back: %d rounds of %d ticks each, ours and the limit alternated; medians, "
                  "microseconds per tick:\n",
                  Rounds, TicksPerRound);
      const double Ratio = Compare(Bench, Server.Pid(), Rounds, TicksPerRound, 0ms);
      // What a tick costs at the program's own pace, where every tick meets
      // cold caches on both sides: the figure the idle benchmark sees.
      std::printf("At 5 ticks a second: %d rounds of %d ticks each, 200 ms apart:\n",
                  PacedRounds, PacedTicks);
      const double PacedRatio = Compare(Bench, Server.Pid(), PacedRounds, PacedTicks, 200ms);
      ReportRatio("animation tick, CPU of ours + X server against the transport limit", Ratio, 1.5);
      ReportFigure("animation tick at 5 ticks a second, CPU of ours + X server against the transport limit",
                   "ratio " + Fixed(PacedRatio, 2));
    } else {
      std::fprintf(stderr, "FAILED: the screen after our ticks is not what per-pixel writes give\n");
    }
  }

  Form.reset();
  fl_close_display(); // before the server goes: Xlib would take that for a lost connection
  return Same && RatiosReported() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  return BenchMain("tamborel_tick_bench", argc, argv, {"rounds", "ticks", "paced-rounds", "paced-ticks"}, Run);
}
