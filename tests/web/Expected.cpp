// What a page should show, from the program's own drawing code and picture
// decoder, built with the same compiler and the same libjpeg as the pages
// but run by node. The page tests ask it:
//
//   node tamborel_expected.js picture <jpeg file>
//       the picture as the program decodes it: a line "<width> <height>",
//       then width x height RGB triples, row by row
//   node tamborel_expected.js writes <step|tick|across>...
//       the pixel writes of One Step clicks, animation ticks and the lines
//       of AcrossButtons.h, in that order from the program's start: one
//       line "X Y R G B" each
//
// The drawing code is tested on its own (tests/*Test.cpp); this is only the
// pages' reference, so that what they check is the way to the screen.

#include "AcrossButtons.h"
#include "RecordingCanvas.h"
#include "platform/TJPEGImage.h"
#include "render/SingleStep.h"
#include "scene/AnimationTick.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Picture(const char *File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<std::uint8_t> Data{std::istreambuf_iterator<char>(In), {}};
  if (Data.empty()) {
    std::fprintf(stderr, "cannot read %s\n", File);
    return 1;
  }
  TJPEGImage Image(Data);
  const std::vector<std::uint8_t> &Rgb = Image.Bitmap();
  std::printf("%d %d\n", Image.Width(), Image.Height());
  std::fwrite(Rgb.data(), 1, Rgb.size(), stdout);
  return 0;
}

int Writes(int Count, char **Operations) {
  TRecordingCanvas Canvas;
  for (int I = 0; I < Count; ++I) {
    const std::string Operation = Operations[I];
    if (Operation == "step")
      DrawSingleStep(Canvas);
    else if (Operation == "tick")
      DrawAnimationTick(Canvas);
    else if (Operation == "across")
      DrawAcrossButtons(Canvas);
    else {
      std::fprintf(stderr, "unknown operation %s: step, tick or across\n", Operations[I]);
      return 2;
    }
  }
  for (const TPixelWrite &W : Canvas.Writes)
    std::printf("%d %d %d %d %d\n", W.X, W.Y, RedOf(W.Color), GreenOf(W.Color), BlueOf(W.Color));
  return 0;
}

} // namespace

int main(int Argc, char **Argv) {
  const std::string Command = Argc > 1 ? Argv[1] : "";
  try {
    if (Command == "picture" && Argc == 3)
      return Picture(Argv[2]);
    if (Command == "writes")
      return Writes(Argc - 2, Argv + 2);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  std::fprintf(stderr, "usage: tamborel_expected picture <jpeg file> | writes <step|tick|across>...\n");
  return 2;
}
