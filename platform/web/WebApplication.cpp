// The application object in a web page. The browser runs the event loop:
// main() returns once the form is shown, and every handler is called from a
// page event (a click, a key, an interval) and runs to completion.

#include "WebPage.h"

#include "TWindowCanvas.h"
#include "platform/TApplication.h"
#include "platform/WindowSystem.h"

#include <vector>

std::string ExecutablePath() {
  std::vector<char> Path(64);
  int Length;
  while ((Length = WebExecutablePath(Path.data(), int(Path.size()))) >= int(Path.size()))
    Path.resize(std::size_t(Length) + 1);
  return {Path.data(), std::size_t(Length)};
}

// The page is there once the program runs; it keeps the program alive
// after main returns.
bool ConnectToWindowSystem() { return true; }

// Not called: Run returns to the browser at once, and a page cannot wait for
// an event inside a handler. Events come one by one through the exported
// functions (WebClick, WebTick, WebShowPending).
void HandleNextEvent() {}

// A page cannot handle other events before the current handler returns: what
// is waiting runs right after it, in order. What it can do is show the
// writes made so far.
void HandleWaitingEvents() { FlushDrawing(); }

void FlushDrawing() { TWindowCanvas::Flush(); }

void ShowPendingLater() { WebShowPendingLater(); }

// Returns at once: the page shows the box, modal, once the handler has
// returned, and any box asked for while it is open after it.
bool ShowMessageBox(const std::string &Title, const std::string &Message) {
  FlushDrawing(); // what the failed handler drew shows behind the box
  return WebShowMessageBox(Title.c_str(), Message.c_str()) != 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebShowPending() { Application->ShowPending(); }
