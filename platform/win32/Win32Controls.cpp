// Controls on Win32: a button's window, caption and font; the picture's
// bounds (the form paints it).

#include "Win32Controls.h"

#include "Win32Form.h"

// Keeps a control's Win32 state in its TControlHandle, both before and after the form takes the
// control. Until a button has a window, its bounds and font are only stored, and
// TWin32FormWindow::AddButton applies them on creating it. From then on, changes also go straight
// to the window.
void TControlHandleDeleter::operator()(TControlHandle *Handle) const { delete Handle; }

TControlHandlePtr CreateHandle(TButton &) { return TControlHandlePtr(new TControlHandle); }
TControlHandlePtr CreateHandle(TImage &) { return TControlHandlePtr(new TControlHandle); }

void RemoveControl(TControl &Control) {
  TControlHandle &H = Control.Handle();
  // The form gives the focus back to no button that has gone.
  if (H.Form && H.Form->LastFocus == H.Window)
    H.Form->LastFocus = nullptr;
  if (H.Window)
    DestroyWindow(H.Window);
  // Only after the window that draws with it has been destroyed.
  if (H.Font)
    DeleteObject(H.Font);
}

void MoveControl(TControl &Control, int Left, int Top, int Width, int Height) {
  TControlHandle &H = Control.Handle();
  // Edges, not sizes: Left 10 and Width 75 give a right edge of 85.
  H.Bounds = {Left, Top, Left + Width, Top + Height};
  if (H.Window)
    MoveWindow(H.Window, Left, Top, Width, Height, TRUE);
  else if (H.Form)
    InvalidateRect(H.Form->Window, &H.Bounds, FALSE);
}

void ShowCaption(TButton &Button) {
  if (Button.Handle().Window)
    SetWindowTextW(Button.Handle().Window, Widen(Button.Caption()).c_str());
}

void SetCaptionFont(TButton &Button, const char *Name, int PixelHeight, bool Bold) {
  TControlHandle &H = Button.Handle();
  // Negative asks for character height; positive would mean cell height, internal leading
  // included.
  HFONT Font = CreateFontW(-PixelHeight, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, Widen(Name).c_str());
  if (!Font)
    return; // the system's font stays
  if (H.Window)
    SendMessageW(H.Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
  // The button must have switched to the new font before its old one goes.
  if (H.Font)
    DeleteObject(H.Font);
  H.Font = Font;
}

void FocusButton(TButton &Button) {
  if (Button.Handle().Window)
    SetFocus(Button.Handle().Window);
}
