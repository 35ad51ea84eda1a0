#include "WindowTest.h"

#include <signal.h>

#include <algorithm>
#include <iostream>
#include <sstream>

void TWindowTest::SetUp() {
  Start();
  if (HasFatalFailure())
    return;
  WaitForSettledWindow();
}

void TWindowTest::TearDown() {
  // Everything goes, whatever the test left behind: the program first, then
  // our connection, then the server. Their output stays readable until the
  // objects go.
  if (Program)
    Program->Stop(SIGKILL);
  Session.reset();
  X = nullptr;
  if (Server)
    Server->Process().Stop(SIGTERM);
  if (HasFailure())
    ReportLogs();
  Program.reset();
  Server.reset();
}

void TWindowTest::Start() {
  try {
    TXServerOptions Screen;
    Screen.Dpi = Dpi;
    Screen.Depth = Depth;
    Screen.Arguments = ServerArguments;
    Screen.StartTimeout = StartTimeout;
    Server = std::make_unique<TXServer>(Screen);
    Session = std::make_unique<TXSession>(Server->DisplayName(), StartTimeout);
    X = Session->Handle();
    BeforeProgram();
    if (HasFatalFailure())
      return;
    TProcessOptions Launch;
    Launch.Display = Server->DisplayName();
    Program = StartProgram(TAMBOREL_EXECUTABLE, Launch, Dpi);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
}

void TWindowTest::WaitForSettledWindow() {
  // Under a window manager the window is reparented, moved and resized after
  // it first shows, later on a busy machine. A look that meets it on the way
  // (its screenshot fails, or it is no longer where it was found) finds it
  // again as it is now, and the wait for the paint starts over.
  const auto Deadline = TClock::now() + StartTimeout;
  const auto Left = [&] { return std::chrono::duration_cast<TDuration>(Deadline - TClock::now()); };
  const auto GiveUp = [&] { return !Program->Running(); };
  std::optional<TTamborelWindow> Window;
  std::optional<TPaintWatch> Painted;
  std::optional<TScreenshot> Shot;
  std::string Waiting = "a viewable window \"Tamborel\" with two child windows";
  const bool Settled = ::WaitFor(
      [&] {
        if (!Window || Session->AreaOnScreen(Window->Id) != Window->Outer) {
          Window = WaitForProgramWindow(*Session, Left(), GiveUp);
          if (!Window)
            return true; // no window in time, or the program ended
          Painted.emplace(*Window);
          Waiting = "the first paint of the window found at " + ::testing::PrintToString(Window->Outer);
        }
        const TRect &C = Window->Client;
        Shot = Session->Screenshot(Window->Id, {C.Left - Window->Outer.Left, C.Top - Window->Outer.Top,
                                                C.Width, C.Height});
        if (!Shot) {
          Window.reset(); // it moved or changed size between the two looks
          return false;
        }
        // Painted and still; in a window manager's frame, one it has said.
        return (*Painted)(*Shot) &&
               (!Session->SearchingFrames() || Session->FrameExtents(Window->Id).size() == 4);
      },
      Left());
  if (const std::optional<int> Ended = Program->ExitStatus())
    FAIL() << "tamborel ended, exit status " << *Ended << ", while waiting for " << Waiting;
  ASSERT_TRUE(Settled && Window && Shot)
      << "timed out after " << StartTimeout.count() << " ms waiting for " << Waiting << "; " << WhatIsShown();
  TopLevel = Window->Id;
  Outer = Window->Outer;
  Client = Window->Client;
  Button1 = Window->Button1;
  Button2 = Window->Button2;
  ChildWindows = Window->ChildWindows;
  Background = *Shot;
}

std::optional<TScreenshot> TWindowTest::TryScreenshot() {
  return Session->Screenshot(TopLevel,
                             {Client.Left - Outer.Left, Client.Top - Outer.Top, Client.Width, Client.Height});
}

std::string TWindowTest::WhatIsShown() {
  const std::optional<unsigned long> Id = Session->FindWindow("Tamborel");
  const std::optional<TWindowInfo> About = Id ? Session->Info(*Id) : std::nullopt;
  if (!About)
    return "there is no window \"Tamborel\"";
  std::ostringstream Seen;
  Seen << "the window \"Tamborel\" is " << (About->Viewable ? "viewable" : "not viewable") << " at "
       << Session->AreaOnScreen(*Id).value_or(About->Area) << ", with children";
  for (const TWindowInfo &Child : Session->Children(*Id))
    Seen << " " << Child.Area << (Child.Viewable ? "" : " (not viewable)");
  if (Session->SearchingFrames())
    Seen << "; " << Session->ManagedState(*Id);
  return Seen.str();
}

TScreenshot TWindowTest::Screenshot() {
  std::optional<TScreenshot> Shot = TryScreenshot();
  if (!Shot) {
    ADD_FAILURE() << "XGetImage failed, X error " << Session->LastError();
    return {};
  }
  return std::move(*Shot);
}

void TWindowTest::MovePointer(int X0, int Y0) { Session->MovePointer(Client.Left + X0, Client.Top + Y0); }

void TWindowTest::Press(int X0, int Y0) { Session->Press(Client.Left + X0, Client.Top + Y0); }

void TWindowTest::Release() { Session->Release(); }

void TWindowTest::Click(int X0, int Y0) {
  Press(X0, Y0);
  Release();
}

void TWindowTest::PressKey(unsigned long KeySym) {
  try {
    Session->PressKey(KeySym);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
}

TScreenshot TWindowTest::ClickButton(const TRect &Button) {
  const int Cx = Button.Left + Button.Width / 2, Cy = Button.Top + Button.Height / 2;
  const TScreenshot Up = Crop(Screenshot(), Button);
  Press(Cx, Cy);
  const std::optional<TScreenshot> Down = WaitForFaceChange(Button, Up);
  Release();
  if (!Down)
    return {};
  return WaitForFaceChange(Button, *Down).value_or(TScreenshot{});
}

std::optional<TScreenshot> TWindowTest::WaitFor(const std::function<bool(const TScreenshot &)> &Done,
                                                TDuration Timeout, const std::string &What,
                                                const TScreenshot *Expected) {
  TScreenshot Shot;
  int Error = 0; // of the last look, when its screenshot failed
  bool Ended = false;
  const bool Met = ::WaitFor(
      [&] {
        // A window may be out of reach for a moment (unmapped, or being
        // changed by the window system): the wait goes on.
        std::optional<TScreenshot> Now = TryScreenshot();
        Error = Now ? 0 : Session->LastError();
        // Done once a look: it may keep state from one look to the next.
        if (Now && Done(Shot = std::move(*Now)))
          return true;
        return Ended = !Program->Running();
      },
      Timeout);
  if (Ended) {
    ADD_FAILURE() << "tamborel ended, exit status " << Program->ExitStatus().value_or(-1)
                  << ", while waiting for " << What;
    return std::nullopt;
  }
  if (!Met) {
    ADD_FAILURE() << "timed out after " << Timeout.count() << " ms waiting for " << What;
    if (Error) {
      ADD_FAILURE() << "XGetImage failed, X error " << Error;
      return std::nullopt;
    }
    if (Expected)
      EXPECT_TRUE(MatchesOutsideButtons(*Expected, Shot)) << "the last screenshot";
    else
      WriteInspectionImages(TScreenshot{}, Shot);
    return std::nullopt;
  }
  return Shot;
}

bool TWindowTest::WaitForScreen(const TScreenshot &Expected, const std::string &What) {
  return WaitFor([&](const TScreenshot &Now) { return SameOutsideButtons(Expected, Now); },
                 ChangeTimeout, What, &Expected)
      .has_value();
}

std::optional<TScreenshot> TWindowTest::WaitForFaceChange(const TRect &Button,
                                                          const TScreenshot &From) {
  // A face may change in steps (the focus, the pressed look, the caption
  // come in paints of their own, under Wine especially), and on a busy
  // machine a step may stay up for a few looks: the face counts once it has
  // held for FaceQuiet, not caught half redrawn.
  THeldStill Still(FaceQuiet);
  const auto Shot = WaitFor(
      [&](const TScreenshot &Now) {
        const TScreenshot Face = Crop(Now, Button);
        return Still(Face) && Face != From;
      },
      ChangeTimeout, "the button at " + ::testing::PrintToString(Button) + " to change");
  if (!Shot)
    return std::nullopt;
  return Crop(*Shot, Button);
}

std::optional<TScreenshot> TWindowTest::WaitUntilStill(TDuration Quiet, TDuration Timeout) {
  THeldStill Still(Quiet, ChildWindows);
  return WaitFor(std::ref(Still), Timeout,
                 "the window to stay unchanged for " + std::to_string(Quiet.count()) + " ms");
}

bool TWindowTest::SameOutsideButtons(const TScreenshot &A, const TScreenshot &B) const {
  return SameOutside(A, B, ChildWindows);
}

::testing::AssertionResult TWindowTest::MatchesOutsideButtons(const TScreenshot &Expected,
                                                              const TScreenshot &Actual) {
  const std::string Wrong = DescribeDifferences(Expected, Actual, ChildWindows);
  if (Wrong.empty())
    return ::testing::AssertionSuccess();
  if (Expected.Width == Actual.Width && Expected.Height == Actual.Height)
    WriteInspectionImages(Expected, Actual);
  return ::testing::AssertionFailure() << Wrong;
}

void TWindowTest::WriteInspectionImages(const TScreenshot &Expected, const TScreenshot &Actual) {
  // Only the first mismatch of a test: it is the one that explains the rest.
  if (ImagesWritten)
    return;
  ImagesWritten = true;
  const std::filesystem::path Folder = InspectionFolder();
  if (!Expected.Pixels.empty())
    WritePpm(Expected, Folder / "expected.ppm");
  WritePpm(Actual, Folder / "actual.ppm");
  std::cout << "Pictures written to " << std::filesystem::absolute(Folder) << "\n";
}

std::filesystem::path TWindowTest::InspectionFolder() const {
  const ::testing::TestInfo *Info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names; one folder per test.
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  std::replace(Name.begin(), Name.end(), '/', '.');
  std::error_code Error;
  std::filesystem::create_directories(Name, Error);
  return Name;
}

TScreenshot TWindowTest::WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes) const {
  return ::WithWrites(std::move(Base), Writes, ChildWindows);
}

unsigned long TWindowTest::MapCover(const TRect &Area, TColor Colour) {
  try {
    return Session->MapCover({Client.Left + Area.Left, Client.Top + Area.Top, Area.Width, Area.Height},
                             Colour);
  } catch (const std::exception &Error) {
    ADD_FAILURE() << Error.what();
    return 0;
  }
}

void TWindowTest::DestroyCover(unsigned long Cover) {
  if (Cover)
    Session->DestroyWindow(Cover);
}

void TWindowTest::CloseWindow() { Session->CloseWindow(TopLevel); }

std::optional<int> TWindowTest::WaitForExit(TDuration Timeout) { return Program->WaitForExit(Timeout); }

std::string TWindowTest::ProgramStdout() const { return Program->Stdout(); }
std::string TWindowTest::ProgramStderr() const { return Program->Stderr(); }

void TWindowTest::CloseAndExpectCleanExit(TDuration Timeout) {
  CloseWindow();
  const std::optional<int> Status = WaitForExit(Timeout);
  ASSERT_TRUE(Status) << "still running " << Timeout.count() << " ms after WM_DELETE_WINDOW";
  EXPECT_EQ(*Status, 0);
  EXPECT_EQ(ProgramStdout(), "");
  EXPECT_EQ(ProgramStderr(), "");
}

void TWindowTest::ReportLogs() {
  std::cout << "tamborel on " << (Server ? Server->DisplayName() : "no display");
  if (Program)
    std::cout << ", stdout:\n" << ProgramStdout() << "\nstderr:\n" << ProgramStderr();
  if (Server)
    std::cout << "\nXvfb:\n" << Server->Log();
  std::cout << std::endl;
}
