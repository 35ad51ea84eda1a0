// The animation: "Start"/"Stop", its caption, its timer, the keyboard, and
// closing the window while it runs.

#include "WindowTest.h"

#include <X11/keysym.h>

#include <chrono>
#include <limits>

namespace {

class TAnimationWindow : public TWindowTest {
protected:
  // What the screen shows after tick N over Base, for N = 0..15. Ticks N and
  // N + 8 draw the same pixels: the dash pattern repeats every 16 bits.
  std::vector<TScreenshot> TickFrames(const TScreenshot &Base) const {
    std::vector<TScreenshot> Frames;
    for (int N = 0; N < 16; ++N)
      Frames.push_back(WithWrites(Base, TickWrites(N)));
    return Frames;
  }

  // The first tick whose frame Shot shows, if any.
  std::optional<int> TickShown(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot) const {
    for (int N = 0; N < static_cast<int>(Frames.size()); ++N)
      if (SameOutsideButtons(Frames[N], Shot))
        return N;
    return std::nullopt;
  }

  // Asserts that Shot shows one of Frames; if not, reports its differences
  // from the nearest one.
  ::testing::AssertionResult ShowsATickFrame(const std::vector<TScreenshot> &Frames,
                                             const TScreenshot &Shot) {
    if (TickShown(Frames, Shot))
      return ::testing::AssertionSuccess();
    std::size_t Fewest = std::numeric_limits<std::size_t>::max(), Nearest = 0;
    for (std::size_t N = 0; N < Frames.size(); ++N) {
      std::size_t Count = 0;
      for (std::size_t I = 0; I < Shot.Pixels.size(); ++I)
        Count += Frames[N].Pixels[I] != Shot.Pixels[I];
      if (Count < Fewest) {
        Fewest = Count;
        Nearest = N;
      }
    }
    return ::testing::AssertionFailure() << "no tick's frame; the nearest is tick " << Nearest << ": "
                                         << MatchesOutsideButtons(Frames[Nearest], Shot).message();
  }

  // Waits for the frames of ticks 0 to Count - 1, in that order. A frame
  // missed between two looks comes round again eight ticks later, so a slow
  // test only waits longer; a wrong phase step never gets there.
  bool WaitForTicks(const std::vector<TScreenshot> &Frames, int Count) {
    for (int N = 0; N < Count; ++N)
      if (!WaitFor([&](const TScreenshot &Now) { return SameOutsideButtons(Frames[N], Now); },
                   ChangeTimeout, "the frame of tick " + std::to_string(N), &Frames[N]))
        return false;
    return true;
  }

  // Waits for the screen to hold still (the timer has stopped) and returns
  // the tick, 0..7, whose whole frame it shows.
  std::optional<int> StoppedTick(const std::vector<TScreenshot> &Frames) {
    // A tick already under way when "Stop" is handled still finishes its
    // frame; after that, 600 ms (three intervals) without a change.
    const std::optional<TScreenshot> Still = WaitUntilStill(600ms, ChangeTimeout);
    if (!Still) {
      ADD_FAILURE() << "the animation did not stop";
      return std::nullopt;
    }
    EXPECT_TRUE(ShowsATickFrame(Frames, *Still));
    return TickShown(Frames, *Still);
  }
};

TEST_F(TAnimationWindow, StopFreezesTheLastFrameAndStartGoesOnFromIt) {
  const std::vector<TScreenshot> Frames = TickFrames(Background);
  ClickButton(Button2);
  ASSERT_TRUE(WaitForTicks(Frames, 3));
  ClickButton(Button2);
  const std::optional<int> Stopped = StoppedTick(Frames);
  ASSERT_TRUE(Stopped);

  // The ticks count on across "Stop": the first frame after starting again
  // is the next tick's, not tick 0's. That is only visible if no frame slips
  // by between two looks, which a look every 100 ms at the most makes sure
  // of; on a machine too busy for that, the order goes unchecked. So the
  // looks start at the click, not once the button's face has settled.
  Click(Button2.Left + Button2.Width / 2, Button2.Top + Button2.Height / 2);
  const int Next = (*Stopped + 1) % 8;
  std::optional<int> FirstNew;
  bool Blind = false;
  auto LastLook = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor(
      [&](const TScreenshot &Now) {
        const auto Time = std::chrono::steady_clock::now();
        Blind = Blind || Time - LastLook > 100ms;
        LastLook = Time;
        const std::optional<int> N = TickShown(Frames, Now);
        if (N && *N != *Stopped && !FirstNew)
          FirstNew = N;
        return N == Next;
      },
      ChangeTimeout, "the frame of the tick after " + std::to_string(*Stopped), &Frames[Next]));
  if (!Blind) {
    EXPECT_EQ(FirstNew, Next) << "stopped at tick " << *Stopped;
  }
}

TEST_F(TAnimationWindow, CaptionAlternatesBetweenStopAndStart) {
  std::vector<TScreenshot> Faces;
  for (int K = 0; K < 4; ++K) {
    Faces.push_back(ClickButton(Button2));
    ASSERT_FALSE(Faces.back().Pixels.empty()) << "click " << K + 1;
  }
  EXPECT_TRUE(Faces[0] == Faces[2]) << "\"Stop\" after the 1st and 3rd clicks";
  EXPECT_TRUE(Faces[1] == Faces[3]) << "\"Start\" after the 2nd and 4th clicks";
  EXPECT_FALSE(Faces[0] == Faces[1]) << "\"Stop\" and \"Start\" look different";
  if (HasFailure())
    for (std::size_t K = 0; K < Faces.size(); ++K)
      WritePpm(Faces[K], InspectionFolder() / ("face" + std::to_string(K + 1) + ".ppm"));
}

TEST_F(TAnimationWindow, KeyboardDrivesBothButtons) {
  // Keys go to the window under the pointer: keep it over the picture, away
  // from everything that is drawn.
  MovePointer(Client.Width - 10, 10);

  // "One Step" has the focus from the start: Space presses it.
  PressKey(XK_space);
  const TScreenshot Line = WithWrites(Background, OneStepWrites(0));
  ASSERT_TRUE(WaitForScreen(Line, "the line drawn by Space"));

  // Tab moves the focus to "Start"; Enter presses it.
  const TScreenshot Unfocused = Crop(Screenshot(), Button2);
  PressKey(XK_Tab);
  const std::optional<TScreenshot> FocusedStart = WaitForFaceChange(Button2, Unfocused);
  ASSERT_TRUE(FocusedStart) << "Tab did not move the focus to \"Start\"";
  PressKey(XK_Return);
  ASSERT_TRUE(WaitForFaceChange(Button2, *FocusedStart)) << "Enter did not press \"Start\"";
  const std::vector<TScreenshot> Frames = TickFrames(Line);
  ASSERT_TRUE(WaitForTicks(Frames, 2));

  // Enter again: "Stop", and the caption is back to "Start", still focused.
  PressKey(XK_Return);
  ASSERT_TRUE(WaitFor([&](const TScreenshot &Now) { return Crop(Now, Button2) == *FocusedStart; },
                      ChangeTimeout, "the caption \"Start\" again"));
  StoppedTick(Frames);

  // Escape closes nothing.
  PressKey(XK_Escape);
  EXPECT_FALSE(WaitForExit(500ms)) << "Escape ended the program";
}

// Closing from the frame, as a window manager does, ends the program at once
// and quietly, whether or not the animation runs.
class TClosingWindow : public TAnimationWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(TClosingWindow, ExitsWithZeroAndPrintsNothing) {
  const bool Animating = GetParam();
  if (Animating) {
    ClickButton(Button2);
    ASSERT_TRUE(WaitForTicks(TickFrames(Background), 2));
  }
  CloseAndExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Close, TClosingWindow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &Info) {
                           return Info.param ? "WhileAnimating" : "WhileIdle";
                         });

} // namespace
