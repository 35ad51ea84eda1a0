// What the user does to the window's size, through the server's own means: a
// drag on its edge to a larger and a smaller size, maximising (or tiling)
// and restoring, full screen and back, tiled to the left half and back,
// minimised and back. At every size the client area is
// the size the server gives it and shows the photograph stretched over it by
// the rule, the buttons where the design puts them from its top-left
// corner, and the drawing code's pixels at their own places: a repaint for
// the new size wipes the line, the next click draws it again where it was,
// and the animation's ticks go on whole.

#include "BehaviourTest.h"
#include "MainWindow.h"
#include "ProgramUnderTest.h"
#include "XSession.h"

#include <cmath>
#include <sstream>

namespace {

class TSizing : public TBehaviourTest {
protected:
  // Our connection goes before the X server does.
  void TearDown() override {
    X.reset();
    TBehaviourTest::TearDown();
  }

  // Where the server has the window now: on X as the X server has it,
  // elsewhere as the compositor says.
  std::optional<TWindowPlace> Place() {
    if (Server->XDisplay().empty())
      return Server->PlaceOfWindowOf(Program->Pid());
    const std::optional<TTamborelWindow> Window = WaitForProgramWindow(XServer(), 0ms);
    if (!Window)
      return std::nullopt;
    // The buttons as X has them: where the design puts them, at every size.
    if (Window->Button1 != OneStep || Window->Button2 != StartStop)
      return std::nullopt;
    const TRect Frame = X->WindowManagerRuns() ? X->OuterArea(Window->Id).value_or(Window->Outer) : Window->Outer;
    return TWindowPlace{Frame, Window->Client};
  }

  // Runs the user's Action on the server: false, the test skipped, where
  // the server cannot.
  [[nodiscard]] bool Do(void (TDisplayServer::*Action)(pid_t)) { return Try([&] { (*Server.*Action)(Program->Pid()); }); }
  // On X the server sizes the X window, in which Wine draws its frame round
  // the client area: it grows by that frame.
  [[nodiscard]] bool ResizeTo(int NewWidth, int NewHeight) {
    if (!GetParam().OutsideSizeUnfollowed.empty()) {
      GTEST_MESSAGE_(GetParam().OutsideSizeUnfollowed.c_str(), ::testing::TestPartResult::kSkip);
      return false;
    }
    int FrameWidth = 0, FrameHeight = 0;
    if (!Server->XDisplay().empty()) {
      const std::optional<TTamborelWindow> Window = WaitForProgramWindow(XServer(), 0ms);
      if (!Window) {
        ADD_FAILURE() << "no window to resize";
        return false;
      }
      FrameWidth = Window->Outer.Width - Window->Client.Width;
      FrameHeight = Window->Outer.Height - Window->Client.Height;
    }
    return Try([&] { Server->ResizeWindowOf(Program->Pid(), NewWidth + FrameWidth, NewHeight + FrameHeight); });
  }

  // A size in device pixels that is a whole number of logical pixels at
  // every scale the tests use: Logical (a multiple of 4) times the scale.
  int Device(int Logical) const { return static_cast<int>(std::lround(Logical * Server->Scale())); }

  // Waits until the server has the window's client area Fits (its place and
  // the frame's) and it shows there one of Expected(Width, Height) outside
  // the buttons; the fixture's client area is then that one, and so is its
  // Background. A failure names the place and writes what it saw.
  ::testing::AssertionResult Settles(const std::function<bool(const TWindowPlace &)> &Fits, const std::string &What,
                                     const std::function<std::vector<TPicture>(int, int)> &Expected = {}) {
    std::optional<TWindowPlace> Last;
    std::optional<TPicture> Shown;
    std::vector<TPicture> Pictures;
    std::string Failure;
    bool Shows = false;
    const bool Met = ::WaitFor(
        [&] {
          if (!Program->Running())
            return true;
          try {
            Last = Place();
            if (!Last || !Fits(*Last))
              return false;
            const TRect &C = Last->Client;
            if (C.Width != Width || C.Height != Height || Pictures.empty()) {
              Width = C.Width;
              Height = C.Height;
              Background = StretchedPicture(Width, Height);
              Pictures = Expected ? Expected(Width, Height) : std::vector<TPicture>{Background};
            }
            const TPicture Screen = Server->Screenshot();
            if (C.Left < 0 || C.Top < 0 || C.Left + C.Width > Screen.Width || C.Top + C.Height > Screen.Height) {
              Failure = "the client area reaches past the screen";
              return false;
            }
            At = {C.Left, C.Top};
            Shown = Crop(Screen, C);
            for (const TPicture &Picture : Pictures)
              if (SameOutside(Picture, *Shown, Buttons))
                return Shows = true;
            return false;
          } catch (const TCannot &Reason) {
            throw;
          } catch (const std::runtime_error &Error) {
            Failure = Error.what(); // a look may fail while the window changes: the wait goes on
            return false;
          }
        },
        ChangeTimeout);
    if (!Program->Running())
      return ::testing::AssertionFailure() << "the program ended, exit status " << Program->ExitStatus().value_or(-1)
                                           << ", waiting for " << What;
    if (Met && Shows)
      return ::testing::AssertionSuccess();
    std::ostringstream Why;
    Why << "timed out after " << ChangeTimeout.count() << " ms waiting for " << What << "; the server has ";
    if (Last)
      Why << "the frame at " << Last->Frame << " and the client area at " << Last->Client;
    else
      Why << "no window";
    if (Shown && !Pictures.empty() && Shown->Width == Pictures.front().Width &&
        Shown->Height == Pictures.front().Height) {
      Why << "; " << DescribeDifferences(Pictures.front(), *Shown, Buttons);
      WriteInspectionImages(Pictures.front(), *Shown);
    }
    return ::testing::AssertionFailure() << Why.str() << (Failure.empty() ? "" : "; " + Failure);
  }

  // Maximised: the frame covers Work (some window managers put its sides
  // past the screen's edges) and the client area lies within it.
  static std::function<bool(const TWindowPlace &)> Fills(const TRect &Work) {
    return [Work](const TWindowPlace &P) {
      const auto Inside = [](const TRect &In, const TRect &Out) {
        return In.Left >= Out.Left && In.Top >= Out.Top && In.Left + In.Width <= Out.Left + Out.Width &&
               In.Top + In.Height <= Out.Top + Out.Height;
      };
      return Inside(Work, P.Frame) && Inside(P.Client, Work);
    };
  }

  // The client area's size is Width x Height.
  static std::function<bool(const TWindowPlace &)> SizeIs(int W, int H) {
    return [W, H](const TWindowPlace &P) { return P.Client.Width == W && P.Client.Height == H; };
  }

  // The frames of every tick over the photograph stretched to Width x Height.
  std::function<std::vector<TPicture>(int, int)> Ticks() {
    return [this](int W, int H) { return TickFrames(StretchedPicture(W, H), Buttons); };
  }

  // The buttons' faces as they are now.
  std::vector<TPicture> Faces() { return {Face(OneStep), Face(StartStop)}; }

  // Puts the window into a state the server sizes it for (Enter) and waits
  // until the server has it as Fits says and it shows the picture at its new
  // size, with the buttons' faces unchanged (larger, where Grows); then the
  // animation's figures whole over it, and restored, at the size before.
  void FillAndRestore(void (TDisplayServer::*Enter)(pid_t), const std::function<bool(const TWindowPlace &)> &Fits,
                      const std::string &What, bool Grows = true) {
    const int FirstWidth = Width, FirstHeight = Height;
    const std::vector<TPicture> FacesAtFirst = Faces();
    if (!Do(Enter))
      return;
    ASSERT_TRUE(Settles(Fits, What));
    if (Grows) {
      EXPECT_GT(Width * Height, FirstWidth * FirstHeight);
    }
    EXPECT_TRUE(Faces() == FacesAtFirst) << "the buttons' faces, at their places from the top left";
    if (!ClickMiddle(StartStop))
      return;
    ASSERT_TRUE(Settles(Fits, "a tick over " + What, Ticks()));
    if (!Do(&TDisplayServer::RestoreWindowOf))
      return;
    ASSERT_TRUE(Settles(SizeIs(FirstWidth, FirstHeight), "the size before, restored", Ticks()));
  }

private:
  // Our connection to the server's X server, made at the first use.
  TXSession &XServer() {
    if (!X) {
      X.emplace(Server->XDisplay(), StartTimeout);
      X->SearchFrames(true);
    }
    return *X;
  }
  std::optional<TXSession> X;
};

TEST_P(TSizing, ALargerAndASmallerSizeStretchThePictureAndKeepTheLineAndTheButtonsInPlace) {
  const struct {
    const char *Name;
    int Width, Height; // logical pixels: whole at every scale
  } Sizes[] = {{"larger", 600, 500}, {"smaller", 520, 452}}; // on every screen, the buttons inside either
  int Click = 0; // the line's phase goes on from click to click, at any size
  for (const auto &Size : Sizes) {
    SCOPED_TRACE(Size.Name);
    if (!ClickMiddle(OneStep))
      return;
    ASSERT_TRUE(Shows(With(Background, OneStepWrites(Click++)))) << "the line before";
    const std::vector<TPicture> FacesBefore = Faces();
    // The repaint for the new size wipes the line: the picture alone.
    const int W = Device(Size.Width), H = Device(Size.Height);
    if (!ResizeTo(W, H))
      return;
    ASSERT_TRUE(Settles(SizeIs(W, H), std::string("the ") + Size.Name + " size"));
    EXPECT_TRUE(Faces() == FacesBefore) << "the buttons' faces, at their places from the top left";
    // The next click's line at the same pixels, as far as the window reaches.
    if (!ClickMiddle(OneStep))
      return;
    ASSERT_TRUE(Shows(With(Background, OneStepWrites(Click++)))) << "the line after";
  }
}

TEST_P(TSizing, MaximisedItFillsTheWorkAreaAndRestoredItTakesItsSizeAgain) {
  TRect Work;
  try {
    Work = Server->WorkArea();
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  FillAndRestore(&TDisplayServer::MaximiseWindowOf, Fills(Work), "the frame over the work area");
}

TEST_P(TSizing, FullScreenItFillsTheOutputAndRestoredItTakesItsSizeAgain) {
  TRect Whole;
  try {
    const TPicture Output = Server->Screenshot();
    Whole = {0, 0, Output.Width, Output.Height};
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  FillAndRestore(&TDisplayServer::FullScreenWindowOf, [Whole](const TWindowPlace &P) { return P.Client == Whole; },
                 "the client area over the output");
}

TEST_P(TSizing, TiledLeftItFillsTheWorkAreasLeftHalfAndRestoredItTakesItsSizeAgain) {
  TRect Work;
  try {
    Work = Server->WorkArea();
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
  // The frame spans the work area's height from its left edge, to about the
  // middle (a server rounds the half, and may keep a gap or its borders out
  // of it); the client area lies within the work area.
  const auto LeftHalf = [Work](const TWindowPlace &P) {
    const TRect &F = P.Frame, &C = P.Client;
    const int Half = Work.Width / 2, Slack = Work.Width / 50 + 2;
    return std::abs(F.Left - Work.Left) <= Slack && std::abs(F.Top - Work.Top) <= Slack &&
           std::abs(F.Height - Work.Height) <= 2 * Slack && std::abs(F.Width - Half) <= 2 * Slack &&
           C.Left >= Work.Left && C.Top >= Work.Top && C.Left + C.Width <= Work.Left + Half + Slack &&
           C.Top + C.Height <= Work.Top + Work.Height;
  };
  FillAndRestore(&TDisplayServer::TileWindowLeftOf, LeftHalf, "the frame over the work area's left half", false);
}

TEST_P(TSizing, MinimisedAndRestoredItShowsThePictureAgainAtItsSize) {
  if (!ClickMiddle(OneStep))
    return;
  const TPicture Drawn = With(Background, OneStepWrites(0));
  ASSERT_TRUE(Shows(Drawn)) << "the line before";
  const int FirstWidth = Width, FirstHeight = Height;
  const std::vector<TPicture> FacesAtFirst = Faces();
  if (!Do(&TDisplayServer::MinimiseWindowOf))
    return;
  // Gone from the screen: its place shows something else.
  const TRect Was{At.first, At.second, Width, Height};
  ASSERT_TRUE(::WaitFor([&] { return !SameOutside(Drawn, Crop(Server->Screenshot(), Was), Buttons); }, ChangeTimeout))
      << "the window never left the screen";
  if (!Do(&TDisplayServer::RestoreWindowOf))
    return;
  // On X the window's contents are lost while it is unmapped, and the
  // repaint for showing it again wipes the line; a Wayland compositor keeps
  // the surface's last buffer, line and all.
  const bool Repaints = !Server->XDisplay().empty();
  ASSERT_TRUE(Settles(SizeIs(FirstWidth, FirstHeight), "the window again at the size before",
                      [&](int, int) { return std::vector<TPicture>{Repaints ? Background : Drawn}; }));
  // The faces as they were, once each has settled (the focus comes back
  // with the window).
  EXPECT_TRUE(SettledFace(OneStep) == FacesAtFirst[0] && SettledFace(StartStop) == FacesAtFirst[1])
      << "the buttons' faces, at their places from the top left";
  if (!ClickMiddle(OneStep))
    return;
  ASSERT_TRUE(Shows(With(Background, OneStepWrites(1)))) << "the line after";
}

TAMBOREL_ON_EVERY_SERVER(TSizing);

} // namespace
