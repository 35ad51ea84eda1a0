#pragma once
// Xvfb as a display server of the tests (DisplayServer.h): a private X
// server on a display number it picks, our own connection to it for the
// screenshots and XTest's pointer and keys, and the window manager a test
// asks for, if any. The screen is the server's root window; one X pixel is
// one device pixel.

#include "DisplayServer.h"
#include "XServer.h"
#include "XSession.h"
#include "XWindowManagerProcess.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TXvfbSession : public TDisplayServer {
public:
  // Starts Xvfb with Options, connects to it and starts Manager there, if
  // given; throws when any of it fails.
  explicit TXvfbSession(const TXServerOptions &Options = {}, const std::optional<TXWindowManager> &Manager = {});
  ~TXvfbSession() override;

  std::vector<std::string> Environment() const override;
  std::string XDisplay() const override { return Server.DisplayName(); }
  double Scale() const override { return Dpi / 96.0; }
  TPicture Screenshot() override;
  // XTest's pointer and keys.
  void MovePointer(int X, int Y) override;
  bool HasKeyboard() const override { return true; }
  // The close box's request for the window "Tamborel": through the window
  // manager when there is one (_NET_CLOSE_WINDOW), else WM_DELETE_WINDOW.
  void CloseWindowOf(pid_t Pid) override;
  // The window's place is the X server's to tell (PlaceOfWindowOf is not here).
  TRect WorkArea() override { return Session.WorkArea(); }
  std::string Log() const override;

  TXServer &XServer() { return Server; }
  TXSession &Connection() { return Session; }

protected:
  void Button(bool Down) override;
  void SendKey(TKey Key, bool Down) override;
  // The window "Tamborel" sized as its client asks (XResizeWindow, which a
  // window manager takes as a request); maximised, full screen and restored
  // through the window manager's states (_NET_WM_STATE), where there is one.
  void SizeWindowOf(pid_t Pid, const TWindowSizing &Sizing) override;

private:
  int Dpi;
  std::pair<int, int> Pointer{0, 0}; // where MovePointer put it
  TXServer Server;
  TXSession Session;
  unsigned long Window(); // "Tamborel"; throws when there is none
  std::unique_ptr<TXWindowManagerProcess> Manager; // the one asked for, if any
};
