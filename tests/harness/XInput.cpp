/*
 * Turns pointer and key actions into XTest fake events on the session's connection. Each action
 * ends in XSync, so the server has processed the events when the call returns, though the program
 * they reach may not have reacted yet. Press and KeyDown leave the button or key held until the
 * matching Release or KeyUp.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <string>

void TXSession::MovePointer(int X0, int Y0) {
  XTestFakeMotionEvent(X, DefaultScreen(X), X0, Y0, CurrentTime);
  XSync(X, False);
}

void TXSession::Press(int X0, int Y0, int Button) {
  XTestFakeMotionEvent(X, DefaultScreen(X), X0, Y0, CurrentTime);
  XTestFakeButtonEvent(X, static_cast<unsigned>(Button), True, CurrentTime);
  XSync(X, False);
}

void TXSession::Release(int Button) {
  XTestFakeButtonEvent(X, static_cast<unsigned>(Button), False, CurrentTime);
  XSync(X, False);
}

void TXSession::Click(int X0, int Y0, int Button) {
  Press(X0, Y0, Button);
  Release(Button);
}

namespace {

KeyCode CodeOf(Display *X, unsigned long KeySym) {
  // XKeysymToKeycode gives 0 for a keysym on no key; throwing here comes before any event is sent.
  const KeyCode Code = XKeysymToKeycode(X, KeySym);
  if (Code == 0)
    throw std::runtime_error("no key for keysym " + std::to_string(KeySym));
  return Code;
}

} // namespace

void TXSession::KeyDown(unsigned long KeySym) {
  XTestFakeKeyEvent(X, CodeOf(X, KeySym), True, CurrentTime);
  XSync(X, False);
}

void TXSession::KeyUp(unsigned long KeySym) {
  XTestFakeKeyEvent(X, CodeOf(X, KeySym), False, CurrentTime);
  XSync(X, False);
}

void TXSession::PressKey(unsigned long KeySym) {
  const KeyCode Code = CodeOf(X, KeySym);
  XTestFakeKeyEvent(X, Code, True, CurrentTime);
  XTestFakeKeyEvent(X, Code, False, CurrentTime);
  XSync(X, False);
}
