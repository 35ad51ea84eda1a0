// The window moved to a monitor of another scale: Windows sends a window of
// a per-monitor aware program WM_DPICHANGED, here sent by the probe as
// Windows sends it. The buttons and their captions are then laid out as in a
// start at the new DPI, the picture fills the new client area, and the
// figures keep their pixels. The buttons' bounds and font are the design's
// (at 96 dpi) scaled by Windows' MulDiv rule, at 150 %, 125 % and 112.5 %.
//
// Wine draws the window's frame at its prefix's DPI whatever the window's, so
// the client area is the outer size less a frame of 96 dpi here, and of 144
// dpi in the program started at 144 dpi: the outer sizes are compared, not
// the client areas.

#include "FormLayout.h"
#include "WindowTest.h"
#include "WineProbe.h"

#include <signal.h>

#include <string>

namespace {

// What a DPI decides: the window's outer size, the buttons' places and their
// faces (the caption's font included).
struct TLayout {
  int Width = 0, Height = 0;
  TRect Button1, Button2;
  TPicture Face1, Face2;
};

class TDpiChange : public TWindowTest {
protected:
  // The program started at 144 dpi on a server of its own, before the one
  // at 96 dpi that the test changes.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LayoutOfAStartAt(144, At144));
    TWindowTest::SetUp();
  }

  static void LayoutOfAStartAt(int StartDpi, TLayout &Layout) {
    TXServerOptions Screen;
    Screen.Dpi = StartDpi;
    Screen.StartTimeout = StartTimeout;
    TXServer Server(Screen);
    TXSession Look(Server.DisplayName(), StartTimeout);
    TProcessOptions Launch;
    Launch.Display = Server.DisplayName();
    const std::unique_ptr<TProcess> Program = StartProgram(TAMBOREL_EXECUTABLE, Launch, StartDpi);
    const std::optional<TTamborelWindow> Window = WaitForProgramWindow(Look, StartTimeout);
    ASSERT_TRUE(Window) << "no window of the program started at " << StartDpi << " dpi";
    const std::optional<TPicture> Shot = WaitForPaint(Look, *Window, StartTimeout);
    ASSERT_TRUE(Shot) << "the program started at " << StartDpi << " dpi never finished painting";
    Layout = {Window->Outer.Width, Window->Outer.Height, Window->Button1, Window->Button2,
              Crop(*Shot, Window->Button1), Crop(*Shot, Window->Button2)};
    Program->Stop(SIGKILL);
  }

  // This program's layout as it is now.
  TLayout Layout() {
    const TPicture Shot = Screenshot();
    return {Outer.Width, Outer.Height, Button1, Button2, Crop(Shot, Button1), Crop(Shot, Button2)};
  }

  // Sends WM_DPICHANGED from From to To dpi, then takes the window's new
  // geometry and waits until it is painted again all over.
  void ChangeDpi(int From, int To) {
    std::string Error;
    ASSERT_TRUE(SendDpiChange(From, To, Error)) << Error;
    const std::optional<TTamborelWindow> Window = WaitForProgramWindow(*Session, ChangeTimeout);
    ASSERT_TRUE(Window) << "the window is gone after WM_DPICHANGED";
    Client = Window->Client;
    Button1 = Window->Button1;
    Button2 = Window->Button2;
    ChildWindows = Window->ChildWindows;
    const int Width = MulDiv(Outer.Width, To, From), Height = MulDiv(Outer.Height, To, From);
    ASSERT_TRUE(::WaitFor(
        [&] {
          const std::optional<TWindowInfo> Now = Session->Info(TopLevel);
          return Now && (Outer = Now->Area).Width == Width && Outer.Height == Height;
        },
        ChangeTimeout))
        << "the window is " << Outer << ", not the suggested " << Width << " x " << Height;
    TPaintWatch Painted({TopLevel, Outer, Client, Button1, Button2, ChildWindows});
    ASSERT_TRUE(WaitFor(std::ref(Painted), ChangeTimeout, "the window painted at " + std::to_string(To) + " dpi"));
  }

  void ExpectLayout(const TLayout &Expected, const std::string &What) {
    SCOPED_TRACE(What);
    const TLayout Now = Layout();
    EXPECT_EQ(Now.Width, Expected.Width);
    EXPECT_EQ(Now.Height, Expected.Height);
    EXPECT_EQ(Now.Button1, Expected.Button1);
    EXPECT_EQ(Now.Button2, Expected.Button2);
    EXPECT_TRUE(Now.Face1 == Expected.Face1) << "the face of \"One Step\" differs";
    EXPECT_TRUE(Now.Face2 == Expected.Face2) << "the face of \"Start\" differs";
  }

  // N * M / D rounded to the nearest, halves up (Windows' MulDiv, for the
  // positive lengths here).
  static int MulDiv(int N, int M, int D) { return (N * M + D / 2) / D; }

  // The buttons as designed at 96 dpi, at Dpi, and their captions' font,
  // Arial Narrow bold of 16 pixels (told from "Start": the focus, and its
  // mark, are on "One Step").
  void ExpectDesignedLayout(int Dpi) {
    SCOPED_TRACE("designed for 96 dpi, at " + std::to_string(Dpi));
    EXPECT_EQ(Button1, DesignRect(DesignOneStep, Dpi));
    EXPECT_EQ(Button2, DesignRect(DesignStartStop, Dpi));
    EXPECT_EQ(ButtonFontHeight(*Session, Crop(Screenshot(), Button2), Button2, "Start", "Arial Narrow", true),
              DesignLength(DesignCaptionHeight, Dpi))
        << "the captions' font";
  }

  TLayout At144;
};

TEST_F(TDpiChange, LaysTheWindowOutAsAStartAtTheNewDpiAndBack) {
  const TLayout At96 = Layout();
  ExpectDesignedLayout(96);

  ASSERT_NO_FATAL_FAILURE(ChangeDpi(96, 144));
  ExpectLayout(At144, "moved to a monitor of 144 dpi");
  ExpectDesignedLayout(144);
  EXPECT_TRUE(MatchesOutsideButtons(StretchedPicture(Client.Width, Client.Height), Screenshot()))
      << "the photograph, stretched over the new client area";
  const TPicture Scaled = Screenshot();
  Click(Button1.Left + Button1.Width / 2, Button1.Top + Button1.Height / 2);
  EXPECT_TRUE(WaitForScreen(WithWrites(Scaled, OneStepWrites(0)), "the line at its own pixels at 144 dpi"));
  MovePointer(Client.Width - 1, 0); // off the button, which may show the pointer over it

  // Through 120 dpi, and 108, at which "Start" lies 419.625 from the top:
  // 420 rounded, 419 cut short.
  ASSERT_NO_FATAL_FAILURE(ChangeDpi(144, 120));
  ExpectDesignedLayout(120);
  ASSERT_NO_FATAL_FAILURE(ChangeDpi(120, 108));
  ExpectDesignedLayout(108);

  ASSERT_NO_FATAL_FAILURE(ChangeDpi(108, 96));
  ExpectLayout(At96, "back on a monitor of 96 dpi");
  ExpectDesignedLayout(96);
  EXPECT_TRUE(MatchesOutsideButtons(Background, Screenshot())) << "the window as it started, the line wiped";
}

} // namespace
