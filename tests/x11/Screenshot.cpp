/*
 * Compares pictures pixel by pixel and computes the pictures the program should show. The
 * comparisons check sizes first, then share VisitDifferences, which skips the holes. Expected
 * drawings come from running the program's own drawing code on a recording canvas; WithWrites lays
 * the recorded pixels over a background, TickFrames does so for a cycle of ticks, and FrameShown
 * and NearestFrame look a screenshot up among the results. The drawing phases are global state,
 * set before each recording and not restored.
 */
#include "Screenshot.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include "platform/TJPEGImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

std::ostream &operator<<(std::ostream &Out, const TRect &R) {
  return Out << '(' << R.Left << ", " << R.Top << ") " << R.Width << " x " << R.Height;
}

// Pixel (0, 0) of the result is (Area.Left, Area.Top) of Shot. Area is not clipped here, so it has
// to lie within Shot.
TScreenshot Crop(const TScreenshot &Shot, const TRect &Area) {
  TScreenshot Part{Area.Width, Area.Height, {}};
  Part.Pixels.reserve(static_cast<std::size_t>(Area.Width) * Area.Height);
  for (int Y = Area.Top; Y < Area.Top + Area.Height; ++Y)
    for (int X = Area.Left; X < Area.Left + Area.Width; ++X)
      Part.Pixels.push_back(Shot.At(X, Y));
  return Part;
}

namespace {

bool InHoles(const std::vector<TRect> &Holes, int X, int Y) {
  return std::any_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); });
}

// Calls Found(X, Y) for each pixel where A and B (of one size) differ
// outside Holes, row by row, for as long as it returns true.
template <typename TFound>
void VisitDifferences(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes, TFound Found) {
  // The loops run over A's size and read B at the same places, hence the need for equal sizes.
  // Holes are searched just for pixels that differ, which keeps the common case of equal pixels
  // cheap.
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if (A.At(X, Y) != B.At(X, Y) && !InHoles(Holes, X, Y) && !Found(X, Y))
        return;
}

bool SameSize(const TScreenshot &A, const TScreenshot &B) { return A.Width == B.Width && A.Height == B.Height; }

std::string Hex(TColor Color) {
  char Text[16];
  // Six digits are a minimum, not a limit; even eight with the prefix and terminator fit in Text.
  // Red is the low byte, so pure red reads 0x0000FF.
  std::snprintf(Text, sizeof Text, "0x%06X", static_cast<unsigned>(Color));
  return Text;
}

} // namespace

bool SameOutside(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  if (!SameSize(A, B))
    return false;
  bool Same = true;
  // The assignment's value, false, is also the lambda's result, so the visit stops at the first
  // difference.
  VisitDifferences(A, B, Holes, [&](int, int) { return Same = false; });
  return Same;
}

std::size_t Differences(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  // Different sizes count as every pixel of the larger picture, holes included: 100 x 100 against
  // 90 x 90 gives 10000.
  if (!SameSize(A, B))
    return std::max(A.Pixels.size(), B.Pixels.size());
  std::size_t Count = 0;
  // The comma makes the lambda return true, so the visit goes on to the end and counts everything.
  VisitDifferences(A, B, Holes, [&](int, int) { return ++Count, true; });
  return Count;
}

std::string DescribeDifferences(const TScreenshot &Expected, const TScreenshot &Actual,
                                const std::vector<TRect> &Holes) {
  if (!SameSize(Expected, Actual))
    return "expected a " + std::to_string(Expected.Width) + " x " + std::to_string(Expected.Height) +
           " picture, got " + std::to_string(Actual.Width) + " x " + std::to_string(Actual.Height);
  std::size_t Count = 0;
  std::ostringstream First;
  VisitDifferences(Expected, Actual, Holes, [&](int X, int Y) {
    // Counting continues past the eighth difference; just the listing stops there, so the total in
    // the message is the full one.
    if (++Count <= 8)
      First << "\n  (" << X << ", " << Y << "): expected " << Hex(Expected.At(X, Y)) << ", actual "
            << Hex(Actual.At(X, Y));
    return true;
  });
  if (Count == 0)
    return "";
  return std::to_string(Count) + " pixels differ (colours 0x00BBGGRR); the first:" + First.str();
}

TScreenshot WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes) {
  // Writes are applied in order, so a later one to the same pixel wins, as on a screen. Those
  // beyond the edges are dropped (X = 526 in a picture 526 wide), as are those in a hole. Base is
  // a copy, so the caller's picture stays as it was.
  for (const TPixelWrite &W : Writes)
    if (W.X >= 0 && W.X < Base.Width && W.Y >= 0 && W.Y < Base.Height &&
        std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(W.X, W.Y); }))
      Base.At(W.X, W.Y) = W.Color;
  return Base;
}

void WritePpm(const TScreenshot &Shot, const std::filesystem::path &File) {
  // Binary mode keeps bytes that equal a newline from being translated on systems that do so,
  // which would shift the pixels after them.
  std::ofstream Out(File, std::ios::binary);
  Out << "P6\n" << Shot.Width << ' ' << Shot.Height << "\n255\n";
  for (const TColor C : Shot.Pixels) {
    const char Rgb[3] = {static_cast<char>(RedOf(C)), static_cast<char>(GreenOf(C)),
                         static_cast<char>(BlueOf(C))};
    Out.write(Rgb, 3);
  }
}

std::vector<TPixelWrite> OneStepWrites(int Click) {
  TRecordingCanvas Canvas;
  // The phase repeats every 32 clicks, so click 33 gives the same writes as click 1. Click counts
  // from 0.
  StepPhase = Click % 32;
  DrawSingleStep(Canvas);
  return Canvas.Writes;
}

std::vector<TPixelWrite> TickWrites(int N) {
  TRecordingCanvas Canvas;
  // The emblem's phase advances by 2 a tick and the octagon's by 4: tick 5 draws them at 10 and
  // 20, and at tick 16 both are back at 0. The octagon is recorded second, so its pixels win where
  // the two overlap.
  SetDashPhase(2 * N % 32);
  DrawEmblem(Canvas);
  SetDashPhase(4 * N % 32);
  DrawOctagon(Canvas, 265, 194, 180);
  return Canvas.Writes;
}

std::vector<TScreenshot> TickFrames(const TScreenshot &Base, const std::vector<TRect> &Holes) {
  std::vector<TScreenshot> Frames;
  // Each frame is Base plus the writes of a single tick, not the sum of the ticks before it.
  for (int N = 0; N < TickCycle; ++N)
    Frames.push_back(WithWrites(Base, TickWrites(N), Holes));
  return Frames;
}

std::optional<int> FrameShown(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                              const std::vector<TRect> &Holes) {
  // If several frames match outside the holes, the lowest number is returned.
  for (int N = 0; N < static_cast<int>(Frames.size()); ++N)
    if (SameOutside(Frames[N], Shot, Holes))
      return N;
  return std::nullopt;
}

TNearestFrame NearestFrame(const std::vector<TScreenshot> &Frames, const TScreenshot &Shot,
                           const std::vector<TRect> &Holes) {
  // Frames must not be empty: at(0) throws std::out_of_range then. The strict comparison below
  // keeps the earlier frame on a tie.
  TNearestFrame Nearest{0, Differences(Frames.at(0), Shot, Holes)};
  for (int N = 1; N < static_cast<int>(Frames.size()); ++N)
    if (const std::size_t Count = Differences(Frames[N], Shot, Holes); Count < Nearest.Differences)
      Nearest = {N, Count};
  return Nearest;
}

TScreenshot StretchedPictureOf(const std::string &File, int Width, int Height) {
  // Decoded by the program's own decoder (its output is checked against
  // libjpeg's encoder in the platform tests), once per file. What this
  // checks is the rest of the way to the screen: stretch and transport.
  static std::map<std::string, TJPEGImage> Pictures;
  // The encoded bytes are kept as long as the decoded pictures. Adding files to a std::map does
  // not move its elements, so references to earlier ones stay valid.
  static std::map<std::string, std::vector<std::uint8_t>> Files;
  auto Found = Pictures.find(File);
  if (Found == Pictures.end()) {
    std::ifstream In(File, std::ios::binary);
    std::vector<std::uint8_t> &Data = Files[File];
    Data.assign(std::istreambuf_iterator<char>(In), {});
    // An unreadable file ends up here as no data. Nothing has been added to Pictures yet, so a
    // later call tries to read it again.
    if (Data.empty())
      throw std::runtime_error("cannot read " + File);
    Found = Pictures.emplace(File, TJPEGImage(Data)).first;
  }
  TJPEGImage &Picture = Found->second;
  const std::vector<std::uint8_t> &Rgb = Picture.Bitmap();
  const int Pw = Picture.Width(), Ph = Picture.Height();
  // Nearest neighbour, dropping or repeating whole rows and columns.
  TScreenshot Shot{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y) {
    // Rounds down, so the source row stays below Ph: 4 rows stretched to 6 are taken as 0, 0, 1,
    // 2, 2, 3. The 64-bit product cannot overflow for int sizes.
    const int Sy = static_cast<int>(std::int64_t{Y} * Ph / Height);
    for (int X = 0; X < Width; ++X) {
      const int Sx = static_cast<int>(std::int64_t{X} * Pw / Width);
      const std::uint8_t *P = &Rgb[(static_cast<std::size_t>(Sy) * Pw + Sx) * 3];
      // The decoder's bytes are red, green, blue, and red goes into the low byte: 0x12, 0x34, 0x56
      // become 0x563412.
      Shot.At(X, Y) = TColor{P[0]} | TColor{P[1]} << 8 | TColor{P[2]} << 16;
    }
  }
  return Shot;
}

TScreenshot StretchedPicture(int Width, int Height) {
  return StretchedPictureOf(TAMBOREL_BACKGROUND_FILE, Width, Height);
}
