/*
 * Runs the program on a display server and judges it by what the screen shows, so that one test
 * serves many servers. SetUp starts the server, then the program, and finds the window; from then
 * on At ties client coordinates to the screen. Input goes through Try, which turns exceptions into
 * skips or failures, and checks go through WaitFor, which takes screenshots until one meets a
 * condition. Whole pictures are compared with the buttons left out, and a button's face is looked
 * at by itself. TearDown ends both processes and prints their output if the test failed.
 */
#include "BehaviourTest.h"

#include "MainWindow.h"
#include "ProgramUnderTest.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

std::unique_ptr<TProcess> StartXProgram(TDisplayServer &Server, int Dpi, TVariant Variant,
                                        const std::vector<std::string> &Extra) {
  TProcessOptions Options;
  Options.Display = Server.XDisplay();
  Options.Environment = Server.Environment();
  Options.Environment.insert(Options.Environment.end(), Extra.begin(), Extra.end());
  return StartProgram(Variant == TVariant::FailingTimer ? TAMBOREL_FAILTIMER : TAMBOREL_EXECUTABLE, Options, Dpi);
}

// GoogleTest makes this part of the test's name, so it has to be unique among the cases and hold
// only letters, digits and underscores.
std::string ServerName(const ::testing::TestParamInfo<TServerCase> &Info) { return Info.param.Name; }

// Sets size, buttons and expected photograph together, as the comparisons need them to agree. The
// rectangles are in the client area's coordinates.
void TServerTest::LayOut(int ClientWidth, int ClientHeight, const TRect &Button1, const TRect &Button2) {
  Width = ClientWidth;
  Height = ClientHeight;
  OneStep = Button1;
  StartStop = Button2;
  Buttons = {OneStep, StartStop};
  Background = StretchedPicture(Width, Height);
}

void TServerTest::SetUp() {
  const TServerCase &Case = this->Case();
  // What the design gives at this DPI. On Wayland it stays; on X the loop below replaces it with
  // what the X server reports.
  LayOut(DesignLength(DesignClientWidth, Case.Dpi), DesignLength(DesignClientHeight, Case.Dpi),
         DesignRect(DesignOneStep, Case.Dpi), DesignRect(DesignStartStop, Case.Dpi));
  std::optional<TXSession> X;
  try {
    Server = Case.StartServer(StartTimeout);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  BeforeProgram();
  // A fatal failure or a skip inside BeforeProgram returns from that function alone, so it has to
  // be looked for here before the program is started.
  if (HasFatalFailure() || IsSkipped())
    return;
  try {
    Program = Case.StartProgram(*Server, Case.Dpi, Variant, ProgramEnvironment);
    // X stays empty on a server without an X display, which is what makes the loop below search
    // the screenshot for the photograph.
    if (!Server->XDisplay().empty()) {
      X.emplace(Server->XDisplay(), StartTimeout);
      X->SearchFrames(true);
    }
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  // The window is found where the screen shows the photograph whole. On X,
  // the client area is where the X server has it, as large as a window
  // manager's frame leaves of the form, with the buttons where the X server
  // (or Windows, under Wine) has them; it counts once a frame the manager
  // has said is round it and it has held still there, as a frame may come
  // and move it after it first shows.
  std::optional<std::pair<int, int>> Found;
  std::optional<TPicture> Screen;
  std::string Failure;
  THeldStill Still(SettleTime);
  const bool Seen = ::WaitFor(
      [&] {
        // Ends the wait at once when the program has died; the assertion after the loop tells this
        // from success.
        if (!Program->Running())
          return true;
        try {
          Screen = Server->Screenshot();
          if (!X) {
            Found = FindPicture(*Screen, Background, Buttons);
            return Found.has_value();
          }
          // A single look without waiting: the loop around it does the repeating.
          const std::optional<TTamborelWindow> Window = WaitForProgramWindow(*X, 0ms);
          if (!Window || (X->WindowManagerRuns() && X->FrameExtents(Window->Id).size() != 4))
            return false;
          const std::pair<int, int> Place{Window->Client.Left, Window->Client.Top};
          FrameOnScreen = X->WindowManagerRuns() ? X->OuterArea(Window->Id).value_or(TRect{}) : Window->Outer;
          // Found is empty at first and so differs from any place, which makes the first sighting
          // go through here. If the window shows at (0, 0) and a frame then moves it to (5, 25),
          // the layout is taken again and the settling time starts anew.
          if (Window->Client.Width != Width || Window->Client.Height != Height || Window->Button1 != OneStep ||
              Window->Button2 != StartStop || Found != Place) {
            LayOut(Window->Client.Width, Window->Client.Height, Window->Button1, Window->Button2);
            Found = Place;
            Still.Restart();
          }
          // Cropped after LayOut, so that Width and Height are already those of the window as it
          // is now.
          const TPicture Shown = Crop(*Screen, {Place.first, Place.second, Width, Height});
          // Still comes first so that it is given each picture, also those that do not show the
          // photograph yet.
          return Still(Shown) && SameOutside(Shown, Background, Buttons);
        } catch (const std::runtime_error &Error) {
          // Not fatal, as the next round may succeed; the text is kept for the message if none
          // does.
          Failure = Error.what();
          return false;
        }
      },
      StartTimeout, 100ms);
  ASSERT_TRUE(Program->Running()) << "the program ended, exit status " << Program->ExitStatus().value_or(-1)
                                  << ", before its window showed";
  if (!Seen && Screen)
    WriteInspectionImages(TPicture{}, *Screen);
  ASSERT_TRUE(Seen && Found) << "no window showing the photograph at " << Width << " x " << Height
                             << " device pixels within " << StartTimeout.count() << " ms; " << Failure;
  At = *Found;
}

void TServerTest::TearDown() {
  // Stopped before its output is printed. Program and Server may be null here, as TearDown also
  // runs after a SetUp that failed early.
  if (Program)
    Program->Stop(SIGKILL);
  if (HasFailure()) {
    if (Program)
      std::cout << "the program printed, stdout:\n" << Program->Stdout() << "\nstderr:\n" << Program->Stderr();
    if (Server)
      std::cout << "\nthe server printed:\n" << Server->Log();
    std::cout << std::endl;
  }
  // The program goes before the server it is connected to.
  Program.reset();
  Server.reset();
}

// Needs At, so it is of use only once SetUp has found the window. A failing screenshot throws, and
// the callers here catch it.
TPicture TServerTest::ClientArea() { return Crop(Server->Screenshot(), {At.first, At.second, Width, Height}); }

// Returns the very screenshot that met Done, so a caller can cut from it what was judged instead
// of taking another that may differ. Done is called once for each screenshot and may keep state
// between calls. An empty result has already been recorded as a failure.
std::optional<TPicture> TServerTest::WaitFor(const std::function<bool(const TPicture &)> &Done,
                                                const std::string &What, TDuration Timeout) {
  std::optional<TPicture> Shot;
  std::string Failure;
  const bool Met = ::WaitFor(
      [&] {
        if (!Program->Running())
          return true;
        try {
          Shot = ClientArea();
        } catch (const std::runtime_error &Error) {
          Failure = Error.what(); // a screenshot may fail for a moment: the wait goes on
          return false;
        }
        return Done(*Shot);
      },
      Timeout);
  // Checked before Met, because the wait also reports success when the program has ended.
  if (!Program->Running()) {
    ADD_FAILURE() << "the program ended, exit status " << Program->ExitStatus().value_or(-1)
                  << ", while waiting for " << What;
    return std::nullopt;
  }
  if (!Met) {
    ADD_FAILURE() << "timed out after " << Timeout.count() << " ms waiting for " << What
                  << (Shot ? "" : "; no screenshot: " + Failure);
    if (Shot)
      WriteInspectionImages(TPicture{}, *Shot);
    return std::nullopt;
  }
  return Shot;
}

::testing::AssertionResult TServerTest::Shows(const TPicture &Expected) {
  const std::optional<TPicture> Last = WaitFor(
      [&](const TPicture &Now) { return SameOutside(Expected, Now, Buttons); }, "the expected picture");
  if (Last)
    return ::testing::AssertionSuccess();
  // Taken afresh after the time ran out, so the differences described are those that still stand.
  TPicture Now;
  try {
    Now = ClientArea();
  } catch (const std::runtime_error &Error) {
    return ::testing::AssertionFailure() << Error.what();
  }
  WriteInspectionImages(Expected, Now);
  return ::testing::AssertionFailure() << DescribeDifferences(Expected, Now, Buttons);
}

std::optional<TPicture> TServerTest::FaceChangedFrom(const TRect &Button, const TPicture &Was) {
  // A face may change in steps (the focus, the pressed look, the caption
  // come in paints of their own): it counts once it has held still.
  THeldStill Still(SettleTime);
  const std::optional<TPicture> Shot = WaitFor(
      [&](const TPicture &Now) {
        const TPicture Face = Crop(Now, Button);
        // Both must hold for the same picture: a face that rests but equals Was keeps the wait
        // going, and so does a new one that is still changing.
        return Still(Face) && Face != Was;
      },
      "the button at " + ::testing::PrintToString(Button) + " to change");
  if (!Shot)
    return std::nullopt;
  return Crop(*Shot, Button);
}

// Unlike FaceChangedFrom, this accepts whatever face is there once it rests, changed or not.
std::optional<TPicture> TServerTest::SettledFace(const TRect &Button) {
  THeldStill Still(SettleTime);
  const std::optional<TPicture> Shot = WaitFor([&](const TPicture &Now) { return Still(Crop(Now, Button)); },
                                               "the button at " + ::testing::PrintToString(Button) + " to settle");
  if (!Shot)
    return std::nullopt;
  return Crop(*Shot, Button);
}

// Frames has to hold a full cycle of TickCycle pictures, and the tick after the last expects
// Frames[0] again. Each wait begins where the one before ended and passes over pictures that do
// not match, so the frames must turn up in this order.
bool TServerTest::ShowsTicks(const std::vector<TPicture> &Frames, int Count) {
  for (int N = 0; N < Count; ++N) {
    const TPicture &Frame = Frames[N % TickCycle];
    if (!WaitFor([&](const TPicture &Now) { return SameOutside(Frame, Now, Buttons); },
                 "the frame of tick " + std::to_string(N)))
      return false;
  }
  return true;
}

std::optional<TPicture> TServerTest::StillFor(TDuration Quiet) {
  // The buttons are left out, so a change of caption or focus does not start the quiet time again.
  THeldStill Still(Quiet, Buttons);
  return WaitFor(std::ref(Still), "the window to stay unchanged for " + std::to_string(Quiet.count()) + " ms");
}

// False means the input was not completed and the skip or failure is already recorded. Neither
// stops the test by itself, so the caller has to return.
bool TServerTest::Try(const std::function<void()> &Input) {
  try {
    Input();
    // TCannot is caught ahead of the general handler, so that an input the server cannot give
    // skips the test instead of failing it.
    return true;
  } catch (const TCannot &Reason) {
    // A skip, as GTEST_SKIP records it, from a function that returns a value.
    GTEST_MESSAGE_(Reason.what(), ::testing::TestPartResult::kSkip);
    return false;
  } catch (const std::exception &Error) {
    ADD_FAILURE() << Error.what();
    return false;
  }
}

// X and Y count from the client area's corner: with At at (100, 50), a click at (10, 20) goes to
// (110, 70) on the screen.
bool TServerTest::Click(int X, int Y) { return Try([&] { Server->Click(At.first + X, At.second + Y); }); }

// Takes screen coordinates, unlike Click, and so does not add At.
bool TServerTest::MovePointerTo(int ScreenX, int ScreenY) {
  return Try([&] { Server->MovePointer(ScreenX, ScreenY); });
}

bool TServerTest::PressKey(TKey Key) { return Try([&] { Server->PressKey(Key); }); }

bool TServerTest::PressKeyWith(TKey Held, TKey Key) {
  return Try([&] {
    Server->KeyDown(Held);
    Server->PressKey(Key);
    Server->KeyUp(Held);
  });
}

bool TServerTest::RequestClose() { return Try([&] { Server->CloseWindowOf(Program->Pid()); }); }

void TServerTest::ExpectQuietExit(TDuration Timeout) {
  const std::optional<int> Status = Program->WaitForExit(Timeout);
  // Returns from here if the program still runs, as there is no status to read then.
  ASSERT_TRUE(Status) << "still running " << Timeout.count() << " ms later";
  EXPECT_EQ(*Status, 0);
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");
}

void TServerTest::WriteInspectionImages(const TPicture &Expected, const TPicture &Actual) {
  // Only the first call in a test writes, so later ones do not overwrite its pictures.
  if (ImagesWritten)
    return;
  ImagesWritten = true;
  const ::testing::TestInfo *Info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names; one folder per test.
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  // A name like "A/TAnimation.Starts/Xvfb" becomes the single folder "A.TAnimation.Starts.Xvfb" in
  // the working directory, where slashes would have made nested ones.
  std::replace(Name.begin(), Name.end(), '/', '.');
  std::error_code Error;
  std::filesystem::create_directories(Name, Error);
  // Callers with no single picture to compare with pass an empty one, and then only the actual
  // picture is written.
  if (!Expected.Pixels.empty())
    WritePpm(Expected, std::filesystem::path(Name) / "expected.ppm");
  WritePpm(Actual, std::filesystem::path(Name) / "actual.ppm");
  std::cout << "Pictures written to " << std::filesystem::absolute(Name) << "\n";
}
