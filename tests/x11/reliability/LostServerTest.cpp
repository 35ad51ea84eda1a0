// The X server goes away under the program (Xvfb killed): Xlib allows no way
// back, so the program must end at once, saying so in one line, with an exit
// code that tells it failed, and not by a signal.

#include "WindowTest.h"

#include "Animation.h"
#include "ProcessFigures.h"

#include <signal.h>

#include <algorithm>
#include <thread>

namespace {

class TLostServer : public TWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TLostServer, EndsWithinASecondWithOneLineAndAFailureCode) {
  if (GetParam()) {
    ClickButton(Button2);
    const std::vector<TScreenshot> Frames = TickFrames(Background, ChildWindows);
    ASSERT_TRUE(WaitFor([&](const TScreenshot &Now) { return FrameShown(Frames, Now, ChildWindows).has_value(); },
                        ChangeTimeout, "the first tick"));
  }
  // Our own connection goes first: Xlib would end this process when it
  // found the server gone.
  Session.reset();
  X = nullptr;
  Server->Kill(SIGKILL);
  ASSERT_TRUE(Server->Process().WaitForExit(10s)) << "Xvfb outlived SIGKILL";

  // The program can only notice once the server is gone.
  const std::optional<int> Status = Program->WaitForExit(1s);
  if (!Status) {
    // Hanging and spinning both fail here; the processor time tells which.
    const std::optional<double> Before = CpuSecondsOf(Program->Pid());
    std::this_thread::sleep_for(1s);
    const std::optional<double> After = CpuSecondsOf(Program->Pid());
    FAIL() << "still running 1 s after the X server went; it used "
           << (Before && After ? std::to_string(*After - *Before) : std::string("?"))
           << " s of processor time in the next second";
  }
  EXPECT_NE(*Status, 0) << "a lost server is a failure";
  EXPECT_LT(*Status, 128) << "ended by signal " << *Status - 128 << ", not by exit";
  EXPECT_EQ(ProgramStdout(), "");
  const std::string Error = ProgramStderr();
  EXPECT_TRUE(!Error.empty() && Error.back() == '\n' && std::count(Error.begin(), Error.end(), '\n') == 1)
      << "stderr, one line expected:\n" << Error;
}

INSTANTIATE_TEST_SUITE_P(XvfbKilled, TLostServer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &Info) {
                           return Info.param ? "WhileAnimating" : "WhileIdle";
                         });

} // namespace
