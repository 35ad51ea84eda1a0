#pragma once
// What the window tests need of a headless compositor of their own: the
// environment its clients run in, screenshots of its output in device
// pixels, and a left click at a place in device pixels.

#include "Picture.h"

#include <string>
#include <vector>

class THeadlessCompositor {
public:
  virtual ~THeadlessCompositor() = default;
  virtual std::vector<std::string> Environment() const = 0;
  // Throws when the compositor does not give one.
  virtual TPicture Screenshot() = 0;
  virtual void Click(int X, int Y) = 0;
};
