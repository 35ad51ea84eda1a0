// The Wayland window's frame: drawn by the compositor where it offers to
// (KWin), by libdecor where it does not (weston here, GNOME's compositor on
// desktops), and the window still whole without libdecor's plugin or with
// a session bus that never answers it.

#include "PrivateFolder.h"
#include "SilentBus.h"
#include "WaylandProgram.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr TScale Unscaled{1, 96};

// libdecor's plugins that Debian has here: cairo's always, GTK's where it is
// installed (Debian 13's GNOME desktop brings it). libdecor loads every
// plugin of its folder and takes the one it ranks first, GTK's over cairo's.
std::vector<std::string> InstalledPlugins() {
  std::vector<std::string> Installed;
  for (const char *Plugin : {"cairo", "gtk"})
    if (std::filesystem::exists(std::filesystem::path(TAMBOREL_LIBDECOR_PLUGINS) /
                                ("libdecor-" + std::string(Plugin) + ".so")))
      Installed.push_back(Plugin);
  return Installed;
}

// A folder of the test's with one of libdecor's plugins, the only one the
// program can load, and the setting that points libdecor to it.
class TOnePlugin {
public:
  explicit TOnePlugin(const std::string &Name) : Library("libdecor-" + Name + ".so") {
    std::filesystem::create_symlink(std::filesystem::path(TAMBOREL_LIBDECOR_PLUGINS) / Library,
                                    Folder.Path() / Library);
  }
  std::vector<std::string> Environment() const { return {"LIBDECOR_PLUGIN_DIR=" + Folder.Path().string()}; }
  const std::string Library;

private:
  const TPrivateFolder Folder{"tamborel-plugins"};
};

// Where the compositor draws the frame, libdecor is not even loaded.
TEST_F(TWaylandProgramTest, UnderKWinLibdecorIsNotLoaded) {
  Start(Unscaled);
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  EXPECT_EQ(MappedFiles(Program->Pid()).find("libdecor-0.so"), std::string::npos);
}

// Under weston, which draws no frames (as GNOME's compositor does not), the
// frame is libdecor's, drawn by each plugin installed: its title bar lies
// on the rows just above the client area, which shows the picture exact in
// device pixels, at the scale of 1 and at weston's integer scale of 2 (the
// buffer scale).
struct TWestonFrameCase {
  TScale Scale;
  std::string Plugin;
  friend std::ostream &operator<<(std::ostream &Out, const TWestonFrameCase &C) {
    return Out << C.Plugin << " at " << C.Scale;
  }
};

std::vector<TWestonFrameCase> FrameCases() {
  std::vector<TWestonFrameCase> All;
  for (const std::string &Plugin : InstalledPlugins())
    for (const TScale &Scale : {TScale{1, 96}, TScale{2, 192}})
      All.push_back({Scale, Plugin});
  return All;
}

class TWestonFrameTest : public TWaylandProgramTest, public ::testing::WithParamInterface<TWestonFrameCase> {};

// The rows of the screen just above the client area: where a title bar is.
TRect AboveClientArea(const std::pair<int, int> &At, int Width, int Rows) {
  return {At.first, At.second - Rows, Width, Rows};
}

// How many of Part's pixels differ from Desktop's at the same place.
long Differing(const TPicture &Shot, const TPicture &Desktop, const TRect &Part) {
  const TPicture Now = Crop(Shot, Part), Was = Crop(Desktop, Part);
  long Count = 0;
  for (std::size_t I = 0; I < Now.Pixels.size(); ++I)
    Count += Now.Pixels[I] != Was.Pixels[I];
  return Count;
}

TEST_P(TWestonFrameTest, LibdecorFramesTheWindowAndTheClientAreaStaysExact) {
  const TOnePlugin Plugin(GetParam().Plugin);
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(GetParam().Scale, Plugin.Environment()));
  TPicture Expected = StretchedPicture(Width, Height);
  const int Scale = static_cast<int>(GetParam().Scale.Factor);
  if (Scale > 1 && GetParam().Plugin == "cairo") {
    // The cairo plugin (0.1.1) draws its shadow over the window, with a
    // hole for the client area whose smoothed edge tints the outermost
    // device pixels at scale 2: what is ours is the picture inside them.
    Expected = Crop(Expected, {1, 1, Width - 2, Height - 2});
    Width -= 2;
    Height -= 2;
    for (TRect &Button : Buttons) {
      --Button.Left;
      --Button.Top;
    }
  }
  ASSERT_TRUE(Shows(Expected)) << Program->Stderr();
  // The title bar is 24 logical pixels high or more; its lower two thirds,
  // whatever the theme draws there, is not the desktop.
  const int Rows = 16 * Scale;
  ASSERT_GE(At->second, Rows) << "the window's top is off the screen";
  const TRect Title = AboveClientArea(*At, Width, Rows);
  const long Changed = Differing(Screen->Screenshot(), Desktop, Title);
  EXPECT_GT(Changed, Title.Width * Title.Height * 9L / 10) << "no title bar above the client area at " << Title;
  const std::string Maps = MappedFiles(Program->Pid());
  EXPECT_NE(Maps.find("libdecor-0.so"), std::string::npos);
  EXPECT_NE(Maps.find(Plugin.Library), std::string::npos) << "the frame was not the plugin's";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Plugins, TWestonFrameTest, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<TWestonFrameCase> &Info) {
                           return Info.param.Plugin + "AtScale" +
                                  std::to_string(static_cast<int>(Info.param.Scale.Factor * 100));
                         });

// Each plugin asks the session bus for the desktop's settings as it starts,
// and waits for the answer: on a bus that takes the connection and never
// answers, the window shows framed all the same.
class TSilentBusFrameTest : public TWaylandProgramTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TSilentBusFrameTest, TheWindowShowsFramed) {
  const TOnePlugin Plugin(GetParam());
  std::unique_ptr<TSilentBus> Bus;
  ASSERT_NO_THROW(Bus = std::make_unique<TSilentBus>());
  std::vector<std::string> Environment = Plugin.Environment();
  Environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + Bus->Address());
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(TScale{1, 96}, Environment));
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height))) << Program->Stderr();
  EXPECT_NE(MappedFiles(Program->Pid()).find(Plugin.Library), std::string::npos) << "the frame was not the plugin's";
}

INSTANTIATE_TEST_SUITE_P(Plugins, TSilentBusFrameTest, ::testing::ValuesIn(InstalledPlugins()),
                         [](const ::testing::TestParamInfo<std::string> &Info) { return Info.param; });

// The error box gets a frame from libdecor as the form does: a title bar
// on the rows above its client area, whose top left is told by its stop
// icon, a red disc 14 pixels in from the box's corner.
TEST_F(TWaylandProgramTest, UnderWestonTheErrorBoxHasAFrameToo) {
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled));
  Program.reset(); // the program that cannot decode its picture instead
  Run(*Weston, TAMBOREL_UNDECODABLE_WAYLAND_EXECUTABLE);
  constexpr TColor Disc = 0x1010D0;
  TPicture Shot;
  int Left = 0, Top = 0, Count = 0;
  const bool Shown = WaitFor(
      [&] {
        Shot = Screen->Screenshot();
        Left = Shot.Width, Top = Shot.Height, Count = 0;
        for (int Y = 0; Y < Shot.Height; ++Y)
          for (int X = 0; X < Shot.Width; ++X)
            if (Shot.At(X, Y) == Disc) {
              Left = std::min(Left, X);
              Top = std::min(Top, Y);
              ++Count;
            }
        return Count > 100;
      },
      60s, 200ms);
  ASSERT_TRUE(Shown) << "no error box; the program printed: " << Program->Stderr();
  const std::pair<int, int> Box{Left - 14, Top - 14};
  ASSERT_GE(Box.second, 16) << "the box's top is off the screen";
  const TRect Title = AboveClientArea(Box, 300, 16);
  EXPECT_GT(Differing(Shot, Desktop, Title), Title.Width * Title.Height * 9L / 10) << "no title bar at " << Title;
  // Nor is it the form's client area (the form's colour: no picture).
  const TPicture Strip = Crop(Shot, Title);
  EXPECT_LT(std::count(Strip.Pixels.begin(), Strip.Pixels.end(), TColor{0xC0C0C0}), Title.Width * Title.Height / 10);
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

// With libdecor's frame, too, whichever plugin draws it, the compositor
// going away ends the program with the one line and exit code 1, and
// nothing from libdecor or the plugin's toolkit after it. GTK's plugin, on
// a compositor with no keyboard (weston's headless output has no input),
// has GDK complain once as the plugin starts, before the window shows; the
// cairo plugin starts in silence.
class TWestonPluginTest : public TWaylandProgramTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TWestonPluginTest, ALostCompositorEndsTheFramedProgramWithOneLine) {
  const TOnePlugin Plugin(GetParam());
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled, Plugin.Environment()));
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  const std::string AtStart = Program->Stderr();
  if (GetParam() != "gtk") {
    EXPECT_EQ(AtStart, "");
  }
  Weston.reset();
  EXPECT_EQ(Program->WaitForExit(60s), 1);
  EXPECT_EQ(Program->Stderr().substr(AtStart.size()), "tamborel: lost the connection to the Wayland compositor\n");
}

INSTANTIATE_TEST_SUITE_P(Plugins, TWestonPluginTest, ::testing::ValuesIn(InstalledPlugins()),
                         [](const ::testing::TestParamInfo<std::string> &Info) { return Info.param; });

// libdecor with no plugin to draw a frame: the window has none, but shows
// the picture exact and the program goes on.
TEST_F(TWaylandProgramTest, WithoutLibdecorsPluginTheWindowShowsWithNoFrame) {
  const TPrivateFolder NoPlugins("tamborel-empty");
  ASSERT_NO_FATAL_FAILURE(StartUnderWeston(Unscaled, {"LIBDECOR_PLUGIN_DIR=" + NoPlugins.Path().string()}));
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  ASSERT_GE(At->second, 16) << "the window's top is off the screen";
  EXPECT_EQ(Differing(Screen->Screenshot(), Desktop, AboveClientArea(*At, Width, 16)), 0) << "a frame was drawn";
  EXPECT_EQ(Program->WaitForExit(0ms), std::nullopt) << Program->Stderr();
}

} // namespace
