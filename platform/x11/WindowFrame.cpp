#include "WindowFrame.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace {

// How long a window manager has to answer the frame request. EWMH window
// managers answer within a round trip or two; one that does not answer at
// all costs start-up this much, once.
constexpr std::chrono::milliseconds AnswerTimeout{250};

// Hands up to Count 32-bit items of property Name (of type Type) on W to
// Use; does nothing when W has no such property.
template <class TUse>
void ReadProperty(Display *D, Window W, const char *Name, Atom Type, long Count, TUse Use) {
  const Atom Property = XInternAtom(D, Name, False);
  Atom ActualType;
  int Format;
  unsigned long Items = 0, After;
  unsigned char *Data = nullptr;
  if (XGetWindowProperty(D, W, Property, 0, Count, False, Type, &ActualType, &Format, &Items, &After,
                         &Data) == Success &&
      Data && Format == 32)
    Use(reinterpret_cast<const long *>(Data), Items);
  if (Data)
    XFree(Data);
}

bool Supports(Display *D, const char *Feature) {
  const Atom Wanted = XInternAtom(D, Feature, False);
  bool Found = false;
  ReadProperty(D, DefaultRootWindow(D), "_NET_SUPPORTED", XA_ATOM, 4096,
               [&](const long *Atoms, unsigned long Count) {
                 Found = std::find(Atoms, Atoms + Count, static_cast<long>(Wanted)) != Atoms + Count;
               });
  return Found;
}

// Waits for a change of property Name on W; false when Timeout passes first.
bool WaitForPropertyChange(Display *D, Window W, Atom Name, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  XFlush(D);
  for (;;) {
    XEvent Event;
    while (XCheckTypedWindowEvent(D, W, PropertyNotify, &Event))
      if (Event.xproperty.atom == Name)
        return true;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0)
      return false;
    pollfd Wait{ConnectionNumber(D), POLLIN, 0};
    if (poll(&Wait, 1, static_cast<int>(Left.count())) > 0)
      XEventsQueued(D, QueuedAfterReading);
  }
}

} // namespace

bool WindowManagerRuns(Display *D) {
  bool Runs = false;
  ReadProperty(D, DefaultRootWindow(D), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1,
               [&](const long *Check, unsigned long Count) { Runs = Count == 1 && Check[0] != None; });
  return Runs;
}

std::optional<TFrameExtents> FrameExtentsOf(Display *D, Window W) {
  std::optional<TFrameExtents> Frame;
  ReadProperty(D, W, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, [&](const long *Sides, unsigned long Count) {
    if (Count == 4)
      Frame = TFrameExtents{Sides[0], Sides[1], Sides[2], Sides[3]};
  });
  return Frame;
}

std::optional<TFrameExtents> PredictFrameExtents(Display *D) {
  if (!Supports(D, "_NET_REQUEST_FRAME_EXTENTS"))
    return std::nullopt;

  // A window that asks for what ours will: sizeable, placed by the program,
  // static gravity, every decoration (FLTK's hints for a sizeable window).
  XSetWindowAttributes Attributes{};
  Attributes.event_mask = PropertyChangeMask;
  const Window Probe = XCreateWindow(D, DefaultRootWindow(D), 0, 0, 100, 100, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWEventMask, &Attributes);
  XSizeHints Hints{};
  Hints.flags = USPosition | PMinSize | PWinGravity;
  Hints.min_width = Hints.min_height = 1;
  Hints.win_gravity = StaticGravity;
  XSetWMNormalHints(D, Probe, &Hints);
  const Atom MotifHints = XInternAtom(D, "_MOTIF_WM_HINTS", False);
  long Motif[5] = {0, 1, 1, 0, 0}; // no flags: every function, every decoration
  XChangeProperty(D, Probe, MotifHints, MotifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(Motif), 5);

  XEvent Request{};
  Request.xclient.type = ClientMessage;
  Request.xclient.window = Probe;
  Request.xclient.message_type = XInternAtom(D, "_NET_REQUEST_FRAME_EXTENTS", False);
  Request.xclient.format = 32;
  XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &Request);

  std::optional<TFrameExtents> Frame;
  if (WaitForPropertyChange(D, Probe, XInternAtom(D, "_NET_FRAME_EXTENTS", False), AnswerTimeout))
    Frame = FrameExtentsOf(D, Probe);
  XDestroyWindow(D, Probe);
  return Frame;
}
