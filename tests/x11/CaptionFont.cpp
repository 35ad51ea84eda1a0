// tamborel_caption_font: the pixel size of the font a button's caption is
// drawn in on X11, told from the screen. The program draws its captions
// through Xft, so this draws the caption itself, through Xft on the same X
// server, at one pixel size after another, and the size whose drawing has
// the very shape of the caption on the face is the font's.
//
//   tamborel_caption_font <face.ppm> <caption> <family> bold|regular
//
// <face.ppm> is a screenshot of the button (a binary PPM), without a focus
// mark; the X server is $DISPLAY's. Prints the size and exits 0, or exits 1
// when no size from 4 to four times the face's height draws the caption so,
// 2 on bad usage.
//
// A program of its own, run once for each face: libXrender keeps a record of
// each connection it has served, and a connection closed after Xft has
// drawn on it can leave one behind (Xft frees its colours and fonts as the
// connection closes), which a later connection that happens to get the same
// address in the same process would take for its own.

#include "Screenshot.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The part of Shot inside the smallest rectangle holding every pixel that
// is not Background; empty when there is none.
TScreenshot Ink(const TScreenshot &Shot, TColor Background) {
  int Left = Shot.Width, Top = Shot.Height, Right = -1, Bottom = -1;
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X)
      if (Shot.At(X, Y) != Background) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
      }
  if (Right < 0)
    return {};
  return Crop(Shot, {Left, Top, Right - Left + 1, Bottom - Top + 1});
}

// Whether two inked areas show the same text in the same font: of one size,
// and alike in all but a few pixels. A caption drawn again over itself
// where part of the button was repainted comes out a little darker at the
// edges of its strokes; a font a pixel larger or smaller is wider, or
// higher, or else differs almost everywhere.
bool SameShape(const TScreenshot &A, const TScreenshot &B) {
  if (A.Width != B.Width || A.Height != B.Height)
    return false;
  std::size_t Unlike = 0;
  for (std::size_t I = 0; I < A.Pixels.size(); ++I) {
    const TColor P = A.Pixels[I], Q = B.Pixels[I];
    for (const auto Channel : {GetRValue, GetGValue, GetBValue})
      if (std::abs(int(Channel(P)) - int(Channel(Q))) > 48) {
        ++Unlike;
        break;
      }
  }
  return Unlike * 20 <= A.Pixels.size(); // 5 %
}

// Text drawn by Xft in Family at PixelSize, black on Background, as the
// server shows it; its ink only.
std::optional<TScreenshot> Drawn(Display *X, unsigned long BackgroundPixel, const std::string &Text,
                                 const std::string &Family, bool Bold, int PixelSize, TColor Background) {
  const int Screen = DefaultScreen(X);
  // The font as a program asks for one by family, weight and size.
  XftPattern *Wanted = XftPatternCreate();
  XftPatternAddString(Wanted, XFT_FAMILY, Family.c_str());
  XftPatternAddInteger(Wanted, XFT_WEIGHT, Bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM);
  XftPatternAddInteger(Wanted, XFT_SLANT, XFT_SLANT_ROMAN);
  XftPatternAddDouble(Wanted, XFT_PIXEL_SIZE, PixelSize);
  XftResult Result;
  XftPattern *Match = XftFontMatch(X, Screen, Wanted, &Result);
  XftPatternDestroy(Wanted);
  XftFont *Font = Match ? XftFontOpenPattern(X, Match) : nullptr;
  if (!Font) {
    if (Match)
      XftPatternDestroy(Match);
    return std::nullopt;
  }
  XGlyphInfo Extents;
  XftTextExtentsUtf8(X, Font, reinterpret_cast<const FcChar8 *>(Text.data()), int(Text.size()), &Extents);
  const int Margin = 4;
  const int Width = Extents.width + 2 * Margin, Height = Font->ascent + Font->descent + 2 * Margin;
  const Pixmap Canvas = XCreatePixmap(X, RootWindow(X, Screen), unsigned(Width), unsigned(Height),
                                      unsigned(DefaultDepth(X, Screen)));
  const GC Gc = XCreateGC(X, Canvas, 0, nullptr);
  XSetForeground(X, Gc, BackgroundPixel);
  XFillRectangle(X, Canvas, Gc, 0, 0, unsigned(Width), unsigned(Height));
  XftDraw *Draw = XftDrawCreate(X, Canvas, DefaultVisual(X, Screen), DefaultColormap(X, Screen));
  XRenderColor BlackValue{0, 0, 0, 0xFFFF};
  XftColor Black;
  XftColorAllocValue(X, DefaultVisual(X, Screen), DefaultColormap(X, Screen), &BlackValue, &Black);
  XftDrawStringUtf8(Draw, &Black, Font, Margin + Extents.x, Margin + Font->ascent,
                    reinterpret_cast<const FcChar8 *>(Text.data()), int(Text.size()));
  XftDrawDestroy(Draw);
  XftColorFree(X, DefaultVisual(X, Screen), DefaultColormap(X, Screen), &Black);
  XftFontClose(X, Font);
  // A pixmap's image carries no colour masks: the screen's visual has them.
  XImage *Image = XGetImage(X, Canvas, 0, 0, unsigned(Width), unsigned(Height), AllPlanes, ZPixmap);
  XFreeGC(X, Gc);
  XFreePixmap(X, Canvas);
  if (!Image)
    return std::nullopt;
  const Visual *V = DefaultVisual(X, Screen);
  const auto Channel = [](unsigned long Pixel, unsigned long Mask) {
    return static_cast<TColor>((Pixel & Mask) >> std::countr_zero(Mask) & 0xFF);
  };
  TScreenshot Shot{Width, Height, std::vector<TColor>(std::size_t(Width) * Height)};
  for (int Y = 0; Y < Height; ++Y)
    for (int X0 = 0; X0 < Width; ++X0) {
      const unsigned long Pixel = XGetPixel(Image, X0, Y);
      Shot.At(X0, Y) = Channel(Pixel, V->red_mask) | Channel(Pixel, V->green_mask) << 8 |
                       Channel(Pixel, V->blue_mask) << 16;
    }
  XDestroyImage(Image);
  return Ink(Shot, Background);
}


// A binary PPM file (P6, 8-bit) as a screenshot; empty when it is none.
TScreenshot ReadFace(const char *File) {
  std::ifstream In(File, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
  std::istringstream Header(Bytes);
  std::string Magic;
  int Width = 0, Height = 0, Max = 0;
  Header >> Magic >> Width >> Height >> Max;
  Header.get();
  const std::size_t Size = std::size_t(Width) * Height * 3;
  if (!Header || Magic != "P6" || Max != 255 || Width <= 0 || Height <= 0 ||
      Bytes.size() - std::size_t(Header.tellg()) != Size)
    return {};
  TScreenshot Face{Width, Height, std::vector<TColor>(std::size_t(Width) * Height)};
  const char *P = Bytes.data() + Header.tellg();
  for (TColor &C : Face.Pixels) {
    C = TColor{std::uint8_t(P[0])} | TColor{std::uint8_t(P[1])} << 8 | TColor{std::uint8_t(P[2])} << 16;
    P += 3;
  }
  return Face;
}

// The screen's pixel value for Colour (a TrueColor screen of 8-bit channels).
unsigned long PixelValue(Display *X, TColor Colour) {
  const Visual *V = DefaultVisual(X, DefaultScreen(X));
  const auto Place = [](unsigned long Channel, unsigned long Mask) { return Channel << std::countr_zero(Mask); };
  return Place(GetRValue(Colour), V->red_mask) | Place(GetGValue(Colour), V->green_mask) |
         Place(GetBValue(Colour), V->blue_mask);
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc != 5 || (std::strcmp(Argv[4], "bold") != 0 && std::strcmp(Argv[4], "regular") != 0)) {
    std::fputs("usage: tamborel_caption_font <face.ppm> <caption> <family> bold|regular\n", stderr);
    return 2;
  }
  const TScreenshot Face = ReadFace(Argv[1]);
  const std::string Caption = Argv[2], Family = Argv[3];
  const bool Bold = std::strcmp(Argv[4], "bold") == 0;
  // Inside the button's bevel, the caption alone on the face's colour.
  constexpr int Bevel = 4;
  if (Face.Width <= 2 * Bevel || Face.Height <= 2 * Bevel) {
    std::fprintf(stderr, "tamborel_caption_font: no face in %s\n", Argv[1]);
    return 2;
  }
  const TScreenshot Inside = Crop(Face, {Bevel, Bevel, Face.Width - 2 * Bevel, Face.Height - 2 * Bevel});
  const TColor Background = Inside.At(0, 0);
  const TScreenshot Shown = Ink(Inside, Background);
  if (Shown.Pixels.empty())
    return 1;
  Display *X = XOpenDisplay(nullptr);
  if (!X) {
    std::fputs("tamborel_caption_font: cannot open the display\n", stderr);
    return 2;
  }
  std::optional<int> Found;
  for (int Size = 4; Size <= 4 * Face.Height && !Found; ++Size)
    if (const std::optional<TScreenshot> Text =
            Drawn(X, PixelValue(X, Background), Caption, Family, Bold, Size, Background);
        Text && SameShape(*Text, Shown))
      Found = Size;
  XCloseDisplay(X);
  if (!Found)
    return 1;
  std::printf("%d\n", *Found);
  return 0;
}
