#pragma once
// A connection of our own to an X server, to look at programs' windows the
// way a user would and drive them: windows and what a window manager would
// do with them (XWindows.cpp), window managers themselves
// (XWindowManager.cpp), screenshots and covers (XSession.cpp), synthetic
// pointer and key events through XTest (XInput.cpp).
//
// Xlib's headers stay out of here: they define Button1, Status, Bool and
// None as macros, which would take over the users' own names. Windows are
// plain X ids (unsigned long).

#include "Picture.h"
#include "Wait.h"
#include "platform/TColor.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// A window's place in its parent and its size, and whether it is viewable.
struct TWindowInfo {
  unsigned long Id = 0;
  TRect Area;
  bool Viewable = false;
};

struct _XDisplay; // Xlib's Display

// A connection to an X server of our own. Failed requests are recorded
// (LastError) instead of ending the process, as Xlib's default handler does.
// Coordinates are the root window's (the screen's) unless said otherwise.
class TXSession {
public:
  // Connects, trying again until Timeout (a server just started may not
  // accept yet); throws when it cannot, or when the server lacks XTEST.
  explicit TXSession(const std::string &DisplayName, TDuration Timeout = 60s);
  ~TXSession();
  TXSession(const TXSession &) = delete;
  TXSession &operator=(const TXSession &) = delete;

  // Xlib, for those who draw themselves.
  _XDisplay *Handle() const { return X; }
  unsigned long Root() const;
  // Waits until the server has handled every request sent so far.
  void Sync();
  // The error code of the last failed request since ClearError, 0 for none.
  int LastError() const;
  void ClearError();

  // Windows. Top-level windows are the root's children (there is no window
  // manager to put frames around them, unless SearchFrames is on).
  std::vector<unsigned long> TopLevelWindows();
  std::string WindowName(unsigned long Window); // WM_NAME, empty when none
  std::optional<TWindowInfo> Info(unsigned long Window);
  std::vector<TWindowInfo> Children(unsigned long Window);
  // The first top-level window called Name, if there is one now; with
  // SearchFrames on, also one that a window manager has put in a frame.
  std::optional<unsigned long> FindWindow(const std::string &Name);
  void SearchFrames(bool On) { Framed = On; }
  bool SearchingFrames() const { return Framed; }
  // Where Window lies on the screen, and its size.
  std::optional<TRect> AreaOnScreen(unsigned long Window);
  // Waits until there is a viewable top-level window called Name; none when
  // Timeout runs out first, or as soon as GiveUp (if given) returns true.
  std::optional<unsigned long> WaitForWindow(const std::string &Name, TDuration Timeout,
                                             const std::function<bool()> &GiveUp = {});

  // Screenshots: the window's Area in its own coordinates (the whole window
  // when Area is empty), or the screen's; none when the request fails. On a
  // screen of indexed colours, each pixel is its colour map entry's colour.
  std::optional<TPicture> Screenshot(unsigned long Window, const TRect &Area = {});
  std::optional<TPicture> ScreenshotOfScreen(const TRect &Area = {});

  // Pointer and keyboard, through XTest. Button is X's button number (1 is
  // the left). Keys go to the window under the pointer while no window
  // manager gives the focus to another.
  void MovePointer(int X, int Y);
  void Press(int X, int Y, int Button = 1);
  void Release(int Button = 1);
  void Click(int X, int Y, int Button = 1);
  // KeyDown and KeyUp throw when no key gives KeySym.
  void KeyDown(unsigned long KeySym);
  void KeyUp(unsigned long KeySym);
  void PressKey(unsigned long KeySym);

  // Window managers. Whether one runs (it says so on the root window,
  // _NET_SUPPORTING_WM_CHECK); the outer place and size of the frame it has
  // put around Window (the root's child that holds it; Window grown by the
  // frame's sides when that child is no larger than Window, the frame drawn
  // outside the X server; Window itself when there is no frame); the
  // frame's sides as it publishes them
  // (_NET_FRAME_EXTENTS: left, right, top, bottom); asking it to close
  // Window as its close box does (_NET_CLOSE_WINDOW: it sends WM_DELETE_WINDOW).
  bool WindowManagerRuns();
  // Waits until a window manager runs and handles what it is sent: it
  // answers a frame request (_NET_REQUEST_FRAME_EXTENTS), sent again until it
  // does, since a manager still starting up may leave a request it has read
  // unhandled until something else reaches it. One that does not take frame
  // requests counts as ready once it runs. False when Timeout runs out first
  // or GiveUp (if given) returns true.
  bool WaitForWindowManager(TDuration Timeout, const std::function<bool()> &GiveUp = {});
  std::optional<TRect> OuterArea(unsigned long Window);
  std::vector<long> FrameExtents(unsigned long Window);
  void RequestClose(unsigned long Window);
  // Asks it to turn Window's states First and Second (_NET_WM_STATE_...)
  // on or off, as its frame's buttons do; the area it keeps for windows
  // (_NET_WORKAREA's first), the whole screen when it says none.
  void ChangeState(unsigned long Window, bool On, const char *First, const char *Second = nullptr);
  // Asks it to iconify Window (WM_CHANGE_STATE), and to make it the active
  // window, shown again if iconified (_NET_ACTIVE_WINDOW), as a pager does.
  void Iconify(unsigned long Window);
  void Activate(unsigned long Window);
  TRect WorkArea();
  // Whether a window manager has taken Window in, in words for a failure's
  // message: its parent, its WM_STATE, and the manager's client list.
  std::string ManagedState(unsigned long Window);

  // What a window manager would do.
  void CloseWindow(unsigned long Window); // WM_DELETE_WINDOW, as for the close box
  void MoveResizeWindow(unsigned long Window, const TRect &Area);
  void ResizeWindow(unsigned long Window, int Width, int Height);
  void MapWindow(unsigned long Window);
  void UnmapWindow(unsigned long Window); // with no window manager, iconifying is unmapping
  void DestroyWindow(unsigned long Window);

  // A window of our own, filled with Colour, over Area, above everything and
  // ignored by window managers. It is on the screen when this returns.
  unsigned long MapCover(const TRect &Area, TColor Colour);
  // The screen's pixel value for Colour (the screen is TrueColor).
  unsigned long PixelValue(TColor Colour) const;

private:
  // Sends To a client message of Type about Window, with Data as its first
  // 32-bit items; Mask is the event mask XSendEvent is given (0: to the
  // client that made To).
  void SendMessage(unsigned long To, unsigned long Window, const char *Type, std::initializer_list<long> Data,
                   long Mask);
  // The mask that reaches a window manager, for messages sent to the root.
  static const long ToWindowManager;

  std::optional<unsigned long> FindIn(unsigned long Parent, const std::string &Name, int Depth);

  _XDisplay *X = nullptr;
  bool Framed = false; // FindWindow looks inside window managers' frames
};
