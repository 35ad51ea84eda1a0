/*
 * Builds expected pictures without a JPEG decoder: ReadPpm turns a PPM file into packed colours,
 * and StretchedByRule samples such a picture at another size. Both return new pictures and keep no
 * state. Malformed files end in an exception.
 */
#include "ReferencePicture.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

TScreenshot ReadPpm(const std::string &File) {
  std::ifstream In(File, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
  std::istringstream Header(Bytes);
  std::string Magic;
  int Width = 0, Height = 0, Max = 0;
  Header >> Magic >> Width >> Height >> Max;
  Header.get(); // the one white space before the pixels
  const std::size_t Size = std::size_t(Width) * Height * 3;
  // The stream test comes first, so tellg is used only after a good header. For "P6\n2 1\n255\n"
  // that is 11, leaving exactly 6 pixel bytes.
  if (!Header || Magic != "P6" || Max != 255 || Width <= 0 || Height <= 0 ||
      Bytes.size() - std::size_t(Header.tellg()) != Size)
    throw std::runtime_error(File + " is no 8-bit binary PPM file");
  TScreenshot Picture{Width, Height, std::vector<TColor>(std::size_t(Width) * Height)};
  const char *P = Bytes.data() + Header.tellg();
  for (TColor &C : Picture.Pixels) {
    // Red goes in the low byte; the casts keep bytes above 127 from turning negative where char is
    // signed.
    C = TColor{std::uint8_t(P[0])} | TColor{std::uint8_t(P[1])} << 8 | TColor{std::uint8_t(P[2])} << 16;
    P += 3;
  }
  return Picture;
}

// Two columns over five show 0, 0, 0, 1, 1.
TScreenshot StretchedByRule(const TScreenshot &Picture, int Width, int Height) {
  TScreenshot Stretched{Width, Height, std::vector<TColor>(std::size_t(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      Stretched.At(X, Y) = Picture.At(int(std::int64_t{X} * Picture.Width / Width),
                                      int(std::int64_t{Y} * Picture.Height / Height));
  return Stretched;
}
