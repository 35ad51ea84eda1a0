// The Linux build, started straight on the test's X server. With no window
// manager there, its top-level window is its client area.

#include "ProgramUnderTest.h"

std::unique_ptr<TProcess> StartProgram(const std::string &Executable, const TProcessOptions &Options,
                                       int) {
  return std::make_unique<TProcess>(Executable, std::vector<std::string>{}, Options);
}

std::optional<TTamborelWindow> WaitForProgramWindow(TXSession &Session, TDuration Timeout,
                                                    const std::function<bool()> &GiveUp) {
  return WaitForTamborelWindow(Session, Timeout, GiveUp);
}

void RepaintAll(TXSession &Session, const TTamborelWindow &Window, int) {
  Session.DestroyWindow(Session.MapCover(Window.Client, 0x00FF00));
}

bool ProgramUnderWine() { return false; }

// X keeps nothing of a covered window where no compositing manager runs.
TRect RepaintOnUncovering(const TTamborelWindow &, const TRect &Uncovered) { return Uncovered; }
