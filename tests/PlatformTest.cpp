// The parts of our platform layer that need no display: the JPEG picture
// and how it is stretched, the message box's text and the application's
// title.

#include "JpegFixtures.h"
#include "Picture.h"

#include "platform/Exception.h"
#include "platform/Stretch.h"
#include "platform/TApplication.h"
#include "platform/TJPEGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern const char *const *const ApplicationIcon = nullptr;

namespace {

std::vector<std::uint8_t> ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

const std::vector<std::uint8_t> &Photograph() {
  static const std::vector<std::uint8_t> Bytes = ReadFile(TAMBOREL_SOURCE_DIR "/app/background.jpg");
  return Bytes;
}

// The message libjpeg gives for Data, or "" when it decodes.
std::string DecodeError(std::span<const std::uint8_t> Data) {
  try {
    TJPEGImage Image(Data);
    Image.Bitmap();
    return "";
  } catch (const Exception &E) {
    return E.Message();
  }
}

TEST(TJPEGImageTest, ReadsThePhotographsHeaderThenDecodesItOnce) {
  ASSERT_FALSE(Photograph().empty());
  TJPEGImage Image(Photograph());
  EXPECT_EQ(Image.Width(), 550);
  EXPECT_EQ(Image.Height(), 455);
  const std::vector<std::uint8_t> &Pixels = Image.Bitmap();
  EXPECT_EQ(Pixels.size(), 550u * 455u * 3u);
  EXPECT_EQ(&Image.Bitmap(), &Pixels) << "the decoded picture is kept";
}

// The decoder's pixels are libjpeg-turbo's own djpeg's with the floating-point
// inverse DCT, byte for byte: the photograph (4:2:0, its colour samples
// upsampled) and a picture with a colour of its own in each corner (4:4:4),
// which shows the rows and columns are in their places.
TEST(TJPEGImageTest, DecodesAsDjpegDoesWithTheFloatDct) {
  const struct {
    const char *Jpeg, *Decoded;
  } Cases[] = {
      {TAMBOREL_SOURCE_DIR "/app/background.jpg", TAMBOREL_REFERENCE_DIR "/background.ppm"},
      {TAMBOREL_REFERENCE_DIR "/corners.jpg", TAMBOREL_REFERENCE_DIR "/corners.ppm"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Jpeg);
    const std::vector<std::uint8_t> File = ReadFile(C.Jpeg);
    const std::optional<TPicture> Reference = ReadPpm(C.Decoded);
    ASSERT_TRUE(Reference) << "no PPM in " << C.Decoded;
    TJPEGImage Image(File);
    ASSERT_EQ(Image.Width(), Reference->Width);
    ASSERT_EQ(Image.Height(), Reference->Height);
    const std::vector<std::uint8_t> &Rgb = Image.Bitmap();
    ASSERT_EQ(Rgb.size(), std::size_t(Image.Width()) * Image.Height() * 3);
    EXPECT_EQ(DescribeDifferences(*Reference, PictureOfRgb(Rgb.data(), Image.Width(), Image.Height())), "")
        << "against djpeg -dct float";
  }
}

// The corner picture as tests/variants/ProgramVariants.cmake paints it, before
// compression: a colour of its own in each corner. Decoded, each corner
// must come out near its colour, whatever djpeg says.
TEST(TJPEGImageTest, KeepsEachCornerInItsPlace) {
  const std::vector<std::uint8_t> File = ReadFile(TAMBOREL_REFERENCE_DIR "/corners.jpg");
  TJPEGImage Image(File);
  ASSERT_EQ(Image.Width(), 37);
  ASSERT_EQ(Image.Height(), 23);
  const std::vector<std::uint8_t> &Rgb = Image.Bitmap();
  const struct {
    const char *Name;
    int X, Y;
    int Rgb[3];
  } Corners[] = {{"top left, red", 0, 0, {240, 20, 20}},
                 {"top right, green", 36, 0, {20, 220, 20}},
                 {"bottom left, blue", 0, 22, {20, 20, 240}},
                 {"bottom right, yellow", 36, 22, {240, 230, 20}}};
  for (const auto &C : Corners)
    for (int Channel = 0; Channel < 3; ++Channel)
      EXPECT_NEAR(Rgb[(std::size_t(C.Y) * 37 + C.X) * 3 + Channel], C.Rgb[Channel], 12)
          << C.Name << ", channel " << Channel;
}

// Stretching picks source row (or column) floor(d * source / target) for
// target row d: rows dropped evenly when shrinking, repeated when growing,
// the first always 0. Written out for sizes small enough to check by hand,
// and at the photograph's sizes on the window at 96 and 144 dpi.
TEST(StretchTest, PicksTheRowOfTheRule) {
  struct TCase {
    int Source, Targets;
    std::vector<std::pair<int, int>> Picks; // target row, the source row it shows
  };
  const TCase Cases[] = {
      {4, 8, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {8, 4, {{0, 0}, {1, 2}, {2, 4}, {3, 6}}},
      {3, 7, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {7, 3, {{0, 0}, {1, 2}, {2, 4}}},
      {5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {1, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      // The photograph's 455 rows over 480: row 18 shows twice, at 19 and 20.
      {455, 480, {{0, 0}, {1, 0}, {2, 1}, {18, 17}, {19, 18}, {20, 18}, {21, 19}, {478, 453}, {479, 454}}},
      // Its 550 columns over 526: column 22 is dropped, and the last one.
      {550, 526, {{0, 0}, {1, 1}, {21, 21}, {22, 23}, {23, 24}, {524, 547}, {525, 548}}},
      // At 144 dpi, 789 x 720.
      {455, 720, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {718, 453}, {719, 454}}},
      {550, 789, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {787, 548}, {788, 549}}},
      // Products past 32 bits.
      {40000, 60000, {{59999, 39999}, {30001, 20000}}},
  };
  for (const TCase &C : Cases)
    for (const auto &[Target, Source] : C.Picks)
      EXPECT_EQ(StretchedFrom(Target, C.Source, C.Targets), Source)
          << "target " << Target << " of " << C.Targets << " from " << C.Source;
}

TEST(TJPEGImageTest, DecodesTheVariantsAReplacementMayComeIn) {
  struct TCase {
    const char *Name;
    TJpegRecipe Recipe;
  };
  const TCase Cases[] = {
      {"baseline 4:2:0", {.Width = 33, .Height = 17}},
      {"grayscale", {.Width = 20, .Height = 9, .Grayscale = true}},
      {"progressive", {.Width = 24, .Height = 24, .Progressive = true}},
      {"4:4:4", {.Width = 15, .Height = 31, .FullChroma = true}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<std::uint8_t> File = EncodeJpeg(C.Recipe);
    TJPEGImage Image(File);
    ASSERT_EQ(Image.Width(), C.Recipe.Width);
    ASSERT_EQ(Image.Height(), C.Recipe.Height);
    const std::vector<std::uint8_t> &Rgb = Image.Bitmap();
    ASSERT_EQ(Rgb.size(), std::size_t(C.Recipe.Width) * C.Recipe.Height * 3);
    const int Want[3] = {C.Recipe.Grayscale ? C.Recipe.G : C.Recipe.R, C.Recipe.G,
                         C.Recipe.Grayscale ? C.Recipe.G : C.Recipe.B};
    for (std::size_t I = 0; I < Rgb.size(); ++I)
      ASSERT_NEAR(Rgb[I], Want[I % 3], 3) << "byte " << I;
  }
}

TEST(TJPEGImageTest, BadFilesThrowTheDecodersMessage) {
  const std::string Text = "hello, not a picture";
  const std::vector<std::uint8_t> NotJpeg(Text.begin(), Text.end());
  EXPECT_EQ(DecodeError(NotJpeg), "Not a JPEG file: starts with 0x68 0x65");
  EXPECT_NE(DecodeError({}), "");
  // Only the start of a header: the decoder runs out before the image size.
  const std::vector<std::uint8_t> HeaderStart(Photograph().begin(), Photograph().begin() + 40);
  EXPECT_NE(DecodeError(HeaderStart), "");
}

// The photograph with its first component set to use a quantisation table
// the file does not define: the header reads, decoding fails.
std::vector<std::uint8_t> Undecodable() {
  std::vector<std::uint8_t> File = Photograph();
  // After SOI: JFIF, two tables (DQT), then the frame (SOF0) at byte 158,
  // whose first component's table number is its 13th byte.
  EXPECT_EQ(File[158], 0xFF);
  EXPECT_EQ(File[159], 0xC0);
  EXPECT_EQ(File[168], 1) << "the first component's id";
  File[170] = 3;
  return File;
}

// A failure to decode is final: later calls return an empty picture at
// once, so a window repainting it reports the failure once.
TEST(TJPEGImageTest, AFailedDecodeIsFinal) {
  const std::vector<std::uint8_t> File = Undecodable();
  TJPEGImage Image(File);
  EXPECT_EQ(Image.Width(), 550);
  EXPECT_EQ(Image.Height(), 455);
  try {
    Image.Bitmap();
    ADD_FAILURE() << "decoded";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), "Quantization table 0x03 was not defined");
  }
  for (int Again = 0; Again < 2; ++Again) {
    std::size_t Size = 1;
    EXPECT_NO_THROW(Size = Image.Bitmap().size()) << "call " << Again + 2;
    EXPECT_EQ(Size, 0u);
  }
}

TEST(TJPEGImageTest, AFileCutShortGivesWhatWasDecoded) {
  const std::vector<std::uint8_t> Half(Photograph().begin(), Photograph().begin() + Photograph().size() / 2);
  const std::vector<std::uint8_t> Whole = TJPEGImage(Photograph()).Bitmap();
  TJPEGImage Image(Half);
  const std::vector<std::uint8_t> &Rgb = Image.Bitmap();
  ASSERT_EQ(Rgb.size(), Whole.size());
  // The top rows came before the cut and decode as in the whole file.
  const std::size_t TopRows = std::size_t(550) * 3 * 16;
  EXPECT_TRUE(std::equal(Rgb.begin(), Rgb.begin() + TopRows, Whole.begin()));
  EXPECT_NE(Rgb, Whole);
}

TEST(TApplicationTest, MessagesEndWithAFullStopUnlessTheyEndInPunctuation) {
  struct TCase {
    const char *Message, *Shown;
  };
  const TCase Cases[] = {
      {"Not enough timers available", "Not enough timers available."},
      {"Code 7", "Code 7."},
      {"Reason:", "Reason:."},
      {"Why?", "Why?."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"a, b,", "a, b,"},
      {"(see above)", "(see above)"},
      {"dash-", "dash-"},
      {"\"quoted\"", "\"quoted\""},
      {"trailing space ", "trailing space "},
      {"", ""},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(TApplication::WithFullStop(C.Message), C.Shown) << '"' << C.Message << '"';
}

TEST(TApplicationTest, TitleIsTheExecutablesNameUpToItsFirstFullStop) {
  EXPECT_EQ(TApplication::TitleFor("/usr/bin/tamborel"), "tamborel");
  EXPECT_EQ(TApplication::TitleFor("/opt/x.y/TAMBOREL.EXE"), "Tamborel");
  EXPECT_EQ(TApplication::TitleFor("build/my.demo.bin"), "my");
  EXPECT_EQ(Application->Title, "tamborel_platform_tests");
}

// Without a display the messages go to stderr, which shows what would be
// boxed: an Exception with its message, anything else empty, EAbort nothing.
TEST(TApplicationTest, HandlersFailuresAreShownByClass) {
  const auto Shown = [](auto Throw) {
    ::testing::internal::CaptureStderr();
    try {
      Throw();
    } catch (...) {
      Application->HandleException();
    }
    return ::testing::internal::GetCapturedStderr();
  };
  const std::string Prefix = Application->Title + ": ";
  EXPECT_EQ(Shown([] { throw Exception("Not enough timers available"); }),
            Prefix + "Not enough timers available.\n");
  EXPECT_EQ(Shown([] { throw EOutOfResources("Out of memory!"); }), Prefix + "Out of memory!\n");
  EXPECT_EQ(Shown([] { throw std::runtime_error("not ours"); }), Prefix + "\n");
  EXPECT_EQ(Shown([] { throw 42; }), Prefix + "\n");
  EXPECT_EQ(Shown([] { throw EAbort(); }), "");
}

} // namespace
