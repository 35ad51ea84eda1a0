// Controls in a web page: a button's element, caption and font; the
// picture's bounds (the form paints it).

#include "WebControls.h"

#include "WebForm.h"
#include "WebPage.h"
#include "platform/TApplication.h"

void TControlHandleDeleter::operator()(TControlHandle *Handle) const { delete Handle; }

TControlHandlePtr CreateHandle(TButton &) { return TControlHandlePtr(new TControlHandle); }
TControlHandlePtr CreateHandle(TImage &) { return TControlHandlePtr(new TControlHandle); }

void RemoveControl(TControl &Control) {
  if (Control.Handle().Form)
    Control.Handle().Form->Remove(Control);
}

void MoveControl(TControl &Control, int Left, int Top, int Width, int Height) {
  TControlHandle &H = Control.Handle();
  H.Left = Left;
  H.Top = Top;
  H.Width = Width;
  H.Height = Height;
  if (H.Element) {
    WebSetBounds(&H, Left, Top, Width, Height);
    H.Form->CoverButtons();
  }
}

void ShowCaption(TButton &Button) {
  if (Button.Handle().Element)
    WebSetCaption(&Button.Handle(), Button.Caption().c_str());
}

void SetCaptionFont(TButton &Button, const char *Name, int PixelHeight, bool Bold) {
  TControlHandle &H = Button.Handle();
  H.FontName = Name;
  H.FontHeight = PixelHeight;
  H.FontBold = Bold;
  if (H.Element)
    WebSetFont(&H, Name, PixelHeight, Bold);
}

void FocusButton(TButton &Button) {
  if (Button.Handle().Element)
    WebFocus(&Button.Handle());
}

// A click on a button's element, or Space or Enter while it has the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void WebClick(TControlHandle *Handle) {
  VisitControl(
      *Handle->Control, [](TButton &Button) { Application->DispatchEvent(Button.OnClick, &Button); },
      [](TImage &) {}); // has no element to be clicked
}
