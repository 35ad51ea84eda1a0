#include "DisplayServer.h"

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

void TDisplayServer::KeyDown(TKey) { throw TCannot("the tests have no keyboard on this server"); }
void TDisplayServer::KeyUp(TKey) { throw TCannot("the tests have no keyboard on this server"); }

void TDisplayServer::PressKey(TKey Key) {
  KeyDown(Key);
  KeyUp(Key);
}

void TDisplayServer::Tap(int, int) { throw TCannot("the tests have no touch screen on this server"); }

void TDisplayServer::CloseWindowOf(pid_t) { throw TCannot("the tests cannot close a window from outside on this server"); }
