#include "TControl.h"

#include "Fonts.h"
#include "TApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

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
    : TControl(Owner), FWindow(std::make_unique<TButtonWindow>(*this)) {}

TButton::~TButton() {
  if (Fl_Group *Parent = FWindow->parent())
    Parent->remove(*FWindow);
}

Fl_Widget &TButton::Widget() { return *FWindow; }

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
    if (!Image.Picture || !Stretch()) {
      fl_rectf(x(), y(), w(), h(), color()); // nothing to show: the form's colour
      return;
    }
    // Only the part the repaint needs goes to the server.
    int Cx, Cy, Cw, Ch;
    fl_clip_box(x(), y(), w(), h(), Cx, Cy, Cw, Ch);
    if (Cw <= 0 || Ch <= 0)
      return;
    const std::size_t Stride = std::size_t(w()) * 3;
    fl_draw_image(Scaled.data() + std::size_t(Cy - y()) * Stride + std::size_t(Cx - x()) * 3, Cx, Cy,
                  Cw, Ch, 3, static_cast<int>(Stride));
  }

private:
  // Brings Scaled up to date for the widget's size; false when there is no
  // picture to show. Decoding happens here, on the first paint.
  bool Stretch() {
    if (ScaledW == w() && ScaledH == h())
      return !Scaled.empty();
    ScaledW = w();
    ScaledH = h();
    Scaled.clear();
    const std::vector<std::uint8_t> *Source = nullptr;
    try {
      Source = &Image.Picture->Bitmap();
    } catch (...) {
      Application->HandleExceptionLater();
    }
    if (!Source || Source->empty() || w() <= 0 || h() <= 0)
      return false;
    const int Sw = Image.Picture->Width(), Sh = Image.Picture->Height();
    // Image.Stretch off shows the picture at its own size from the top-left.
    const int Tw = Image.Stretch ? w() : Sw, Th = Image.Stretch ? h() : Sh;
    Scaled.assign(std::size_t(w()) * h() * 3, 0);
    std::vector<int> Column(w());
    for (int X = 0; X < w(); ++X)
      Column[X] = X < Tw ? static_cast<int>(std::int64_t(X) * Sw / Tw) : -1;
    for (int Y = 0; Y < h(); ++Y) {
      std::uint8_t *Row = Scaled.data() + std::size_t(Y) * w() * 3;
      if (Y >= Th) {
        std::fill(Row, Row + std::size_t(w()) * 3, 0);
        continue;
      }
      const std::uint8_t *From = Source->data() + std::size_t(std::int64_t(Y) * Sh / Th) * Sw * 3;
      for (int X = 0; X < w(); ++X)
        if (Column[X] >= 0)
          std::copy_n(From + std::size_t(Column[X]) * 3, 3, Row + std::size_t(X) * 3);
    }
    return true;
  }

  TImage &Image;
  std::vector<std::uint8_t> Scaled; // the picture at the widget's size, RGB rows
  int ScaledW = -1, ScaledH = -1;   // the size Scaled was made for
};

TImage::TImage(TComponent *Owner)
    : TControl(Owner), FWidget(std::make_unique<TImageWidget>(*this)) {}

TImage::~TImage() {
  if (Fl_Group *Parent = FWidget->parent())
    Parent->remove(*FWidget);
}

Fl_Widget &TImage::Widget() { return *FWidget; }
