// Linked into tamborel_twoboxes: F2 in the main window runs a handler, as the
// event loop runs any handler, that asks for two error boxes at once. The
// first failure is caught where no box may open and left for the event loop
// (as a failed paint's is); the second reaches the loop, whose box then
// shows both, the first one first. The first failure's own turn in the
// event loop comes while its box is open, inside that box's loop, and must
// show nothing more. The second message has three lines, so its box is the
// taller one.

#include "platform/TApplication.h"

namespace {

void AskForTwoBoxes() {
  Application->DispatchEvent(
      [](TObject *) {
        try {
          throw Exception("First");
        } catch (...) {
          Application->HandleExceptionLater();
        }
        throw Exception("Second\nof three lines\nin all");
      },
      nullptr);
}

} // namespace

#ifdef _WIN32

#include <windows.h>

namespace {

VOID CALLBACK AskNow(HWND, UINT, UINT_PTR Timer, DWORD) {
  KillTimer(nullptr, Timer);
  AskForTwoBoxes();
}

// Sees F2 as the loop takes it; the handler runs from the loop a moment later,
// through a thread timer, as any handler does.
LRESULT CALLBACK WatchForF2(int Code, WPARAM Removed, LPARAM Message) {
  const MSG &M = *reinterpret_cast<const MSG *>(Message);
  if (Code == HC_ACTION && Removed == PM_REMOVE && M.message == WM_KEYDOWN && M.wParam == VK_F2)
    SetTimer(nullptr, 0, 0, AskNow);
  return CallNextHookEx(nullptr, Code, Removed, Message);
}

// Set before main runs, on the thread that runs the event loop.
[[maybe_unused]] const HHOOK Watching = SetWindowsHookExW(WH_GETMESSAGE, WatchForF2, nullptr, GetCurrentThreadId());

} // namespace

#else

#include <FL/Fl.H>

namespace {

// FLTK offers a key no widget took to the handlers added here.
int WatchForF2(int Event) {
  if (Event != FL_SHORTCUT || Fl::event_key() != FL_F + 2)
    return 0;
  AskForTwoBoxes();
  return 1;
}

// Set before main runs.
[[maybe_unused]] const bool Watching = (Fl::add_handler(WatchForF2), true);

} // namespace

#endif
