// The application object on Wayland: the connection, the event loop and the
// message box, a small window of our own.

#include "platform/TApplication.h"
#include "platform/WindowSystem.h"

#include "Display.h"
#include "TWindowCanvas.h"
#include "Text.h"
#include "WaylandAccessibility.h"
#include "WaylandForm.h"
#include "platform/atspi/AlertAccessible.h"
#include "platform/fontconfig/FontLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// ShowPendingLater's calls that the event loop has yet to make.
bool BoxesDue = false;

// The message box: the stop icon, the message and an OK button that has
// the focus. Space, Enter, Escape, a click on OK or the frame's close
// button close it.
class TMessageBox : public TWindow {
public:
  explicit TMessageBox(std::string Message) : TWindow(false), Message(std::move(Message)) {}

  void Layout() {
    const auto S = [this](int Design) { return static_cast<int>(std::lround(Design * Scale120() / 120.0)); };
    Text = {"Liberation Sans", S(14), false};
    ButtonFont = {"Liberation Sans", S(14), false};
    const TTextExtent Extent = MeasureText(Text, Message);
    const int Width = std::max(S(300), S(66) + Extent.Width + S(16));
    const int Height = S(110);
    // On a compositor of integer scales the size must be a whole number of
    // surface units.
    const int Unit = Scale120() % 120 == 0 ? Scale120() / 120 : 1;
    Resize((Width + Unit - 1) / Unit * Unit, (Height + Unit - 1) / Unit * Unit, DevicePixel(0xC0, 0xC0, 0xC0));
    Ok = {this->Width() - S(86), this->Height() - S(38), S(76), S(28)};
    DrawStopIcon({S(14), S(14), S(36), S(36)});
    const int Baseline = S(14) + S(18) + Extent.Ascent / 2;
    DrawText(*this, Text, Message, S(66), Baseline, DevicePixel(0, 0, 0), {0, 0, this->Width(), this->Height()});
    MessageArea = {S(66), Baseline - Extent.Ascent, Extent.Width, Extent.Ascent + Extent.Descent};
    PaintOk();
  }

  void ScaleChanged() override { Layout(); }
  void PointerPressed(int X, int Y) override {
    Pressed = Ok.Contains(X, Y);
    PaintOk();
  }
  void PointerReleased(int X, int Y) override {
    const bool Click = Pressed && Ok.Contains(X, Y);
    PressCancelled();
    if (Click)
      Done = true;
  }
  void PressCancelled() override {
    Pressed = false;
    PaintOk();
  }
  void KeyPressed(xkb_keysym_t Key, TKeyModifiers Modifiers) override {
    if (!Modifiers.Other && (Key == XKB_KEY_space || Key == XKB_KEY_Return || Key == XKB_KEY_KP_Enter ||
                             Key == XKB_KEY_Escape))
      Done = true;
  }
  void CloseRequested() override { Done = true; }

  bool Done = false;
  std::string Message;
  TArea MessageArea, Ok;

private:
  void PaintOk() { DrawButtonFace(*this, Ok, "OK", ButtonFont, Pressed, true); }

  // A red disc with a white cross, as the other window systems' stop icon.
  void DrawStopIcon(const TArea &A) {
    const double R = A.Width / 2.0, Cx = A.Left + R, Cy = A.Top + R;
    const double Arm = R * 0.45, Thick = std::max(1.5, R / 6);
    for (int Y = A.Top; Y < A.Top + A.Height; ++Y)
      for (int X = A.Left; X < A.Left + A.Width; ++X) {
        const double Dx = X + 0.5 - Cx, Dy = Y + 0.5 - Cy;
        if (Dx * Dx + Dy * Dy > R * R)
          continue;
        const bool Cross = std::abs(std::abs(Dx) - std::abs(Dy)) < Thick && std::abs(Dx) < Arm && std::abs(Dy) < Arm;
        Pixel(X, Y) = Cross ? DevicePixel(0xFF, 0xFF, 0xFF) : DevicePixel(0xD0, 0x10, 0x10);
      }
  }

  TTextStyle Text, ButtonFont;
  bool Pressed = false;
};

TScreenRect PlaceOf(const TArea &A) { return {A.Left, A.Top, A.Width, A.Height}; }

// The message box as assistive technologies see it while it is open: its
// message and its OK button, which has the focus.
class TMessageBoxAccessible : private TAlertParts {
public:
  TMessageBoxAccessible(TMessageBox &Box, const std::string &Title) : Box(Box), Alert(*this, Title) {}

private:
  std::vector<TPart> Parts() override { return {{&Box.MessageArea, false, Box.Message}, {&Box.Ok, true, "OK"}}; }
  std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, const void *Id, TAccessible *Parent) override {
    auto Node = std::make_unique<TWaylandAccessible>(Role, Box, Parent);
    if (Id == &Box.MessageArea)
      Node->PlaceOf = [this] { return PlaceOf(Box.MessageArea); };
    if (Id == &Box.Ok) {
      Node->PlaceOf = [this] { return PlaceOf(Box.Ok); };
      Node->IsFocused = [] { return true; };
    }
    return Node;
  }
  void Press(const void *) override { Box.Done = true; }

  TMessageBox &Box;
  TAlertAccessible Alert; // last: it goes first
};

// One turn of the loop, and what assistive technologies asked for in it.
void Turn(int TimeoutMs) {
  RunLoopOnce(TimeoutMs);
  AccessibleTurnDone();
}

} // namespace

std::string ExecutablePath() {
  std::error_code Error;
  return std::filesystem::read_symlink("/proc/self/exe", Error).string();
}

bool ConnectToWindowSystem() {
  StartLoadingFonts(); // on a thread of its own, while the compositor answers
  Connect();
  StartAccessibility();
  return false;
}

void HandleNextEvent() {
  if (BoxesDue) {
    BoxesDue = false;
    Application->ShowPending();
    return;
  }
  TWindowCanvas::Flush();
  // A press queued in a turn that HandleWaitingEvents made runs before the
  // loop sleeps again.
  Turn(AccessiblePressesDue() ? 0 : -1);
}

void HandleWaitingEvents() {
  TWindowCanvas::Flush(); // the writes so far show before anything else happens
  if (BoxesDue) {
    BoxesDue = false;
    Application->ShowPending();
  }
  RunLoopOnce(0);
  // A press waits for the loop proper (HandleNextEvent): not in the middle of
  // the handler that called this.
  AccessibleFocusMayHaveMoved();
}

void FlushDrawing() { TWindowCanvas::Flush(); }

void ShowPendingLater() { BoxesDue = true; }

bool ShowMessageBox(const std::string &Title, const std::string &Message) {
  TDisplay *D = Wayland();
  if (!D)
    return false;
  TWindowCanvas::Flush(); // what the failed handler drew shows behind the box
  TMessageBox Box(Message);
  Box.SetTitle(Title);
  for (TWindow *Window : TWindow::All())
    if (dynamic_cast<TWaylandFormWindow *>(Window) && Window->Mapped()) {
      Box.SetParent(*Window);
      break;
    }
  Box.Layout();
  // Boxes open one at a time (ShowPending): this one is the modal one until
  // it closes.
  D->ModalWindow = &Box;
  const auto Closed = [D] { D->ModalWindow = nullptr; };
  try {
    Box.Map();
    TMessageBoxAccessible Alert(Box, Title);
    while (!Box.Done)
      Turn(AccessiblePressesDue() ? 0 : -1);
  } catch (...) {
    Closed();
    throw;
  }
  Closed();
  return true;
}
