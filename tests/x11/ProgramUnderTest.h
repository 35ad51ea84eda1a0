#pragma once
// How a whole-window test starts the program and finds its window. Each test
// executable links one way: the Linux build run straight on the test's X
// server (NativeProgram.cpp), or the Windows build run there under Wine
// (tests/wine/WineProgram.cpp). The tests are the same.

#include "XSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Starts Executable on the X server Options.Display names, whose screen has
// Dpi pixels per inch. Throws when it cannot be started.
std::unique_ptr<TProcess> StartProgram(const std::string &Executable, const TProcessOptions &Options,
                                       int Dpi = 96);

// The window of the program StartProgram last started, once it is viewable
// with both buttons; none when Timeout runs out first, or as soon as GiveUp
// (if given) returns true.
std::optional<TTamborelWindow> WaitForProgramWindow(TXSession &Session, TDuration Timeout,
                                                    const std::function<bool()> &GiveUp = {});

// Whether the program runs under Wine, for the few things that differ there
// (Wine draws the window's frame itself; it stays up when the X server goes).
bool ProgramUnderWine();
