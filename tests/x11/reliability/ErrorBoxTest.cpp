// Failures shown in error boxes while the program runs on.
//
// A picture whose header reads but whose data cannot be decoded
// (tamborel_undecodable): the window comes up in the form's colour, the
// decoder's failure is shown once, and the window stays usable; painting the
// window again does not report the failure again. Boxes asked for together
// (tamborel_twoboxes, F2): they come one at a time, in the order asked, the
// second once the first is answered, and then no more.
//
// On X (and under Wine) only: the boxes are told apart by their titles and
// answered in their own windows, which only X gives a test; the Wayland
// program's box is in tests/wayland (framed under weston).

#include "ExpectedPictures.h"
#include "Input.h"
#include "ProgramTest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace {

class TErrorBoxes : public TProgramTest {
protected:
  // Starts Executable on an X server of its own and waits for its main
  // window; the box's title is the executable's name up to its first full
  // stop.
  void LaunchAndWait(const std::string &Executable) {
    ASSERT_NO_FATAL_FAILURE(Launch(Executable));
    Title = std::filesystem::path(Executable).filename().string();
    Title = Title.substr(0, Title.find('.'));
    Window = WaitForMainWindow();
    ASSERT_TRUE(Window);
    Client = Window->ClientInWindow();
  }

  // The boxes on the screen now: viewable top-level windows with the title.
  std::vector<TWindowInfo> BoxesShown() {
    std::vector<TWindowInfo> Shown;
    for (const unsigned long Id : Session->TopLevelWindows())
      if (Session->WindowName(Id) == Title)
        if (const std::optional<TWindowInfo> About = Session->Info(Id); About && About->Viewable)
          Shown.push_back(*About);
    return Shown;
  }

  // The one box on the screen once it is up (painted, and the same, place
  // and pixels, from one look to the next for a while) and Wanted holds for
  // it; none, with a failure recorded, when that does not come within 30 s,
  // or more than one box shows meanwhile.
  std::optional<TWindowInfo> WaitForBox(const std::string &What,
                                        const std::function<bool(const TWindowInfo &)> &Wanted) {
    std::optional<TWindowInfo> Box;
    std::optional<TPicture> Previous;
    auto Since = TClock::now();
    std::size_t Most = 0;
    const bool Up = WaitFor(
        [&] {
          if (!Program->Running())
            return true;
          const std::vector<TWindowInfo> Shown = BoxesShown();
          Most = std::max(Most, Shown.size());
          if (Most > 1)
            return true;
          std::optional<TPicture> Now;
          if (Shown.size() == 1 && Wanted(Shown[0]))
            Now = Session->Screenshot(Shown[0].Id);
          const bool Painted = Now && std::set<TColor>(Now->Pixels.begin(), Now->Pixels.end()).size() > 1;
          if (!Painted || !Box || Box->Id != Shown[0].Id || !(Box->Area == Shown[0].Area) || Now != Previous) {
            Box = Painted ? std::optional<TWindowInfo>(Shown[0]) : std::nullopt;
            Previous = std::move(Now);
            Since = TClock::now();
            return false;
          }
          return TClock::now() - Since >= 300ms;
        },
        30s);
    if (Most > 1) {
      ADD_FAILURE() << Most << " boxes at once, waiting for the " << What;
      return std::nullopt;
    }
    if (!Up || !Box || !Program->Running()) {
      ADD_FAILURE() << "no " << What << " came up; exit status " << Program->ExitStatus().value_or(-1);
      return std::nullopt;
    }
    return Box;
  }

  // Answers Box with its OK key.
  void Answer(const TWindowInfo &Box) { ASSERT_TRUE(PressEnterIn(*Session, Box.Id)) << "the box went by itself"; }

  // Waits until no box shows.
  bool WaitForNoBox() {
    return WaitFor([&] { return BoxesShown().empty(); }, 30s);
  }

  std::optional<TPicture> ClientShot() { return Session->Screenshot(Window->Id, Client); }

  // Waits until the client area outside the buttons is Expected.
  bool WaitForClient(const TPicture &Expected) {
    return WaitFor(
        [&] {
          const std::optional<TPicture> Shot = ClientShot();
          return Shot && SameOutside(Expected, *Shot, Window->ChildWindows);
        },
        30s);
  }

  // Clicks "One Step" and waits for its first line on Base. The click is
  // handled after anything the program was asked before it, a box included,
  // and while a box is open the main window takes no click.
  bool OneStepDrawsItsLineOn(const TPicture &Base) {
    const TRect &B = Window->Button1;
    Session->Click(Window->Client.Left + B.Left + B.Width / 2, Window->Client.Top + B.Top + B.Height / 2);
    return WaitForClient(WithWrites(Base, OneStepWrites(0), Window->ChildWindows));
  }

  void ExpectCleanClose() { CloseAndExpectCleanExit(Window->Id, StartTimeout); }

  std::string Title;
  std::optional<TTamborelWindow> Window;
  TRect Client;
};

using TUndecodablePicture = TErrorBoxes;

TEST_F(TUndecodablePicture, ShowsTheFailureOnceAndTheWindowStaysUsable) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndWait(TAMBOREL_UNDECODABLE));
  const std::optional<TWindowInfo> Box = WaitForBox("error box", [](const TWindowInfo &) { return true; });
  ASSERT_TRUE(Box);
  ASSERT_NO_FATAL_FAILURE(Answer(*Box));
  ASSERT_TRUE(WaitForNoBox()) << "a box still shows after the first was answered";

  // No picture: the form's colour.
  const TPicture Flat{Client.Width, Client.Height,
                         std::vector<TColor>(std::size_t(Client.Width) * Client.Height, 0xC0C0C0)};
  EXPECT_TRUE(WaitForClient(Flat)) << "the client area is not the form's colour outside the buttons";

  // Painted again all over, and the line drawn: the click comes after the
  // repaint, so a box the repaint asked for would have come first.
  RepaintAll(*Session, *Window);
  EXPECT_TRUE(WaitForClient(Flat)) << "the client area was not painted again in the form's colour";
  EXPECT_TRUE(OneStepDrawsItsLineOn(Flat)) << "no line from \"One Step\"";
  EXPECT_TRUE(BoxesShown().empty()) << "the failure was shown again";
  ExpectCleanClose();
}

using TTwoBoxes = TErrorBoxes;

TEST_F(TTwoBoxes, AskedForTogetherTheyComeOneAfterTheOther) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndWait(TAMBOREL_TWOBOXES));
  const std::optional<TPicture> Background = WaitForPaint(*Session, *Window, StartTimeout);
  ASSERT_TRUE(Background) << "the main window was never painted whole";

  // F2, with the pointer over the picture: keys go to the window under it.
  Session->MovePointer(Window->Client.Left + Window->Client.Width - 10, Window->Client.Top + 10);
  Session->PressKey(XK_F2);
  // The first box has one line, the second three: it is the taller.
  const std::optional<TWindowInfo> First = WaitForBox("first box", [](const TWindowInfo &) { return true; });
  ASSERT_TRUE(First);
  ASSERT_NO_FATAL_FAILURE(Answer(*First));
  const std::optional<TWindowInfo> Second = WaitForBox(
      "second, taller box", [&](const TWindowInfo &Box) { return Box.Area.Height > First->Area.Height; });
  ASSERT_TRUE(Second);
  ASSERT_NO_FATAL_FAILURE(Answer(*Second));
  ASSERT_TRUE(WaitForNoBox()) << "a box still shows after both were answered";

  EXPECT_TRUE(OneStepDrawsItsLineOn(*Background)) << "no line from \"One Step\" after the boxes";
  EXPECT_TRUE(BoxesShown().empty()) << "a third box";
  ExpectCleanClose();
}

} // namespace
