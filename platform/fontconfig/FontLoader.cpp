/*
 * Runs FcInit on one background thread, held in a global until joined.
 */
#include "FontLoader.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {
std::jthread FontLoader; // joined by WaitForFonts, or at exit
}

void StartLoadingFonts() {
  // Stays true after FcInit returns, until the join.
  if (FontLoader.joinable())
    return;
  try {
    FontLoader = std::jthread([] { FcInit(); });
  } catch (const std::system_error &) {
  }
}

void WaitForFonts() {
  if (FontLoader.joinable())
    FontLoader.join();
}
