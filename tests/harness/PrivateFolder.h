#pragma once
// A folder of the caller's own under the temporary folder (TMPDIR): mode
// 0700, as a runtime folder must be, with a name no other process has.

#include <filesystem>
#include <string>

// Makes <temporary folder>/<Prefix>-XXXXXX; throws when it cannot.
std::filesystem::path MakePrivateFolder(const std::string &Prefix);
// Removes the folder Folder names, with everything in it, if it names one,
// and empties Folder.
void RemoveFolder(std::filesystem::path &Folder);

// The same, removed with everything in it when this goes.
class TPrivateFolder {
public:
  explicit TPrivateFolder(const std::string &Prefix) : Folder(MakePrivateFolder(Prefix)) {}
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder &) = delete;
  TPrivateFolder &operator=(const TPrivateFolder &) = delete;

  const std::filesystem::path &Path() const { return Folder; }
  operator const std::filesystem::path &() const { return Folder; }

private:
  std::filesystem::path Folder;
};
