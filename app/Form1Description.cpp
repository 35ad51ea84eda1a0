// The main window as data: the form's properties, then its components in
// creation order. The picture comes first, so it lies beneath the buttons.

#include "BackgroundPicture.h"
#include "Form1.h"

namespace {

// Shared by both buttons. Each sets ParentFont to false beside it, since the form's own font below
// is a different, smaller one.
constexpr TFontDescription ButtonFont = {
    .Charset = TFontCharset::Ansi, .Color = clWindowText, .Height = -16, .Name = "Arial Narrow", .Bold = true};

// Each Name and Class must match a Published member in Form1.h, which looks its component up by
// that string. Timer1 starts disabled to agree with Button2's caption "Start": the first click
// enables it and changes the caption to "Stop". The Interval of 200 ms gives five ticks a second.
const TComponentDescription Components[] = {
    {.Class = TComponentClass::Image, .Name = "Image1",
     .Left = 0, .Top = 0, .Width = 518, .Height = 446,
     .Hint = "An espresso cup on a saucer on a wooden table, with the lines of red and white dashes "
             "that One Step and Start draw over it",
     .Align = alClient, .Stretch = true, .Picture = BackgroundPicture()},
    {.Class = TComponentClass::Button, .Name = "Button1",
     .Left = 440, .Top = 408, .Width = 73, .Height = 33,
     .Caption = "One Step", .Font = ButtonFont, .ParentFont = false, .TabOrder = 0,
     .OnClick = FormMethod<&TForm1::Button1Click>},
    {.Class = TComponentClass::Button, .Name = "Button2",
     .Left = 440, .Top = 373, .Width = 73, .Height = 33,
     .Caption = "Start", .Font = ButtonFont, .ParentFont = false, .TabOrder = 1,
     .OnClick = FormMethod<&TForm1::Button2Click>},
    {.Class = TComponentClass::Timer, .Name = "Timer1",
     .Enabled = false, .Interval = 200, .OnTimer = FormMethod<&TForm1::Timer1Timer>},
};

} // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in
// Form1.h is what lets TForm1's constructor see this one.
const TFormDescription Form1Description = {
    .Left = 221, .Top = 178, .Width = 526, .Height = 480,
    .Caption = "Tamborel",
    .Color = clBtnFace,
    .Font = {.Charset = TFontCharset::Default, .Color = clWindowText, .Height = -11, .Name = "MS Sans Serif"},
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .OldCreateOrder = false,
    .Components = Components,
};
