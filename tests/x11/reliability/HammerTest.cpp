// A thousand clicks as fast as XTest sends them, on both buttons at random,
// while the animation runs: none is lost, the program keeps up, its caption
// says what its timer does, its memory stays put, and it closes cleanly.

#include "WindowTest.h"

#include "Animation.h"
#include "Input.h"
#include "ProcessFigures.h"

#include <iostream>
#include <random>

namespace {

class THammer : public TWindowTest {
protected:
  TPoint ScreenPointIn(const TRect &Button, int Dx, int Dy) const {
    return {Client.Left + Button.Left + Button.Width / 2 + Dx, Client.Top + Button.Top + Button.Height / 2 + Dy};
  }

  // Whether Shot shows Line, the part of a "One Step" line that no tick
  // draws over.
  static bool ShowsLine(const TPicture &Shot, const std::vector<TPixelWrite> &Line) {
    for (const TPixelWrite &W : Line)
      if (Shot.At(W.X, W.Y) != W.Color)
        return false;
    return true;
  }

  // Whether the screen changes within Watch: a running timer draws ten frames
  // in two seconds, a stopped one none. Watch the change that must come for
  // as long as a busy machine may take; the one that must not, two seconds.
  bool ChangesWithin(TDuration Watch) {
    const TPicture First = Screenshot();
    return ::WaitFor([&] { return !SameOutsideButtons(First, Screenshot()); }, Watch);
  }
};

TEST_F(THammer, AThousandClicksWhileAnimatingAreAllHandled) {
  // The four faces of "Start"/"Stop", with and without the focus, as clicks
  // leave them: a click gives its button the focus.
  const TPicture StartUnfocused = Crop(Background, Button2);
  const TPicture StopFocused = ClickButton(Button2);
  ClickButton(Button1);
  const std::optional<TPicture> StopUnfocused = WaitForFaceChange(Button2, StopFocused);
  const TPicture StartFocused = ClickButton(Button2);
  ClickButton(Button1);
  ASSERT_TRUE(StopUnfocused);
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button2) == StartUnfocused; },
                      ChangeTimeout, "\"Start\" without the focus"));
  for (const TPicture *Face : {&StopFocused, &StartFocused})
    ASSERT_FALSE(Face->Pixels.empty());
  int OneSteps = 2, StartStops = 2;

  // Animating, and in its steady state: the window painted, the first ticks
  // drawn, the figures' pixel runs sized.
  ClickButton(Button2);
  ++StartStops;
  ASSERT_TRUE(ChangesWithin(ChangeTimeout));
  const std::optional<TMemoryFigures> Before = MemoryOf(Program->Pid());
  ASSERT_TRUE(Before);

  // The burst: targets at random, anywhere on the buttons but their edges.
  // GoogleTest's seed, new every run: --gtest_random_seed=N draws the same again.
  const int Seed = ::testing::UnitTest::GetInstance()->random_seed();
  SCOPED_TRACE("seed " + std::to_string(Seed) + " (--gtest_random_seed=" + std::to_string(Seed) +
               " draws the same)");
  std::mt19937 Random(static_cast<std::mt19937::result_type>(Seed));
  std::vector<TPoint> Points;
  for (int K = 0; K < 1000; ++K) {
    const bool OnStep = Random() % 2 == 0;
    const TRect &Button = OnStep ? Button1 : Button2;
    std::uniform_int_distribution<int> Dx(-(Button.Width / 2 - 4), Button.Width / 2 - 4);
    std::uniform_int_distribution<int> Dy(-(Button.Height / 2 - 4), Button.Height / 2 - 4);
    Points.push_back(ScreenPointIn(Button, Dx(Random), Dy(Random)));
    ++(OnStep ? OneSteps : StartStops);
  }
  ClickAll(*Session, Points);

  // One more "One Step", after all of them: its line shows once the program
  // has caught up, at the phase that says no click was lost (the line looks
  // the same every 16 clicks: a loss of any other number shows).
  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  const std::vector<TPixelWrite> Line = LineWritesBesideFigures(OneSteps);
  ++OneSteps;
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return ShowsLine(Now, Line); }, 30s,
                      "the line of \"One Step\" click " + std::to_string(OneSteps)));

  // The last click was on "One Step", so "Start"/"Stop" has no focus. Its
  // caption agrees with the clicks counted and with what the screen does.
  const bool ShouldRun = StartStops % 2 == 1;
  const TPicture &Expected = ShouldRun ? *StopUnfocused : StartUnfocused;
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Crop(Now, Button2) == Expected; }, ChangeTimeout,
                      ShouldRun ? "\"Stop\" after an odd number of clicks on it"
                                : "\"Start\" after an even number of clicks on it"));
  EXPECT_EQ(ChangesWithin(ShouldRun ? ChangeTimeout : 2s), ShouldRun)
      << StartStops << " clicks on \"Start\"/\"Stop\"";

  // A thousand clicks add nothing that stays. The margin is what a burst may
  // leave behind by design, once and not per click: Xlib reads events ahead
  // of the program and keeps every queue record it allocated (about 200
  // bytes each) for reuse. A click brings four or five events (motion, press,
  // release, and leave and enter when it changes buttons), so the whole burst
  // read ahead at once would keep about 1 MiB; 0.2 to 0.7 MiB is usual, and
  // further bursts add next to nothing. 2 MiB still catches 2 KiB kept per
  // click; script/soak catches slower growth.
  const std::optional<TMemoryFigures> After = MemoryOf(Program->Pid());
  ASSERT_TRUE(After);
  std::cout << "VmRSS " << Before->RssKiB << " -> " << After->RssKiB << " KiB, VmHWM " << Before->HwmKiB
            << " -> " << After->HwmKiB << " KiB; " << StartStops << " clicks on \"Start\"/\"Stop\"\n";
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer pads every block and holds freed ones back to catch late
  // uses: the same burst shows 1.3 to 2 MiB there. Its leak check at exit
  // (an empty stderr below) sees what is no longer referenced.
  constexpr long MarginKiB = 8192;
#else
  constexpr long MarginKiB = 2048;
#endif
  EXPECT_LT(After->RssKiB - Before->RssKiB, MarginKiB) << "VmRSS, KiB";
  EXPECT_LT(After->HwmKiB - Before->HwmKiB, MarginKiB) << "VmHWM, KiB";

  CloseAndExpectCleanExit();
}

} // namespace
