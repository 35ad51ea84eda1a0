#pragma once
// Xlib defines Button1 and Button2 as macros, and the window tests use the
// names: what needs Xlib itself stays in a file of its own.

#include "XSession.h"

// Gives Window the keyboard focus, as a window manager does, and waits
// until the server has done it.
void GiveFocus(TXSession &Session, unsigned long Window);
