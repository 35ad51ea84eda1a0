#pragma once
// What only a test of the Windows build can ask of the program's window,
// through tamborel_probe.exe in the program's Wine session.

#include "MainWindow.h"
#include "XServer.h"

// Sends the window of the program StartProgram last started WM_DPICHANGED,
// as Windows does when it moves from a monitor of From dpi to one of To dpi,
// and returns once the program has handled it; false when the probe failed
// (its output then in Error).
bool SendDpiChange(int From, int To, std::string &Error);

// Runs tamborel_accessibility_client on the window of the program StartProgram
// last started (with --close when Close, and --unredeemed when Unredeemed is
// above 0) and returns what it printed; none when it failed or did not end
// within Timeout (its output then in Error).
std::optional<std::string> ReadAccessibility(bool Close, TDuration Timeout, std::string &Error,
                                             long Unredeemed = 0);
