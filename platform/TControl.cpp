#include "TControl.h"

#include "Fonts.h"
#include "TApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

TControl::TControl(TComponent *Owner, std::unique_ptr<Fl_Widget> Widget)
    : TComponent(Owner), FWidget(std::move(Widget)) {}

TControl::~TControl() {
  if (Fl_Group *Parent = FWidget->parent())
    Parent->remove(*FWidget);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  Widget().resize(Left, Top, Width, Height);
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
  TPushButton Button;
};

TButton::TButton(TComponent *Owner)
    : TControl(Owner, std::make_unique<TButtonWindow>(*this)),
      FWindow(static_cast<TButtonWindow *>(&Widget())) {}

void TButton::SetCaption(const std::string &Caption) {
  FCaption = Caption;
  FWindow->Button.copy_label(Caption.c_str());
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) {
  FWindow->Button.labelfont(FontNamed(Name, Bold));
  FWindow->Button.labelsize(PixelHeight);
}

void TButton::SetFocus() { FWindow->Button.take_focus(); }

// ---- TImage ----------------------------------------------------------------

class TImageWidget : public Fl_Widget {
public:
  explicit TImageWidget(TImage &Owner) : Fl_Widget(0, 0, 1, 1), Image(Owner) {}

  void draw() override {
    Source = Decoded();
    if (!Source) {
      fl_rectf(x(), y(), w(), h(), color()); // nothing to show: the form's colour
      return;
    }
    // Only the part the repaint needs goes to the server, stretched row by
    // row as FLTK asks for it: no stretched copy of the picture is kept.
    int Cx, Cy, Cw, Ch;
    fl_clip_box(x(), y(), w(), h(), Cx, Cy, Cw, Ch);
    if (Cw <= 0 || Ch <= 0)
      return;
    const int Sw = Image.Picture->Width();
    const int Tw = Image.Stretch ? w() : Sw; // unstretched: the picture at its own size
    Column.resize(static_cast<std::size_t>(w()));
    for (int X = 0; X < w(); ++X)
      Column[X] = X < Tw ? static_cast<int>(std::int64_t(X) * Sw / Tw) : -1;
    OffsetX = Cx - x();
    OffsetY = Cy - y();
    fl_draw_image(DrawRow, this, Cx, Cy, Cw, Ch, 3);
  }

private:
  // The decoded picture, or nullptr when there is none to show. Decoding
  // happens here, on the first paint, and is kept for every later one.
  const std::vector<std::uint8_t> *Decoded() {
    if (!Image.Picture)
      return nullptr;
    try {
      const std::vector<std::uint8_t> &Rgb = Image.Picture->Bitmap();
      return Rgb.empty() ? nullptr : &Rgb;
    } catch (...) {
      Application->HandleExceptionLater(); // a message box must not open inside a paint
      return nullptr;
    }
  }

  // Fills Buffer with W pixels of row Y from column X, counted from the
  // clip box's corner, by dropping or repeating source rows and columns.
  static void DrawRow(void *Data, int X, int Y, int W, std::uint8_t *Buffer) {
    const auto &Self = *static_cast<const TImageWidget *>(Data);
    const TJPEGImage &Picture = *Self.Image.Picture;
    const int Sh = Picture.Height(), Row = Y + Self.OffsetY;
    const int Th = Self.Image.Stretch ? Self.h() : Sh;
    if (Row >= Th) {
      std::fill_n(Buffer, std::size_t(W) * 3, 0);
      return;
    }
    const std::uint8_t *From =
        Self.Source->data() + std::size_t(std::int64_t(Row) * Sh / Th) * Picture.Width() * 3;
    for (int I = 0; I < W; ++I, Buffer += 3) {
      const int Sx = Self.Column[X + Self.OffsetX + I];
      if (Sx < 0)
        std::fill_n(Buffer, 3, 0);
      else
        std::copy_n(From + std::size_t(Sx) * 3, 3, Buffer);
    }
  }

  TImage &Image;
  // Valid during draw() only: the decoded picture, the source column of
  // every widget column (-1 past the picture), the clip box's corner.
  const std::vector<std::uint8_t> *Source = nullptr;
  std::vector<int> Column;
  int OffsetX = 0, OffsetY = 0;
};

TImage::TImage(TComponent *Owner) : TControl(Owner, std::make_unique<TImageWidget>(*this)) {}
