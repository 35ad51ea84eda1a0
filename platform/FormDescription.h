#pragma once
// A form description: the form's own properties and its components in
// creation order, as plain data. TForm's constructor builds the form from it;
// the application keeps its form's description in one place (app/).

#include "Classes.h"
#include "TColor.h"

#include <cstdint>
#include <span>

class TForm;

inline constexpr TColor clBtnFace = 0x00C0C0C0;
inline constexpr TColor clWindowText = 0x00000000;

// The character set a font is asked for in, with the design's numbers.
enum class TFontCharset { Ansi = 0, Default = 1 };

enum TAlign { alNone, alClient };

struct TFontDescription {
  TFontCharset Charset = TFontCharset::Default;
  TColor Color = clWindowText;
  int Height = -11; // negative: character height in pixels at the design's PixelsPerInch
  const char *Name = "MS Sans Serif";
  bool Bold = false;
};

// A handler as the description names it: a method of the form's class,
// called on the form. Written FormMethod<&TForm1::Button1Click>.
using TFormMethod = void (*)(TForm &Form, TObject *Sender);

namespace FormDescriptionDetail {
template <class TMethod> struct TMethodClass;
template <class TClass> struct TMethodClass<void (TClass::*)(TObject *)> {
  using Type = TClass;
};
} // namespace FormDescriptionDetail

template <auto Method> void FormMethod(TForm &Form, TObject *Sender) {
  using TClass = typename FormDescriptionDetail::TMethodClass<decltype(Method)>::Type;
  (static_cast<TClass &>(Form).*Method)(Sender);
}

enum class TComponentClass { Image, Button, Timer };

// One component; each class reads the properties that apply to it.
struct TComponentDescription {
  TComponentClass Class;
  const char *Name;
  // Controls (TImage, TButton): bounds in the form's client area, design pixels.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  // What a screen reader says of a control with no caption of its own.
  const char *Hint = "";
  // TImage
  TAlign Align = alNone;
  bool Stretch = false;
  std::span<const std::uint8_t> Picture = {}; // a JPEG file's bytes
  // TButton
  const char *Caption = "";
  TFontDescription Font = {};
  bool ParentFont = true;
  int TabOrder = 0;
  TFormMethod OnClick = nullptr;
  // TTimer
  bool Enabled = true;
  int Interval = 1000; // milliseconds
  TFormMethod OnTimer = nullptr;
};

struct TFormDescription {
  int Left, Top, Width, Height; // the window's outer bounds on the screen
  const char *Caption;
  TColor Color = clBtnFace;
  TFontDescription Font = {};
  int PixelsPerInch = 96; // the design screen's; controls scale by screen / this
  int TextHeight = 13;
  bool OldCreateOrder = false;
  std::span<const TComponentDescription> Components;
};
