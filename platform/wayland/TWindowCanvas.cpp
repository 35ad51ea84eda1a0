/*
 * Puts a form's pixel writes into its window's image and shows them on request.
 */
#include "TWindowCanvas.h"

#include "Display.h"
#include "WaylandForm.h"

void TWindowCanvas::SetPixel(int X, int Y, TColor Color) {
  // Cast to unsigned, a negative coordinate becomes huge and fails the same test.
  if (static_cast<unsigned>(X) >= static_cast<unsigned>(Window.Width()) ||
      static_cast<unsigned>(Y) >= static_cast<unsigned>(Window.Height()) || Window.Covered().Contains(X, Y))
    return;
  Window.Write(X, Y, DeviceColour(Color));
}

void TWindowCanvas::Flush() { ShowAllChanges(); }
