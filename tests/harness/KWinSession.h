#pragma once
// KDE's compositor, KWin, as a Wayland session of the test's own: its one
// output a window of the size and scale asked for on a private Xvfb, in a
// private runtime folder, with a D-Bus session bus of its own, and, when
// asked, XWayland for X programs. Whole-screen screenshots are that window's
// pixels, read from Xvfb: the output exactly as KWin composed it, in device
// pixels, with no pointer in it. KWin composes in software with QPainter,
// which needs no graphics card, on every KWin release the tests run on;
// KWin's own screenshot service, an effect, runs only where it composes with
// OpenGL, which KWin 6 does only on a DRM device. The pointer and the keys
// come from KWin's fake input; the window list and the output's settings
// from KWin's own protocols. Everything it starts goes with it.
//
// The session is up when KWin says so: it runs the announcement it is given
// once its Wayland socket is up and, with XWayland, once XWayland has
// started, with XWayland's DISPLAY; then our own client binds what the tests
// use, the X display takes a connection, and the output's window is on
// Xvfb's screen.
//
// KWin runs from a copy in the private folder: the installed binary carries
// a file capability that the kernel refuses to root in a container.

#include "WaylandSession.h"
#include "XServer.h"
#include "XSession.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TKWinSessionOptions {
  int Width = 1280, Height = 800; // the output's size in logical pixels
  double Scale = 1;               // device pixels per logical pixel: the output has Width x Height times Scale
  bool XWayland = false;          // start XWayland for X programs
  TDuration StartTimeout = 90s;
  std::string Executable; // empty: the kwin_wayland found when the project was configured
};

class TKWinClient;
class TKWinScripts;

class TKWinSession : public TWaylandSession {
public:
  // Starts KWin; returns once the session is up (see above). Throws, with
  // what KWin printed, when it is not within the start timeout.
  explicit TKWinSession(const TKWinSessionOptions &Options = {});
  ~TKWinSession() override;

  // XWayland's display (":N"); empty without XWayland.
  std::string XDisplay() const override { return FXDisplay; }

  // The whole output as KWin composed it last, in device pixels, pointer
  // left out. Throws when Xvfb does not give the output's window.
  TPicture Screenshot() override;

  // KWin's fake input: places in device pixels, keys into the window that
  // has the keyboard.
  void MovePointer(int X, int Y) override;
  bool HasKeyboard() const override { return true; }
  // Asks KWin to close the window of Pid, as its title bar's close button does.
  void CloseWindowOf(pid_t Pid) override;
  // With XWayland, an X window's place is the X server's to tell.
  std::optional<TWindowPlace> PlaceOfWindowOf(pid_t Pid) override;
  // The whole output: the session has no panels.
  TRect WorkArea() override;

  // Gives the output another scale, as the desktop's display settings do;
  // throws when KWin refuses.
  void SetScale(double Scale);
  // When our client heard from KWin that a window of the process Pid was
  // mapped (its first frame is KWin's to show), waiting for it up to
  // Timeout; none when it was not within Timeout.
  std::optional<TClock::time_point> WaitForWindowOf(pid_t Pid, TDuration Timeout);

  // What KWin (and XWayland, whose output goes to KWin's) and its Xvfb have
  // printed.
  std::string Log() const override;
  // Also ends the Xvfb, once KWin has gone.
  std::vector<pid_t> Stop() override;

protected:
  void Button(bool Down) override;
  void SendKey(TKey Key, bool Down) override;
  // A touch screen's fingers from the fake input too, by the test's ids.
  void Finger(const TFinger &Event) override;
  // Sizing through KWin's scripting (KWinScripts.h), as its frame's buttons
  // and edges do: the frame given a size, maximised both ways, full screen,
  // quick tiled to the left, minimised, and each undone; with XWayland, an X window's size through the X
  // server, as its client asks for one.
  void SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) override;

private:
  void PrepareFolder(const TKWinSessionOptions &Options);
  void StartHost(const TKWinSessionOptions &Options);
  void StartKWin(const TKWinSessionOptions &Options);
  void WaitUntilUp(const TKWinSessionOptions &Options);

  std::string FXDisplay;
  // The X server the output is a window on, our connection to it, that
  // window once it is there, and what the X server printed once it has gone.
  std::unique_ptr<TXServer> Host;
  std::unique_ptr<TXSession> HostView;
  unsigned long OutputWindow = 0;
  std::string HostLog;
  std::unique_ptr<TKWinClient> Client; // ours: the input, the output's settings, the window list
  std::unique_ptr<TKWinScripts> Scripts; // made at the first use
  std::unique_ptr<TXSession> XView;      // on XWayland, made at the first use
  TKWinScripts &Scripting();
  // Runs Body on the window of Pid (TKWinScripts::RunOn); throws when KWin
  // has none.
  std::string RunOn(pid_t Pid, const std::string &Body);
  // The client area of the window of Pid made Width x Height device pixels.
  void Resize(pid_t Pid, int Width, int Height);
  // Whether the tests' window is quick tiled, and whether without its frame
  // for that: KWin's scripts cannot read either.
  bool Tiled = false, TiledBorderless = false;
};
