#pragma once
// Points in window pixels (TPoint) and in unrounded floating point (TPointF).

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF &, const TPointF &) = default;
};
