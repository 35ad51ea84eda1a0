// The servers the behaviour tests run on natively: the X11 program on a bare
// Xvfb, on Xvfb under a window manager of each family (Openbox, IceWM,
// KWin on X) and on XWayland in KWin's session, the Wayland program under
// KWin at the scales desktops offer, under sway (integer scales only),
// under weston (no input on its headless output) and in GNOME's session at
// its whole scales, and at its fractional ones where it shows the buffer 1:1.

#include "BehaviourTest.h"
#include "GnomeSession.h"
#include "KWinSession.h"
#include "PrivateFolder.h"
#include "SwaySession.h"
#include "WestonSession.h"
#include "XvfbSession.h"

#include <cstdlib>

namespace {

// Variant on Server, with More in its environment.
std::unique_ptr<TProcess> StartWaylandProgram(TDisplayServer &Server, int, TVariant Variant,
                                              const std::vector<std::string> &More) {
  TProcessOptions Options;
  Options.Environment = Server.Environment();
  Options.Environment.insert(Options.Environment.end(), More.begin(), More.end());
  return std::make_unique<TProcess>(Variant == TVariant::FailingTimer ? TAMBOREL_FAILTIMER_WAYLAND_EXECUTABLE
                                                                       : TAMBOREL_WAYLAND_EXECUTABLE,
                                    std::vector<std::string>{}, Options);
}

// Xvfb at Dpi, bare or under Manager.
TServerCase Xvfb(int Dpi, const std::optional<TXWindowManager> &Manager = {}, const std::string &QuickClicksLost = {}) {
  // A window manager places the box where it likes, over the form's
  // buttons too (tests/x11/reliability's TTimerFailure moves it away first).
  const std::string BoxPlaced = Manager ? Manager->Name + " places the error box, which may cover the buttons the "
                                                          "click meant for the form aims at"
                                        : "";
  const std::string AtDpi = Dpi == 96 ? "" : "At" + std::to_string(Dpi) + "Dpi";
  return {.Name = "Xvfb" + AtDpi + (Manager ? "Under" + Manager->Name : ""),
          .Dpi = Dpi,
          .StartServer =
              [Dpi, Manager](TDuration Timeout) {
                TXServerOptions Options;
                Options.Dpi = Dpi;
                Options.StartTimeout = Timeout;
                return std::make_unique<TXvfbSession>(Options, Manager);
              },
          .StartProgram = StartXProgram,
          .QuickClicksLost = QuickClicksLost,
          .ErrorBoxUnchecked = BoxPlaced};
}

TServerCase KWin(double Scale, const std::string &Name, bool XWayland = false) {
  return {.Name = Name,
          .Dpi = static_cast<int>(96 * Scale),
          .StartServer =
              [Scale, XWayland](TDuration Timeout) {
                TKWinSessionOptions Options;
                Options.Scale = Scale;
                Options.XWayland = XWayland;
                Options.StartTimeout = Timeout;
                return std::make_unique<TKWinSession>(Options);
              },
          .StartProgram = XWayland ? StartXProgram : StartWaylandProgram,
          // The X program hears a finger as Xwayland's pointer: Xwayland 22
          // (Debian 12) never tells it that a finger moved, and 24 (Debian
          // 13) loses a slide off a button and back on in some runs. What
          // the program itself does with a moving finger is the native
          // window's test.
          .TouchMovesLost = XWayland ? "Xwayland does not follow a finger's moves for an X program reliably: a touch "
                                       "that slides off its button and back may press nothing, one that ends off it "
                                       "may still press it"
                                     : ""};
}

// A folder with libdecor's cairo plugin alone, for the program in GNOME's
// session and under weston: where both are installed libdecor takes the GTK
// one, whose title bar blends into the client area's top row at 1.25, and
// which brings GTK's own accessibility (ATK) into the program
// (tests/wayland/GnomeTest.cpp and FrameTest.cpp check each plugin's frame).
const std::filesystem::path &CairoPluginOnly() {
  static const TPrivateFolder Folder("tamborel-cairo");
  static const bool Linked = [] {
    std::filesystem::create_symlink(std::filesystem::path(TAMBOREL_LIBDECOR_PLUGINS) / "libdecor-cairo.so",
                                    Folder.Path() / "libdecor-cairo.so");
    return true;
  }();
  (void)Linked;
  return Folder.Path();
}

std::unique_ptr<TProcess> StartUnderCairoFrame(TDisplayServer &Server, int Dpi, TVariant Variant,
                                               std::vector<std::string> More) {
  More.push_back("LIBDECOR_PLUGIN_DIR=" + CairoPluginOnly().string());
  return StartWaylandProgram(Server, Dpi, Variant, More);
}

TServerCase Gnome(double Scale, const std::string &Name) {
  return {.Name = Name,
          .Dpi = static_cast<int>(96 * Scale),
          .StartServer =
              [Scale](TDuration Timeout) {
                TGnomeSessionOptions Options;
                Options.Scale = Scale;
                Options.StartTimeout = Timeout;
                return std::make_unique<TGnomeSession>(Options);
              },
          .StartProgram = StartUnderCairoFrame,
          .FramedByLibdecor = true};
}

} // namespace

const std::vector<TServerCase> &ServersUnderTest() {
  static const std::vector<TServerCase> Cases = [] {
    std::vector<TServerCase> All{
        Xvfb(96),
        Xvfb(144),
        // Openbox takes the first press of a click itself (to focus and raise)
        // and lets it through after; on a busy machine, one of three clicks
        // sent back to back was seen not to reach the window in most runs.
        Xvfb(96, TXWindowManager{"Openbox", {TAMBOREL_OPENBOX, "--sm-disable"}},
             "Openbox does not pass every one of three clicks sent back to back"),
        Xvfb(96, TXWindowManager{"IceWM", {TAMBOREL_ICEWM}}),
        Xvfb(144, TXWindowManager{"IceWM", {TAMBOREL_ICEWM}}),
        Xvfb(96, TXWindowManager{"KWin", {TAMBOREL_KWIN_X11}, true}),
        KWin(1, "XWaylandInKWin", true),
        KWin(1, "KWinAtScale100"),
        KWin(1.25, "KWinAtScale125"),
        KWin(1.5, "KWinAtScale150"),
        KWin(2, "KWinAtScale200"),
        {.Name = "SwayAtScale200",
         .Dpi = 192,
         .StartServer = [](TDuration Timeout) { return std::make_unique<TSwaySession>(2, Timeout); },
         .StartProgram = StartWaylandProgram},
        {.Name = "Weston",
         .StartServer = [](TDuration Timeout) { return std::make_unique<TWestonSession>(1, Timeout); },
         .StartProgram = StartUnderCairoFrame,
         .FramedByLibdecor = true},
        Gnome(1, "GnomeAtScale100"),
        Gnome(2, "GnomeAtScale200"),
    };
    // GNOME 44 and later tell the program a fractional scale, and show its
    // buffer 1:1 at one that divides the monitor.
    if (GnomeShellVersion() >= 44) {
      All.push_back(Gnome(1.25, "GnomeAtScale125"));
      All.push_back(Gnome(1.5, "GnomeAtScale150"));
    }
    return All;
  }();
  return Cases;
}
