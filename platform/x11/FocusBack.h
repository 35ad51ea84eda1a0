#pragma once
// Giving the keyboard back to the window that owned a modal box once the
// box has closed, as Windows does: X leaves that to the window manager,
// which some do not do, and with none the focus goes where the box's
// window reverted it, not to the owner.

class Fl_Window;

// Asks for Owner (shown) to be the active window again: of the window
// manager, as the application's request with UserTime (the server time of
// the user's last input, to the box); with no window manager, of the X
// server itself.
void GiveFocusBack(Fl_Window &Owner, unsigned long UserTime);
