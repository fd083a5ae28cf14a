#pragma once
// Temporary folders and whole-file reads and writes for the tests that put
// files on disk.

#include <set>
#include <string>

#include "tests/support/bytes.h"

namespace varnexa::testing {

// A fresh folder under the system's temporary folder, named from Prefix,
// removed with everything in it when the object goes. Raises
// std::runtime_error when no folder can be made.
class TempFolder {
public:
  explicit TempFolder(const std::string& Prefix = "vxtest");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing delimiter.
  const std::string& path() const { return fPath; }
  // Name inside the folder.
  std::string path(const std::string& Name) const { return fPath + "/" + Name; }
  // Writes Content to Name inside the folder; its path.
  std::string write(const std::string& Name, const Bytes& Content) const;
  std::string write(const std::string& Name, const std::string& Content) const;

private:
  std::string fPath;
};

// Replaces File by Content; false when it could not be written whole.
bool writeFile(const std::string& File, const Bytes& Content);
bool writeFile(const std::string& File, const std::string& Content);
// The bytes or the text of File; empty when it cannot be read.
Bytes readFile(const std::string& File);
std::string readText(const std::string& File);
// The names of what Folder holds (files and folders, hidden ones too).
std::set<std::string> folderEntries(const std::string& Folder);
// The files in Folder that this process holds open and that have no name
// there (removed, or made without one): what the descriptors lead to.
std::set<std::string> namelessFilesIn(const std::string& Folder);
// The folder under the system's temporary folder where the tests leave the
// pictures they grab for a person to look at, made when missing; its path
// without a trailing delimiter. Kept after the test, unlike a TempFolder.
std::string grabFolder(const std::string& Name);

}  // namespace varnexa::testing
