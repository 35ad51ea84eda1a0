#pragma once
// A private headless weston for the Wayland window tests: a compositor that
// draws no frames (as GNOME's does not), so the program decorates its window
// through libdecor. One output of 1280 x 800 logical pixels at an integer
// scale (weston's headless sizes are logical), its own runtime folder, screenshots through weston's screenshooter
// (offered with --debug). Everything it starts is one process group, killed
// when it goes.

#include "DisplayServer.h"
#include "PrivateFolder.h"
#include "Process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TWestonSession : public TDisplayServer {
public:
  // Starts weston at Scale and returns once it takes clients and gives
  // screenshots; throws when it does not within Timeout.
  explicit TWestonSession(int Scale, TDuration Timeout = 120s);
  ~TWestonSession() override;
  TWestonSession(const TWestonSession &) = delete;
  TWestonSession &operator=(const TWestonSession &) = delete;

  // What a client of this compositor needs in its environment.
  std::vector<std::string> Environment() const override;

  // The output as it is on the screen now, in device pixels; throws when
  // weston does not give it.
  TPicture Screenshot() override;

  double Scale() const override { return FScale; }
  // weston's headless output has no input: these throw TCannot.
  void MovePointer(int X, int Y) override;
  void Press() override;
  void Release() override;

  std::string Log() const override;

private:
  void Close();

  int FScale;
  TPrivateFolder Folder{"tamborel-weston"}; // runtime folder, settings, screenshots
  std::string Socket = "tamborel-test";
  std::unique_ptr<TProcess> Compositor;
};
