#pragma once
// The parts of a form's client area that the form's canvas must leave alone:
// its buttons. Where each button is a child window (X11, Win32) the window
// system keeps the form's pixel writes off it; where the form's own pixels
// lie under its buttons (one Wayland image, a page's canvas under HTML
// buttons), the canvas asks this for every pixel it writes.

#include "TArea.h"

#include <vector>

class TCoveredAreas {
public:
  void Clear() {
    Areas.clear();
    Around = {};
  }
  // Area is covered too; an empty one covers nothing.
  void Add(const TArea &Area) {
    if (Area.Empty())
      return;
    Areas.push_back(Area);
    if (Around.Empty()) {
      Around = Area;
      return;
    }
    const int Right = std::max(Around.Left + Around.Width, Area.Left + Area.Width);
    const int Bottom = std::max(Around.Top + Around.Height, Area.Top + Area.Height);
    Around.Left = std::min(Around.Left, Area.Left);
    Around.Top = std::min(Around.Top, Area.Top);
    Around.Width = Right - Around.Left;
    Around.Height = Bottom - Around.Top;
  }

  // Whether (X, Y) lies in any of the areas. Most of the pixels a figure
  // writes lie outside all of them, which the box round them all tells at once.
  bool Contains(int X, int Y) const {
    if (!Around.Contains(X, Y))
      return false;
    for (const TArea &Area : Areas)
      if (Area.Contains(X, Y))
        return true;
    return false;
  }

private:
  std::vector<TArea> Areas;
  TArea Around; // the least box holding every area; empty when there are none
};
