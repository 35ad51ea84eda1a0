#pragma once
// Stretching a picture by dropping or repeating whole rows and columns, with
// no smoothing: the same pixels on every window system.

#include <cstdint>

// The source row (or column) that target row (or column) Target shows when
// Source rows are stretched over Targets rows. 0 <= Target < Targets.
inline int StretchedFrom(int Target, int Source, int Targets) {
  return static_cast<int>(std::int64_t(Target) * Source / Targets);
}
