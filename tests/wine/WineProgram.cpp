// The Windows build, started under Wine on the test's X server, in the Wine
// prefix made for the screen's DPI (script/wine-prefix): wine-<dpi>, or
// wine32-<dpi> with the emulated 32-bit Wine for the 32-bit build. Wine draws the
// frame inside the top-level X window and gives the buttons no X windows of
// their own, so where the client area and the buttons are is asked of
// Windows itself, through tamborel_probe.exe.

#include "ProgramUnderTest.h"
#include "WineProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

// The prefix and display of the program last started: the probe runs in the
// same Wine session. A test runs one program at a time.
std::string Prefix, Display;

// The prefix for the screen's DPI that no other test is using. Programs of
// one prefix share a Wine session, and so one Windows desktop: two tests at
// a time in one prefix would each take the other's activation, focus and
// keys, and their windows would lie on top of each other. So each test takes
// a prefix of its own from wine-<dpi>, wine-<dpi>-2, ... (wine32-<dpi>, ...
// for the 32-bit build; script/wine-prefix
// makes them), by a lock it holds until it ends; when all are taken, it
// waits for the first.
std::string FreePrefix(int Dpi) {
  static int Held = -1; // the taken prefix's lock, kept while the test runs
  if (Held >= 0)
    close(Held);
  Held = -1;
  const std::string First =
      std::string(TAMBOREL_WINE_PREFIXES) + "/" TAMBOREL_WINE_PREFIX_KIND "-" + std::to_string(Dpi);
  std::vector<std::string> Prefixes{First};
  for (int Slot = 2; std::filesystem::exists(First + "-" + std::to_string(Slot) + "/.tamborel-prefix"); ++Slot)
    Prefixes.push_back(First + "-" + std::to_string(Slot));
  // Not inherited: Wine's server, which outlives the test, would hold it.
  const auto Take = [&](const std::string &Prefix, int How) {
    const int Lock = open((Prefix + "/.tamborel-test-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Lock >= 0 && flock(Lock, How) == 0)
      Held = Lock;
    else if (Lock >= 0)
      close(Lock);
    return Held >= 0;
  };
  for (const std::string &Prefix : Prefixes)
    if (Take(Prefix, LOCK_EX | LOCK_NB))
      return Prefix;
  Take(First, LOCK_EX);
  return First;
}

std::unique_ptr<TProcess> RunUnderWine(const std::string &Executable, std::vector<std::string> Arguments,
                                       const TProcessOptions &Options) {
  Arguments.insert(Arguments.begin(), {"--prefix", Prefix, Executable});
  return std::make_unique<TProcess>(TAMBOREL_WINE_RUN, Arguments, Options);
}

// The probe's answer, once it finds the window with two buttons.
std::optional<TTamborelWindow> Probe(const TWindowInfo &Outer) {
  TProcessOptions Options;
  Options.Display = Display;
  const std::unique_ptr<TProcess> Asked = RunUnderWine(TAMBOREL_PROBE, {"Tamborel"}, Options);
  if (Asked->WaitForExit(60s) != 0)
    return std::nullopt;
  TTamborelWindow Window{Outer.Id, Outer.Area, {}, {}, {}, {}};
  std::istringstream Lines(Asked->Stdout());
  std::string Kind;
  TRect R;
  while (Lines >> Kind >> R.Left >> R.Top >> R.Width >> R.Height)
    (Kind == "client" ? Window.Client : Window.ChildWindows.emplace_back()) = R;
  if (Window.Client.Width <= 0 || Window.ChildWindows.size() != 2)
    return std::nullopt;
  Window.NameButtons();
  return Window;
}

} // namespace

std::unique_ptr<TProcess> StartProgram(const std::string &Executable, const TProcessOptions &Options,
                                       int Dpi) {
  Prefix = FreePrefix(Dpi);
  Display = Options.Display;
  return RunUnderWine(Executable, {}, Options);
}

std::optional<TTamborelWindow> WaitForProgramWindow(TXSession &Session, TDuration Timeout,
                                                    const std::function<bool()> &GiveUp) {
  const auto Start = TClock::now();
  const std::optional<unsigned long> Id = Session.WaitForWindow("Tamborel", Timeout, GiveUp);
  if (!Id)
    return std::nullopt;
  std::optional<TTamborelWindow> Found;
  WaitFor(
      [&] {
        if (GiveUp && GiveUp())
          return true;
        const std::optional<TWindowInfo> Outer = Session.Info(*Id);
        return Outer && Outer->Viewable && (Found = Probe(*Outer));
      },
      Remaining(Start, Timeout), 100ms);
  return Found;
}

std::optional<int> ButtonFontHeight(TXSession &, const TPicture &Face, const TRect &, const std::string &Caption,
                                    const std::string &Family, bool Bold) {
  static int Faces = 0;
  const std::filesystem::path File = std::filesystem::temp_directory_path() /
                                     ("tamborel-face-" + std::to_string(getpid()) + "-" + std::to_string(++Faces) + ".ppm");
  WritePpm(Face, File);
  TProcessOptions Options;
  Options.Display = Display;
  const std::unique_ptr<TProcess> Asked = RunUnderWine(
      TAMBOREL_PROBE, {"--caption-font", File.string(), Caption, Family, Bold ? "bold" : "regular"}, Options);
  const std::optional<int> Ended = Asked->WaitForExit(60s);
  std::filesystem::remove(File);
  if (Ended != 0)
    return std::nullopt;
  try {
    return std::stoi(Asked->Stdout());
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

void RepaintAll(TXSession &, const TTamborelWindow &, int Dpi) {
  std::string Error;
  if (!SendDpiChange(Dpi, Dpi, Error))
    throw std::runtime_error("no repaint asked for: " + Error);
}

bool ProgramUnderWine() { return true; }

namespace {

// The major version of the Wine that runs the programs (script/wine-run
// --version: "wine-10.0 (Debian 10.0~repack-6)").
int WineVersion() {
  static const int Major = [] {
    const std::unique_ptr<TProcess> Asked = RunUnderWine("--version", {}, {});
    int Found = 0;
    if (Asked->WaitForExit(30s) != 0 || std::sscanf(Asked->Stdout().c_str(), "wine-%d", &Found) != 1)
      throw std::runtime_error("no Wine version from script/wine-run --version: " + Asked->Stdout() +
                               Asked->Stderr());
    return Found;
  }();
  return Major;
}

} // namespace

TRect RepaintOnUncovering(const TTamborelWindow &Window, const TRect &Uncovered) {
  // Wine 8 and 10 both put the window's own pixels back first. Wine 8 then
  // asks for no paint (the versions between are taken as Wine 8; none is
  // tested here).
  if (WineVersion() < 10)
    return {};
  // Wine 10 then asks for the uncovered part again, but turns its place in
  // the X window into client coordinates by adding the client area's offset
  // in the X window where it should take it away, and widens it by a pixel
  // on every side: the part it asks for lies twice that offset right of and
  // below the one uncovered. (Measured in a frame Wine draws itself, as in
  // the tests' prefixes.)
  const TRect Frame = Window.ClientInWindow();
  return {Uncovered.Left + 2 * Frame.Left - 1, Uncovered.Top + 2 * Frame.Top - 1, Uncovered.Width + 2,
          Uncovered.Height + 2};
}

bool SendDpiChange(int From, int To, std::string &Error) {
  TProcessOptions Options;
  Options.Display = Display;
  const std::unique_ptr<TProcess> Asked =
      RunUnderWine(TAMBOREL_PROBE, {"Tamborel", std::to_string(From), std::to_string(To)}, Options);
  const std::optional<int> Status = Asked->WaitForExit(30s);
  if (Status == 0)
    return true;
  Error = Status ? "the probe ended with " + std::to_string(*Status) + ": " + Asked->Stderr()
                 : std::string("the probe did not end within 30 s");
  return false;
}

std::optional<std::string> ReadAccessibility(bool Close, TDuration Timeout, std::string &Error, long Unredeemed) {
  TProcessOptions Options;
  Options.Display = Display;
  std::vector<std::string> Arguments{"Tamborel"};
  if (Close)
    Arguments.push_back("--close");
  if (Unredeemed > 0)
    Arguments.insert(Arguments.end(), {"--unredeemed", std::to_string(Unredeemed)});
  const std::unique_ptr<TProcess> Asked = RunUnderWine(TAMBOREL_ACCESSIBILITY_CLIENT, Arguments, Options);
  const std::optional<int> Status = Asked->WaitForExit(Timeout);
  if (Status == 0)
    return Asked->Stdout();
  Error = Status ? "the client ended with " + std::to_string(*Status) + ": " + Asked->Stderr()
                 : std::string("the client did not end in time");
  return std::nullopt;
}
