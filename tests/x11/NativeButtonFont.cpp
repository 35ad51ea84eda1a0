// The buttons' font on X11, told from the face by tamborel_caption_font
// (CaptionFont.cpp), run on the test's X server.

#include "ProgramUnderTest.h"

#include <X11/Xlib.h>
// The program's buttons, not Xlib's names for mouse buttons.
#undef Button1
#undef Button2
#include <unistd.h>

#include <filesystem>
#include <string>

std::optional<int> ButtonFontHeight(TXSession &Session, const TPicture &Face, const TRect &,
                                    const std::string &Caption, const std::string &Family, bool Bold) {
  static int Faces = 0;
  const std::filesystem::path File = std::filesystem::temp_directory_path() /
                                     ("tamborel-face-" + std::to_string(getpid()) + "-" + std::to_string(++Faces) + ".ppm");
  WritePpm(Face, File);
  TProcessOptions Options;
  Options.Display = DisplayString(Session.Handle());
  TProcess Measure(TAMBOREL_CAPTION_FONT, {File.string(), Caption, Family, Bold ? "bold" : "regular"}, Options);
  const std::optional<int> Ended = Measure.WaitForExit(60s);
  std::filesystem::remove(File);
  if (Ended != 0)
    return std::nullopt;
  try {
    return std::stoi(Measure.Stdout());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}
