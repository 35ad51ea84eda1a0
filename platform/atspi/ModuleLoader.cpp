/*
 * Resolves the running program's real path through /proc/self/exe, turns it into candidate paths,
 * and loads the first one that is a regular file. A candidate that exists but fails to load ends
 * the search with an Exception; later candidates aren't tried.
 */
#include "ModuleLoader.h"

#include "platform/Exception.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {
constexpr const char *ModuleName = "tamborel-atspi.so";
}

std::vector<std::string> AccessibilityModulePaths(const std::string &ExecutablePath) {
  const std::filesystem::path Folder = std::filesystem::path(ExecutablePath).parent_path();
  // When the link can't be read the path is empty, so no candidate comes back and the caller ends
  // in its "Can't find" exception.
  if (Folder.empty() || !Folder.is_absolute())
    return {};
  return {(Folder / ModuleName).string(),
          (Folder / TAMBOREL_MODULE_FROM_BIN / ModuleName).lexically_normal().string()};
}

TStartAccessibility *LoadAccessibilityModule() {
  std::error_code Error;
  const std::string Self = std::filesystem::read_symlink("/proc/self/exe", Error).string();
  for (const std::string &Path : AccessibilityModulePaths(Self)) {
    if (!std::filesystem::is_regular_file(Path, Error))
      continue;
    // RTLD_NOW resolves every function here, so a missing one fails the load instead of a later
    // call.
    void *Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Module) {
      const char *Why = dlerror();
      throw Exception(std::string("Can't load the accessibility module: ") + (Why ? Why : Path));
    }
    if (void *Start = dlsym(Module, StartAccessibilitySymbol))
      return reinterpret_cast<TStartAccessibility *>(Start);
    throw Exception("Can't load the accessibility module: " + Path + " has no entry point");
  }
  throw Exception(std::string("Can't find the accessibility module ") + ModuleName);
}
