// The parts of our platform layer that need no display: the JPEG picture,
// the message box's text and the application's title.

#include "JpegFixtures.h"

#include "platform/Exception.h"
#include "platform/TApplication.h"
#include "platform/TJPEGImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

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
