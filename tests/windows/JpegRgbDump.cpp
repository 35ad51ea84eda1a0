// jpeg_rgb_dump: decodes a JPEG the way the program does (RGB out, float
// inverse DCT) and writes the raw pixels, so that the decoders of two builds
// (Linux and Windows, under Wine) can be compared byte for byte.
//
//   jpeg_rgb_dump <in.jpg> <out.rgb>
//
// out.rgb holds width * height * 3 bytes, rows top down, R G B per pixel;
// standard output gets one line "<width> <height>". Exit status 1 on any
// error, with libjpeg's message on standard error.
#include <cstdio>
#include <vector>

#include <jpeglib.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jpeg_rgb_dump <in.jpg> <out.rgb>\n");
    return 1;
  }
  std::FILE *In = std::fopen(argv[1], "rb");
  if (!In) {
    std::fprintf(stderr, "jpeg_rgb_dump: cannot open %s\n", argv[1]);
    return 1;
  }
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Error{};
  Info.err = jpeg_std_error(&Error); // its error exit ends the process: fine here
  jpeg_create_decompress(&Info);
  jpeg_stdio_src(&Info, In);
  jpeg_read_header(&Info, TRUE);
  Info.out_color_space = JCS_RGB;
  Info.dct_method = JDCT_FLOAT;
  jpeg_start_decompress(&Info);
  const std::size_t Stride = std::size_t{Info.output_width} * 3;
  std::vector<unsigned char> Rgb(Stride * Info.output_height);
  while (Info.output_scanline < Info.output_height) {
    JSAMPROW Row = Rgb.data() + Info.output_scanline * Stride;
    jpeg_read_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_decompress(&Info);
  std::printf("%u %u\n", Info.output_width, Info.output_height);
  jpeg_destroy_decompress(&Info);
  std::fclose(In);

  std::FILE *Out = std::fopen(argv[2], "wb");
  if (!Out || std::fwrite(Rgb.data(), 1, Rgb.size(), Out) != Rgb.size() || std::fclose(Out) != 0) {
    std::fprintf(stderr, "jpeg_rgb_dump: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
