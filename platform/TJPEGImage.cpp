#include "TJPEGImage.h"

#include "Exception.h"

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg's own error exit ends the process. Ours jumps back to the call that
// started the work, which throws from C++ code. Nothing with a destructor may
// live between setjmp and the libjpeg calls it guards.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpBack(j_common_ptr Info) {
  auto *Error = reinterpret_cast<TJpegError *>(Info->err);
  Info->err->format_message(Info, Error->Message);
  std::longjmp(Error->Return, 1);
}

void Quiet(j_common_ptr) {} // warnings (a file cut short) go nowhere: we print nothing

// A decompressor over the bytes, destroyed on every way out.
class TDecompressor {
public:
  explicit TDecompressor(std::span<const std::uint8_t> Data) {
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = JumpBack;
    Error.Manager.output_message = Quiet;
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
  }
  ~TDecompressor() { jpeg_destroy_decompress(&Info); }
  TDecompressor(const TDecompressor &) = delete;
  TDecompressor &operator=(const TDecompressor &) = delete;

  [[noreturn]] void Fail() const { throw Exception(Error.Message); }

  jpeg_decompress_struct Info{};
  TJpegError Error{};
};

bool ReadHeader(TDecompressor &D) {
  if (setjmp(D.Error.Return))
    return false;
  jpeg_read_header(&D.Info, TRUE);
  return true;
}

bool Decode(TDecompressor &D, std::uint8_t *Rgb) {
  if (setjmp(D.Error.Return))
    return false;
  jpeg_read_header(&D.Info, TRUE);
  D.Info.out_color_space = JCS_RGB;
  D.Info.dct_method = JDCT_FLOAT;
  jpeg_start_decompress(&D.Info);
  const std::size_t Stride = std::size_t{D.Info.output_width} * 3;
  while (D.Info.output_scanline < D.Info.output_height) {
    JSAMPROW Row = Rgb + D.Info.output_scanline * Stride;
    jpeg_read_scanlines(&D.Info, &Row, 1);
  }
  jpeg_finish_decompress(&D.Info);
  return true;
}

} // namespace

TJPEGImage::TJPEGImage(std::span<const std::uint8_t> Data) : FData(Data) {
  TDecompressor D(FData);
  if (!ReadHeader(D))
    D.Fail();
  FWidth = static_cast<int>(D.Info.image_width);
  FHeight = static_cast<int>(D.Info.image_height);
}

const std::vector<std::uint8_t> &TJPEGImage::Bitmap() {
  if (FDecoded)
    return FBitmap;
  FDecoded = true;
  FBitmap.assign(std::size_t(FWidth) * FHeight * 3, 0);
  TDecompressor D(FData);
  if (!Decode(D, FBitmap.data())) {
    FBitmap.clear();
    D.Fail();
  }
  return FBitmap;
}
