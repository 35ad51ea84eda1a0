// The application object on Win32: the message loop, the hidden window that
// timers tick on, and the message box.

#include "Win32.h"

#include "platform/TApplication.h"
#include "platform/TTimer.h"
#include "platform/WindowSystem.h"

#include <vector>

namespace {

HWND TheMessageWindow = nullptr;

LRESULT CALLBACK MessageWindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
  case WM_TIMER:
    reinterpret_cast<TTimer *>(W)->Tick();
    return 0;
  case WM_SHOWPENDING:
    Application->ShowPending();
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

// Keyboard navigation (Tab, Shift+Tab, Space, Enter) is the dialog manager's,
// for the top-level window the message belongs to; everything else goes to
// its window as usual.
void Deliver(MSG &Message) {
  HWND TopLevel = Message.hwnd ? GetAncestor(Message.hwnd, GA_ROOT) : nullptr;
  if (TopLevel && TopLevel != TheMessageWindow && IsDialogMessageW(TopLevel, &Message))
    return;
  TranslateMessage(&Message);
  DispatchMessageW(&Message);
}

BOOL CALLBACK DestroyTopLevel(HWND Window, LPARAM) {
  if (Window != TheMessageWindow)
    DestroyWindow(Window);
  return TRUE;
}

} // namespace

HWND MessageWindow() { return TheMessageWindow; }

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

std::wstring Widen(const std::string &Text) {
  if (Text.empty())
    return {};
  const int Size = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
  std::wstring Wide(std::size_t(Size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), Wide.data(), Size);
  return Wide;
}

std::string ExecutablePath() {
  std::vector<wchar_t> Path(MAX_PATH);
  DWORD Length;
  while ((Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()))) == Path.size())
    Path.resize(Path.size() * 2);
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Path.data(), int(Length), nullptr, 0, nullptr, nullptr);
  std::string Narrow(std::size_t(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Path.data(), int(Length), Narrow.data(), Size, nullptr, nullptr);
  return Narrow;
}

bool ConnectToWindowSystem() {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = MessageWindowProc;
  Class.hInstance = Instance();
  Class.lpszClassName = L"TamborelMessages";
  if (!RegisterClassExW(&Class) ||
      !(TheMessageWindow = CreateWindowExW(0, Class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                           nullptr, Instance(), nullptr)))
    throw Exception("Cannot create the program's message window");
  return false;
}

void HandleNextEvent() {
  MSG Message;
  if (GetMessageW(&Message, nullptr, 0, 0) > 0) {
    Deliver(Message);
    return;
  }
  // WM_QUIT, which nothing here posts: whoever sent it wants the program to
  // end, so its windows go, the main form's included.
  EnumThreadWindows(GetCurrentThreadId(), DestroyTopLevel, 0);
}

void HandleWaitingEvents() {
  FlushDrawing();
  MSG Message;
  while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (Message.message == WM_QUIT) {
      PostQuitMessage(int(Message.wParam)); // for the loop that waits for it
      break;
    }
    Deliver(Message);
  }
}

void FlushDrawing() { GdiFlush(); }

void ShowPendingLater() {
  if (TheMessageWindow)
    PostMessageW(TheMessageWindow, WM_SHOWPENDING, 0, 0);
}

bool ShowMessageBox(const std::string &Title, const std::string &Message) {
  if (!TheMessageWindow)
    return false; // not initialised: no user interface to show it in
  FlushDrawing(); // what the failed handler drew shows behind the box
  return MessageBoxW(GetActiveWindow(), Widen(Message).c_str(), Widen(Title).c_str(),
                     MB_OK | MB_ICONSTOP) != 0;
}
