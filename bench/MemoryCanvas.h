#pragma once
// A canvas over a plain width x height array of colours, row by row, which
// the rasteriser benchmark draws on. Writes outside it are dropped, as on a
// window.

#include "platform/TCanvas.h"

#include <vector>

class TMemoryCanvas : public TCanvas {
public:
  TMemoryCanvas(int Width, int Height, TColor Fill = 0)
      : Width(Width), Height(Height), Bits(static_cast<std::size_t>(Width) * Height, Fill) {}

  void SetPixel(int X, int Y, TColor Color) override {
    // One unsigned compare per axis also rejects negative coordinates.
    if (static_cast<unsigned>(X) < static_cast<unsigned>(Width) &&
        static_cast<unsigned>(Y) < static_cast<unsigned>(Height))
      Bits[static_cast<std::size_t>(Y) * Width + X] = Color;
  }

  TColor GetPixel(int X, int Y) const { return Bits[static_cast<std::size_t>(Y) * Width + X]; }

  const int Width;
  const int Height;
  std::vector<TColor> Bits;
};
