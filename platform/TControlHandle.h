#pragma once
// What a window system implements for the controls (platform/TControl.h):
// the handle, a control's side in the window system, and what a control
// asks of it. What the controls hold (caption, hint, tab order, picture) is
// portable; putting a control in its window is the form's window's
// (platform/TFormWindow.h).

#include <memory>

class TButton;
class TControl;
class TImage;

// Each window system defines it, in its <Backend>Controls.h.
struct TControlHandle;

// Frees a handle, once its control has left its window (RemoveControl).
struct TControlHandleDeleter {
  void operator()(TControlHandle *Handle) const;
};
using TControlHandlePtr = std::unique_ptr<TControlHandle, TControlHandleDeleter>;

// A new control's handle, in no window yet. Called while the control is
// being constructed: the handle may keep a reference to it, and use it
// once it is in a window.
TControlHandlePtr CreateHandle(TButton &Button);
TControlHandlePtr CreateHandle(TImage &Image);

// Control is going: it leaves its window, which no longer points at it.
void RemoveControl(TControl &Control);
// Control lies at Left, Top and is Width x Height, in its form's client
// area, screen pixels.
void MoveControl(TControl &Control, int Left, int Top, int Width, int Height);
// Button's caption is Button.Caption() now.
void ShowCaption(TButton &Button);
// The face, height in pixels (as a font's negative Height) and weight of
// Button's caption.
void SetCaptionFont(TButton &Button, const char *Name, int PixelHeight, bool Bold);
// Button takes the keyboard focus.
void FocusButton(TButton &Button);
