// What a window manager or a user may do to the window while the animation
// runs: shrink it to one pixel, grow it past the screen, iconify it, cover
// it. The program must take each quietly, and the next tick draws the
// figures whole again over the picture as it is repainted for the new size.

#include "ProcessFigures.h"
#include "WindowTest.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class TWindowAbuse : public TWindowTest {
protected:
  // The part of the window on the screen, in its own coordinates: only that
  // can be read back.
  TRect VisiblePart() {
    const std::optional<TWindowInfo> Window = Session->Info(TopLevel);
    const std::optional<TWindowInfo> Screen = Session->Info(Session->Root());
    if (!Window || !Screen)
      return {};
    const TRect &A = Window->Area;
    return {0, 0, std::min(A.Width, Screen->Area.Width - A.Left), std::min(A.Height, Screen->Area.Height - A.Top)};
  }

  // The buttons where they are now, in client coordinates.
  std::vector<TRect> Holes() {
    std::vector<TRect> Result;
    for (const TWindowInfo &Child : Session->Children(TopLevel))
      if (Child.Viewable)
        Result.push_back(Child.Area);
    return Result;
  }

  void Resize(int Width, int Height) {
    Session->MoveResizeWindow(TopLevel, {Client.Left, Client.Top, Width, Height});
  }

  // Waits until the window is Width x Height and its visible part shows a
  // tick's frame over Picture (the whole client area's background); writes
  // the nearest frame and the screen into the test's folder if it does not.
  void ExpectFiguresWholeOver(const std::function<TPicture(int, int)> &Picture, int Width, int Height) {
    ASSERT_TRUE(::WaitFor(
        [&] {
          const std::optional<TWindowInfo> Now = Session->Info(TopLevel);
          return Now && Now->Area.Width == Width && Now->Area.Height == Height;
        },
        ChangeTimeout))
        << "the window did not become " << Width << " x " << Height;
    const TRect Visible = VisiblePart();
    const std::vector<TRect> Buttons = Holes();
    const std::vector<TPicture> Frames = TickFrames(Crop(Picture(Width, Height), Visible), Buttons);
    std::optional<TPicture> Shot;
    const bool Shown = ::WaitFor(
        [&] {
          Shot = Session->Screenshot(TopLevel, Visible);
          return !Program->Running() || (Shot && FrameShown(Frames, *Shot, Buttons));
        },
        ChangeTimeout);
    ASSERT_TRUE(Program->Running()) << "exit status " << Program->ExitStatus().value_or(-1);
    ASSERT_TRUE(Shot) << "no screenshot, X error " << Session->LastError();
    if (Shown)
      return;
    const TNearestFrame Nearest = NearestFrame(Frames, *Shot, Buttons);
    WritePpm(Frames[Nearest.Frame], InspectionFolder() / "expected.ppm");
    WritePpm(*Shot, InspectionFolder() / "actual.ppm");
    ADD_FAILURE() << "at " << Width << " x " << Height << ", no tick's frame within " << ChangeTimeout.count()
                  << " ms; the nearest, tick " << Nearest.Frame << ", differs in " << Nearest.Differences
                  << " pixels (pictures in " << InspectionFolder() << ")";
  }

  void ExpectRunningAndQuiet(const std::string &After) {
    EXPECT_TRUE(Program->Running()) << "after " << After;
    EXPECT_EQ(ProgramStdout(), "") << "after " << After;
    EXPECT_EQ(ProgramStderr(), "") << "after " << After;
    Session->Sync();
    EXPECT_EQ(Session->LastError(), 0) << "our own requests failed, after " << After;
  }
};

TEST_F(TWindowAbuse, ResizingIconifyingAndCoveringWhileAnimating) {
  ClickButton(Button2);
  const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return FrameShown(Frames, Now, ChildWindows).has_value(); },
                      ChangeTimeout, "the first tick"));
  const auto Stretched = [](int Width, int Height) { return StretchedPicture(Width, Height); };
  const auto Normal = [&](int, int) { return Background; };

  // One pixel: every write of the figures falls outside the client area and
  // must be dropped without a word. A few ticks go by at that size.
  Resize(1, 1);
  ExpectFiguresWholeOver(Stretched, 1, 1);
  std::this_thread::sleep_for(600ms);
  ExpectRunningAndQuiet("1 x 1");

  // Sizes that cut the figures, hold them whole, and run past the screen.
  const struct {
    int Width, Height;
  } Sizes[] = {{300, 200}, {2000, 1500}, {140, 480}, {526, 1}};
  for (const auto &Size : Sizes) {
    const std::string Name = std::to_string(Size.Width) + " x " + std::to_string(Size.Height);
    SCOPED_TRACE(Name);
    Resize(Size.Width, Size.Height);
    ExpectFiguresWholeOver(Stretched, Size.Width, Size.Height);
    ExpectRunningAndQuiet(Name);
  }

  // Back to the size it was made for: the picture as it was at start.
  Resize(Client.Width, Client.Height);
  ExpectFiguresWholeOver(Normal, Client.Width, Client.Height);
  ExpectRunningAndQuiet("the first size again");

  // Iconified (unmapped, with no window manager) for a few ticks, then back.
  Session->UnmapWindow(TopLevel);
  std::this_thread::sleep_for(600ms);
  ExpectRunningAndQuiet("iconifying");
  Session->MapWindow(TopLevel);
  ExpectFiguresWholeOver(Normal, Client.Width, Client.Height);
  ExpectRunningAndQuiet("restoring");

  // Covered whole for a few ticks, then uncovered.
  const unsigned long Cover = MapCover({0, 0, Client.Width, Client.Height}, 0x00FF00);
  ASSERT_FALSE(HasFailure());
  std::this_thread::sleep_for(600ms);
  DestroyCover(Cover);
  ExpectFiguresWholeOver(Normal, Client.Width, Client.Height);
  ExpectRunningAndQuiet("covering and uncovering");

  CloseAndExpectCleanExit();
}

// Windows far larger than the screen, to the largest X allows: a repaint
// costs what the screen shows, whatever the window's size, so the ticks keep
// coming and the program stays nearly idle. Repainting all of the picture's
// control there sent rows of 65,535 pixels, 65,535 of them, and held the
// ticks for seconds.
TEST_F(TWindowAbuse, AWindowFarLargerThanTheScreenCostsOnlyWhatShows) {
  ClickButton(Button2);
  const std::vector<TPicture> Frames = TickFrames(Background, ChildWindows);
  ASSERT_TRUE(WaitFor([&](const TPicture &Now) { return FrameShown(Frames, Now, ChildWindows).has_value(); },
                      ChangeTimeout, "the first tick"));
  for (const int Side : {65000, 65535}) {
    SCOPED_TRACE(std::to_string(Side) + " pixels square");
    const std::optional<std::uint64_t> CpuBefore = CpuNanoseconds(Program->Pid());
    const auto Start = std::chrono::steady_clock::now();
    Resize(Side, Side);
    ASSERT_TRUE(::WaitFor(
        [&] {
          const std::optional<TWindowInfo> Now = Session->Info(TopLevel);
          return Now && Now->Area.Width == Side && Now->Area.Height == Side;
        },
        ChangeTimeout));
    const TRect Visible = VisiblePart();
    const std::vector<TRect> Buttons = Holes();
    const std::vector<TPicture> Big = TickFrames(StretchedPicture(Side, Side, Visible), Buttons);
    // Ticks one after another over the picture repainted for the new size.
    constexpr int TicksToSee = 6;
    int Seen = 0;
    std::optional<int> Last;
    ::WaitFor(
        [&] {
          const std::optional<TPicture> Shot = Session->Screenshot(TopLevel, Visible);
          const std::optional<int> Frame = Shot ? FrameShown(Big, *Shot, Buttons) : std::nullopt;
          if (Frame && Frame != Last) {
            ++Seen;
            Last = Frame;
          }
          return Seen >= TicksToSee || !Program->Running();
        },
        ChangeTimeout);
    const std::optional<std::uint64_t> CpuAfter = CpuNanoseconds(Program->Pid());
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    ASSERT_TRUE(Program->Running()) << "exit status " << Program->ExitStatus().value_or(-1);
    EXPECT_GE(Seen, TicksToSee) << "ticks shown over the repainted picture within " << ChangeTimeout.count()
                                << " ms";
    ASSERT_TRUE(CpuBefore && CpuAfter);
    const double Cpu = double(*CpuAfter - *CpuBefore) / 1e9;
    EXPECT_LT(Cpu, 0.1 * Wall) << "the program ran " << Cpu << " s in the " << Wall
                               << " s from the resize to its " << TicksToSee << "th tick";
    ExpectRunningAndQuiet(std::to_string(Side) + " x " + std::to_string(Side));
  }
  CloseAndExpectCleanExit();
}

} // namespace
