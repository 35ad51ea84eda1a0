#pragma once
// A private headless sway: a compositor of integer scales only (no
// fractional-scale protocol), whose clients say their scale with the
// buffer scale. One virtual output of 2560 x 1600 device pixels at an
// integer scale, its own runtime folder, screenshots through grim, a
// virtual pointer of our own (wlroots' protocol for it). sway does not run
// as root: as root the test runs it as nobody. It goes as every compositor
// of the tests does (WaylandSession.h), and with the test should the test
// die first.

#include "PrivateFolder.h"
#include "WaylandSession.h"

struct wl_display;
struct wl_proxy;

class TSwaySession : public TWaylandSession {
public:
  // Starts sway at Scale and returns once it takes clients and gives
  // screenshots; throws when it does not within Timeout.
  explicit TSwaySession(int Scale, TDuration Timeout = 120s);
  ~TSwaySession() override;

  TPicture Screenshot() override;
  // The virtual pointer, in device pixels. sway draws the cursor into the
  // output, and so into the screenshots: after a release it goes to the far
  // corner, off any window.
  void MovePointer(int X, int Y) override;

  // From sway's window tree, read through jq.
  std::optional<TWindowPlace> PlaceOfWindowOf(pid_t Pid) override;

  // Also lets go of our own client, before sway goes.
  std::vector<pid_t> Stop() override;

protected:
  void Button(bool Down) override;
  // Sizing through sway's own commands (swaymsg), in logical pixels: a
  // floating window set to a size, tiled (alone on the output: sway's
  // nearest to maximised), full screen, and floating again at its own size.
  void SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) override;

private:
  // Runs swaymsg with Arguments; what it printed, or throws when it fails.
  std::string Message(const std::vector<std::string> &Arguments);
  void Command(pid_t Pid, const std::string &What);
  void Start(TDuration Timeout);
  void Connect();
  void Flush();

  TPrivateFolder ShotFolder{"tamborel-sway-shots"}; // ours: grim's screenshots
  // Our own client: the seat, and a pointer on it from the start, so the
  // program finds a seat with a pointer when it comes.
  wl_display *Display = nullptr;
  wl_proxy *Seat = nullptr, *Pointers = nullptr, *Pointer = nullptr;
  unsigned Time = 0; // the pointer's events' time, ms
};
