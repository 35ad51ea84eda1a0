#include "TForm.h"

#include "Fonts.h"
#include "TApplication.h"
#include "TControl.h"
#include "TTimer.h"
#include "TWindowCanvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// N * M / D rounded to the nearest integer, halves away from zero.
int MulDiv(int N, int M, int D) {
  const long long P = static_cast<long long>(N) * M;
  return static_cast<int>(P >= 0 ? (P + D / 2) / D : -((-P + D / 2) / D));
}

int ScreenPixelsPerInch() {
  float H = 96, V = 96;
  Fl::screen_dpi(H, V);
  return V > 0 ? static_cast<int>(std::lround(V)) : 96;
}

Fl_Color ToFlColor(TColor Color) {
  return fl_rgb_color(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

} // namespace

// The form's top-level window. Its children are the controls' widgets; it
// lays out alClient controls itself and leaves the others where they are.
class TFormWindow : public Fl_Window {
public:
  TFormWindow(int X, int Y, int W, int H) : Fl_Window(X, Y, W, H) {
    end();
    callback([](Fl_Widget *Window, void *) {
      // Escape closes FLTK windows by default; a form closes from its frame only.
      if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
      Window->hide();
    });
  }

  void resize(int X, int Y, int W, int H) override {
    Fl_Window::resize(X, Y, W, H);
    for (TControl *Control : Controls)
      if (Control->Align == alClient)
        Control->SetBounds(0, 0, W, H);
  }

  int handle(int Event) override {
    if (Event == FL_KEYBOARD && Fl::event_key() == FL_Tab &&
        !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
      MoveFocus(Fl::event_state() & FL_SHIFT ? -1 : 1);
      return 1;
    }
    return Fl_Window::handle(Event);
  }

  // Gives focus to the control Step places on from the focused one in tab order.
  void MoveFocus(int Step) {
    std::vector<TButton *> Order;
    for (TControl *Control : Controls)
      if (auto *Button = dynamic_cast<TButton *>(Control); Button && Button->TabOrder >= 0)
        Order.push_back(Button);
    if (Order.empty())
      return;
    std::stable_sort(Order.begin(), Order.end(),
                     [](TButton *A, TButton *B) { return A->TabOrder < B->TabOrder; });
    const int Count = static_cast<int>(Order.size());
    int Current = -1;
    for (int I = 0; I < Count; ++I)
      if (Fl::focus() && Order[I]->Widget().contains(Fl::focus()))
        Current = I;
    const int Next = Current < 0 ? (Step > 0 ? 0 : Count - 1) : ((Current + Step) % Count + Count) % Count;
    Order[Next]->SetFocus();
  }

  std::vector<TControl *> Controls; // in creation order: later ones lie on top
};

TForm::TForm(TComponent *Owner, const TFormDescription &Description) : TComponent(Owner) {
  Load(Description);
}

TForm::~TForm() {
  // The controls' widgets live in the window: destroy them first.
  DestroyComponents();
}

TCanvas *TForm::Canvas() const { return FCanvas.get(); }

void TForm::Load(const TFormDescription &D) {
  // Controls and their fonts scale with the screen's pixels per inch; so does
  // the client area, or the controls would leave it.
  const int M = ScreenPixelsPerInch(), Dpi = D.PixelsPerInch;
  const auto Scale = [&](int Value) { return M == Dpi ? Value : MulDiv(Value, M, Dpi); };

  FWidth = Scale(D.Width);
  FHeight = Scale(D.Height);
  FWindow = std::make_unique<TFormWindow>(D.Left, D.Top, FWidth, FHeight);
  FWindow->copy_label(D.Caption);
  FWindow->color(ToFlColor(D.Color));
  FWindow->size_range(1, 1); // sizeable, with no widget resized by FLTK's rules
  FCanvas = std::make_unique<TWindowCanvas>(*FWindow);

  for (const TComponentDescription &C : D.Components) {
    TControl *Control = nullptr;
    switch (C.Class) {
    case TComponentClass::Image: {
      auto *Image = new TImage(this);
      Image->Stretch = C.Stretch;
      if (!C.Picture.empty())
        Image->Picture = std::make_unique<TJPEGImage>(C.Picture);
      Image->Widget().color(ToFlColor(D.Color));
      Control = Image;
      break;
    }
    case TComponentClass::Button: {
      auto *Button = new TButton(this);
      const TFontDescription &Font = C.ParentFont ? D.Font : C.Font;
      Button->SetCaption(C.Caption);
      Button->SetFont(Font.Name, Scale(std::abs(Font.Height)), Font.Bold);
      Button->TabOrder = C.TabOrder;
      if (C.OnClick)
        Button->OnClick = [this, Method = C.OnClick](TObject *Sender) { Method(*this, Sender); };
      Control = Button;
      break;
    }
    case TComponentClass::Timer: {
      auto *Timer = new TTimer(this);
      Timer->Name = C.Name;
      Timer->SetEnabled(false); // start it, if at all, once it is set up
      if (C.OnTimer)
        Timer->OnTimer = [this, Method = C.OnTimer](TObject *Sender) { Method(*this, Sender); };
      Timer->SetInterval(C.Interval);
      Timer->SetEnabled(C.Enabled);
      break;
    }
    }
    if (!Control)
      continue;
    Control->Name = C.Name;
    Control->Align = C.Align;
    FWindow->add(Control->Widget());
    FWindow->Controls.push_back(Control);
    if (C.Align == alClient)
      Control->SetBounds(0, 0, FWidth, FHeight);
    else
      Control->SetBounds(Scale(C.Left), Scale(C.Top), Scale(C.Width), Scale(C.Height));
  }
}

void TForm::Show() {
  FWindow->show();
  FWindow->wait_for_expose();
  // The description gives the outer size; take off the frame the window
  // manager reports, if there is one.
  Atom Extents = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", True);
  Atom Type;
  int Format;
  unsigned long Count = 0, After;
  unsigned char *Data = nullptr;
  if (Extents != None &&
      XGetWindowProperty(fl_display, fl_xid(FWindow.get()), Extents, 0, 4, False, XA_CARDINAL,
                         &Type, &Format, &Count, &After, &Data) == Success &&
      Data && Count == 4 && Format == 32) {
    const auto *Frame = reinterpret_cast<const long *>(Data);
    const int W = FWidth - int(Frame[0] + Frame[1]), H = FHeight - int(Frame[2] + Frame[3]);
    if (W > 0 && H > 0 && (W != FWindow->w() || H != FWindow->h()))
      FWindow->size(W, H);
  }
  if (Data)
    XFree(Data);
  FWindow->MoveFocus(1); // the first control in tab order starts with the focus
}

// Still true while minimised; false once the window is closed.
bool TForm::Visible() const { return FWindow->shown(); }
