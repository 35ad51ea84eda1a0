// The program in KDE's Wayland session, as Plasma runs it by default: an X
// program on XWayland under KWin, at scales 1 and 1.5. What the X server
// holds of the window is what every window manager must give it
// (ManagedWindow.h). What the user sees is KWin's picture of the screen: at
// scale 1 it shows the client area exactly; at 1.5 KWin enlarges X windows
// itself, smoothing as it goes, and the client area must show there
// enlarged 1.5 times in the same place, block by block.

#include "KWinSession.h"
#include "ManagedWindow.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// The block of the enlarged client area compared at a time, in the X
// server's pixels: enough to even out the smoothing, small enough that a
// window moved or cut short by a few pixels changes blocks of the photograph.
constexpr int Block = 8;
// How far apart a block's mean colour on the screen and in the expected
// picture may be, per channel, out of 255.
constexpr int MeanTolerance = 12;

class TInKWinSession : public TManagedWindowTest, public ::testing::WithParamInterface<double> {
protected:
  // One session per scale for the test executable's run, as a person's
  // desktop runs one program after another.
  static void TearDownTestSuite() { Sessions.clear(); }

  void SetUp() override {
    std::unique_ptr<TKWinSession> &KWin = Sessions[GetParam()];
    if (!KWin) {
      TKWinSessionOptions Options;
      Options.Scale = GetParam();
      Options.XWayland = true;
      Options.StartTimeout = StartTimeout;
      try {
        KWin = std::make_unique<TKWinSession>(Options);
      } catch (const std::exception &Error) {
        FAIL() << Error.what();
      }
    }
    SharedDisplay = KWin->XDisplay();
    // A program of the session has what every program in it has.
    ProgramEnvironment = KWin->Environment();
    TManagedWindowTest::SetUp();
  }

  void TearDown() override {
    TManagedWindowTest::TearDown();
    const auto Found = Sessions.find(GetParam());
    if (HasFailure() && Found != Sessions.end() && Found->second)
      std::cout << "KWin printed:\n" << Found->second->Log() << std::endl;
  }

  void BeforeProgram() override { Session->SearchFrames(true); }

  void ExpectOnScreen(const TPicture &Expected, const std::string &What) override {
    TKWinSession &KWin = *Sessions[GetParam()];
    const double Scale = GetParam();
    std::optional<TPicture> Screen;
    std::string Wrong;
    const bool Shown = ::WaitFor(
        [&] {
          try {
            Screen = KWin.Screenshot();
          } catch (const std::exception &Error) {
            Wrong = Error.what();
            return false;
          }
          Wrong = Scale == 1 ? DescribeDifferences(Expected, Crop(*Screen, Client), ChildWindows)
                             : BlocksApart(Expected, *Screen, Scale);
          return Wrong.empty();
        },
        ChangeTimeout, 200ms);
    if (Shown)
      return;
    if (Screen)
      WriteInspectionImages(TPicture{}, *Screen);
    ADD_FAILURE() << "KWin's screen never showed " << What << " in the client area at " << Client << ": "
                  << Wrong;
  }

  // Which blocks of the client area, enlarged Scale times on Screen, differ
  // from Expected's in their mean colour; empty when none does. Blocks that
  // touch a button or the client area's edge are left out: the buttons' look
  // is not the program's, and the smoothing mixes in what lies beyond.
  std::string BlocksApart(const TPicture &Expected, const TPicture &Screen, double Scale) const {
    std::ostringstream Apart;
    int Count = 0;
    for (int Top = Block; Top + 2 * Block <= Client.Height; Top += Block)
      for (int Left = Block; Left + 2 * Block <= Client.Width; Left += Block) {
        const TRect Here{Left, Top, Block, Block};
        if (std::any_of(ChildWindows.begin(), ChildWindows.end(), [&](const TRect &Button) {
              return Left < Button.Left + Button.Width + Block && Button.Left < Left + 2 * Block &&
                     Top < Button.Top + Button.Height + Block && Button.Top < Top + 2 * Block;
            }))
          continue;
        const auto Device = [&](int Logical) { return static_cast<int>(std::lround(Logical * Scale)); };
        const TRect OnScreen{Device(Client.Left + Left), Device(Client.Top + Top),
                             Device(Client.Left + Left + Block) - Device(Client.Left + Left),
                             Device(Client.Top + Top + Block) - Device(Client.Top + Top)};
        if (OnScreen.Left + OnScreen.Width > Screen.Width || OnScreen.Top + OnScreen.Height > Screen.Height)
          return "the client area reaches beyond the screen";
        const TColor Want = Mean(Crop(Expected, Here)), Got = Mean(Crop(Screen, OnScreen));
        if (std::max({std::abs(RedOf(Want) - RedOf(Got)), std::abs(GreenOf(Want) - GreenOf(Got)),
                      std::abs(BlueOf(Want) - BlueOf(Got))}) > MeanTolerance &&
            Count++ < 5)
          Apart << " the block at " << Here << " is " << std::hex << Got << " on the screen, wanted " << Want
                << std::dec << ";";
      }
    return Count ? std::to_string(Count) + " blocks differ:" + Apart.str() : std::string();
  }

  static TColor Mean(const TPicture &Picture) {
    long R = 0, G = 0, B = 0;
    for (const TColor Pixel : Picture.Pixels)
      R += RedOf(Pixel), G += GreenOf(Pixel), B += BlueOf(Pixel);
    const long N = std::max<long>(1, static_cast<long>(Picture.Pixels.size()));
    return static_cast<TColor>(R / N | (G / N) << 8 | (B / N) << 16);
  }

  static inline std::map<double, std::unique_ptr<TKWinSession>> Sessions;
};

TEST_P(TInKWinSession, FrameHasTheFormsPlaceAndSizeAndTheClientAreaTheRest) { ExpectTheFramesPlaceAndSize(); }

TEST_P(TInKWinSession, ShowsTheLineExactlyAndClosesFromTheFrame) { ExpectTheLineExactlyAndCloseFromTheFrame(); }

INSTANTIATE_TEST_SUITE_P(AtScale, TInKWinSession, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double> &Info) {
                           return Info.param == 1 ? std::string("One") : std::string("OneAndAHalf");
                         });

} // namespace
