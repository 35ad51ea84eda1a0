// Controls on Wayland: places in the form's image, painted by its window.

#include "WaylandControls.h"

#include "WaylandForm.h"

void TControlHandleDeleter::operator()(TControlHandle *Handle) const { delete Handle; }

TControlHandlePtr CreateHandle(TButton &) { return TControlHandlePtr(new TControlHandle); }
TControlHandlePtr CreateHandle(TImage &) { return TControlHandlePtr(new TControlHandle); }

void RemoveControl(TControl &Control) {
  if (Control.Handle().Window)
    Control.Handle().Window->Forget(Control);
}

// Controls move only when the window lays them out, and it paints them all
// then (TWaylandFormWindow::Layout).
void MoveControl(TControl &Control, int Left, int Top, int Width, int Height) {
  Control.Handle().Bounds = {Left, Top, Width, Height};
}

void ShowCaption(TButton &Button) {
  TWaylandFormWindow *Window = Button.Handle().Window;
  if (Window && Window->Mapped())
    Window->PaintButton(Button);
  if (Window)
    Window->CaptionChanged(Button);
}

void SetCaptionFont(TButton &Button, const char *Name, int PixelHeight, bool Bold) {
  Button.Handle().Font = {Name, PixelHeight, Bold};
}

void FocusButton(TButton &Button) {
  if (Button.Handle().Window)
    Button.Handle().Window->Focus(&Button);
}
