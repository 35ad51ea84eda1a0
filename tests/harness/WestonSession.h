#pragma once
// A private headless weston for the Wayland window tests: a compositor that
// draws no frames (as GNOME's does not), so the program decorates its window
// through libdecor. One output of 1280 x 800 logical pixels at an integer
// scale (weston's headless sizes are logical), its own runtime folder, screenshots through weston's screenshooter
// (offered with --debug). It goes as every compositor of the tests does
// (WaylandSession.h).

#include "WaylandSession.h"

class TWestonSession : public TWaylandSession {
public:
  // Starts weston at Scale and returns once it takes clients and gives
  // screenshots; throws when it does not within Timeout.
  explicit TWestonSession(int Scale, TDuration Timeout = 120s);

  // The output as it is on the screen now, in device pixels; throws when
  // weston does not give it.
  TPicture Screenshot() override;

  // weston's headless output has no input: these throw TCannot.
  void MovePointer(int X, int Y) override;

protected:
  void Button(bool Down) override;
};
