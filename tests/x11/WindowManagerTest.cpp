// The window under real window managers, each of a different family, in the
// test's own X server (ManagedWindow.h says what each must do with it).

#include "ManagedWindow.h"
#include "XWindowManagerProcess.h"

#include <X11/keysym.h>

#include <signal.h>

#include <iostream>
#include <ostream>

namespace {

const TXWindowManager WindowManagers[] = {
    {"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}},
    {"IceWM", {TAMBOREL_ICEWM}},
    {"KWin", {TAMBOREL_KWIN_X11}, true},
};

// The window test with a window manager started in its X server.
class TWithWindowManager : public TManagedWindowTest {
protected:
  void StartWindowManager(const TXWindowManager &Which) {
    try {
      Manager = std::make_unique<TXWindowManagerProcess>(Which, Server->DisplayName(), *Session, StartTimeout);
    } catch (const std::exception &Error) {
      FAIL() << Error.what();
    }
  }

  void TearDown() override {
    // The window manager goes while its X server is still there.
    const std::vector<pid_t> Left = Manager ? Manager->Stop() : std::vector<pid_t>{};
    TManagedWindowTest::TearDown();
    EXPECT_EQ(Left, std::vector<pid_t>{}) << "processes of the window manager's session bus left running";
    if (Manager && HasFailure())
      std::cout << "the window manager printed:\n" << Manager->Log() << std::endl;
  }

  std::unique_ptr<TXWindowManagerProcess> Manager;
};

class TManagedWindow : public TWithWindowManager, public ::testing::WithParamInterface<TXWindowManager> {
protected:
  void BeforeProgram() override { StartWindowManager(GetParam()); }
};

TEST_P(TManagedWindow, FrameHasTheFormsPlaceAndSizeAndTheClientAreaTheRest) { ExpectTheFramesPlaceAndSize(); }

TEST_P(TManagedWindow, ShowsTheLineExactlyAndClosesFromTheFrame) { ExpectTheLineExactlyAndCloseFromTheFrame(); }

// The window manager gives the new window the focus while it is being
// shown; the keyboard's focus is then on the first button in tab order, as
// with no window manager: Space takes One Step, it does not start the
// animation.
TEST_P(TManagedWindow, SpacePressesTheFirstButtonInTabOrder) {
  const TPicture Picture = ThePhotographWhereTheFrameSettled();
  ASSERT_FALSE(HasFailure());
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
                         [](const ::testing::TestParamInfo<TXWindowManager> &Info) {
                           return Info.param.Name;
                         });

} // namespace
