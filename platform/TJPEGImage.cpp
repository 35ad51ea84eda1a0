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

// Runs Work, a piece of libjpeg work; false when libjpeg reported an error.
// Work must keep nothing with a destructor on its frame: the error jumps
// straight back here.
template <class TWork> bool Guarded(TJpegError &Error, TWork &&Work) {
  if (setjmp(Error.Return))
    return false;
  Work();
  return true;
}

// A decompressor reading the bytes, destroyed on every way out.
class TDecompressor {
public:
  explicit TDecompressor(std::span<const std::uint8_t> Data) {
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = JumpBack;
    Error.Manager.output_message = Quiet;
    if (!Guarded(Error, [this] { jpeg_create_decompress(&Info); }))
      throw Exception(Error.Message);
    // An empty buffer is an error at once, before any header is read.
    Run([&] { jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size())); });
  }
  ~TDecompressor() {
    if (!Destroyed)
      jpeg_destroy_decompress(&Info);
  }
  TDecompressor(const TDecompressor &) = delete;
  TDecompressor &operator=(const TDecompressor &) = delete;

  // Runs Work, throwing the decoder's message if it fails.
  template <class TWork> void Run(TWork &&Work) {
    if (!Guarded(Error, Work)) {
      jpeg_destroy_decompress(&Info); // the constructor may be the caller: no destructor then
      Destroyed = true;
      throw Exception(Error.Message);
    }
  }

  jpeg_decompress_struct Info{};

private:
  TJpegError Error{};
  bool Destroyed = false;
};

} // namespace

TJPEGImage::TJPEGImage(std::span<const std::uint8_t> Data) : FData(Data) {
  TDecompressor D(FData);
  D.Run([&] { jpeg_read_header(&D.Info, TRUE); });
  FWidth = static_cast<int>(D.Info.image_width);
  FHeight = static_cast<int>(D.Info.image_height);
}

const std::vector<std::uint8_t> &TJPEGImage::Bitmap() {
  if (FDecoded)
    return FBitmap;
  FDecoded = true; // a failure is final too
  TDecompressor D(FData);
  std::vector<std::uint8_t> Rgb(std::size_t(FWidth) * FHeight * 3);
  D.Run([&] {
    jpeg_read_header(&D.Info, TRUE);
    D.Info.out_color_space = JCS_RGB;
    D.Info.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&D.Info);
    const std::size_t Stride = std::size_t{D.Info.output_width} * 3;
    while (D.Info.output_scanline < D.Info.output_height) {
      JSAMPROW Row = Rgb.data() + D.Info.output_scanline * Stride;
      jpeg_read_scanlines(&D.Info, &Row, 1);
    }
    jpeg_finish_decompress(&D.Info);
  });
  FBitmap = std::move(Rgb);
  return FBitmap;
}
