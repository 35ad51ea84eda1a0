#include "X11Accessibility.h"

#include "WindowFrame.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <sys/epoll.h>

#include <cerrno>

// FLTK's own record of which of its windows has the X input focus (its
// FocusIn and FocusOut handling keeps it); FLTK 1.3 exports it without
// declaring it.
extern Fl_Window *fl_xfocus;

namespace {

// ---- GLib's main context, served from FLTK's event loop -------------------------

void BusTimeout(void *) { AccessibilityTimeout(); }

// ---- keys: offered to assistive technologies first ---------------------------------

int DispatchOfferingKeys(int Event, Fl_Window *Window) {
  if ((Event == FL_KEYDOWN || Event == FL_KEYUP) && fl_xevent &&
      (fl_xevent->type == KeyPress || fl_xevent->type == KeyRelease)) {
    XKeyEvent Key = fl_xevent->xkey;
    char Text[32] = {};
    KeySym Sym = NoSymbol;
    const int Length = XLookupString(&Key, Text, sizeof Text - 1, &Sym, nullptr);
    TAccessibleKey Offered;
    Offered.Pressed = fl_xevent->type == KeyPress;
    // X's modifier masks, Shift to Mod5, are AT-SPI's bits in the same order.
    Offered.Modifiers = Key.state & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask |
                                     Mod5Mask);
    Offered.KeySym = static_cast<unsigned>(Sym);
    Offered.KeyCode = Key.keycode;
    Offered.Time = static_cast<unsigned>(Key.time);
    if (Length > 0 && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7f)
      Offered.Text.assign(Text, static_cast<std::size_t>(Length));
    else if (const char *Name = XKeysymToString(Sym))
      Offered.Text = Name;
    if (OfferAccessibleKey(Offered))
      return 1; // consumed: the program never sees it
  }
  const int Handled = Fl::handle_(Event, Window);
  AccessibleFocusMayHaveMoved();
  return Handled;
}

// The bridge's descriptors are watched through one epoll set, and FLTK's
// loop watches only that set's descriptor, made at start among the first
// few: FLTK waits in select(), which takes no descriptor of FD_SETSIZE
// (1024) or more, and the bridge has one for every client that connects
// to it, as many as the open-file limit allows. The set is level-triggered,
// as select() is: it stays readable while any descriptor in it is ready.
class TFltkLoop : public TAccessibilityLoop {
public:
  // False when there is no set to watch through (no descriptor left). An
  // empty set is never readable, so FLTK watches it from the start.
  bool Open() {
    if (Set < 0 && (Set = epoll_create1(EPOLL_CLOEXEC)) >= 0)
      Fl::add_fd(Set, FL_READ, SetReady, this);
    return Set >= 0;
  }
  void WatchFd(const TWatchedFd &Watch) override {
    epoll_event Event{};
    Event.events = (Watch.Read ? EPOLLIN : 0u) | (Watch.Write ? EPOLLOUT : 0u) | (Watch.Except ? EPOLLPRI : 0u);
    Event.data.fd = Watch.Fd;
    // The set knows a file, not a number: one closed has left it, and a new
    // file under the same number is added.
    if (epoll_ctl(Set, EPOLL_CTL_MOD, Watch.Fd, &Event) != 0 && errno == ENOENT)
      epoll_ctl(Set, EPOLL_CTL_ADD, Watch.Fd, &Event);
  }
  // The descriptor may be closed already, and then out of the set.
  void UnwatchFd(int Fd) override { epoll_ctl(Set, EPOLL_CTL_DEL, Fd, nullptr); }
  void SetTimeout(int Ms) override {
    Fl::remove_timeout(BusTimeout);
    if (Ms >= 0)
      Fl::add_timeout(Ms / 1000.0, BusTimeout);
  }
  void BridgeStarted() override { Fl::event_dispatch(DispatchOfferingKeys); }

private:
  static void SetReady(int, void *Self) {
    epoll_event Ready[64];
    const int Count = epoll_wait(static_cast<TFltkLoop *>(Self)->Set, Ready, 64, 0);
    for (int I = 0; I < Count; ++I)
      AccessibilityFdReady(Ready[I].data.fd);
  }

  int Set = -1; // the epoll set
} FltkLoop;

} // namespace

void StartAccessibility() {
  if (FltkLoop.Open())
    StartAccessibility(FltkLoop);
}

// ---- TWidgetAccessible -------------------------------------------------------------

TWidgetAccessible::TWidgetAccessible(TAccessibleRole Role, Fl_Widget &Widget, TAccessible *Parent)
    : TLinuxAccessible(Role, Parent), Widget(Widget) {}

TWidgetAccessible::~TWidgetAccessible() {
  Fl::remove_timeout(Pressed, this);
  AccessibleGone(*this);
}

bool TWidgetAccessible::Showing() const {
  Fl_Window *Top = Widget.top_window();
  return Top && Top->shown() && Widget.visible_r();
}

TScreenRect TWidgetAccessible::Extents() const {
  if (!Showing() || !fl_display)
    return {};
  // The window the widget lies in (itself, for a window), and the widget's
  // place in it, on the screen as the server has it now.
  Fl_Window *In = Widget.as_window() ? Widget.as_window() : Widget.window();
  const int Left = Widget.as_window() ? 0 : Widget.x(), Top = Widget.as_window() ? 0 : Widget.y();
  int X = 0, Y = 0;
  ::Window Child;
  XTranslateCoordinates(fl_display, fl_xid(In), RootWindow(fl_display, fl_screen), Left, Top, &X, &Y, &Child);
  TScreenRect Rect{X, Y, Widget.w(), Widget.h()};
  // A top-level window is what the person sees: its frame included.
  if (!Widget.parent() && Widget.as_window())
    if (const auto Frame = FrameExtentsOf(fl_display, fl_xid(Widget.as_window()))) {
      Rect.X -= int(Frame->Left);
      Rect.Y -= int(Frame->Top);
      Rect.Width += int(Frame->Left + Frame->Right);
      Rect.Height += int(Frame->Top + Frame->Bottom);
    }
  return Rect;
}

bool TWidgetAccessible::Focused() const {
  // FLTK takes the focus from its widgets while none of its windows has the
  // X focus, and gives it back when one has it again.
  return Focusable() && Fl::focus() && Widget.contains(Fl::focus());
}

bool TWidgetAccessible::Active() const { return !Widget.parent() && fl_xfocus == &Widget; }

bool TWidgetAccessible::Press() {
  if (!OnPress)
    return false;
  // Never inside the bus's call: the click runs as the loop's next turn.
  Fl::add_timeout(0, Pressed, this);
  return true;
}

void TWidgetAccessible::Pressed(void *Self) {
  auto &Node = *static_cast<TWidgetAccessible *>(Self);
  if (Node.OnPress)
    Node.OnPress();
  AccessibleFocusMayHaveMoved();
}
