#include "Screenshot.h"

#include "render/DashState.h"
#include "render/SingleStep.h"
#include "scene/Emblem.h"
#include "scene/Octagon.h"

#include "platform/TJPEGImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>

std::ostream &operator<<(std::ostream &Out, const TRect &R) {
  return Out << '(' << R.Left << ", " << R.Top << ") " << R.Width << " x " << R.Height;
}

TScreenshot Crop(const TScreenshot &Shot, const TRect &Area) {
  TScreenshot Part{Area.Width, Area.Height, {}};
  Part.Pixels.reserve(static_cast<std::size_t>(Area.Width) * Area.Height);
  for (int Y = Area.Top; Y < Area.Top + Area.Height; ++Y)
    for (int X = Area.Left; X < Area.Left + Area.Width; ++X)
      Part.Pixels.push_back(Shot.At(X, Y));
  return Part;
}

bool SameOutside(const TScreenshot &A, const TScreenshot &B, const std::vector<TRect> &Holes) {
  if (A.Width != B.Width || A.Height != B.Height)
    return false;
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if (A.At(X, Y) != B.At(X, Y) &&
          std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(X, Y); }))
        return false;
  return true;
}

TScreenshot WithWrites(TScreenshot Base, const std::vector<TPixelWrite> &Writes,
                       const std::vector<TRect> &Holes) {
  for (const TPixelWrite &W : Writes)
    if (W.X >= 0 && W.X < Base.Width && W.Y >= 0 && W.Y < Base.Height &&
        std::none_of(Holes.begin(), Holes.end(), [&](const TRect &R) { return R.Contains(W.X, W.Y); }))
      Base.At(W.X, W.Y) = W.Color;
  return Base;
}

void WritePpm(const TScreenshot &Shot, const std::filesystem::path &File) {
  std::ofstream Out(File, std::ios::binary);
  Out << "P6\n" << Shot.Width << ' ' << Shot.Height << "\n255\n";
  for (const TColor C : Shot.Pixels) {
    const char Rgb[3] = {static_cast<char>(GetRValue(C)), static_cast<char>(GetGValue(C)),
                         static_cast<char>(GetBValue(C))};
    Out.write(Rgb, 3);
  }
}

std::vector<TPixelWrite> OneStepWrites(int Click) {
  TRecordingCanvas Canvas;
  StepPhase = Click % 32;
  DrawSingleStep(Canvas);
  return Canvas.Writes;
}

std::vector<TPixelWrite> TickWrites(int N) {
  TRecordingCanvas Canvas;
  SetDashPhase(2 * N % 32);
  DrawEmblem(Canvas);
  SetDashPhase(4 * N % 32);
  DrawOctagon(Canvas, 265, 194, 180);
  return Canvas.Writes;
}

TScreenshot StretchedPictureOf(const std::string &File, int Width, int Height) {
  // Decoded by the program's own decoder (its output is checked against
  // libjpeg's encoder in the platform tests), once per file. What this
  // checks is the rest of the way to the screen: stretch and transport.
  static std::map<std::string, TJPEGImage> Pictures;
  static std::map<std::string, std::vector<std::uint8_t>> Files;
  auto Found = Pictures.find(File);
  if (Found == Pictures.end()) {
    std::ifstream In(File, std::ios::binary);
    std::vector<std::uint8_t> &Data = Files[File];
    Data.assign(std::istreambuf_iterator<char>(In), {});
    if (Data.empty())
      throw std::runtime_error("cannot read " + File);
    Found = Pictures.emplace(File, TJPEGImage(Data)).first;
  }
  TJPEGImage &Picture = Found->second;
  const std::vector<std::uint8_t> &Rgb = Picture.Bitmap();
  const int Pw = Picture.Width(), Ph = Picture.Height();
  // Nearest neighbour, dropping or repeating whole rows and columns.
  TScreenshot Shot{Width, Height, std::vector<TColor>(static_cast<std::size_t>(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y) {
    const int Sy = static_cast<int>(std::int64_t{Y} * Ph / Height);
    for (int X = 0; X < Width; ++X) {
      const int Sx = static_cast<int>(std::int64_t{X} * Pw / Width);
      const std::uint8_t *P = &Rgb[(static_cast<std::size_t>(Sy) * Pw + Sx) * 3];
      Shot.At(X, Y) = TColor{P[0]} | TColor{P[1]} << 8 | TColor{P[2]} << 16;
    }
  }
  return Shot;
}

TScreenshot StretchedPicture(int Width, int Height) {
  return StretchedPictureOf(TAMBOREL_BACKGROUND_FILE, Width, Height);
}
