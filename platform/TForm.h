#pragma once
// A top-level window built from a form description, with a canvas onto its
// client area.
//
// Loading the description and the rules every window system shares (tab
// order, controls aligned to the client area, a change of screen DPI) are
// portable (platform/TForm.cpp); each window system implements the members
// marked "window system" in its own folder, and defines TFormWindow, which
// calls those rules.

#include "Classes.h"
#include "Exception.h"
#include "FormDescription.h"
#include "TCanvas.h"

#include <memory>
#include <string>
#include <vector>

class TButton;
class TControl;
class TFormWindow;

class TForm : public TComponent {
public:
  // Creates the window and its components from Description, scaling the
  // controls when the screen's pixels per inch differ from the design's.
  TForm(TComponent *Owner, const TFormDescription &Description);
  ~TForm() override;

  void Show();          // window system
  bool Visible() const; // window system: false once the window is closed

  // Draws onto the client area: each write changes the pixel before the
  // next; writes outside the client area or on a button change nothing.
  TCanvas *Canvas() const;

protected:
  // The component Name created from the description, which must be a T.
  template <class T> T *Published(const char *Name) const {
    T *Found = dynamic_cast<T *>(FindComponent(Name));
    if (!Found)
      throw Exception("Component " + std::string(Name) + " not found");
    return Found;
  }

private:
  friend class TFormWindow; // the window system's window, which calls the rules below

  // The controls, in creation order: later ones lie on top.
  std::vector<TControl *> Controls() const;
  // The buttons that take the focus (TabOrder 0 and up) in tab order, equal
  // TabOrders in creation order. The first one starts with the focus.
  std::vector<TButton *> TabOrder() const;
  // The button Step places on from From in tab order, round from the end to
  // the start and back; from a control outside it (or none), the first for a
  // step forwards, the last for one back. nullptr when no button takes the focus.
  TButton *NextInTabOrder(const TControl *From, int Step) const;
  // The client area is Width x Height now (shown, resized): the controls
  // aligned to it fill it. The window system calls it at every change.
  void ClientResized(int Width, int Height);

  // Where a control was designed to be, and its font, for laying it out
  // again at another DPI.
  struct TDesignedPlace {
    std::string Name;             // the control's
    TAlign Align;
    int Left, Top, Width, Height; // design pixels
    std::string FontName;         // a button's caption font; empty: none
    int FontHeight;               // its character height in design pixels
    bool FontBold;
  };

  void Load(const TFormDescription &Description);
  // A design length in screen pixels at FPixelsPerInch.
  int Scale(int Value) const;
  // The window now lies on a screen of PixelsPerInch (a monitor of another
  // scale): the controls and their fonts are laid out again as loading lays
  // them out at that DPI. The window system sizes the window itself.
  void ChangePixelsPerInch(int PixelsPerInch);

  // Window system: the screen's text metrics as pixels per inch.
  static int ScreenPixelsPerInch();
  // Window system: creates FWindow with the given outer size, at the
  // description's place, and FCanvas onto its client area.
  void CreateFormWindow(const TFormDescription &Description, int Width, int Height);
  // Window system: puts Control in the window, above those added before.
  void AddControl(TControl &Control);

  // Window system: destroys a TFormWindow, a type only the backend knows.
  struct TWindowDeleter {
    void operator()(TFormWindow *Window) const;
  };

  std::unique_ptr<TFormWindow, TWindowDeleter> FWindow;
  std::unique_ptr<TCanvas> FCanvas; // the window system's canvas onto FWindow
  int FWidth = 0, FHeight = 0; // outer size asked for, in screen pixels
  int FDesignWidth = 0, FDesignHeight = 0; // the description's outer size
  int FDesignPixelsPerInch = 96; // the description's
  int FPixelsPerInch = 96;       // the screen's, as the controls are laid out for it
  std::vector<TDesignedPlace> FPlaces; // the controls, in creation order
};
