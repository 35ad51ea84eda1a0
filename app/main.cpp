// Tamborel: lines with marching dashes. Start reading here.
//
// main() is the program's outline: set up the application, create the main
// window from its description (app/Form1Description.cpp), run the event loop
// until the window is closed. The handlers are in app/Form1.cpp; what they
// draw is in render/ and scene/; platform/ is our layer over the window system.
//
// A start that fails (no display, a picture that cannot be decoded) shows
// why and ends with exit code 1; closing the window ends with 0.

#include "Form1.h"
#include "platform/TApplication.h"

#include <cstdlib>

int main() {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception &E) {
    Application->ShowException(E);
    return EXIT_FAILURE;
  } catch (...) {
    Application->ShowException(Exception(""));
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
