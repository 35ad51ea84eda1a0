// "Start" when no timer can be had, on every server: the error box opens
// over the form, which takes no clicks or taps while it is open; Enter
// closes it, and the form has the keyboard again. The timer then counts as
// enabled without ticking: the next press stops it, the one after runs the
// animation.

#include "BehaviourTest.h"

#include <algorithm>

namespace {

// The box's stop icon: a red disc.
constexpr TColor Disc = 0x1010D0;

class TTimerBox : public TBehaviourTest {
protected:
  TTimerBox() { Variant = TVariant::FailingTimer; }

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

  // Clicks "Start" and waits for the box; where its disc is.
  std::optional<std::pair<int, int>> ClickStartIntoTheBox() {
    if (!ClickMiddle(StartStop))
      return std::nullopt;
    std::optional<std::pair<int, int>> Box;
    EXPECT_TRUE(::WaitFor([&] { return (Box = DiscOnScreen()).has_value(); }, ChangeTimeout, 100ms))
        << "no error box; the program printed: " << Program->Stderr();
    return Box;
  }

  // Presses Enter in the box at Box (with no window manager keys go to the
  // window under the pointer) and waits for it to go.
  [[nodiscard]] bool CloseWithEnter(const std::pair<int, int> &Box) {
    if (!MovePointerTo(Box.first, Box.second) || !PressKey(TKey::Return))
      return false;
    const bool Gone = ::WaitFor([&] { return !DiscOnScreen(); }, ChangeTimeout, 100ms);
    EXPECT_TRUE(Gone) << "Enter did not close the box";
    return Gone;
  }
};

// A window manager may place the box over the buttons this test clicks
// while the box is open.
class TTimerFailure : public TTimerBox {
protected:
  void SetUp() override {
    if (!GetParam().ErrorBoxUnchecked.empty())
      GTEST_SKIP() << GetParam().ErrorBoxUnchecked;
    TTimerBox::SetUp();
  }
};

// No clicks while the box is open: under every window manager too.
class TTimerBoxClosed : public TTimerBox {
protected:
  void SetUp() override {
    if (!GetParam().ErrorBoxUnseen.empty())
      GTEST_SKIP() << GetParam().ErrorBoxUnseen;
    TTimerBox::SetUp();
  }
};

TEST_P(TTimerFailure, StartShowsAModalBoxThatEnterClosesAndTheTimerRunsOnTheSecondStart) {
  const std::optional<std::pair<int, int>> Box = ClickStartIntoTheBox();
  if (!Box)
    return;
  // The box covers part of the form: a click on the form's buttons does
  // nothing while it is open (One Step's line would show outside the box).
  if (!ClickMiddle(OneStep))
    return;
  // Nor does a tap, where the tests have a touch screen.
  try {
    Server->Tap(At.first + OneStep.Left + OneStep.Width / 2, At.second + OneStep.Top + OneStep.Height / 2);
  } catch (const TCannot &) {
  }
  if (!CloseWithEnter(*Box))
    return;
  ASSERT_TRUE(Shows(Background)) << "a click or a tap reached the form while the box was open";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << "the box took the program with it";
  if (!ClickMiddle(StartStop) || !ClickMiddle(StartStop))
    return;
  EXPECT_TRUE(ShowsTicks(TickFrames(Background, Buttons), 2));
}

// The window that owned the box has the keyboard again once it closes, as
// on Windows: Space presses "Start", which the click that opened the box
// focused, twice: the timer stops, then runs.
TEST_P(TTimerBoxClosed, GivesTheKeyboardBackToTheForm) {
  const std::optional<std::pair<int, int>> Box = ClickStartIntoTheBox();
  if (!Box || !CloseWithEnter(*Box))
    return;
  if (!PressKey(TKey::Space) || !PressKey(TKey::Space))
    return;
  EXPECT_TRUE(ShowsTicks(TickFrames(Background, Buttons), 2)) << "the keys after the box closed did not reach the form";
}

TAMBOREL_ON_EVERY_SERVER(TTimerFailure);
TAMBOREL_ON_EVERY_SERVER(TTimerBoxClosed);

} // namespace
