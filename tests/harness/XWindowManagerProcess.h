#pragma once
// A window manager started on an X server of the test's own, as a desktop
// starts one: up once it answers a frame request (XSession's
// WaitForWindowManager); one that wants a session bus, as KDE's does, gets
// one of its own, with its settings and caches in the bus's folder.

#include "Process.h"
#include "SessionBus.h"
#include "XSession.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct TXWindowManager {
  std::string Name;                 // for messages and the tests' names
  std::vector<std::string> Command; // the program and its arguments
  bool OnSessionBus = false;        // it wants a session bus
  friend std::ostream &operator<<(std::ostream &Out, const TXWindowManager &M) { return Out << M.Name; }
};

class TXWindowManagerProcess {
public:
  // Starts Which on Display and waits until it handles requests, through
  // Session; throws, with what it printed, when it does not within Timeout.
  TXWindowManagerProcess(const TXWindowManager &Which, const std::string &Display, TXSession &Session,
                         TDuration Timeout);
  // Asks it to end while its X server is still there: KWin saves its
  // settings and caches into the bus's folder as it ends, which it could
  // otherwise still be doing once the folder has gone.
  ~TXWindowManagerProcess();
  TXWindowManagerProcess(const TXWindowManagerProcess &) = delete;
  TXWindowManagerProcess &operator=(const TXWindowManagerProcess &) = delete;

  // Ends it and its bus; returns the bus's processes still there afterwards.
  std::vector<pid_t> Stop();
  std::string Log() const { return Manager ? Manager->Stdout() + Manager->Stderr() : std::string(); }

private:
  std::unique_ptr<TSessionBus> Bus; // the window manager's, when it wants one
  std::unique_ptr<TProcess> Manager;
};
