#pragma once
// A window timer: while enabled, runs OnTimer every Interval milliseconds on
// the user-interface thread, between other events.
//
// The switching rules are written once (platform/TTimer.cpp), over the window
// system's platform timer (platform/PlatformTimer.h), which calls Tick.

#include "Classes.h"

#include <cstdint>

class TTimer : public TComponent {
public:
  explicit TTimer(TComponent *Owner) : TComponent(Owner) {}
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  // A change starts the timer anew (the first tick comes one full interval
  // later) or stops it; setting the current value does nothing. Throws
  // EOutOfResources "Not enough timers available" when the timer cannot be
  // started: it then counts as enabled without ticking.
  void SetEnabled(bool Value);

  int Interval() const { return FInterval; }
  void SetInterval(int Milliseconds);

  TNotifyEvent OnTimer;

  // Called by the window system at every tick: runs OnTimer as the event
  // loop runs any handler, nesting at most one tick inside another.
  void Tick();

private:
  void Restart();

  bool FEnabled = true;
  int FInterval = 1000;
  bool FRunning = false;      // a platform timer is scheduled for this object
  std::uintptr_t FTicker = 0; // the platform timer, while FRunning
  int FDepth = 0;             // OnTimer calls in progress, nested ones included
};
