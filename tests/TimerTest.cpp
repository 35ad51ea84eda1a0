// The timer's switching rules (platform/TTimer.cpp) over a window system of
// our own that records every start and stop of a platform timer and runs a
// timer's ticks when its handler lets pending events run (its forms are
// nothing: EmptyWindows.h). Built with the portable part of the platform
// layer only, so the same rules are checked on every system the unit tests
// run on.

#include "platform/PlatformTimer.h"
#include "platform/TApplication.h"
#include "platform/TTimer.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the window system was asked to do, in order.
struct TRequest {
  bool Start;          // false: a stop
  const TTimer *Timer;
  int Interval;        // a start's; 0 for a stop
  friend bool operator==(const TRequest &, const TRequest &) = default;
  friend std::ostream &operator<<(std::ostream &Out, const TRequest &R) {
    Out << (R.Start ? "start" : "stop");
    if (R.Start)
      Out << ' ' << R.Interval << " ms";
    return Out;
  }
};

TRequest Started(const TTimer &Timer, int Interval) { return {true, &Timer, Interval}; }
TRequest Stopped(const TTimer &Timer) { return {false, &Timer, 0}; }

std::vector<TRequest> Requests;
// The platform timers scheduled now, as a window system keeps them, and what
// went wrong with them: a stop of a timer not scheduled, a second start of one
// that is.
std::set<TTimer *> Scheduled;
std::vector<std::string> Misuse;
// The next start finds no timer to be had, as on a system that has run out.
bool FailNextStart = false;

class TTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Requests.clear();
    Scheduled.clear();
    Misuse.clear();
    FailNextStart = false;
  }
  void TearDown() override {
    EXPECT_EQ(Misuse, std::vector<std::string>{});
    FailNextStart = false;
  }

  // A timer set up as the form sets up its own: disabled while its handler
  // and interval are given, then switched on or off. Owned by the test.
  static TTimer *NewTimer(int Interval, bool Enabled, TNotifyEvent OnTimer) {
    auto *Timer = new TTimer(nullptr);
    Timer->SetEnabled(false);
    Timer->OnTimer = std::move(OnTimer);
    Timer->SetInterval(Interval);
    Timer->SetEnabled(Enabled);
    return Timer;
  }

  // Requests made since the last call.
  static std::vector<TRequest> Made() {
    std::vector<TRequest> Now;
    Now.swap(Requests);
    return Now;
  }
};

const TNotifyEvent Nothing = [](TObject *) {};

TEST_F(TTimerTest, EnablingStartsAndDisablingStopsOnce) {
  std::unique_ptr<TTimer> Timer(NewTimer(200, false, Nothing));
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "set up disabled: nothing scheduled";

  Timer->SetEnabled(true);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 200)}));
  Timer->SetEnabled(true);
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "enabling an enabled timer does nothing";

  Timer->SetEnabled(false);
  EXPECT_FALSE(Timer->Enabled());
  EXPECT_EQ(Made(), (std::vector<TRequest>{Stopped(*Timer)}));
  Timer->SetEnabled(false);
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "disabling a disabled timer does nothing";

  // On and off again, as "Start" and "Stop" do: each switch one request.
  Timer->SetEnabled(true);
  Timer->SetEnabled(false);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 200), Stopped(*Timer)}));

  Timer.reset();
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "a stopped timer is not stopped again when it goes";
}

TEST_F(TTimerTest, ARunningTimerStopsWhenItGoes) {
  std::unique_ptr<TTimer> Timer(NewTimer(200, true, Nothing));
  const TTimer *Was = Timer.get();
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 200)}));
  Timer.reset();
  EXPECT_EQ(Made(), (std::vector<TRequest>{{false, Was, 0}}));
}

// A new interval while running takes effect at once: the platform timer is
// stopped and started anew with it. Stopped, it is only remembered.
TEST_F(TTimerTest, ANewIntervalRestartsARunningTimer) {
  std::unique_ptr<TTimer> Timer(NewTimer(200, true, Nothing));
  Made();

  Timer->SetInterval(50);
  EXPECT_EQ(Timer->Interval(), 50);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Stopped(*Timer), Started(*Timer, 50)}));
  Timer->SetInterval(50);
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "the same interval again changes nothing";

  // Zero or less: no ticks at all.
  Timer->SetInterval(0);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Stopped(*Timer)}));
  Timer->SetInterval(300);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 300)}));

  Timer->SetEnabled(false);
  Made();
  Timer->SetInterval(100);
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "a disabled timer keeps the interval for later";
  Timer->SetEnabled(true);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 100)}));
}

// Without a handler there is nothing to tick for: no platform timer is taken,
// whatever the switches say.
TEST_F(TTimerTest, WithNoHandlerNothingStarts) {
  std::unique_ptr<TTimer> Timer(NewTimer(200, true, {}));
  EXPECT_TRUE(Timer->Enabled());
  Timer->SetInterval(100);
  Timer->SetEnabled(false);
  Timer->SetEnabled(true);
  Timer.reset();
  EXPECT_EQ(Made(), std::vector<TRequest>{});
}

// No timer to be had: enabling throws, and the timer counts as enabled with
// nothing scheduled, so the next switch stops nothing and the one after
// starts it.
TEST_F(TTimerTest, AFailedStartLeavesItEnabledWithNothingToStop) {
  std::unique_ptr<TTimer> Timer(NewTimer(200, false, Nothing));
  FailNextStart = true;
  EXPECT_THROW(Timer->SetEnabled(true), EOutOfResources);
  EXPECT_TRUE(Timer->Enabled());
  EXPECT_FALSE(FailNextStart) << "only one start fails";
  Timer->SetEnabled(false);
  EXPECT_EQ(Made(), std::vector<TRequest>{});
  Timer->SetEnabled(true);
  EXPECT_EQ(Made(), (std::vector<TRequest>{Started(*Timer, 200)}));
}

// A handler that lets pending events run, as the animation's does, meets its
// own next tick when the handler takes longer than the interval. That tick
// runs inside it, once; a tick due inside that one is skipped, or slow ticks
// would nest without end. Here the window system has a tick due whenever
// events are let run.
TEST_F(TTimerTest, ATickNestsOneTickInsideItAndNoMore) {
  int Depth = 0, Deepest = 0, Runs = 0;
  std::unique_ptr<TTimer> Timer(NewTimer(200, true, [&](TObject *Sender) {
    EXPECT_EQ(Sender, Timer.get());
    ++Runs;
    Deepest = std::max(Deepest, ++Depth);
    Application->ProcessMessages();
    --Depth;
  }));
  Timer->Tick();
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(Deepest, 2);

  // Once they have returned, the next tick nests again as the first did.
  Runs = Deepest = 0;
  Timer->Tick();
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(Deepest, 2);
}

// A tick whose handler fails, nested or not, shows the failure and leaves
// the timer ticking.
TEST_F(TTimerTest, AFailingTickIsShownAndTheTimerTicksOn) {
  int Runs = 0;
  std::unique_ptr<TTimer> Timer(NewTimer(200, true, [&](TObject *) {
    if (++Runs == 1) {
      Application->ProcessMessages();
      throw Exception("tick failed");
    }
  }));
  ::testing::internal::CaptureStderr();
  Timer->Tick();
  const std::string Shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(Shown, Application->Title + ": tick failed.\n");
  Made();
  Timer->Tick();
  EXPECT_EQ(Runs, 3);
  EXPECT_EQ(Made(), std::vector<TRequest>{}) << "a failed tick stops nothing";
}

} // namespace

// ---- The window system, as far as the timers and the application need one ----

extern const char *const *const ApplicationIcon = nullptr;

std::optional<std::uintptr_t> StartPlatformTimer(TTimer &Timer, int Milliseconds) {
  if (std::exchange(FailNextStart, false))
    return std::nullopt;
  Requests.push_back(Started(Timer, Milliseconds));
  if (!Scheduled.insert(&Timer).second)
    Misuse.push_back("a second start of a timer already scheduled");
  return 0;
}

void StopPlatformTimer(TTimer &Timer, std::uintptr_t) {
  Requests.push_back(Stopped(Timer));
  if (!Scheduled.erase(&Timer))
    Misuse.push_back("a stop of a timer not scheduled");
}

// Every scheduled timer has a tick due whenever events are let run.
void HandleWaitingEvents() {
  const std::set<TTimer *> Due = Scheduled;
  for (TTimer *Timer : Due)
    if (Scheduled.count(Timer))
      Timer->Tick();
}

void HandleNextEvent() { HandleWaitingEvents(); }
bool ConnectToWindowSystem() { return false; }
std::string ExecutablePath() { return "tamborel_timer_tests"; }
void FlushDrawing() {}
void ShowPendingLater() { Application->ShowPending(); }
bool ShowMessageBox(const std::string &, const std::string &) { return false; } // to stderr
