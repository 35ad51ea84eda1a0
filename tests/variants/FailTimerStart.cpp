// Built into tamborel_failtimer in place of the platform library's timer: the
// same rules, but the first start of a timer finds none to be had, as on a
// system that has run out, so the window tests can follow "Start" down its
// failure path. The form's set-up starts no timer, so the failure waits for
// "Start". With every symbol of the timer defined here, the linker takes
// nothing from the library's own TTimer.cpp.

#define TAMBOREL_FIRST_TIMER_START_FAILS
#include "platform/TTimer.cpp"
