// The X session library on its own: child processes, the X server, and the
// connection's screenshots and windows, without the program.

#include "MainWindow.h"
#include "XServer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(TProcessTest, CapturesOutputAndExitCode) {
  TProcess Shell("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_GT(Shell.Pid(), 0);
  EXPECT_EQ(Shell.WaitForExit(10s), 3);
  EXPECT_EQ(Shell.ExitStatus(), 3);
  EXPECT_FALSE(Shell.Running());
  EXPECT_EQ(Shell.Stdout(), "out\n");
  EXPECT_EQ(Shell.Stderr(), "err\n");
}

TEST(TProcessTest, SetsDisplayAndExtraVariablesOverOurs) {
  TProcessOptions Options;
  Options.Display = ":42";
  Options.Environment = {"HOME=/nowhere", "TAMBOREL_SESSION_TEST=1"};
  TProcess Shell("/bin/sh", {"-c", "printf '%s|%s|%s\\n' \"$DISPLAY\" \"$HOME\" \"$TAMBOREL_SESSION_TEST\"; "
                                   "env | grep -c '^HOME='"},
                 Options);
  ASSERT_EQ(Shell.WaitForExit(10s), 0);
  // One HOME only: ours is replaced, not followed by a second one.
  EXPECT_EQ(Shell.Stdout(), ":42|/nowhere|1\n" "1\n");
}

TEST(TProcessTest, ExitStatusOfASignalIs128Plus) {
  TProcess Sleeper("/bin/sleep", {"30"});
  EXPECT_TRUE(Sleeper.Running());
  EXPECT_FALSE(Sleeper.WaitForExit(0ms));
  Sleeper.Kill(SIGTERM);
  EXPECT_EQ(Sleeper.WaitForExit(10s), 128 + SIGTERM);
  Sleeper.Kill(SIGTERM); // reaped already: nothing happens
  EXPECT_EQ(Sleeper.ExitStatus(), 128 + SIGTERM);
}

TEST(TProcessTest, StopEndsAChildThatIgnoresTheSignal) {
  TProcess Stubborn("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
  ASSERT_TRUE(WaitFor([&] { return Stubborn.Stdout() == "ready\n"; }, 10s));
  Stubborn.Stop(SIGTERM, 200ms);
  EXPECT_EQ(Stubborn.ExitStatus(), 128 + SIGKILL);
}

TEST(TProcessTest, AnExecutableThatCannotRunThrows) {
  try {
    TProcess Missing("/nonexistent/tamborel", {});
    FAIL() << "no exception";
  } catch (const std::runtime_error &Error) {
    EXPECT_NE(std::string(Error.what()).find("/nonexistent/tamborel"), std::string::npos) << Error.what();
  }
}

// What a wait promises, whatever the machine's load: it looks at once, no
// more often than its interval, gives up only once its timeout has passed,
// and then only after one more look; it stops at the first look that holds.
TEST(WaitForTest, GivesUpAfterTheTimeoutWithOneLastLook) {
  std::vector<TClock::time_point> Looks;
  const auto Began = TClock::now();
  EXPECT_FALSE(WaitFor([&] { return Looks.push_back(TClock::now()), false; }, 100ms, 20ms));
  ASSERT_FALSE(Looks.empty());
  EXPECT_GE(Looks.back() - Began, 100ms) << "the last look came before the timeout had passed";
  for (std::size_t I = 1; I < Looks.size(); ++I)
    EXPECT_GE(Looks[I] - Looks[I - 1], 20ms) << "look " << I + 1 << " came early";
}

TEST(WaitForTest, StopsAtTheFirstLookThatHoldsAndAZeroTimeoutLooksOnce) {
  int Looks = 0;
  EXPECT_TRUE(WaitFor([&] { return ++Looks == 2; }, 10s, 1ms));
  EXPECT_EQ(Looks, 2);
  Looks = 0;
  EXPECT_FALSE(WaitFor([&] { return ++Looks, false; }, 0ms));
  EXPECT_EQ(Looks, 1);
}

// The rule by which the waits tell a window or a face has settled.
TEST(THeldStillTest, CountsOnceTheSameLookHasLastedQuietOutsideTheHoles) {
  const TPicture A{2, 1, {1, 2}}, SameButInTheHole{2, 1, {1, 3}}, Changed{2, 1, {4, 2}};
  THeldStill Still(20ms, {TRect{1, 0, 1, 1}});
  EXPECT_FALSE(Still(A)) << "a first look";
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Still(SameButInTheHole)) << "the same outside the hole, 20 ms on";
  EXPECT_FALSE(Still(Changed)) << "a change outside the hole starts the time again";
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Still(Changed));
  Still.Restart();
  EXPECT_FALSE(Still(Changed)) << "the first look after a restart";

  THeldStill Long(1h);
  EXPECT_FALSE(Long(A));
  EXPECT_FALSE(Long(A)) << "the same look, long before the quiet time has passed";
  THeldStill Parts(0ms);
  EXPECT_FALSE(Parts(std::vector<TPicture>{A, A}));
  EXPECT_FALSE(Parts(std::vector<TPicture>{A, Changed})) << "one of two parts changed";
  EXPECT_TRUE(Parts(std::vector<TPicture>{A, Changed}));
}

TEST(TXServerTest, ScreenshotsCoversAndFailedRequests) {
  TXServerOptions Options;
  Options.Width = 640;
  Options.Height = 480;
  TXServer Server(Options);
  ASSERT_EQ(Server.DisplayName().front(), ':');
  EXPECT_GT(Server.Pid(), 0);
  TXSession Session(Server.DisplayName());

  const std::optional<TPicture> Screen = Session.ScreenshotOfScreen();
  ASSERT_TRUE(Screen);
  EXPECT_EQ(Screen->Width, 640);
  EXPECT_EQ(Screen->Height, 480);
  EXPECT_FALSE(Session.FindWindow("Tamborel"));

  constexpr TColor Blue = 0xFF0000;
  const unsigned long Cover = Session.MapCover({10, 20, 30, 40}, Blue);
  const std::optional<TWindowInfo> Info = Session.Info(Cover);
  ASSERT_TRUE(Info);
  EXPECT_TRUE(Info->Viewable);
  EXPECT_EQ(Info->Area, (TRect{10, 20, 30, 40}));
  const std::optional<TPicture> Shot = Session.Screenshot(Cover);
  ASSERT_TRUE(Shot);
  EXPECT_EQ(Shot->Width, 30);
  EXPECT_EQ(Shot->Height, 40);
  EXPECT_EQ(Shot->At(29, 39), Blue);
  const std::optional<TPicture> Around = Session.ScreenshotOfScreen({9, 19, 32, 42});
  ASSERT_TRUE(Around);
  EXPECT_EQ(Around->At(1, 1), Blue);
  EXPECT_NE(Around->At(0, 0), Blue) << "the cover reaches past its area";

  // A request on a window that has gone fails with an X error, and the
  // process goes on.
  Session.DestroyWindow(Cover);
  EXPECT_FALSE(Session.Screenshot(Cover, {0, 0, 30, 40}));
  EXPECT_NE(Session.LastError(), 0);
  Session.ClearError();
  EXPECT_EQ(Session.LastError(), 0);
}

TEST(TXServerTest, AServerKilledIsReportedAndStillReaped) {
  TXServer Server;
  Server.Kill(SIGKILL);
  EXPECT_EQ(Server.Process().WaitForExit(10s), 128 + SIGKILL);
}

} // namespace
