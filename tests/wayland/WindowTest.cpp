// The Wayland program where Wayland alone decides: a scale change while it
// runs, a click shown in one commit, a compositor that goes away, and
// which program the start program runs. The picture, One Step, the
// animation, the keys, closing and the timer's error box at each scale,
// under KWin and sway, are tests/behaviour's.

#include "WaylandProgram.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <ostream>

namespace {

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

// A click shows what it changed in one commit, once its event is handled:
// the button's face coming up and the line its handler draws together.
// Read from the requests the program sends as libwayland logs them
// (WAYLAND_DEBUG): the surface's commits after the button's release, by the
// time the screen shows the line.
TEST_F(TWaylandProgramTest, AClickIsShownInOneCommit) {
  Start(Unscaled, TAMBOREL_WAYLAND_EXECUTABLE, {"WAYLAND_DEBUG=1"});
  const TPicture Picture = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Picture));
  Click(OneStep);
  ASSERT_TRUE(Shows(WithWrites(Picture, OneStepWrites(0), Buttons)));
  // libwayland logs an event as "[time] wl_pointer@N.button(serial, time,
  // button, state)" and a request as "[time]  -> wl_surface@N.commit()"
  // (from 1.22 with '#' for '@', and the queue's name before).
  std::istringstream Log(Program->Stderr());
  const std::string Released = ", " + std::to_string(BTN_LEFT) + ", 0)";
  std::string Line, After;
  bool Seen = false;
  int Commits = 0;
  while (std::getline(Log, Line)) {
    if (Line.find(" wl_pointer") != std::string::npos && Line.find(".button(") != std::string::npos &&
        Line.ends_with(Released)) {
      Seen = true;
      Commits = 0;
      After.clear();
    } else if (Seen) {
      After += Line + "\n";
      Commits += Line.find("-> wl_surface") != std::string::npos && Line.ends_with(".commit()");
    }
  }
  ASSERT_TRUE(Seen) << "no release of the left button in the program's log";
  EXPECT_EQ(Commits, 1) << "commits after the release:\n" << After;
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
