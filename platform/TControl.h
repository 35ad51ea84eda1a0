#pragma once
// Visible controls: a component with bounds in its form's client area, shown
// by the window system's side of it, its handle. Each window system defines
// TControlHandle and implements the members marked "window system".

#include "Classes.h"
#include "FormDescription.h"
#include "TJPEGImage.h"

#include <memory>
#include <string>
#include <vector>

struct TControlHandle;

class TControl : public TComponent {
public:
  ~TControl() override; // window system: takes the control out of its window
  TControlHandle &Handle() { return *FHandle; }
  void SetBounds(int Left, int Top, int Width, int Height); // window system
  TAlign Align = alNone;
  int TabOrder = -1; // position in keyboard focus order; -1: never focused
  // What describes the control to someone who cannot see it (the picture's
  // subject); controls with a caption are known by that.
  std::string Hint;

protected:
  TControl(TComponent *Owner, std::unique_ptr<TControlHandle> Handle); // window system

private:
  std::unique_ptr<TControlHandle> FHandle;
};

class TButton : public TControl {
public:
  explicit TButton(TComponent *Owner); // window system

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string &Caption); // window system
  // Face, height in pixels (as a font's negative Height) and weight.
  void SetFont(const char *Name, int PixelHeight, bool Bold); // window system
  void SetFocus();                                            // window system

  TNotifyEvent OnClick;

private:
  std::string FCaption;
};

// A picture filling its bounds, stretched by dropping or repeating rows and
// columns. It has no window of its own: drawing on the form lands on top.
class TImage : public TControl {
public:
  explicit TImage(TComponent *Owner); // window system

  bool Stretch = false;
  std::unique_ptr<TJPEGImage> Picture;

  // The picture to paint, Picture's Height rows of Width RGB triples,
  // decoded on the first call; nullptr when there is none to show. Window
  // systems call it as they paint, where no message box may open: a failure
  // to decode is shown once control is back in the event loop.
  const std::vector<std::uint8_t> *PictureToPaint();
};
