// What the controls share on every window system.

#include "TControl.h"

#include "TApplication.h"

const std::vector<std::uint8_t> *TImage::PictureToPaint() {
  if (!Picture)
    return nullptr;
  try {
    const std::vector<std::uint8_t> &Rgb = Picture->Bitmap();
    return Rgb.empty() ? nullptr : &Rgb;
  } catch (...) {
    Application->HandleExceptionLater();
    return nullptr;
  }
}
