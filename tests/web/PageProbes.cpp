// Linked into tamborel_probe: handlers the program itself never runs, which
// the page tests call from the page's script, each run as the event loop
// runs a handler.

#include "AcrossButtons.h"
#include "Form1.h"
#include "platform/TApplication.h"

// Exported by name (the test calls _DispatchAcrossButtons()): draws across
// the buttons and off the canvas.
extern "C" __attribute__((used)) void DispatchAcrossButtons() {
  Application->DispatchEvent([](TObject *) { DrawAcrossButtons(*Form1->Canvas()); }, nullptr);
}

// Exported by name: a handler that shows a message and then fails, so that
// two boxes are asked for at once.
extern "C" __attribute__((used)) void DispatchTwoErrors() {
  Application->DispatchEvent(
      [](TObject *) {
        Application->ShowException(Exception("First"));
        throw Exception("Second:");
      },
      nullptr);
}
