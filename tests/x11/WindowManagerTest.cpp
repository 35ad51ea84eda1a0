// The window under real window managers, each of a different family, in the
// test's own X server: the frame's outer corner and size are the form's, the
// client area is what the frame leaves and shows exactly what it shows with
// no window manager, and the close box ends the program cleanly.

#include "WindowTest.h"

#include <X11/keysym.h>

#include <signal.h>

#include <iostream>
#include <ostream>

namespace {

struct TWindowManager {
  const char *Name;
  std::vector<std::string> Command;
  friend std::ostream &operator<<(std::ostream &Out, const TWindowManager &M) { return Out << M.Name; }
};

const TWindowManager WindowManagers[] = {
    {"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}},
    {"IceWM", {TAMBOREL_ICEWM}},
};

// The form's outer place and size, frame included.
constexpr TRect FormOuter{221, 178, 526, 480};

// The window test with a window manager started in its X server.
class TWithWindowManager : public TWindowTest {
protected:
  void StartWindowManager(const TWindowManager &Which) {
    TProcessOptions Launch;
    Launch.Display = Server->DisplayName();
    Manager = std::make_unique<TProcess>(
        Which.Command.front(), std::vector<std::string>(Which.Command.begin() + 1, Which.Command.end()), Launch);
    Session->SearchFrames(true);
    // Up, and handling requests: a window shown while it is still starting
    // may wait, unmanaged, for the next event that reaches it.
    ASSERT_TRUE(Session->WaitForWindowManager(StartTimeout, [&] { return !Manager->Running(); }))
        << Which.Name << " did not come up; it printed:\n"
        << Manager->Stdout() << Manager->Stderr();
  }

  void TearDown() override {
    TWindowTest::TearDown();
    if (Manager) {
      Manager->Stop(SIGTERM);
      if (HasFailure())
        std::cout << "the window manager printed:\n" << Manager->Stdout() << Manager->Stderr() << std::endl;
    }
  }

  std::unique_ptr<TProcess> Manager;
};

class TManagedWindow : public TWithWindowManager, public ::testing::WithParamInterface<TWindowManager> {
protected:
  void BeforeProgram() override { StartWindowManager(GetParam()); }
};

TEST_P(TManagedWindow, FrameHasTheFormsPlaceAndSizeAndTheClientAreaTheRest) {
  // The frame settles after the window is up; the sides it publishes may
  // change on the way.
  std::optional<TRect> Outer;
  std::vector<long> Frame;
  const bool Settled = ::WaitFor(
      [&] {
        Outer = Session->OuterArea(TopLevel);
        Frame = Session->FrameExtents(TopLevel);
        return Outer == FormOuter && Frame.size() == 4;
      },
      ChangeTimeout);
  ASSERT_TRUE(Outer);
  EXPECT_TRUE(Settled) << "the frame is " << *Outer << ", wanted " << FormOuter;
  ASSERT_EQ(Frame.size(), 4u) << "no _NET_FRAME_EXTENTS";
  const std::optional<TRect> Area = Session->AreaOnScreen(TopLevel);
  ASSERT_TRUE(Area);
  EXPECT_EQ(*Area, (TRect{FormOuter.Left + int(Frame[0]), FormOuter.Top + int(Frame[2]),
                          FormOuter.Width - int(Frame[0] + Frame[1]), FormOuter.Height - int(Frame[2] + Frame[3])}))
      << "frame sides " << Frame[0] << ", " << Frame[1] << ", " << Frame[2] << ", " << Frame[3];
  // The buttons keep their places in the client area.
  EXPECT_EQ(Button1, (TRect{440, 408, 73, 33}));
  EXPECT_EQ(Button2, (TRect{440, 373, 73, 33}));
}

TEST_P(TManagedWindow, ShowsTheLineExactlyAndClosesFromTheFrame) {
  // Where the fixture found the client area is where it stays.
  ASSERT_TRUE(::WaitFor([&] { return Session->OuterArea(TopLevel) == FormOuter; }, ChangeTimeout));
  const std::optional<TRect> Area = Session->AreaOnScreen(TopLevel);
  ASSERT_TRUE(Area);
  Client = *Area;
  const TPicture Picture = StretchedPicture(Client.Width, Client.Height);
  ASSERT_TRUE(WaitForScreen(Picture, "the photograph, stretched over the client area"));

  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Picture, OneStepWrites(0)), "the line of the first click"));

  // The window manager's close request: it sends WM_DELETE_WINDOW.
  Session->RequestClose(TopLevel);
  ExpectQuietExit(0, 30s);
}

// The window manager gives the new window the focus while it is being
// shown; the keyboard's focus is then on the first button in tab order, as
// with no window manager: Space takes One Step, it does not start the
// animation.
TEST_P(TManagedWindow, SpacePressesTheFirstButtonInTabOrder) {
  ASSERT_TRUE(::WaitFor([&] { return Session->OuterArea(TopLevel) == FormOuter; }, ChangeTimeout));
  const std::optional<TRect> Area = Session->AreaOnScreen(TopLevel);
  ASSERT_TRUE(Area);
  Client = *Area;
  const TPicture Picture = StretchedPicture(Client.Width, Client.Height);
  ASSERT_TRUE(WaitForScreen(Picture, "the photograph, stretched over the client area"));
  PressKey(XK_space);
  EXPECT_TRUE(WaitForScreen(WithWrites(Picture, OneStepWrites(0)), "the line of the first step"));
}

// A window manager that comes up after the window is shown, as one started
// late in a session does: the frame it puts around the window moves the
// window so that the frame takes the form's place and size.
using TWindowManagerComingLate = TWithWindowManager;

TEST_F(TWindowManagerComingLate, PutsTheFrameWhereTheFormSays) {
  ASSERT_EQ(Client, (TRect{221, 178, 526, 480})) << "no frame yet: the client area is the form";
  StartWindowManager(WindowManagers[0]);
  ASSERT_FALSE(HasFatalFailure());
  std::optional<TRect> Outer;
  EXPECT_TRUE(::WaitFor([&] { return (Outer = Session->OuterArea(TopLevel)) == FormOuter; }, ChangeTimeout))
      << "the frame is " << Outer.value_or(TRect{}) << ", wanted " << FormOuter;
  EXPECT_EQ(ProgramStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Under, TManagedWindow, ::testing::ValuesIn(WindowManagers),
                         [](const ::testing::TestParamInfo<TWindowManager> &Info) {
                           return std::string(Info.param.Name);
                         });

} // namespace
