#pragma once
// A top-level window built from a form description, with a canvas onto its
// client area.
//
// Loading the description and the rules every window system shares (tab
// order, controls aligned to the client area, a change of screen DPI) are
// portable (platform/TForm.cpp). The window is the window system's
// (platform/TFormWindow.h), and knows the form only through TFormRules.

#include "Classes.h"
#include "Exception.h"
#include "FormDescription.h"
#include "TCanvas.h"
#include "TFormWindow.h"

#include <memory>
#include <string>
#include <vector>

class TButton;
class TControl;
class TImage;
class TTimer;

class TForm : public TComponent, private TFormRules {
public:
  // Creates the window and its components from Description, scaling the
  // controls when the screen's pixels per inch differ from the design's.
  TForm(TComponent *Owner, const TFormDescription &Description);
  ~TForm() override;

  void Show();
  bool Visible() const; // false once the window is closed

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

  // TFormRules, for the window.
  std::vector<TControl *> Controls() const override;
  std::vector<TButton *> TabOrder() const override;
  TButton *NextInTabOrder(const TControl *From, int Step) const override;
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void ClientResized(int Width, int Height) override;
  void ChangePixelsPerInch(int PixelsPerInch) override;

  // Loading, one step each: the sizes, the window, then each component.
  void Load(const TFormDescription &Description);
  void LoadComponent(const TFormDescription &Form, const TComponentDescription &Component);
  TImage *CreateImage(const TComponentDescription &Component);
  TButton *CreateButton(const TComponentDescription &Component, const TFontDescription &Font,
                        TDesignedPlace &Place);
  void CreateTimer(const TComponentDescription &Component);
  void PlaceControl(TControl &Control, const TComponentDescription &Component);
  // A design length in screen pixels at FPixelsPerInch.
  int Scale(int Value) const;
  // Control's place (and font) as Place designs them, at FPixelsPerInch.
  void LayOut(TControl &Control, const TDesignedPlace &Place);

  std::unique_ptr<TFormWindow> FWindow;
  int FWidth = 0, FHeight = 0; // outer size asked for, in screen pixels
  int FDesignWidth = 0, FDesignHeight = 0; // the description's outer size
  int FDesignPixelsPerInch = 96; // the description's
  int FPixelsPerInch = 96;       // the screen's, as the controls are laid out for it
  std::vector<TDesignedPlace> FPlaces; // the controls, in creation order
};
