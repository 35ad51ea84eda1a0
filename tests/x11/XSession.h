#pragma once
// Running programs on a private X server and looking at them the way a user
// would: a virtual X server (Xvfb), child processes on it, and a connection
// of our own for screenshots and synthetic pointer and key events. Shared by
// the whole-window tests and by the tools that drive the program in Xvfb.
//
// Failures to start something throw std::runtime_error; everything that may
// fail in the course of a run (a screenshot of a window that has just gone,
// a wait that runs out) says so in its return value.
//
// Xlib's headers stay out of here: they define Button1, Status, Bool and
// None as macros, which would take over the users' own names. Windows are
// plain X ids (unsigned long).

#include "Screenshot.h"
#include "platform/TColor.h"

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

using TDuration = std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

// How often the waits below look again.
inline constexpr TDuration PollInterval = 20ms;

// How long a look must have held still to count as settled: a window or a
// button's face that comes in several paints (the focus, the pressed look,
// the caption), one of which may stay up for a few looks on a busy machine.
inline constexpr TDuration SettleTime = 300ms;

// Calls Done, then again every Interval, until it returns true (true) or
// Timeout has passed since the call (false). The last look starts once
// Timeout has passed, so a wait never gives up on what it has not seen.
bool WaitFor(const std::function<bool()> &Done, TDuration Timeout, TDuration Interval = PollInterval);

struct TProcessOptions {
  std::string Display;                  // DISPLAY for the child; empty keeps ours
  std::vector<std::string> Environment; // more NAME=VALUE, replacing ours of the same name
  int InheritFd = -1;                   // one descriptor of ours the child keeps across exec
};

// A child process: any executable, our environment with DISPLAY and the
// extra variables set, stdin from /dev/null, stdout and stderr in temporary
// files. It dies with this process (PR_SET_PDEATHSIG), so nothing outlives a
// test binary that is killed; the destructor kills it and reaps it.
class TProcess {
public:
  // Throws when the fork or the exec fails (for instance, no such file).
  TProcess(const std::string &Executable, const std::vector<std::string> &Arguments,
           const TProcessOptions &Options = {});
  ~TProcess();
  TProcess(const TProcess &) = delete;
  TProcess &operator=(const TProcess &) = delete;

  // The child's pid; it stays valid (as a number) after the child is reaped.
  pid_t Pid() const { return ChildPid; }
  // When exec succeeded: the start of the child's own run, for timings.
  TClock::time_point ExecTime() const { return Executed; }

  // Reaps the child if it has ended; true while it runs.
  bool Running();
  // The child's exit code, or 128 + the signal that ended it, once it has
  // ended within Timeout (zero: just a look).
  std::optional<int> WaitForExit(TDuration Timeout);
  // The same, already known: the child has been reaped.
  std::optional<int> ExitStatus() const { return Exit; }
  // The CPU time (user and system) the child used in all, every thread
  // counted, once it has been reaped.
  std::optional<std::chrono::nanoseconds> CpuTime() const { return Cpu; }
  // Sends Signal, unless the child has been reaped.
  void Kill(int Signal);
  // Signal, then SIGKILL when the child is still there after Grace; reaps it.
  void Stop(int Signal, TDuration Grace = 5s);

  // All the child has written so far.
  std::string Stdout() const;
  std::string Stderr() const;

private:
  pid_t ChildPid = -1;
  bool Reaped = false;
  std::optional<int> Exit;
  std::optional<std::chrono::nanoseconds> Cpu;
  TClock::time_point Executed;
  std::FILE *Out = nullptr;
  std::FILE *Err = nullptr;
};

struct TXServerOptions {
  int Width = 1280, Height = 1024, Depth = 24;
  int Dpi = 96;
  std::vector<std::string> Arguments; // more for Xvfb, such as -noreset
  TDuration StartTimeout = 60s;
  std::string Executable; // empty: the Xvfb found when the project was configured
};

// Xvfb on a display number it picks itself, with no TCP listener. The
// constructor returns once the server accepts connections, and throws when
// it does not within the start timeout; the destructor stops it and reaps it.
class TXServer {
public:
  explicit TXServer(const TXServerOptions &Options = {});
  ~TXServer();
  TXServer(const TXServer &) = delete;
  TXServer &operator=(const TXServer &) = delete;

  const std::string &DisplayName() const { return Name; }
  pid_t Pid() const { return Server->Pid(); }
  // Sends Signal; a server killed this way is still reaped by the destructor.
  void Kill(int Signal) { Server->Kill(Signal); }
  TProcess &Process() { return *Server; }
  // What the server has printed.
  std::string Log() const { return Server->Stdout() + Server->Stderr(); }

private:
  std::unique_ptr<TProcess> Server;
  std::string Name;
};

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
  std::optional<TScreenshot> Screenshot(unsigned long Window, const TRect &Area = {});
  std::optional<TScreenshot> ScreenshotOfScreen(const TRect &Area = {});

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
  // put around Window (the root's child that holds it; Window itself when
  // there is no frame); the frame's sides as it publishes them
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
  // Whether a window manager has taken Window in, in words for a failure's
  // message: its parent, its WM_STATE, and the manager's client list.
  std::string ManagedState(unsigned long Window);

  // What a window manager would do.
  void CloseWindow(unsigned long Window); // WM_DELETE_WINDOW, as for the close box
  void MoveResizeWindow(unsigned long Window, const TRect &Area);
  void MapWindow(unsigned long Window);
  void UnmapWindow(unsigned long Window); // with no window manager, iconifying is unmapping
  void DestroyWindow(unsigned long Window);

  // A window of our own, filled with Colour, over Area, above everything and
  // ignored by window managers. It is on the screen when this returns.
  unsigned long MapCover(const TRect &Area, TColor Colour);
  // The screen's pixel value for Colour (the screen is TrueColor).
  unsigned long PixelValue(TColor Colour) const;

private:
  std::optional<unsigned long> FindIn(unsigned long Parent, const std::string &Name, int Depth);

  _XDisplay *X = nullptr;
  bool Framed = false; // FindWindow looks inside window managers' frames
};

// The program's main window: the top-level window "Tamborel" with its two
// buttons as child windows.
struct TTamborelWindow {
  unsigned long Id = 0;
  TRect Outer;                     // the X window's place on the screen and its size
  TRect Client;                    // the client area's place on the screen and its size
  TRect Button1, Button2;          // "One Step" and "Start"/"Stop", in client coordinates
  std::vector<TRect> ChildWindows; // all its viewable children: the buttons
};

// The program's main window once it is viewable with both buttons; none
// when Timeout runs out first, or as soon as GiveUp (if given) returns true.
std::optional<TTamborelWindow> WaitForTamborelWindow(TXSession &Session, TDuration Timeout,
                                                     const std::function<bool()> &GiveUp = {});

// Tells, look by look, when what is looked at has held still: every look
// for Quiet or longer has shown the same (outside Holes). A look that
// differs from the one before starts the time again, so a picture caught
// halfway through a redraw never counts.
class THeldStill {
public:
  explicit THeldStill(TDuration Quiet = SettleTime, std::vector<TRect> Holes = {})
      : Quiet(Quiet), Holes(std::move(Holes)) {}
  // Parts: what one look shows, in as many pieces as the caller watches.
  bool operator()(const std::vector<TScreenshot> &Parts);
  bool operator()(const TScreenshot &Look) { return (*this)(std::vector<TScreenshot>{Look}); }
  // Forgets the looks so far: the next one starts the time.
  void Restart() { Previous.clear(); }

private:
  TDuration Quiet;
  std::vector<TRect> Holes;
  std::vector<TScreenshot> Previous; // the look that started the time; empty before the first
  TClock::time_point Since;
};

// Tells, look by look, when the main window is fully painted: the
// photograph's top and bottom rows and both button faces show more than two
// colours (an unpainted window is one flat colour, and the picture goes out
// from the top down), and the whole client area has held still for Quiet.
class TPaintWatch {
public:
  explicit TPaintWatch(const TTamborelWindow &Window, TDuration Quiet = SettleTime)
      : Window(Window), Still(Quiet) {}
  bool operator()(const TScreenshot &Now);

private:
  TTamborelWindow Window;
  THeldStill Still;
};
