// The picture on the screen against pictures made without the program's
// code: the embedded JPEG decoded by djpeg with the floating-point inverse
// DCT (as the program decodes; see ProgramVariants.cmake) and stretched over
// the client area by the rule ReferencePicture.h writes out, pixel for pixel
// outside the buttons. The photograph, and a small picture with a colour of
// its own in each corner, stretched to many times its size: a picture
// flipped, mirrored, shifted, with its channels swapped or stretched by
// another rule fails both ways.

#include "ProgramUnderTest.h"
#include "ReferencePicture.h"
#include "XSession.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

struct TShownFile {
  const char *Name;
  const char *Executable;
  std::string Decoded; // djpeg's PPM of the picture it embeds
  bool Corners;        // the corner picture, whose corners' colours are known
};

void PrintTo(const TShownFile &File, std::ostream *Out) { *Out << File.Name; }

std::string Picture(const char *Name) { return std::string(TAMBOREL_PICTURE_DIR) + "/" + Name; }

// The first pixel outside Holes where A and B differ, in words.
std::string FirstDifference(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if (A.At(X, Y) != B.At(X, Y) &&
          std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); })) {
        std::ostringstream Out;
        Out << "at (" << X << ", " << Y << "): expected 0x" << std::hex << std::setfill('0') << std::setw(6)
            << A.At(X, Y) << ", shown 0x" << std::setw(6) << B.At(X, Y) << " (0xBBGGRR)";
        return Out.str();
      }
  return "none";
}

class TPictureOnScreen : public ::testing::TestWithParam<TShownFile> {
protected:
  void TearDown() override {
    if (Program)
      Program->Stop(SIGKILL);
    if (HasFailure() && Program)
      std::cout << "stdout:\n" << Program->Stdout() << "\nstderr:\n" << Program->Stderr() << std::endl;
    Program.reset();
    Session.reset();
    Server.reset();
  }

  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TXSession> Session;
  std::unique_ptr<TProcess> Program;
};

TEST_P(TPictureOnScreen, IsTheFileAsDjpegDecodesItStretchedByTheRule) {
  const TShownFile &File = GetParam();
  const TScreenshot Decoded = ReadPpm(File.Decoded);
  Server = std::make_unique<TXServer>();
  Session = std::make_unique<TXSession>(Server->DisplayName());
  TProcessOptions Options;
  Options.Display = Server->DisplayName();
  Program = StartProgram(File.Executable, Options);
  const std::optional<TTamborelWindow> Window =
      WaitForProgramWindow(*Session, 60s, [&] { return !Program->Running(); });
  ASSERT_TRUE(Window) << "no window; exit status " << Program->ExitStatus().value_or(-1);
  // The client area, in the top-level window's coordinates.
  const TRect Client{Window->Client.Left - Window->Outer.Left, Window->Client.Top - Window->Outer.Top,
                     Window->Client.Width, Window->Client.Height};
  const TScreenshot Expected = StretchedByRule(Decoded, Client.Width, Client.Height);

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
    const std::filesystem::path Folder = std::string("PictureOnScreen.") + File.Name;
    std::filesystem::create_directories(Folder);
    WritePpm(Expected, Folder / "expected.ppm");
    WritePpm(*Shot, Folder / "actual.ppm");
    ADD_FAILURE() << "not " << File.Decoded << " stretched over " << Client.Width << " x " << Client.Height
                  << "; first difference " << FirstDifference(Expected, *Shot, Window->ChildWindows)
                  << "; pictures in " << std::filesystem::absolute(Folder);
  }

  if (File.Corners) {
    // Whatever djpeg says, each corner of the window shows its own colour,
    // as cmake/ProgramVariants.cmake paints it, near enough after
    // compression.
    const int Right = Client.Width - 1, Bottom = Client.Height - 1;
    const struct {
      const char *Name;
      int X, Y;
      int Rgb[3];
    } Corners[] = {{"top left, red", 0, 0, {240, 20, 20}},
                   {"top right, green", Right, 0, {20, 220, 20}},
                   {"bottom left, blue", 0, Bottom, {20, 20, 240}},
                   {"bottom right, yellow", Right, Bottom, {240, 230, 20}}};
    for (const auto &C : Corners) {
      const TColor Shown = Shot->At(C.X, C.Y);
      const int Got[3] = {RedOf(Shown), GreenOf(Shown), BlueOf(Shown)};
      for (int Channel = 0; Channel < 3; ++Channel)
        EXPECT_NEAR(Got[Channel], C.Rgb[Channel], 24) << C.Name << ", channel " << Channel;
    }
  }

  EXPECT_EQ(Program->Stdout(), "");
  EXPECT_EQ(Program->Stderr(), "");
  Session->CloseWindow(Window->Id);
  const std::optional<int> Status = Program->WaitForExit(60s);
  ASSERT_TRUE(Status) << "still running 60 s after the window was closed";
  EXPECT_EQ(*Status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    File, TPictureOnScreen,
    ::testing::Values(TShownFile{"Photograph", TAMBOREL_EXECUTABLE, Picture("background.ppm"), false},
                      TShownFile{"Corners", TAMBOREL_CORNERS, Picture("corners.ppm"), true}),
    [](const ::testing::TestParamInfo<TShownFile> &Info) { return std::string(Info.param.Name); });

} // namespace
