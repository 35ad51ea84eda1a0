#include "WestonSession.h"

#include "Wait.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

TWestonSession::TWestonSession(int Scale, TDuration Timeout) : FScale(Scale) {
  const auto Start = TClock::now();
  // No animations: a window shows as it is drawn the moment it maps. No
  // screen blanking on a machine nobody touches.
  std::ofstream(Folder.Path() / "weston.ini") << "[core]\nidle-time=0\n"
                                        << "[shell]\nanimation=none\nstartup-animation=none\nfocus-animation=none\n";
  TProcessOptions Options;
  Options.NewProcessGroup = true;
  Options.Environment = {"XDG_RUNTIME_DIR=" + Folder.Path().string(), "HOME=" + Folder.Path().string(),
                         "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "XDG_SESSION_TYPE"};
  // The software renderer, pixman: it carries the unused top byte of an
  // XRGB8888 pixel into its output, so a window whose pixels leave it 0
  // comes out transparent there.
  Compositor = std::make_unique<TProcess>(
      "/usr/bin/weston",
      std::vector<std::string>{"--config=" + (Folder.Path() / "weston.ini").string(), "--backend=headless-backend.so",
                               "--use-pixman", "--socket=" + Socket, "--width=1280", "--height=800",
                               "--scale=" + std::to_string(Scale), "--debug"},
      Options);
  // weston takes clients once its socket is there; it is ready for the
  // tests once the screenshooter answers. One that is not goes whole.
  std::string Failure;
  try {
    const bool Up = WaitFor(
        [&] {
          if (!Compositor->Running())
            throw std::runtime_error("weston ended: " + Log());
          return std::filesystem::exists(Folder.Path() / Socket) && ScreenshotFailure().empty();
        },
        Remaining(Start, Timeout), 200ms);
    if (!Up)
      Failure = "weston gives no screenshots: " + Log();
  } catch (const std::runtime_error &Error) {
    Failure = Error.what();
  }
  if (!Failure.empty()) {
    Close(); // the destructor does not run when the constructor throws
    throw std::runtime_error(Failure);
  }
}

TWestonSession::~TWestonSession() { Close(); }

void TWestonSession::Close() {
  // The process group: weston and the shell's helpers it launched.
  if (Compositor)
    Compositor->StopGroup(SIGTERM, 10s);
}

void TWestonSession::MovePointer(int, int) { throw TCannot("weston's headless output has no input"); }
void TWestonSession::Press() { throw TCannot("weston's headless output has no input"); }
void TWestonSession::Release() { throw TCannot("weston's headless output has no input"); }

std::vector<std::string> TWestonSession::Environment() const {
  return {"WAYLAND_DISPLAY=" + Socket, "XDG_RUNTIME_DIR=" + Folder.Path().string(), "DISPLAY", "XDG_SESSION_TYPE"};
}

std::string TWestonSession::Log() const { return Compositor ? Compositor->Stdout() + Compositor->Stderr() : ""; }

TPicture TWestonSession::Screenshot() {
  // weston-screenshooter writes a PNG named by the time into the folder it
  // runs in; ImageMagick makes it the PPM the harness reads.
  const std::filesystem::path Shots = Folder.Path() / "shots";
  std::error_code Ignored;
  std::filesystem::remove_all(Shots, Ignored);
  std::filesystem::create_directory(Shots);
  TProcessOptions Options;
  Options.Environment = Environment();
  TProcess Shooter("/bin/sh",
                   {"-c", "cd \"$1\" && weston-screenshooter && convert wayland-screenshot-*.png -alpha off shot.ppm",
                    "sh", Shots.string()},
                   Options);
  if (Shooter.WaitForExit(60s) != 0)
    throw std::runtime_error("no screenshot from weston: " + Shooter.Stderr());
  std::optional<TPicture> Shot = ReadPpm(Shots / "shot.ppm");
  if (!Shot)
    throw std::runtime_error("weston's screenshot is no picture");
  return *Shot;
}
