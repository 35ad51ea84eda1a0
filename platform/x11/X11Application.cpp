// The application object on X11, through FLTK: the display, the event loop
// and the message box.

#include "platform/TApplication.h"
#include "platform/WindowSystem.h"

#include "EventLoop.h"
#include "FocusBack.h"
#include "Fonts.h"
#include "TWindowCanvas.h"
#include "X11Accessibility.h"
#include "platform/atspi/AlertAccessible.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace {

// FLTK's fatal path ends the process; ours throws, so the failure reaches
// the caller (a display that cannot be opened reaches start-up).
[[noreturn]] void ThrowFatal(const char *Format, ...) {
  char Message[1024];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Message, sizeof Message, Format, Args);
  va_end(Args);
  throw Exception(Message);
}

// Xlib allows no way back from a lost connection: say so in one line and end.
int ConnectionLost(Display *) {
  std::fputs("tamborel: lost the connection to the X server\n", stderr);
  std::_Exit(1);
}

// The stop icon of the message box: a red disc with a white cross. Drawn
// whatever the box's label says.
void DrawStopIcon(const Fl_Label *, int X, int Y, int W, int H, Fl_Align) {
  const int Size = std::min(W, H) - 4;
  const int Left = X + (W - Size) / 2, Top = Y + (H - Size) / 2;
  fl_color(fl_rgb_color(0xD0, 0x10, 0x10));
  fl_pie(Left, Top, Size, Size, 0, 360);
  fl_color(FL_WHITE);
  fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, Size / 8));
  const int Inset = Size * 3 / 10;
  fl_line(Left + Inset, Top + Inset, Left + Size - Inset, Top + Size - Inset);
  fl_line(Left + Size - Inset, Top + Inset, Left + Inset, Top + Size - Inset);
  fl_line_style(0);
}

void MeasureStopIcon(const Fl_Label *, int &W, int &H) { W = H = 0; }

constexpr auto StopIconLabel = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE);

// X errors are reported on stderr and the program goes on, as FLTK's own
// handler does.
int ReportXError(Display *D, XErrorEvent *E) {
  char Error[128], Code[16], Request[128];
  XGetErrorText(D, E->error_code, Error, sizeof Error);
  std::snprintf(Code, sizeof Code, "%d", E->request_code);
  XGetErrorDatabaseText(D, "XRequest", Code, Code, Request, sizeof Request);
  std::fprintf(stderr, "tamborel: X error in %s: %s (resource 0x%lx)\n", Request, Error,
               E->resourceid);
  return 0;
}

// The atoms FLTK and the form look up one at a time, each a round trip to the
// server; asked for together they cost one, and Xlib answers the single
// lookups from its cache.
constexpr const char *KnownAtoms[] = {
    "WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "TARGETS", "CLIPBOARD", "TIMESTAMP",
    "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP", "XdndAware", "XdndSelection", "XdndEnter",
    "XdndTypeList", "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndActionCopy",
    "XdndFinished", "text/uri-list", "text/plain;charset=UTF-8", "text/plain;charset=utf-8",
    "text/plain", "TEXT", "COMPOUND_TEXT", "UTF8_STRING", "image/bmp", "image/png", "INCR",
    "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS", "_NET_WORKAREA",
    "_NET_WM_ICON", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS"};

// Opens the display and hands it to FLTK. Opened by FLTK, it would first set
// the character locale from the environment, and in a UTF-8 locale Xlib would
// load the UTF-8 compose table (about 11 ms of CPU and 0.5 MB) and make 32
// font-set round trips for an input method that nothing here uses: the
// program takes no typed text. So the program keeps the "C" locale it starts
// in; text is drawn through Xft, in UTF-8, whatever the locale, and keys
// arrive as before.
void OpenDisplay() {
  XSetLocaleModifiers("");
  XSetErrorHandler(ReportXError);
  Display *D = XOpenDisplay(nullptr);
  if (!D)
    throw Exception(std::string("Can't open display: ") + XDisplayName(nullptr));
  Atom Ignored[std::size(KnownAtoms)];
  XInternAtoms(D, const_cast<char **>(KnownAtoms), int(std::size(KnownAtoms)), False, Ignored);
  fl_open_display(D);
}

// On a screen of indexed colours (8-bit PseudoColor) the colour map fills
// up as the picture is painted, and later colours get the nearest left. The
// pure colours, which drawing uses as they are, take their cells first.
void ReservePureColours() {
  if (fl_visual->c_class == TrueColor || fl_visual->c_class == DirectColor)
    return;
  for (const int R : {0, 255})
    for (const int G : {0, 255})
      for (const int B : {0, 255})
        fl_xpixel(static_cast<uchar>(R), static_cast<uchar>(G), static_cast<uchar>(B));
}

// The message box as assistive technologies see it while it is open: its
// message and its buttons as FLTK has laid them out for this message.
class TMessageBoxAccessible : private TAlertParts {
public:
  explicit TMessageBoxAccessible(const std::string &Title) : Box(*fl_message_icon()->window()), Alert(*this, Title) {}

private:
  std::vector<TPart> Parts() override {
    std::vector<TPart> Shown;
    for (int I = 0; I < Box.children(); ++I) {
      Fl_Widget &Child = *Box.child(I);
      if (Child.visible() && &Child != fl_message_icon() && Child.label() && *Child.label())
        Shown.push_back({&Child, dynamic_cast<Fl_Button *>(&Child) != nullptr, Child.label()});
    }
    return Shown;
  }
  std::unique_ptr<TLinuxAccessible> MakeNode(TAccessibleRole Role, const void *Id, TAccessible *Parent) override {
    return std::make_unique<TWidgetAccessible>(Role, Id ? WidgetOf(Id) : Box, Parent);
  }
  void Press(const void *Id) override { WidgetOf(Id).do_callback(); }
  static Fl_Widget &WidgetOf(const void *Id) { return *static_cast<Fl_Widget *>(const_cast<void *>(Id)); }

  Fl_Window &Box;
  TAlertAccessible Alert; // last: it goes first
};

// ShowPendingLater's calls that the event loop has yet to make.
int BoxesDue = 0;

} // namespace

std::string ExecutablePath() {
  std::error_code Error;
  return std::filesystem::read_symlink("/proc/self/exe", Error).string();
}

bool ConnectToWindowSystem() {
  Fl::fatal = ThrowFatal;
  StartLoadingFonts(); // on a thread of its own, while the display is opened
  OpenDisplay();
  XSetIOErrorHandler(ConnectionLost);
  Fl::visual(FL_RGB);
  SuitTextToScreen();
  ReservePureColours();

  if (ApplicationIcon) {
    static Fl_Pixmap IconPixmap(ApplicationIcon);
    static Fl_RGB_Image Icon(&IconPixmap, FL_GRAY);
    Fl_Window::default_icon(&Icon);
  }
  Fl_Window::default_xclass("tamborel");

  fl_close = "OK";
  Fl::set_labeltype(StopIconLabel, DrawStopIcon, MeasureStopIcon);
  Fl_Widget *MessageIcon = fl_message_icon();
  MessageIcon->labeltype(StopIconLabel);
  MessageIcon->box(FL_NO_BOX);

  StartAccessibility();
  return false;
}

void HandleNextEvent() { Fl::wait(); }

void HandleWaitingEvents() {
  TWindowCanvas::SendPending(); // in order, ahead of whatever follows
  // FLTK's check costs a select, a flush and a read of the connection even
  // when nothing waits, which at every animation tick is most of the cost
  // around the drawing. It runs when something may wait: an event the server
  // has sent (one read tells), a repaint owed, the message boxes' turn, or a
  // timer's tick that is due.
  const bool Waiting = !fl_display || XEventsQueued(fl_display, QueuedAfterReading) > 0 || Fl::damage() ||
                       BoxesDue > 0 || TimerDue();
  if (!Waiting)
    return;
  TWindowCanvas::Flush(); // the writes so far go out before anything else happens
  Fl::check();
}

void FlushDrawing() {
  if (TickFromEventLoop)
    TWindowCanvas::SendPending(); // the event loop flushes next
  else
    TWindowCanvas::Flush();
}

void ShowPendingLater() {
  ++BoxesDue;
  Fl::add_timeout(0, [](void *) {
    --BoxesDue;
    Application->ShowPending();
  });
}

bool ShowMessageBox(const std::string &Title, const std::string &Message) {
  if (!fl_display)
    return false;
  TWindowCanvas::Flush(); // what the failed handler drew shows behind the box
  WaitForFonts();
  fl_message_title(Title.c_str());
  // The window the user was in when the box came: it has the keyboard again
  // once the box has gone.
  Fl_Window *Owner = Fl::focus() ? Fl::focus()->top_window() : Fl::first_window();
  {
    TMessageBoxAccessible Alert(Title);
    fl_alert("%s", Message.c_str());
  }
  // Unless it went while the box was open.
  for (Fl_Window *Shown = Fl::first_window(); Owner && Shown; Shown = Fl::next_window(Shown))
    if (Shown == Owner) {
      GiveFocusBack(*Owner, fl_event_time);
      break;
    }
  return true;
}
