// The form in a web page: a frame around a canvas, the buttons over it, the
// picture painted into the canvas once when the form is shown. The canvas
// keeps its pixels, so nothing is ever painted again: no window covers the
// page's.

#include "WebForm.h"

#include "WebPage.h"
#include "platform/Stretch.h"
#include "platform/TApplication.h"
#include "platform/TControl.h"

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

TWebFormWindow::TWebFormWindow(TFormRules &Form, const TFormDescription &D, int Width, int Height)
    : ClientWidth(std::max(Width - 2 * Border, 0)),
      ClientHeight(std::max(Height - CaptionHeight - 2 * Border, 0)), Form(Form), Colour(D.Color) {
  WebCreateForm(this, D.Caption, D.Color, ClientWidth, ClientHeight, Border, CaptionHeight);
  FCanvas = std::make_unique<TWindowCanvas>(this, ClientWidth, ClientHeight);
}

// The form destroys its controls before its window.
TWebFormWindow::~TWebFormWindow() {
  FCanvas.reset(); // the canvas is the form's, in the page
  WebDestroyForm(this);
}

void TWebFormWindow::Remove(TControl &Control) {
  TControlHandle &H = Control.Handle();
  if (H.Element)
    WebRemoveButton(&H);
  H.Element = false;
  H.Form = nullptr;
  CoverButtons();
}

void TWebFormWindow::CoverButtons() {
  if (!FCanvas)
    return;
  FCanvas->Covered.Clear();
  for (TControl *Control : Form.Controls())
    if (const TControlHandle &H = Control->Handle(); H.Element)
      FCanvas->Covered.Add({H.Left, H.Top, H.Width, H.Height});
}

void TWebFormWindow::Paint() {
  std::fill(FCanvas->Pixels.begin(), FCanvas->Pixels.end(), TWindowCanvas::Opaque(Colour));
  for (TControl *Control : Form.Controls())
    VisitControl(*Control, [](TButton &) {}, [this](TImage &Image) { PaintPicture(*FCanvas, Image, Colour); });
  FCanvas->Invalidate();
  FCanvas->Put();
}

// ---- the form's window in a web page ------------------------------------------

// The page's pixels: 96 to the inch, as CSS pixels are by definition. The
// page shows each as a block of whole device pixels that suits the screen
// (WebPage.js), the canvas's pixels with it.
int ScreenPixelsPerInch() { return 96; }

std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &D, int Width, int Height) {
  return std::make_unique<TWebFormWindow>(Form, D, Width, Height);
}

void TWebFormWindow::AddControl(TControl &Control) {
  Control.Handle().Control = &Control;
  Control.Handle().Form = this;
  VisitControl(
      Control, [this](TButton &Button) { AddButton(Button); },
      [this](TImage &Image) {
        if (!Image.Hint.empty())
          WebDescribePicture(this, Image.Hint.c_str());
      });
}

void TWebFormWindow::AddButton(TButton &Button) {
  TControlHandle &H = Button.Handle();
  WebAddButton(this, &H, Button.Name.c_str(), Button.Caption().c_str());
  H.Element = true;
  WebSetBounds(&H, H.Left, H.Top, H.Width, H.Height);
  if (!H.FontName.empty())
    WebSetFont(&H, H.FontName.c_str(), H.FontHeight, H.FontBold);
  CoverButtons();
}

void TWebFormWindow::PlaceInTabOrder(const std::vector<TButton *> &Order) {
  for (TButton *Button : Order)
    WebPlaceInTabOrder(&Button->Handle(), true);
  for (TControl *Control : Form.Controls())
    VisitControl(
        *Control,
        [](TButton &Button) {
          if (Button.TabOrder < 0)
            WebPlaceInTabOrder(&Button.Handle(), false);
        },
        [](TImage &) {});
}

void TWebFormWindow::Show() {
  // The window's size is final now: a picture aligned to the client area
  // fills it.
  Form.ClientResized(ClientWidth, ClientHeight);
  // The first button in tab order starts with the focus.
  const std::vector<TButton *> Order = Form.TabOrder();
  PlaceInTabOrder(Order);
  Paint();
  WebShowForm(this);
  if (!Order.empty())
    Order.front()->SetFocus();
}
