#pragma once
// Our own Wayland client of a KWin session: KWin's fake input, the output's
// settings and KWin's window list, bound on one connection to the session's
// socket. Places are in logical pixels; keys are Linux input codes.

#include "Wait.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct wl_display;
struct wl_proxy;
struct org_kde_kwin_fake_input;
struct kde_output_management_v2;
struct kde_output_device_v2;
struct org_kde_plasma_window_management;

// A window of KWin's list: when we heard of it, and its process once KWin
// has said.
struct TKWinListedWindow {
  wl_proxy *Window = nullptr;
  TClock::time_point Heard;
  pid_t Pid = 0;
};

class TKWinClient {
public:
  // Connects to Socket and binds what the tests use; none when KWin does
  // not offer all of it (yet).
  static std::unique_ptr<TKWinClient> Connect(const std::filesystem::path &Socket);
  ~TKWinClient();
  TKWinClient(const TKWinClient &) = delete;
  TKWinClient &operator=(const TKWinClient &) = delete;

  void MovePointer(double X, double Y);
  void Button(unsigned Code, bool Down);
  void Key(unsigned Code, bool Down);
  // Finger Id goes down at (X, Y), or moves there.
  void Touch(int Id, bool Down, double X, double Y);
  void TouchUp(int Id);
  void TouchCancel();
  // Throws when KWin refuses the scale.
  void SetScale(double Scale);
  // Throws when KWin lists no window of Pid.
  void CloseWindowOf(pid_t Pid);
  // See TKWinSession::WaitForWindowOf.
  std::optional<TClock::time_point> WaitForWindowOf(pid_t Pid, TDuration Timeout);

private:
  TKWinClient() = default;
  // Reads what KWin has sent, waiting up to Timeout for more; throws when
  // the connection is gone.
  void ReadEvents(TDuration Timeout);
  void Flush();

  wl_display *Display = nullptr;
  org_kde_kwin_fake_input *Input = nullptr;
  kde_output_management_v2 *Outputs = nullptr;
  kde_output_device_v2 *Output = nullptr; // the one virtual output
  // The output's modes: KWin makes one object for each, which is ours to destroy.
  std::vector<wl_proxy *> Modes;
  // Each window mapped since we bound the list.
  org_kde_plasma_window_management *WindowList = nullptr;
  std::vector<std::unique_ptr<TKWinListedWindow>> Windows;

  friend struct TKWinGlobals;
};
