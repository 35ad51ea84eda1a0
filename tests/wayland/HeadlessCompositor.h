#pragma once
// What the window tests need of a headless compositor of their own: the
// environment its clients run in, screenshots of its output in device
// pixels, and a left click at a place in device pixels.

#include "Picture.h"

#include <stdexcept>
#include <string>
#include <vector>

class THeadlessCompositor {
public:
  virtual ~THeadlessCompositor() = default;
  virtual std::vector<std::string> Environment() const = 0;
  // Throws when the compositor does not give one.
  virtual TPicture Screenshot() = 0;
  // Why no screenshot comes now; empty when one does. How the tests know a
  // compositor they started is up.
  std::string ScreenshotFailure() {
    try {
      Screenshot();
      return {};
    } catch (const std::runtime_error &Error) {
      return Error.what();
    }
  }
  virtual void Click(int X, int Y) = 0;
};
