// The long run behind script/soak: the program on a private Xvfb, animating
// for N minutes with a "One Step" click every second. It counts the ticks it
// sees, reads the program's memory and processor time from /proc, and fails
// (exit code 1) when the peak memory grows by 256 KiB or more after the first
// minute, when a click or the program is lost, or when closing is not clean.
//
//   tamborel_soak [--minutes N] [--program PATH]

#include "Animation.h"
#include "ProcessFigures.h"
#include "MainWindow.h"
#include "XServer.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr long GrowthLimitKiB = 256;

struct TOptions {
  double Minutes = 10;
  std::string Program = TAMBOREL_EXECUTABLE;
};

TOptions ParseArguments(int Count, char **Arguments) {
  TOptions Options;
  for (int I = 1; I < Count; ++I) {
    const std::string Argument = Arguments[I];
    if (Argument == "--minutes" && I + 1 < Count)
      Options.Minutes = std::atof(Arguments[++I]);
    else if (Argument == "--program" && I + 1 < Count)
      Options.Program = Arguments[++I];
    else
      throw std::runtime_error("usage: tamborel_soak [--minutes N] [--program PATH]");
  }
  if (!(Options.Minutes > 0))
    throw std::runtime_error("--minutes wants a number above 0");
  return Options;
}

// Tells which tick a small part of the window shows: the figures' pixels
// right of the "One Step" line, which the clicks never touch. Reading that
// part alone keeps each look cheap enough to make every 40 ms.
class TTickCounter {
public:
  TTickCounter(const TPicture &Background, const std::vector<TRect> &Buttons) {
    for (const TPoint &P : FigurePixels())
      if (P.X > 310 && std::none_of(Buttons.begin(), Buttons.end(), [&](const TRect &R) { return R.Contains(P.X, P.Y); }))
        Pixels.push_back(P);
    int Left = Background.Width, Top = Background.Height, Right = 0, Bottom = 0;
    for (const TPoint &P : Pixels) {
      Left = std::min(Left, P.X), Top = std::min(Top, P.Y);
      Right = std::max(Right, P.X + 1), Bottom = std::max(Bottom, P.Y + 1);
    }
    Area = {Left, Top, Right - Left, Bottom - Top};
    for (int N = 0; N < TickCycle; ++N) {
      const TPicture Frame = WithWrites(Background, TickWrites(N), Buttons);
      std::vector<TColor> Colours;
      for (const TPoint &P : Pixels)
        Colours.push_back(Frame.At(P.X, P.Y));
      Frames.push_back(std::move(Colours));
    }
  }

  // Looks once; the ticks seen so far, counting each frame change as the
  // ticks between the two frames (a look every 40 ms misses none).
  long Look(TXSession &Session, unsigned long Window) {
    const std::optional<TPicture> Shot = Session.Screenshot(Window, Area);
    if (!Shot)
      return Ticks;
    for (int N = 0; N < TickCycle; ++N) {
      bool Same = true;
      for (std::size_t I = 0; I < Pixels.size() && Same; ++I)
        Same = Shot->At(Pixels[I].X - Area.Left, Pixels[I].Y - Area.Top) == Frames[N][I];
      if (!Same)
        continue;
      if (Last)
        Ticks += (N - *Last + TickCycle) % TickCycle;
      else
        Ticks = 1; // the first frame seen is tick 0's
      Last = N;
      break;
    }
    return Ticks;
  }

private:
  std::vector<TPoint> Pixels;
  TRect Area;
  std::vector<std::vector<TColor>> Frames; // the colours of Pixels, per frame
  std::optional<int> Last;
  long Ticks = 0;
};

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

// The program on a private Xvfb, its window found and fully painted.
class TSoakedProgram {
public:
  explicit TSoakedProgram(const std::string &Executable)
      : Session(Server.DisplayName()), Program(Executable, {}, OnServer()) {
    const std::optional<TTamborelWindow> Found =
        WaitForTamborelWindow(Session, 10s, [&] { return !Program.Running(); });
    if (!Found)
      throw std::runtime_error("no window; stderr:\n" + Program.Stderr());
    Window = *Found;
    Client = {0, 0, Window.Client.Width, Window.Client.Height};
    TPaintWatch Painted(Window);
    std::optional<TPicture> Shot;
    if (!WaitFor([&] { return (Shot = Session.Screenshot(Window.Id, Client)) && Painted(*Shot); }, 10s))
      throw std::runtime_error("the window was never fully painted");
    Background = *Shot;
  }

  void ClickOn(const TRect &Button) {
    Session.Click(Window.Client.Left + Button.Left + Button.Width / 2,
                  Window.Client.Top + Button.Top + Button.Height / 2);
  }

  // Throws when the program has ended.
  void ExpectRunning() {
    if (!Program.Running())
      throw std::runtime_error("the program ended, status " + std::to_string(Program.ExitStatus().value_or(-1)) +
                               "; stderr:\n" + Program.Stderr());
  }

  // Whether the line of click Click (from 0) shows beside the figures, at
  // the phase that says no click was lost.
  bool ShowsLineOf(long Click) {
    const std::vector<TPixelWrite> Line = LineWritesBesideFigures(Click);
    return WaitFor(
        [&] {
          const std::optional<TPicture> Shot = Session.Screenshot(Window.Id, Client);
          return Shot && std::all_of(Line.begin(), Line.end(),
                                     [&](const TPixelWrite &W) { return Shot->At(W.X, W.Y) == W.Color; });
        },
        10s);
  }

  TXServer Server;
  TXSession Session;
  TProcess Program;
  TTamborelWindow Window;
  TRect Client;        // the client area in the window's own coordinates
  TPicture Background; // its first full paint

private:
  TProcessOptions OnServer() const {
    TProcessOptions Launch;
    Launch.Display = Server.DisplayName();
    return Launch;
  }
};

// What the animating run saw.
struct TSoakRun {
  long Clicks = 0, Ticks = 0;
  std::optional<TMemoryFigures> AtOneMinute;
  double Seconds = 0;
};

// Animates the program for Minutes with a "One Step" click every second,
// counting the ticks and printing its memory every minute.
TSoakRun Animate(TSoakedProgram &Soaked, double Minutes) {
  TTickCounter Counter(Soaked.Background, Soaked.Window.ChildWindows);
  Soaked.ClickOn(Soaked.Window.Button2);
  const auto Start = TClock::now();
  const auto End = Start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(Minutes * 60));
  TSoakRun Run;
  auto NextClick = Start + 1s, NextReport = Start + 60s;
  while (TClock::now() < End) {
    Soaked.ExpectRunning();
    Run.Ticks = Counter.Look(Soaked.Session, Soaked.Window.Id);
    const auto Now = TClock::now();
    if (Now >= NextClick) {
      Soaked.ClickOn(Soaked.Window.Button1);
      ++Run.Clicks;
      NextClick += 1s;
    }
    if (Now >= NextReport) {
      const std::optional<TMemoryFigures> Memory = MemoryOf(Soaked.Program.Pid());
      if (Memory && !Run.AtOneMinute)
        Run.AtOneMinute = Memory;
      std::printf("  %5.1f min: VmRSS %ld KiB, VmHWM %ld KiB, %ld clicks, %ld ticks seen\n", Seconds(Now - Start) / 60,
                  Memory ? Memory->RssKiB : -1, Memory ? Memory->HwmKiB : -1, Run.Clicks, Run.Ticks);
      std::fflush(stdout);
      NextReport += 60s;
    }
    std::this_thread::sleep_for(40ms);
  }
  Run.Seconds = Seconds(TClock::now() - Start);
  return Run;
}

// How the program ended when its window was closed.
struct TEnding {
  std::optional<int> Status;
  std::string Output;
};

// Prints the figures and the verdict; 1 when the soak failed.
int Verdict(const TSoakRun &Run, const TMemoryFigures &AtEnd, double Cpu, bool LineShown, const TEnding &Ending) {
  const long Growth = Run.AtOneMinute ? AtEnd.HwmKiB - Run.AtOneMinute->HwmKiB : 0;
  std::printf("soak figures after %.1f min:\n", Run.Seconds / 60);
  if (Run.AtOneMinute)
    std::printf("  VmHWM at 1 min      %ld KiB\n", Run.AtOneMinute->HwmKiB);
  std::printf("  VmHWM at the end    %ld KiB (growth %ld KiB, limit %ld)\n", AtEnd.HwmKiB, Growth, GrowthLimitKiB);
  std::printf("  VmRSS at the end    %ld KiB\n", AtEnd.RssKiB);
  std::printf("  CPU used            %.2f s (%.2f %% of one core)\n", Cpu, 100 * Cpu / Run.Seconds);
  std::printf("  clicks sent         %ld (last line %s)\n", Run.Clicks, LineShown ? "drawn at its phase" : "NOT drawn");
  std::printf("  ticks seen          %ld of %.0f due at one every 200 ms\n", Run.Ticks, Run.Seconds / 0.2);
  std::printf("  exit status         %s, output %s\n",
              Ending.Status ? std::to_string(*Ending.Status).c_str() : "none (hung)",
              Ending.Output.empty() ? "empty" : ("\n" + Ending.Output).c_str());

  bool Failed = false;
  const auto Fail = [&](const std::string &Why) {
    std::printf("FAILED: %s\n", Why.c_str());
    Failed = true;
  };
  if (!Run.AtOneMinute)
    std::printf("note: shorter than a minute, no growth measured\n");
  else if (Growth >= GrowthLimitKiB)
    Fail("peak memory grew by " + std::to_string(Growth) + " KiB after the first minute");
  if (!LineShown)
    Fail("the last click's line is not on the screen");
  if (Ending.Status != 0)
    Fail("closing did not end the program with exit code 0");
  if (!Ending.Output.empty())
    Fail("the program printed something");
  if (!Failed)
    std::printf("soak passed\n");
  return Failed ? 1 : 0;
}

int Run(const TOptions &Options) {
  TSoakedProgram Soaked(Options.Program);
  std::cout << "soak: " << Options.Program << " on " << Soaked.Server.DisplayName() << " for " << Options.Minutes
            << " min, pid " << Soaked.Program.Pid() << std::endl;
  const TSoakRun Run = Animate(Soaked, Options.Minutes);
  const std::optional<TMemoryFigures> AtEnd = MemoryOf(Soaked.Program.Pid());
  const std::optional<std::uint64_t> CpuNs = CpuNanoseconds(Soaked.Program.Pid());
  if (!AtEnd || !CpuNs)
    throw std::runtime_error("the program's figures could not be read");
  const bool LineShown = Run.Clicks == 0 || Soaked.ShowsLineOf(Run.Clicks - 1);
  Soaked.Session.CloseWindow(Soaked.Window.Id);
  TEnding Ending;
  Ending.Status = Soaked.Program.WaitForExit(10s);
  Ending.Output = Soaked.Program.Stdout() + Soaked.Program.Stderr();
  return Verdict(Run, *AtEnd, double(*CpuNs) / 1e9, LineShown, Ending);
}

} // namespace

int main(int Count, char **Arguments) {
  try {
    return Run(ParseArguments(Count, Arguments));
  } catch (const std::exception &Error) {
    std::fprintf(stderr, "soak: %s\n", Error.what());
    return 1;
  }
}
