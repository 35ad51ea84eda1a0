#include "TWindowCanvas.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <vector>

// Writes of one colour waiting to be sent, and the GC that sends them. The GC
// is our own, so FLTK's clip (left by its last repaint) and its idea of the
// current window play no part.
struct TWindowCanvas::TRun {
  TColor Color = 0;
  std::vector<XPoint> Points;
  GC Gc = nullptr;
};

TWindowCanvas::TWindowCanvas(Fl_Window &Window) : Window(Window), FRun(std::make_unique<TRun>()) {}

TWindowCanvas::~TWindowCanvas() {
  SendRun();
  if (FRun->Gc && fl_display)
    XFreeGC(fl_display, FRun->Gc);
}

void TWindowCanvas::SetPixel(int X, int Y, TColor Color) {
  // Off the client area: nothing to change (and XPoint holds only 16 bits).
  if (static_cast<unsigned>(X) >= static_cast<unsigned>(Window.w()) ||
      static_cast<unsigned>(Y) >= static_cast<unsigned>(Window.h()))
    return;
  if (Unsent != this || Color != FRun->Color) {
    if (Unsent)
      Unsent->SendRun();
    FRun->Color = Color;
    Unsent = this;
  }
  FRun->Points.push_back({static_cast<short>(X), static_cast<short>(Y)});
}

void TWindowCanvas::SendRun() {
  if (Unsent == this)
    Unsent = nullptr;
  if (FRun->Points.empty())
    return;
  // A window that is not shown has no pixels to change.
  if (Window.shown()) {
    const ::Window Target = fl_xid(&Window);
    if (!FRun->Gc)
      FRun->Gc = XCreateGC(fl_display, Target, 0, nullptr);
    XSetForeground(fl_display, FRun->Gc,
                   fl_xpixel(RedOf(FRun->Color), GreenOf(FRun->Color), BlueOf(FRun->Color)));
    XDrawPoints(fl_display, Target, FRun->Gc, FRun->Points.data(), static_cast<int>(FRun->Points.size()),
                CoordModeOrigin);
  }
  FRun->Points.clear();
}

void TWindowCanvas::SendPending() {
  if (Unsent)
    Unsent->SendRun();
}

void TWindowCanvas::Flush() {
  SendPending();
  if (fl_display)
    XFlush(fl_display);
}
