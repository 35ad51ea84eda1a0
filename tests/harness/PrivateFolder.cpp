/*
 * Makes uniquely named folders under the system's temporary directory and removes them with their
 * contents, clearing the path so that a second removal does nothing.
 */
#include "PrivateFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

std::filesystem::path MakePrivateFolder(const std::string &Prefix) {
  std::string Template = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  // mkdtemp writes the name it chose over the X's in Template itself.
  if (!mkdtemp(Template.data()))
    throw std::runtime_error("cannot make a folder " + Template + ": " + std::strerror(errno));
  return Template;
}

void RemoveFolder(std::filesystem::path &Folder) {
  if (Folder.empty())
    return;
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
  Folder.clear();
}

TPrivateFolder::~TPrivateFolder() { RemoveFolder(Folder); }
