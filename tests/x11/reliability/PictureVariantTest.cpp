// The photograph is an asset any file can replace: program variants built
// with other files embedded (see CMakeLists.txt). JPEGs in the forms a
// replacement may come in are shown stretched over the window; one cut short
// shows what could be decoded; a file that is no JPEG at all gives the
// decoder's message in the error box, and OK ends the program with a
// failure code: it never started.

#include "Animation.h"
#include "Input.h"
#include "ProgramUnderTest.h"
#include "XSession.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>

namespace {

// A variant on an X server of its own, with a fresh connection to look at it.
class TPictureVariant : public ::testing::Test {
protected:
  void Launch(const std::string &Executable) {
    Server = std::make_unique<TXServer>();
    Session = std::make_unique<TXSession>(Server->DisplayName());
    TProcessOptions Options;
    Options.Display = Server->DisplayName();
    Program = StartProgram(Executable, Options);
  }

  void TearDown() override {
    if (Program)
      Program->Stop(SIGKILL);
    if (HasFailure() && Program)
      std::cout << "stdout:\n" << Program->Stdout() << "\nstderr:\n" << Program->Stderr() << std::endl;
    Program.reset();
    Session.reset();
    Server.reset();
  }

  // Asks the window to close, as a window manager does, and expects a quiet
  // exit with code 0.
  void ExpectCleanClose(unsigned long Window) {
    Session->CloseWindow(Window);
    ExpectQuietExit(0);
  }

  void ExpectQuietExit(int Code) {
    const std::optional<int> Status = Program->WaitForExit(60s);
    ASSERT_TRUE(Status) << "still running 60 s later";
    EXPECT_EQ(*Status, Code);
    EXPECT_EQ(Program->Stdout(), "");
    EXPECT_EQ(Program->Stderr(), "");
  }

  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TXSession> Session;
  std::unique_ptr<TProcess> Program;
};

std::string Picture(const char *Name) { return std::string(TAMBOREL_PICTURE_DIR) + "/" + Name; }

// Every pixel outside Holes has R = G = B.
bool Grey(const TScreenshot &Shot, const std::vector<TRect> &Holes) {
  TScreenshot Flat = Shot;
  for (TColor &C : Flat.Pixels)
    C = GreenOf(C) * 0x010101u;
  return SameOutside(Shot, Flat, Holes);
}

std::size_t ColoursIn(const TScreenshot &Shot, const TRect &Area) {
  const TScreenshot Part = Crop(Shot, Area);
  return std::set<TColor>(Part.Pixels.begin(), Part.Pixels.end()).size();
}

struct TShown {
  const char *Name;
  const char *Executable;
  std::string File;
  // What else holds for this file's screen, beyond matching its decoded picture.
  std::function<void(const TScreenshot &Shot, const std::vector<TRect> &Holes)> AlsoCheck;
};

void PrintTo(const TShown &Variant, std::ostream *Out) { *Out << Variant.Name; }

class TShownPicture : public TPictureVariant, public ::testing::WithParamInterface<TShown> {};

TEST_P(TShownPicture, IsShownStretchedWithNoOutput) {
  const TShown &Variant = GetParam();
  Launch(Variant.Executable);
  const std::optional<TTamborelWindow> Window =
      WaitForProgramWindow(*Session, 60s, [&] { return !Program->Running(); });
  ASSERT_TRUE(Window) << "no window; exit status " << Program->ExitStatus().value_or(-1);
  // The client area, in the top-level window's coordinates.
  const TRect Client{Window->Client.Left - Window->Outer.Left, Window->Client.Top - Window->Outer.Top,
                     Window->Client.Width, Window->Client.Height};
  const TScreenshot Expected = StretchedPictureOf(Variant.File, Client.Width, Client.Height);

  std::optional<TScreenshot> Shot;
  const bool Shown = WaitFor(
      [&] {
        Shot = Session->Screenshot(Window->Id, Client);
        return !Program->Running() || (Shot && SameOutside(Expected, *Shot, Window->ChildWindows));
      },
      60s);
  ASSERT_TRUE(Program->Running()) << "exit status " << Program->ExitStatus().value_or(-1);
  ASSERT_TRUE(Shot);
  if (!Shown) {
    const std::filesystem::path Folder = std::string("PictureVariant.") + Variant.Name;
    std::filesystem::create_directories(Folder);
    WritePpm(Expected, Folder / "expected.ppm");
    WritePpm(*Shot, Folder / "actual.ppm");
    FAIL() << Differences(Expected, *Shot, Window->ChildWindows) << " pixels differ from " << Variant.File
           << " decoded and stretched; pictures in " << std::filesystem::absolute(Folder);
  }
  Variant.AlsoCheck(*Shot, Window->ChildWindows);
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");
  ExpectCleanClose(Window->Id);
}

INSTANTIATE_TEST_SUITE_P(
    Variant, TShownPicture,
    ::testing::Values(
        TShown{"Grayscale", TAMBOREL_GRAYSCALE, Picture("grayscale.jpg"),
               [](const TScreenshot &Shot, const std::vector<TRect> &Holes) {
                 EXPECT_TRUE(Grey(Shot, Holes)) << "a grayscale picture shows in greys only";
               }},
        // Rewritten losslessly from the photograph: the very same pixels.
        TShown{"Progressive", TAMBOREL_PROGRESSIVE, Picture("progressive.jpg"),
               [](const TScreenshot &Shot, const std::vector<TRect> &Holes) {
                 EXPECT_TRUE(SameOutside(StretchedPictureOf(TAMBOREL_PHOTO, Shot.Width, Shot.Height), Shot, Holes))
                     << "the photograph's own pixels";
               }},
        TShown{"FullChroma", TAMBOREL_FULLCHROMA, Picture("full-chroma.jpg"),
               [](const TScreenshot &, const std::vector<TRect> &) {}},
        // The first half of the file: the top of the photograph, then the
        // decoder's flat grey.
        TShown{"Truncated", TAMBOREL_TRUNCATED, Picture("truncated.jpg"),
               [](const TScreenshot &Shot, const std::vector<TRect> &) {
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
  Launch(TAMBOREL_NOTJPEG);
  // The file's name up to its first full stop (".exe" on Windows).
  std::string Title = std::filesystem::path(TAMBOREL_NOTJPEG).filename().string();
  Title = Title.substr(0, Title.find('.'));
  ASSERT_EQ(Title, "tamborel_notjpeg");
  const std::optional<unsigned long> Box =
      Session->WaitForWindow(Title, 60s, [&] { return !Program->Running(); });
  ASSERT_TRUE(Box) << "no window \"" << Title << "\"; exit status " << Program->ExitStatus().value_or(-1);
  EXPECT_FALSE(Session->FindWindow("Tamborel")) << "a main window with no picture to show";

  // It waits for the answer, silently.
  EXPECT_FALSE(Program->WaitForExit(500ms)) << "ended with the box open";
  EXPECT_TRUE(Session->Info(*Box).value_or(TWindowInfo{}).Viewable) << "the box went by itself";
  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");

  if (GetParam())
    ASSERT_TRUE(PressEnterIn(*Session, *Box));
  else
    Session->CloseWindow(*Box);
  ExpectQuietExit(1);
}

INSTANTIATE_TEST_SUITE_P(Answer, TNotAJpeg, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &Info) {
  return Info.param ? "Enter" : "BoxClosed";
});

} // namespace
