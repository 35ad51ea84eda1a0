#pragma once
// The form as designed, at 96 dpi, and its lengths on a screen of another
// density, as the program lays it out.

#include "Picture.h"

// A design length at Dpi: Length * Dpi / 96 rounded to the nearest pixel,
// halves up (Windows' MulDiv; the lengths are positive).
inline int DesignLength(int Length, int Dpi) { return (2 * Length * Dpi + 96) / (2 * 96); }

inline TRect DesignRect(const TRect &AtDesign, int Dpi) {
  return {DesignLength(AtDesign.Left, Dpi), DesignLength(AtDesign.Top, Dpi), DesignLength(AtDesign.Width, Dpi),
          DesignLength(AtDesign.Height, Dpi)};
}

// The design's client area, window and buttons, at 96 dpi.
inline constexpr int DesignClientWidth = 526, DesignClientHeight = 480;
inline constexpr TRect DesignOuter{221, 178, 526, 480};    // the window's place and size, frame included
inline constexpr TRect DesignOneStep{440, 408, 73, 33};    // "One Step", in client coordinates
inline constexpr TRect DesignStartStop{440, 373, 73, 33};  // "Start"/"Stop"
inline constexpr int DesignCaptionHeight = 16;             // the captions' font, in pixels
