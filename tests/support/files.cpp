/*
 * Gives tests scratch folders and whole-file input and output in binary mode, plus two ways to
 * look into a folder: by its entries, and by the descriptors this process holds open. A TempFolder
 * makes its folder in the constructor, and its write methods go through the free writeFile
 * functions. Failures surface differently: the TempFolder constructor and folderEntries raise,
 * while grabFolder, the reads and namelessFilesIn do not report them.
 */
#include "tests/support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace varnexa::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& Prefix) {
  // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string;
  // afterwards it holds the real path.
  std::string pattern = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder " + pattern);
  fPath = pattern;
}

std::string grabFolder(const std::string& Name) {
  const fs::path folder = fs::temp_directory_path() / Name;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder.string();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  fs::remove_all(fPath, ignored);
}

std::string TempFolder::write(const std::string& Name, const Bytes& Content) const {
  const std::string file = path(Name);
  writeFile(file, Content);
  return file;
}

std::string TempFolder::write(const std::string& Name, const std::string& Content) const {
  const std::string file = path(Name);
  writeFile(file, Content);
  return file;
}

bool writeFile(const std::string& File, const Bytes& Content) {
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Content.data()), static_cast<std::streamsize>(Content.size()));
  return static_cast<bool>(out);
}

bool writeFile(const std::string& File, const std::string& Content) {
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  return static_cast<bool>(out);
}

Bytes readFile(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  // A file that did not open yields the end iterator at once, hence the empty result.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> folderEntries(const std::string& Folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> namelessFilesIn(const std::string& Folder) {
  std::error_code error;
  // The descriptor links show resolved paths, so Folder is resolved too. The trailing slash keeps
  // "/tmp/ab" from matching "/tmp/a".
  const std::string folder = fs::canonical(Folder, error).string() + "/";
  std::set<std::string> files;
  if (error) return files;
  static constexpr std::string_view kRemoved = " (deleted)";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(folder) || !target.ends_with(kRemoved)) continue;
    // Directly in Folder, not in a folder under it.
    const std::string name = target.substr(folder.size(), target.size() - folder.size() - kRemoved.size());
    // With folder "/tmp/a/", the target "/tmp/a/x (deleted)" leaves "x" and is kept, while
    // "/tmp/a/b/x (deleted)" leaves "b/x" and is not. The set receives the whole target, suffix
    // included.
    if (name.find('/') == std::string::npos) files.insert(target);
  }
  return files;
}

}  // namespace varnexa::testing
