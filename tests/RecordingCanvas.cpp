/*
 * Turns recorded pixel writes into positions or letters, with '?' for a colour that is neither
 * dash colour, and computes the letters a phase should give.
 */
#include "RecordingCanvas.h"

#include "render/DashState.h"

std::vector<TPoint> Positions(const std::vector<TPixelWrite> &Writes) {
  std::vector<TPoint> Result;
  for (const TPixelWrite &W : Writes)
    Result.push_back({W.X, W.Y});
  return Result;
}

std::string Colours(const std::vector<TPixelWrite> &Writes) {
  std::string Result;
  for (const TPixelWrite &W : Writes)
    Result += W.Color == DashOnColor ? 'R' : W.Color == DashOffColor ? 'W' : '?';
  return Result;
}

std::string DashColours(int Phase, int Count) {
  std::string Result;
  // Phase 6 and Count 4 give "RRWW".
  for (int K = 0; K < Count; ++K)
    Result += (Phase + K) % 16 < 8 ? 'R' : 'W';
  return Result;
}
