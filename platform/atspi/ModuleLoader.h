#pragma once
// Finds and loads the accessibility module (tamborel-atspi.so) from where
// the running program lies: beside it, as in the build folder, else in the
// install's private library folder relative to it. Never from the working
// folder or a path the environment names.

#include "platform/atspi/Accessibility.h"

#include <string>

// The module's entry point; throws Exception saying why when the module is
// missing or is not ours.
TStartAccessibility *LoadAccessibilityModule();

// The places looked in, in order, for a program at ExecutablePath.
std::vector<std::string> AccessibilityModulePaths(const std::string &ExecutablePath);
