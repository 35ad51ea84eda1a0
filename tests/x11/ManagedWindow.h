#pragma once
// The window under a window manager, whichever family it is and however it
// runs (a manager in the test's own Xvfb, or KWin with the program on
// XWayland): the frame's outer corner and size are the form's, the client
// area is what the frame leaves and shows exactly what it shows with no
// window manager, and the manager's close request ends the program cleanly.

#include "WindowTest.h"

#include <string>

class TManagedWindowTest : public TWindowTest {
protected:
  // The form's outer place and size, frame included.
  static constexpr TRect FormOuter{221, 178, 526, 480};

  // The frame settles where the form says, the client area is the rest as
  // the frame's published sides (_NET_FRAME_EXTENTS) say, and the buttons
  // keep their places in it.
  void ExpectTheFramesPlaceAndSize();

  // The photograph stretched over the client area and the line of a first
  // click, exactly; then the window manager's close request ends the
  // program quietly.
  void ExpectTheLineExactlyAndCloseFromTheFrame();

  // Waits for the frame to be where the form says and for the photograph
  // in the client area, looked at where the window is now (the fixture may
  // have found it still on its way there); returns the photograph as shown.
  TPicture ThePhotographWhereTheFrameSettled();

  // Where the screen the user sees is not what the X server holds (a
  // compositor shows it), the test waits there too for Expected in the
  // client area: by default the server's screenshots are the screen.
  virtual void ExpectOnScreen(const TPicture &Expected, const std::string &What) {
    (void)Expected, (void)What;
  }
};
