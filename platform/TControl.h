#pragma once
// Visible controls: a component with bounds in its form's client area, shown
// by the window system's side of it, its handle (platform/TControlHandle.h).

#include "Classes.h"
#include "FormDescription.h"
#include "TControlHandle.h"
#include "TJPEGImage.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class TButton;
class TImage;

// Whoever treats each control class its own way (a window system showing a
// control, a screen reader's view of it, the form laying it out) does so
// through one Visit per class. A new control class is one more Visit here:
// every visitor that does not say what the new class is to it fails to
// compile, instead of missing it silently.
class TControlVisitor {
public:
  virtual void Visit(TButton &Button) = 0;
  virtual void Visit(TImage &Image) = 0;

protected:
  ~TControlVisitor() = default;
};

class TControl : public TComponent {
public:
  ~TControl() override; // takes the control out of its window
  TControlHandle &Handle() { return *FHandle; }
  void SetBounds(int Left, int Top, int Width, int Height);
  TAlign Align = alNone;
  int TabOrder = -1; // position in keyboard focus order; -1: never focused
  // What describes the control to someone who cannot see it (the picture's
  // subject); controls with a caption are known by that.
  std::string Hint;

  // Calls the Visit that takes this control's class.
  virtual void Accept(TControlVisitor &Visitor) = 0;

protected:
  TControl(TComponent *Owner, TControlHandlePtr Handle);

private:
  TControlHandlePtr FHandle;
};

class TButton : public TControl {
public:
  explicit TButton(TComponent *Owner);

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string &Caption);
  // Face, height in pixels (as a font's negative Height) and weight.
  void SetFont(const char *Name, int PixelHeight, bool Bold);
  void SetFocus();

  TNotifyEvent OnClick;

  void Accept(TControlVisitor &Visitor) override { Visitor.Visit(*this); }

private:
  std::string FCaption;
};

// A picture filling its bounds, stretched by dropping or repeating rows and
// columns. It has no window of its own: drawing on the form lands on top.
class TImage : public TControl {
public:
  explicit TImage(TComponent *Owner);

  bool Stretch = false;
  std::unique_ptr<TJPEGImage> Picture;

  // The picture to paint, Picture's Height rows of Width RGB triples,
  // decoded on the first call; nullptr when there is none to show. Window
  // systems call it as they paint, where no message box may open: a failure
  // to decode is shown once control is back in the event loop.
  const std::vector<std::uint8_t> *PictureToPaint();

  void Accept(TControlVisitor &Visitor) override { Visitor.Visit(*this); }
};

namespace ControlDetail {
template <class... TCases> struct TOverload : TCases... {
  using TCases::operator()...;
};

template <class TCases, class TResult> class TCaseVisitor final : public TControlVisitor {
public:
  explicit TCaseVisitor(TCases &Cases) : Cases(Cases) {}
  void Visit(TButton &Button) override { Take(Button); }
  void Visit(TImage &Image) override { Take(Image); }
  std::optional<TResult> Result;

private:
  template <class TClass> void Take(TClass &Control) { Result.emplace(Cases(Control)); }
  TCases &Cases;
};

template <class TCases> class TCaseVisitor<TCases, void> final : public TControlVisitor {
public:
  explicit TCaseVisitor(TCases &Cases) : Cases(Cases) {}
  void Visit(TButton &Button) override { Cases(Button); }
  void Visit(TImage &Image) override { Cases(Image); }

private:
  TCases &Cases;
};
} // namespace ControlDetail

// Runs the one of Cases (callables, one for each control class) that takes
// Control's class, and returns what it returns, as std::visit does for a
// variant:
//   VisitControl(Control, [](TButton &B) { ... }, [](TImage &I) { ... });
// A class no case takes is a compile error; a case taking TControl & takes
// every class no other case takes.
template <class... TCases> auto VisitControl(TControl &Control, TCases &&...Cases) {
  using TAll = ControlDetail::TOverload<std::decay_t<TCases>...>;
  TAll All{std::forward<TCases>(Cases)...};
  using TResult = std::invoke_result_t<TAll &, TButton &>;
  ControlDetail::TCaseVisitor<TAll, TResult> Visitor(All);
  Control.Accept(Visitor);
  if constexpr (!std::is_void_v<TResult>)
    return std::move(*Visitor.Result);
}
