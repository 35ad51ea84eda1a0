#pragma once
// A private headless KWin for the Wayland window tests: a virtual output of
// 1280 x 800 device pixels at a scale, its own runtime folder and session
// bus, screenshots in device pixels (KWin's ScreenShot2 over D-Bus) and
// pointer and key input (KWin's fake input protocol). Everything it starts
// is one process group, killed when it goes.

#include "HeadlessCompositor.h"
#include "Process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct org_kde_kwin_fake_input;
struct kde_output_management_v2;
struct kde_output_device_v2;

class THeadlessKWin : public THeadlessCompositor {
public:
  // Starts KWin at Scale and returns once it takes clients and answers on
  // its bus; throws when it does not within Timeout.
  explicit THeadlessKWin(double Scale, TDuration Timeout = 120s);
  ~THeadlessKWin() override;
  THeadlessKWin(const THeadlessKWin &) = delete;
  THeadlessKWin &operator=(const THeadlessKWin &) = delete;

  // What a client of this compositor needs in its environment.
  std::vector<std::string> Environment() const override;

  // The output as it is on the screen now, in device pixels; throws when
  // KWin does not give it.
  TPicture Screenshot() override;

  // The pointer to a place in device pixels, a left click there; a key
  // (a Linux input code) pressed and released, or held while others go.
  void Click(int X, int Y) override;
  void Key(int Code);
  void KeyDown(int Code);
  void KeyUp(int Code);

  // Gives the output another scale, as the desktop's display settings do;
  // throws when KWin refuses.
  void SetScale(double Scale);

  std::string Log() const;

private:
  void Start(double Scale, TDuration Timeout);
  void Close();
  void ForgetBound();
  void Flush();

  double FScale;
  std::filesystem::path Folder; // runtime folder, the copy of kwin_wayland, the bus's address
  std::string Socket;
  std::string BusAddress;
  std::unique_ptr<TProcess> Session;
  wl_display *Display = nullptr; // our own client, for the input
  org_kde_kwin_fake_input *Input = nullptr;
  kde_output_management_v2 *Outputs = nullptr;
  kde_output_device_v2 *Output = nullptr; // the one virtual output
  // The output's modes: the compositor makes one object for each, which is
  // ours to destroy.
  std::vector<struct wl_proxy *> Modes;
};
