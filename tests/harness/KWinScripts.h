#pragma once
// KWin's scripting, as the tests size windows with it: a script of ours
// loaded over KWin's session bus (org.kde.kwin.Scripting), run once and
// unloaded. What it prints comes to KWin's log, which is read for its answer.
// Places are KWin's logical pixels.

#include "GDBus.h"
#include "Wait.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

class TKWinScripts {
public:
  // Scripts go into Folder; Log gives what KWin has printed so far.
  TKWinScripts(const std::string &BusAddress, std::filesystem::path Folder, std::function<std::string()> Log);

  // Runs Body with `w` the window of Pid (KWin 5's clients and KWin 6's
  // windows alike). Body's `answer(...)` is what this returns: its
  // arguments joined by spaces; "none" when KWin has no such window. Throws
  // when KWin refuses the script or it does not answer within Timeout.
  std::string RunOn(pid_t Pid, const std::string &Body, TDuration Timeout = 30s);

private:
  TGObject<GDBusConnection> Bus;
  std::filesystem::path Folder;
  std::function<std::string()> Log;
  int Runs = 0; // each script's own name and answer's mark
};
