/*
 * Compresses a flat-coloured image in memory with libjpeg and returns the finished file's bytes.
 * The calls depend on their order: the error handler comes before the compressor is created, the
 * colour space before the defaults derived from it, and the overrides after those defaults but
 * before compression starts.
 */
#include "JpegFixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<std::uint8_t> EncodeJpeg(const TJpegRecipe &Recipe) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Error{};
  Info.err = jpeg_std_error(&Error); // fixtures are well-formed; an error here is a broken test
  jpeg_create_compress(&Info);
  unsigned char *Buffer = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Buffer, &Size);

  Info.image_width = Recipe.Width;
  Info.image_height = Recipe.Height;
  Info.input_components = Recipe.Grayscale ? 1 : 3;
  Info.in_color_space = Recipe.Grayscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 95, TRUE);
  if (Recipe.Progressive)
    jpeg_simple_progression(&Info);
  // Sampling every component 1x1 keeps chroma at full resolution; grayscale is left out because it
  // has only one component.
  if (Recipe.FullChroma && !Recipe.Grayscale)
    for (int C = 0; C < 3; ++C)
      Info.comp_info[C].h_samp_factor = Info.comp_info[C].v_samp_factor = 1;

  jpeg_start_compress(&Info, TRUE);
  // One row serves for the whole image, since every line is the same.
  std::vector<std::uint8_t> Row(std::size_t(Recipe.Width) * Info.input_components);
  for (int X = 0; X < Recipe.Width; ++X) {
    if (Recipe.Grayscale) {
      Row[X] = Recipe.G;
    } else {
      Row[X * 3] = Recipe.R;
      Row[X * 3 + 1] = Recipe.G;
      Row[X * 3 + 2] = Recipe.B;
    }
  }
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Line = Row.data();
    jpeg_write_scanlines(&Info, &Line, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);

  // Buffer and Size are final only after jpeg_finish_compress; libjpeg leaves freeing the buffer
  // to the caller.
  std::vector<std::uint8_t> Result(Buffer, Buffer + Size);
  std::free(Buffer);
  return Result;
}
