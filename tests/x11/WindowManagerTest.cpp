// The window under real window managers, each of a different family, in the
// test's own X server (ManagedWindow.h says what each must do with it).

#include "ManagedWindow.h"
#include "SessionBus.h"

#include <X11/keysym.h>

#include <signal.h>

#include <iostream>
#include <ostream>

namespace {

struct TWindowManager {
  const char *Name;
  std::vector<std::string> Command;
  bool OnSessionBus = false; // it wants a session bus, as KDE's does
  friend std::ostream &operator<<(std::ostream &Out, const TWindowManager &M) { return Out << M.Name; }
};

const TWindowManager WindowManagers[] = {
    {"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}},
    {"IceWM", {TAMBOREL_ICEWM}},
    {"KWin", {TAMBOREL_KWIN_X11}, true},
};

// The window test with a window manager started in its X server.
class TWithWindowManager : public TManagedWindowTest {
protected:
  void StartWindowManager(const TWindowManager &Which) {
    TProcessOptions Launch;
    Launch.Display = Server->DisplayName();
    if (Which.OnSessionBus) {
      try {
        Bus = std::make_unique<TSessionBus>(Server->DisplayName(), StartTimeout);
      } catch (const std::exception &Error) {
        FAIL() << Error.what();
      }
      // Its settings and caches in the bus's folder, none of the person's;
      // no compositing, there being no graphics card to do it with.
      const std::filesystem::path Folder = Bus->RuntimeFolder();
      Launch.Environment = Bus->Environment();
      Launch.Environment.insert(Launch.Environment.end(),
                                {"XDG_CONFIG_HOME=" + (Folder / "config").string(),
                                 "XDG_CACHE_HOME=" + (Folder / "cache").string(),
                                 "XDG_DATA_HOME=" + (Folder / "data").string(), "KWIN_COMPOSE=N",
                                 "LIBGL_ALWAYS_SOFTWARE=1", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                 // No crash handler, which would start KWin again outside the test's reach.
                                 "KDE_DEBUG=1"});
    }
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
    // KWin is asked to end while its X server is still there: it saves its
    // settings and caches into the bus's folder as it ends, which it could
    // otherwise still be doing once the folder has gone.
    if (Manager && Bus)
      Manager->Stop(SIGTERM);
    TManagedWindowTest::TearDown();
    if (Manager) {
      Manager->Stop(SIGTERM);
      if (HasFailure())
        std::cout << "the window manager printed:\n" << Manager->Stdout() << Manager->Stderr() << std::endl;
    }
    if (Bus) {
      EXPECT_EQ(Bus->Stop(), std::vector<pid_t>{}) << "processes of the window manager's session bus left running";
    }
  }

  std::unique_ptr<TSessionBus> Bus; // the window manager's, when it wants one
  std::unique_ptr<TProcess> Manager;
};

class TManagedWindow : public TWithWindowManager, public ::testing::WithParamInterface<TWindowManager> {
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
                         [](const ::testing::TestParamInfo<TWindowManager> &Info) {
                           return std::string(Info.param.Name);
                         });

} // namespace
