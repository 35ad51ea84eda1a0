// The form on Wayland: one window whose image holds the picture, the
// buttons and what the canvas writes.

#include "WaylandForm.h"

#include "Display.h"
#include "TWindowCanvas.h"
#include "WaylandControls.h"
#include "platform/Stretch.h"
#include "platform/TApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// While a message box is open the form takes no input, as with the other
// window systems' modal boxes.
bool BoxOpen() { return Wayland()->ModalWindow != nullptr; }

// The DPI a scale in 120ths lays a form out at: 96 is a scale of 1.
int PixelsPerInchAt(int Scale120) { return static_cast<int>(std::lround(96.0 * Scale120 / 120)); }

void Fill(TWindow &Window, const TArea &Area, std::uint32_t Colour) {
  for (int Y = std::max(0, Area.Top); Y < std::min(Window.Height(), Area.Top + Area.Height); ++Y)
    for (int X = std::max(0, Area.Left); X < std::min(Window.Width(), Area.Left + Area.Width); ++X)
      Window.Pixel(X, Y) = Colour;
}

} // namespace

void DrawButtonFace(TWindow &Window, const TArea &B, const std::string &Caption, const TTextStyle &Style,
                    bool Pressed, bool Focused) {
  constexpr std::uint32_t Face = DevicePixel(0xC0, 0xC0, 0xC0), Light = DevicePixel(0xFF, 0xFF, 0xFF),
                          Lit = DevicePixel(0xE0, 0xE0, 0xE0), Shade = DevicePixel(0x90, 0x90, 0x90),
                          Dark = DevicePixel(0x55, 0x55, 0x55), Text = DevicePixel(0, 0, 0);
  Fill(Window, B, Face);
  // Two lines each side: lit from the top left when up, from the bottom
  // right while pressed.
  const std::uint32_t Outer[2] = {Pressed ? Dark : Light, Pressed ? Light : Dark};
  const std::uint32_t Inner[2] = {Pressed ? Shade : Lit, Pressed ? Lit : Shade};
  for (int I = 0; I < 2; ++I) {
    const std::uint32_t TopLeft = I == 0 ? Outer[0] : Inner[0], BottomRight = I == 0 ? Outer[1] : Inner[1];
    const int L = B.Left + I, T = B.Top + I, R = B.Left + B.Width - 1 - I, Bo = B.Top + B.Height - 1 - I;
    Fill(Window, {L, T, R - L + 1, 1}, TopLeft);
    Fill(Window, {L, T, 1, Bo - T + 1}, TopLeft);
    Fill(Window, {L, Bo, R - L + 1, 1}, BottomRight);
    Fill(Window, {R, T, 1, Bo - T + 1}, BottomRight);
  }
  const TTextExtent Extent = MeasureText(Style, Caption);
  const int Shift = Pressed ? 1 : 0;
  const int X = B.Left + (B.Width - Extent.Width) / 2 + Shift;
  const int Baseline = B.Top + (B.Height - Extent.Ascent - Extent.Descent) / 2 + Extent.Ascent + Shift;
  DrawText(Window, Style, Caption, X, Baseline, Text, {B.Left + 2, B.Top + 2, B.Width - 4, B.Height - 4});
  if (Focused) {
    // A dotted frame inside the lines, every other pixel.
    const int Inset = std::max(3, Style.PixelHeight / 6);
    const int L = B.Left + Inset, T = B.Top + Inset, R = B.Left + B.Width - 1 - Inset,
              Bo = B.Top + B.Height - 1 - Inset;
    for (int X2 = L; X2 <= R; X2 += 2) {
      Fill(Window, {X2, T, 1, 1}, Text);
      Fill(Window, {X2, Bo, 1, 1}, Text);
    }
    for (int Y = T; Y <= Bo; Y += 2) {
      Fill(Window, {L, Y, 1, 1}, Text);
      Fill(Window, {R, Y, 1, 1}, Text);
    }
  }
  Window.Damage(B);
}

void TWaylandFormWindow::Layout(int Width, int Height) {
  Resize(Width, Height, DeviceColour(FormColour));
  Form.ClientResized(Width, Height);
  CoverButtons();
  for (TControl *Control : Form.Controls())
    Paint(*Control);
}

void TWaylandFormWindow::Paint(TControl &Control) {
  VisitControl(Control, [this](TButton &Button) { PaintButton(Button); },
               [this](TImage &Image) { PaintPicture(Image); });
}

void TWaylandFormWindow::PaintButton(TButton &Button) {
  const TControlHandle &H = Button.Handle();
  DrawButtonFace(*this, H.Bounds, Button.Caption(), H.Font, H.Pressed, &Button == FFocused);
}

void TWaylandFormWindow::PaintPicture(TImage &Image) {
  const TControlHandle &H = Image.Handle();
  const TArea &B = H.Bounds;
  const std::vector<std::uint8_t> *Source = Image.PictureToPaint();
  const TPictureRows Rows =
      Source ? TPictureRows{Source->data(), Image.Picture->Width(), Image.Picture->Height()} : TPictureRows{};
  const TArea Inside = Intersection(B, {0, 0, Width(), Height()});
  const TStretchedPicture Picture(Rows, B.Width, B.Height, Image.Stretch,
                                  {Inside.Left - B.Left, Inside.Top - B.Top, Inside.Width, Inside.Height}, FormColour);
  if (const TArea &C = Picture.Clip(); !C.Empty())
    Picture.Fill(0, C.Height, [](std::uint8_t R, std::uint8_t G, std::uint8_t Bl) { return DevicePixel(R, G, Bl); },
                 &Pixel(B.Left + C.Left, B.Top + C.Top), std::size_t(Width()));
  Damage(B);
}

TButton *TWaylandFormWindow::ButtonAt(int X, int Y) const {
  TButton *Found = nullptr; // the last one: later controls lie on top
  for (TButton *Button : FButtons)
    if (Button->Handle().Bounds.Contains(X, Y))
      Found = Button;
  return Found;
}

void TWaylandFormWindow::CoverButtons() {
  FCovered.Clear();
  for (TButton *Button : FButtons)
    FCovered.Add(Button->Handle().Bounds);
}

void TWaylandFormWindow::Focus(TButton *Button) {
  if (Button == FFocused)
    return;
  TButton *Was = std::exchange(FFocused, Button);
  if (Was)
    PaintButton(*Was);
  if (Button)
    PaintButton(*Button);
}

void TWaylandFormWindow::AddControl(TControl &Control) {
  Control.Handle().Window = this;
  VisitControl(Control, [this](TButton &Button) { FButtons.push_back(&Button); }, [](TImage &) {});
}

void TWaylandFormWindow::Forget(const TControl &Control) {
  std::erase(FButtons, &Control);
  CoverButtons();
  // Controls go only with their form: the window leaves the bus first, so
  // the bridge keeps nothing of a control that is gone.
  Accessible.Close();
  if (FFocused == &Control)
    FFocused = nullptr;
  if (FPressed == &Control)
    FPressed = nullptr;
}

void TWaylandFormWindow::MoveFocus(int Step) {
  if (TButton *Next = Form.NextInTabOrder(FFocused, Step))
    Focus(Next);
}

void TWaylandFormWindow::Click(TButton &Button) {
  Focus(&Button);
  Application->DispatchEvent(Button.OnClick, &Button);
}

std::unique_ptr<TLinuxAccessible> TWaylandFormWindow::MakeNode(TAccessibleRole Role, TControl *Control,
                                                               TAccessible *Parent) {
  auto Node = std::make_unique<TWaylandAccessible>(Role, *this, Parent);
  if (!Control)
    return Node; // the window: all of it
  Node->PlaceOf = [Control] {
    const TArea &B = Control->Handle().Bounds;
    return TScreenRect{B.Left, B.Top, B.Width, B.Height};
  };
  VisitControl(
      *Control, [this, &Node](TButton &Button) { Node->IsFocused = [this, &Button] { return FFocused == &Button; }; },
      [](TImage &) {});
  return Node;
}

// Nothing while a message box is open, as with a click.
void TWaylandFormWindow::Press(TButton &Button) {
  if (!BoxOpen())
    Click(Button);
}

void TWaylandFormWindow::CaptionChanged(TButton &Button) { Accessible.NameChanged(Button); }

void TWaylandFormWindow::ScaleChanged() {
  // As on a monitor of another DPI: laid out again, the picture stretched
  // anew; what was drawn on it goes, as it does when a window is repainted.
  // The size the compositor gave stays the same in logical pixels.
  Form.ChangePixelsPerInch(PixelsPerInchAt(Scale120()));
  if (SizedByCompositor())
    Layout(DeviceWidth(), DeviceHeight());
  else
    Layout(Form.Width(), Form.Height());
}

void TWaylandFormWindow::PointerPressed(int X, int Y) {
  if (BoxOpen())
    return;
  FPressed = ButtonAt(X, Y);
  if (FPressed) {
    FPressed->Handle().Pressed = true;
    PaintButton(*FPressed);
  }
}

void TWaylandFormWindow::PointerReleased(int X, int Y) {
  TButton *Pressed = FPressed;
  PressCancelled();
  // A click is a press and a release on the same button.
  if (Pressed && !BoxOpen() && ButtonAt(X, Y) == Pressed)
    Click(*Pressed);
}

void TWaylandFormWindow::PressCancelled() {
  TButton *Pressed = std::exchange(FPressed, nullptr);
  if (!Pressed)
    return;
  Pressed->Handle().Pressed = false;
  PaintButton(*Pressed);
}

void TWaylandFormWindow::KeyPressed(xkb_keysym_t Key, TKeyModifiers Modifiers) {
  if (BoxOpen() || Modifiers.Other)
    return;
  if (Key == XKB_KEY_Tab || Key == XKB_KEY_ISO_Left_Tab)
    MoveFocus(Modifiers.Shift || Key == XKB_KEY_ISO_Left_Tab ? -1 : 1);
  else if ((Key == XKB_KEY_space || Key == XKB_KEY_Return || Key == XKB_KEY_KP_Enter) && !Modifiers.Shift &&
           FFocused)
    Click(*FFocused);
}

void TWaylandFormWindow::CloseRequested() {
  if (!BoxOpen())
    Closed = true;
}

int ScreenPixelsPerInch() {
  // With fractional scales the compositor says the window's scale once it
  // is mapped, and the form is laid out again then; with integer ones, the
  // largest output's scale is the best guess before.
  const TDisplay &D = *Wayland();
  int Scale = 1;
  if (!D.FractionalScale || !D.Viewporter)
    for (const auto &[Output, OutputScale] : D.OutputScales)
      Scale = std::max(Scale, OutputScale);
  return PixelsPerInchAt(Scale * 120);
}

std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &D, int, int) {
  return std::make_unique<TWaylandFormWindow>(Form, D);
}

TWaylandFormWindow::TWaylandFormWindow(TFormRules &Form, const TFormDescription &D)
    : Form(Form), FormColour(D.Color), FCanvas(std::make_unique<TWindowCanvas>(*this)) {
  SetTitle(D.Caption);
  Caption = D.Caption;
}

void TWaylandFormWindow::Show() {
  Layout(Form.Width(), Form.Height());
  MoveFocus(1); // the first control in tab order starts with the focus
  Map();
  Accessible.Open([this] { return Caption; });
  FlushDisplay();
}
