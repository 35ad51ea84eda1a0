#pragma once
// What a window system implements, and where it is written down: a new
// window system is a folder of platform/ defining
// - the functions below, for the application object (platform/TApplication.h):
//   its connection, event loop and message box;
// - a form's window (platform/TFormWindow.h);
// - a control's handle, its side of each control (platform/TControlHandle.h);
// - the platform timer behind a TTimer (platform/PlatformTimer.h);
// and the canvas of a form's window (a TCanvas, platform/TCanvas.h).
// Everything else (form loading, the tab order, the title and full-stop
// rules, the queue of message boxes, the timer's switching) is written once
// in platform/ and calls these. All run on the one user-interface thread.

#include <string>

// The running executable's path.
std::string ExecutablePath();

// Connects to the window system and sets up fonts, icon and message boxes.
// Throws Exception when there is no display to open. True where the window
// system runs the event loop itself once main returns (a web page): the
// application then only shows its main form, and the forms live on.
bool ConnectToWindowSystem();

// Waits for the next event and handles it.
void HandleNextEvent();
// Handles every event that is waiting, then returns.
void HandleWaitingEvents();

// Sends the pixel writes made so far to the screen.
void FlushDrawing();

// Calls Application->ShowPending() once control is back in the event loop.
void ShowPendingLater();
// Shows one message box titled Title with Message, an OK button and the stop
// icon, and returns when it is closed; false, showing nothing, when there is
// no display to show it on.
bool ShowMessageBox(const std::string &Title, const std::string &Message);
