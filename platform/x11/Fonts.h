#pragma once
// Fonts by face name and weight, registered with FLTK on first use.

#include <FL/Enumerations.H>

// The FLTK font for a face ("Arial Narrow") and weight. fontconfig picks the
// face or a metric-compatible one (Liberation Sans Narrow for Arial Narrow).
Fl_Font FontNamed(const char *Name, bool Bold);

// Loads fontconfig's configuration and caches on a thread of their own, so
// that work overlaps the display being opened and the window being set up
// instead of delaying the first text drawn. Nothing else may use fontconfig
// until WaitForFonts has returned.
void StartLoadingFonts();

// Waits for StartLoadingFonts's thread, if one runs: call before FLTK draws
// or measures text, the first thing that needs fontconfig.
void WaitForFonts();

// Fits text drawing to the screen FLTK chose. Call once the display is open,
// before any text is drawn.
void SuitTextToScreen();
