#pragma once
// The canvas of a form's window in a web page: every write changes a pixel
// of an RGBA buffer in wasm memory, and the buffer goes on the page's canvas
// in one put when the handler returns (Flush). Writes outside the client
// area or under a button are dropped, as a window system drops them on
// child windows.

#include "platform/TCanvas.h"
#include "platform/TCoveredAreas.h"

#include <cstdint>
#include <vector>

class TWindowCanvas : public TCanvas {
public:
  // Form names the page's window the buffer is put on.
  TWindowCanvas(const void *Form, int Width, int Height);
  ~TWindowCanvas() override;

  void SetPixel(int X, int Y, TColor Color) override {
    if (static_cast<unsigned>(X) < static_cast<unsigned>(Width) &&
        static_cast<unsigned>(Y) < static_cast<unsigned>(Height)) {
      if (!Covered.Contains(X, Y)) {
        Pixels[static_cast<std::size_t>(Y) * Width + X] = Opaque(Color);
        Changed = true;
      }
    }
  }

  // In memory, little-endian, 0xAABBGGRR is the bytes R, G, B, A: a TColor
  // (0x00BBGGRR) with its alpha set.
  static constexpr std::uint32_t Opaque(TColor Color) { return Color | 0xFF000000u; }

  // Puts the buffer on the page when something changed since the last put.
  void Put();
  // Puts every window canvas's changes: the end of every handler.
  static void Flush();

  const int Width, Height;
  // The client area's pixels, row by row; the window's painting writes here
  // directly, under the buttons too, and calls Invalidate.
  std::vector<std::uint32_t> Pixels;
  void Invalidate() { Changed = true; }
  // Where the buttons lie: the writes that fall there are dropped. The form's
  // window keeps it up to date.
  TCoveredAreas Covered;

private:
  const void *Form;
  bool Changed = false;              // Pixels differ from what the page shows
};
