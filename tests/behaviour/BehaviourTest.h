#pragma once
// The behaviour tests: each written once against the display-server seam
// (DisplayServer.h) and run on every server and program it applies to, as
// ServersUnderTest lists them for this test executable. The fixture starts
// the server and the program on it, finds the client area on the screen by
// the photograph it shows (laid out at the server's DPI; on X, as large as
// the X server has it), and looks at it and drives it as a user would, in
// device pixels. What a server cannot do
// for a test (no keyboard, no input at all) skips that test, saying why.

#include "DisplayServer.h"
#include "ExpectedPictures.h"
#include "FormLayout.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// How many times longer than usual the program under test may take to start,
// draw and end: more than 1 for an emulated one (the 32-bit Windows build).
#ifndef TAMBOREL_SLOWDOWN
#define TAMBOREL_SLOWDOWN 1
#endif

// Which build of the program a test runs: the program, or the variant
// whose timer cannot start the first time (tests/variants/FailTimerStart.cpp).
enum class TVariant { Program, FailingTimer };

// One server and the program that runs on it.
struct TServerCase {
  std::string Name; // in the tests' names: words, no spaces
  int Dpi = 96;     // what the form is laid out at there: 96 times the scale
  std::function<std::unique_ptr<TDisplayServer>(TDuration Timeout)> StartServer;
  // Starts Variant on Server, which Environment (the server's, then Extra)
  // reaches.
  std::function<std::unique_ptr<TProcess>(TDisplayServer &Server, int Dpi, TVariant Variant,
                                          const std::vector<std::string> &Extra)>
      StartProgram;
  // Why clicks sent back to back do not all reach the window there; empty
  // where they do.
  std::string QuickClicksLost = {};
  // Why a touch's moves do not reach the program there; empty where they do.
  std::string TouchMovesLost = {};
  // Why the tests cannot tell there whether the error box keeps clicks
  // off the form; empty where they can.
  std::string ErrorBoxUnchecked = {};
  // Why the tests cannot find the error box there by its icon; empty where
  // they can.
  std::string ErrorBoxUnseen = {};
  // Why the window does not follow a size its server gives it from outside
  // there; empty where it does.
  std::string OutsideSizeUnfollowed = {};
  // Whether libdecor frames the window there: its plugin loads GLib and
  // libdbus, and asks the session bus for the cursor's settings, whatever
  // the program's accessibility.
  bool FramedByLibdecor = false;
  friend std::ostream &operator<<(std::ostream &Out, const TServerCase &Case) { return Out << Case.Name; }
};

// The servers and programs of this test executable (AllServers.cpp natively,
// tests/wine/BehaviourServers.cpp under Wine).
const std::vector<TServerCase> &ServersUnderTest();

// The program built for X (this build's, or the Windows build under Wine:
// ProgramUnderTest.h) on Server's X display.
std::unique_ptr<TProcess> StartXProgram(TDisplayServer &Server, int Dpi, TVariant Variant,
                                        const std::vector<std::string> &Extra);

// A case's name as GoogleTest's name generator wants it.
std::string ServerName(const ::testing::TestParamInfo<TServerCase> &Info);

// Instantiates Suite for every server of ServersUnderTest.
#define TAMBOREL_ON_EVERY_SERVER(Suite) \
  INSTANTIATE_TEST_SUITE_P(On, Suite, ::testing::ValuesIn(ServersUnderTest()), ServerName)

// The name of a server and a case: the server's, Joint, the case's
// (XvfbAfterBusKilled).
template <class TEntry> auto JointName(const char *Joint) {
  return [Joint](const ::testing::TestParamInfo<std::tuple<TServerCase, TEntry>> &Info) {
    return std::get<0>(Info.param).Name + Joint + std::string(std::get<1>(Info.param).Name);
  };
}

// Instantiates Suite, whose parameter is a server and a case, for every
// server of ServersUnderTest and every case of Table, the names joined by
// Joint.
#define TAMBOREL_ON_EVERY_SERVER_WITH(Suite, Table, Joint)                                                      \
  INSTANTIATE_TEST_SUITE_P(On, Suite,                                                                         \
                           ::testing::Combine(::testing::ValuesIn(ServersUnderTest()), ::testing::ValuesIn(Table)), \
                           JointName<std::decay_t<decltype(*std::begin(Table))>>(Joint))

// The fixture, whatever else a test is parameterised by: Case() is the
// server. TBehaviourTest is it for a test of the server alone.
class TServerTest : public ::testing::Test {
protected:
  virtual const TServerCase &Case() const = 0;

  static constexpr int Slowdown = TAMBOREL_SLOWDOWN;
  static constexpr TDuration StartTimeout = 90s * Slowdown;
  static constexpr TDuration ChangeTimeout = 30s * Slowdown;

  // Starts the server and the program (Variant's), and waits until the
  // client area shows the photograph: Background.
  void SetUp() override;
  TVariant Variant = TVariant::Program; // set in a test's constructor
  // What runs once the server is up, before the program starts: a session
  // the program joins, say; ProgramEnvironment goes to the program.
  virtual void BeforeProgram() {}
  std::vector<std::string> ProgramEnvironment;
  void TearDown() override;

  // The client area as it is on the screen now.
  TPicture ClientArea();
  // Button's face, as it is now.
  TPicture Face(const TRect &Button) { return Crop(ClientArea(), Button); }

  // Waits until the client area shows Expected outside the buttons; a
  // failure saying how it differs when it does not within ChangeTimeout.
  ::testing::AssertionResult Shows(const TPicture &Expected);
  // Waits until Done holds for a look at the client area; what it held for,
  // or none (with a failure naming What) when it does not within Timeout or
  // the program ends.
  std::optional<TPicture> WaitFor(const std::function<bool(const TPicture &)> &Done, const std::string &What,
                                  TDuration Timeout = ChangeTimeout);
  // Waits until Button's face has held still; that face.
  std::optional<TPicture> SettledFace(const TRect &Button);
  // Waits until Button's face differs from Was and has held still.
  std::optional<TPicture> FaceChangedFrom(const TRect &Button, const TPicture &Was);
  // Waits for the frames of ticks 0 to Count - 1, in that order. A frame
  // missed between two looks comes round again TickCycle ticks later.
  bool ShowsTicks(const std::vector<TPicture> &Frames, int Count);
  // Waits until nothing outside the buttons has changed for Quiet.
  std::optional<TPicture> StillFor(TDuration Quiet);

  // The user's input, at client-area places in device pixels. A server that
  // cannot give it skips the test (these return false; the caller returns).
  [[nodiscard]] bool Click(int X, int Y);
  [[nodiscard]] bool ClickMiddle(const TRect &Button) {
    return Click(Button.Left + Button.Width / 2, Button.Top + Button.Height / 2);
  }
  [[nodiscard]] bool MovePointerTo(int ScreenX, int ScreenY); // a place on the screen, device pixels
  [[nodiscard]] bool PressKey(TKey Key);
  [[nodiscard]] bool PressKeyWith(TKey Held, TKey Key);
  // Gives the window the keyboard, as a user's click on the picture does,
  // away from everything that is drawn.
  [[nodiscard]] bool GiveKeyboard() { return Click(Width - 10, 10); }
  // The close box's request, as the window's frame sends it.
  [[nodiscard]] bool RequestClose();
  // Writes Expected (unless empty) and Actual into a folder named after the
  // test, once a test.
  void WriteInspectionImages(const TPicture &Expected, const TPicture &Actual);
  // Runs Input, the user's through the server; a server that cannot give it
  // skips the test (false), and one that fails fails it.
  [[nodiscard]] bool Try(const std::function<void()> &Input);

  // Expects the program to end within Timeout with exit code 0, having
  // printed nothing.
  void ExpectQuietExit(TDuration Timeout);

  // Base with Writes applied in order, less those the buttons or the client
  // area's edges keep off the screen.
  TPicture With(const TPicture &Base, const std::vector<TPixelWrite> &Writes) const {
    return WithWrites(Base, Writes, Buttons);
  }

  std::unique_ptr<TDisplayServer> Server;
  std::unique_ptr<TProcess> Program;
  int Width = 0, Height = 0;      // the client area's size in device pixels
  TRect OneStep, StartStop;       // the buttons, in the client area
  std::vector<TRect> Buttons;     // both
  std::pair<int, int> At{0, 0};   // the client area's top left on the screen
  // On X: the window on the screen with the frame a window manager put
  // round it, or Wine drew in it (the client area when there is none), as
  // the X server has it.
  TRect FrameOnScreen;
  TPicture Background;            // the photograph, stretched over the client area

private:
  void LayOut(int ClientWidth, int ClientHeight, const TRect &Button1, const TRect &Button2);
  bool ImagesWritten = false;
};

class TBehaviourTest : public TServerTest, public ::testing::WithParamInterface<TServerCase> {
protected:
  const TServerCase &Case() const override { return GetParam(); }
};
