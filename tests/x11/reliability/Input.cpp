/*
 * Drives programs under test through the session's X connection: fake input, and forced
 * disconnection.
 */
#include "Input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

void ClickAll(TXSession &Session, const std::vector<TPoint> &Points) {
  Display *X = Session.Handle();
  for (const TPoint &P : Points) {
    XTestFakeMotionEvent(X, DefaultScreen(X), P.X, P.Y, CurrentTime);
    XTestFakeButtonEvent(X, 1, True, CurrentTime);
    XTestFakeButtonEvent(X, 1, False, CurrentTime);
  }
  // Flushes the queued events and waits for the server, not the program, to process them.
  XSync(X, False);
}

bool PressEnterIn(TXSession &Session, unsigned long Box) {
  const std::optional<TWindowInfo> About = Session.Info(Box);
  if (!About)
    return false;
  // Keys go to the window under the pointer, so this must precede Return.
  Session.MovePointer(About->Area.Left + About->Area.Width / 2, About->Area.Top + About->Area.Height / 2);
  Session.PressKey(XK_Return);
  return true;
}

void CloseConnectionOf(TXSession &Session, unsigned long Window) {
  XKillClient(Session.Handle(), Window);
  Session.Sync();
}
