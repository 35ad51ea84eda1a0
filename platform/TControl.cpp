// What the controls share on every window system, over their handles.

#include "TControl.h"

#include "TApplication.h"

TControl::TControl(TComponent *Owner, TControlHandlePtr Handle) : TComponent(Owner), FHandle(std::move(Handle)) {}

// This body runs before FHandle is destroyed, so the handle is freed only after the control has
// left its window.
TControl::~TControl() { RemoveControl(*this); }

void TControl::SetBounds(int Left, int Top, int Width, int Height) { MoveControl(*this, Left, Top, Width, Height); }

// CreateHandle runs before FCaption and OnClick are constructed, so it must not read them.
TButton::TButton(TComponent *Owner) : TControl(Owner, CreateHandle(*this)) {}

void TButton::SetCaption(const std::string &Caption) {
  // Stored first, since ShowCaption works from Caption().
  FCaption = Caption;
  ShowCaption(*this);
}

void TButton::SetFont(const char *Name, int PixelHeight, bool Bold) { SetCaptionFont(*this, Name, PixelHeight, Bold); }

void TButton::SetFocus() { FocusButton(*this); }

TImage::TImage(TComponent *Owner) : TControl(Owner, CreateHandle(*this)) {}

const std::vector<std::uint8_t> *TImage::PictureToPaint() {
  if (!Picture)
    return nullptr;
  try {
    // Only the first failed decode throws; later calls return an empty bitmap, turned into nullptr
    // here, so repainting does not report the failure again.
    const std::vector<std::uint8_t> &Rgb = Picture->Bitmap();
    return Rgb.empty() ? nullptr : &Rgb;
  } catch (...) {
    Application->HandleExceptionLater();
    return nullptr;
  }
}
