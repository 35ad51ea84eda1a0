// Linked into tamborel_across: the page's script can run a handler that
// draws across the buttons and off the canvas (AcrossButtons.h), which the
// program itself never does.

#include "AcrossButtons.h"
#include "Form1.h"
#include "platform/TApplication.h"

// Exported by name: the page test calls it as _DispatchAcrossButtons().
extern "C" __attribute__((used)) void DispatchAcrossButtons() {
  Application->DispatchEvent([](TObject *) { DrawAcrossButtons(*Form1->Canvas()); }, nullptr);
}
