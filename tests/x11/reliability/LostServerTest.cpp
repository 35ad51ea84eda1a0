// The connection to the X server goes away under the program: Xvfb killed,
// or the server closing the program's connection itself (as xkill has it
// do). Xlib allows no way back, so the program must end at once, saying so
// in one line, with an exit code that tells it failed, and not by a signal.
// The same holds when there is no X server to begin with.

#include "WindowTest.h"

#include "Input.h"
#include "ProcessFigures.h"
#include "ProgramUnderTest.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace {

struct TLoss {
  const char *Name;
  bool Animating;
  bool ServerKilled; // or else the server closes the program's connection
};

void PrintTo(const TLoss &Loss, std::ostream *Out) { *Out << Loss.Name; }

class TLostServer : public TWindowTest, public ::testing::WithParamInterface<TLoss> {};

TEST_P(TLostServer, EndsWithOneLineAndAFailureCode) {
  if (GetParam().Animating) {
    ClickButton(Button2);
    const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
    ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return FrameShown(Frames, Now, ChildWindows).has_value(); },
                        ChangeTimeout, "the first tick"));
  }
  if (GetParam().ServerKilled) {
    // Our own connection goes first: Xlib would end this process when it
    // found the server gone.
    Session.reset();
    X = nullptr;
    Server->Kill(SIGKILL);
    ASSERT_TRUE(Server->Process().WaitForExit(10s)) << "Xvfb outlived SIGKILL";
  } else {
    CloseConnectionOf(*Session, TopLevel);
    ASSERT_EQ(Session->LastError(), 0);
  }

  // The program can only notice once the connection is gone.
  const std::optional<int> Status = Program->WaitForExit(30s);
  if (!Status) {
    // Hanging and spinning both fail here; the processor time tells which.
    const std::optional<std::uint64_t> Before = CpuNanoseconds(Program->Pid());
    std::this_thread::sleep_for(1s);
    const std::optional<std::uint64_t> After = CpuNanoseconds(Program->Pid());
    FAIL() << "still running 30 s after the connection went; it used "
           << (Before && After ? std::to_string(double(*After - *Before) / 1e9) : std::string("?"))
           << " s of processor time in the next second";
  }
  EXPECT_NE(*Status, 0) << "a lost connection is a failure";
  EXPECT_LT(*Status, 128) << "ended by signal " << *Status - 128 << ", not by exit";
  EXPECT_EQ(ProgramStdout(), "");
  const std::string Error = ProgramStderr();
  EXPECT_TRUE(!Error.empty() && Error.back() == '\n' && std::count(Error.begin(), Error.end(), '\n') == 1)
      << "stderr, one line expected:\n" << Error;
}

INSTANTIATE_TEST_SUITE_P(Connection, TLostServer,
                         ::testing::Values(TLoss{"XvfbKilledWhileIdle", false, true},
                                           TLoss{"XvfbKilledWhileAnimating", true, true},
                                           TLoss{"ClosedByTheServerWhileAnimating", true, false}),
                         [](const ::testing::TestParamInfo<TLoss> &Info) { return std::string(Info.param.Name); });

// No server to talk to: the program cannot start. It says why in one line
// and fails, at once; a script that starts it must not take it for a run.
struct TNoServer {
  const char *Name;
  const char *Display; // DISPLAY for the program
  const char *Line;    // what it prints
};

void PrintTo(const TNoServer &Case, std::ostream *Out) { *Out << Case.Name; }

class TNoServerToStartOn : public ::testing::TestWithParam<TNoServer> {};

TEST_P(TNoServerToStartOn, SaysSoInOneLineAndFails) {
  TProcessOptions Options;
  Options.Environment = {std::string("DISPLAY=") + GetParam().Display};
  const std::unique_ptr<TProcess> Program = StartProgram(TAMBOREL_EXECUTABLE, Options);
  const std::optional<int> Status = Program->WaitForExit(60s);
  ASSERT_TRUE(Status) << "still running 60 s after it could open no display";
  EXPECT_EQ(*Status, 1);
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(Display, TNoServerToStartOn,
                         ::testing::Values(TNoServer{"Empty", "", "tamborel: Can't open display: \n"},
                                           // The display number is past any port.
                                           TNoServer{"NoSuchServer", ":65000",
                                                     "tamborel: Can't open display: :65000.\n"}),
                         [](const ::testing::TestParamInfo<TNoServer> &Info) { return std::string(Info.param.Name); });

} // namespace
