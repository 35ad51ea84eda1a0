#include "TWindowCanvas.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

void TWindowCanvas::SetPixel(int X, int Y, TColor Color) {
  if (ReadyFor != Generation) {
    // make_current on a hidden window ends the process; a hidden window has
    // no pixels to change anyway.
    if (!Window.shown())
      return;
    Window.make_current(); // also drops the clip a repaint may have left behind
    ReadyFor = Generation;
  }
  fl_color(GetRValue(Color), GetGValue(Color), GetBValue(Color));
  fl_point(X, Y);
}

void TWindowCanvas::Flush() {
  if (fl_display)
    XFlush(fl_display);
}
