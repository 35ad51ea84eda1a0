/*
 * Runs an X server with one connection to it and, if asked, a window manager, and turns a test's
 * pointer, key and window requests into calls on that connection. Sizing and closing look the
 * window up by its title each time, and whether Manager is set decides what can be done and by
 * which route. Button presses at the place MovePointer last recorded, so the pointer is moved
 * first.
 */
#include "XvfbSession.h"

#include <X11/keysym.h>

#include <stdexcept>

namespace {

unsigned long KeySym(TKey Key) {
  switch (Key) {
  case TKey::Tab: return XK_Tab;
  case TKey::Space: return XK_space;
  case TKey::Return: return XK_Return;
  case TKey::Escape: return XK_Escape;
  case TKey::Shift: return XK_Shift_L;
  case TKey::Alt: return XK_Alt_L;
  case TKey::F4: return XK_F4;
  }
  // Reached only by a value outside the cases above; a key added to TKey needs its case here.
  throw std::logic_error("a key with no key symbol");
}

} // namespace

// Members are built in the order the class declares them, so Server has its display name before
// Session connects to it. The connection and the window manager are each given the whole
// StartTimeout, so starting can take longer than that in total. If the window manager throws,
// Session and Server are destroyed again.
TXvfbSession::TXvfbSession(const TXServerOptions &Options, const std::optional<TXWindowManager> &Which)
    : Dpi(Options.Dpi), Server(Options), Session(Server.DisplayName(), Options.StartTimeout) {
  if (Which)
    Manager = std::make_unique<TXWindowManagerProcess>(*Which, Server.DisplayName(), Session, Options.StartTimeout);
}

// The window manager goes while its X server is still there.
TXvfbSession::~TXvfbSession() { Manager.reset(); }

std::string TXvfbSession::Log() const {
  return Manager ? Server.Log() + "\nthe window manager printed:\n" + Manager->Log() : Server.Log();
}

std::vector<std::string> TXvfbSession::Environment() const {
  return {"DISPLAY=" + Server.DisplayName(), "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
}

TPicture TXvfbSession::Screenshot() {
  std::optional<TPicture> Shot = Session.ScreenshotOfScreen();
  if (!Shot)
    throw std::runtime_error("no screenshot of the X screen, X error " + std::to_string(Session.LastError()));
  return std::move(*Shot);
}

void TXvfbSession::MovePointer(int X, int Y) {
  Session.MovePointer(X, Y);
  Pointer = {X, Y};
}

// A press needs a place, which is 0,0 until MovePointer has been called; a release takes none.
void TXvfbSession::Button(bool Down) {
  if (Down)
    Session.Press(Pointer.first, Pointer.second);
  else
    Session.Release();
}

void TXvfbSession::SendKey(TKey Key, bool Down) {
  if (Down)
    Session.KeyDown(KeySym(Key));
  else
    Session.KeyUp(KeySym(Key));
}

// Looks once, without waiting, so the window must already exist. The id isn't kept between calls.
unsigned long TXvfbSession::Window() {
  const std::optional<unsigned long> Found = Session.FindWindow("Tamborel");
  if (!Found)
    throw std::runtime_error("no window \"Tamborel\"");
  return *Found;
}

void TXvfbSession::SizeWindowOf(pid_t, const TWindowSizing &Sizing) {
  // Resizing is a plain X request that works without a window manager; the other kinds stop here
  // when there is none, TileLeft included.
  if (Sizing.Kind != TWindowSizing::Size && !Manager)
    throw TCannot(std::string("no window manager runs to ") + SizingVerb(Sizing.Kind) + " a window");
  switch (Sizing.Kind) {
  case TWindowSizing::Size: Session.ResizeWindow(Window(), Sizing.Width, Sizing.Height); return;
  case TWindowSizing::Maximise: Session.ChangeState(Window(), true, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"); return;
  case TWindowSizing::FullScreen: Session.ChangeState(Window(), true, "FULLSCREEN"); return;
  // No window manager's state for it is common to all of them.
  case TWindowSizing::TileLeft: throw TCannot("X has no standard request to tile a window");
  case TWindowSizing::Minimise: Session.Iconify(Window()); return;
  case TWindowSizing::Restore:
    // Which state the window is in isn't tracked, so all are undone in turn: activating is for a
    // minimised window, and the two removals cover full screen and maximised.
    Session.Activate(Window());
    Session.ChangeState(Window(), false, "FULLSCREEN");
    Session.ChangeState(Window(), false, "MAXIMIZED_VERT", "MAXIMIZED_HORZ");
    return;
  }
}

// The process id is ignored: the title alone picks the window.
void TXvfbSession::CloseWindowOf(pid_t) {
  const std::optional<unsigned long> Window = Session.FindWindow("Tamborel");
  if (!Window)
    throw std::runtime_error("no window \"Tamborel\" to close");
  if (Manager)
    Session.RequestClose(*Window);
  else
    Session.CloseWindow(*Window);
}
