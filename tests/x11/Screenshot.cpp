#include "Screenshot.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include <jpeglib.h>

std::ostream &operator<<(std::ostream &Out, const TRect &R) {
  return Out << '(' << R.Left << ", " << R.Top << ") " << R.Width << " x " << R.Height;
}

TScreenshot Crop(const TScreenshot &Shot, const TRect &Area) {
  TScreenshot Part{Area.Width, Area.Height, {}};
  Part.Pixels.reserve(static_cast<std::size_t>(Area.Width) * Area.Height);
  for (int Y = Area.Top; Y < Area.Top + Area.Height; ++Y)
    for (int X = Area.Left; X < Area.Left + Area.Width; ++X)
      Part.Pixels.push_back(Shot.At(X, Y));
  return Part;
}

bool SameOutside(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  if (A.Width != B.Width || A.Height != B.Height)
    return false;
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if (A.At(X, Y) != B.At(X, Y) &&
          std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); }))
        return false;
  return true;
}

TScreenshot WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes) {
  for (const TPixelWrite &W : Writes)
    if (W.X >= 0 && W.X < Base.Width && W.Y >= 0 && W.Y < Base.Height &&
        std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(W.X, W.Y); }))
      Base.At(W.X, W.Y) = W.Color;
  return Base;
}

void WritePpm(const TScreenshot &Shot, const std::filesystem::path &File) {
  std::ofstream Out(File, std::ios::binary);
  Out << "P6\n" << Shot.Width << ' ' << Shot.Height << "\n255\n";
  for (const TColor C : Shot.Pixels) {
    const char Rgb[3] = {static_cast<char>(GetRValue(C)), static_cast<char>(GetGValue(C)),
                         static_cast<char>(GetBValue(C))};
    Out.write(Rgb, 3);
  }
}

std::vector<TPixelWrite> OneStepWrites(int Click) {
  TRecordingCanvas Canvas;
  StepPhase = Click % 32;
  DrawSingleStep(Canvas);
  return Canvas.Writes;
}

std::vector<TPixelWrite> TickWrites(int N) {
  TRecordingCanvas Canvas;
  SetDashPhase(2 * N % 32);
  DrawEmblem(Canvas);
  SetDashPhase(4 * N % 32);
  DrawOctagon(Canvas, 265, 194, 180);
  return Canvas.Writes;
}

namespace {

struct TRgbPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
};

// libjpeg's default error exit ends the process; this one jumps back to the
// decode, which then reports the failure.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
};

[[noreturn]] void JumpBack(j_common_ptr Info) {
  std::longjmp(reinterpret_cast<TJpegError *>(Info->err)->Return, 1);
}

// Fills Picture (already sized from the header) from Info. Nothing with a
// destructor may live here, between setjmp and the calls it guards.
bool DecodeRows(jpeg_decompress_struct &Info, TJpegError &Error, TRgbPicture &Picture) {
  if (setjmp(Error.Return))
    return false;
  jpeg_start_decompress(&Info);
  while (Info.output_scanline < Info.output_height) {
    JSAMPROW Row = Picture.Rgb.data() + std::size_t{Info.output_scanline} * Picture.Width * 3;
    jpeg_read_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_decompress(&Info);
  return true;
}

bool ReadHeader(jpeg_decompress_struct &Info, TJpegError &Error) {
  if (setjmp(Error.Return))
    return false;
  jpeg_read_header(&Info, TRUE);
  return true;
}

TRgbPicture DecodePicture(const char *File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<unsigned char> Data{std::istreambuf_iterator<char>(In), {}};
  if (Data.empty())
    throw std::runtime_error(std::string("cannot read ") + File);

  jpeg_decompress_struct Info{};
  TJpegError Error{};
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JumpBack;
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
  TRgbPicture Picture;
  bool Decoded = ReadHeader(Info, Error);
  if (Decoded) {
    Info.out_color_space = JCS_RGB;
    // The window shows the photograph through the floating-point inverse DCT;
    // the default integer one differs from it by one level here and there.
    Info.dct_method = JDCT_FLOAT;
    Picture.Width = static_cast<int>(Info.image_width);
    Picture.Height = static_cast<int>(Info.image_height);
    Picture.Rgb.resize(static_cast<std::size_t>(Picture.Width) * Picture.Height * 3);
    Decoded = DecodeRows(Info, Error, Picture);
  }
  jpeg_destroy_decompress(&Info);
  if (!Decoded)
    throw std::runtime_error(std::string("cannot decode ") + File);
  return Picture;
}

} // namespace

TScreenshot StretchedPicture(int Width, int Height) {
  static const TRgbPicture Picture = DecodePicture(TAMBOREL_BACKGROUND_FILE);
  // Nearest neighbour, dropping or repeating whole rows and columns.
  TScreenshot Shot{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y) {
    const int Sy = static_cast<int>(std::int64_t{Y} * Picture.Height / Height);
    for (int X = 0; X < Width; ++X) {
      const int Sx = static_cast<int>(std::int64_t{X} * Picture.Width / Width);
      const std::uint8_t *P = &Picture.Rgb[(static_cast<std::size_t>(Sy) * Picture.Width + Sx) * 3];
      Shot.At(X, Y) = TColor{P[0]} | TColor{P[1]} << 8 | TColor{P[2]} << 16;
    }
  }
  return Shot;
}
