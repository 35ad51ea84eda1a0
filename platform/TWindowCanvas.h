#pragma once
// The canvas of a window: every pixel write goes to the window's client
// area on the X server at once, in the order it was made. Writes outside the
// client area, under a child window (the buttons) or while the window is not
// shown change nothing.

#include "TCanvas.h"

class Fl_Window;

class TWindowCanvas : public TCanvas {
public:
  explicit TWindowCanvas(Fl_Window &Window) : Window(Window) {}

  void SetPixel(int X, int Y, TColor Color) override;

  // Sends the writes made so far to the X server.
  static void Flush();

  // Called whenever FLTK may have drawn or changed the current drawing
  // window and its clip (events were processed): every canvas then makes its
  // window current again before its next write.
  static void EventsProcessed() { ++Generation; }

private:
  Fl_Window &Window;
  unsigned ReadyFor = 0; // the Generation this canvas last made its window current in
  static inline unsigned Generation = 1;
};
