#include "X11Accessibility.h"

#include "WindowFrame.h"
#include "platform/atspi/A11yStatus.h"
#include "platform/atspi/ModuleLoader.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

// FLTK's own record of which of its windows has the X input focus (its
// FocusIn and FocusOut handling keeps it); FLTK 1.3 exports it without
// declaring it.
extern Fl_Window *fl_xfocus;

namespace {

class TApplicationAccessible : public TAccessible {
public:
  TAccessibleRole Role() const override { return TAccessibleRole::Application; }
  std::string Name() const override { return "Tamborel"; }
  TAccessible *Parent() const override { return nullptr; }
  std::vector<TAccessible *> Children() const override { return Windows; }
  TScreenRect Extents() const override { return {}; }
  std::vector<TAccessible *> Windows;
} Application;

// The nodes by widget: a handful, built whether or not anyone listens, so a
// vector, whose code is all in the program: a map's would bring pages of
// the C++ library into every program nobody inspects.
std::vector<std::pair<const Fl_Widget *, TWidgetAccessible *>> ByWidget;

auto FindNode(const Fl_Widget &Widget) {
  return std::find_if(ByWidget.begin(), ByWidget.end(), [&](const auto &Entry) { return Entry.first == &Widget; });
}

TAccessibilityBridge *Bridge = nullptr;
std::unique_ptr<TA11yStatus> BusStatus; // watched until accessibility turns on
TAccessible *LastFocused = nullptr;
std::map<const TAccessible *, bool> LastActive;

void ServeSoon();

// Tells the bridge where the focus and the active window went since last time.
void SyncFocus() {
  if (!Bridge)
    return;
  TAccessible *Focused = nullptr;
  for (const auto &[Widget, Node] : ByWidget)
    if (Node->Focusable() && Node->Focused())
      Focused = Node;
  for (TAccessible *Window : Application.Windows) {
    const bool Active = Window->Active();
    const auto Known = LastActive.find(Window);
    if (Known == LastActive.end() || Known->second != Active) {
      LastActive[Window] = Active;
      if (Known != LastActive.end() || Active) {
        Bridge->ActiveChanged(*Window);
        ServeSoon();
      }
    }
  }
  if (Focused != LastFocused) {
    LastFocused = Focused;
    Bridge->FocusChanged(Focused);
    ServeSoon();
  }
}

// ---- GLib's main context, served from FLTK's event loop -------------------------

std::vector<TWatchedFd> Watched;

void ServeBus(void * = nullptr);
void BusReady(int, void *) { ServeBus(); }
void BusTimeout(void *) { ServeBus(); }

// GLib's context has work only when the bus has sent something (its
// descriptors), a timeout of its is due, or we have just told the bridge
// something: then it is served at the loop's next turn. Never at every
// turn: the animation's tick costs what it did.
bool ServeQueued = false;
void ServeQueuedNow(void *) {
  ServeQueued = false;
  ServeBus();
}
void ServeSoon() {
  if (Bridge && !ServeQueued) {
    ServeQueued = true;
    Fl::add_timeout(0, ServeQueuedNow);
  }
}

// Handles what is ready, then keeps FLTK waiting on exactly the descriptors
// and the timeout GLib asks for: the loop sleeps until the bus has something.
void ServeBus(void *) {
  std::vector<TWatchedFd> Watch;
  const int Timeout = Bridge->Serve(Watch);
  for (const TWatchedFd &Old : Watched)
    if (std::find(Watch.begin(), Watch.end(), Old) == Watch.end())
      Fl::remove_fd(Old.Fd);
  for (const TWatchedFd &New : Watch)
    if (std::find(Watched.begin(), Watched.end(), New) == Watched.end())
      Fl::add_fd(New.Fd, (New.Read ? FL_READ : 0) | (New.Write ? FL_WRITE : 0) | (New.Except ? FL_EXCEPT : 0),
                 BusReady);
  Watched = std::move(Watch);
  Fl::remove_timeout(BusTimeout);
  if (Timeout >= 0)
    Fl::add_timeout(Timeout / 1000.0, BusTimeout);
  SyncFocus();
}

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
    Offered.State = Key.state;
    Offered.KeySym = static_cast<unsigned>(Sym);
    Offered.KeyCode = Key.keycode;
    Offered.Time = static_cast<unsigned>(Key.time);
    if (Length > 0 && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7f)
      Offered.Text.assign(Text, static_cast<std::size_t>(Length));
    else if (const char *Name = XKeysymToString(Sym))
      Offered.Text = Name;
    const bool Consumed = Bridge->KeyEvent(Offered);
    ServeSoon();
    if (Consumed)
      return 1; // consumed: the program never sees it
  }
  const int Handled = Fl::handle_(Event, Window);
  SyncFocus();
  return Handled;
}

void StartBridge() {
  try {
    Bridge = LoadAccessibilityModule()(Application);
  } catch (const std::exception &E) {
    // The program goes on without it; the person who turned it on learns why.
    std::fprintf(stderr, "tamborel: %s\n", E.what());
    return;
  }
  Fl::event_dispatch(DispatchOfferingKeys);
  ServeBus();
}

void StatusReadable(int Fd, void *) {
  const bool Open = BusStatus->Read();
  if (Open && !BusStatus->Enabled())
    return;
  Fl::remove_fd(Fd);
  const bool Enabled = BusStatus->Enabled();
  BusStatus.reset();
  if (Enabled)
    StartBridge();
}

} // namespace

TAccessible &AccessibleApplication() { return Application; }

void StartAccessibility() {
  BusStatus = TA11yStatus::Connect();
  if (!BusStatus)
    return;
  if (BusStatus->Enabled()) {
    BusStatus.reset();
    StartBridge();
  } else
    Fl::add_fd(BusStatus->Fd(), FL_READ, StatusReadable);
}

void AccessibleWindowOpened(TAccessible &Window) {
  Application.Windows.push_back(&Window);
  if (Bridge) {
    Bridge->WindowOpened(Window);
    ServeSoon();
    SyncFocus();
  }
}

void AccessibleWindowClosed(TAccessible &Window) {
  auto &Windows = Application.Windows;
  if (std::find(Windows.begin(), Windows.end(), &Window) == Windows.end())
    return;
  if (Bridge) {
    Bridge->WindowClosed(Window);
    ServeSoon();
  }
  Windows.erase(std::find(Windows.begin(), Windows.end(), &Window));
  LastActive.erase(&Window);
  SyncFocus();
}

void AccessibleNameChanged(Fl_Widget &Widget) {
  const auto Found = FindNode(Widget);
  if (Bridge && Found != ByWidget.end()) {
    Bridge->NameChanged(*Found->second);
    ServeSoon();
  }
}

// ---- TWidgetAccessible -------------------------------------------------------------

TWidgetAccessible::TWidgetAccessible(TAccessibleRole Role, Fl_Widget &Widget, TAccessible *Parent)
    : FRole(Role), Widget(Widget), FParent(Parent) {
  if (const auto Found = FindNode(Widget); Found != ByWidget.end())
    Found->second = this;
  else
    ByWidget.emplace_back(&Widget, this);
}

TWidgetAccessible::~TWidgetAccessible() {
  Fl::remove_timeout(Pressed, this);
  if (LastFocused == this) {
    LastFocused = nullptr;
    if (Bridge) {
      Bridge->FocusChanged(nullptr);
      ServeSoon();
    }
  }
  const auto Found = FindNode(Widget);
  if (Found != ByWidget.end() && Found->second == this)
    ByWidget.erase(Found);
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
  SyncFocus();
}
