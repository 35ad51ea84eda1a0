#pragma once
// The background photograph, a JPEG file embedded in the executable at build
// time (see app/CMakeLists.txt for which file).

#include <cstddef>
#include <cstdint>
#include <span>

extern const std::uint8_t BackgroundPictureData[];
extern const std::size_t BackgroundPictureSize;

inline std::span<const std::uint8_t> BackgroundPicture() {
  return {BackgroundPictureData, BackgroundPictureSize};
}
