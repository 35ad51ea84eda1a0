#pragma once
// fontconfig's configuration and caches loaded on a thread of their own, for
// either Linux program: that work (a few milliseconds of parsing) then
// overlaps the connection to the display and the window being set up
// instead of delaying the first text drawn.

// Starts loading. Nothing else may use fontconfig until WaitForFonts has
// returned. Without a thread to be had, fontconfig loads when the first
// text is measured, as it would anyway.
void StartLoadingFonts();

// Waits for StartLoadingFonts's thread, if one runs: call before the first
// thing that needs fontconfig.
void WaitForFonts();
