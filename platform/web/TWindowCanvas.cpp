/*
 * Keeps a list of the live canvases, so that one Flush sends the page each buffer changed since
 * its last put.
 */
#include "TWindowCanvas.h"

#include "WebPage.h"

#include <algorithm>

namespace {
std::vector<TWindowCanvas *> Canvases; // every window's, for Flush
} // namespace

TWindowCanvas::TWindowCanvas(const void *Form, int Width, int Height)
    : Width(Width), Height(Height), Pixels(static_cast<std::size_t>(Width) * Height, Opaque(0)),
      Form(Form) {
  Canvases.push_back(this);
}

// Flush follows the list's bare pointers, so a canvas must leave it before its memory goes.
TWindowCanvas::~TWindowCanvas() { Canvases.erase(std::find(Canvases.begin(), Canvases.end(), this)); }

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
