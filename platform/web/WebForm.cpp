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

// Paints Image's control, the part in the canvas: its picture, and the
// form's colour, Background, where the picture does not reach.
void PaintPicture(TWindowCanvas &Canvas, TImage &Image, TColor Background) {
  const std::vector<std::uint8_t> *Rgb = Image.PictureToPaint(); // decoded at the first paint
  const TPictureRows Rows = Rgb ? TPictureRows{Rgb->data(), Image.Picture->Width(), Image.Picture->Height()}
                                : TPictureRows{};
  const TControlHandle &H = Image.Handle();
  const TArea Inside = Intersection({H.Left, H.Top, H.Width, H.Height}, {0, 0, Canvas.Width, Canvas.Height});
  const TStretchedPicture Picture(Rows, H.Width, H.Height, Image.Stretch,
                                  {Inside.Left - H.Left, Inside.Top - H.Top, Inside.Width, Inside.Height}, Background);
  const TArea &C = Picture.Clip();
  if (C.Empty())
    return;
  Picture.Fill(0, C.Height,
               [](std::uint8_t R, std::uint8_t G, std::uint8_t B) {
                 return TWindowCanvas::Opaque(TColor{R} | TColor{G} << 8 | TColor{B} << 16);
               },
               Canvas.Pixels.data() + std::size_t(H.Top + C.Top) * Canvas.Width + (H.Left + C.Left),
               std::size_t(Canvas.Width));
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
  Canvas->Covered.Clear();
  for (TControl *Control : Form.Controls())
    if (const TControlHandle &H = Control->Handle(); H.Element)
      Canvas->Covered.Add({H.Left, H.Top, H.Width, H.Height});
}

void TFormWindow::Paint() {
  std::fill(Canvas->Pixels.begin(), Canvas->Pixels.end(), TWindowCanvas::Opaque(Colour));
  for (TControl *Control : Form.Controls())
    if (auto *Image = dynamic_cast<TImage *>(Control))
      PaintPicture(*Canvas, *Image, Colour);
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
