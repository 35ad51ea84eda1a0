// Controls on X11: buttons in child windows of their own, the picture as an
// FLTK widget that sends its pixels in the screen's own layout.

#include "X11Controls.h"

#include "Fonts.h"
#include "platform/Stretch.h"
#include "platform/TApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <FL/x.H>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

void TControlHandleDeleter::operator()(TControlHandle *Handle) const { delete Handle; }

void RemoveControl(TControl &Control) {
  TControlHandle &H = Control.Handle();
  if (H.Window)
    ForgetControl(*H.Window, Control);
  if (Fl_Group *Parent = H.Widget->parent())
    Parent->remove(*H.Widget);
}

void MoveControl(TControl &Control, int Left, int Top, int Width, int Height) {
  Control.Handle().Widget->resize(Left, Top, Width, Height);
}

// ---- TButton ---------------------------------------------------------------

namespace {

// A push button that Space (FLTK's own) and Enter press while it has focus.
class TPushButton : public Fl_Button {
public:
  using Fl_Button::Fl_Button;
  int handle(int Event) override {
    if (Event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
        !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META))) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(Event);
  }
};

} // namespace

// Each button sits in a child window of its own, so the X server keeps the
// form's pixel writes off it, as it does for any child window.
class TButtonWindow : public Fl_Window {
public:
  TButtonWindow(TButton &Owner) : Fl_Window(0, 0, 1, 1), Button(0, 0, 1, 1) {
    end();
    Button.callback(
        [](Fl_Widget *, void *Data) {
          auto *Self = static_cast<TButton *>(Data);
          Application->DispatchEvent(Self->OnClick, Self);
        },
        &Owner);
  }
  void resize(int X, int Y, int W, int H) override {
    Fl_Window::resize(X, Y, W, H);
    Button.resize(0, 0, W, H);
  }
  void draw() override {
    WaitForFonts(); // the caption is the first text drawn
    Fl_Window::draw();
  }
  TPushButton Button;
};

namespace {
TPushButton &PushButton(TButton &Button) {
  return static_cast<TButtonWindow &>(*Button.Handle().Widget).Button;
}
} // namespace

TControlHandlePtr CreateHandle(TButton &Button) {
  return TControlHandlePtr(new TControlHandle(std::make_unique<TButtonWindow>(Button)));
}

void ShowCaption(TButton &Button) {
  PushButton(Button).copy_label(Button.Caption().c_str());
  if (Button.Handle().Window)
    CaptionChanged(*Button.Handle().Window, Button);
}

void SetCaptionFont(TButton &Button, const char *Name, int PixelHeight, bool Bold) {
  PushButton(Button).labelfont(FontNamed(Name, Bold));
  PushButton(Button).labelsize(PixelHeight);
}

void FocusButton(TButton &Button) { PushButton(Button).take_focus(); }

// ---- TImage ----------------------------------------------------------------

namespace {

// Where each 8-bit channel goes in a 32-bit pixel.
struct TPixelLayout {
  int RedShift, GreenShift, BlueShift;
};

// The shift of an 8-bit channel mask (0xff << shift), or -1 for any other mask.
int ChannelShift(unsigned long Mask) {
  for (int Shift = 0; Shift <= 24; Shift += 8)
    if (Mask == 0xfful << Shift)
      return Shift;
  return -1;
}

// The screen's own layout when it takes 8-bit channels in 32-bit pixels (any
// usual 24-bit TrueColor screen), so pixels go to the server as they are.
std::optional<TPixelLayout> ScreenLayout() {
  const Visual *V = fl_visual->visual;
  const TPixelLayout L{ChannelShift(V->red_mask), ChannelShift(V->green_mask),
                       ChannelShift(V->blue_mask)};
  if (fl_visual->c_class != TrueColor || fl_visual->depth != 24 || L.RedShift < 0 ||
      L.GreenShift < 0 || L.BlueShift < 0)
    return std::nullopt;
  return L;
}

// Red, green, blue, unused, in memory order: what fl_draw_image takes with 4
// bytes a pixel, for other screens.
constexpr TPixelLayout MemoryRgbx = std::endian::native == std::endian::little
                                        ? TPixelLayout{0, 8, 16}
                                        : TPixelLayout{24, 16, 8};

} // namespace

// The X server keeps nothing of the rest, and exposes it when it comes on
// the screen. A window may be far larger than the screen (up to 65,535
// pixels a side); a repaint of only this part costs what the screen's size
// costs.
TArea OnScreen(const Fl_Window &Window) {
  const TArea Screen{-Window.x_root(), -Window.y_root(), DisplayWidth(fl_display, fl_screen),
                     DisplayHeight(fl_display, fl_screen)};
  return Intersection({0, 0, Window.w(), Window.h()}, Screen);
}

class TImageWidget : public Fl_Widget {
public:
  explicit TImageWidget(TImage &Owner) : Fl_Widget(0, 0, 1, 1), Image(Owner) {}

  // Only the part the repaint needs that the screen shows goes to the
  // server, stretched as it is sent, a strip of rows at a time: no stretched
  // copy is kept.
  void draw() override {
    const std::vector<std::uint8_t> *Source = Image.PictureToPaint(); // decoded at the first paint
    const TPictureRows Rows =
        Source ? TPictureRows{Source->data(), Image.Picture->Width(), Image.Picture->Height()} : TPictureRows{};
    int Cx, Cy, Cw, Ch;
    fl_clip_box(x(), y(), w(), h(), Cx, Cy, Cw, Ch);
    const TArea Seen = Intersection({Cx, Cy, Cw, Ch}, OnScreen(*window()));
    uchar R, G, B;
    Fl::get_color(color(), R, G, B); // the form's
    const TStretchedPicture Picture(Rows, w(), h(), Image.Stretch,
                                    {Seen.Left - x(), Seen.Top - y(), Seen.Width, Seen.Height},
                                    TColor{R} | TColor{G} << 8 | TColor{B} << 16);
    const TArea Clip = Picture.Clip();
    if (Clip.Empty())
      return;
    static const std::optional<TPixelLayout> Screen = ScreenLayout();
    const TPixelLayout L = Screen ? *Screen : MemoryRgbx;
    const auto Device = [L](std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
      return std::uint32_t{Red} << L.RedShift | std::uint32_t{Green} << L.GreenShift |
             std::uint32_t{Blue} << L.BlueShift;
    };
    const int Left = x() + Clip.Left, Top = y() + Clip.Top;
    if (!Screen) {
      // Other screens: FLTK converts each row as it sends it.
      Strip.resize(std::size_t(Clip.Width));
      TRowSource<decltype(Device)> Row{Picture, Device, Strip};
      fl_draw_image(decltype(Row)::Draw, &Row, Left, Top, Clip.Width, Clip.Height, 4);
      return;
    }
    const int StripRows = std::max(1, 16384 / Clip.Width);
    Strip.resize(std::size_t(Clip.Width) * std::min(StripRows, Clip.Height));
    for (int Y = 0; Y < Clip.Height; Y += StripRows) {
      const int Count = std::min(StripRows, Clip.Height - Y);
      Picture.Fill(Y, Count, Device, Strip.data(), std::size_t(Clip.Width));
      PutStrip(Left, Top + Y, Clip.Width, Count);
    }
  }

private:
  // fl_draw_image's way in: row Y of the clip from its column X.
  template <class TDeviceOf> struct TRowSource {
    const TStretchedPicture &Picture;
    TDeviceOf Device;
    std::vector<std::uint32_t> &Row;
    static void Draw(void *Data, int X, int Y, int W, std::uint8_t *Buffer) {
      auto &Self = *static_cast<TRowSource *>(Data);
      Self.Picture.Fill(Y, 1, Self.Device, Self.Row.data(), Self.Row.size());
      std::memcpy(Buffer, Self.Row.data() + X, std::size_t(W) * 4);
    }
  };

  // Sends the strip's first Rows rows of Width pixels, the screen's own
  // layout, to (X, Y) of the window.
  void PutStrip(int X, int Y, int Width, int Rows) {
    XImage Pixels{};
    Pixels.width = Width;
    Pixels.height = Rows;
    Pixels.format = ZPixmap;
    Pixels.data = reinterpret_cast<char *>(Strip.data());
    Pixels.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    Pixels.bitmap_unit = Pixels.bitmap_pad = Pixels.bits_per_pixel = 32;
    Pixels.bitmap_bit_order = Pixels.byte_order;
    Pixels.depth = fl_visual->depth;
    Pixels.bytes_per_line = Width * 4;
    Pixels.red_mask = fl_visual->visual->red_mask;
    Pixels.green_mask = fl_visual->visual->green_mask;
    Pixels.blue_mask = fl_visual->visual->blue_mask;
    XInitImage(&Pixels);
    XPutImage(fl_display, fl_window, fl_gc, &Pixels, 0, 0, X, Y, Width, Rows);
  }

  TImage &Image;
  std::vector<std::uint32_t> Strip; // a strip of rows, kept from one paint to the next
};

TControlHandlePtr CreateHandle(TImage &Image) {
  return TControlHandlePtr(new TControlHandle(std::make_unique<TImageWidget>(Image)));
}

void PressButton(TButton &Button) {
  TPushButton &Pushed = PushButton(Button);
  Pushed.take_focus();
  Pushed.do_callback();
}
