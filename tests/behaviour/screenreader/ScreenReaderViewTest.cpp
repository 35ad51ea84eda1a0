// The program as a screen reader sees it, on every server: the tree, its
// names, roles, states and places, the buttons' action against a mouse
// click, the focus and the active window, the caption's change, the keys
// offered first to the screen reader, the message box, and closing while a
// client holds the tree.

#include "ProcessFigures.h"
#include "ScreenReaderTest.h"

#include <X11/keysym.h>

namespace {

using TScreenReaderView = TScreenReader;

TEST_P(TScreenReaderView, NamesRolesStatesAndPlacesAreTheWindowsOwn) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  ExpectTheWindowsParts(Tree);
  AtspiAccessible *Picture = Tree.Controls[0].get(), *OneStepButton = Tree.Controls[1].get(),
                  *Start = Tree.Controls[2].get();
  // On X the window has the keyboard as it shows (the pointer's, with no
  // window manager; given by one): one button has the focus, the first in
  // tab order, before any input, with a window manager too (one that gives
  // the window the focus while it is being shown made the toolkit pick a
  // button first).
  if (!Server->XDisplay().empty()) {
    EXPECT_TRUE(WaitPumping([&] { return Has(OneStepButton, ATSPI_STATE_FOCUSED) != Has(Start, ATSPI_STATE_FOCUSED); }));
    EXPECT_TRUE(Has(OneStepButton, ATSPI_STATE_FOCUSED));
  }

  // The buttons, the picture over the whole client area, and the frame: on
  // X as the window manager draws it (the window itself without one).
  EXPECT_EQ(ExtentsOf(OneStepButton), PlaceOf(OneStep));
  EXPECT_EQ(ExtentsOf(Start), PlaceOf(StartStop));
  EXPECT_EQ(ExtentsOf(Picture), PlaceOf({0, 0, Width, Height}));
  EXPECT_EQ(ExtentsOf(Tree.Frame.get()), PlacesOnScreen() ? FrameOnScreen : PlaceOf({0, 0, Width, Height}));

  // Once the window has the keyboard, it is active and the first button in
  // tab order has the focus.
  if (!FocusWindow())
    return;
  EXPECT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }));
  EXPECT_TRUE(WaitPumping([&] { return Has(OneStepButton, ATSPI_STATE_FOCUSED); }));
  EXPECT_FALSE(Has(Start, ATSPI_STATE_FOCUSED));
  EXPECT_EQ(Program->Stderr(), "");

  // Read and then left alone, it sleeps until the bus or the window system
  // has something: a whole second comes when it does not run at all.
  std::optional<std::uint64_t> Last;
  EXPECT_TRUE(::WaitFor(
      [&] {
        const std::optional<std::uint64_t> Now = TimesRun(Program->Pid());
        const bool Slept = Now && Last == Now;
        Last = Now;
        return Slept;
      },
      ChangeTimeout, 1s))
      << "it keeps waking up with nothing to do";
}

TEST_P(TScreenReaderView, ClickActionLeavesOneStepAsAMouseClickDoes) {
  // The focus is the test's to give here, not the window manager's: Openbox
  // then takes the first press of the click itself, to focus and raise, as
  // it was seen to in about one run in six. The action's half is checked on
  // every other server.
  if (!GetParam().QuickClicksLost.empty())
    GTEST_SKIP() << GetParam().QuickClicksLost;
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  if (!FocusWindow()) // the focus, which the click and the action move
    return;
  // By mouse: the line, and One Step's face with the focus.
  if (!ClickMiddle(OneStep))
    return;
  TPicture Expected = With(Background, OneStepWrites(0));
  ASSERT_TRUE(Shows(Expected)) << "the line of the mouse click";
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }));
  const std::optional<TPicture> Clicked = SettledFace(OneStep);
  ASSERT_TRUE(Clicked);
  // The focus moves away (a focus event each); the action brings it back,
  // as a click does, and draws the next line.
  Listen({"object:state-changed:focused"});
  if (!PressKey(TKey::Tab))
    return;
  ASSERT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 1));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "One Step", 0));
  Events.clear();
  ASSERT_TRUE(DoAction(Tree.Controls[1].get()));
  Expected = With(Expected, OneStepWrites(1));
  ASSERT_TRUE(Shows(Expected)) << "the line of the action";
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, OneStep) == *Clicked; },
                      "One Step's face as the mouse click left it"));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "One Step", 1));
  EXPECT_TRUE(WaitForEvent("object:state-changed:focused", "Start", 0));
  EXPECT_EQ(Program->Stderr(), "");
}

TEST_P(TScreenReaderView, ClickActionStartsAndStopsTheAnimationAsAMouseClickDoes) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  AtspiAccessible *Start = Tree.Controls[2].get();
  Listen({"object:property-change:accessible-name"});
  // By mouse: Start becomes Stop, with the focus; clicked again, it stops.
  if (!ClickMiddle(StartStop))
    return;
  ASSERT_TRUE(WaitForEvent("object:property-change:accessible-name", "Stop", 0));
  const std::optional<TPicture> Stop = SettledFace(StartStop);
  ASSERT_TRUE(Stop);
  if (!ClickMiddle(StartStop))
    return;
  ASSERT_TRUE(WaitForEvent("object:property-change:accessible-name", "Start", 0));
  if (!PressKey(TKey::Tab)) // the focus to One Step
    return;
  const std::optional<TPicture> Stopped = StillFor(600ms);
  ASSERT_TRUE(Stopped);
  Events.clear();

  // The action: Stop, with the focus, as the click left it, and the ticks
  // going on from where they stopped.
  ASSERT_TRUE(DoAction(Start));
  EXPECT_TRUE(WaitForEvent("object:property-change:accessible-name", "Stop", 0));
  EXPECT_EQ(NameOf(Start), "Stop");
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, StartStop) == *Stop; },
                      "Stop's face as the mouse click left it"));
  const std::vector<TPicture> Frames = TickFrames(Background, Buttons);
  std::optional<int> First;
  EXPECT_TRUE(WaitFor(
      [&](const TPicture &Now) {
        const std::optional<int> Frame = FrameShown(Frames, Now, Buttons);
        if (Frame && !SameOutside(Now, *Stopped, Buttons) && !First)
          First = Frame;
        return Frame && First && *Frame != *First;
      },
      "the animation going on, two ticks' frames"));
  // And again: it stops.
  Events.clear();
  ASSERT_TRUE(DoAction(Start));
  EXPECT_TRUE(WaitForEvent("object:property-change:accessible-name", "Start", 0));
  EXPECT_EQ(Program->Stderr(), "");
}

// The screen reader's listener sees the key (X's keysym; xkbcommon's are
// the same), pressed and released, and a key it consumes never reaches the
// window.
TEST_P(TScreenReaderView, KeyConsumedByAnAssistiveTechnologyNeverReachesTheProgram) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  if (!FocusWindow())
    return;
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED); }));
  TKeys Keys;
  const TKeystrokeListener KeyListener(Keys);
  // Space presses the focused One Step, unless the listener takes it.
  if (!PressKey(TKey::Space))
    return;
  ASSERT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 2; })) << "the listener saw the key";
  EXPECT_EQ(Keys.Seen[0], std::make_pair(static_cast<unsigned long>(XK_space), true));
  EXPECT_EQ(Keys.Seen[1], std::make_pair(static_cast<unsigned long>(XK_space), false));
  std::optional<TPicture> Still = StillFor(600ms);
  ASSERT_TRUE(Still);
  EXPECT_TRUE(SameOutside(Background, *Still, Buttons)) << "the consumed key drew a line";
  // Let through, the next one draws the first line, and no more.
  Keys.Consume = false;
  if (!PressKey(TKey::Space))
    return;
  EXPECT_TRUE(WaitPumping([&] { return Keys.Seen.size() >= 4; }));
  const TPicture Line = With(Background, OneStepWrites(0));
  EXPECT_TRUE(Shows(Line)) << "the line of the key let through";
  Still = StillFor(600ms);
  ASSERT_TRUE(Still);
  EXPECT_TRUE(SameOutside(Line, *Still, Buttons));
}

// Closing the window while a client holds its objects: the window leaves
// the bus before its controls go, and the program ends as it always does.
TEST_P(TScreenReaderView, ClosingTheWindowEndsTheProgramAsWithoutAccessibility) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  if (!FocusWindow())
    return;
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }));
  // Under a compositor by its shortcut, Alt+F4, to the window that has the
  // keyboard; on X by the close box's request, which a bare server has too.
  if (Server->XDisplay().empty() ? !PressKeyWith(TKey::Alt, TKey::F4) : !RequestClose())
    return;
  ExpectQuietExit(ChangeTimeout);
}

TAMBOREL_ON_EVERY_SERVER(TScreenReaderView);

// Start with no timer to be had opens the box: an alert, active while the
// frame is not, with its message and OK, whose action closes it, leaving
// the window.
class TScreenReaderAlert : public TScreenReader {
protected:
  TScreenReaderAlert() { Variant = TVariant::FailingTimer; }
};

TEST_P(TScreenReaderAlert, MessageBoxIsAnAlertWithItsMessageAndItsButton) {
  TTree Tree = WaitForTree();
  ASSERT_TRUE(Tree.Frame && Tree.Controls.size() == 3);
  if (!FocusWindow())
    return;
  ASSERT_TRUE(WaitPumping([&] { return Has(Tree.Frame.get(), ATSPI_STATE_ACTIVE); }));
  Listen({"window:activate", "window:deactivate"});
  ASSERT_TRUE(DoAction(Tree.Controls[2].get())) << "Start";
  TObject Alert = WaitForAlert(Tree.Application.get(), ChangeTimeout);
  ASSERT_TRUE(Alert) << "no alert on the bus";
  const std::vector<TObject> Parts = ExpectAnAlertsParts(Alert.get());
  ASSERT_EQ(Parts.size(), 2u) << "the message and its button";
  EXPECT_TRUE(WaitForEvent("window:deactivate", "Tamborel", 0)) << "the box took the keyboard";
  EXPECT_TRUE(WaitPumping([&] { return Has(Alert.get(), ATSPI_STATE_ACTIVE); }));
  EXPECT_TRUE(WaitPumping([&] { return Has(Parts[1].get(), ATSPI_STATE_FOCUSED); })) << "OK";
  EXPECT_FALSE(Has(Tree.Controls[1].get(), ATSPI_STATE_FOCUSED)) << "One Step, while the box takes the keys";

  // OK's action closes it as a click would; the window stays, and under a
  // compositor it is active again. On X the focus is then the window
  // manager's to give (with none, the pointer's): Openbox and KWin give it
  // to no window of the program's, IceWM to the window.
  Events.clear();
  ASSERT_TRUE(DoAction(Parts[1].get()));
  EXPECT_TRUE(WaitPumping([&] { return ChildrenOf(Tree.Application.get()).size() == 1; }))
      << "the alert still there";
  if (Server->XDisplay().empty()) {
    EXPECT_TRUE(WaitForEvent("window:activate", "Tamborel", 0));
  }
  EXPECT_TRUE(Program->Running());
}

TAMBOREL_ON_EVERY_SERVER(TScreenReaderAlert);

} // namespace
