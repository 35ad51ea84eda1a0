/*
 * Runs one program on an X display for the length of a test and checks what it shows and how it
 * ends. Launch builds the chain in order: server (unless SharedDisplay names one), Session,
 * BeforeProgram, Program. The waiting methods then poll through Session while watching whether
 * Program still runs, and TearDown takes the chain down again. They and the exit checks
 * dereference Session and Program without a test, so Launch must have succeeded first.
 */
#include "ProgramTest.h"

#include <signal.h>

#include <algorithm>
#include <iostream>

void TProgramTest::TearDown() {
  // Everything goes, whatever the test left behind: the program first, then
  // our connection, then the server. Their output stays readable until the
  // objects go.
  if (Program)
    Program->Stop(SIGKILL);
  // The connection closes while the server is still up, since Xlib by default ends the whole
  // process when it finds its connection broken. X is a plain pointer taken from Session, so it is
  // cleared along with it.
  Session.reset();
  X = nullptr;
  if (Server)
    Server->Process().Stop(SIGTERM);
  if (HasFailure()) {
    // Server is null on a SharedDisplay, and also when starting the private server threw; "no
    // display" covers that second case.
    std::cout << "the program on " << (Server                  ? Server->DisplayName()
                                     : SharedDisplay.empty() ? std::string("no display")
                                                             : SharedDisplay);
    if (Program)
      std::cout << ", stdout:\n" << ProgramStdout() << "\nstderr:\n" << ProgramStderr();
    if (Server)
      std::cout << "\nXvfb:\n" << Server->Log();
    std::cout << std::endl;
  }
  Program.reset();
  Server.reset();
}

void TProgramTest::Launch(const std::string &Executable, int Dpi, int Depth) {
  // Exceptions from starting the server, connecting or starting the program become a fatal
  // failure. That returns from Launch alone, so a caller has to check HasFatalFailure before going
  // on.
  try {
    if (SharedDisplay.empty()) {
      TXServerOptions Screen;
      Screen.Dpi = Dpi;
      Screen.Depth = Depth;
      Screen.Arguments = ServerArguments;
      Screen.StartTimeout = StartTimeout;
      Server = std::make_unique<TXServer>(Screen);
    }
    const std::string Display = Server ? Server->DisplayName() : SharedDisplay;
    Session = std::make_unique<TXSession>(Display, StartTimeout);
    X = Session->Handle();
    BeforeProgram();
    // A failed ASSERT leaves just BeforeProgram, not its caller. Without this check the program
    // would start on a display that was not set up; here Program stays null instead.
    if (HasFatalFailure())
      return;
    TProcessOptions Options;
    Options.Display = Display;
    Options.Environment = ProgramEnvironment;
    Program = StartProgram(Executable, Options, Dpi);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
}

std::optional<TTamborelWindow> TProgramTest::WaitForMainWindow() {
  // The last argument ends the wait as soon as the program is gone, so a crash at startup does not
  // cost the whole StartTimeout.
  std::optional<TTamborelWindow> Window =
      WaitForProgramWindow(*Session, StartTimeout, [&] { return !Program->Running(); });
  if (!Window)
    ADD_FAILURE() << "no main window within " << StartTimeout.count() << " ms; exit status "
                  << Program->ExitStatus().value_or(-1);
  return Window;
}

std::optional<TPicture> TProgramTest::WaitForClientArea(const TTamborelWindow &Window, const TPicture &Expected,
                                                        const std::string &What, TDuration Timeout) {
  std::optional<TPicture> Shot;
  const bool Shown = ::WaitFor(
      [&] {
        // A failed screenshot leaves the previous one in Shot, so the last good look remains for
        // the comparison and the report.
        if (std::optional<TPicture> Now = Session->Screenshot(Window.Id, Window.ClientInWindow()))
          Shot = std::move(Now);
        return !Program->Running() || (Shot && SameOutside(Expected, *Shot, Window.ChildWindows));
      },
      Timeout);
  // The program's end is tested first and counts as a failure even if the last picture matched.
  if (!Program->Running())
    ADD_FAILURE() << "the program ended, exit status " << Program->ExitStatus().value_or(-1)
                  << ", while waiting for " << What;
  else if (!Shot)
    ADD_FAILURE() << "no screenshot of the window while waiting for " << What << ", X error "
                  << Session->LastError();
  else if (!Shown) {
    EXPECT_TRUE(MatchesOutside(Expected, *Shot, Window.ChildWindows))
        << "timed out after " << Timeout.count() << " ms waiting for " << What;
  }
  return Shot;
}

::testing::AssertionResult TProgramTest::MatchesOutside(const TPicture &Expected, const TPicture &Actual,
                                                        const std::vector<TRect> &Holes) {
  const std::string Wrong = DescribeDifferences(Expected, Actual, Holes);
  if (Wrong.empty())
    return ::testing::AssertionSuccess();
  // Pictures of different sizes are not written; the message already gives both sizes.
  if (Expected.Width == Actual.Width && Expected.Height == Actual.Height)
    WriteInspectionImages(Expected, Actual);
  return ::testing::AssertionFailure() << Wrong;
}

void TProgramTest::WriteInspectionImages(const TPicture &Expected, const TPicture &Actual) {
  if (ImagesWritten)
    return;
  // Set before the writing, so later mismatches keep the first pair. GoogleTest makes a new
  // fixture object for each test, which starts the flag at false again.
  ImagesWritten = true;
  const std::filesystem::path Folder = InspectionFolder();
  if (!Expected.Pixels.empty())
    WritePpm(Expected, Folder / "expected.ppm");
  WritePpm(Actual, Folder / "actual.ppm");
  std::cout << "Pictures written to " << std::filesystem::absolute(Folder) << "\n";
}

std::filesystem::path TProgramTest::InspectionFolder() const {
  const ::testing::TestInfo *Info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names; one folder per test.
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  // For example, "Dpi/TScaledWindow.OneStepLineKeepsItsPixels/At96Dpi" becomes
  // "Dpi.TScaledWindow.OneStepLineKeepsItsPixels.At96Dpi", a single folder rather than three
  // nested ones.
  std::replace(Name.begin(), Name.end(), '/', '.');
  std::error_code Error;
  std::filesystem::create_directories(Name, Error);
  return Name;
}

void TProgramTest::ExpectQuietExit(int Code, TDuration Timeout) {
  const std::optional<int> Status = Program->WaitForExit(Timeout);
  // No status means the wait ran out; the ASSERT returns here, before the empty optional is
  // dereferenced.
  ASSERT_TRUE(Status) << "still running " << Timeout.count() << " ms later";
  EXPECT_EQ(*Status, Code);
  EXPECT_EQ(ProgramStdout(), "");
  EXPECT_EQ(ProgramStderr(), "");
}

void TProgramTest::CloseAndExpectCleanExit(unsigned long Window, TDuration Timeout) {
  Session->CloseWindow(Window);
  ExpectQuietExit(0, Timeout);
}

std::string TProgramTest::ProgramStdout() const { return Program->Stdout(); }
std::string TProgramTest::ProgramStderr() const { return Program->Stderr(); }
