#include "WindowTest.h"

#include <signal.h>

#include <algorithm>
#include <iostream>
#include <sstream>

void TWindowTest::SetUp() {
  Launch(Executable, Dpi, Depth);
  if (HasFatalFailure())
    return;
  WaitForSettledWindow();
}

void TWindowTest::WaitForSettledWindow() {
  // Under a window manager the window is reparented, moved and resized after
  // it first shows, later on a busy machine. A look that meets it on the way
  // (its screenshot fails, or it is no longer where it was found) finds it
  // again as it is now, and the wait for the paint starts over.
  const auto Start = TClock::now();
  const auto Left = [&] { return Remaining(Start, StartTimeout); };
  const auto GiveUp = [&] { return !Program->Running(); };
  std::optional<TTamborelWindow> Window;
  std::optional<TPaintWatch> Painted;
  std::optional<TPicture> Shot;
  std::string Waiting = "a viewable window \"Tamborel\" with two child windows";
  const bool Settled = ::WaitFor(
      [&] {
        if (!Window || Session->AreaOnScreen(Window->Id) != Window->Outer) {
          Window = WaitForProgramWindow(*Session, Left(), GiveUp);
          if (!Window)
            return true; // no window in time, or the program ended
          Painted.emplace(*Window);
          Waiting = "the first paint of the window found at " + ::testing::PrintToString(Window->Outer);
        }
        Shot = Session->Screenshot(Window->Id, Window->ClientInWindow());
        if (!Shot) {
          Window.reset(); // it moved or changed size between the two looks
          return false;
        }
        // Painted and still; in a window manager's frame, one it has said.
        return (*Painted)(*Shot) &&
               (!Session->SearchingFrames() || Session->FrameExtents(Window->Id).size() == 4);
      },
      Left());
  if (const std::optional<int> Ended = Program->ExitStatus())
    FAIL() << "tamborel ended, exit status " << *Ended << ", while waiting for " << Waiting;
  ASSERT_TRUE(Settled && Window && Shot)
      << "timed out after " << StartTimeout.count() << " ms waiting for " << Waiting << "; " << WhatIsShown();
  Main = *Window;
  Background = *Shot;
}

std::optional<TPicture> TWindowTest::TryScreenshot() {
  return Session->Screenshot(TopLevel, Main.ClientInWindow());
}

std::string TWindowTest::WhatIsShown() {
  const std::optional<unsigned long> Id = Session->FindWindow("Tamborel");
  const std::optional<TWindowInfo> About = Id ? Session->Info(*Id) : std::nullopt;
  if (!About)
    return "there is no window \"Tamborel\"";
  std::ostringstream Seen;
  Seen << "the window \"Tamborel\" is " << (About->Viewable ? "viewable" : "not viewable") << " at "
       << Session->AreaOnScreen(*Id).value_or(About->Area) << ", with children";
  for (const TWindowInfo &Child : Session->Children(*Id))
    Seen << " " << Child.Area << (Child.Viewable ? "" : " (not viewable)");
  if (Session->SearchingFrames())
    Seen << "; " << Session->ManagedState(*Id);
  return Seen.str();
}

TPicture TWindowTest::Screenshot() {
  std::optional<TPicture> Shot = TryScreenshot();
  if (!Shot) {
    ADD_FAILURE() << "XGetImage failed, X error " << Session->LastError();
    return {};
  }
  return std::move(*Shot);
}

void TWindowTest::MovePointer(int X0, int Y0) { Session->MovePointer(Client.Left + X0, Client.Top + Y0); }

void TWindowTest::Press(int X0, int Y0) { Session->Press(Client.Left + X0, Client.Top + Y0); }

void TWindowTest::Release() { Session->Release(); }

void TWindowTest::Click(int X0, int Y0) {
  Press(X0, Y0);
  Release();
}

void TWindowTest::PressKey(unsigned long KeySym) {
  try {
    Session->PressKey(KeySym);
  } catch (const std::exception &Error) {
    FAIL() << Error.what();
  }
}

TPicture TWindowTest::ClickButton(const TRect &Button) {
  const int Cx = Button.Left + Button.Width / 2, Cy = Button.Top + Button.Height / 2;
  const TPicture Up = Crop(Screenshot(), Button);
  Press(Cx, Cy);
  const std::optional<TPicture> Down = WaitForFaceChange(Button, Up);
  Release();
  if (!Down)
    return {};
  return WaitForFaceChange(Button, *Down).value_or(TPicture{});
}

std::optional<TPicture> TWindowTest::WaitFor(const std::function<bool(const TPicture &)> &Done,
                                                TDuration Timeout, const std::string &What,
                                                const TPicture *Expected) {
  TPicture Shot;
  int Error = 0; // of the last look, when its screenshot failed
  bool Ended = false;
  const bool Met = ::WaitFor(
      [&] {
        // A window may be out of reach for a moment (unmapped, or being
        // changed by the window system): the wait goes on.
        std::optional<TPicture> Now = TryScreenshot();
        Error = Now ? 0 : Session->LastError();
        // Done once a look: it may keep state from one look to the next.
        if (Now && Done(Shot = std::move(*Now)))
          return true;
        return Ended = !Program->Running();
      },
      Timeout);
  if (Ended) {
    ADD_FAILURE() << "tamborel ended, exit status " << Program->ExitStatus().value_or(-1)
                  << ", while waiting for " << What;
    return std::nullopt;
  }
  if (!Met) {
    ADD_FAILURE() << "timed out after " << Timeout.count() << " ms waiting for " << What;
    if (Error) {
      ADD_FAILURE() << "XGetImage failed, X error " << Error;
      return std::nullopt;
    }
    if (Expected)
      EXPECT_TRUE(MatchesOutsideButtons(*Expected, Shot)) << "the last screenshot";
    else
      WriteInspectionImages(TPicture{}, Shot);
    return std::nullopt;
  }
  return Shot;
}

bool TWindowTest::WaitForScreen(const TPicture &Expected, const std::string &What) {
  return WaitFor([&](const TPicture &Now) { return SameOutsideButtons(Expected, Now); },
                 ChangeTimeout, What, &Expected)
      .has_value();
}

std::optional<TPicture> TWindowTest::WaitForFaceChange(const TRect &Button,
                                                          const TPicture &From) {
  // A face may change in steps (the focus, the pressed look, the caption
  // come in paints of their own, under Wine especially), and on a busy
  // machine a step may stay up for a few looks: the face counts once it has
  // held for FaceQuiet, not caught half redrawn.
  THeldStill Still(FaceQuiet);
  const auto Shot = WaitFor(
      [&](const TPicture &Now) {
        const TPicture Face = Crop(Now, Button);
        return Still(Face) && Face != From;
      },
      ChangeTimeout, "the button at " + ::testing::PrintToString(Button) + " to change");
  if (!Shot)
    return std::nullopt;
  return Crop(*Shot, Button);
}

std::optional<TPicture> TWindowTest::WaitUntilStill(TDuration Quiet, TDuration Timeout) {
  THeldStill Still(Quiet, ChildWindows);
  return WaitFor(std::ref(Still), Timeout,
                 "the window to stay unchanged for " + std::to_string(Quiet.count()) + " ms");
}

bool TWindowTest::SameOutsideButtons(const TPicture &A, const TPicture &B) const {
  return SameOutside(A, B, ChildWindows);
}

TPicture TWindowTest::WithWrites(TPicture Base, const std::vector<TPixelWrite> &Writes) const {
  return ::WithWrites(std::move(Base), Writes, ChildWindows);
}

unsigned long TWindowTest::MapCover(const TRect &Area, TColor Colour) {
  try {
    return Session->MapCover({Client.Left + Area.Left, Client.Top + Area.Top, Area.Width, Area.Height},
                             Colour);
  } catch (const std::exception &Error) {
    ADD_FAILURE() << Error.what();
    return 0;
  }
}

void TWindowTest::DestroyCover(unsigned long Cover) {
  if (Cover)
    Session->DestroyWindow(Cover);
}

void TWindowTest::CloseWindow() { Session->CloseWindow(TopLevel); }

std::optional<int> TWindowTest::WaitForExit(TDuration Timeout) { return Program->WaitForExit(Timeout); }
