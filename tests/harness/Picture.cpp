/*
 * Compares, cuts, searches, stretches and stores pictures held as row-by-row colour arrays. The
 * comparisons share one walk over the differing pixels and hand it a callback that says whether to
 * go on: the yes-or-no test stops at the first difference, while the count and the report run to
 * the end. Sizes are checked before that walk, because it indexes both pictures by the first one's
 * width and height. Decoded bytes and PPM files come in through the same RGB conversion.
 */
#include "Picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>

std::ostream &operator<<(std::ostream &Out, const TRect &R) {
  return Out << '(' << R.Left << ", " << R.Top << ") " << R.Width << " x " << R.Height;
}

TPicture PictureOfRgb(const unsigned char *Rgb, int Width, int Height) {
  TPicture Picture{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (TColor &C : Picture.Pixels) {
    // Red lands in the lowest byte and blue in the third: the bytes 0x12, 0x34, 0x56 become
    // 0x00563412.
    C = TColor{Rgb[0]} | TColor{Rgb[1]} << 8 | TColor{Rgb[2]} << 16;
    Rgb += 3;
  }
  return Picture;
}

// Area must lie inside Picture: At checks no bounds, and a column past the right edge would land
// in the next row.
TPicture Crop(const TPicture &Picture, const TRect &Area) {
  TPicture Part{Area.Width, Area.Height, {}};
  Part.Pixels.reserve(static_cast<std::size_t>(Area.Width) * Area.Height);
  for (int Y = Area.Top; Y < Area.Top + Area.Height; ++Y)
    for (int X = Area.Left; X < Area.Left + Area.Width; ++X)
      Part.Pixels.push_back(Picture.At(X, Y));
  return Part;
}

namespace {

bool InHoles(const std::vector<TRect> &Holes, int X, int Y) {
  return std::any_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); });
}

// Calls Found(X, Y) for each pixel where A and B (of one size) differ
// outside Holes, row by row, for as long as it returns true.
template <typename TFound>
void VisitDifferences(const TPicture &A, const TPicture &B, const std::vector<TRect> &Holes, TFound Found) {
  // The cheap colour test comes first, so the holes are searched just for pixels that differ, and
  // Found last, so it sees no masked pixel.
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if (A.At(X, Y) != B.At(X, Y) && !InHoles(Holes, X, Y) && !Found(X, Y))
        return;
}

bool SameSize(const TPicture &A, const TPicture &B) { return A.Width == B.Width && A.Height == B.Height; }

std::string Hex(TColor Color) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%06X", static_cast<unsigned>(Color));
  return Text;
}

} // namespace

bool SameOutside(const TPicture &A, const TPicture &B, const std::vector<TRect> &Holes) {
  if (!SameSize(A, B))
    return false;
  bool Same = true;
  // The assignment is also the value returned, so the first difference ends the walk.
  VisitDifferences(A, B, Holes, [&](int, int) { return Same = false; });
  return Same;
}

std::optional<std::pair<int, int>> FindPicture(const TPicture &Shot, const TPicture &Picture,
                                               const std::vector<TRect> &Holes) {
  // For a 90 x 60 picture these are (0, 0), (89, 0), (0, 59) and (30, 20). They spare a crop and a
  // full comparison at places where one of them already differs.
  const int Probes[][2] = {{0, 0}, {Picture.Width - 1, 0}, {0, Picture.Height - 1}, {Picture.Width / 3, Picture.Height / 3}};
  // A Picture larger than Shot gives no round of the loops, hence no place. Of several matches the
  // topmost wins, then the leftmost.
  for (int Y = 0; Y + Picture.Height <= Shot.Height; ++Y)
    for (int X = 0; X + Picture.Width <= Shot.Width; ++X) {
      bool Candidate = true;
      for (const auto &[Px, Py] : Probes)
        Candidate = Candidate && Shot.At(X + Px, Y + Py) == Picture.At(Px, Py);
      if (Candidate && SameOutside(Crop(Shot, {X, Y, Picture.Width, Picture.Height}), Picture, Holes))
        return std::make_pair(X, Y);
    }
  return std::nullopt;
}

std::size_t Differences(const TPicture &A, const TPicture &B, const std::vector<TRect> &Holes) {
  if (!SameSize(A, B))
    return std::max(A.Pixels.size(), B.Pixels.size());
  std::size_t Count = 0;
  VisitDifferences(A, B, Holes, [&](int, int) { return ++Count, true; });
  return Count;
}

std::string DescribeDifferences(const TPicture &Expected, const TPicture &Actual, const std::vector<TRect> &Holes) {
  if (!SameSize(Expected, Actual))
    return "expected a " + std::to_string(Expected.Width) + " x " + std::to_string(Expected.Height) +
           " picture, got " + std::to_string(Actual.Width) + " x " + std::to_string(Actual.Height);
  std::size_t Count = 0;
  std::ostringstream First;
  // Counting goes on after the eighth difference, so the total is complete though the list is cut
  // short.
  VisitDifferences(Expected, Actual, Holes, [&](int X, int Y) {
    if (++Count <= 8)
      First << "\n  (" << X << ", " << Y << "): expected " << Hex(Expected.At(X, Y)) << ", actual "
            << Hex(Actual.At(X, Y));
    return true;
  });
  if (Count == 0)
    return "";
  return std::to_string(Count) + " pixels differ (colours 0x00BBGGRR); the first:" + First.str();
}

TPicture StretchedByRule(const TPicture &Picture, int Width, int Height) {
  return StretchedByRule(Picture, Width, Height, {0, 0, Width, Height});
}

TPicture StretchedByRule(const TPicture &Picture, int Width, int Height, const TRect &Part) {
  TPicture Stretched{Part.Width, Part.Height, std::vector<TColor>(static_cast<std::size_t>(Part.Width) * Part.Height)};
  // Width and Height stay those of the whole target, with Part as an offset into it. Four columns
  // stretched to six show source columns 0, 0, 1, 2, 2, 3. The product is taken in 64 bits, as
  // 100000 * 50000 would overflow an int.
  for (int Y = 0; Y < Part.Height; ++Y)
    for (int X = 0; X < Part.Width; ++X)
      Stretched.At(X, Y) = Picture.At(static_cast<int>(std::int64_t{Part.Left + X} * Picture.Width / Width),
                                      static_cast<int>(std::int64_t{Part.Top + Y} * Picture.Height / Height));
  return Stretched;
}

std::optional<TPicture> ReadPpm(const std::filesystem::path &File) {
  std::ifstream In(File, std::ios::binary);
  std::string Magic;
  int Width = 0, Height = 0, Maximum = 0;
  const auto Field = [&](auto &Value) {
    // Comments run from '#' to the end of the line, between any two fields.
    while ((In >> std::ws).peek() == '#')
      In.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return static_cast<bool>(In >> Value);
  };
  // The fields are read in this order by short-circuit evaluation, and the sizes are known to be
  // positive before the buffer is sized from them.
  if (!Field(Magic) || Magic != "P6" || !Field(Width) || !Field(Height) || !Field(Maximum) || Maximum != 255 ||
      Width <= 0 || Height <= 0)
    return std::nullopt;
  // Exactly one character is dropped: skipping white space here would swallow first samples that
  // happen to be 0x20 or 0x0A.
  In.get(); // the one white-space character before the samples
  std::vector<unsigned char> Rgb(static_cast<std::size_t>(Width) * Height * 3);
  // Too few samples fail the read, and a single byte after the last one refuses the file too.
  if (!In.read(reinterpret_cast<char *>(Rgb.data()), static_cast<std::streamsize>(Rgb.size())) ||
      In.peek() != std::ifstream::traits_type::eof())
    return std::nullopt;
  return PictureOfRgb(Rgb.data(), Width, Height);
}

void WritePpm(const TPicture &Picture, const std::filesystem::path &File) {
  std::ofstream Out(File, std::ios::binary);
  Out << "P6\n" << Picture.Width << ' ' << Picture.Height << "\n255\n";
  for (const TColor C : Picture.Pixels) {
    const char Rgb[3] = {static_cast<char>(RedOf(C)), static_cast<char>(GreenOf(C)),
                         static_cast<char>(BlueOf(C))};
    Out.write(Rgb, 3);
  }
}
