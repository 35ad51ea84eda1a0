#pragma once
// The canvas of a form's window on Wayland: pixel writes go into the
// window's image, in order; writes outside the client area or on a button
// change nothing. The writes reach the screen together, one damage and one
// commit, when the handler that made them returns (or before events run
// inside it).

#include "platform/TCanvas.h"

class TWaylandFormWindow;

class TWindowCanvas : public TCanvas {
public:
  explicit TWindowCanvas(TWaylandFormWindow &Window) : Window(Window) {}
  void SetPixel(int X, int Y, TColor Color) override;

  // Shows every window's writes so far.
  static void Flush();

private:
  TWaylandFormWindow &Window;
};
