#pragma once
// The one contract between the drawing code and the window system: a canvas
// whose pixels can be written one at a time.
//
//   Canvas.Pixels[X][Y] = clRed;
//
// Every write ends in SetPixel, the single place a canvas decides what a
// pixel write does: the window's canvas sends it to the screen, a test canvas
// records it. Writes outside the surface must be ignored without error, so the
// drawing code never clips.

#include "TColor.h"

class TCanvas {
public:
  TCanvas() = default;
  TCanvas(const TCanvas &) = delete; // Pixels refers back to its own canvas
  TCanvas &operator=(const TCanvas &) = delete;
  virtual ~TCanvas() = default;

  // Changes the pixel at (X, Y) immediately, before the next write.
  virtual void SetPixel(int X, int Y, TColor Color) = 0;

private:
  class TPixelRef {
  public:
    TPixelRef(TCanvas &Canvas, int X, int Y) : Canvas(Canvas), X(X), Y(Y) {}
    void operator=(TColor Color) const { Canvas.SetPixel(X, Y, Color); }

  private:
    TCanvas &Canvas;
    int X, Y;
  };

  class TPixelColumn {
  public:
    TPixelColumn(TCanvas &Canvas, int X) : Canvas(Canvas), X(X) {}
    TPixelRef operator[](int Y) const { return {Canvas, X, Y}; }

  private:
    TCanvas &Canvas;
    int X;
  };

  class TPixels {
  public:
    explicit TPixels(TCanvas &Canvas) : Canvas(Canvas) {}
    TPixelColumn operator[](int X) const { return {Canvas, X}; }

  private:
    TCanvas &Canvas;
  };

public:
  // Write-only pixel property: Pixels[X][Y] = Color.
  const TPixels Pixels{*this};
};
