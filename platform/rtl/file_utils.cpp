/*
 * Takes path names apart as text and wraps the system calls for files, folders, error messages and
 * the environment. The name functions look for the last delimiter and, for extensions, the last
 * dot after it, without asking whether the file exists. Functions that test, create, delete or
 * rename copy the view into a string and refuse an embedded NUL, where the C call would stop and
 * act on a shorter name. They report failure as false, whereas GetCurrentDir raises EOSError.
 */
#include "platform/rtl/file_utils.h"

#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

std::size_t lastDelimiter(std::string_view path) noexcept { return path.rfind(PathDelim); }

// Position of the extension's dot, or npos.
std::size_t extensionDot(std::string_view fileName) noexcept {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = lastDelimiter(fileName);
  // A dot before the last delimiter belongs to a folder: "/a.b/c" has no extension. A leading dot
  // does count, so ".profile" is all extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
  return dot;
}

bool statPath(std::string_view path, struct stat& info) {
  if (path.empty()) return false;
  const std::string p(path);
  if (p.find('\0') != std::string::npos) return false;
  return ::stat(p.c_str(), &info) == 0;
}

// strerror_r comes in two shapes; both are handled so the code builds with
// either C library flavour.
[[maybe_unused]] std::string errorText(char* result, const char*) { return result ? result : ""; }
// Overload resolution on strerror_r's return type picks the helper: a char pointer from the GNU
// form, an int status from the POSIX form. The other one stays uncalled, hence maybe_unused.
[[maybe_unused]] std::string errorText(int status, const char* buffer) {
  return status == 0 ? std::string(buffer) : std::string();
}

}  // namespace

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != PathDelim) out += PathDelim;
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  if (!path.empty() && path.back() == PathDelim) path.remove_suffix(1);
  return std::string(path);
}

std::string ExtractFilePath(std::string_view fileName) {
  const std::size_t slash = lastDelimiter(fileName);
  return slash == std::string_view::npos ? std::string() : std::string(fileName.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  const std::size_t slash = lastDelimiter(fileName);
  if (slash == std::string_view::npos) return {};
  // Cutting at position 0 would give an empty string, which reads as no folder at all; "/etc" must
  // give "/".
  if (slash == 0) return std::string(1, PathDelim);
  return std::string(fileName.substr(0, slash));
}

std::string ExtractFileName(std::string_view fileName) {
  const std::size_t slash = lastDelimiter(fileName);
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  const std::size_t dot = extensionDot(fileName);
  return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  const std::size_t dot = extensionDot(fileName);
  std::string out(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
  out += extension;
  return out;
}

bool FileExists(std::string_view fileName) {
  struct stat info {};
  return statPath(fileName, info) && S_ISREG(info.st_mode);
}

bool DirectoryExists(std::string_view directory) {
  struct stat info {};
  return statPath(directory, info) && S_ISDIR(info.st_mode);
}

bool ForceDirectories(std::string_view directory) {
  std::string dir = ExcludeTrailingPathDelimiter(directory);
  // Both "" and "/" are empty once the delimiter is removed, and only the root counts as existing.
  if (dir.empty()) return directory == "/";
  if (dir.find('\0') != std::string::npos) return false;
  if (DirectoryExists(dir)) return true;
  const std::string parent = ExtractFileDir(dir);
  // Parents are made first: for "a/b/c" with only "a" present, the recursion makes "a/b" before
  // the mkdir below makes "c". An empty parent means the working folder, and the comparison with
  // dir stops the recursion at the root.
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  // Another process may have made it in the meantime.
  return errno == EEXIST && DirectoryExists(dir);
}

bool DeleteFile(std::string_view fileName) {
  const std::string name(fileName);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat own {};
  // lstat looks at a link itself, so a link to a folder can be removed, and unlink then takes away
  // the link and not its target.
  if (::lstat(name.c_str(), &own) != 0 || S_ISDIR(own.st_mode)) return false;
  return ::unlink(name.c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::string from(oldName);
  const std::string to(newName);
  if (from.empty() || to.empty() || from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
    return false;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes mean that the kernel or file system lacks the flag. Other errors, such as
  // EEXIST for a taken name, are final and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // File systems without the atomic form: check, then rename.
  struct stat info {};
  // lstat also finds a link whose target is gone, so such a name counts as taken. errno is set to
  // match what the atomic form reports.
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string ExpandFileName(std::string_view fileName) {
  if (fileName.empty()) return {};
  std::error_code error;
  const auto path = std::filesystem::absolute(std::filesystem::path(fileName), error);
  // Links are not followed when ".." is removed: "/a/link/../b" becomes "/a/b" wherever link
  // points. If the working folder cannot be read, the name comes back unchanged.
  return error ? std::string(fileName) : path.lexically_normal().string();
}

std::string GetCurrentDir() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.c_str());
    // Only ERANGE, a buffer too small, is worth another try. The size doubles from 256 bytes, and
    // the last attempt is made with 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) RaiseLastOSError();
    buffer.resize(buffer.size() * 2);
  }
}

std::string SysErrorMessage(int errorCode) {
  char buffer[256] = {};
  return errorText(strerror_r(errorCode, buffer, sizeof buffer), buffer);
}

// errno is copied into the argument before the message is built, since building it could change
// errno.
void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(int errorCode) {
  throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + SysErrorMessage(errorCode));
}

std::string GetEnvironmentVariable(std::string_view name) {
  const std::string key(name);
  if (key.empty() || key.find('\0') != std::string::npos) return {};
  const char* value = std::getenv(key.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace varnexa
