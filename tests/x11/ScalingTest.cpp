// The window on X screens of different pixel density, as only X gives it:
// the DPI read from the server or from the desktop's Xft.dpi, a server's
// nonsense DPI refused, the rounding at 108 and 120 dpi, and the captions'
// font told by the window system's own text drawing. The form at each
// server's scale, on every server, is tests/behaviour/ScalingTest.cpp.

#include "FormLayout.h"
#include "WindowTest.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A screen's pixel density as the program should read it: the X server's
// DPI, unless the desktop publishes its scale in the Xft.dpi resource, as
// GNOME, KDE and Xfce do, leaving the server at 96. A server claiming fewer
// than 48 dpi (a screen tens of metres wide: XWayland can say so) is not
// believed, and the form keeps its design's 96.
struct TScreenDensity {
  const char *Name;
  int ServerDpi;
  int XftDpi; // 0: no Xft.dpi resource
  int Dpi() const { return XftDpi ? XftDpi : ServerDpi < 48 ? 96 : ServerDpi; }
  friend std::ostream &operator<<(std::ostream &Out, const TScreenDensity &D) { return Out << D.Name; }
};

// Merges Resources into the server's resource database (RESOURCE_MANAGER on
// the root window), as a desktop does at login.
void MergeResources(const std::string &Display, const std::string &Resources) {
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("tamborel-resources-" + std::to_string(getpid()) + Display.substr(1));
  std::ofstream(File) << Resources;
  TProcessOptions Launch;
  Launch.Display = Display;
  TProcess Xrdb(TAMBOREL_XRDB, {"-nocpp", "-merge", File.string()}, Launch);
  const std::optional<int> Status = Xrdb.WaitForExit(60s);
  std::filesystem::remove(File);
  ASSERT_EQ(Status, 0) << "xrdb printed:\n" << Xrdb.Stderr();
}

class TWindowAtDensity : public TWindowTest {
protected:
  explicit TWindowAtDensity(const TScreenDensity &Density) : TWindowTest(TAMBOREL_EXECUTABLE, Density.ServerDpi), Density(Density) {
    // The server keeps the resources when xrdb, its only other client then, leaves.
    if (Density.XftDpi)
      ServerArguments = {"-noreset"};
  }
  void SetUp() override {
    if (Density.XftDpi && ProgramUnderWine())
      GTEST_SKIP() << "Wine takes the DPI from its own settings, not from the desktop's Xft.dpi";
    if (ProgramUnderWine() && Density.ServerDpi != 96 && Density.ServerDpi != 144)
      GTEST_SKIP() << "the Wine prefixes are made for 96 and 144 dpi; other DPIs are checked under Wine "
                      "through WM_DPICHANGED (DpiChangeTest.cpp)";
    TWindowTest::SetUp();
  }
  void BeforeProgram() override {
    if (Density.XftDpi)
      MergeResources(Server->DisplayName(), "Xft.dpi: " + std::to_string(Density.XftDpi) + "\n");
  }
  // A length laid out at 96 DPI, on this screen.
  int Scaled(int Value) const { return DesignLength(Value, Density.Dpi()); }

  const TScreenDensity Density;
};

class TScaledWindow : public TWindowAtDensity, public ::testing::WithParamInterface<TScreenDensity> {
protected:
  TScaledWindow() : TWindowAtDensity(GetParam()) {}
};

// A desktop scaled to 150 %: Xft.dpi 144 on a 96-dpi server.
class TDesktopScale : public TWindowAtDensity {
protected:
  TDesktopScale() : TWindowAtDensity({"At96DpiWithXftDpi144", 96, 144}) {}
};

// The form as designed at 96 dpi: the window's outer size (with no window
// manager, the client area's), the buttons' bounds, and their captions'
// font, Arial Narrow bold of 16 pixels. Arial Narrow is Liberation Sans
// Narrow on every system the program is for (the package depends on it, the
// Wine prefix maps it): measured with that face, a caption drawn in any
// other face fontconfig put in its place has none of its shape.
TEST_P(TScaledWindow, WindowButtonsAndFontScaleWithTheScreen) {
  EXPECT_EQ(Outer.Width, Scaled(DesignClientWidth));
  EXPECT_EQ(Outer.Height, Scaled(DesignClientHeight));
  if (!ProgramUnderWine()) {
    EXPECT_EQ(Client.Width, Scaled(DesignClientWidth));
    EXPECT_EQ(Client.Height, Scaled(DesignClientHeight));
  }
  const struct {
    const char *Name;
    const TRect &Actual;
    TRect At96Dpi;
  } Buttons[] = {{"One Step", Button1, DesignOneStep}, {"Start", Button2, DesignStartStop}};
  for (const auto &B : Buttons) {
    SCOPED_TRACE(B.Name);
    EXPECT_EQ(B.Actual, DesignRect(B.At96Dpi, Density.Dpi()));
    EXPECT_TRUE(B.Actual.Left >= 0 && B.Actual.Top >= 0 &&
                B.Actual.Left + B.Actual.Width <= Client.Width &&
                B.Actual.Top + B.Actual.Height <= Client.Height)
        << B.Actual << " lies outside the client area " << Client;
  }
  EXPECT_LE(Button2.Top + Button2.Height, Button1.Top) << "the buttons overlap";
  // "Start": the focus starts on "One Step", whose face carries its mark.
  EXPECT_EQ(ButtonFontHeight(*Session, Crop(Background, Button2), Button2, "Start", "Liberation Sans Narrow", true),
            Scaled(DesignCaptionHeight))
      << "the caption's font";
  EXPECT_TRUE(MatchesOutsideButtons(StretchedPicture(Client.Width, Client.Height), Background))
      << "the photograph, stretched over the whole client area";
}

TEST_P(TScaledWindow, OneStepLineKeepsItsPixels) {
  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Background, OneStepWrites(0)), "the line of the first click"));
}

// The desktop's scale gives the very window the server's DPI gives: every
// pixel, buttons and captions included, against the program on a 144-dpi
// server of its own.
TEST_F(TDesktopScale, GivesTheWindowOfAServerAtTheSameDpi) {
  TXServerOptions Screen;
  Screen.Dpi = Density.Dpi();
  TXServer Reference(Screen);
  TXSession Look(Reference.DisplayName());
  TProcessOptions Launch;
  Launch.Display = Reference.DisplayName();
  TProcess Program(TAMBOREL_EXECUTABLE, {}, Launch);
  const std::optional<TTamborelWindow> Window = WaitForTamborelWindow(Look, StartTimeout);
  ASSERT_TRUE(Window) << "no window on the " << Density.Dpi() << "-dpi server";
  EXPECT_EQ(Window->Client.Width, Client.Width);
  EXPECT_EQ(Window->Client.Height, Client.Height);
  EXPECT_EQ(Window->ChildWindows, ChildWindows);
  const std::optional<TPicture> Expected = WaitForPaint(Look, *Window, StartTimeout);
  ASSERT_TRUE(Expected);
  EXPECT_TRUE(WaitFor([&](const TPicture &Now) { return Now == *Expected; }, ChangeTimeout,
                      "the same pixels as on the " + std::to_string(Density.Dpi()) + "-dpi server", &*Expected));
  Program.Stop(SIGKILL);
}

// 108 dpi (112.5 %) rounds the "Start" button's top, 373 * 1.125 = 419.625,
// up; 120 (125 %) the window's width, 657.5; 144 (150 %) the buttons' sizes,
// 109.5 x 49.5, and "Start"'s top, 559.5.
const TScreenDensity Densities[] = {
    {"At96Dpi", 96, 0},
    {"At108Dpi", 108, 0},
    {"At120Dpi", 120, 0},
    {"At144Dpi", 144, 0},
    {"At96DpiWithXftDpi144", 96, 144},
    {"AtOneDpiTakenAs96", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Dpi, TScaledWindow, ::testing::ValuesIn(Densities),
                         [](const ::testing::TestParamInfo<TScreenDensity> &Info) { return Info.param.Name; });

} // namespace
