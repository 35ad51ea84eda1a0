// The form in a web page: a frame around a canvas, the buttons over it, the
// picture painted into the canvas once when the form is shown. The canvas
// keeps its pixels, so nothing is ever painted again: no window covers the
// page's.

#include "WebForm.h"

#include "WebPage.h"
#include "platform/Stretch.h"
#include "platform/TApplication.h"
#include "platform/TForm.h"

#include <algorithm>

namespace {

// Paints Image's picture into its bounds, rows and columns dropped or
// repeated; the rest of the bounds keeps what the canvas has. Nothing when
// there is no picture to show.
void PaintPicture(TWindowCanvas &Canvas, TImage &Image) {
  const std::vector<std::uint8_t> *Rgb = Image.PictureToPaint(); // decoded at the first paint
  if (!Rgb)
    return;
  const TControlHandle &H = Image.Handle();
  const int Sw = Image.Picture->Width(), Sh = Image.Picture->Height();
  const int Tw = Image.Stretch ? H.Width : Sw, Th = Image.Stretch ? H.Height : Sh;
  const int X0 = std::max(H.Left, 0), X1 = std::min({H.Left + H.Width, H.Left + Tw, Canvas.Width});
  const int Y0 = std::max(H.Top, 0), Y1 = std::min({H.Top + H.Height, H.Top + Th, Canvas.Height});
  for (int Y = Y0; Y < Y1; ++Y) {
    const std::uint8_t *Row = Rgb->data() + std::size_t(StretchedFrom(Y - H.Top, Sh, Th)) * Sw * 3;
    std::uint32_t *Out = Canvas.Pixels.data() + std::size_t(Y) * Canvas.Width;
    for (int X = X0; X < X1; ++X) {
      const std::uint8_t *P = Row + std::size_t(StretchedFrom(X - H.Left, Sw, Tw)) * 3;
      Out[X] = TWindowCanvas::Opaque(TColor{P[0]} | TColor{P[1]} << 8 | TColor{P[2]} << 16);
    }
  }
}

} // namespace

TFormWindow::TFormWindow(TForm &Form, const TFormDescription &D, int Width, int Height)
    : ClientWidth(std::max(Width - 2 * Border, 0)),
      ClientHeight(std::max(Height - CaptionHeight - 2 * Border, 0)), Form(Form), Colour(D.Color) {
  WebCreateForm(this, D.Caption, D.Color, ClientWidth, ClientHeight, Border, CaptionHeight);
}

// The form destroys its controls before its window.
TFormWindow::~TFormWindow() { WebDestroyForm(this); }

void TFormWindow::Remove(TControl &Control) {
  TControlHandle &H = Control.Handle();
  if (H.Element)
    WebRemoveButton(&H);
  H.Element = false;
  H.Form = nullptr;
  CoverButtons();
}

void TFormWindow::CoverButtons() {
  if (!Canvas)
    return;
  Canvas->UncoverAll();
  for (TControl *Control : Form.Controls())
    if (const TControlHandle &H = Control->Handle(); H.Element)
      Canvas->Cover(H.Left, H.Top, H.Width, H.Height);
}

void TFormWindow::Paint() {
  std::fill(Canvas->Pixels.begin(), Canvas->Pixels.end(), TWindowCanvas::Opaque(Colour));
  for (TControl *Control : Form.Controls())
    if (auto *Image = dynamic_cast<TImage *>(Control))
      PaintPicture(*Canvas, *Image);
  Canvas->Invalidate();
  Canvas->Put();
}

// ---- TForm in a web page ----------------------------------------------------

void TForm::TWindowDeleter::operator()(TFormWindow *Window) const { delete Window; }

// The page's pixels: 96 to the inch, as CSS pixels are by definition. The
// page shows each as a block of whole device pixels that suits the screen
// (WebPage.js), the canvas's pixels with it.
int TForm::ScreenPixelsPerInch() { return 96; }

void TForm::CreateFormWindow(const TFormDescription &D, int Width, int Height) {
  FWindow.reset(new TFormWindow(*this, D, Width, Height));
  auto Canvas = std::make_unique<TWindowCanvas>(FWindow.get(), FWindow->ClientWidth, FWindow->ClientHeight);
  FWindow->Canvas = Canvas.get();
  FCanvas = std::move(Canvas);
}

void TForm::AddControl(TControl &Control) {
  TControlHandle &H = Control.Handle();
  H.Form = FWindow.get();
  if (dynamic_cast<TImage *>(&Control) && !Control.Hint.empty())
    WebDescribePicture(FWindow.get(), Control.Hint.c_str());
  if (auto *Button = dynamic_cast<TButton *>(&Control)) {
    WebAddButton(FWindow.get(), &H, Control.Name.c_str(), Button->Caption().c_str());
    H.Element = true;
    WebSetBounds(&H, H.Left, H.Top, H.Width, H.Height);
    if (!H.FontName.empty())
      WebSetFont(&H, H.FontName.c_str(), H.FontHeight, H.FontBold);
    FWindow->CoverButtons();
  }
}

void TForm::Show() {
  // The window's size is final now: a picture aligned to the client area
  // fills it.
  ClientResized(FWindow->ClientWidth, FWindow->ClientHeight);

  // The page's tab order is the buttons' order in it: those that take the
  // focus in tab order, then the others, out of it. The first one starts
  // with the focus.
  const std::vector<TButton *> Order = TabOrder();
  for (TButton *Button : Order)
    WebPlaceInTabOrder(&Button->Handle(), true);
  for (TControl *Control : Controls())
    if (auto *Button = dynamic_cast<TButton *>(Control); Button && Button->TabOrder < 0)
      WebPlaceInTabOrder(&Button->Handle(), false);

  FWindow->Paint();
  WebShowForm(FWindow.get());
  if (!Order.empty())
    Order.front()->SetFocus();
}

// A page's window cannot be closed while the program runs: closing the tab
// ends the page, program and all.
bool TForm::Visible() const { return true; }
