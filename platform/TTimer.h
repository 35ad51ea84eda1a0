#pragma once
// A window timer: while enabled, runs OnTimer every Interval milliseconds on
// the user-interface thread, between other events.

#include "Classes.h"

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

  // For tests of the failure path: the next start fails as if the system had
  // no timer left.
  static inline bool FailNextStart = false;

private:
  void Restart();
  static void Tick(void *Timer);

  bool FEnabled = true;
  int FInterval = 1000;
  bool FRunning = false; // a platform timer is scheduled for this object
  int FDepth = 0;        // OnTimer calls in progress, nested ones included
};
