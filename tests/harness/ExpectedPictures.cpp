/*
 * Computes the pictures the tests expect by running the program's drawing code on a recording
 * canvas and laying the recorded pixels over a base picture. The drawing's phase is state outside
 * the canvas, so it is set just before each draw. Holes are rectangles left out of both the writes
 * and the comparisons. A screenshot is then matched with the ticks' frames, exactly or by the
 * fewest differences.
 */
#include "ExpectedPictures.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include "platform/TJPEGImage.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

TPicture WithWrites(TPicture Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes) {
  // Writes go on in the order drawn, so the later one wins on a shared pixel; those off the
  // picture are dropped.
  for (const TPixelWrite &W : Writes)
    if (W.X >= 0 && W.X < Base.Width && W.Y >= 0 && W.Y < Base.Height &&
        std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(W.X, W.Y); }))
      Base.At(W.X, W.Y) = W.Color;
  return Base;
}

std::vector<TPixelWrite> OneStepWrites(int Click) {
  TRecordingCanvas Canvas;
  StepPhase = Click % 32;
  DrawSingleStep(Canvas);
  return Canvas.Writes;
}

std::vector<TPixelWrite> TickWrites(int N) {
  TRecordingCanvas Canvas;
  // The phase is set anew between the two shapes, as the octagon's moves twice as fast: N = 15
  // gives 30 and 28, N = 16 gives 0 and 0, as N = 0 does.
  SetDashPhase(2 * N % 32);
  DrawEmblem(Canvas);
  SetDashPhase(4 * N % 32);
  DrawOctagon(Canvas, 265, 194, 180);
  return Canvas.Writes;
}

std::vector<TPicture> TickFrames(const TPicture &Base, const std::vector<TRect> &Holes) {
  std::vector<TPicture> Frames;
  for (int N = 0; N < TickCycle; ++N)
    Frames.push_back(WithWrites(Base, TickWrites(N), Holes));
  return Frames;
}

std::optional<int> FrameShown(const std::vector<TPicture> &Frames, const TPicture &Shot,
                              const std::vector<TRect> &Holes) {
  for (int N = 0; N < static_cast<int>(Frames.size()); ++N)
    if (SameOutside(Frames[N], Shot, Holes))
      return N;
  return std::nullopt;
}

TNearestFrame NearestFrame(const std::vector<TPicture> &Frames, const TPicture &Shot,
                           const std::vector<TRect> &Holes) {
  // at() throws when Frames is empty. Only a smaller count replaces the nearest, so a tie keeps
  // the earlier frame.
  TNearestFrame Nearest{0, Differences(Frames.at(0), Shot, Holes)};
  for (int N = 1; N < static_cast<int>(Frames.size()); ++N)
    if (const std::size_t Count = Differences(Frames[N], Shot, Holes); Count < Nearest.Differences)
      Nearest = {N, Count};
  return Nearest;
}

TPicture StretchedPictureOf(const std::string &File, int Width, int Height) {
  return StretchedPictureOf(File, Width, Height, {0, 0, Width, Height});
}

TPicture StretchedPictureOf(const std::string &File, int Width, int Height, const TRect &Part) {
  // Decoded by the program's own decoder (its output is checked against
  // djpeg's in the platform tests), once per file. What this checks is the
  // rest of the way to the screen: stretch and transport.
  static std::map<std::string, TPicture> Pictures;
  auto Found = Pictures.find(File);
  if (Found == Pictures.end()) {
    std::ifstream In(File, std::ios::binary);
    const std::vector<std::uint8_t> Data{std::istreambuf_iterator<char>(In), {}};
    // A file that cannot be opened gives no bytes, just as an empty one does, so both end here,
    // before the decoder.
    if (Data.empty())
      throw std::runtime_error("cannot read " + File);
    TJPEGImage Image(Data);
    Found = Pictures.emplace(File, PictureOfRgb(Image.Bitmap().data(), Image.Width(), Image.Height())).first;
  }
  return StretchedByRule(Found->second, Width, Height, Part);
}

TPicture StretchedPicture(int Width, int Height) {
  return StretchedPictureOf(TAMBOREL_BACKGROUND_FILE, Width, Height);
}

TPicture StretchedPicture(int Width, int Height, const TRect &Part) {
  return StretchedPictureOf(TAMBOREL_BACKGROUND_FILE, Width, Height, Part);
}
