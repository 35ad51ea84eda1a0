#include "PatternLine.h"

#include "DashState.h"

void DrawPatternLine(TCanvas &Canvas, int X1, int Y1, int X2, int Y2) {
  if (X1 == X2 && Y1 == Y2) {
    Canvas.Pixels[X1][Y1] = DashOnColor; // whatever the pattern bit; mask unchanged
    return;
  }

  const int Sx = X2 < X1 ? -1 : 1;
  const int Sy = Y2 < Y1 ? -1 : 1;
  const int Dx = (X2 - X1) * Sx;
  const int Dy = (Y2 - Y1) * Sy;
  const bool Steep = Dy > Dx; // a 45-degree line runs along x
  const int Major = Steep ? Dy : Dx;
  const int Minor = Steep ? Dx : Dy;
  const int MajorX = Steep ? 0 : Sx, MajorY = Steep ? Sy : 0;
  const int MinorX = Steep ? Sx : 0, MinorY = Steep ? 0 : Sy;

  int X = X1, Y = Y1;
  int Err = 2 * Minor - Major;
  for (int I = 0; I <= Major; ++I) {
    Canvas.Pixels[X][Y] = (DashPattern & DashMask) != 0 ? DashOnColor : DashOffColor;
    DashMask = DashMask >> 1 ? DashMask >> 1 : 0x80000000u; // bit 0 wraps to bit 31
    // The minor axis steps first, and also on a tie (Err == 0). Starting from
    // 2 * Minor - Major, the error is back below 0 after one step, so this
    // never needs to loop.
    if (Err >= 0) {
      X += MinorX;
      Y += MinorY;
      Err -= 2 * Major;
    }
    X += MajorX;
    Y += MajorY;
    Err += 2 * Minor;
  }
}
