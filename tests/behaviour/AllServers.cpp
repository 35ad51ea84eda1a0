// The servers the behaviour tests run on natively: the X11 program on a bare
// Xvfb, on Xvfb under a window manager of each family (Openbox, IceWM,
// KWin on X) and on XWayland in KWin's session, the Wayland program under KWin at
// the scales desktops offer, under sway (integer scales only) and under
// weston (no input on its headless output).

#include "BehaviourTest.h"
#include "KWinSession.h"
#include "SwaySession.h"
#include "WestonSession.h"
#include "XvfbSession.h"

namespace {

std::unique_ptr<TProcess> StartWaylandProgram(TDisplayServer &Server, int) {
  TProcessOptions Options;
  Options.Environment = Server.Environment();
  return std::make_unique<TProcess>(TAMBOREL_WAYLAND_EXECUTABLE, std::vector<std::string>{}, Options);
}

TServerCase XvfbUnder(const TXWindowManager &Manager) {
  return {"XvfbUnder" + Manager.Name, 96,
          [Manager](TDuration Timeout) {
            TXServerOptions Options;
            Options.StartTimeout = Timeout;
            return std::make_unique<TXvfbSession>(Options, Manager);
          },
          StartXProgram};
}

TServerCase KWinAt(double Scale, const std::string &Name) {
  return {"KWinAtScale" + Name, static_cast<int>(96 * Scale),
          [Scale](TDuration Timeout) {
            TKWinSessionOptions Options;
            Options.Scale = Scale;
            Options.StartTimeout = Timeout;
            return std::make_unique<TKWinSession>(Options);
          },
          StartWaylandProgram};
}

} // namespace

const std::vector<TServerCase> &ServersUnderTest() {
  static const std::vector<TServerCase> Cases{
      {"Xvfb", 96,
       [](TDuration Timeout) {
         TXServerOptions Options;
         Options.StartTimeout = Timeout;
         return std::make_unique<TXvfbSession>(Options);
       },
       StartXProgram},
      XvfbUnder({"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}}),
      XvfbUnder({"IceWM", {TAMBOREL_ICEWM}}),
      XvfbUnder({"KWin", {TAMBOREL_KWIN_X11}, true}),
      {"XWaylandInKWin", 96,
       [](TDuration Timeout) {
         TKWinSessionOptions Options;
         Options.XWayland = true;
         Options.StartTimeout = Timeout;
         return std::make_unique<TKWinSession>(Options);
       },
       StartXProgram},
      KWinAt(1, "100"),
      KWinAt(1.25, "125"),
      KWinAt(1.5, "150"),
      KWinAt(2, "200"),
      {"SwayAtScale200", 192, [](TDuration Timeout) { return std::make_unique<TSwaySession>(2, Timeout); },
       StartWaylandProgram},
      {"Weston", 96, [](TDuration Timeout) { return std::make_unique<TWestonSession>(1, Timeout); },
       StartWaylandProgram},
  };
  return Cases;
}
