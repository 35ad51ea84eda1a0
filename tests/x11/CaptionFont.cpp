// tamborel_caption_font: the pixel size of the font a button's caption is
// drawn in on X11, told from the screen. The program draws its captions
// through Xft, so this draws the caption itself, through Xft on the same X
// server, at one pixel size after another, and the size whose drawing has
// the very shape of the caption on the face is the font's (CaptionShape.h).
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

#include "CaptionShape.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Where an 8-bit channel lies in the screen's pixel values.
std::uint32_t Channel(unsigned long Pixel, unsigned long Mask) {
  return static_cast<std::uint32_t>((Pixel & Mask) >> std::countr_zero(Mask) & 0xFF);
}

// The screen's pixel value for Colour (a TrueColor screen of 8-bit channels).
unsigned long PixelValue(const Visual *V, std::uint32_t Colour) {
  const auto Place = [](unsigned long Value, unsigned long Mask) { return Value << std::countr_zero(Mask); };
  return Place(Colour & 0xFF, V->red_mask) | Place(Colour >> 8 & 0xFF, V->green_mask) |
         Place(Colour >> 16 & 0xFF, V->blue_mask);
}

// Text drawn by Xft in Family at PixelSize, black on Background, as the
// server shows it; its ink only.
std::optional<TPicture> Drawn(Display *X, const std::string &Text, const std::string &Family, bool Bold,
                            int PixelSize, std::uint32_t Background) {
  const int Screen = DefaultScreen(X);
  Visual *V = DefaultVisual(X, Screen);
  const Colormap Colours = DefaultColormap(X, Screen);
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
  const auto *Utf8 = reinterpret_cast<const FcChar8 *>(Text.data());
  XGlyphInfo Extents;
  XftTextExtentsUtf8(X, Font, Utf8, int(Text.size()), &Extents);
  const int Margin = 4;
  const int Width = Extents.width + 2 * Margin, Height = Font->ascent + Font->descent + 2 * Margin;
  const Pixmap Canvas =
      XCreatePixmap(X, RootWindow(X, Screen), unsigned(Width), unsigned(Height), unsigned(DefaultDepth(X, Screen)));
  const GC Gc = XCreateGC(X, Canvas, 0, nullptr);
  XSetForeground(X, Gc, PixelValue(V, Background));
  XFillRectangle(X, Canvas, Gc, 0, 0, unsigned(Width), unsigned(Height));
  XftDraw *Draw = XftDrawCreate(X, Canvas, V, Colours);
  const XRenderColor BlackValue{0, 0, 0, 0xFFFF};
  XftColor Black;
  XftColorAllocValue(X, V, Colours, &BlackValue, &Black);
  XftDrawStringUtf8(Draw, &Black, Font, Margin + Extents.x, Margin + Font->ascent, Utf8, int(Text.size()));
  XftDrawDestroy(Draw);
  XftColorFree(X, V, Colours, &Black);
  XftFontClose(X, Font);
  // A pixmap's image carries no colour masks: the screen's visual has them.
  XImage *Image = XGetImage(X, Canvas, 0, 0, unsigned(Width), unsigned(Height), AllPlanes, ZPixmap);
  XFreeGC(X, Gc);
  XFreePixmap(X, Canvas);
  if (!Image)
    return std::nullopt;
  TPicture Shot{Width, Height, {}};
  for (int Y = 0; Y < Height; ++Y)
    for (int X0 = 0; X0 < Width; ++X0) {
      const unsigned long Pixel = XGetPixel(Image, X0, Y);
      Shot.Pixels.push_back(Channel(Pixel, V->red_mask) | Channel(Pixel, V->green_mask) << 8 |
                            Channel(Pixel, V->blue_mask) << 16);
    }
  XDestroyImage(Image);
  return Ink(Shot, Background);
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc != 5 || (std::strcmp(Argv[4], "bold") != 0 && std::strcmp(Argv[4], "regular") != 0)) {
    std::fputs("usage: tamborel_caption_font <face.ppm> <caption> <family> bold|regular\n", stderr);
    return 2;
  }
  const TPicture Face = ReadPpm(Argv[1]).value_or(TPicture{});
  if (Face.Pixels.empty()) {
    std::fprintf(stderr, "tamborel_caption_font: no picture in %s\n", Argv[1]);
    return 2;
  }
  std::uint32_t Background = 0;
  const TPicture Shown = CaptionInk(Face, Background);
  if (Shown.Pixels.empty())
    return 1;
  Display *X = XOpenDisplay(nullptr);
  if (!X) {
    std::fputs("tamborel_caption_font: cannot open the display\n", stderr);
    return 2;
  }
  std::optional<int> Found;
  for (int Size = 4; Size <= 4 * Face.Height && !Found; ++Size)
    if (const std::optional<TPicture> Text = Drawn(X, Argv[2], Argv[3], std::strcmp(Argv[4], "bold") == 0, Size,
                                                 Background);
        Text && SameShape(*Text, Shown))
      Found = Size;
  XCloseDisplay(X);
  if (!Found)
    return 1;
  std::printf("%d\n", *Found);
  return 0;
}
