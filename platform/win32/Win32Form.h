#pragma once
// The form's window on Win32, which the form and the controls share.

#include "TWindowCanvas.h"
#include "Win32Controls.h"
#include "platform/TFormWindow.h"

#include <memory>
#include <optional>
#include <vector>

class TButton;
class TFormAccessible;
class TImage;

// The form's top-level window: WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, of a
// class with its own DC, which the form's canvas draws on.
class TWin32FormWindow : public TFormWindow {
public:
  TWin32FormWindow(TFormRules &Form, const TFormDescription &Description, int Width, int Height);
  ~TWin32FormWindow() override;
  TWin32FormWindow(const TWin32FormWindow &) = delete;
  TWin32FormWindow &operator=(const TWin32FormWindow &) = delete;

  TCanvas &Canvas() override { return *FCanvas; }
  void AddControl(TControl &Control) override;
  void Show() override;
  bool Visible() override { return !Closed; }

  HWND Window = nullptr;
  bool Closed = false;      // WM_DESTROY has come
  HWND LastFocus = nullptr; // the control to give the focus back to on activation

  // The pictures, in creation order: the controls with no window of their
  // own, which the form describes to screen readers itself.
  std::vector<TImage *> Pictures() const;

private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L);
  // Runs the message's handler below: its answer, or none for
  // DefWindowProc's.
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  using THandler = std::optional<LRESULT> (TWin32FormWindow::*)(WPARAM W, LPARAM L);
  std::optional<LRESULT> EraseBackground(WPARAM W, LPARAM L); // WM_ERASEBKGND
  std::optional<LRESULT> Paint(WPARAM W, LPARAM L);           // WM_PAINT
  std::optional<LRESULT> Sized(WPARAM W, LPARAM L);           // WM_SIZE
  std::optional<LRESULT> Command(WPARAM W, LPARAM L);         // WM_COMMAND
  std::optional<LRESULT> Activated(WPARAM W, LPARAM L);       // WM_ACTIVATE
  std::optional<LRESULT> FocusTaken(WPARAM W, LPARAM L);      // WM_SETFOCUS
  std::optional<LRESULT> DpiChanged(WPARAM W, LPARAM L);      // WM_DPICHANGED
  std::optional<LRESULT> ObjectAsked(WPARAM W, LPARAM L);     // WM_GETOBJECT
  std::optional<LRESULT> Destroyed(WPARAM W, LPARAM L);       // WM_DESTROY
  void AddButton(TButton &Button);

  TFormRules &Form;
  TColor Colour;               // the form's
  HBRUSH Background = nullptr; // a brush of it
  std::unique_ptr<TWindowCanvas> FCanvas; // onto the client area, once the window is made
  // The client area's accessible object, once a client has asked for it.
  TFormAccessible *Accessible = nullptr;
};
