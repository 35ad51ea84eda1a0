#pragma once
// Input beyond what the session's own calls send: a burst of clicks with no
// wait between them, and the answer to a message box.

#include "XSession.h"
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
