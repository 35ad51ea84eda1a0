#include "LostConnection.h"

// Here alone: Xlib's macros (Status, Button1, None) stay out of the driver.
#include <X11/Xlib.h>

#include <cstdlib>

namespace {

TLostConnectionHandler Handler = nullptr;

int OnIOError(Display *) {
  if (Handler)
    Handler();
  std::_Exit(1);
}

} // namespace

void OnLostConnection(TLostConnectionHandler Then) {
  Handler = Then;
  XSetIOErrorHandler(OnIOError);
}
