// The form on X11: an FLTK window whose children are the controls' widgets.

#include "platform/TControl.h"
#include "platform/TFormWindow.h"

#include "TWindowCanvas.h"
#include "WindowFrame.h"
#include "X11Accessibility.h"
#include "X11Controls.h"
#include "platform/atspi/FormAccessible.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

Fl_Color ToFlColor(TColor Color) {
  return fl_rgb_color(RedOf(Color), GreenOf(Color), BlueOf(Color));
}

} // namespace

// The form's top-level window. Its children are the controls' widgets; the
// form lays them out (alClient ones at every resize) and says which one Tab
// moves the focus to.
class TX11FormWindow : public Fl_Window, public TFormWindow, private TAccessibleNodes {
public:
  TX11FormWindow(TFormRules &Form, const TFormDescription &D, int W, int H)
      : Fl_Window(D.Left, D.Top, W, H), Form(Form) {
    end();
    Outer = {D.Left, D.Top, W, H};
    copy_label(D.Caption);
    color(ToFlColor(D.Color));
    size_range(1, 1); // sizeable, with no widget resized by FLTK's rules
    FCanvas = std::make_unique<TWindowCanvas>(*this);
    callback([](Fl_Widget *Window, void *) {
      // Escape closes FLTK windows by default; a form closes from its frame only.
      if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
      Window->hide();
    });
  }

  ~TX11FormWindow() override { Fl::remove_system_handler(FrameChanged); }

  TCanvas &Canvas() override { return *FCanvas; }
  void AddControl(TControl &Control) override;
  void Show() override;
  bool Visible() override { return shown(); }

  void hide() override {
    Accessible.Close();
    Fl_Window::hide();
  }

  // A control is going: the window leaves the bus first, so the bridge
  // keeps nothing of a control that is gone.
  void Forget() { Accessible.Close(); }
  void CaptionChanged(TButton &Button) { Accessible.NameChanged(Button); }

  // TAccessibleNodes: each object's place, focus and shown state are its
  // widget's.
  std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, TControl *Control, TAccessible *Parent) override {
    return std::make_unique<TWidgetAccessible>(Role, Control ? *Control->Handle().Widget : *this, Parent);
  }
  void Press(TButton &Button) override { PressButton(Button); }

  // A window manager may tell the window where it now is after the server
  // has exposed it at its new size: the repaint then left out, as off the
  // screen, a part the screen shows, and no expose comes for it again. When
  // more of the window is on the screen than before, it is painted again.
  void resize(int X, int Y, int W, int H) override {
    const TArea SeenBefore = OnScreen(*this);
    Fl_Window::resize(X, Y, W, H);
    Form.ClientResized(W, H);
    const TArea Seen = OnScreen(*this);
    const bool Within = Seen.Left >= SeenBefore.Left && Seen.Top >= SeenBefore.Top &&
                        Seen.Left + Seen.Width <= SeenBefore.Left + SeenBefore.Width &&
                        Seen.Top + Seen.Height <= SeenBefore.Top + SeenBefore.Height;
    if (shown() && !Seen.Empty() && !Within)
      redraw();
  }

  int handle(int Event) override {
    if (Event == FL_KEYBOARD && Fl::event_key() == FL_Tab &&
        !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
      MoveFocus(Fl::event_state() & FL_SHIFT ? -1 : 1);
      return 1;
    }
    return Fl_Window::handle(Event);
  }

  // Gives focus to the control Step places on from the focused one in tab order.
  void MoveFocus(int Step) {
    const TControl *Focused = nullptr;
    for (TControl *Control : Form.Controls())
      if (Fl::focus() && Control->Handle().Widget->contains(Fl::focus()))
        Focused = Control;
    if (TButton *Next = Form.NextInTabOrder(Focused, Step))
      Next->SetFocus();
  }

  // Puts the frame's outer corner at Outer's and gives the window Outer's
  // size, frame included, for a frame of Frame.
  void Place(const TFrameExtents &Frame) {
    Placed = Frame;
    PlacedOnce = true;
    const int W = Outer.W - int(Frame.Left + Frame.Right), H = Outer.H - int(Frame.Top + Frame.Bottom);
    if (W > 0 && H > 0)
      resize(Outer.X + int(Frame.Left), Outer.Y + int(Frame.Top), W, H);
    size_range(1, 1); // resizing from the program fixes the size; it stays sizeable
  }

  // Frames that arrive or change once the window is up: placed again while
  // the window is still where it was put, so a window the user has moved or
  // resized stays where the user left it. The first frame is placed
  // wherever the window is: before it there was nothing to move the window
  // by, and under KWin the window's place reads (0, 0) until its frame is up.
  static int FrameChanged(void *Event, void *Data) {
    const XEvent &E = *static_cast<XEvent *>(Event);
    auto &Self = *static_cast<TX11FormWindow *>(Data);
    if (E.type != PropertyNotify || !Self.shown() || E.xproperty.window != fl_xid(&Self) ||
        E.xproperty.atom != XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False))
      return 0;
    const std::optional<TFrameExtents> Frame = FrameExtentsOf(fl_display, fl_xid(&Self));
    if (Frame && *Frame != Self.Placed && (!Self.PlacedOnce || Self.WherePlaced()))
      Self.Place(*Frame);
    return 0; // FLTK may want the event too
  }

  // Whether the client area is where Place put it last.
  bool WherePlaced() const {
    return x() == Outer.X + Placed.Left && y() == Outer.Y + Placed.Top &&
           w() == Outer.W - Placed.Left - Placed.Right && h() == Outer.H - Placed.Top - Placed.Bottom;
  }

  TFormRules &Form;
  std::unique_ptr<TWindowCanvas> FCanvas; // onto the client area
  TFormAccessible Accessible{Form, *this}; // open while shown
  struct {
    int X = 0, Y = 0, W = 0, H = 0;
  } Outer;              // the place and size asked for, frame included, in screen pixels
  TFrameExtents Placed; // the frame Place allowed for last; none yet: no frame
  bool PlacedOnce = false;
};

namespace {

// The desktop's scale as GNOME, KDE and Xfce publish it: the Xft.dpi
// resource, which they set while the X server stays at 96 dpi. Xlib fetched
// the resources when the display was opened: this asks the server nothing.
std::optional<double> DesktopDpi() {
  const char *Resources = XResourceManagerString(fl_display);
  if (!Resources)
    return std::nullopt;
  XrmInitialize();
  const XrmDatabase Database = XrmGetStringDatabase(Resources);
  std::optional<double> Dpi;
  char *Type = nullptr;
  XrmValue Value{};
  if (XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr) {
    char *End = nullptr;
    const double Read = std::strtod(Value.addr, &End);
    if (End != Value.addr && Read > 0)
      Dpi = Read;
  }
  XrmDestroyDatabase(Database);
  return Dpi;
}

// The fewest dots per inch a screen's reported size is believed at. The
// size comes from what the outputs report, and some report none or one no
// screen has: XWayland in a KWin session of virtual outputs gives 0.3 dpi,
// which would scale the window down to one pixel. Half the design's 96 is
// already a window too small to read.
constexpr float FewestBelievableDpi = 48;

} // namespace

int ScreenPixelsPerInch() {
  if (const std::optional<double> Dpi = DesktopDpi())
    return static_cast<int>(std::lround(*Dpi));
  float H = 96, V = 96;
  Fl::screen_dpi(H, V);
  return V >= FewestBelievableDpi ? static_cast<int>(std::lround(V)) : 96;
}

std::unique_ptr<TFormWindow> CreateFormWindow(TFormRules &Form, const TFormDescription &D, int Width, int Height) {
  return std::make_unique<TX11FormWindow>(Form, D, Width, Height);
}

void TX11FormWindow::AddControl(TControl &Control) {
  Control.Handle().Window = this;
  Fl_Widget &Widget = *Control.Handle().Widget;
  VisitControl(
      Control, [](TButton &) {},
      [&](TImage &) { Widget.color(color()); }); // shown where there is no picture
  add(Widget);
}

void TX11FormWindow::Show() {
  // The description gives the outer place and size. With no window manager
  // there is no frame, and this costs the one request that says so.
  const bool Managed = WindowManagerRuns(fl_display);
  if (Managed)
    if (const std::optional<TFrameExtents> Frame = PredictFrameExtents(fl_display))
      Place(*Frame);
  // A window manager that starts later says so through the same property.
  Fl::add_system_handler(FrameChanged, this);
  show();
  wait_for_expose();
  if (Managed) {
    // The frame as it is now, for a window manager that had not said before.
    const std::optional<TFrameExtents> Frame = FrameExtentsOf(fl_display, fl_xid(this));
    if (Frame && *Frame != Placed)
      Place(*Frame);
  }
  // The first control in tab order starts with the focus, whichever one the
  // toolkit picked if the window manager gave the window the focus while it
  // was being shown.
  if (TButton *First = Form.NextInTabOrder(nullptr, 1))
    First->SetFocus();
  Accessible.Open([this] { return std::string(label() ? label() : ""); });
}

void ForgetControl(TX11FormWindow &Window, const TControl &) { Window.Forget(); }

void CaptionChanged(TX11FormWindow &Window, TButton &Button) { Window.CaptionChanged(Button); }
