// The Windows build, started under Wine on the test's X server, in the Wine
// prefix made for the screen's DPI (script/wine-prefix): wine-<dpi>, or
// wine32-<dpi> with the emulated 32-bit Wine for the 32-bit build. Wine draws the
// frame inside the top-level X window and gives the buttons no X windows of
// their own, so where the client area and the buttons are is asked of
// Windows itself, through tamborel_probe.exe.

#include "ProgramUnderTest.h"
#include "WineProbe.h"

#include <sstream>

namespace {

// The prefix and display of the program last started: the probe runs in the
// same Wine session. A test runs one program at a time.
std::string Prefix, Display;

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
  if (Asked->WaitForExit(10s) != 0)
    return std::nullopt;
  TTamborelWindow Window{Outer.Id, Outer.Area, {}, {}, {}, {}};
  std::istringstream Lines(Asked->Stdout());
  std::string Kind;
  TRect R;
  while (Lines >> Kind >> R.Left >> R.Top >> R.Width >> R.Height)
    (Kind == "client" ? Window.Client : Window.ChildWindows.emplace_back()) = R;
  if (Window.Client.Width <= 0 || Window.ChildWindows.size() != 2)
    return std::nullopt;
  // "Start"/"Stop" sits above "One Step".
  const bool FirstIsUpper = Window.ChildWindows[0].Top < Window.ChildWindows[1].Top;
  Window.Button2 = Window.ChildWindows[FirstIsUpper ? 0 : 1];
  Window.Button1 = Window.ChildWindows[FirstIsUpper ? 1 : 0];
  return Window;
}

} // namespace

std::unique_ptr<TProcess> StartProgram(const std::string &Executable, const TProcessOptions &Options,
                                       int Dpi) {
  Prefix = std::string(TAMBOREL_WINE_PREFIXES) + "/" TAMBOREL_WINE_PREFIX_KIND "-" + std::to_string(Dpi);
  Display = Options.Display;
  return RunUnderWine(Executable, {}, Options);
}

std::optional<TTamborelWindow> WaitForProgramWindow(TXSession &Session, TDuration Timeout,
                                                    const std::function<bool()> &GiveUp) {
  const auto Deadline = TClock::now() + Timeout;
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
      std::chrono::duration_cast<TDuration>(Deadline - TClock::now()), 100ms);
  return Found;
}

bool ProgramUnderWine() { return true; }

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
