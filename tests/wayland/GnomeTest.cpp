// The Wayland program in GNOME's session, a private headless GNOME Shell
// (the harness's GnomeSession): mutter draws no frames, so the frame is
// libdecor's, with its cairo plugin and, where Debian has it, its GTK one.
// The client area is exact in device pixels wherever GNOME shows the
// buffer 1:1: at the whole scales, and at the fractional ones where the
// shell tells the program its scale (wp_fractional_scale_v1, GNOME 44 and
// later) on a monitor that the scale divides (1920 x 1200 at 1.25 and 1.5).
// GNOME 43 has fractional scaling only as an experimental setting without
// that protocol: it tells clients the scale rounded up, 2, and shrinks
// their buffers to the monitor's scale; the test there says what it sees.

#include "GnomeSession.h"
#include "PrivateFolder.h"
#include "WaylandProgram.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Where Debian keeps libdecor's plugins.
const std::filesystem::path PluginFolder = TAMBOREL_LIBDECOR_PLUGINS;

struct TGnomeCase {
  double Scale;
  std::string Plugin; // libdecor-<Plugin>.so draws the frame
  friend std::ostream &operator<<(std::ostream &Out, const TGnomeCase &C) {
    return Out << C.Plugin << " at " << C.Scale;
  }
};

// The cases of this machine: each scale with each plugin Debian has here.
std::vector<TGnomeCase> Cases() {
  std::vector<TGnomeCase> All;
  for (const char *Plugin : {"cairo", "gtk"})
    if (std::filesystem::exists(PluginFolder / ("libdecor-" + std::string(Plugin) + ".so")))
      for (const double Scale : {1.0, 1.25, 1.5, 2.0})
        All.push_back({Scale, Plugin});
  return All;
}

bool Whole(double Scale) { return Scale == std::floor(Scale); }

// Whether GNOME shows the program's buffer 1:1 at Scale: at a whole scale,
// and at a fractional one where the shell tells the program its scale.
bool OneToOne(double Scale) { return Whole(Scale) || GnomeShellVersion() >= 44; }

std::vector<TGnomeCase> CasesWhere(bool Exact) {
  std::vector<TGnomeCase> Some;
  for (const TGnomeCase &Case : Cases())
    if (OneToOne(Case.Scale) == Exact)
      Some.push_back(Case);
  return Some;
}

std::string CaseName(const ::testing::TestParamInfo<TGnomeCase> &Info) {
  return Info.param.Plugin + "AtScale" + std::to_string(std::lround(Info.param.Scale * 100));
}

// The program in a GNOME session of its own at the case's scale, its frame
// drawn by the case's plugin.
class TGnomeWindowTest : public TWaylandProgramTest, public ::testing::WithParamInterface<TGnomeCase> {
protected:
  void SetUp() override {
    // libdecor loads every plugin of its folder and takes the one it ranks
    // first: a folder of the test's with only this case's.
    const std::string Library = "libdecor-" + GetParam().Plugin + ".so";
    std::filesystem::create_symlink(PluginFolder / Library, Plugins.Path() / Library);
    LayOut({GetParam().Scale, static_cast<int>(std::lround(96 * GetParam().Scale))});
    TGnomeSessionOptions Options;
    Options.Scale = GetParam().Scale;
    Gnome = std::make_unique<TGnomeSession>(Options);
    // The desktop before the window is there, once the shell has drawn its
    // background (loaded on the side) and it holds still.
    TPicture Before;
    ASSERT_TRUE(WaitFor(
        [&] {
          Before = std::exchange(Desktop, Gnome->Screenshot());
          return Desktop == Before;
        },
        60s, 200ms))
        << "GNOME's desktop never held still";
    Run(*Gnome, TAMBOREL_WAYLAND_EXECUTABLE, {"LIBDECOR_PLUGIN_DIR=" + Plugins.Path().string()});
  }
  void TearDown() override {
    TWaylandProgramTest::TearDown();
    Gnome.reset();
  }

  // The window's frame once the shell has it and the screen holds still,
  // and the screen then.
  std::pair<TRect, TPicture> SettledFrame() {
    std::optional<TRect> Frame;
    TPicture Shot, Before;
    const bool Settled = WaitFor(
        [&] {
          Before = std::exchange(Shot, Gnome->Screenshot());
          return (Frame = Gnome->FrameOf(Program->Pid())) && Shot == Before;
        },
        60s, 200ms);
    EXPECT_TRUE(Settled) << "no window of the program that holds still; it printed: " << Program->Stderr();
    return {Frame.value_or(TRect{}), Shot};
  }

  void ExpectPluginsFrame() {
    EXPECT_NE(MappedFiles(Program->Pid()).find("libdecor-" + GetParam().Plugin + ".so"), std::string::npos)
        << "the frame was not the plugin's";
  }

  TPrivateFolder Plugins{"tamborel-plugins"};
  std::unique_ptr<TGnomeSession> Gnome;
};

// Where a plugin's title bar ends inside a device pixel row, it blends into
// the client area's top row: by at most Levels in a colour channel, as
// measured on GNOME 48.7 with libdecor 0.2.2 (70 of the row's 658 pixels,
// at 1.25, with the GTK plugin, whose title bar is 46 device pixels there).
struct TTopRowBlend {
  const char *Plugin;
  double Scale;
  int Levels;
};
constexpr TTopRowBlend TopRowBlends[] = {{"gtk", 1.25, 6}};

std::optional<int> TopRowBlend(const TGnomeCase &Case) {
  for (const TTopRowBlend &Blend : TopRowBlends)
    if (Case.Plugin == Blend.Plugin && Case.Scale == Blend.Scale)
      return Blend.Levels;
  return std::nullopt;
}

// Where GNOME shows the buffer 1:1, the client area is the photograph
// pixel for pixel under libdecor's title bar, which fills the frame's rows
// above it, and One Step's line lands exact on the screen's pixels.
using TGnomeExactWindowTest = TGnomeWindowTest;

TEST_P(TGnomeExactWindowTest, ShowsTheWindowExactUnderLibdecorsTitleBar) {
  const TPicture Full = StretchedPicture(Width, Height);
  const std::vector<TRect> FullButtons = Buttons;
  // Where the title bar blends into the top row, the client area is looked
  // for from its second row: Skip rows less.
  const std::optional<int> Blend = TopRowBlend(GetParam());
  const int Skip = Blend ? 1 : 0;
  const auto Below = [&](const TPicture &Picture) { return Crop(Picture, {0, Skip, Picture.Width, Picture.Height - Skip}); };
  Height -= Skip;
  for (TRect &Button : Buttons)
    Button.Top -= Skip;
  ASSERT_TRUE(Shows(Below(Full)));
  const auto [Frame, Shot] = SettledFrame();
  const int Top = At->second - Skip; // the client area's own top row
  if (Blend) {
    int Most = 0;
    for (int X = 0; X < Width; ++X)
      for (int Channel = 0; Channel < 24; Channel += 8)
        Most = std::max(Most, std::abs(static_cast<int>(Shot.At(At->first + X, Top) >> Channel & 0xFF) -
                                       static_cast<int>(Full.At(X, 0) >> Channel & 0xFF)));
    EXPECT_LE(Most, *Blend) << "the client area's top row, under the title bar";
  }
  // The frame is the title bar and the client area, side to side.
  EXPECT_EQ(Frame.Left, At->first);
  EXPECT_EQ(Frame.Width, Width);
  EXPECT_EQ(Frame.Top + Frame.Height, At->second + Height);
  const TRect Title{At->first, Frame.Top, Width, Top - Frame.Top};
  ASSERT_GT(Title.Height, 0) << "no room for a title bar in the frame " << Frame;
  long Changed = 0;
  const TPicture Now = Crop(Shot, Title), Was = Crop(Desktop, Title);
  for (std::size_t I = 0; I < Now.Pixels.size(); ++I)
    Changed += Now.Pixels[I] != Was.Pixels[I];
  EXPECT_GT(Changed, Title.Width * Title.Height * 9L / 10) << "no title bar above the client area at " << Title;
  ExpectPluginsFrame();

  Click(OneStep);
  EXPECT_TRUE(Shows(Below(WithWrites(Full, OneStepWrites(0), FullButtons))));
}

INSTANTIATE_TEST_SUITE_P(Scales, TGnomeExactWindowTest, ::testing::ValuesIn(CasesWhere(true)), CaseName);

// The monitor's scale changed in GNOME's display settings while the program
// runs: the form is laid out again at the new scale and shows the
// photograph exact in the new device pixels, and One Step goes on.
TEST_F(TWaylandProgramTest, AScaleChangeInGnomeLaysTheWindowOutAgainExactly) {
  LayOut({2, 192});
  TGnomeSessionOptions Options;
  Options.Scale = 2;
  TGnomeSession Gnome(Options);
  const TPrivateFolder Plugins("tamborel-plugins");
  std::filesystem::create_symlink(PluginFolder / "libdecor-cairo.so", Plugins.Path() / "libdecor-cairo.so");
  Run(Gnome, TAMBOREL_WAYLAND_EXECUTABLE, {"LIBDECOR_PLUGIN_DIR=" + Plugins.Path().string()});
  ASSERT_TRUE(Shows(StretchedPicture(Width, Height)));
  Click(OneStep);
  ASSERT_TRUE(Shows(WithWrites(StretchedPicture(Width, Height), OneStepWrites(0), Buttons)));

  Gnome.SetScale(1);
  LayOut({1, 96});
  const TPicture Rescaled = StretchedPicture(Width, Height);
  ASSERT_TRUE(Shows(Rescaled));
  Click(OneStep);
  EXPECT_TRUE(Shows(WithWrites(Rescaled, OneStepWrites(1), Buttons)));
  Program->Stop(SIGTERM);
}

// GNOME 43's fractional scales: the shell tells the program the scale
// rounded up, 2, so the window is laid out at 192 dpi, and shrinks its
// buffer to the monitor's scale. The client area is as large as an exact
// one would be, and shows the photograph resampled, One Step's line
// blurred: its pixels are not red or white where they would be drawn.
// Measured against the exact picture on GNOME 43.9 (outside the buttons):
// at 1.25, 52 % of the pixels differ, by 2.3 levels on average; at 1.5,
// 70 %, by 5.2; none of the line's 391 pixels is as drawn.
using TGnomeResampledWindowTest = TGnomeWindowTest;

TEST_P(TGnomeResampledWindowTest, LaysTheWindowOutAtTheScaleRoundedUpAndShowsItShrunk) {
  const auto [Frame, Shot] = SettledFrame();
  ASSERT_FALSE(HasFailure());
  const TRect Client{Frame.Left, Frame.Top + Frame.Height - Height, Frame.Width, Height};
  ASSERT_EQ(Client.Width, Width) << "the frame " << Frame;
  ExpectPluginsFrame();
  const TPicture Exact = StretchedPicture(Width, Height), Seen = Crop(Shot, Client);
  EXPECT_FALSE(FindPicture(Shot, Exact, Buttons).has_value()) << "the window is exact after all";
  long Differing = 0, Sum = 0;
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      if (std::any_of(Buttons.begin(), Buttons.end(), [&](const TRect &B) { return B.Contains(X, Y); }))
        continue;
      int Most = 0;
      for (int Channel = 0; Channel < 24; Channel += 8)
        Most = std::max(Most, std::abs(static_cast<int>(Exact.At(X, Y) >> Channel & 0xFF) -
                                       static_cast<int>(Seen.At(X, Y) >> Channel & 0xFF)));
      Differing += Most > 0;
      Sum += Most;
    }
  // The photograph, resampled: a few levels off on average, not another
  // picture.
  EXPECT_GT(Differing, static_cast<long>(Width) * Height / 3);
  EXPECT_LT(static_cast<double>(Sum) / (static_cast<double>(Width) * Height), 8.0);

  At = std::pair<int, int>{Client.Left, Client.Top};
  Click(OneStep);
  const std::vector<TPixelWrite> Line = OneStepWrites(0);
  TPicture Drawn;
  ASSERT_TRUE(WaitFor(
      [&] {
        Drawn = Crop(Gnome->Screenshot(), Client);
        return SameOutside(Drawn, Seen, Buttons) == false;
      },
      60s, 100ms))
      << "the click drew nothing";
  // None were, as measured; a few might be, where the photograph is as
  // white as the line.
  EXPECT_LT(std::count_if(Line.begin(), Line.end(), [&](const TPixelWrite &W) { return Drawn.At(W.X, W.Y) == W.Color; }),
            static_cast<long>(Line.size() / 10));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TGnomeResampledWindowTest);
INSTANTIATE_TEST_SUITE_P(Scales, TGnomeResampledWindowTest, ::testing::ValuesIn(CasesWhere(false)), CaseName);

} // namespace
