#pragma once
// The form's window on Wayland: the picture and the buttons drawn into one
// image, the canvas's writes on top, the buttons' input and focus.

#include "WaylandAccessibility.h"
#include "Window.h"
#include "platform/TCoveredAreas.h"
#include "platform/TFormWindow.h"
#include "platform/atspi/FormAccessible.h"

#include <memory>
#include <utility>
#include <vector>

class TButton;
class TControl;
class TImage;

class TWaylandFormWindow : public TWindow, public TFormWindow, private TAccessibleNodes {
public:
  TWaylandFormWindow(TFormRules &Form, const TFormDescription &Description);

  TCanvas &Canvas() override { return *FCanvas; }
  void AddControl(TControl &Control) override;
  void Show() override;
  bool Visible() override { return !Closed; }

  // The image at Width x Height device pixels, the controls laid out for it
  // as the form's rule for a new client size says, every control painted:
  // what the canvas wrote goes, as in a repaint.
  void Layout(int Width, int Height);
  // Paints Button's face as it is now (its caption, pressed, focused) into
  // the image. What painting changes shows when the event that made the
  // change has been handled, in one commit with the rest.
  void PaintButton(TButton &Button);
  // Where the buttons lie, as they were last laid out: the canvas's writes
  // leave those alone.
  const TCoveredAreas &Covered() const { return FCovered; }

  // Control is going: the window no longer points at it.
  void Forget(const TControl &Control);

  // Button's caption changed: so did its name.
  void CaptionChanged(TButton &Button);

  void MoveFocus(int Step);
  void Focus(TButton *Button);
  TButton *Focused() const { return FFocused; }

  void ScaleChanged() override;
  void Resized(int Width, int Height) override { Layout(Width, Height); }
  void PointerPressed(int X, int Y) override;
  void PointerReleased(int X, int Y) override;
  void PressCancelled() override;
  void KeyPressed(xkb_keysym_t Key, TKeyModifiers Modifiers) override;
  void CloseRequested() override;

  bool Closed = false;
  std::string Caption; // the title the window was given

private:
  void Paint(TControl &Control);
  void PaintPicture(TImage &Image);
  // FCovered from the buttons where they are now: at every layout, and when
  // one goes.
  void CoverButtons();
  TButton *ButtonAt(int X, int Y) const;
  void Click(TButton &Button);
  // TAccessibleNodes: the window's objects know their place in the image
  // and the focused button.
  std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, TControl *Control, TAccessible *Parent) override;
  void Press(TButton &Button) override;

  TFormRules &Form;
  TColor FormColour; // where nothing else is
  std::unique_ptr<TCanvas> FCanvas; // onto the image
  TButton *FFocused = nullptr;
  TButton *FPressed = nullptr;
  // The form's buttons in its order, for the pointer's presses, and their
  // areas for the canvas, which asks for every pixel it writes.
  std::vector<TButton *> FButtons;
  TCoveredAreas FCovered;
  // Open while shown; last, so it closes while the rest is still there.
  TFormAccessible Accessible{Form, *this};
};

// Draws a button's face: the raised frame (sunken while Pressed), the
// caption centred in Style, and the focus's dotted frame when Focused.
void DrawButtonFace(TWindow &Window, const TArea &Bounds, const std::string &Caption, const struct TTextStyle &Style,
                    bool Pressed, bool Focused);
