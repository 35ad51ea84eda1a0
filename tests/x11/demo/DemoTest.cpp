// The headless demo as someone without a display gets it: script/run with
// DISPLAY unset, on this build tree. The script runs once; the cases look at
// what it printed and at the two pictures it wrote.

#include "DemoFiles.h"
#include "Screenshot.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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

// A binary PPM with 8-bit channels, as the driver and ImageMagick write them.
std::optional<TScreenshot> ReadPpm(const std::filesystem::path &File) {
  std::ifstream In(File, std::ios::binary);
  std::string Magic;
  int Width = 0, Height = 0, Maximum = 0;
  const auto Field = [&](auto &Value) {
    // Comments run from '#' to the end of the line, between any two fields.
    while ((In >> std::ws).peek() == '#')
      In.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return static_cast<bool>(In >> Value);
  };
  if (!Field(Magic) || Magic != "P6" || !Field(Width) || !Field(Height) || !Field(Maximum) ||
      Maximum != 255 || Width <= 0 || Height <= 0)
    return std::nullopt;
  In.get(); // the one white-space character before the samples
  std::vector<unsigned char> Rgb(static_cast<std::size_t>(Width) * Height * 3);
  if (!In.read(reinterpret_cast<char *>(Rgb.data()), static_cast<std::streamsize>(Rgb.size())))
    return std::nullopt;
  TScreenshot Shot{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (std::size_t I = 0; I < Shot.Pixels.size(); ++I)
    Shot.Pixels[I] = TColor{Rgb[3 * I]} | TColor{Rgb[3 * I + 1]} << 8 | TColor{Rgb[3 * I + 2]} << 16;
  return Shot;
}

// A PNG's pixels, through ImageMagick.
std::optional<TScreenshot> ReadPng(const std::filesystem::path &File) {
  const std::filesystem::path Ppm = std::filesystem::temp_directory_path() /
                                    ("tamborel-demo-" + std::to_string(getpid()) + ".ppm");
  TProcess Convert(TAMBOREL_CONVERT, {File.string(), "-depth", "8", Ppm.string()});
  const std::optional<int> Status = Convert.WaitForExit(60s);
  std::optional<TScreenshot> Shot;
  if (Status == 0)
    Shot = ReadPpm(Ppm);
  else
    ADD_FAILURE() << "convert " << File << " failed: " << Convert.Stderr();
  std::filesystem::remove(Ppm);
  return Shot;
}

// What a GIF file says about its animation, read block by block.
struct TGifAnimation {
  int Width = 0, Height = 0;   // the logical screen
  std::vector<int> Delays;     // one per image, in hundredths of a second
  std::optional<int> Loops;    // the NETSCAPE2.0 loop count; 0 is forever
  bool ImagesInsideScreen = true;
};

std::optional<TGifAnimation> ReadGif(const std::filesystem::path &File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<std::uint8_t> Data{std::istreambuf_iterator<char>(In), {}};
  std::size_t At = 0;
  bool Short = false;
  const auto Byte = [&]() -> int {
    if (At >= Data.size()) {
      Short = true;
      return 0;
    }
    return Data[At++];
  };
  const auto Word = [&] { return Byte() | Byte() << 8; }; // little-endian
  const auto SkipSubBlocks = [&] {
    for (int Size; !Short && (Size = Byte()) != 0;)
      At += static_cast<std::size_t>(Size);
  };
  const auto SkipColourTable = [&](int Flags) {
    if (Flags & 0x80)
      At += 3u << ((Flags & 7) + 1);
  };

  const std::string Signature(Data.begin(), Data.begin() + std::min<std::size_t>(6, Data.size()));
  if (Signature != "GIF89a" && Signature != "GIF87a")
    return std::nullopt;
  At = 6;
  TGifAnimation Gif;
  Gif.Width = Word();
  Gif.Height = Word();
  const int Flags = Byte();
  At += 2; // background colour, aspect ratio
  SkipColourTable(Flags);

  int PendingDelay = 0; // from the graphic control extension before an image
  while (!Short) {
    const int Block = Byte();
    if (Block == 0x3B) // trailer
      return Gif;
    if (Block == 0x21) {
      const int Label = Byte();
      if (Label == 0xF9) {
        At += 2; // block size 4, flags
        PendingDelay = Word();
        At += 1; // transparent colour index
        SkipSubBlocks();
      } else if (Label == 0xFF) {
        const std::size_t Size = static_cast<std::size_t>(Byte());
        const std::string Application(Data.begin() + static_cast<std::ptrdiff_t>(std::min(At, Data.size())),
                                      Data.begin() + static_cast<std::ptrdiff_t>(std::min(At + Size, Data.size())));
        At += Size;
        if (Application == "NETSCAPE2.0" && Byte() == 3 && Byte() == 1)
          Gif.Loops = Word();
        SkipSubBlocks();
      } else {
        SkipSubBlocks();
      }
    } else if (Block == 0x2C) {
      const int Left = Word(), Top = Word(), Width = Word(), Height = Word();
      Gif.ImagesInsideScreen = Gif.ImagesInsideScreen && Left + Width <= Gif.Width && Top + Height <= Gif.Height;
      SkipColourTable(Byte());
      At += 1; // LZW minimum code size
      SkipSubBlocks();
      Gif.Delays.push_back(PendingDelay);
      PendingDelay = 0;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt; // no trailer: cut short
}

// --- Comparing -------------------------------------------------------------

// Empty when Expected and Actual agree outside Holes; otherwise how many
// pixels differ and the first few.
std::string Differences(const TScreenshot &Expected, const TScreenshot &Actual, const std::vector<TRect> &Holes) {
  if (Expected.Width != Actual.Width || Expected.Height != Actual.Height)
    return "expected " + std::to_string(Expected.Width) + " x " + std::to_string(Expected.Height) + ", got " +
           std::to_string(Actual.Width) + " x " + std::to_string(Actual.Height);
  std::size_t Count = 0;
  std::ostringstream First;
  for (int Y = 0; Y < Expected.Height; ++Y)
    for (int X = 0; X < Expected.Width; ++X) {
      if (Expected.At(X, Y) == Actual.At(X, Y) ||
          std::any_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); }))
        continue;
      if (++Count <= 8)
        First << "\n  (" << X << ", " << Y << "): expected 0x" << std::hex << Expected.At(X, Y) << ", got 0x"
              << Actual.At(X, Y) << std::dec;
    }
  if (Count == 0)
    return "";
  return std::to_string(Count) + " pixels differ (colours 0x00BBGGRR); the first:" + First.str();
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
  ASSERT_TRUE(Gif) << "not a whole GIF file";
  EXPECT_EQ(Gif->Delays, std::vector<int>(Frames, DelayCentiseconds));
  EXPECT_EQ(Gif->Loops, 0) << "0 loops forever; none plays once";
  EXPECT_TRUE(Gif->ImagesInsideScreen);
  const std::optional<TScreenshot> Last = ReadPpm(FrameFile(Demo / "frames", Frames - 1));
  ASSERT_TRUE(Last);
  EXPECT_EQ(Gif->Width, Last->Width);
  EXPECT_EQ(Gif->Height, Last->Height);
}

TEST_F(TDemoRun, PngIsTheLastFrameAsTheDrawingCodeDrawsIt) {
  const std::optional<TScreenshot> Png = ReadPng(Demo / "tamborel.png");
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

  TScreenshot Expected = StretchedPicture(Png->Width, Png->Height);
  for (int K = 0; K < OneStepClicks; ++K)
    Expected = WithWrites(Expected, OneStepWrites(K), Buttons);
  Expected = WithWrites(Expected, TickWrites(LastTick), Buttons);
  const std::string Wrong = Differences(Expected, *Png, Buttons);
  if (!Wrong.empty()) {
    WritePpm(Expected, "expected.ppm");
    WritePpm(*Png, "actual.ppm");
    ADD_FAILURE() << Wrong << "\n(expected.ppm and actual.ppm written to "
                  << std::filesystem::current_path() << ")";
  }

  // The buttons too: the PNG is the driver's last frame, unchanged.
  const std::optional<TScreenshot> Last = ReadPpm(FrameFile(Demo / "frames", Frames - 1));
  ASSERT_TRUE(Last);
  EXPECT_EQ(Differences(*Last, *Png, {}), "");
}

} // namespace
