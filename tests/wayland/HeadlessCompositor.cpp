/*
 * Makes a private temporary folder for a session and later ends the session's process group,
 * removing the folder last because its processes may still use it.
 */
#include "HeadlessCompositor.h"

#include <signal.h>
#include <stdlib.h>

#include <stdexcept>

std::filesystem::path NewRuntimeFolder(const std::string &Prefix) {
  std::string Template = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  if (!mkdtemp(Template.data()))
    throw std::runtime_error("cannot make a runtime folder");
  return Template;
}

void EndSession(TProcess &Group, const std::filesystem::path &Folder) {
  kill(-Group.Pid(), SIGTERM);
  if (!Group.WaitForExit(10s))
    kill(-Group.Pid(), SIGKILL);
  Group.Stop(SIGKILL);
  // Catches members of the group that outlived its leader.
  kill(-Group.Pid(), SIGKILL);
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}
