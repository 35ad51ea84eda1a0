// "Start" when no timer can be had (tamborel_failtimer: the first start of a
// timer fails). The failure is shown in the error box before the caption
// changes; the timer then counts as enabled without ticking, so the next
// click stops it, and the one after starts the animation for real.
//
// Here on X (and under Wine) as X alone lets a test see it: the box found by
// its title, moved off the main window to see the window whole behind it,
// and the X server lost while it is open. The box on every server, found by
// its icon, is tests/behaviour/TimerFailureTest.cpp.

#include "WindowTest.h"

#include "Input.h"

#include <X11/keysym.h>

#include <signal.h>

#include <algorithm>
#include <set>
#include <thread>

namespace {

class TTimerFailure : public TWindowTest {
protected:
  TTimerFailure() : TWindowTest(TAMBOREL_FAILTIMER) {}

  // The error box is titled with the executable's name.
  static constexpr const char *BoxTitle = "tamborel_failtimer";

  TPicture StartUnfocused, StartFocused;

  // "Start" with the focus and without. The focus goes there by Tab: a click
  // would use up the start that fails.
  void SetUp() override {
    TWindowTest::SetUp();
    if (HasFatalFailure())
      return;
    StartUnfocused = Crop(Background, Button2);
    MovePointer(Client.Width - 10, 10); // keys go to the window under the pointer
    PressKey(XK_Tab);
    const std::optional<TPicture> Focused = WaitForFaceChange(Button2, StartUnfocused);
    ASSERT_TRUE(Focused) << "Tab did not move the focus to \"Start\"";
    StartFocused = *Focused;
    PressKey(XK_Tab);
    ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button2) == StartUnfocused; },
                        ChangeTimeout, "the focus back on \"One Step\""));
  }

  // Clicks "Start" and waits for the error box; moves it off the main window,
  // as a user would, so the window behind can be seen whole.
  std::optional<unsigned long> ClickStartIntoTheBox() {
    Click(Button2.Left + Button2.Width / 2, Button2.Top + Button2.Height / 2);
    const std::optional<unsigned long> Box =
        Session->WaitForWindow(BoxTitle, ChangeTimeout, [&] { return !Program->Running(); });
    if (!Box) {
      ADD_FAILURE() << "no error box \"" << BoxTitle << "\"; exit status " << Program->ExitStatus().value_or(-1);
      return std::nullopt;
    }
    // Until the box is up its own code may still place it: it counts as up
    // once it is painted (more than one colour) and has held still a while.
    THeldStill Still(FaceQuiet);
    const bool Up = ::WaitFor(
        [&] {
          const std::optional<TPicture> Now = Session->Screenshot(*Box);
          if (!Now || std::set<TColor>(Now->Pixels.begin(), Now->Pixels.end()).size() < 2) {
            Still.Restart();
            return false;
          }
          return Still(*Now);
        },
        ChangeTimeout);
    const std::optional<TWindowInfo> About = Session->Info(*Box);
    if (!Up || !About) {
      ADD_FAILURE() << (About ? "the error box was never painted whole" : "the error box went");
      return std::nullopt;
    }
    if (!ProgramUnderWine()) {
      // Above the main window (which starts at y = 178).
      Session->MoveResizeWindow(*Box, {0, 0, About->Area.Width, std::min(About->Area.Height, Outer.Top)});
    } else {
      // Wine draws the box's frame itself and must move the box itself: it is
      // dragged by its caption above the main window, as a user would.
      const TRect From = About->Area;
      Session->Press(From.Left + From.Width / 2, From.Top + 8);
      for (int Step = 1; Step <= 10; ++Step)
        Session->MovePointer(From.Left + From.Width / 2, From.Top + 8 - (From.Top - 8 + 20) * Step / 10);
      Session->Release();
      if (!::WaitFor([&] { return Session->Info(*Box).value_or(TWindowInfo{}).Area.Top < 0; }, ChangeTimeout))
        ADD_FAILURE() << "the error box stayed over the main window";
    }
    // Where the box was, the main window shows again once it has repainted
    // there, which a busy machine may take a while to do.
    WaitForScreen(Background, "the main window repainted where the box was");
    return Box;
  }

  // Whether the client area outside the buttons stays the picture alone for
  // a second: five intervals of the timer with no tick drawn.
  bool NoFiguresFor1s() {
    return !::WaitFor([&] { return !SameOutsideButtons(Background, Screenshot()); }, 1s);
  }
};

TEST_F(TTimerFailure, StartShowsTheFailureThenStopAndStartWorkAsUsual) {
  const std::optional<unsigned long> Box = ClickStartIntoTheBox();
  ASSERT_TRUE(Box);

  // Behind the box: still "Start" (the focus is the box's), and no tick.
  ASSERT_TRUE(WaitFor(
      [&](const TPicture &Now) {
        const TPicture Face = Crop(Now, Button2);
        return Face == StartUnfocused || Face == StartFocused;
      },
      ChangeTimeout, "the caption \"Start\" behind the error box"));
  EXPECT_TRUE(NoFiguresFor1s()) << "ticks with the timer's start failed";
  EXPECT_TRUE(Program->Running());
  EXPECT_EQ(ProgramStderr(), "");

  // OK: the box goes, and the program goes on.
  ASSERT_TRUE(PressEnterIn(*Session, *Box));
  ASSERT_TRUE(::WaitFor([&] { return !Session->FindWindow(BoxTitle); }, ChangeTimeout)) << "the box stayed";
  EXPECT_TRUE(Program->Running());
  EXPECT_TRUE(NoFiguresFor1s()) << "ticks after the failed start";

  // The timer counts as enabled: this click disables it, and the caption
  // stays "Start" (now with the focus the click gave it).
  // (On X11 the face is "Start" focused, as Tab left it; Wine draws a button
  // focused by Tab as the default one, by a click not: there the face must
  // differ from the "Stop" that the next click brings.)
  const TPicture Stopped = ClickButton(Button2);
  if (!ProgramUnderWine()) {
    EXPECT_TRUE(Stopped == StartFocused) << "\"Start\" after the click that stops the timer";
  }
  EXPECT_TRUE(NoFiguresFor1s()) << "ticks after stopping";
  EXPECT_FALSE(Session->FindWindow(BoxTitle)) << "a second error box";

  // And this one starts the animation for real: "Stop", then the first ticks.
  const TPicture Stop = ClickButton(Button2);
  EXPECT_FALSE(Stop == StartFocused || Stop == StartUnfocused || Stop == Stopped)
      << "the caption still reads \"Start\"";
  const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
  for (int N = 0; N < 2; ++N)
    ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return SameOutsideButtons(Frames[N], Now); },
                        ChangeTimeout, "the frame of tick " + std::to_string(N), &Frames[N]));

  CloseAndExpectCleanExit();
}

// The X server lost while the error box waits for its answer: the box's own
// event loop meets the loss, and the program ends as from the main loop.
TEST_F(TTimerFailure, LosingTheServerWithTheBoxOpenEndsTheProgram) {
  if (ProgramUnderWine())
    GTEST_SKIP() << "Wine keeps a program's windows when the X server goes";
  ASSERT_TRUE(ClickStartIntoTheBox());
  Session.reset(); // Xlib would end this process when it found the server gone
  X = nullptr;
  Server->Kill(SIGKILL);
  ASSERT_TRUE(Server->Process().WaitForExit(10s)) << "Xvfb outlived SIGKILL";
  const std::optional<int> Status = WaitForExit(30s);
  ASSERT_TRUE(Status) << "still running 30 s after the X server went";
  EXPECT_NE(*Status, 0);
  EXPECT_LT(*Status, 128) << "ended by signal " << *Status - 128;
  EXPECT_EQ(ProgramStdout(), "");
  const std::string Error = ProgramStderr();
  EXPECT_EQ(std::count(Error.begin(), Error.end(), '\n'), 1) << Error;
}

} // namespace
