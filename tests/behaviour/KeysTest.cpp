// The keyboard on every server that gives one: the focus starts on
// "One Step", Tab and Shift+Tab move it and the faces show where it is,
// Space and Enter press the focused button (its caption says "Stop" while
// the animation runs), Escape closes nothing.

#include "BehaviourTest.h"

namespace {

using TKeys = TBehaviourTest;

TEST_P(TKeys, MoveTheFocusPressTheButtonsAndEscapeClosesNothing) {
  if (!GiveKeyboard())
    return;
  ASSERT_TRUE(Shows(Background)) << "a click on the picture drew something";

  // "One Step" has the focus from the start: Space presses it.
  const TPicture OneStepFocused = Face(OneStep), StartUnfocused = Face(StartStop);
  EXPECT_NE(OneStepFocused, Crop(Background, OneStep)) << "no button drawn over the picture";
  if (!PressKey(TKey::Space))
    return;
  TPicture Expected = With(Background, OneStepWrites(0));
  ASSERT_TRUE(Shows(Expected)) << "the line drawn by Space";

  // Tab moves the focus to "Start": both faces change.
  if (!PressKey(TKey::Tab))
    return;
  const std::optional<TPicture> StartFocused = FaceChangedFrom(StartStop, StartUnfocused);
  ASSERT_TRUE(StartFocused) << "Tab did not move the focus to \"Start\"";
  const std::optional<TPicture> OneStepUnfocused = FaceChangedFrom(OneStep, OneStepFocused);
  ASSERT_TRUE(OneStepUnfocused) << "Tab left the focus mark on \"One Step\"";

  // Shift+Tab moves it back; Space and Enter press "One Step".
  if (!PressKeyWith(TKey::Shift, TKey::Tab))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, OneStep) == OneStepFocused; },
                      "the focus back on \"One Step\""));
  if (!PressKey(TKey::Space))
    return;
  Expected = With(Expected, OneStepWrites(1));
  ASSERT_TRUE(Shows(Expected)) << "the line drawn by Space after Shift+Tab";
  if (!PressKey(TKey::Return))
    return;
  Expected = With(Expected, OneStepWrites(2));
  ASSERT_TRUE(Shows(Expected)) << "the line drawn by Enter";

  // Enter on "Start": the ticks, and the caption "Stop".
  if (!PressKey(TKey::Tab))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, StartStop) == *StartFocused; },
                      "the focus on \"Start\" again"));
  if (!PressKey(TKey::Return))
    return;
  const std::vector<TPicture> Frames = TickFrames(Expected, Buttons);
  ASSERT_TRUE(ShowsTicks(Frames, 2));
  const std::optional<TPicture> StopFocused = FaceChangedFrom(StartStop, *StartFocused);
  ASSERT_TRUE(StopFocused) << "Enter did not make \"Start\" \"Stop\"";

  // Enter again: the animation stops, and the caption is "Start" again, focused.
  if (!PressKey(TKey::Return))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, StartStop) == *StartFocused; },
                      "the caption \"Start\" again"));
  EXPECT_EQ(Face(OneStep), *OneStepUnfocused);
  const std::optional<TPicture> Still = StillFor(600ms);
  ASSERT_TRUE(Still) << "the animation did not stop";
  EXPECT_TRUE(FrameShown(Frames, *Still, Buttons)) << "the still picture is no tick's frame";

  // Space presses the focused "Start" too: "Stop", and "Start" again.
  if (!PressKey(TKey::Space))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, StartStop) == *StopFocused; },
                      "the caption \"Stop\" from Space"));
  if (!PressKey(TKey::Space))
    return;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, StartStop) == *StartFocused; },
                      "the caption \"Start\" from Space"));

  // Escape closes nothing.
  if (!PressKey(TKey::Escape))
    return;
  EXPECT_FALSE(Program->WaitForExit(500ms)) << "Escape ended the program";
}

TAMBOREL_ON_EVERY_SERVER(TKeys);

} // namespace
