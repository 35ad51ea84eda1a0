#pragma once
// What the parts of the event loop on X11 tell each other (the application
// object, the timers).

// Whether a timer's next tick is due now or overdue (its handler, say, has
// run longer than the interval): the event loop would run it at once.
bool TimerDue();

// True while a timer's tick runs straight from FLTK's event loop. The loop
// flushes the connection to the X server when the tick returns, before it
// waits or handles anything else, so the tick's pixel writes need only be
// queued, in order: a flush of its own would cost a second one (each flush
// also reads the connection).
inline bool TickFromEventLoop = false;
