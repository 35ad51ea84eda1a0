/*
 * Keeps the live canvases in one list, so a single Flush can put out those whose pixels changed.
 */
#include "TWindowCanvas.h"

#include "WebPage.h"

#include <algorithm>

namespace {
std::vector<TWindowCanvas *> Canvases; // every window's, for Flush
} // namespace

// Covered takes its size from Pixels, so Pixels must stay declared before it.
TWindowCanvas::TWindowCanvas(const void *Form, int Width, int Height)
    : Width(Width), Height(Height), Pixels(static_cast<std::size_t>(Width) * Height, Opaque(0)),
      Form(Form), Covered(Pixels.size(), 0) {
  Canvases.push_back(this);
}

// Leaves the list so that Flush cannot reach a destroyed canvas.
TWindowCanvas::~TWindowCanvas() { Canvases.erase(std::find(Canvases.begin(), Canvases.end(), this)); }

void TWindowCanvas::Cover(int Left, int Top, int W, int H) {
  // Clamping both edges keeps the overlap: Left -10 and W 30 cover columns 0 to 19.
  const int X0 = std::clamp(Left, 0, Width), X1 = std::clamp(Left + W, 0, Width);
  const int Y0 = std::clamp(Top, 0, Height), Y1 = std::clamp(Top + H, 0, Height);
  for (int Y = Y0; Y < Y1; ++Y)
    std::fill(Covered.begin() + std::ptrdiff_t(Y) * Width + X0, Covered.begin() + std::ptrdiff_t(Y) * Width + X1, 1);
}

void TWindowCanvas::UncoverAll() { std::fill(Covered.begin(), Covered.end(), 0); }

void TWindowCanvas::Put() {
  if (!Changed)
    return;
  WebPutPixels(Form, Pixels.data(), Width, Height);
  Changed = false;
}

void TWindowCanvas::Flush() {
  for (TWindowCanvas *Canvas : Canvases)
    Canvas->Put();
}
