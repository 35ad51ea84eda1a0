// The picture on the screen against pictures made without the program's
// code: the embedded JPEG decoded by djpeg with the floating-point inverse
// DCT (as the program decodes; see tests/variants) and stretched over
// the client area by the rule Picture.h writes out, pixel for pixel
// outside the buttons. The photograph, and a small picture with a colour of
// its own in each corner, stretched to many times its size: a picture
// flipped, mirrored, shifted, with its channels swapped or stretched by
// another rule fails both ways.

#include "Picture.h"
#include "ProgramTest.h"

namespace {

struct TShownFile {
  const char *Name;
  const char *Executable;
  std::string Decoded; // djpeg's PPM of the picture it embeds
  bool Corners;        // the corner picture, whose corners' colours are known
};

void PrintTo(const TShownFile &File, std::ostream *Out) { *Out << File.Name; }

std::string Picture(const char *Name) { return std::string(TAMBOREL_PICTURE_DIR) + "/" + Name; }

class TPictureOnScreen : public TProgramTest, public ::testing::WithParamInterface<TShownFile> {};

TEST_P(TPictureOnScreen, IsTheFileAsDjpegDecodesItStretchedByTheRule) {
  const TShownFile &File = GetParam();
  const std::optional<TPicture> Decoded = ReadPpm(File.Decoded);
  ASSERT_TRUE(Decoded) << File.Decoded << " is no 8-bit binary PPM file";
  ASSERT_NO_FATAL_FAILURE(Launch(File.Executable));
  const std::optional<TTamborelWindow> Window = WaitForMainWindow();
  ASSERT_TRUE(Window);
  const TRect &Client = Window->Client;
  const TPicture Expected = StretchedByRule(*Decoded, Client.Width, Client.Height);
  const std::optional<TPicture> Shot = WaitForClientArea(
      *Window, Expected,
      File.Decoded + " stretched over " + std::to_string(Client.Width) + " x " + std::to_string(Client.Height),
      StartTimeout);
  ASSERT_TRUE(Shot && Program->Running());

  if (File.Corners) {
    // Whatever djpeg says, each corner of the window shows its own colour,
    // as tests/variants/ProgramVariants.cmake paints it, near enough after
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

  CloseAndExpectCleanExit(Window->Id, StartTimeout);
}

INSTANTIATE_TEST_SUITE_P(
    File, TPictureOnScreen,
    ::testing::Values(TShownFile{"Photograph", TAMBOREL_EXECUTABLE, Picture("background.ppm"), false},
                      TShownFile{"Corners", TAMBOREL_CORNERS, Picture("corners.ppm"), true}),
    [](const ::testing::TestParamInfo<TShownFile> &Info) { return std::string(Info.param.Name); });

} // namespace
