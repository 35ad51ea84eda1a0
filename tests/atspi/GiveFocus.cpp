/*
 * Xlib only queues the focus request, so a sync must follow it.
 */
#include "GiveFocus.h"

#include <X11/Xlib.h>

void GiveFocus(TXSession &Session, unsigned long Window) {
  XSetInputFocus(Session.Handle(), Window, RevertToParent, CurrentTime);
  Session.Sync();
}
