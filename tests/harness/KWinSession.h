#pragma once
// KDE's compositor, KWin, as a Wayland session of the test's own: headless
// (a virtual output of the size and scale asked for), in a private runtime
// folder, with a D-Bus session bus of its own, and, when asked, XWayland for
// X programs. The session is up when its Wayland socket accepts connections,
// XWayland's too, and KWin serves its screenshots on the bus; whole-screen screenshots come
// from KWin itself (org.kde.KWin.ScreenShot2), in device pixels, as the user
// sees the screen. Everything it starts goes with it.
//
// KWin runs from a copy in the private folder: the installed binary carries
// a file capability that the kernel refuses to root in a container.

#include "Picture.h"
#include "Process.h"
#include "SessionBus.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TKWinSessionOptions {
  int Width = 1280, Height = 800; // the output's size in logical pixels
  double Scale = 1;               // device pixels per logical pixel: the output has Width x Height times Scale
  bool XWayland = false;          // start XWayland for X programs
  TDuration StartTimeout = 90s;
  std::string Executable; // empty: the kwin_wayland found when the project was configured
};

class TKWinSession {
public:
  // Starts KWin; returns once the session is up (see above). Throws, with
  // what KWin printed, when it is not within the start timeout.
  explicit TKWinSession(const TKWinSessionOptions &Options = {});
  ~TKWinSession();
  TKWinSession(const TKWinSession &) = delete;
  TKWinSession &operator=(const TKWinSession &) = delete;

  // The Wayland socket's name (WAYLAND_DISPLAY), in RuntimeFolder.
  const std::string &WaylandDisplay() const { return Socket; }
  const std::filesystem::path &RuntimeFolder() const { return Folder; }
  // The session bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string &BusAddress() const { return Bus->Address(); }
  // XWayland's display (":N"); empty without XWayland.
  const std::string &XDisplay() const { return FXDisplay; }
  // The variables a program in this session needs: the runtime folder, the
  // Wayland socket, the bus and, with XWayland, the X display.
  std::vector<std::string> Environment() const;

  // The whole screen as KWin composes it, in device pixels, cursor left out.
  // Throws when KWin does not give it within Timeout.
  TPicture Screenshot(TDuration Timeout = 30s);

  // Whether KWin still runs.
  bool Running() { return KWin && KWin->Running(); }
  // What KWin (and XWayland, whose output goes to KWin's) has printed.
  std::string Log() const;
  // Ends KWin, XWayland and the bus, and removes the folder; returns the
  // processes of the session still there afterwards (none, when all went).
  std::vector<pid_t> Stop();

private:
  std::filesystem::path Folder;
  std::string Socket, FXDisplay;
  std::string FLog; // what KWin printed, once it has gone
  std::unique_ptr<TSessionBus> Bus;
  std::unique_ptr<TProcess> KWin;
};
