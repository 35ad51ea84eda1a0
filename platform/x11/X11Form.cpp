// The form on X11: an FLTK window whose children are the controls' widgets.

#include "platform/TForm.h"

#include "TWindowCanvas.h"
#include "X11Controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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
      if (Fl::focus() && Order[I]->Handle().Widget->contains(Fl::focus()))
        Current = I;
    const int Next = Current < 0 ? (Step > 0 ? 0 : Count - 1) : ((Current + Step) % Count + Count) % Count;
    Order[Next]->SetFocus();
  }

  std::vector<TControl *> Controls; // in creation order: later ones lie on top
};

void TForm::TWindowDeleter::operator()(TFormWindow *Window) const { delete Window; }

TForm::~TForm() {
  // The controls' widgets live in the window: destroy them first.
  DestroyComponents();
}

int TForm::ScreenPixelsPerInch() {
  float H = 96, V = 96;
  Fl::screen_dpi(H, V);
  return V > 0 ? static_cast<int>(std::lround(V)) : 96;
}

void TForm::CreateFormWindow(const TFormDescription &D, int Width, int Height) {
  FWindow.reset(new TFormWindow(D.Left, D.Top, Width, Height));
  FWindow->copy_label(D.Caption);
  FWindow->color(ToFlColor(D.Color));
  FWindow->size_range(1, 1); // sizeable, with no widget resized by FLTK's rules
  FCanvas = std::make_unique<TWindowCanvas>(*FWindow);
}

void TForm::AddControl(TControl &Control) {
  Fl_Widget &Widget = *Control.Handle().Widget;
  if (dynamic_cast<TImage *>(&Control))
    Widget.color(FWindow->color()); // shown where there is no picture
  FWindow->add(Widget);
  FWindow->Controls.push_back(&Control);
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
