// The Wayland program under a private headless KWin at the scales desktops
// offer: the window's device pixels, pixel for pixel, after start, after
// "One Step" clicks and while the animation runs. The window is laid out at
// 96 dpi times the scale; the photograph is stretched over it by the rule,
// and the drawing's pixels land 1:1 on the screen's.

#include "ExpectedPictures.h"
#include "HeadlessKWin.h"
#include "HeadlessWeston.h"
#include "HeadlessSway.h"
#include "Process.h"
#include "Wait.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <ostream>

namespace {

struct TScale {
  double Factor;
  int Dpi; // what the form is laid out at: 96 x Factor
  friend std::ostream &operator<<(std::ostream &Out, const TScale &S) { return Out << S.Factor; }
};

// A design length at Dpi: the nearest pixel, halves up.
int Scaled(int Design, int Dpi) { return (Design * Dpi + 48) / 96; }

TRect ScaledRect(int Left, int Top, int Width, int Height, int Dpi) {
  return {Scaled(Left, Dpi), Scaled(Top, Dpi), Scaled(Width, Dpi), Scaled(Height, Dpi)};
}

// Where Picture lies in Shot (outside Holes it agrees pixel for pixel), if
// anywhere. A few of its pixels first rule out most places.
std::optional<std::pair<int, int>> Find(const TPicture &Shot, const TPicture &Picture,
                                        const std::vector<TRect> &Holes) {
  const int Probes[][2] = {{0, 0}, {Picture.Width - 1, 0}, {0, Picture.Height - 1}, {Picture.Width / 3, Picture.Height / 3}};
  for (int Y = 0; Y + Picture.Height <= Shot.Height; ++Y)
    for (int X = 0; X + Picture.Width <= Shot.Width; ++X) {
      bool Candidate = true;
      for (const auto &[Px, Py] : Probes)
        Candidate = Candidate && Shot.At(X + Px, Y + Py) == Picture.At(Px, Py);
      if (Candidate && SameOutside(Crop(Shot, {X, Y, Picture.Width, Picture.Height}), Picture, Holes))
        return std::make_pair(X, Y);
    }
  return std::nullopt;
}

// The shared libraries a process has mapped now, from /proc.
std::string MappedFiles(pid_t Pid) {
  std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
  std::ostringstream Text;
  Text << Maps.rdbuf();
  return Text.str();
}

// The Wayland program on a KWin of its own, looked at through screenshots
// of its client area and driven by KWin's fake input; or on a weston of its
// own, which draws no frames, looked at alone.
class TWaylandProgramTest : public ::testing::Test {
protected:
  void Start(const TScale &Scale, const std::string &Executable = TAMBOREL_WAYLAND_EXECUTABLE,
             std::vector<std::string> Environment = {}) {
    LayOut(Scale);
    KWin = std::make_unique<THeadlessKWin>(Scale.Factor);
    Run(*KWin, Executable, std::move(Environment));
  }

  void StartUnderWeston(const TScale &Scale, std::vector<std::string> Environment = {}) {
    LayOut(Scale);
    Weston = std::make_unique<THeadlessWeston>(static_cast<int>(Scale.Factor));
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
  void Run(THeadlessCompositor &Compositor, const std::string &Executable = TAMBOREL_WAYLAND_EXECUTABLE,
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
    Width = Scaled(526, Scale.Dpi);
    Height = Scaled(480, Scale.Dpi);
    OneStep = ScaledRect(440, 408, 73, 33, Scale.Dpi);
    StartStop = ScaledRect(440, 373, 73, 33, Scale.Dpi);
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
            At = Find(Last, Expected, Buttons);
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
  std::unique_ptr<THeadlessKWin> KWin;
  std::unique_ptr<THeadlessSway> Sway;
  THeadlessCompositor *Screen = nullptr; // the one the program runs on
  std::unique_ptr<THeadlessWeston> Weston;
  TPicture Desktop; // weston's screen before the program started
  std::unique_ptr<TProcess> Program;
  std::optional<std::pair<int, int>> At; // the client area's top left on the screen
};

class TWaylandWindowTest : public TWaylandProgramTest, public ::testing::WithParamInterface<TScale> {
protected:
  void SetUp() override { Start(GetParam()); }
};

TEST_P(TWaylandWindowTest, ShowsThePictureOneStepAndTheAnimationInDevicePixels) {
  TPicture Expected = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Expected));

  for (int K = 0; K < 3; ++K) {
    Click(OneStep);
    Expected = WithWrites(Expected, OneStepWrites(K), Buttons);
    ASSERT_TRUE(Shows(Expected)) << "after click " << K + 1;
  }

  // Start: the frames of the ticks, drawn over what One Step left; two
  // different ones show that it runs.
  const std::vector<TPicture> Frames = TickFrames(Expected, Buttons);
  Click(StartStop);
  EXPECT_TRUE(Ticks(Frames));
  Click(StartStop);
}

// Space and Tab reach the buttons: Tab from "One Step" (which starts with
// the focus) to "Start", Shift+Tab back, Space presses the focused one.
TEST_P(TWaylandWindowTest, KeysMoveTheFocusAndPressTheButtons) {
  TPicture Expected = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Expected));
  Click(OneStep); // the window takes the keyboard
  Expected = WithWrites(Expected, OneStepWrites(0), Buttons);
  ASSERT_TRUE(Shows(Expected));
  KWin->Key(KEY_TAB);
  KWin->KeyDown(KEY_LEFTSHIFT);
  KWin->Key(KEY_TAB);
  KWin->KeyUp(KEY_LEFTSHIFT);
  KWin->Key(KEY_SPACE);
  Expected = WithWrites(Expected, OneStepWrites(1), Buttons);
  ASSERT_TRUE(Shows(Expected));
  KWin->Key(KEY_ENTER);
  Expected = WithWrites(Expected, OneStepWrites(2), Buttons);
  EXPECT_TRUE(Shows(Expected));
}

// The buttons' faces: the focus shows (Tab moves it from "One Step" to
// "Start", both faces change), "Start" reads otherwise once clicked
// ("Stop") and again as before once clicked again.
TEST_P(TWaylandWindowTest, TheFacesShowTheFocusAndTheCaption) {
  const TPicture Background = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Background));
  const auto Face = [&](const TRect &Button) {
    return Crop(Crop(KWin->Screenshot(), {At->first, At->second, Width, Height}), Button);
  };
  // Waits for Button's face to differ from Was, and to hold still.
  const auto FaceChangedFrom = [&](const TRect &Button, const TPicture &Was) {
    TPicture Now, Before;
    const bool Changed = WaitFor(
        [&] {
          Before = std::exchange(Now, Face(Button));
          return Now != Was && Now == Before;
        },
        60s, 100ms);
    EXPECT_TRUE(Changed) << "the face of the button at " << Button << " did not change";
    return Now;
  };
  const TPicture OneStepFocused = Face(OneStep), StartUnfocused = Face(StartStop);
  EXPECT_NE(OneStepFocused, Crop(Background, OneStep));

  Click(OneStep); // the window takes the keyboard; One Step keeps the focus
  KWin->Key(KEY_TAB);
  const TPicture StartFocused = FaceChangedFrom(StartStop, StartUnfocused);
  const TPicture OneStepUnfocused = FaceChangedFrom(OneStep, OneStepFocused);

  KWin->Key(KEY_SPACE); // "Stop"
  const TPicture StopFocused = FaceChangedFrom(StartStop, StartFocused);
  KWin->Key(KEY_SPACE); // "Start" again
  EXPECT_EQ(FaceChangedFrom(StartStop, StopFocused), StartFocused);
  EXPECT_EQ(Face(OneStep), OneStepUnfocused);
}

INSTANTIATE_TEST_SUITE_P(Scales, TWaylandWindowTest,
                         ::testing::Values(TScale{1, 96}, TScale{1.25, 120}, TScale{1.5, 144}, TScale{2, 192}),
                         [](const ::testing::TestParamInfo<TScale> &Info) {
                           return "Scale" + std::to_string(static_cast<int>(std::lround(Info.param.Factor * 100)));
                         });

constexpr TScale Unscaled{1, 96};

// The output's scale changes while the program runs (the window moved to
// another monitor): the form is laid out again at the new scale and shows
// the photograph stretched anew, exact in the new device pixels; what was
// drawn goes, as on any repaint, and "One Step" goes on from where it was.
TEST_F(TWaylandProgramTest, AScaleChangeLaysTheWindowOutAgainExactly) {
  Start({2, 192});
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  Click(OneStep);
  ASSERT_TRUE(Shows(WithWrites(StretchedPicture(Width, Height), OneStepWrites(0), Buttons)));

  KWin->SetScale(1.25);
  LayOut({1.25, 120});
  const TPicture Rescaled = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Rescaled));
  Click(OneStep);
  EXPECT_TRUE(Shows(WithWrites(Rescaled, OneStepWrites(1), Buttons)));
}

// A compositor of integer scales only (sway: no fractional-scale protocol)
// at scale 2: the program says so with the buffer scale, and its window is
// exact in device pixels there too, laid out at 192 dpi.
TEST_F(TWaylandProgramTest, AnIntegerScaleCompositorShowsTheWindowInDevicePixels) {
  LayOut({2, 192});
  Sway = std::make_unique<THeadlessSway>(2);
  Run(*Sway);
  TPicture Expected = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Expected));
  for (int K = 0; K < 2; ++K) {
    Click(OneStep);
    Expected = WithWrites(Expected, OneStepWrites(K), Buttons);
    ASSERT_TRUE(Shows(Expected)) << "after click " << K + 1;
  }
}

// The compositor going away ends the program: one line on stderr, exit
// code 1, as a lost X server does.
TEST_F(TWaylandProgramTest, ALostCompositorEndsTheProgramWithOneLine) {
  Start(Unscaled);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  KWin.reset();
  EXPECT_EQ(Program->WaitForExit(60s), 1);
  EXPECT_EQ(Program->Stderr(), "tamborel: lost the connection to the Wayland compositor\n");
}

// "Start" when no timer can be had: the error box opens over the form,
// which takes no clicks while it is open; Enter closes it. The timer then
// counts as enabled without ticking: the next click stops it, the one after
// runs the animation.
TEST_F(TWaylandProgramTest, ATimerThatCannotStartShowsAModalBoxThatEnterCloses) {
  Start(Unscaled, TAMBOREL_FAILTIMER_WAYLAND_EXECUTABLE);
  TPicture Expected = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Expected));
  // The box's stop icon, a red disc, is somewhere on the screen.
  const auto BoxShown = [&] {
    const TPicture Shot = KWin->Screenshot();
    return std::count(Shot.Pixels.begin(), Shot.Pixels.end(), TColor{0x1010D0}) > 100;
  };
  Click(StartStop);
  ASSERT_TRUE(WaitFor(BoxShown, 60s, 100ms)) << Program->Stderr();
  // The box covers part of the form: clicks on the form's buttons do nothing
  // while it is open (One Step's line would show outside the box).
  Click(OneStep);
  KWin->Key(KEY_ENTER);
  ASSERT_TRUE(WaitFor([&] { return !BoxShown(); }, 60s, 100ms));
  ASSERT_TRUE(Shows(Expected)) << "a click reached the form while the box was open";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << "the box took the program with it";
  Click(StartStop);
  Click(StartStop);
  EXPECT_TRUE(Ticks(TickFrames(Expected, Buttons)));
}

// Where the compositor draws the frame, libdecor is not even loaded.
TEST_F(TWaylandProgramTest, UnderKWinLibdecorIsNotLoaded) {
  Start(Unscaled);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  EXPECT_EQ(MappedFiles(Program->Pid()).find("libdecor-0.so"), std::string::npos);
}

// Under weston, which draws no frames (as GNOME's compositor does not), the
// frame is libdecor's: its title bar lies on the rows just above the client
// area, which shows the picture exact in device pixels, at the scale of 1
// and at weston's integer scale of 2 (the buffer scale).
class TWestonFrameTest : public TWaylandProgramTest, public ::testing::WithParamInterface<TScale> {};

// The rows of the screen just above the client area: where a title bar is.
TRect AboveClientArea(const std::pair<int, int> &At, int Width, int Rows) {
  return {At.first, At.second - Rows, Width, Rows};
}

// How many of Part's pixels differ from Desktop's at the same place.
long Differing(const TPicture &Shot, const TPicture &Desktop, const TRect &Part) {
  const TPicture Now = Crop(Shot, Part), Was = Crop(Desktop, Part);
  long Count = 0;
  for (std::size_t I = 0; I < Now.Pixels.size(); ++I)
    Count += Now.Pixels[I] != Was.Pixels[I];
  return Count;
}

TEST_P(TWestonFrameTest, LibdecorFramesTheWindowAndTheClientAreaStaysExact) {
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(GetParam()));
  TPicture Expected = StretchedPicture(Width, Height);
  const int Scale = static_cast<int>(GetParam().Factor);
  if (Scale > 1) {
    // libdecor's plugin (0.1.1) draws its shadow over the window, with a
    // hole for the client area whose smoothed edge tints the outermost
    // device pixels at scale 2: what is ours is the picture inside them.
    Expected = Crop(Expected, {1, 1, Width - 2, Height - 2});
    Width -= 2;
    Height -= 2;
    for (TRect &Button : Buttons) {
      --Button.Left;
      --Button.Top;
    }
  }
  ASSERT_TRUE(Shows(Expected));
  // The title bar is 24 logical pixels high; its lower two thirds, whatever
  // the theme draws there, is not the desktop.
  const int Rows = 16 * Scale;
  ASSERT_GE(At->second, Rows) << "the window's top is off the screen";
  const TRect Title = AboveClientArea(*At, Width, Rows);
  const long Changed = Differing(Screen->Screenshot(), Desktop, Title);
  EXPECT_GT(Changed, Title.Width * Title.Height * 9L / 10) << "no title bar above the client area at " << Title;
  const std::string Maps = MappedFiles(Program->Pid());
  EXPECT_NE(Maps.find("libdecor-0.so"), std::string::npos);
  EXPECT_NE(Maps.find("libdecor-cairo.so"), std::string::npos) << "the frame was not the plugin's";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Scales, TWestonFrameTest, ::testing::Values(TScale{1, 96}, TScale{2, 192}),
                         [](const ::testing::TestParamInfo<TScale> &Info) {
                           return "Scale" + std::to_string(static_cast<int>(Info.param.Factor * 100));
                         });

// The error box gets a frame from libdecor as the form does: a title bar
// on the rows above its client area, whose top left is told by its stop
// icon, a red disc 14 pixels in from the box's corner.
TEST_F(TWaylandProgramTest, UnderWestonTheErrorBoxHasAFrameToo) {
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled));
  Program.reset(); // the program that cannot decode its picture instead
  Run(*Weston, TAMBOREL_UNDECODABLE_WAYLAND_EXECUTABLE);
  constexpr TColor Disc = 0x1010D0;
  TPicture Shot;
  int Left = 0, Top = 0, Count = 0;
  const bool Shown = WaitFor(
      [&] {
        Shot = Screen->Screenshot();
        Left = Shot.Width, Top = Shot.Height, Count = 0;
        for (int Y = 0; Y < Shot.Height; ++Y)
          for (int X = 0; X < Shot.Width; ++X)
            if (Shot.At(X, Y) == Disc) {
              Left = std::min(Left, X);
              Top = std::min(Top, Y);
              ++Count;
            }
        return Count > 100;
      },
      60s, 200ms);
  ASSERT_TRUE(Shown) << "no error box; the program printed: " << Program->Stderr();
  const std::pair<int, int> Box{Left - 14, Top - 14};
  ASSERT_GE(Box.second, 16) << "the box's top is off the screen";
  const TRect Title = AboveClientArea(Box, 300, 16);
  EXPECT_GT(Differing(Shot, Desktop, Title), Title.Width * Title.Height * 9L / 10) << "no title bar at " << Title;
  // Nor is it the form's client area (the form's colour: no picture).
  const TPicture Strip = Crop(Shot, Title);
  EXPECT_LT(std::count(Strip.Pixels.begin(), Strip.Pixels.end(), TColor{0xC0C0C0}), Title.Width * Title.Height / 10);
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

// With libdecor's frame, too, the compositor going away ends the program
// with the one line and exit code 1, and nothing from libdecor.
TEST_F(TWaylandProgramTest, ALostCompositorEndsTheFramedProgramWithOneLine) {
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled));
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  Weston.reset();
  EXPECT_EQ(Program->WaitForExit(60s), 1);
  EXPECT_EQ(Program->Stderr(), "tamborel: lost the connection to the Wayland compositor\n");
}

// libdecor with no plugin to draw a frame: the window has none, but shows
// the picture exact and the program goes on.
// An empty folder of the test's own, gone with it.
struct TEmptyFolder {
  std::string Path = (std::filesystem::temp_directory_path() / "tamborel-empty-XXXXXX").string();
  TEmptyFolder() {
    if (!mkdtemp(Path.data()))
      throw std::runtime_error("cannot make a folder");
  }
  ~TEmptyFolder() { rmdir(Path.c_str()); }
};

TEST_F(TWaylandProgramTest, WithoutLibdecorsPluginTheWindowShowsWithNoFrame) {
  const TEmptyFolder NoPlugins;
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled, {"LIBDECOR_PLUGIN_DIR=" + NoPlugins.Path}));
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  ASSERT_GE(At->second, 16) << "the window's top is off the screen";
  EXPECT_EQ(Differing(Screen->Screenshot(), Desktop, AboveClientArea(*At, Width, 16)), 0) << "a frame was drawn";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

// Which program bin/tamborel (here <build>/tamborel-start) runs: the
// Wayland one where a Wayland compositor answers with what it needs, the
// X11 one otherwise, either when TAMBOREL_BACKEND says so. With no X
// display, the X11 one says so and ends.
struct TStartCase {
  const char *Name;
  std::vector<std::string> Environment;
  const char *Says; // on stderr, exit code 1
  friend std::ostream &operator<<(std::ostream &Out, const TStartCase &C) { return Out << C.Name; }
};

class TStartProgramTest : public ::testing::TestWithParam<TStartCase> {};

TEST_P(TStartProgramTest, RunsTheProgramTheSessionAndTheSettingAskFor) {
  TProcessOptions Options;
  Options.Environment = {"DISPLAY", "TAMBOREL_BACKEND", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
  Options.Environment.insert(Options.Environment.end(), GetParam().Environment.begin(),
                             GetParam().Environment.end());
  TProcess Program(TAMBOREL_START_EXECUTABLE, {}, Options);
  ASSERT_EQ(Program.WaitForExit(60s), 1);
  EXPECT_NE(Program.Stderr().find(GetParam().Says), std::string::npos) << Program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, TStartProgramTest,
    ::testing::Values(
        TStartCase{"NoSession", {}, "Can't open display"},
        TStartCase{"NoCompositorAnswers", {"WAYLAND_DISPLAY=tamborel-none-such"}, "Can't open display"},
        TStartCase{"WaylandSessionWithoutCompositor", {"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=/nonexistent"}, "Can't open display"},
        TStartCase{"ForcedX11", {"TAMBOREL_BACKEND=x11"}, "Can't open display"},
        TStartCase{"ForcedWayland",
                   {"TAMBOREL_BACKEND=wayland", "WAYLAND_DISPLAY=tamborel-none-such"},
                   "Can't connect to the Wayland compositor"},
        TStartCase{"Unknown", {"TAMBOREL_BACKEND=gtk"}, "TAMBOREL_BACKEND is x11 or wayland, not gtk"}),
    [](const ::testing::TestParamInfo<TStartCase> &Info) { return std::string(Info.param.Name); });

// A Wayland session whose compositor answers: the Wayland program, its
// window on the screen.
TEST_F(TWaylandProgramTest, TheStartProgramRunsTheWaylandOneInAWaylandSession) {
  Start(Unscaled, TAMBOREL_START_EXECUTABLE, {"TAMBOREL_BACKEND", "DISPLAY"});
  EXPECT_TRUE(Shows(StretchedPicture(Width, Height)));
}

} // namespace
