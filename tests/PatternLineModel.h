#pragma once
// A slow model of the pattern-line rasteriser, correct by construction: the
// minor coordinate of pixel i is i * minor / major rounded half up, and the
// k-th pixel after SetDashPhase(p) reads bit (31 - p - k) mod 32, the
// reading carried on from line to line.

#include "RecordingCanvas.h"

#include "render/DashState.h"

#include <cstdlib>
#include <vector>

struct TPatternLineModel {
  int Bit; // the pattern bit the next pixel reads

  void Line(std::vector<TPixelWrite> &Out, int X1, int Y1, int X2, int Y2) {
    if (X1 == X2 && Y1 == Y2) {
      Out.push_back({X1, Y1, DashOnColor});
      return;
    }
    const long long Dx = std::llabs(static_cast<long long>(X2) - X1);
    const long long Dy = std::llabs(static_cast<long long>(Y2) - Y1);
    const bool Steep = Dy > Dx;
    const long long Major = Steep ? Dy : Dx, Minor = Steep ? Dx : Dy;
    for (long long I = 0; I <= Major; ++I) {
      const long long Side = (2 * I * Minor + Major) / (2 * Major); // rounds half up
      const long long Along = I;
      const long long X = X1 + (X2 < X1 ? -1 : 1) * (Steep ? Side : Along);
      const long long Y = Y1 + (Y2 < Y1 ? -1 : 1) * (Steep ? Along : Side);
      const bool On = (DashPattern >> Bit) & 1;
      Out.push_back({static_cast<int>(X), static_cast<int>(Y), On ? DashOnColor : DashOffColor});
      Bit = (Bit + 31) % 32;
    }
  }

  // Each edge from Points[i] to Points[i + 1] as a line of its own, as the
  // figures draw them.
  void Polyline(std::vector<TPixelWrite> &Out, const std::vector<TPoint> &Points) {
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
      Line(Out, Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y);
  }
};

