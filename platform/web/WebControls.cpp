// Controls in a web page: a button's element, caption and font; the
// picture's bounds (the form paints it).

#include "WebControls.h"

#include "WebForm.h"
#include "WebPage.h"
#include "platform/TApplication.h"

TControl::TControl(TComponent *Owner, std::unique_ptr<TControlHandle> Handle)
    : TComponent(Owner), FHandle(std::move(Handle)) {
  FHandle->Control = this;
}

TControl::~TControl() {
  if (FHandle->Form)
    FHandle->Form->Remove(*this);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  TControlHandle &H = *FHandle;
  H.Left = Left;
  H.Top = Top;
  H.Width = Width;
  H.Height = Height;
  if (H.Element) {
    WebSetBounds(&H, Left, Top, Width, Height);
    H.Form->CoverButtons();
  }
}

TButton::TButton(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}

void TButton::SetCaption(const std::string &Caption) {
  FCaption = Caption;
  if (Handle().Element)
    WebSetCaption(&Handle(), Caption.c_str());
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) {
  TControlHandle &H = Handle();
  H.FontName = Name;
  H.FontHeight = PixelHeight;
  H.FontBold = Bold;
  if (H.Element)
    WebSetFont(&H, Name, PixelHeight, Bold);
}

void TButton::SetFocus() {
  if (Handle().Element)
    WebFocus(&Handle());
}

TImage::TImage(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}

// A click on a button's element, or Space or Enter while it has the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void WebClick(TControlHandle *Handle) {
  VisitControl(
      *Handle->Control, [](TButton &Button) { Application->DispatchEvent(Button.OnClick, &Button); },
      [](TImage &) {}); // has no element to be clicked
}
