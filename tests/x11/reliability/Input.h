#pragma once
// Requests beyond the session's own: a burst of clicks with no wait between
// them, the answer to a message box, and the end of a client's connection.

#include "MainWindow.h"
#include "XServer.h"
#include "platform/TPoint.h"

#include <vector>

// Clicks button 1 at each of Points (screen coordinates) through XTest as
// fast as the requests can be written: no round trip between clicks, one
// after the last, so the X server has them all when this returns.
void ClickAll(TXSession &Session, const std::vector<TPoint> &Points);

// Presses Enter in the top-level window Box, its OK key, with the pointer
// over it: with no window manager the keyboard follows the pointer. False
// when the window is gone.
bool PressEnterIn(TXSession &Session, unsigned long Box);

// Has the server close the connection of the client that made Window, as
// xkill does (XKillClient), and waits until it has.
void CloseConnectionOf(TXSession &Session, unsigned long Window);
