// Loading libdecor on demand.

#include "Libdecor.h"

#include "Display.h"
#include "platform/atspi/LinuxAccessibility.h"
#include "platform/fontconfig/FontLoader.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

TLibdecor Loaded;

void ContextError(libdecor *, libdecor_error, const char *Message) {
  // Called from inside libdecor: the window that waits for it throws.
  Loaded.Error = Message ? Message : "libdecor failed";
}

libdecor_interface ContextInterface = [] {
  libdecor_interface L{};
  L.error = ContextError;
  return L;
}();

// libdecor's plugins ask the session bus for the desktop's settings (the
// cursor's theme and size, the colour scheme) as they start, and wait for
// the answers: a bus that took our connection and never answered would hold
// the window back for as long as each of their calls waits. For the program
// that bus is not there, so for them the session bus is an address no one
// listens on, which they find at once, and they go on with their defaults.
// The variable is written while no other thread of ours reads the
// environment: the font loader's has ended.
void KeepPluginOffAnUnansweredBus() {
  if (!SessionBusUnanswered())
    return;
  WaitForFonts();
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
}

// The library and a context on the connection; nullptr when the library or
// one of its functions is missing, or it makes no context. The library stays
// loaded to the end: its plugin's objects live as long as the context.
TLibdecor *Load() {
  void *Library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!Library)
    return nullptr;
  bool Complete = true;
#define TAMBOREL_LIBDECOR_FUNCTION(Name)                                                                     \
  Loaded.Name = reinterpret_cast<decltype(Loaded.Name)>(dlsym(Library, #Name));                             \
  Complete = Complete && Loaded.Name;
#include "LibdecorFunctions.h"
#undef TAMBOREL_LIBDECOR_FUNCTION
  if (!Complete)
    return nullptr;
  KeepPluginOffAnUnansweredBus();
  Loaded.Context = Loaded.libdecor_new(Wayland()->Display, &ContextInterface);
  if (!Loaded.Context)
    return nullptr;
  // libdecor binds its globals (and picks its plugin) on a round trip of its
  // own; frames made before it has answered are set up only later.
  wl_display_roundtrip(Wayland()->Display);
  return &Loaded;
}

} // namespace

TLibdecor *Libdecor() {
  static TLibdecor *const Once = Load();
  return Once;
}
