// The harness's KWin session: up when it says so, on its own folder and
// bus, screenshots in device pixels with the colours the screen shows, and
// nothing of it left once it goes.

#include "KWinSession.h"
#include "PrivateFolder.h"
#include "XSession.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would take over its names.
#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(KWinSession, WaylandAloneIsUpInItsOwnFolderAndGoesWhole) {
  TKWinSessionOptions Options;
  Options.Width = 640;
  Options.Height = 400;
  Options.Scale = 1.5;
  TKWinSession Session(Options);
  const std::filesystem::path Folder = Session.RuntimeFolder();
  EXPECT_TRUE(std::filesystem::is_socket(Folder / Session.WaylandDisplay()));
  EXPECT_EQ(std::filesystem::status(Folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "a runtime folder is its owner's alone";
  EXPECT_EQ(Session.XDisplay(), "") << "no XWayland unless asked for";
  EXPECT_NE(Session.BusAddress(), "");

  // The output's size in device pixels: its logical size scaled.
  const TPicture Screen = Session.Screenshot();
  EXPECT_EQ(Screen.Width, 960);
  EXPECT_EQ(Screen.Height, 600);

  EXPECT_EQ(Session.Stop(), std::vector<pid_t>{}) << "processes of the session left running";
  EXPECT_FALSE(std::filesystem::exists(Folder));
}

TEST(KWinSession, XWaylandWindowsShowInTheScreenshotWithTheirColours) {
  TKWinSessionOptions Options;
  Options.XWayland = true;
  TKWinSession Session(Options);
  ASSERT_NE(Session.XDisplay(), "");
  std::optional<TXSession> X;
  X.emplace(Session.XDisplay());

  // Every channel of its own value, so that channels read in the wrong
  // order or place show; and a place of its own, so that rows and columns
  // read at the wrong stride or offset show.
  constexpr TColor Colour = 0x00336699;
  const TRect Area{100, 60, 50, 40};
  // A window of our own, as the harness's cover is; that one is checked
  // through the root window's pixels, which a rootless XWayland does not give.
  XSetWindowAttributes Attributes{};
  Attributes.override_redirect = True;
  Attributes.background_pixel = X->PixelValue(Colour);
  Display *const Handle = X->Handle();
  XMapRaised(Handle, XCreateWindow(Handle, X->Root(), Area.Left, Area.Top, Area.Width, Area.Height, 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                   &Attributes));
  X->Sync();
  TPicture Screen;
  const bool Shown = WaitFor(
      [&] {
        Screen = Session.Screenshot();
        return Crop(Screen, Area) == TPicture{Area.Width, Area.Height,
                                             std::vector<TColor>(std::size_t(Area.Width) * Area.Height, Colour)};
      },
      30s);
  ASSERT_EQ(Screen.Width, 1280);
  ASSERT_EQ(Screen.Height, 800);
  EXPECT_TRUE(Shown) << "the window is not in the screenshot: at its corner "
                     << std::hex << Screen.At(Area.Left, Area.Top);
  EXPECT_NE(Screen.At(Area.Left - 1, Area.Top), Colour) << "the window is wider than it is";
  EXPECT_NE(Screen.At(Area.Left + Area.Width, Area.Top + Area.Height - 1), Colour);
  EXPECT_NE(Screen.At(Area.Left, Area.Top + Area.Height), Colour) << "the window is taller than it is";

  X.reset();
  // XWayland among them. (Its display number may be another session's by
  // now: the socket's name says nothing.)
  EXPECT_EQ(Session.Stop(), std::vector<pid_t>{}) << "processes of the session left running";
}

TEST(KWinSession, ScaledWithXWaylandGivesXProgramsTheLogicalScreenAndShowsTheDevicePixels) {
  // X programs draw at the output's logical size, which KWin enlarges by
  // the scale: an output left at another scale, or X programs handed the
  // device pixels to scale themselves, give XWayland another screen.
  TKWinSessionOptions Options;
  Options.Width = 640;
  Options.Height = 400;
  Options.Scale = 1.5;
  Options.XWayland = true;
  TKWinSession Session(Options);
  ASSERT_NE(Session.XDisplay(), "");
  TXSession X(Session.XDisplay());
  std::optional<TWindowInfo> Root;
  EXPECT_TRUE(WaitFor(
      [&] {
        Root = X.Info(X.Root());
        return Root && Root->Area.Width == 640 && Root->Area.Height == 400;
      },
      30s))
      << "XWayland's screen is " << (Root ? Root->Area : TRect{});
  const TPicture Screen = Session.Screenshot();
  EXPECT_EQ(Screen.Width, 960);
  EXPECT_EQ(Screen.Height, 600);
}

TEST(KWinSession, ThatEndsBeforeItIsUpThrowsAndLeavesNothing) {
  // The session's folders go into a temporary folder of the test's own, to
  // be found empty afterwards whatever other sessions do meanwhile.
  const std::string Temporary = MakePrivateFolder("tamborel-kwin-test").string();
  const char *const Was = std::getenv("TMPDIR");
  const std::string Previous = Was ? Was : "";
  setenv("TMPDIR", Temporary.c_str(), 1);
  TKWinSessionOptions Options;
  Options.Executable = "/bin/false"; // a compositor that fails at once
  try {
    TKWinSession Session(Options);
    ADD_FAILURE() << "a session came up without KWin";
  } catch (const std::runtime_error &Error) {
    EXPECT_NE(std::string(Error.what()).find("KWin ended, exit status 1"), std::string::npos) << Error.what();
  }
  if (Was)
    setenv("TMPDIR", Previous.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(Temporary)) << "the session left its folders in " << Temporary;
  std::filesystem::remove_all(Temporary);
}

} // namespace
