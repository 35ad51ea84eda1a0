/*
 * Resolves every listed libdbus function at run time into one table, which is handed out complete
 * or not at all.
 */
#include "LibDBus.h"

#include <dlfcn.h>

namespace {

// Its soname: the library's interface as every release since 1.0 keeps it.
constexpr const char *LibraryName = "libdbus-1.so.3";

const TLibDBus *Load() {
  void *Library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!Library)
    return nullptr;
  // On success the library is never closed, since these pointers need it mapped for as long as the
  // program runs.
  static TLibDBus Functions;
  bool All = true;
#define TAMBOREL_LIBDBUS_LOOK_UP(Name)                                                                           \
  Functions.Name = reinterpret_cast<decltype(&::Name)>(dlsym(Library, #Name));                                  \
  All = All && Functions.Name;
  TAMBOREL_LIBDBUS_FUNCTIONS(TAMBOREL_LIBDBUS_LOOK_UP)
#undef TAMBOREL_LIBDBUS_LOOK_UP
  if (All)
    return &Functions;
  dlclose(Library);
  return nullptr;
}

} // namespace

const TLibDBus *LibDBus() {
  static const TLibDBus *const Loaded = Load();
  return Loaded;
}
