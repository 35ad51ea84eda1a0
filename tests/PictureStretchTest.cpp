// What a picture control shows over any part of it, on every window system:
// a tiny picture stretched, shrunk or at its own size in a control of
// another size, and the form's colour where the picture does not reach.
// The expected pixels are written out as letters: each of the picture's
// pixels is one letter, '.' is the form's colour.

#include "platform/Stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr TColor FormColour = 0x00C0C0C0;
constexpr std::uint32_t Unwritten = 0xDEADBEEF;

// The picture, row by row: a letter per pixel, as its red sample; green and
// blue mark it as a picture's pixel.
std::vector<std::uint8_t> PictureOf(const std::vector<std::string> &Rows) {
  std::vector<std::uint8_t> Rgb;
  for (const std::string &Row : Rows)
    for (const char Letter : Row)
      Rgb.insert(Rgb.end(), {static_cast<std::uint8_t>(Letter), 1, 2});
  return Rgb;
}

// A device pixel that keeps the three samples apart: 0x00BBGGRR.
std::uint32_t Device(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return std::uint32_t{R} | std::uint32_t{G} << 8 | std::uint32_t{B} << 16;
}

char LetterOf(std::uint32_t Pixel) {
  if (Pixel == FormColour)
    return '.';
  if (Pixel == Unwritten)
    return '?';
  if ((Pixel >> 8) == 0x0201)
    return static_cast<char>(Pixel & 0xFF);
  return '!';
}

struct TCase {
  const char *Name;
  std::vector<std::string> Picture; // empty: no picture
  int Width, Height;                // the control's
  bool Stretch;
  TArea Clip; // asked for, in the control
  TArea Filled;                      // what is left of it
  std::vector<std::string> Expected; // the filled part's pixels
};

const std::vector<std::string> Abcd = {"ab", "cd"};
const std::vector<std::string> Nine = {"abc", "def", "ghi"};

const TCase Cases[] = {
    {"stretched larger: every row and column repeated by the rule",
     Abcd, 4, 3, true, {0, 0, 4, 3}, {0, 0, 4, 3}, {"aabb", "aabb", "ccdd"}},
    {"stretched smaller: rows and columns dropped",
     Nine, 2, 2, true, {0, 0, 2, 2}, {0, 0, 2, 2}, {"ab", "de"}},
    {"stretched to other sizes each way",
     Nine, 5, 2, true, {0, 0, 5, 2}, {0, 0, 5, 2}, {"aabbc", "ddeef"}},
    {"unstretched, smaller than the control: the form's colour past it",
     Abcd, 3, 4, false, {0, 0, 3, 4}, {0, 0, 3, 4}, {"ab.", "cd.", "...", "..."}},
    {"unstretched, larger than the control: cut at the control's edges",
     Nine, 2, 2, false, {0, 0, 2, 2}, {0, 0, 2, 2}, {"ab", "de"}},
    {"unstretched, wider but shorter than the control",
     Nine, 2, 4, false, {0, 0, 2, 4}, {0, 0, 2, 4}, {"ab", "de", "gh", ".."}},
    {"a clip inside the control: its own part of the stretch",
     Abcd, 4, 4, true, {1, 1, 2, 2}, {1, 1, 2, 2}, {"ab", "cd"}},
    {"a clip across the picture's edge, unstretched",
     Abcd, 4, 4, false, {1, 1, 3, 2}, {1, 1, 3, 2}, {"d..", "..."}},
    {"a clip wholly past the picture",
     Abcd, 4, 4, false, {2, 2, 2, 2}, {2, 2, 2, 2}, {"..", ".."}},
    {"a clip partly outside the control: cut to it",
     Abcd, 2, 2, true, {-1, 1, 5, 5}, {0, 1, 2, 1}, {"cd"}},
    {"a clip outside the control: nothing",
     Abcd, 2, 2, true, {2, 0, 3, 3}, {0, 0, 0, 0}, {}},
    {"no picture, stretched: the form's colour",
     {}, 3, 2, true, {0, 0, 3, 2}, {0, 0, 3, 2}, {"...", "..."}},
    {"no picture, unstretched",
     {}, 2, 2, false, {0, 1, 2, 1}, {0, 1, 2, 1}, {".."}},
};

// The filled rows read as letters, from a buffer of Stride pixels a row with
// a margin of one unwritten pixel each side.
std::vector<std::string> Letters(const std::vector<std::uint32_t> &Buffer, int Width, int Height, int Stride) {
  std::vector<std::string> Rows;
  for (int Y = 0; Y < Height; ++Y) {
    std::string Row;
    for (int X = 0; X < Width; ++X)
      Row += LetterOf(Buffer[std::size_t(Y) * Stride + 1 + X]);
    Rows.push_back(Row);
  }
  return Rows;
}

TEST(PictureStretchTest, ShowsThePictureByTheRuleAndTheFormsColourPastIt) {
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<std::uint8_t> Rgb = PictureOf(C.Picture);
    const TPictureRows Picture = C.Picture.empty()
                                     ? TPictureRows{}
                                     : TPictureRows{Rgb.data(), int(C.Picture[0].size()), int(C.Picture.size())};
    const TStretchedPicture Stretched(Picture, C.Width, C.Height, C.Stretch, C.Clip, FormColour);
    const TArea &F = Stretched.Clip();
    EXPECT_EQ((std::vector<int>{F.Left, F.Top, F.Width, F.Height}),
              (std::vector<int>{C.Filled.Left, C.Filled.Top, C.Filled.Width, C.Filled.Height}));
    if (F.Empty())
      continue;
    // Rows Stride pixels apart, with unwritten pixels around each: the fill
    // keeps to its rows' width.
    const int Stride = F.Width + 2;
    std::vector<std::uint32_t> Whole(std::size_t(Stride) * F.Height, Unwritten);
    Stretched.Fill(0, F.Height, Device, Whole.data() + 1, std::size_t(Stride));
    EXPECT_EQ(Letters(Whole, F.Width, F.Height, Stride), C.Expected) << "filled at once";
    for (std::size_t I = 0; I < Whole.size(); I += Stride) {
      EXPECT_EQ(Whole[I], Unwritten) << "left of row " << I / Stride;
      EXPECT_EQ(Whole[I + Stride - 1], Unwritten) << "right of row " << I / Stride;
    }
    // A strip of rows at a time, as a window system sends them.
    std::vector<std::uint32_t> Strips(Whole.size(), Unwritten);
    for (int Y = 0; Y < F.Height; ++Y)
      Stretched.Fill(Y, 1, Device, Strips.data() + std::size_t(Y) * Stride + 1, std::size_t(Stride));
    EXPECT_EQ(Letters(Strips, F.Width, F.Height, Stride), C.Expected) << "filled a row at a time";
  }
}

} // namespace
