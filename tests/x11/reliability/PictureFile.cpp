/*
 * Decodes a JPEG with libjpeg into packed RGB rows, then scales it to the asked size by
 * nearest-lower row and column. DecodeFile reads the whole file, sets up the decoder and hands the
 * steps that can fail to Decode. A fatal libjpeg error jumps back into Decode, which returns
 * false, and DecodeFile turns that into an exception. Decoded pictures stay in a static map keyed
 * by path.
 */
#include "PictureFile.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

struct TRgbPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
};

// libjpeg's own error exit ends the process: this one jumps back instead.
struct TJpegError {
  // Must stay the first member: JumpBack casts libjpeg's pointer to it back to the whole
  // TJpegError.
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
};

[[noreturn]] void JumpBack(j_common_ptr Info) {
  std::longjmp(reinterpret_cast<TJpegError *>(Info->err)->Return, 1);
}

void Quiet(j_common_ptr) {} // "Premature end of JPEG file" is what the truncated case is about

// The libjpeg calls, with nothing that has a destructor between setjmp and them.
bool Decode(jpeg_decompress_struct &Info, TJpegError &Error, const std::vector<unsigned char> &Data,
            TRgbPicture &Picture) {
  if (setjmp(Error.Return))
    return false;
  jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&Info, TRUE);
  // Set between the header and the start: jpeg_read_header fills in defaults that would overwrite
  // these, and jpeg_start_decompress acts on them.
  Info.out_color_space = JCS_RGB;
  Info.dct_method = JDCT_FLOAT;
  Picture.Width = static_cast<int>(Info.image_width);
  Picture.Height = static_cast<int>(Info.image_height);
  Picture.Rgb.resize(static_cast<std::size_t>(Picture.Width) * Picture.Height * 3);
  jpeg_start_decompress(&Info);
  while (Info.output_scanline < Info.output_height) {
    JSAMPROW Row = Picture.Rgb.data() + std::size_t{Info.output_scanline} * Picture.Width * 3;
    jpeg_read_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_decompress(&Info);
  return true;
}

TRgbPicture DecodeFile(const std::string &File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<unsigned char> Data{std::istreambuf_iterator<char>(In), {}};
  if (Data.empty())
    throw std::runtime_error("cannot read " + File);
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JumpBack;
  Error.Manager.output_message = Quiet;
  jpeg_create_decompress(&Info);
  TRgbPicture Picture;
  const bool Decoded = Decode(Info, Error, Data, Picture);
  // Reached after success and failure alike, before the throw, so libjpeg's memory is released
  // either way.
  jpeg_destroy_decompress(&Info);
  if (!Decoded)
    throw std::runtime_error("cannot decode " + File);
  return Picture;
}

} // namespace

TScreenshot StretchedPictureOf(const std::string &File, int Width, int Height) {
  static std::map<std::string, TRgbPicture> Decoded;
  // A file that fails to decode throws before anything is stored, so a later call tries it again.
  auto Found = Decoded.find(File);
  if (Found == Decoded.end())
    Found = Decoded.emplace(File, DecodeFile(File)).first;
  const TRgbPicture &Picture = Found->second;
  TScreenshot Shot{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y) {
    // 100 rows over 300: Y = 299 gives 29900 / 300 = row 99, the last.
    const int Sy = static_cast<int>(std::int64_t{Y} * Picture.Height / Height);
    for (int X = 0; X < Width; ++X) {
      const int Sx = static_cast<int>(std::int64_t{X} * Picture.Width / Width);
      const std::uint8_t *P = &Picture.Rgb[(static_cast<std::size_t>(Sy) * Picture.Width + Sx) * 3];
      Shot.At(X, Y) = TColor{P[0]} | TColor{P[1]} << 8 | TColor{P[2]} << 16;
    }
  }
  return Shot;
}
