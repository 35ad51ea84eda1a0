#pragma once
// The Wayland program on a headless compositor of its own (KWin; sway for
// integer scales; weston, which draws no frames), looked at through
// screenshots of its client area and driven by the compositor's virtual
// input: what the Wayland window tests share.

#include "ExpectedPictures.h"
#include "FormLayout.h"
#include "KWinSession.h"
#include "Process.h"
#include "SwaySession.h"
#include "WestonSession.h"
#include "Wait.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

// The shared libraries a process has mapped now, from /proc: which frame
// plugin it loaded.
inline std::string MappedFiles(pid_t Pid) {
  std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
  std::ostringstream Text;
  Text << Maps.rdbuf();
  return Text.str();
}

struct TScale {
  double Factor;
  int Dpi; // what the form is laid out at: 96 x Factor
  friend std::ostream &operator<<(std::ostream &Out, const TScale &S) { return Out << S.Factor; }
};

// The Wayland program on a KWin of its own, looked at through screenshots
// of its client area and driven by KWin's fake input.
class TWaylandProgramTest : public ::testing::Test {
protected:
  void Start(const TScale &Scale, const std::string &Executable = TAMBOREL_WAYLAND_EXECUTABLE,
             std::vector<std::string> Environment = {}) {
    LayOut(Scale);
    TKWinSessionOptions Options;
    Options.Scale = Scale.Factor;
    KWin = std::make_unique<TKWinSession>(Options);
    Run(*KWin, Executable, std::move(Environment));
  }

  void StartUnderWeston(const TScale &Scale, std::vector<std::string> Environment = {}) {
    LayOut(Scale);
    Weston = std::make_unique<TWestonSession>(static_cast<int>(Scale.Factor));
    // The desktop before the window is there, once its shell has drawn it
    // (the background is a pattern, not one colour) and it holds still.
    TPicture Before;
    ASSERT_TRUE(WaitFor(
        [&] {
          Before = std::exchange(Desktop, Weston->Screenshot());
          const auto Other = std::find_if(Desktop.Pixels.begin(), Desktop.Pixels.end(),
                                          [&](TColor C) { return C != Desktop.Pixels.front(); });
          return Other != Desktop.Pixels.end() && Desktop == Before;
        },
        60s, 200ms))
        << "weston's shell drew no desktop: " << Weston->Log();
    Run(*Weston, TAMBOREL_WAYLAND_EXECUTABLE, std::move(Environment));
  }

  // The program on Compositor, which the test has started.
  void Run(TDisplayServer &Compositor, const std::string &Executable = TAMBOREL_WAYLAND_EXECUTABLE,
           std::vector<std::string> Environment = {}) {
    Screen = &Compositor;
    TProcessOptions Options;
    Options.Environment = Compositor.Environment();
    Options.Environment.insert(Options.Environment.end(), Environment.begin(), Environment.end());
    Program = std::make_unique<TProcess>(Executable, std::vector<std::string>{}, Options);
  }

  // The client area and the buttons as the form lays them out at Scale;
  // the window's place is to be found again.
  void LayOut(const TScale &Scale) {
    Width = DesignLength(DesignClientWidth, Scale.Dpi);
    Height = DesignLength(DesignClientHeight, Scale.Dpi);
    OneStep = DesignRect(DesignOneStep, Scale.Dpi);
    StartStop = DesignRect(DesignStartStop, Scale.Dpi);
    Buttons = {OneStep, StartStop};
    At.reset();
  }

  void TearDown() override {
    if (Program)
      Program->Stop(SIGTERM);
    Program.reset();
    Screen = nullptr;
    KWin.reset();
    Sway.reset();
    Weston.reset();
  }

  // Waits until the client area shows Expected outside the buttons; the
  // window's place is found the first time.
  ::testing::AssertionResult Shows(const TPicture &Expected) {
    TPicture Last;
    const bool Seen = WaitFor(
        [&] {
          Last = Screen->Screenshot();
          if (!At)
            At = FindPicture(Last, Expected, Buttons);
          return At && SameOutside(Crop(Last, {At->first, At->second, Width, Height}), Expected, Buttons);
        },
        60s, 100ms);
    if (Seen)
      return ::testing::AssertionSuccess();
    if (!At)
      return ::testing::AssertionFailure() << "no window showing the picture at " << Width << " x " << Height
                                           << " device pixels; the program printed: " << Program->Stderr();
    return ::testing::AssertionFailure()
           << DescribeDifferences(Expected, Crop(Last, {At->first, At->second, Width, Height}), Buttons);
  }

  // Waits until the client area shows two different frames of the ticks.
  ::testing::AssertionResult Ticks(const std::vector<TPicture> &Frames) {
    std::optional<int> First, Second;
    const bool Seen = WaitFor(
        [&] {
          const TPicture Shot = Crop(Screen->Screenshot(), {At->first, At->second, Width, Height});
          const std::optional<int> Frame = FrameShown(Frames, Shot, Buttons);
          if (Frame && !First)
            First = Frame;
          else if (Frame && *Frame != *First)
            Second = Frame;
          return Second.has_value();
        },
        60s, 50ms);
    if (Seen)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no two tick frames; the first seen: " << (First ? *First : -1);
  }

  void Click(const TRect &Button) {
    Screen->Click(At->first + Button.Left + Button.Width / 2, At->second + Button.Top + Button.Height / 2);
  }

  int Width = 0, Height = 0;
  TRect OneStep, StartStop;
  std::vector<TRect> Buttons;
  std::unique_ptr<TKWinSession> KWin;
  std::unique_ptr<TSwaySession> Sway;
  std::unique_ptr<TWestonSession> Weston;
  TPicture Desktop; // weston's screen before the program started
  TDisplayServer *Screen = nullptr; // the one the program runs on
  std::unique_ptr<TProcess> Program;
  std::optional<std::pair<int, int>> At; // the client area's top left on the screen
};
