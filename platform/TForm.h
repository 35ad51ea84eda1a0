#pragma once
// A top-level window built from a form description, with a canvas onto its
// client area.

#include "Classes.h"
#include "Exception.h"
#include "FormDescription.h"
#include "TCanvas.h"

#include <memory>
#include <string>

class TFormWindow;
class TWindowCanvas;

class TForm : public TComponent {
public:
  // Creates the window and its components from Description, scaling the
  // controls when the screen's pixels per inch differ from the design's.
  TForm(TComponent *Owner, const TFormDescription &Description);
  ~TForm() override;

  void Show();
  bool Visible() const;

  // Draws onto the client area; see TWindowCanvas.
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
  void Load(const TFormDescription &Description);

  std::unique_ptr<TFormWindow> FWindow;
  std::unique_ptr<TWindowCanvas> FCanvas;
  int FWidth = 0, FHeight = 0; // outer size asked for, in screen pixels
};
