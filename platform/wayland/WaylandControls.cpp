// Controls on Wayland: places in the form's image, painted by its window.

#include "WaylandControls.h"

#include "WaylandForm.h"

TControl::TControl(TComponent *Owner, std::unique_ptr<TControlHandle> Handle)
    : TComponent(Owner), FHandle(std::move(Handle)) {}

TControl::~TControl() {
  if (FHandle->Window)
    FHandle->Window->Forget(*this);
}

// Controls move only when the window lays them out, and it paints them all
// then (TWaylandFormWindow::Layout).
void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  FHandle->Bounds = {Left, Top, Width, Height};
}

TButton::TButton(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}

void TButton::SetCaption(const std::string &Caption) {
  FCaption = Caption;
  if (Handle().Window && Handle().Window->Mapped())
    Handle().Window->PaintButton(*this);
  if (Handle().Window)
    Handle().Window->CaptionChanged(*this);
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) { Handle().Font = {Name, PixelHeight, Bold}; }

void TButton::SetFocus() {
  if (Handle().Window)
    Handle().Window->Focus(this);
}

TImage::TImage(TComponent *Owner) : TControl(Owner, std::make_unique<TControlHandle>()) {}
