#pragma once
// GNOME's desktop, GNOME Shell on its compositor mutter, as a Wayland session
// of the test's own: headless, one virtual monitor of the size asked for in
// device pixels at the scale asked for, no XWayland, in a private folder
// (runtime folder, home, settings) with a D-Bus session bus of its own,
// which also stands in for the system bus the shell asks for the login
// manager and the like (none of them answers there). The shell runs in
// unsafe mode (its own flag) and in a session mode of the tests' (no
// overview at start, no welcome tour, no notifications over the screen, an
// empty top bar). Settings come from a key file of the folder's: no
// animations, and fractional scaling (an experimental feature of mutter's)
// when the scale is not a whole number.
//
// The session is up when the shell says so (READY=1, as to systemd, on a
// socket of ours), its Wayland socket is there, its names are taken on the
// bus and it has finished starting (as its script says); the scale is then
// set through mutter's display settings, and the virtual input started.
// Everything it starts goes with it.

#include "WaylandSession.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TGnomeSessionOptions {
  int Width = 1920, Height = 1200; // the monitor's size in device pixels
  double Scale = 1;                // device pixels per logical pixel
  TDuration StartTimeout = 90s;
};

// The installed shell's major version, as gnome-shell --version names it
// (43 on Debian 12, 48 on Debian 13); 0 when it names none.
int GnomeShellVersion();

class TGnomeShellClient;
class TReadinessSocket;

class TGnomeSession : public TWaylandSession {
public:
  // Starts the shell; returns once the session is up (see above). Throws,
  // with what the shell printed, when it is not within the start timeout.
  explicit TGnomeSession(const TGnomeSessionOptions &Options = {});
  ~TGnomeSession() override;

  // The whole stage as the shell paints it, in device pixels, pointer left
  // out; throws when the shell gives none.
  TPicture Screenshot() override;

  // mutter's virtual pointer and keyboard: places in device pixels, keys
  // into the window that has the keyboard.
  void MovePointer(int X, int Y) override;
  bool HasKeyboard() const override { return true; }
  void CloseWindowOf(pid_t Pid) override;

  // Places as the shell's script reads them, in device pixels, rounded:
  // where the first window of process Pid has its frame (its title bar and
  // client area; none when it has no window), that and its client area (the
  // window's surface, under libdecor's title bar), and the work area.
  std::optional<TRect> FrameOf(pid_t Pid);
  std::optional<TWindowPlace> PlaceOfWindowOf(pid_t Pid) override;
  TRect WorkArea() override;

  // Gives the monitor another scale, as GNOME's display settings do, and
  // waits until it has it; throws when mutter refuses it (a fractional one
  // in a session started at a whole scale, without fractional scaling on)
  // or it does not come within 30 s.
  void SetScale(double Scale);

  // Also lets go of our client of the shell and of its announcement.
  std::vector<pid_t> Stop() override;

protected:
  void Button(bool Down) override;
  void SendKey(TKey Key, bool Down) override;
  // Sizing through the shell's own script, as its frame's buttons, a
  // double click on the title and a drag on the edge do (with libdecor the
  // frame is the program's: mutter is asked as they ask it): the frame
  // moved and resized as a user's drag does, maximised both ways, full
  // screen, minimised, and each of those undone.
  void SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) override;

private:
  void PrepareFolder(const TGnomeSessionOptions &Options);
  void StartShell(const TGnomeSessionOptions &Options);
  void WaitUntilUp(const TGnomeSessionOptions &Options);
  // Waits until the monitor has Scale; throws when it does not in Timeout.
  void WaitForScale(double Scale, TDuration Timeout);

  double PointerUnit = 1; // device pixels per unit of the stage's places
  std::unique_ptr<TReadinessSocket> Readiness; // the shell's announcement
  std::unique_ptr<TGnomeShellClient> Client;
};
