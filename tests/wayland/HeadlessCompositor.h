#pragma once
// What the tests' headless compositors (KWin, weston) share: a runtime
// folder of their own, and an end for the process group they run in.

#include "Process.h"

#include <filesystem>
#include <string>

// A new folder, mode 0700 as a runtime folder must be, named Prefix-XXXXXX
// in the temporary folder; throws when none can be made.
std::filesystem::path NewRuntimeFolder(const std::string &Prefix);

// Ends Group's leader and everything in its process group (TERM, KILL after
// ten seconds), reaps the leader, and removes Folder.
void EndSession(TProcess &Group, const std::filesystem::path &Folder);
