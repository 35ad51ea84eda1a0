#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <map>
#include <stdexcept>

namespace {

// Xlib's default error handler ends the process; a failed request (say, a
// screenshot of a window that has just gone) must be a result instead. The
// handler is the whole process's, so it files errors by connection.
std::map<Display *, int> LastXErrors;
int RecordXError(Display *Connection, XErrorEvent *Event) {
  LastXErrors[Connection] = Event->error_code;
  return 0;
}

// How far a colour channel's mask lies from bit 0.
int Shift(unsigned long Mask) {
  int S = 0;
  while (Mask && !(Mask & 1)) {
    Mask >>= 1;
    ++S;
  }
  return S;
}

} // namespace

TXSession::TXSession(const std::string &DisplayName, TDuration Timeout) {
  XSetErrorHandler(RecordXError);
  WaitFor([&] { return (X = XOpenDisplay(DisplayName.c_str())) != nullptr; }, Timeout);
  if (!X)
    throw std::runtime_error("cannot connect to X display " + DisplayName);
  int Event, Error, Major, Minor;
  if (!XTestQueryExtension(X, &Event, &Error, &Major, &Minor)) {
    XCloseDisplay(X);
    throw std::runtime_error("no XTEST extension on " + DisplayName);
  }
}

TXSession::~TXSession() {
  LastXErrors.erase(X);
  XCloseDisplay(X);
}

unsigned long TXSession::Root() const { return DefaultRootWindow(X); }

void TXSession::Sync() { XSync(X, False); }

int TXSession::LastError() const {
  const auto Found = LastXErrors.find(X);
  return Found == LastXErrors.end() ? 0 : Found->second;
}

void TXSession::ClearError() { LastXErrors.erase(X); }

namespace {

// One channel of a TrueColor pixel as eight bits; a channel of fewer bits
// (a 16-bit screen's 5 or 6) gives its bits at the top, the rest 0.
unsigned Channel(unsigned long Pixel, unsigned long Mask) {
  const unsigned Bits = static_cast<unsigned>(std::popcount(Mask));
  const unsigned Value = static_cast<unsigned>((Pixel & Mask) >> Shift(Mask));
  return Bits >= 8 ? Value >> (Bits - 8) : Value << (8 - Bits);
}

// The image as colours: a TrueColor image's pixels carry their channels;
// those of an indexed screen (8-bit PseudoColor) are looked up in Palette,
// the window's colour map.
TPicture ToScreenshot(XImage *Image, int Width, int Height, const std::vector<TColor> &Palette) {
  TPicture Shot{Width, Height, {}};
  Shot.Pixels.resize(static_cast<std::size_t>(Width) * Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      const unsigned long P = XGetPixel(Image, X, Y);
      Shot.At(X, Y) = Palette.empty() ? static_cast<TColor>(Channel(P, Image->red_mask) |
                                                            Channel(P, Image->green_mask) << 8 |
                                                            Channel(P, Image->blue_mask) << 16)
                                      : P < Palette.size() ? Palette[P] : 0;
    }
  return Shot;
}

// The colours of Window's colour map, by pixel value, when its visual has
// indexed colours; empty for TrueColor.
std::vector<TColor> PaletteOf(Display *X, Window Window) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Window, &Attributes) || Attributes.visual->c_class == TrueColor ||
      Attributes.colormap == None)
    return {};
  std::vector<XColor> Cells(static_cast<std::size_t>(Attributes.visual->map_entries));
  for (std::size_t I = 0; I < Cells.size(); ++I)
    Cells[I].pixel = I;
  XQueryColors(X, Attributes.colormap, Cells.data(), static_cast<int>(Cells.size()));
  std::vector<TColor> Palette;
  for (const XColor &Cell : Cells)
    Palette.push_back(static_cast<TColor>((Cell.red >> 8) | (Cell.green >> 8) << 8 | (Cell.blue >> 8) << 16));
  return Palette;
}

} // namespace

std::optional<TPicture> TXSession::Screenshot(unsigned long Window, const TRect &Area) {
  ClearError();
  TRect Part = Area;
  if (Part.Width <= 0 || Part.Height <= 0) {
    const std::optional<TWindowInfo> About = Info(Window);
    if (!About)
      return std::nullopt;
    Part = {0, 0, About->Area.Width, About->Area.Height};
  }
  XImage *Image = XGetImage(X, Window, Part.Left, Part.Top, static_cast<unsigned>(Part.Width),
                            static_cast<unsigned>(Part.Height), AllPlanes, ZPixmap);
  if (!Image)
    return std::nullopt;
  TPicture Shot = ToScreenshot(Image, Part.Width, Part.Height,
                                  Image->red_mask ? std::vector<TColor>{} : PaletteOf(X, Window));
  XDestroyImage(Image);
  return Shot;
}

std::optional<TPicture> TXSession::ScreenshotOfScreen(const TRect &Area) {
  return Screenshot(Root(), Area);
}

unsigned long TXSession::PixelValue(TColor Colour) const {
  // The screen is TrueColor: a pixel value is the channels at the visual's
  // masks, each cut to the mask's width.
  const Visual *Screen = DefaultVisual(X, DefaultScreen(X));
  const auto Place = [](unsigned Value, unsigned long Mask) {
    const int Bits = std::popcount(Mask);
    return static_cast<unsigned long>(Bits >= 8 ? Value << (Bits - 8) : Value >> (8 - Bits))
           << Shift(Mask);
  };
  return Place(RedOf(Colour), Screen->red_mask) | Place(GreenOf(Colour), Screen->green_mask) |
         Place(BlueOf(Colour), Screen->blue_mask);
}

unsigned long TXSession::MapCover(const TRect &Area, TColor Colour) {
  XSetWindowAttributes Attributes{};
  Attributes.override_redirect = True;
  Attributes.background_pixel = PixelValue(Colour);
  const Window Cover = XCreateWindow(X, DefaultRootWindow(X), Area.Left, Area.Top,
                                     static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &Attributes);
  XMapRaised(X, Cover);
  XSync(X, False);
  // The server has mapped it and filled it by now. Read the screen, not our
  // window: what a window returns for a part another window hides is not
  // defined.
  const std::optional<TPicture> Shot = ScreenshotOfScreen(Area);
  const bool Shown = Shot && Shot->At(0, 0) == Colour && Shot->At(Area.Width - 1, Area.Height - 1) == Colour;
  if (!Shown) {
    const int Error = LastError();
    DestroyWindow(Cover);
    throw std::runtime_error(Shot ? "the cover is not on the screen"
                                  : "screenshot of the screen failed, X error " + std::to_string(Error));
  }
  return Cover;
}
