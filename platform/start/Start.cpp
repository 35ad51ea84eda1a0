// The program the user starts: it runs the Wayland program in a Wayland
// session whose compositor gives what that program needs, the X11 program
// otherwise. TAMBOREL_BACKEND=x11 or wayland picks one. Both lie beside this
// one, as tamborel.x11 and tamborel.wayland; the one chosen replaces this
// process, so it keeps its id, its arguments and its exit code.

#include <wayland-client.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

struct TGlobals {
  bool Compositor = false, Shm = false, Shell = false;
};

void Global(void *Data, wl_registry *, std::uint32_t, const char *Interface, std::uint32_t) {
  auto &Found = *static_cast<TGlobals *>(Data);
  const std::string_view Name = Interface;
  Found.Compositor |= Name == "wl_compositor";
  Found.Shm |= Name == "wl_shm";
  Found.Shell |= Name == "xdg_wm_base";
}
void GlobalRemove(void *, wl_registry *, std::uint32_t) {}

// Whether a Wayland compositor answers and offers windows: a surface, shared
// memory and the desktop shell.
bool WaylandOffersWindows() {
  wl_display *Display = wl_display_connect(nullptr);
  if (!Display)
    return false;
  TGlobals Found;
  static constexpr wl_registry_listener Listener = [] {
    wl_registry_listener L{};
    L.global = Global;
    L.global_remove = GlobalRemove;
    return L;
  }();
  wl_registry *Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &Listener, &Found);
  const bool Answered = wl_display_roundtrip(Display) >= 0;
  wl_registry_destroy(Registry);
  wl_display_disconnect(Display);
  return Answered && Found.Compositor && Found.Shm && Found.Shell;
}

bool Set(const char *Name) {
  const char *Value = std::getenv(Name);
  return Value && *Value;
}

std::string Backend() {
  if (const char *Forced = std::getenv("TAMBOREL_BACKEND"); Forced && *Forced)
    return Forced;
  const char *Session = std::getenv("XDG_SESSION_TYPE");
  const bool Wayland = Set("WAYLAND_DISPLAY") || (Session && std::strcmp(Session, "wayland") == 0);
  return Wayland && WaylandOffersWindows() ? "wayland" : "x11";
}

} // namespace

int main(int, char **Argv) {
  const std::string Chosen = Backend();
  if (Chosen != "x11" && Chosen != "wayland") {
    std::fprintf(stderr, "tamborel: TAMBOREL_BACKEND is x11 or wayland, not %s\n", Chosen.c_str());
    return EXIT_FAILURE;
  }
  std::error_code Error;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Error);
  const std::string Program = (Self.parent_path() / ("tamborel." + Chosen)).string();
  execv(Program.c_str(), Argv);
  std::fprintf(stderr, "tamborel: cannot start %s: %s\n", Program.c_str(), std::strerror(errno));
  return EXIT_FAILURE;
}
