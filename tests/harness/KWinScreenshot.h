#pragma once
// KWin on its session bus: whether it serves screenshots yet, and the whole
// screen as it composes it.

#include "Picture.h"
#include "Wait.h"

#include <string>

// Whether KWin has its name on the bus at BusAddress and serves its
// screenshots there (its effect registers them a while after KWin has taken
// its name, later still on a busy machine). Throws when the bus cannot be
// reached.
bool KWinServesScreenshots(const std::string &BusAddress);

// The whole screen in device pixels, cursor left out; throws when KWin does
// not give it within Timeout.
TPicture KWinScreenshot(const std::string &BusAddress, TDuration Timeout);
