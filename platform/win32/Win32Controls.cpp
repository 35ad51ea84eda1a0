// Controls on Win32: a button's window, caption and font; the picture's
// bounds (the form paints it).

#include "Win32Controls.h"

#include "Win32Form.h"

// Bounds, caption and font are stored as they are set, so a control can be laid out before the
// form holds it. TForm::AddControl then builds a button's window from the stored values, and later
// changes reach that window too. A picture gets no window, so moving it invalidates the form
// instead.
TControl::TControl(TComponent *Owner, std::unique_ptr<TControlHandle> Handle)
    : TComponent(Owner), FHandle(std::move(Handle)) {}

TControl::~TControl() {
  // The form gives the focus back to no button that has gone.
  if (FHandle->Form && FHandle->Form->LastFocus == FHandle->Window)
    FHandle->Form->LastFocus = nullptr;
  if (FHandle->Window)
    DestroyWindow(FHandle->Window);
  // Deleted after the window, which draws with this font while it lives.
  if (FHandle->Font)
    DeleteObject(FHandle->Font);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  // Stored as edges: 10, 20, 100, 30 becomes {10, 20, 110, 50}.
  FHandle->Bounds = {Left, Top, Left + Width, Top + Height};
  if (FHandle->Window)
    MoveWindow(FHandle->Window, Left, Top, Width, Height, TRUE);
  else if (FHandle->Form)
    InvalidateRect(FHandle->Form->Window, &FHandle->Bounds, FALSE);
}

TButton::TButton(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}

void TButton::SetCaption(const std::string &Caption) {
  FCaption = Caption;
  if (Handle().Window)
    SetWindowTextW(Handle().Window, Widen(Caption).c_str());
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) {
  // A negative height asks for character height, without internal leading.
  HFONT Font = CreateFontW(-PixelHeight, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, Widen(Name).c_str());
  if (!Font)
    return; // the system's font stays
  if (Handle().Window)
    SendMessageW(Handle().Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
  // The button already has the new font, so the old one is free to go.
  if (Handle().Font)
    DeleteObject(Handle().Font);
  Handle().Font = Font;
}

void TButton::SetFocus() {
  // Without a window the request is dropped, not remembered.
  if (Handle().Window)
    ::SetFocus(Handle().Window);
}

TImage::TImage(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}
