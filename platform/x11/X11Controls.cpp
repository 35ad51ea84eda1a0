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

TControl::TControl(TComponent *Owner, std::unique_ptr<TControlHandle> Handle)
    : TComponent(Owner), FHandle(std::move(Handle)) {}

TControl::~TControl() {
  if (Fl_Group *Parent = FHandle->Widget->parent())
    Parent->remove(*FHandle->Widget);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  FHandle->Widget->resize(Left, Top, Width, Height);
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

TButton::TButton(TComponent *Owner)
    : TControl(Owner, std::make_unique<TControlHandle>(std::make_unique<TButtonWindow>(*this))) {}

void TButton::SetCaption(const std::string &Caption) {
  FCaption = Caption;
  PushButton(*this).copy_label(Caption.c_str());
  AccessibleNameChanged(*Handle().Widget);
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) {
  PushButton(*this).labelfont(FontNamed(Name, Bold));
  PushButton(*this).labelsize(PixelHeight);
}

void TButton::SetFocus() { PushButton(*this).take_focus(); }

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

class TImageWidget : public Fl_Widget {
public:
  explicit TImageWidget(TImage &Owner) : Fl_Widget(0, 0, 1, 1), Image(Owner) {}

  void draw() override {
    Source = Image.PictureToPaint(); // decoded at the first paint, kept for later ones
    if (!Source) {
      fl_rectf(x(), y(), w(), h(), color()); // nothing to show: the form's colour
      return;
    }
    // Only the part the repaint needs goes to the server, stretched as it
    // is sent, a strip of rows at a time: no stretched copy is kept.
    int Cx, Cy, Cw, Ch;
    fl_clip_box(x(), y(), w(), h(), Cx, Cy, Cw, Ch);
    if (Cw <= 0 || Ch <= 0)
      return;
    const int Sw = Image.Picture->Width();
    const int Tw = Image.Stretch ? w() : Sw; // unstretched: the picture at its own size
    Column.resize(static_cast<std::size_t>(Cw));
    for (int I = 0; I < Cw; ++I) {
      const int X = Cx - x() + I;
      Column[I] = X < Tw ? StretchedFrom(X, Sw, Tw) : -1;
    }
    OffsetY = Cy - y();

    static const std::optional<TPixelLayout> Screen = ScreenLayout();
    if (!Screen) {
      Layout = MemoryRgbx;
      fl_draw_image(DrawRow, this, Cx, Cy, Cw, Ch, 4);
      return;
    }
    Layout = *Screen;
    const int StripRows = std::max(1, 16384 / Cw);
    Strip.resize(std::size_t(Cw) * std::min(StripRows, Ch));
    for (int Y = 0; Y < Ch; Y += StripRows) {
      const int Rows = std::min(StripRows, Ch - Y);
      for (int R = 0; R < Rows; ++R)
        FillRow(Y + R, Strip.data() + std::size_t(R) * Cw);
      XImage Pixels{};
      Pixels.width = Cw;
      Pixels.height = Rows;
      Pixels.format = ZPixmap;
      Pixels.data = reinterpret_cast<char *>(Strip.data());
      Pixels.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      Pixels.bitmap_unit = Pixels.bitmap_pad = Pixels.bits_per_pixel = 32;
      Pixels.bitmap_bit_order = Pixels.byte_order;
      Pixels.depth = fl_visual->depth;
      Pixels.bytes_per_line = Cw * 4;
      Pixels.red_mask = fl_visual->visual->red_mask;
      Pixels.green_mask = fl_visual->visual->green_mask;
      Pixels.blue_mask = fl_visual->visual->blue_mask;
      XInitImage(&Pixels);
      XPutImage(fl_display, fl_window, fl_gc, &Pixels, 0, 0, Cx, Cy + Y, Cw, Rows);
    }
  }

private:
  // Fills Out with the clip box's row Y (counted from its top), by dropping
  // or repeating source rows and columns; black past the picture.
  void FillRow(int Y, std::uint32_t *Out) const {
    const TJPEGImage &Picture = *Image.Picture;
    const int Sh = Picture.Height(), Row = Y + OffsetY;
    const int Th = Image.Stretch ? h() : Sh;
    if (Row >= Th) {
      std::fill_n(Out, Column.size(), 0);
      return;
    }
    const std::uint8_t *From =
        Source->data() + std::size_t(StretchedFrom(Row, Sh, Th)) * Picture.Width() * 3;
    const TPixelLayout L = Layout;
    for (const int Sx : Column) {
      if (Sx < 0) {
        *Out++ = 0;
        continue;
      }
      const std::uint8_t *P = From + std::size_t(Sx) * 3;
      *Out++ = std::uint32_t{P[0]} << L.RedShift | std::uint32_t{P[1]} << L.GreenShift |
               std::uint32_t{P[2]} << L.BlueShift;
    }
  }

  // fl_draw_image's way in: row Y of the clip box from its column X.
  static void DrawRow(void *Data, int X, int Y, int W, std::uint8_t *Buffer) {
    auto &Self = *static_cast<TImageWidget *>(Data);
    Self.Strip.resize(Self.Column.size());
    Self.FillRow(Y, Self.Strip.data());
    std::memcpy(Buffer, Self.Strip.data() + X, std::size_t(W) * 4);
  }

  TImage &Image;
  // Valid during draw() only: the decoded picture, the source column of
  // every column of the clip box (-1 past the picture), the clip box's top
  // row in the widget, the pixel layout being filled, a strip of rows.
  const std::vector<std::uint8_t> *Source = nullptr;
  std::vector<int> Column;
  int OffsetY = 0;
  TPixelLayout Layout{};
  std::vector<std::uint32_t> Strip;
};

TImage::TImage(TComponent *Owner)
    : TControl(Owner, std::make_unique<TControlHandle>(std::make_unique<TImageWidget>(*this))) {}

// ---- what assistive technologies see ----------------------------------------

std::unique_ptr<TWidgetAccessible> MakeAccessible(TControl &Control, TAccessible &Parent) {
  Fl_Widget &Widget = *Control.Handle().Widget;
  if (auto *Button = dynamic_cast<TButton *>(&Control)) {
    auto Node = std::make_unique<TWidgetAccessible>(TAccessibleRole::PushButton, Widget, &Parent);
    Node->NameOf = [Button] { return Button->Caption(); };
    Node->DescriptionOf = [Button] { return Button->Hint; };
    // As a click does: the button takes the focus, then its handler runs.
    Node->OnPress = [Button] {
      TPushButton &Pushed = PushButton(*Button);
      Pushed.take_focus();
      Pushed.do_callback();
    };
    return Node;
  }
  const bool Picture = dynamic_cast<TImage *>(&Control) != nullptr;
  auto Node = std::make_unique<TWidgetAccessible>(Picture ? TAccessibleRole::Image : TAccessibleRole::Label,
                                                  Widget, &Parent);
  Node->NameOf = [&Control] { return Control.Hint; };
  return Node;
}
