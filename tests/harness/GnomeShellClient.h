#pragma once
// Our own client of GNOME Shell on its session bus: the shell's screenshots
// (org.gnome.Shell.Screenshot, open to any caller in the shell's unsafe
// mode), the monitor's scale (org.gnome.Mutter.DisplayConfig), a virtual
// pointer and keyboard (a session of org.gnome.Mutter.RemoteDesktop, which
// lasts as long as our connection) and the shell's own script (Eval, in
// unsafe mode too) for what the window's frame does. Places are in the
// stage's units: logical pixels where the monitors' layout is logical (with
// fractional scaling), device pixels where it is physical.

#include "GDBus.h"
#include "Picture.h"
#include "Wait.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The one monitor as the shell has it now.
struct TGnomeMonitor {
  std::string Connector, Mode; // the names ApplyMonitorsConfig takes
  int Width = 0, Height = 0;   // the mode's size in device pixels
  double Scale = 1;            // the logical monitor's
  std::vector<double> Scales;  // those the mode supports
  bool LogicalLayout = false;  // places in logical pixels, not device pixels
};

class TGnomeShellClient {
public:
  // Connects to the bus at BusAddress; throws when it cannot.
  explicit TGnomeShellClient(const std::string &BusAddress);
  ~TGnomeShellClient();
  TGnomeShellClient(const TGnomeShellClient &) = delete;
  TGnomeShellClient &operator=(const TGnomeShellClient &) = delete;

  // Whether the shell and its compositor have taken the names the tests
  // use, and the shell has finished starting (its start-up animation run).
  bool StartedUp();

  // The whole stage in device pixels, pointer left out, written by the shell
  // as a PNG at Png and read back; throws when the shell gives none.
  TPicture Screenshot(const std::filesystem::path &Png, TDuration Timeout);

  TGnomeMonitor Monitor();
  // Gives the monitor Scale for the session (not kept for another); throws
  // when the mode does not support it or the compositor refuses.
  void SetScale(double Scale);

  // The virtual input devices: started once, before the first event.
  void StartInput();
  // To a place in the stage's units; a relative motion moves the pointer
  // MotionScale times as far in them.
  void MovePointerTo(double X, double Y, double MotionScale);
  void Button(unsigned Code, bool Down);
  void Key(unsigned Code, bool Down);

  // The frame of the first window of process Pid, where the window says
  // its frame is (with libdecor: the title bar and the client area, no
  // shadow): x, y, width, height in the stage's units; none when the shell
  // lists no window of Pid.
  std::optional<std::vector<double>> FrameOf(pid_t Pid);
  // Asks the windows of process Pid to close, as their close buttons do;
  // throws when the shell lists none.
  void CloseWindowsOf(pid_t Pid);
  // The part of the monitor windows are maximised over (less the top bar):
  // x, y, width, height in the stage's units.
  std::vector<double> WorkArea();
  // Runs Action (a script of the shell's, `w` the first window of process
  // Pid) and gives its value as text; throws when the shell lists none.
  std::string OnWindowOf(pid_t Pid, const std::string &Action);

private:
  // Method of Interface at Path on Name, with Arguments (floating, taken);
  // throws, naming Method, when it fails.
  TGVariant Call(const char *Name, const char *Path, const char *Interface, const char *Method,
                 GVariant *Arguments, const GVariantType *Reply, TDuration Timeout = 30s);
  void RemoteDesktop(const char *Method, GVariant *Arguments);
  // What the shell's own script Script gives, as text; throws when it fails.
  std::string Eval(const std::string &Script);
  // Where the shell says the pointer is, in the stage's units, whole.
  std::pair<double, double> PointerPlace();

  TGObject<GDBusConnection> Connection;
  std::string InputSession; // the remote desktop session's object; empty until started
  std::optional<std::pair<double, double>> Pointer; // where we put it; none before the first move
};
