#pragma once
// libdecor, loaded when a window first needs a frame the compositor does not
// draw (GNOME, weston): it draws the title bar and its buttons around our
// surface through its plugin. Where the compositor draws the frame (KWin,
// sway) the library is never loaded, and a desktop without it installed
// gets windows with no frame rather than no program.

#include <libdecor.h>

#include <string>

struct TLibdecor {
#define TAMBOREL_LIBDECOR_FUNCTION(Name) decltype(&::Name) Name = nullptr;
#include "LibdecorFunctions.h"
#undef TAMBOREL_LIBDECOR_FUNCTION

  libdecor *Context = nullptr;
  // What libdecor last reported as an error; empty while all is well.
  std::string Error;
};

// The library and a context on the connection, made the first time; nullptr
// when libdecor is not installed.
TLibdecor *Libdecor();
