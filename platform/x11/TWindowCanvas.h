#pragma once
// The canvas of a window: pixel writes go to the window's client area on the
// X server, in the order they were made. Writes outside the client area,
// under a child window (the buttons) or while the window is not shown change
// nothing.
//
// Consecutive writes of one colour travel as one request; a write of another
// colour, Flush, SendPending and the canvas's destruction send the run. The
// application flushes at the end of every handler (a timer's tick leaves it
// to the event loop, which flushes next) and before it lets pending events
// run, so the screen is always up to date when anything else can happen.

#include "platform/TCanvas.h"

#include <memory>

class Fl_Window;

class TWindowCanvas : public TCanvas {
public:
  explicit TWindowCanvas(Fl_Window &Window);
  ~TWindowCanvas() override;

  void SetPixel(int X, int Y, TColor Color) override;

  // Sends every write made so far, on any window canvas, to the X server.
  static void Flush();
  // Queues every write made so far as requests on the connection, behind
  // those queued before and ahead of any that follow; they reach the server
  // at the connection's next flush.
  static void SendPending();

private:
  struct TRun;
  void SendRun();

  Fl_Window &Window;
  std::unique_ptr<TRun> FRun;
  static inline TWindowCanvas *Unsent = nullptr; // the canvas holding writes not yet sent
};
