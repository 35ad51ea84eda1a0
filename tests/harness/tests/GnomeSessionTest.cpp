// The harness's GNOME session: at the scale asked for, screenshots of the
// whole monitor in device pixels, its socket in its own folder, and nothing
// of it left once it goes.

#include "GnomeSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The session ends whole: the shell, the services its bus started for it
// and the folder.
TEST(GnomeSession, AtAFractionalScaleGivesDevicePixelsAndGoesWhole) {
  TGnomeSessionOptions Options;
  Options.Scale = 1.5;
  TGnomeSession Session(Options);
  EXPECT_EQ(Session.Scale(), 1.5);
  const TPicture Shot = Session.Screenshot();
  EXPECT_EQ(Shot.Width, 1920);
  EXPECT_EQ(Shot.Height, 1200);
  std::filesystem::path Folder;
  for (const std::string &Variable : Session.Environment())
    if (Variable.rfind("XDG_RUNTIME_DIR=", 0) == 0)
      Folder = Variable.substr(std::string("XDG_RUNTIME_DIR=").size());
  ASSERT_TRUE(std::filesystem::exists(Folder / "wayland-tamborel"));
  EXPECT_EQ(Session.Stop(), std::vector<pid_t>{}) << "processes of the session left running";
  EXPECT_FALSE(std::filesystem::exists(Folder));
}

} // namespace
