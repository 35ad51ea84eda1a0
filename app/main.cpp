// Tamborel: lines with marching dashes. Start reading here.
//
// main() is the program's outline: set up the application, create the main
// window from its description (app/Form1Description.cpp), run the event loop
// until the window is closed. The handlers are in app/Form1.cpp; what they
// draw is in render/ and scene/; platform/ is our layer over FLTK.

#include "Form1.h"
#include "platform/TApplication.h"

int main() {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception &E) {
    Application->ShowException(E);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
