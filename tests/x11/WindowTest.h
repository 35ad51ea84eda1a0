#pragma once
// Whole-window tests: each test gets an X server of its own (Xvfb on a
// display number the server picks) and a fresh tamborel process on it. The
// fixture looks at the window the way a user would, through screenshots of
// the client area, and drives it with synthetic pointer and key events; the
// machinery is the X session library's, and the fixture turns what goes wrong
// there into test failures.
//
// There is no window manager unless a test starts one (BeforeProgram), so
// keyboard focus follows the pointer. The top-level window is the client
// area, or under Wine the client area with the frame Wine draws around it.

#include "ProgramUnderTest.h"
#include "Screenshot.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How many times longer than usual the program under test may take to start,
// draw and end: more than 1 for an emulated one (the 32-bit Windows build).
#ifndef TAMBOREL_SLOWDOWN
#define TAMBOREL_SLOWDOWN 1
#endif

class TWindowTest : public ::testing::Test {
protected:
  static constexpr int Slowdown = TAMBOREL_SLOWDOWN;
  // Generous bounds for a slow, loaded machine; when things work, every wait
  // ends as soon as its condition holds.
  static constexpr TDuration StartTimeout = 60s * Slowdown;
  static constexpr TDuration ChangeTimeout = 30s * Slowdown;
  // How long a button's face must hold before it counts as its new face.
  static constexpr TDuration FaceQuiet = SettleTime;

  explicit TWindowTest(int Dpi = 96, int Depth = 24) : Dpi(Dpi), Depth(Depth) {}

  void SetUp() override;
  void TearDown() override;

  // Runs once the test's X server is up and Session is connected, before
  // the program starts: the place to set the server up as a desktop would
  // (a window manager, resources). Failures here fail the test.
  virtual void BeforeProgram() {}

  // The client area as it is now, buttons included; a failed screenshot is
  // a test failure, or with TryScreenshot none.
  TScreenshot Screenshot();
  std::optional<TScreenshot> TryScreenshot();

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
  TScreenshot ClickButton(const TRect &Button);

  // Polls screenshots until Done holds for one, and returns that one; on
  // timeout, a failure is recorded (with the differences from Expected, when
  // given) and the result is empty.
  std::optional<TScreenshot> WaitFor(const std::function<bool(const TScreenshot &)> &Done,
                                     TDuration Timeout, const std::string &What,
                                     const TScreenshot *Expected = nullptr);

  // Waits until the screen matches Expected outside the buttons; false, with
  // a failure recorded, on timeout.
  bool WaitForScreen(const TScreenshot &Expected, const std::string &What);

  // Waits until Button's face differs from From and has held still for
  // FaceQuiet.
  std::optional<TScreenshot> WaitForFaceChange(const TRect &Button, const TScreenshot &From);

  // Waits until nothing outside the buttons has changed for Quiet; this is
  // how a test shows that drawing has stopped.
  std::optional<TScreenshot> WaitUntilStill(TDuration Quiet, TDuration Timeout);

  // Whether A and B agree everywhere outside the buttons, the only parts
  // whose look the program's drawing does not decide.
  bool SameOutsideButtons(const TScreenshot &A, const TScreenshot &B) const;

  // The same comparison as a test assertion: on a mismatch it reports how
  // many pixels differ and the first few, and writes expected.ppm and
  // actual.ppm into a folder named after the test.
  ::testing::AssertionResult MatchesOutsideButtons(const TScreenshot &Expected,
                                                   const TScreenshot &Actual);

  // Base with Writes applied in order, dropping those the X server would
  // drop: outside the client area and on the buttons' child windows.
  TScreenshot WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes) const;

  // Puts a window of our own, filled with Colour, over Area of the client
  // area, above everything; and takes it away again.
  unsigned long MapCover(const TRect &Area, TColor Colour);
  void DestroyCover(unsigned long Cover);

  // What a window manager does for the close box: WM_DELETE_WINDOW.
  void CloseWindow();

  // The program's exit status, once it has exited within Timeout.
  std::optional<int> WaitForExit(TDuration Timeout);

  // A folder named after the running test, in the working directory, for
  // pictures that explain a failure.
  std::filesystem::path InspectionFolder() const;

  std::string ProgramStdout() const;
  std::string ProgramStderr() const;

  // Closes the window as a window manager would and expects the program to
  // end within Timeout with exit code 0, having printed nothing.
  void CloseAndExpectCleanExit(TDuration Timeout = 30s * Slowdown);

  const int Dpi;                      // the X server's, given to it with -dpi
  const int Depth;                    // the X server's screen depth: 24, or 16 for a shallow screen
  std::vector<std::string> ServerArguments; // more for Xvfb; set in a constructor
  std::unique_ptr<TXServer> Server;   // the test's own X server
  std::unique_ptr<TProcess> Program;  // tamborel on it
  std::unique_ptr<TXSession> Session; // the test's own connection
  _XDisplay *X = nullptr;             // the same, for Xlib
  unsigned long TopLevel = 0;      // the program's window, WM_NAME "Tamborel"
  TRect Outer;                     // its place on the screen and its size, frame included
  TRect Client;                    // the client area's place on the screen and its size
  TRect Button1, Button2;          // "One Step" and "Start"/"Stop", in client coordinates
  std::vector<TRect> ChildWindows; // the top-level window's children: the buttons
  TScreenshot Background;          // the first fully painted screenshot

private:
  void Start();
  void WaitForSettledWindow();
  std::string WhatIsShown(); // the program's window as a search finds it now, for a failure's message
  void ReportLogs();
  void WriteInspectionImages(const TScreenshot &Expected, const TScreenshot &Actual);

  bool ImagesWritten = false;
};
