// Loading libdecor on demand.

#include "Libdecor.h"

#include "Display.h"

#include <dlfcn.h>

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
