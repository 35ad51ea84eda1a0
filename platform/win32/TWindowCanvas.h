#pragma once
// The canvas of a window: every write is a SetPixelV on the window's own
// device context (its class has CS_OWNDC), so each one changes the pixel
// before the next, in order. The system clips the writes to the client area,
// keeps them off the buttons (WS_CLIPCHILDREN) and off other windows.

#include "Win32.h"

#include "platform/TCanvas.h"

class TWindowCanvas : public TCanvas {
public:
  // Window's class must have CS_OWNDC: the DC then lives as long as Window.
  explicit TWindowCanvas(HWND Window) : Dc(GetDC(Window)) {}

  // TColor and COLORREF share their layout, 0x00BBGGRR.
  void SetPixel(int X, int Y, TColor Color) override { SetPixelV(Dc, X, Y, Color); }

private:
  HDC Dc;
};
