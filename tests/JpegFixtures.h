#pragma once
// Small JPEG files made on the spot with libjpeg's encoder, in the variants a
// replacement photograph may come in.

#include <cstdint>
#include <vector>

struct TJpegRecipe {
  int Width = 16, Height = 16;
  bool Grayscale = false;
  bool Progressive = false;
  bool FullChroma = false; // 4:4:4 instead of the encoder's 4:2:0
  std::uint8_t R = 200, G = 40, B = 90; // a flat colour survives compression almost exactly
};

std::vector<std::uint8_t> EncodeJpeg(const TJpegRecipe &Recipe);
