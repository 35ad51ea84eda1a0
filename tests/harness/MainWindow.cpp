/*
 * Polls an X session until the main window stands with both its buttons, then photographs it again
 * and again until it looks fully painted. The window found first is what WaitForPaint needs: its
 * client area says what to photograph, its buttons where TPaintWatch looks for colour. Only looks
 * that pass the colour test reach THeldStill, which times how long they stay the same.
 */
#include "MainWindow.h"

#include <set>

std::optional<TTamborelWindow> WaitForTamborelWindow(TXSession &Session, TDuration Timeout,
                                                     const std::function<bool()> &GiveUp) {
  std::optional<TTamborelWindow> Found;
  WaitFor(
      [&] {
        // Ends the wait with Found still empty, so the caller gets none, just as after a timeout.
        if (GiveUp && GiveUp())
          return true;
        const std::optional<unsigned long> Id = Session.FindWindow("Tamborel");
        std::optional<TWindowInfo> About = Id ? Session.Info(*Id) : std::nullopt;
        if (!About || !About->Viewable)
          return false;
        // In a window manager's frame, the place in it is not the place on the screen.
        if (Session.SearchingFrames()) {
          const std::optional<TRect> OnScreen = Session.AreaOnScreen(*Id);
          if (!OnScreen)
            return false;
          About->Area = *OnScreen;
        }
        TTamborelWindow Window{*Id, About->Area, About->Area, {}, {}, {}};
        for (const TWindowInfo &Child : Session.Children(*Id))
          if (Child.Viewable)
            Window.ChildWindows.push_back(Child.Area);
        // A window caught before both buttons are viewable is looked at afresh on the next round;
        // NameButtons relies on there being two.
        if (Window.ChildWindows.size() != 2)
          return false;
        Window.NameButtons();
        Found = std::move(Window);
        return true;
      },
      Timeout);
  return Found;
}

// With Outer at (100, 50) and Client at (104, 74) the result starts at (4, 24).
TRect TTamborelWindow::ClientInWindow() const {
  return {Client.Left - Outer.Left, Client.Top - Outer.Top, Client.Width, Client.Height};
}

void TTamborelWindow::NameButtons() {
  // "Start"/"Stop" sits above "One Step".
  const bool FirstIsUpper = ChildWindows.at(0).Top < ChildWindows.at(1).Top;
  Button2 = ChildWindows[FirstIsUpper ? 0 : 1];
  Button1 = ChildWindows[FirstIsUpper ? 1 : 0];
}

std::optional<TPicture> WaitForPaint(TXSession &Session, const TTamborelWindow &Window, TDuration Timeout,
                                     const std::function<bool()> &GiveUp) {
  TPaintWatch Painted(Window);
  std::optional<TPicture> Shot;
  // A screenshot that fails counts as not painted yet and is tried again. GiveUp is asked once
  // more afterwards, because the wait also succeeds when GiveUp ended it.
  if (!WaitFor([&] { return (GiveUp && GiveUp()) || ((Shot = Session.Screenshot(Window.Id, Window.ClientInWindow())) && Painted(*Shot)); },
               Timeout) ||
      (GiveUp && GiveUp()))
    return std::nullopt;
  return Shot;
}

bool THeldStill::operator()(const std::vector<TPicture> &Parts) {
  const auto Same = [&] {
    if (Previous.size() != Parts.size())
      return false;
    for (std::size_t I = 0; I < Parts.size(); ++I)
      if (!SameOutside(Previous[I], Parts[I], Holes))
        return false;
    return true;
  };
  const auto Now = TClock::now();
  // Previous stays the look that started the time. With Quiet at 200 ms, equal looks at 0, 100 and
  // 200 ms give false, false, true.
  if (!Same()) {
    Previous = Parts;
    Since = Now;
    return false;
  }
  return Now - Since >= Quiet;
}

bool TPaintWatch::operator()(const TPicture &Now) {
  const auto Colourful = [](const TPicture &Part) {
    return std::set<TColor>(Part.Pixels.begin(), Part.Pixels.end()).size() > 2;
  };
  const TRect TopRow{0, 0, Window.Client.Width, 1};
  const TRect BottomRow{0, Window.Client.Height - 1, Window.Client.Width, 1};
  if (!Colourful(Crop(Now, TopRow)) || !Colourful(Crop(Now, BottomRow)) ||
      !Colourful(Crop(Now, Window.Button1)) || !Colourful(Crop(Now, Window.Button2))) {
    // Without this, time from before a blank look could count towards the quiet period.
    Still.Restart();
    return false;
  }
  return Still(Now);
}
