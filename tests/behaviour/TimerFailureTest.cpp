// "Start" when no timer can be had, on every server: the error box opens
// over the form, which takes no clicks while it is open; Enter closes it.
// The timer then counts as enabled without ticking: the next click stops
// it, the one after runs the animation.

#include "BehaviourTest.h"

#include <algorithm>

namespace {

// The box's stop icon: a red disc.
constexpr TColor Disc = 0x1010D0;

class TTimerFailure : public TBehaviourTest {
protected:
  TTimerFailure() { Variant = TVariant::FailingTimer; }

  void SetUp() override {
    if (!GetParam().ErrorBoxUnchecked.empty())
      GTEST_SKIP() << GetParam().ErrorBoxUnchecked;
    TBehaviourTest::SetUp();
  }

  // Where on the screen the box's disc is, once it shows whole; none when
  // the box is not up.
  std::optional<std::pair<int, int>> DiscOnScreen() {
    const TPicture Screen = Server->Screenshot();
    long Count = 0, SumX = 0, SumY = 0;
    for (int Y = 0; Y < Screen.Height; ++Y)
      for (int X = 0; X < Screen.Width; ++X)
        if (Screen.At(X, Y) == Disc)
          ++Count, SumX += X, SumY += Y;
    if (Count <= 100)
      return std::nullopt;
    return std::make_pair(static_cast<int>(SumX / Count), static_cast<int>(SumY / Count));
  }
};

TEST_P(TTimerFailure, StartShowsAModalBoxThatEnterClosesAndTheTimerRunsOnTheSecondStart) {
  if (!ClickMiddle(StartStop))
    return;
  std::optional<std::pair<int, int>> Box;
  ASSERT_TRUE(::WaitFor([&] { return (Box = DiscOnScreen()).has_value(); }, ChangeTimeout, 100ms))
      << "no error box; the program printed: " << Program->Stderr();
  // The box covers part of the form: a click on the form's buttons does
  // nothing while it is open (One Step's line would show outside the box).
  if (!ClickMiddle(OneStep))
    return;
  // Keys go to the box: with no window manager, to the window under the pointer.
  if (!MovePointerTo(Box->first, Box->second) || !PressKey(TKey::Return))
    return;
  ASSERT_TRUE(::WaitFor([&] { return !DiscOnScreen(); }, ChangeTimeout, 100ms)) << "Enter did not close the box";
  ASSERT_TRUE(Shows(Background)) << "a click reached the form while the box was open";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << "the box took the program with it";
  if (!ClickMiddle(StartStop) || !ClickMiddle(StartStop))
    return;
  EXPECT_TRUE(ShowsTicks(TickFrames(Background, Buttons), 2));
}

TAMBOREL_ON_EVERY_SERVER(TTimerFailure);

} // namespace
