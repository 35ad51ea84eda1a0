// Linked into tamborel_failtimer: the first start of a timer finds none to be
// had, as on a system that has run out, so the window tests can follow
// "Start" down its failure path.

#include "platform/TTimer.h"

namespace {

// Set before main runs, hence before the form exists. The form's set-up
// stops the timer, which starts nothing, so the flag waits for "Start".
[[maybe_unused]] const bool FirstStartFails = (TTimer::FailNextStart = true);

} // namespace
