#pragma once
// Fonts by face name and weight, registered with FLTK on first use.

#include "platform/fontconfig/FontLoader.h"

#include <FL/Enumerations.H>

// The FLTK font for a face ("Arial Narrow") and weight. fontconfig picks the
// face or a metric-compatible one (Liberation Sans Narrow for Arial Narrow).
Fl_Font FontNamed(const char *Name, bool Bold);

// Fits text drawing to the screen FLTK chose. Call once the display is open,
// before any text is drawn.
void SuitTextToScreen();
