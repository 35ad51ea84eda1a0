#pragma once
// Whole-window tests: each test gets a fresh program on an X server of its
// own (ProgramTest.h), started before the test runs and waited for until its
// window is painted and still. The fixture looks at the window the way a
// user would, through screenshots of the client area, and drives it with
// synthetic pointer and key events; the machinery is the harness's, and the
// fixture turns what goes wrong there into test failures.
//
// There is no window manager unless a test starts one (BeforeProgram), so
// keyboard focus follows the pointer. The top-level window is the client
// area, or under Wine the client area with the frame Wine draws around it.

#include "ExpectedPictures.h"
#include "ProgramTest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TWindowTest : public TProgramTest {
protected:
  // How long a button's face must hold before it counts as its new face.
  static constexpr TDuration FaceQuiet = SettleTime;

  // Executable on a server of Dpi with a screen of Depth bits; by default
  // the program the test executable was built to drive.
  explicit TWindowTest(std::string Executable = TAMBOREL_EXECUTABLE, int Dpi = 96, int Depth = 24)
      : Executable(std::move(Executable)), Dpi(Dpi), Depth(Depth) {}

  void SetUp() override;

  // The client area as it is now, buttons included; a failed screenshot is
  // a test failure, or with TryScreenshot none.
  TPicture Screenshot();
  std::optional<TPicture> TryScreenshot();

  // Pointer and button 1, at client-area coordinates. Click presses and
  // releases without waiting for the program.
  void MovePointer(int X, int Y);
  void Press(int X, int Y);
  void Release();
  void Click(int X, int Y);

  // Presses and releases one key; the window under the pointer receives it.
  void PressKey(unsigned long KeySym);

  // Clicks the middle of Button and returns its face once the program has
  // handled the click: the face changes when the button goes down, and
  // changes again when it comes up, after the click handler has run.
  TPicture ClickButton(const TRect &Button);

  // Polls screenshots until Done holds for one, and returns that one; on
  // timeout, a failure is recorded (with the differences from Expected, when
  // given) and the result is empty.
  std::optional<TPicture> WaitFor(const std::function<bool(const TPicture &)> &Done,
                                     TDuration Timeout, const std::string &What,
                                     const TPicture *Expected = nullptr);

  // Waits until the screen matches Expected outside the buttons; false, with
  // a failure recorded, on timeout.
  bool WaitForScreen(const TPicture &Expected, const std::string &What);

  // Waits until Button's face differs from From and has held still for
  // FaceQuiet.
  std::optional<TPicture> WaitForFaceChange(const TRect &Button, const TPicture &From);

  // Waits until nothing outside the buttons has changed for Quiet; this is
  // how a test shows that drawing has stopped.
  std::optional<TPicture> WaitUntilStill(TDuration Quiet, TDuration Timeout);

  // Whether A and B agree everywhere outside the buttons, the only parts
  // whose look the program's drawing does not decide.
  bool SameOutsideButtons(const TPicture &A, const TPicture &B) const;

  // The same comparison as a test assertion (MatchesOutside).
  ::testing::AssertionResult MatchesOutsideButtons(const TPicture &Expected, const TPicture &Actual) {
    return MatchesOutside(Expected, Actual, ChildWindows);
  }

  // Base with Writes applied in order, dropping those the X server would
  // drop: outside the client area and on the buttons' child windows.
  TPicture WithWrites(TPicture Base, const std::vector<TPixelWrite> &Writes) const;

  // Puts a window of our own, filled with Colour, over Area of the client
  // area, above everything; and takes it away again.
  unsigned long MapCover(const TRect &Area, TColor Colour);
  void DestroyCover(unsigned long Cover);

  // What a window manager does for the close box: WM_DELETE_WINDOW.
  void CloseWindow();

  // The program's exit status, once it has exited within Timeout.
  std::optional<int> WaitForExit(TDuration Timeout);

  // Closes the window as a window manager would and expects the program to
  // end within Timeout with exit code 0, having printed nothing.
  using TProgramTest::CloseAndExpectCleanExit;
  void CloseAndExpectCleanExit(TDuration Timeout = 30s * Slowdown) {
    TProgramTest::CloseAndExpectCleanExit(TopLevel, Timeout);
  }

  const std::string Executable; // the program the test drives
  const int Dpi;                // the X server's, given to it with -dpi
  const int Depth;              // the X server's screen depth: 24, or 16 for a shallow screen
  TPicture Background;          // the first fully painted screenshot

  // The program's window, WM_NAME "Tamborel", and the same by its parts:
  TTamborelWindow Main;
  unsigned long &TopLevel = Main.Id;
  TRect &Outer = Main.Outer;   // its place on the screen and its size, frame included
  TRect &Client = Main.Client; // the client area's place on the screen and its size
  TRect &Button1 = Main.Button1, &Button2 = Main.Button2; // "One Step" and "Start"/"Stop", in client coordinates
  std::vector<TRect> &ChildWindows = Main.ChildWindows;   // the top-level window's children: the buttons

private:
  void WaitForSettledWindow();
  std::string WhatIsShown(); // the program's window as a search finds it now, for a failure's message
};
