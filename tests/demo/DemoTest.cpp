// The headless demo as someone without a display gets it: script/run with
// DISPLAY unset, on this build tree. The script runs once; the cases look at
// what it printed and at the two pictures it wrote.

#include "DemoFiles.h"
#include "ExpectedPictures.h"
#include "MainWindow.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace {

const std::filesystem::path Build = TAMBOREL_BUILD_DIR;
const std::filesystem::path Demo = Build / "demo";

// What the demo shows: five "One Step" clicks, then one frame
// after each of 16 ticks, 200 ms a frame.
constexpr int OneStepClicks = 5;
constexpr int Frames = 1 + 16;
constexpr int LastTick = 15;
constexpr int DelayCentiseconds = 20;

// --- Reading the pictures --------------------------------------------------

// A PNG's pixels, through ImageMagick.
std::optional<TPicture> ReadPng(const std::filesystem::path &File) {
  const std::filesystem::path Ppm = std::filesystem::temp_directory_path() /
                                    ("tamborel-demo-" + std::to_string(getpid()) + ".ppm");
  TProcess Convert(TAMBOREL_CONVERT, {File.string(), "-depth", "8", Ppm.string()});
  const std::optional<int> Status = Convert.WaitForExit(60s);
  std::optional<TPicture> Shot;
  if (Status == 0)
    Shot = ReadPpm(Ppm);
  else
    ADD_FAILURE() << "convert " << File << " failed: " << Convert.Stderr();
  std::filesystem::remove(Ppm);
  return Shot;
}

// What ImageMagick prints for Arguments; a failure when it fails.
std::optional<std::string> Identify(const std::vector<std::string> &Arguments) {
  TProcess Run(TAMBOREL_IDENTIFY, Arguments);
  const std::optional<int> Status = Run.WaitForExit(60s);
  if (Status == 0)
    return Run.Stdout();
  ADD_FAILURE() << "identify failed (" << (Status ? "exit status " + std::to_string(*Status) : "still running")
                << "): " << Run.Stderr();
  return std::nullopt;
}

// What a GIF file says about its animation, as ImageMagick reads it.
struct TGifAnimation {
  int Width = 0, Height = 0; // the canvas (the logical screen)
  std::vector<int> Delays;   // one per image, in hundredths of a second
  int Loops = 1;             // how many times it plays; 0 is forever
  bool ImagesInsideScreen = true;
};

std::optional<TGifAnimation> ReadGif(const std::filesystem::path &File) {
  // One line per image: its delay, the canvas, and the image's own size and
  // place on the canvas (an optimised GIF stores only what changes).
  const std::optional<std::string> Images = Identify({"-format", "%T %W %H %w %h %X %Y\\n", File.string()});
  if (!Images)
    return std::nullopt;
  TGifAnimation Gif;
  std::istringstream Lines(*Images);
  for (int Delay, Width, Height, Left, Top;
       Lines >> Delay >> Gif.Width >> Gif.Height >> Width >> Height >> Left >> Top;) {
    Gif.Delays.push_back(Delay);
    Gif.ImagesInsideScreen = Gif.ImagesInsideScreen && Left >= 0 && Top >= 0 && Left + Width <= Gif.Width &&
                             Top + Height <= Gif.Height;
  }
  if (Gif.Delays.empty())
    return std::nullopt;
  // The loop count is in the file's head, before the first image; ImageMagick
  // lists it when it is not 1, the count of a GIF that says nothing.
  const std::optional<std::string> About = Identify({"-verbose", File.string() + "[0]"});
  if (!About)
    return std::nullopt;
  std::istringstream Details(*About);
  for (std::string Line; std::getline(Details, Line);)
    if (const std::size_t At = Line.find("Iterations:"); At != std::string::npos)
      Gif.Loops = std::stoi(Line.substr(At + std::strlen("Iterations:")));
  return Gif;
}

// --- The run ---------------------------------------------------------------

class TDemoRun : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // As on a machine with no X server at all.
    unsetenv("DISPLAY");
    TProcessOptions Options;
    Options.Environment = {"TAMBOREL_BUILD_DIR=" + Build.string()};
    TProcess Script(TAMBOREL_SOURCE_DIR "/script/run", {}, Options);
    Status = Script.WaitForExit(240s);
    Stdout = Script.Stdout();
    Stderr = Script.Stderr();
    std::cout << "script/run printed on stdout:\n" << Stdout << "and on stderr:\n" << Stderr << std::flush;
  }

  void SetUp() override {
    ASSERT_TRUE(Status) << "script/run was still running after 240 s";
    ASSERT_EQ(*Status, 0) << "script/run failed";
  }

  static inline std::optional<int> Status;
  static inline std::string Stdout, Stderr;
};

TEST_F(TDemoRun, SaysWhyItRunsTheDemoAndPrintsWhereThePicturesAre) {
  EXPECT_NE(Stderr.find("no display (DISPLAY is not set)"), std::string::npos);
  std::istringstream Lines(Stdout);
  std::string Png, Gif, More;
  std::getline(Lines, Png);
  std::getline(Lines, Gif);
  EXPECT_FALSE(std::getline(Lines, More)) << "only the two paths on stdout";
  std::error_code Error;
  EXPECT_TRUE(std::filesystem::equivalent(Png, Demo / "tamborel.png", Error)) << Png;
  EXPECT_TRUE(std::filesystem::equivalent(Gif, Demo / "tamborel.gif", Error)) << Gif;
}

TEST_F(TDemoRun, GifShowsEveryFrameFor200MsAndLoopsForever) {
  const std::optional<TGifAnimation> Gif = ReadGif(Demo / "tamborel.gif");
  ASSERT_TRUE(Gif) << "no images in the GIF file";
  EXPECT_EQ(Gif->Delays, std::vector<int>(Frames, DelayCentiseconds));
  EXPECT_EQ(Gif->Loops, 0) << "0 loops forever";
  EXPECT_TRUE(Gif->ImagesInsideScreen);
  const std::optional<TPicture> Last = ReadPpm(FrameFile(Demo / "frames", Frames - 1));
  ASSERT_TRUE(Last);
  EXPECT_EQ(Gif->Width, Last->Width);
  EXPECT_EQ(Gif->Height, Last->Height);
}

TEST_F(TDemoRun, PngIsTheLastFrameAsTheDrawingCodeDrawsIt) {
  const std::optional<TPicture> Png = ReadPng(Demo / "tamborel.png");
  ASSERT_TRUE(Png);

  // The buttons' faces come from FLTK and the fonts, not from our drawing
  // code; the driver says where they were. They are small, so nearly all of
  // the picture is compared.
  const std::vector<TRect> Buttons = ReadButtons(ButtonsFile(Demo / "frames"));
  ASSERT_EQ(Buttons.size(), 2u);
  for (const TRect &B : Buttons) {
    EXPECT_TRUE(B.Left >= 0 && B.Top >= 0 && B.Left + B.Width <= Png->Width && B.Top + B.Height <= Png->Height &&
                B.Width * B.Height * 50 < Png->Width * Png->Height)
        << "a button at " << B;
  }

  TPicture Expected = StretchedPicture(Png->Width, Png->Height);
  for (int K = 0; K < OneStepClicks; ++K)
    Expected = WithWrites(Expected, OneStepWrites(K), Buttons);
  Expected = WithWrites(Expected, TickWrites(LastTick), Buttons);
  const std::string Wrong = DescribeDifferences(Expected, *Png, Buttons);
  if (!Wrong.empty()) {
    WritePpm(Expected, "expected.ppm");
    WritePpm(*Png, "actual.ppm");
    ADD_FAILURE() << Wrong << "\n(expected.ppm and actual.ppm written to "
                  << std::filesystem::current_path() << ")";
  }

  // The buttons too: the PNG is the driver's last frame, unchanged.
  const std::optional<TPicture> Last = ReadPpm(FrameFile(Demo / "frames", Frames - 1));
  ASSERT_TRUE(Last);
  EXPECT_EQ(DescribeDifferences(*Last, *Png, {}), "");
}

} // namespace
