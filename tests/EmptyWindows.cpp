// Forms' windows and controls that are nothing: they show nothing and take
// nothing, and a window counts as closed, so Run returns at once.

#include "EmptyWindows.h"

#include "platform/TControlHandle.h"
#include "platform/TFormWindow.h"

TFormRules *LastFormRules = nullptr;

namespace {

class TNoCanvas : public TCanvas {
public:
  void SetPixel(int, int, TColor) override {}
};

class TNoWindow : public TFormWindow {
public:
  TCanvas &Canvas() override { return FCanvas; }
  void AddControl(TControl &) override {}
  void Show() override {}
  bool Visible() override { return false; }

private:
  TNoCanvas FCanvas;
};

} // namespace

std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &, int, int) {
  LastFormRules = &Form;
  return std::make_unique<TNoWindow>();
}

int ScreenPixelsPerInch() { return 96; }

struct TControlHandle {};
void TControlHandleDeleter::operator()(TControlHandle *Handle) const { delete Handle; }
TControlHandlePtr CreateHandle(TButton &) { return TControlHandlePtr(new TControlHandle); }
TControlHandlePtr CreateHandle(TImage &) { return TControlHandlePtr(new TControlHandle); }
void RemoveControl(TControl &) {}
void MoveControl(TControl &, int, int, int, int) {}
void ShowCaption(TButton &) {}
void SetCaptionFont(TButton &, const char *, int, bool) {}
void FocusButton(TButton &) {}

