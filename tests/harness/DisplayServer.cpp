/*
 * Gives the base class of the display servers its fallbacks: keys, touch, closing, sizing and
 * placing a window throw TCannot until a server overrides them. The click, key press and tap are
 * composed from overridable primitives, so a server that supplies those gets the gestures too. Two
 * switches turn the tests' enums into Linux key codes and into verbs for the messages.
 */
#include "DisplayServer.h"

#include <linux/input-event-codes.h>

unsigned LinuxKeyCode(TKey Key) {
  switch (Key) {
  case TKey::Tab: return KEY_TAB;
  case TKey::Space: return KEY_SPACE;
  case TKey::Return: return KEY_ENTER;
  case TKey::Escape: return KEY_ESC;
  case TKey::Shift: return KEY_LEFTSHIFT;
  case TKey::Alt: return KEY_LEFTALT;
  case TKey::F4: return KEY_F4;
  }
  throw std::logic_error("a key with no code");
}

// Takes a real screenshot and drops it. TCannot is a runtime_error, so its reason comes back as
// text too; other exceptions pass through.
std::string TDisplayServer::ScreenshotFailure() {
  try {
    Screenshot();
    return {};
  } catch (const std::runtime_error &Error) {
    return Error.what();
  }
}

void TDisplayServer::Click(int X, int Y) {
  MovePointer(X, Y);
  Press();
  Release();
}

void TDisplayServer::SendKey(TKey, bool) { throw TCannot("the tests have no keyboard on this server"); }

void TDisplayServer::PressKey(TKey Key) {
  KeyDown(Key);
  KeyUp(Key);
}

void TDisplayServer::Finger(const TFinger &) { throw TCannot("the tests have no touch screen on this server"); }

void TDisplayServer::Tap(int X, int Y) {
  TouchDown(0, X, Y);
  TouchUp(0);
}

void TDisplayServer::CloseWindowOf(pid_t) { throw TCannot("the tests cannot close a window from outside on this server"); }

const char *SizingVerb(TWindowSizing::TKind Kind) {
  switch (Kind) {
  case TWindowSizing::Size: return "resize";
  case TWindowSizing::Maximise: return "maximise";
  case TWindowSizing::FullScreen: return "make full screen";
  case TWindowSizing::TileLeft: return "tile to the left";
  case TWindowSizing::Minimise: return "minimise";
  case TWindowSizing::Restore: return "restore";
  }
  throw std::logic_error("a sizing of no kind");
}

void TDisplayServer::SizeWindowOf(pid_t, const TWindowSizing &Sizing) {
  throw TCannot(std::string("the tests cannot ") + SizingVerb(Sizing.Kind) + " a window on this server");
}

std::optional<TWindowPlace> TDisplayServer::PlaceOfWindowOf(pid_t) {
  throw TCannot("this server does not tell where a window is");
}

TRect TDisplayServer::WorkArea() {
  // Nothing is kept back for panels here; the size comes from a screenshot, so this throws
  // whenever that does.
  const TPicture Output = Screenshot();
  return {0, 0, Output.Width, Output.Height};
}
