#pragma once
// The window system's side of forms and controls for unit tests that need
// forms and no display (platform/TFormWindow.h, platform/TControlHandle.h):
// a window that shows nothing, at 96 pixels per inch, and controls that are
// nothing. The application's and the timers' side is each test's own.

class TFormRules;

// The rules of the form whose window was made last.
extern TFormRules *LastFormRules;
