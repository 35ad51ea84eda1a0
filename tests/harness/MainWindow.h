#pragma once
// The program's main window as the tests and tools find it on the screen,
// and when it, or any part of it, has settled.

#include "Picture.h"
#include "Wait.h"
#include "XSession.h"

#include <functional>
#include <optional>
#include <vector>

// The program's main window: the top-level window "Tamborel" with its two
// buttons as child windows.
struct TTamborelWindow {
  unsigned long Id = 0;
  TRect Outer;                     // the X window's place on the screen and its size
  TRect Client;                    // the client area's place on the screen and its size
  TRect Button1, Button2;          // "One Step" and "Start"/"Stop", in client coordinates
  std::vector<TRect> ChildWindows; // all its viewable children: the buttons

  // The client area in the top-level window's own coordinates, where
  // screenshots of the window take it from.
  TRect ClientInWindow() const;

  // Button1 and Button2 told apart among ChildWindows, which must be two.
  void NameButtons();
};

// The program's main window once it is viewable with both buttons; none
// when Timeout runs out first, or as soon as GiveUp (if given) returns true.
std::optional<TTamborelWindow> WaitForTamborelWindow(TXSession &Session, TDuration Timeout,
                                                     const std::function<bool()> &GiveUp = {});

// Window's client area once it is fully painted (TPaintWatch below); none
// when Timeout runs out first, or as soon as GiveUp (if given) returns true.
std::optional<TPicture> WaitForPaint(TXSession &Session, const TTamborelWindow &Window, TDuration Timeout,
                                     const std::function<bool()> &GiveUp = {});

// Tells, look by look, when what is looked at has held still: every look
// for Quiet or longer has shown the same (outside Holes). A look that
// differs from the one before starts the time again, so a picture caught
// halfway through a redraw never counts.
class THeldStill {
public:
  explicit THeldStill(TDuration Quiet = SettleTime, std::vector<TRect> Holes = {})
      : Quiet(Quiet), Holes(std::move(Holes)) {}
  // Parts: what one look shows, in as many pieces as the caller watches.
  bool operator()(const std::vector<TPicture> &Parts);
  bool operator()(const TPicture &Look) { return (*this)(std::vector<TPicture>{Look}); }
  // Forgets the looks so far: the next one starts the time.
  void Restart() { Previous.clear(); }

private:
  TDuration Quiet;
  std::vector<TRect> Holes;
  std::vector<TPicture> Previous; // the look that started the time; empty before the first
  TClock::time_point Since;
};

// Tells, look by look, when the main window is fully painted: the
// photograph's top and bottom rows and both button faces show more than two
// colours (an unpainted window is one flat colour, and the picture goes out
// from the top down), and the whole client area has held still for Quiet.
class TPaintWatch {
public:
  explicit TPaintWatch(const TTamborelWindow &Window, TDuration Quiet = SettleTime)
      : Window(Window), Still(Quiet) {}
  bool operator()(const TPicture &Now);

private:
  TTamborelWindow Window;
  THeldStill Still;
};
