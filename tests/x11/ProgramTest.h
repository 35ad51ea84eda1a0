#pragma once
// A program on an X server of its own: the base of every test that drives a
// program's window. The test starts the X server (Xvfb, on a display number
// the server picks) and the program, connects to look at it, and owns all
// three: whatever the test leaves, they go when it ends, and what the
// program and the server printed is shown when it failed. How the program
// is started and its window found is ProgramUnderTest.h's: the Linux build
// straight on the server, or the Windows build under Wine.

#include "MainWindow.h"
#include "ProgramUnderTest.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How many times longer than usual the program under test may take to start,
// draw and end: more than 1 for an emulated one (the 32-bit Windows build).
#ifndef TAMBOREL_SLOWDOWN
#define TAMBOREL_SLOWDOWN 1
#endif

class TProgramTest : public ::testing::Test {
protected:
  static constexpr int Slowdown = TAMBOREL_SLOWDOWN;
  // Generous bounds for a slow, loaded machine; when things work, every wait
  // ends as soon as its condition holds.
  static constexpr TDuration StartTimeout = 60s * Slowdown;
  static constexpr TDuration ChangeTimeout = 30s * Slowdown;

  void TearDown() override;

  // Starts the test's X server, at Dpi with a screen of Depth bits and
  // ServerArguments, connects Session to it, calls BeforeProgram, then starts
  // Executable there. Every failure is a fatal failure of the test.
  void Launch(const std::string &Executable, int Dpi = 96, int Depth = 24);

  // Runs once the test's X server is up and Session is connected, before
  // the program starts: the place to set the server up as a desktop would
  // (a window manager, resources). Failures here fail the test.
  virtual void BeforeProgram() {}

  // The program's main window once it is viewable with both buttons; none,
  // with a failure recorded, when it does not come within StartTimeout or
  // the program ends first.
  std::optional<TTamborelWindow> WaitForMainWindow();

  // Looks at Window's client area until it shows Expected outside the
  // buttons, for up to Timeout; when it never does, or the program ends, a
  // failure saying so, with What, the differences and the pictures
  // (MatchesOutsideButtons). The last look, none when there was none.
  std::optional<TPicture> WaitForClientArea(const TTamborelWindow &Window, const TPicture &Expected,
                                            const std::string &What, TDuration Timeout);

  // Whether Actual is Expected outside Holes (the buttons), as a test
  // assertion: on a mismatch it reports how many pixels differ and the first
  // few, and writes expected.ppm and actual.ppm into InspectionFolder.
  ::testing::AssertionResult MatchesOutside(const TPicture &Expected, const TPicture &Actual,
                                            const std::vector<TRect> &Holes);

  // Writes Actual, and Expected unless it is empty, into InspectionFolder:
  // only the first time in a test, the mismatch that explains the rest.
  void WriteInspectionImages(const TPicture &Expected, const TPicture &Actual);

  // A folder named after the running test, in the working directory, for
  // pictures that explain a failure.
  std::filesystem::path InspectionFolder() const;

  // Expects the program to end within Timeout with exit code Code, having
  // printed nothing.
  void ExpectQuietExit(int Code, TDuration Timeout);

  // Closes Window as a window manager's close box does (WM_DELETE_WINDOW)
  // and expects the program to end within Timeout with exit code 0, having
  // printed nothing.
  void CloseAndExpectCleanExit(unsigned long Window, TDuration Timeout = 30s * Slowdown);

  std::string ProgramStdout() const;
  std::string ProgramStderr() const;

  // The X server to start the program on instead of a private Xvfb: one
  // that a session of the suite's runs (XWayland in a Wayland session),
  // which outlives the test. Set before Launch.
  std::string SharedDisplay;
  std::vector<std::string> ServerArguments; // more for Xvfb; set before Launch
  std::vector<std::string> ProgramEnvironment; // more NAME=VALUE for the program; set before it starts
  std::unique_ptr<TXServer> Server;         // the test's own X server; none on a SharedDisplay
  std::unique_ptr<TProcess> Program;        // the program on it
  std::unique_ptr<TXSession> Session;       // the test's own connection
  _XDisplay *X = nullptr;                   // the same, for Xlib

private:
  bool ImagesWritten = false;
};
