#pragma once
// The page's side of the backend (WebPage.js), as the C++ side calls it.
// Windows, buttons and timers are named by their C++ objects' addresses.

#include <emscripten.h>

extern "C" {

// Writes the running program's file name (its script) into Buffer.
int WebExecutablePath(char *Buffer, int Size);

// A hidden window frame in the page: a caption bar over a client area
// holding a canvas of ClientWidth x ClientHeight pixels. All sizes and places
// here are in the canvas's pixels; the page shows each as a block of whole
// device pixels, sized for the screen. Colour is a TColor.
void WebCreateForm(const void *Form, const char *Caption, unsigned Colour, int ClientWidth,
                   int ClientHeight, int Border, int CaptionHeight);
void WebDestroyForm(const void *Form);
void WebShowForm(const void *Form);
// Names the form's canvas, to a screen reader, by what its picture shows.
void WebDescribePicture(const void *Form, const char *Hint);
// Puts Width x Height RGBA pixels on the form's canvas.
void WebPutPixels(const void *Form, const void *Pixels, int Width, int Height);

// An HTML button over the form's canvas, with the element id Id.
void WebAddButton(const void *Form, const void *Button, const char *Id, const char *Caption);
void WebRemoveButton(const void *Button);
void WebSetBounds(const void *Button, int Left, int Top, int Width, int Height);
void WebSetCaption(const void *Button, const char *Caption);
void WebSetFont(const void *Button, const char *Name, int PixelHeight, int Bold);
// Puts Button last in the tab order; an unfocusable one is left out of it.
void WebPlaceInTabOrder(const void *Button, int Focusable);
void WebFocus(const void *Button);

// Calls WebTick(Timer) every Milliseconds; returns the interval's id.
int WebStartTimer(const void *Timer, int Milliseconds);
void WebStopTimer(int Id);

// Calls WebShowPending once the current handler has returned.
void WebShowPendingLater();
// Queues a message box; 0 when the page has no box to show it in.
int WebShowMessageBox(const char *Title, const char *Message);

} // extern "C"
