/*
 * Walks the X server's window tree to find windows by name, and moves, shows, closes or destroys
 * them. A search runs from FindWindow through FindIn to Children, which asks Info about each
 * child, and WaitForWindow repeats it until the window found is viewable. Lookups that Xlib
 * reports as failed come back empty. Requests that change a window, and messages sent to one, end
 * with XSync, so the server has processed them on return, though a client or window manager may
 * act on them later.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

std::vector<unsigned long> TXSession::TopLevelWindows() {
  std::vector<unsigned long> Ids;
  for (const TWindowInfo &Child : Children(Root()))
    Ids.push_back(Child.Id);
  return Ids;
}

// Reads WM_NAME alone. A window without one gives the empty string, so it can't be told from one
// whose name is empty.
std::string TXSession::WindowName(unsigned long Window) {
  std::string Result;
  char *Name = nullptr;
  if (XFetchName(X, Window, &Name) && Name)
    Result = Name;
  if (Name)
    XFree(Name);
  return Result;
}

std::optional<TWindowInfo> TXSession::Info(unsigned long Window) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, Window, &Attributes))
    return std::nullopt;
  // The place is relative to the parent, and the size leaves out the border. IsViewable needs
  // every ancestor mapped too, so a mapped window in an unmapped frame doesn't count.
  return TWindowInfo{Window, {Attributes.x, Attributes.y, Attributes.width, Attributes.height},
                     Attributes.map_state == IsViewable};
}

std::vector<TWindowInfo> TXSession::Children(unsigned long Window) {
  std::vector<TWindowInfo> Result;
  ::Window Root, Parent, *Ids = nullptr;
  unsigned Count = 0;
  if (XQueryTree(X, Window, &Root, &Parent, &Ids, &Count)) {
    // Bottom to top, as X lists them; one may go between the two requests.
    for (unsigned I = 0; I < Count; ++I)
      if (const std::optional<TWindowInfo> Child = Info(Ids[I]))
        Result.push_back(*Child);
    if (Ids)
      XFree(Ids);
  }
  return Result;
}

std::optional<unsigned long> TXSession::FindWindow(const std::string &Name) {
  // A frame holds the client directly or in a container window of its own.
  return FindIn(Root(), Name, Framed ? 3 : 1);
}

// Compares all of Parent's children before going into any of them, so a match nearer the root
// wins. Depth counts levels: 1 looks at the children only, while 3 from the root reaches a client
// inside a container inside a frame.
std::optional<unsigned long> TXSession::FindIn(unsigned long Parent, const std::string &Name, int Depth) {
  const std::vector<TWindowInfo> Windows = Children(Parent);
  for (const TWindowInfo &Window : Windows)
    if (WindowName(Window.Id) == Name)
      return Window.Id;
  if (Depth > 1)
    for (const TWindowInfo &Window : Windows)
      if (const std::optional<unsigned long> Found = FindIn(Window.Id, Name, Depth - 1))
        return Found;
  return std::nullopt;
}

std::optional<TRect> TXSession::AreaOnScreen(unsigned long Window) {
  const std::optional<TWindowInfo> About = Info(Window);
  int Left = 0, Top = 0;
  ::Window Child;
  // Info's place won't do for a framed window. With borderless windows, a client at 4,24 in a
  // frame at 100,60 comes out at 104,84.
  if (!About || !XTranslateCoordinates(X, Window, Root(), 0, 0, &Left, &Top, &Child))
    return std::nullopt;
  return TRect{Left, Top, About->Area.Width, About->Area.Height};
}

std::optional<unsigned long> TXSession::WaitForWindow(const std::string &Name, TDuration Timeout,
                                                      const std::function<bool()> &GiveUp) {
  std::optional<unsigned long> Found;
  bool GaveUp = false;
  WaitFor(
      [&] {
        Found = FindWindow(Name);
        if (Found) {
          const std::optional<TWindowInfo> About = Info(*Found);
          if (About && About->Viewable)
            return true;
          // Found is returned as it stands when the wait ends, so a window not yet viewable
          // mustn't stay in it.
          Found.reset();
        }
        // Asked only after a look has failed: a window already showing is returned even if GiveUp
        // would say yes.
        GaveUp = GiveUp && GiveUp();
        return GaveUp;
      },
      Timeout);
  return Found;
}

// A window manager selects these events on the root window, so a message sent there with this mask
// reaches it.
const long TXSession::ToWindowManager = SubstructureRedirectMask | SubstructureNotifyMask;

void TXSession::SendMessage(unsigned long To, unsigned long Window, const char *Type,
                            std::initializer_list<long> Data, long Mask) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Window;
  Event.xclient.message_type = XInternAtom(X, Type, False);
  Event.xclient.format = 32;
  // Data may hold at most five items, the length of data.l. Items not given stay 0 from the
  // initialisation above.
  std::copy(Data.begin(), Data.end(), Event.xclient.data.l);
  XSendEvent(X, To, False, Mask, &Event);
  XSync(X, False);
}

// With no event mask the server delivers this to the client that created Window. It is a request:
// the window stays until that client acts on it.
void TXSession::CloseWindow(unsigned long Window) {
  SendMessage(Window, Window, "WM_PROTOCOLS",
              {static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False)), CurrentTime}, NoEventMask);
}

// Width and height must be above 0: X refuses a zero with BadValue, and the cast turns a negative
// into a huge size.
void TXSession::MoveResizeWindow(unsigned long Window, const TRect &Area) {
  XMoveResizeWindow(X, Window, Area.Left, Area.Top, static_cast<unsigned>(Area.Width),
                    static_cast<unsigned>(Area.Height));
  XSync(X, False);
}

void TXSession::ResizeWindow(unsigned long Window, int Width, int Height) {
  XResizeWindow(X, Window, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  XSync(X, False);
}

void TXSession::MapWindow(unsigned long Window) {
  XMapWindow(X, Window);
  XSync(X, False);
}

void TXSession::UnmapWindow(unsigned long Window) {
  XUnmapWindow(X, Window);
  XSync(X, False);
}

// Unlike CloseWindow this doesn't ask the client, and the window's children go with it.
void TXSession::DestroyWindow(unsigned long Window) {
  XDestroyWindow(X, Window);
  XSync(X, False);
}
