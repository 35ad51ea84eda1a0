#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace {

// Up to Count 32-bit items of property Name on Window, of Type (any type
// when AnyPropertyType); none when the window has no such property.
std::vector<long> PropertyItems(Display *X, ::Window Window, const char *Name, Atom Type, long Count) {
  std::vector<long> Items;
  Atom ActualType;
  int Format;
  unsigned long Found = 0, After;
  unsigned char *Data = nullptr;
  // Xlib hands out format 32 items as C longs, eight bytes each on 64-bit Linux, so the data is
  // read as long. A property of another type than Type yields no items.
  if (XGetWindowProperty(X, Window, XInternAtom(X, Name, False), 0, Count, False, Type, &ActualType, &Format,
                         &Found, &After, &Data) == Success &&
      Data && Format == 32)
    Items.assign(reinterpret_cast<const long *>(Data), reinterpret_cast<const long *>(Data) + Found);
  if (Data)
    XFree(Data);
  return Items;
}

} // namespace

bool TXSession::WindowManagerRuns() {
  return PropertyItems(X, Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1;
}

bool TXSession::WaitForWindowManager(TDuration Timeout, const std::function<bool()> &GiveUp) {
  const auto Start = TClock::now();
  const auto Stop = [&] { return GiveUp && GiveUp(); };
  // Stop is asked again because a wait ended by GiveUp also returns true.
  if (!::WaitFor([&] { return WindowManagerRuns() || Stop(); }, Timeout) || Stop())
    return false;
  // What it handles, published with the check window or soon after.
  const auto Left = [&] { return Remaining(Start, Timeout); };
  std::vector<long> Supported;
  if (!::WaitFor(
          [&] {
            Supported = PropertyItems(X, Root(), "_NET_SUPPORTED", XA_ATOM, 4096);
            return !Supported.empty() || Stop();
          },
          Left()) ||
      Stop())
    return false;
  const Atom Request = XInternAtom(X, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (std::find(Supported.begin(), Supported.end(), static_cast<long>(Request)) == Supported.end())
    return true; // it runs, and takes no frame requests

  // A window of its own, never mapped, that the manager is asked about.
  XSetWindowAttributes Attributes{};
  const Window Probe =
      XCreateWindow(X, Root(), 0, 0, 10, 10, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &Attributes);
  const auto Ask = [&] { SendMessage(Root(), Probe, "_NET_REQUEST_FRAME_EXTENTS", {}, ToWindowManager); };
  auto Asked = TClock::now();
  Ask();
  const bool Answered = ::WaitFor(
      [&] {
        if (FrameExtents(Probe).size() == 4 || Stop())
          return true;
        // With a look every 20 ms, about every thirteenth one sends the request again.
        if (TClock::now() - Asked >= 250ms) {
          Asked = TClock::now();
          Ask();
        }
        return false;
      },
      Left());
  XDestroyWindow(X, Probe);
  XSync(X, False);
  return Answered && !Stop();
}

std::optional<TRect> TXSession::OuterArea(unsigned long Window) {
  // Up to the root's child that holds Window.
  ::Window Outer = Window;
  for (;;) {
    ::Window RootId, Parent, *Ids = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(X, Outer, &RootId, &Parent, &Ids, &Count))
      return std::nullopt;
    if (Ids)
      XFree(Ids);
    if (Parent == RootId)
      break;
    Outer = Parent;
  }
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Outer, &Attributes))
    return std::nullopt;
  const int Border = Attributes.border_width;
  const TRect Area{Attributes.x, Attributes.y, Attributes.width + 2 * Border, Attributes.height + 2 * Border};
  // A manager whose frame is no window of the X server's, or one with
  // nothing but Window in it (KWin 6 on Wayland: its compositor draws the
  // frame around the window), still publishes the frame's sides: the frame
  // is the window grown by them.
  const std::vector<long> Sides = Area == AreaOnScreen(Window) ? FrameExtents(Window) : std::vector<long>{};
  if (Sides.size() != 4)
    return Area;
  return TRect{Area.Left - int(Sides[0]), Area.Top - int(Sides[2]), Area.Width + int(Sides[0] + Sides[1]),
               Area.Height + int(Sides[2] + Sides[3])};
}

std::vector<long> TXSession::FrameExtents(unsigned long Window) {
  return PropertyItems(X, Window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
}

// Also works for a window that has gone: the failed requests are recorded by the session's error
// handler and show up as "unknown" and "none".
std::string TXSession::ManagedState(unsigned long Window) {
  std::string State = "its parent is ";
  ::Window RootId, Parent, *Ids = nullptr;
  unsigned Count = 0;
  if (XQueryTree(X, Window, &RootId, &Parent, &Ids, &Count))
    State += Parent == RootId ? "the root" : "a frame";
  else
    State += "unknown";
  if (Ids)
    XFree(Ids);
  const std::vector<long> WmState = PropertyItems(X, Window, "WM_STATE", AnyPropertyType, 2);
  State += ", WM_STATE " + (WmState.empty() ? std::string("none") : std::to_string(WmState[0]));
  // At most 1024 clients are read, so the count reported stops there.
  const std::vector<long> Clients = PropertyItems(X, Root(), "_NET_CLIENT_LIST", XA_WINDOW, 1024);
  State += std::find(Clients.begin(), Clients.end(), static_cast<long>(Window)) != Clients.end() ? ", in"
                                                                                                : ", not in";
  State += " the window manager's client list of " + std::to_string(Clients.size());
  return State;
}

void TXSession::RequestClose(unsigned long Window) {
  // From a pager or a person's tool (2), as a close box is.
  SendMessage(Root(), Window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}, ToWindowManager);
}

void TXSession::ChangeState(unsigned long Window, bool On, const char *First, const char *Second) {
  const auto State = [this](const char *Name) {
    return Name ? static_cast<long>(XInternAtom(X, (std::string("_NET_WM_STATE_") + Name).c_str(), False)) : 0L;
  };
  // 1 adds, 0 removes; from a pager or a person's tool (2).
  SendMessage(Root(), Window, "_NET_WM_STATE", {On ? 1 : 0, State(First), State(Second), 2}, ToWindowManager);
}

void TXSession::Iconify(unsigned long Window) {
  SendMessage(Root(), Window, "WM_CHANGE_STATE", {IconicState}, ToWindowManager);
}

void TXSession::Activate(unsigned long Window) {
  SendMessage(Root(), Window, "_NET_ACTIVE_WINDOW", {2, CurrentTime}, ToWindowManager);
}

TRect TXSession::WorkArea() {
  const std::vector<long> Area = PropertyItems(X, Root(), "_NET_WORKAREA", XA_CARDINAL, 4);
  if (Area.size() == 4)
    return {int(Area[0]), int(Area[1]), int(Area[2]), int(Area[3])};
  const std::optional<TWindowInfo> Screen = Info(Root());
  return Screen ? Screen->Area : TRect{};
}
