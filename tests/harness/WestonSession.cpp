#include "WestonSession.h"

#include "Wait.h"

#include <fstream>
#include <stdexcept>

TWestonSession::TWestonSession(int Scale, TDuration Timeout) : TWaylandSession("weston", Scale, TEnding::Asked) {
  // What came up before a throw goes with the base's destructor: this class
  // holds nothing of its own.
  const auto Start = TClock::now();
  Prepare("tamborel-weston", false, Timeout);
  const std::filesystem::path &Folder = RuntimeFolder();
  // No animations: a window shows as it is drawn the moment it maps. No
  // screen blanking on a machine nobody touches.
  std::ofstream(Folder / "weston.ini") << "[core]\nidle-time=0\n"
                                       << "[shell]\nanimation=none\nstartup-animation=none\nfocus-animation=none\n";
  // The software renderer, pixman: it carries the unused top byte of an
  // XRGB8888 pixel into its output, so a window whose pixels leave it 0
  // comes out transparent there.
  Socket = "tamborel-test";
  StartCompositor("/usr/bin/weston",
                  {"--config=" + (Folder / "weston.ini").string(), "--backend=headless-backend.so", "--use-pixman",
                   "--socket=" + Socket, "--width=1280", "--height=800", "--scale=" + std::to_string(Scale),
                   "--debug"},
                  CompositorEnvironment());
  // weston takes clients once its socket is there; it is ready for the
  // tests once the screenshooter answers.
  WaitUntilUp(
      [&](std::string &Step) {
        Step = "its socket";
        if (!std::filesystem::exists(Folder / Socket))
          return false;
        Step = "a screenshot";
        return ScreenshotFailure().empty();
      },
      Remaining(Start, Timeout), 200ms);
}

void TWestonSession::MovePointer(int, int) { throw TCannot("weston's headless output has no input"); }
void TWestonSession::Button(bool) { throw TCannot("weston's headless output has no input"); }

TPicture TWestonSession::Screenshot() {
  // weston-screenshooter writes a PNG named by the time into the folder it
  // runs in; ImageMagick makes it the PPM the harness reads.
  const std::filesystem::path Shots = RuntimeFolder() / "shots";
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
