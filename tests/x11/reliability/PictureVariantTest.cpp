// The photograph is an asset any file can replace: program variants built
// with other files embedded (see CMakeLists.txt). JPEGs in the forms a
// replacement may come in are shown stretched over the window; one cut short
// shows what could be decoded; a file that is no JPEG at all gives the
// decoder's message in the error box, and OK ends the program with a
// failure code: it never started.

#include "ExpectedPictures.h"
#include "Input.h"
#include "ProgramTest.h"

#include <filesystem>
#include <functional>
#include <set>

namespace {

// A variant on an X server of its own (ProgramTest.h).
using TPictureVariant = TProgramTest;

std::string Picture(const char *Name) { return std::string(TAMBOREL_PICTURE_DIR) + "/" + Name; }

// Every pixel outside Holes has R = G = B.
bool Grey(const TPicture &Shot, const std::vector<TRect> &Holes) {
  TPicture Flat = Shot;
  for (TColor &C : Flat.Pixels)
    C = GreenOf(C) * 0x010101u;
  return SameOutside(Shot, Flat, Holes);
}

std::size_t ColoursIn(const TPicture &Shot, const TRect &Area) {
  const TPicture Part = Crop(Shot, Area);
  return std::set<TColor>(Part.Pixels.begin(), Part.Pixels.end()).size();
}

struct TShown {
  const char *Name;
  const char *Executable;
  std::string File;
  // What else holds for this file's screen, beyond matching its decoded picture.
  std::function<void(const TPicture &Shot, const std::vector<TRect> &Holes)> AlsoCheck;
};

void PrintTo(const TShown &Variant, std::ostream *Out) { *Out << Variant.Name; }

class TShownPicture : public TPictureVariant, public ::testing::WithParamInterface<TShown> {};

TEST_P(TShownPicture, IsShownStretchedWithNoOutput) {
  const TShown &Variant = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(Variant.Executable));
  const std::optional<TTamborelWindow> Window = WaitForMainWindow();
  ASSERT_TRUE(Window);
  const TPicture Expected = StretchedPictureOf(Variant.File, Window->Client.Width, Window->Client.Height);
  const std::optional<TPicture> Shot =
      WaitForClientArea(*Window, Expected, Variant.File + " decoded and stretched", StartTimeout);
  ASSERT_TRUE(Shot && !HasFailure());
  Variant.AlsoCheck(*Shot, Window->ChildWindows);
  EXPECT_EQ(ProgramStdout(), "");
  EXPECT_EQ(ProgramStderr(), "");
  CloseAndExpectCleanExit(Window->Id, StartTimeout);
}

INSTANTIATE_TEST_SUITE_P(
    Variant, TShownPicture,
    ::testing::Values(
        TShown{"Grayscale", TAMBOREL_GRAYSCALE, Picture("grayscale.jpg"),
               [](const TPicture &Shot, const std::vector<TRect> &Holes) {
                 EXPECT_TRUE(Grey(Shot, Holes)) << "a grayscale picture shows in greys only";
               }},
        // Rewritten losslessly from the photograph: the very same pixels.
        TShown{"Progressive", TAMBOREL_PROGRESSIVE, Picture("progressive.jpg"),
               [](const TPicture &Shot, const std::vector<TRect> &Holes) {
                 EXPECT_TRUE(SameOutside(StretchedPictureOf(TAMBOREL_PHOTO, Shot.Width, Shot.Height), Shot, Holes))
                     << "the photograph's own pixels";
               }},
        TShown{"FullChroma", TAMBOREL_FULLCHROMA, Picture("full-chroma.jpg"),
               [](const TPicture &, const std::vector<TRect> &) {}},
        // The first half of the file: the top of the photograph, then the
        // decoder's flat grey.
        TShown{"Truncated", TAMBOREL_TRUNCATED, Picture("truncated.jpg"),
               [](const TPicture &Shot, const std::vector<TRect> &) {
                 EXPECT_GT(ColoursIn(Shot, {0, 0, Shot.Width, 1}), 100u) << "the top row is the photograph's";
                 EXPECT_EQ(ColoursIn(Shot, {0, Shot.Height - 1, 400, 1}), 1u) << "the bottom row is flat";
               }}),
    [](const ::testing::TestParamInfo<TShown> &Info) { return std::string(Info.param.Name); });

// Not a JPEG at all: start-up fails, and the failure is shown in the error
// box, titled with the executable's name, with no main window. Answered (by
// Enter, or by closing the box as a window manager does), the program ends,
// quietly, with exit code 1: a start that failed is no success.
class TNotAJpeg : public TPictureVariant, public ::testing::WithParamInterface<bool> {};

TEST_P(TNotAJpeg, ShowsTheDecodersMessageThenEndsWithAFailureCodeWhenAnswered) {
  ASSERT_NO_FATAL_FAILURE(Launch(TAMBOREL_NOTJPEG));
  // The file's name up to its first full stop (".exe" on Windows).
  std::string Title = std::filesystem::path(TAMBOREL_NOTJPEG).filename().string();
  Title = Title.substr(0, Title.find('.'));
  ASSERT_EQ(Title, "tamborel_notjpeg");
  const std::optional<unsigned long> Box =
      Session->WaitForWindow(Title, StartTimeout, [&] { return !Program->Running(); });
  ASSERT_TRUE(Box) << "no window \"" << Title << "\"; exit status " << Program->ExitStatus().value_or(-1);
  EXPECT_FALSE(Session->FindWindow("Tamborel")) << "a main window with no picture to show";

  // It waits for the answer, silently.
  EXPECT_FALSE(Program->WaitForExit(500ms)) << "ended with the box open";
  EXPECT_TRUE(Session->Info(*Box).value_or(TWindowInfo{}).Viewable) << "the box went by itself";
  EXPECT_EQ(ProgramStdout(), "");
  EXPECT_EQ(ProgramStderr(), "");

  if (GetParam())
    ASSERT_TRUE(PressEnterIn(*Session, *Box));
  else
    Session->CloseWindow(*Box);
  ExpectQuietExit(1, StartTimeout);
}

INSTANTIATE_TEST_SUITE_P(Answer, TNotAJpeg, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &Info) {
  return Info.param ? "Enter" : "BoxClosed";
});

} // namespace
