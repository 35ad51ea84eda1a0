// The animation as X shows it: "Stop" freezes the last frame and "Start"
// goes on from it, watched without a gap. The watch looks at the screen at
// least every 100 ms, which X's screenshots (a copy of the server's own
// pixels) keep to under load; a compositor's screenshot is a request its
// compositor answers in its own time. The animation, its caption, the keys
// and closing on every server are tests/behaviour's.

#include "WindowTest.h"

#include <chrono>
#include <string>

namespace {

class TAnimationWindow : public TWindowTest {
protected:
  // Asserts that Shot shows one of Frames; if not, reports its differences
  // from the nearest one.
  ::testing::AssertionResult ShowsATickFrame(const std::vector<TPicture> &Frames,
                                             const TPicture &Shot) {
    if (FrameShown(Frames, Shot, ChildWindows))
      return ::testing::AssertionSuccess();
    const TNearestFrame Nearest = NearestFrame(Frames, Shot, ChildWindows);
    return ::testing::AssertionFailure() << "no tick's frame; the nearest is tick " << Nearest.Frame << ": "
                                         << MatchesOutsideButtons(Frames[Nearest.Frame], Shot).message();
  }

  // Waits for the frames of ticks 0 to Count - 1, in that order. A frame
  // missed between two looks comes round again TickCycle ticks later, so a
  // slow test only waits longer; a wrong phase step never gets there.
  bool WaitForTicks(const std::vector<TPicture> &Frames, int Count) {
    for (int N = 0; N < Count; ++N) {
      const TPicture &Frame = Frames[N % TickCycle];
      if (!WaitFor([&](const TPicture &Now) { return SameOutsideButtons(Frame, Now); }, ChangeTimeout,
                   "the frame of tick " + std::to_string(N), &Frame))
        return false;
    }
    return true;
  }

  // Waits for the screen to hold still (the timer has stopped) and returns
  // the tick, 0 to TickCycle - 1, whose whole frame it shows.
  std::optional<int> StoppedTick(const std::vector<TPicture> &Frames) {
    // A tick already under way when "Stop" is handled still finishes its
    // frame; after that, 600 ms (three intervals) without a change.
    const std::optional<TPicture> Still = WaitUntilStill(600ms, ChangeTimeout);
    if (!Still) {
      ADD_FAILURE() << "the animation did not stop";
      return std::nullopt;
    }
    EXPECT_TRUE(ShowsATickFrame(Frames, *Still));
    return FrameShown(Frames, *Still, ChildWindows);
  }
};

TEST_F(TAnimationWindow, StopFreezesTheLastFrameAndStartGoesOnFromIt) {
  const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
  const TPicture StopFace = ClickButton(Button2);
  ASSERT_TRUE(WaitForTicks(Frames, 3));

  // The ticks count on across "Stop": the first frame after starting again
  // is the next tick's, not tick 0's. That is only seen when no frame slips
  // by between two looks, so the looks start at the click, not once the
  // button's face has settled, and a look that comes more than MaxGap after
  // the one before (a tick stays up for 200 ms) spoils the watch. Then the
  // animation is stopped and started again for another watch, at least
  // Tries in all and for as long as Patience allows: a machine busy enough
  // to spoil a watch is usually busy for seconds at a time. One too busy for
  // every watch fails the test, which has then not checked what it is named for.
  constexpr int Tries = 10;
  constexpr TDuration MaxGap = 100ms, Patience = 120s;
  const auto GiveUp = TClock::now() + Patience;
  std::string Gaps; // the gap that spoiled each watch
  int Try = 1;
  for (; Try <= Tries || TClock::now() < GiveUp; ++Try) {
    SCOPED_TRACE("watch " + std::to_string(Try));
    if (Try > 1) {
      ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button2) == StopFace; },
                          ChangeTimeout, "the caption \"Stop\" again"));
    }
    ClickButton(Button2);
    const std::optional<int> Stopped = StoppedTick(Frames);
    ASSERT_TRUE(Stopped);

    Click(Button2.Left + Button2.Width / 2, Button2.Top + Button2.Height / 2);
    const int Next = (*Stopped + 1) % TickCycle;
    std::optional<int> FirstNew;
    TDuration Gap{};
    auto LastLook = TClock::now();
    ASSERT_TRUE(WaitFor(
        [&](const TPicture &Now) {
          const auto Time = TClock::now();
          Gap = std::chrono::duration_cast<TDuration>(Time - LastLook);
          LastLook = Time;
          FirstNew = FrameShown(Frames, Now, ChildWindows);
          if (FirstNew == Stopped)
            FirstNew.reset();
          return Gap > MaxGap || FirstNew;
        },
        ChangeTimeout, "a frame after tick " + std::to_string(*Stopped), &Frames[Next]));
    if (Gap <= MaxGap) {
      EXPECT_EQ(FirstNew, Next) << "stopped at tick " << *Stopped;
      return;
    }
    Gaps += (Try > 1 ? ", " : "") + std::to_string(Gap.count()) + " ms";
  }
  FAIL() << "the machine was too busy to see whether the ticks count on across \"Stop\": in each of " << Try - 1
         << " watches two looks came more than " << MaxGap.count() << " ms apart (" << Gaps
         << ") before a new frame showed, and a tick could have slipped by between them";
}

} // namespace
