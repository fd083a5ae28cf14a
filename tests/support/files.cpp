#include "tests/support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnexa::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& Prefix) {
  std::string pattern = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder " + pattern);
  fPath = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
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

}  // namespace varnexa::testing
