#pragma once
// A JPEG picture held in memory: the header is read when it is created, the
// pixels are decoded the first time they are asked for and kept.

#include <cstdint>
#include <span>
#include <vector>

class TJPEGImage {
public:
  // Reads the header of Data, which must outlive the image (it is not
  // copied). Throws Exception with the decoder's message when Data is not a
  // JPEG it can read.
  explicit TJPEGImage(std::span<const std::uint8_t> Data);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // The picture as Height rows of Width RGB triples, decoded on the first call
  // with the floating-point inverse DCT. A file cut short gives what was
  // decoded, the rest grey. Throws Exception when decoding fails; a failed
  // decode is not tried again and later calls return an empty bitmap.
  const std::vector<std::uint8_t> &Bitmap();

private:
  std::span<const std::uint8_t> FData;
  int FWidth = 0;
  int FHeight = 0;
  bool FDecoded = false; // FBitmap is final, full or (after a failure) empty
  std::vector<std::uint8_t> FBitmap;
};
