#include "FocusBack.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace {

// Whether an EWMH window manager runs: it names its check window on the
// root window. Such a manager decides the focus, and is asked for it.
bool WindowManagerRuns(Window Root) {
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char *Value = nullptr;
  const Atom Check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool Named = XGetWindowProperty(fl_display, Root, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count,
                                        &After, &Value) == Success &&
                     Type == XA_WINDOW && Count == 1;
  if (Value)
    XFree(Value);
  return Named;
}

} // namespace

void GiveFocusBack(Fl_Window &Owner, unsigned long UserTime) {
  if (!Owner.shown())
    return;
  const Window Root = RootWindow(fl_display, fl_screen);
  if (WindowManagerRuns(Root)) {
    XEvent Request{};
    Request.xclient.type = ClientMessage;
    Request.xclient.window = fl_xid(&Owner);
    Request.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    Request.xclient.format = 32;
    Request.xclient.data.l[0] = 1; // from an application
    Request.xclient.data.l[1] = static_cast<long>(UserTime);
    Request.xclient.data.l[2] = None; // the box that was active has gone
    XSendEvent(fl_display, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Request);
  } else {
    XSetInputFocus(fl_display, fl_xid(&Owner), RevertToParent, CurrentTime);
  }
  XFlush(fl_display);
}
