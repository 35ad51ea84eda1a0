// Building a form from its description: the window, then the components in
// creation order, the controls scaled to the screen's text metrics.

#include "TForm.h"

#include "TControl.h"
#include "TTimer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// N * M / D rounded to the nearest integer, halves away from zero.
int MulDiv(int N, int M, int D) {
  const long long P = static_cast<long long>(N) * M;
  return static_cast<int>(P >= 0 ? (P + D / 2) / D : -((-P + D / 2) / D));
}

} // namespace

TForm::TForm(TComponent *Owner, const TFormDescription &Description) : TComponent(Owner) {
  try {
    Load(Description);
  } catch (...) {
    // The controls live in the window: they go first, as in ~TForm, before
    // the window goes with the members.
    DestroyComponents();
    throw;
  }
}

TForm::~TForm() {
  // The controls live in the window: they go first, before the window goes
  // with the members.
  DestroyComponents();
}

TCanvas *TForm::Canvas() const { return &FWindow->Canvas(); }

void TForm::Show() { FWindow->Show(); }

bool TForm::Visible() const { return FWindow->Visible(); }

int TForm::Scale(int Value) const {
  return FPixelsPerInch == FDesignPixelsPerInch ? Value : MulDiv(Value, FPixelsPerInch, FDesignPixelsPerInch);
}

void TForm::Load(const TFormDescription &D) {
  // Controls and their fonts scale with the screen's pixels per inch; so does
  // the client area, or the controls would leave it.
  FDesignPixelsPerInch = D.PixelsPerInch;
  FPixelsPerInch = ScreenPixelsPerInch();
  FDesignWidth = D.Width;
  FDesignHeight = D.Height;
  FWidth = Scale(D.Width);
  FHeight = Scale(D.Height);
  FWindow = CreateFormWindow(*this, D, FWidth, FHeight);
  for (const TComponentDescription &C : D.Components)
    LoadComponent(D, C);
}

void TForm::LoadComponent(const TFormDescription &D, const TComponentDescription &C) {
  TDesignedPlace Place{C.Name, C.Align, C.Left, C.Top, C.Width, C.Height, "", 0, false};
  TControl *Control = nullptr;
  switch (C.Class) {
  case TComponentClass::Image:
    Control = CreateImage(C);
    break;
  case TComponentClass::Button:
    Control = CreateButton(C, C.ParentFont ? D.Font : C.Font, Place);
    break;
  case TComponentClass::Timer:
    CreateTimer(C);
    return;
  }
  PlaceControl(*Control, C);
  FPlaces.push_back(std::move(Place));
}

TImage *TForm::CreateImage(const TComponentDescription &C) {
  auto *Image = new TImage(this);
  Image->Stretch = C.Stretch;
  if (!C.Picture.empty())
    Image->Picture = std::make_unique<TJPEGImage>(C.Picture);
  return Image;
}

TButton *TForm::CreateButton(const TComponentDescription &C, const TFontDescription &Font, TDesignedPlace &Place) {
  auto *Button = new TButton(this);
  Place.FontName = Font.Name;
  Place.FontHeight = std::abs(Font.Height);
  Place.FontBold = Font.Bold;
  Button->SetCaption(C.Caption);
  Button->SetFont(Font.Name, Scale(Place.FontHeight), Font.Bold);
  Button->TabOrder = C.TabOrder;
  if (C.OnClick)
    Button->OnClick = [this, Method = C.OnClick](TObject *Sender) { Method(*this, Sender); };
  return Button;
}

void TForm::CreateTimer(const TComponentDescription &C) {
  auto *Timer = new TTimer(this);
  Timer->Name = C.Name;
  Timer->SetEnabled(false); // start it, if at all, once it is set up
  if (C.OnTimer)
    Timer->OnTimer = [this, Method = C.OnTimer](TObject *Sender) { Method(*this, Sender); };
  Timer->SetInterval(C.Interval);
  Timer->SetEnabled(C.Enabled);
}

// The control's name, description and alignment, then its place in the
// window: the window takes it first, then its bounds.
void TForm::PlaceControl(TControl &Control, const TComponentDescription &C) {
  Control.Name = C.Name;
  Control.Hint = C.Hint;
  Control.Align = C.Align;
  FWindow->AddControl(Control);
  if (C.Align == alClient)
    Control.SetBounds(0, 0, FWidth, FHeight);
  else
    Control.SetBounds(Scale(C.Left), Scale(C.Top), Scale(C.Width), Scale(C.Height));
}

void TForm::ChangePixelsPerInch(int PixelsPerInch) {
  if (PixelsPerInch <= 0 || PixelsPerInch == FPixelsPerInch)
    return;
  FPixelsPerInch = PixelsPerInch;
  FWidth = Scale(FDesignWidth);
  FHeight = Scale(FDesignHeight);
  for (TControl *Control : Controls())
    for (const TDesignedPlace &Place : FPlaces)
      if (Place.Name == Control->Name && Place.Align != alClient) // those the window's new size lays out
        LayOut(*Control, Place);
}

void TForm::LayOut(TControl &Control, const TDesignedPlace &Place) {
  VisitControl(
      Control,
      [&](TButton &Button) {
        if (!Place.FontName.empty())
          Button.SetFont(Place.FontName.c_str(), Scale(Place.FontHeight), Place.FontBold);
      },
      [](TImage &) {});
  Control.SetBounds(Scale(Place.Left), Scale(Place.Top), Scale(Place.Width), Scale(Place.Height));
}

std::vector<TControl *> TForm::Controls() const {
  std::vector<TControl *> Found;
  for (TComponent *Component : Components())
    if (auto *Control = dynamic_cast<TControl *>(Component))
      Found.push_back(Control);
  return Found;
}

std::vector<TButton *> TForm::TabOrder() const {
  std::vector<TButton *> Order;
  for (TControl *Control : Controls())
    VisitControl(
        *Control,
        [&](TButton &Button) {
          if (Button.TabOrder >= 0)
            Order.push_back(&Button);
        },
        [](TImage &) {}); // a picture never takes the focus
  std::stable_sort(Order.begin(), Order.end(),
                   [](TButton *A, TButton *B) { return A->TabOrder < B->TabOrder; });
  return Order;
}

TButton *TForm::NextInTabOrder(const TControl *From, int Step) const {
  const std::vector<TButton *> Order = TabOrder();
  if (Order.empty())
    return nullptr;
  const int Count = static_cast<int>(Order.size());
  const auto At = std::find(Order.begin(), Order.end(), From);
  if (At == Order.end())
    return Step > 0 ? Order.front() : Order.back();
  const int Current = static_cast<int>(At - Order.begin());
  return Order[((Current + Step) % Count + Count) % Count];
}

void TForm::ClientResized(int Width, int Height) {
  for (TControl *Control : Controls())
    if (Control->Align == alClient)
      Control->SetBounds(0, 0, Width, Height);
}
