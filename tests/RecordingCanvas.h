#pragma once
// A canvas that keeps every pixel write in order, and helpers to read the
// record back as positions and as a colour string ('R' on, 'W' off).

#include "platform/TCanvas.h"
#include "platform/TPoint.h"

#include <ostream>
#include <string>
#include <vector>

struct TPixelWrite {
  int X;
  int Y;
  TColor Color;
  friend bool operator==(const TPixelWrite &, const TPixelWrite &) = default;
};

class TRecordingCanvas : public TCanvas {
public:
  void SetPixel(int X, int Y, TColor Color) override { Writes.push_back({X, Y, Color}); }
  std::vector<TPixelWrite> Writes;
};

std::vector<TPoint> Positions(const std::vector<TPixelWrite> &Writes);
std::string Colours(const std::vector<TPixelWrite> &Writes);

// The colours the dash pattern gives Count pixels drawn after SetDashPhase(Phase):
// pixel k is on exactly when (Phase + k) mod 16 < 8.
std::string DashColours(int Phase, int Count);

inline std::ostream &operator<<(std::ostream &Out, const TPoint &P) {
  return Out << '(' << P.X << ", " << P.Y << ')';
}
inline std::ostream &operator<<(std::ostream &Out, const TPixelWrite &W) {
  return Out << '(' << W.X << ", " << W.Y << ", 0x" << std::hex << W.Color << std::dec << ')';
}
