#include "platform/rtl/save_file_stream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace {

// Tries before giving up on finding a free name; with 36^6 names a clash
// means someone is filling the folder on purpose.
constexpr int kNameAttempts = 100;

std::string folderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return std::string();
  return fileName.substr(0, slash + 1);
}

// Absolute but not normalised: "link/.." must go where the system takes it.
std::string absoluteName(const std::string& fileName) {
  if (fileName.empty() || fileName.front() == '/') return fileName;
  std::error_code error;
  const auto path = std::filesystem::absolute(fileName, error);
  return error ? fileName : path.string();
}

std::string randomSuffix() {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  // getrandom does not fail for so few bytes once the pool is ready; a short
  // answer just repeats a name, which O_EXCL catches.
  (void)::getrandom(bytes, sizeof bytes, 0);
  std::string suffix;
  for (const unsigned char b : bytes) suffix += kDigits[b % (sizeof kDigits - 1)];
  return suffix;
}

[[noreturn]] void raiseCreateError(const std::string& fileName, int code) {
  throw EFCreateError("Cannot create file \"" + fileName + "\". " + SysErrorMessage(code));
}

// A new file beside FileName under a hidden random name, created so that
// nothing already there, a symbolic link included, is ever opened; its name
// in Name.
int createNamed(const std::string& fileName, uint32_t rights, std::string& name) {
  const std::string folder = folderOf(fileName);
  const std::string base = fileName.substr(folder.size());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = folder + "." + base + "." + randomSuffix();
    int fd = -1;
    do {
      // O_NOFOLLOW on top of O_EXCL: the new name never resolves through a
      // link, whatever the file system makes of O_EXCL.
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(rights & 07777));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    if (errno != EEXIST) raiseCreateError(fileName, errno);
  }
  raiseCreateError(fileName, EEXIST);
}

// Gives the unnamed file open as fd a hidden random name beside FileName;
// the name in Name, or an errno.
int nameUnnamed(int fd, const std::string& fileName, std::string& name) {
  const std::string folder = folderOf(fileName);
  const std::string base = fileName.substr(folder.size());
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = folder + "." + base + "." + randomSuffix();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) {
      name.clear();
      return errno;
    }
  }
  name.clear();
  return EEXIST;
}

void syncFolder(const std::string& folder) {
  // The rename lives in the folder's entries; without this a crash right
  // after Commit could bring the old name back. Best effort: some file
  // systems do not let a folder be synced.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

TSaveFileStream::TSaveFileStream(const std::string& AFileName, uint32_t Rights)
    : THandleStream(-1), fFileName(absoluteName(AFileName)) {
  if (fFileName.empty() || fFileName.back() == '/') raiseCreateError(fFileName, fFileName.empty() ? ENOENT : EISDIR);

  // The file replaced keeps its permission bits; a link is followed here so
  // that saving over a link to a private file does not make a public one.
  struct stat existing {};
  const bool exists = ::stat(fFileName.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) raiseCreateError(fFileName, EISDIR);
  // A file its owner protected from writing is not replaced behind its back,
  // just as opening it for writing would fail.
  if (exists && ::faccessat(AT_FDCWD, fFileName.c_str(), W_OK, AT_EACCESS) != 0) raiseCreateError(fFileName, errno);

  const std::string folder = folderOf(fFileName);
  int fd = -1;
  std::string name;
  // Where the system can, the new file has no name at all until Commit: a
  // save killed on the way leaves nothing behind in the folder. Elsewhere
  // (file systems without unnamed files, no /proc to name one through) it
  // gets a hidden random name from the start.
  if (::access("/proc/self/fd", X_OK) == 0) {
    do {
      fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC,
                  static_cast<mode_t>(Rights & 07777));
    } while (fd < 0 && errno == EINTR);
    // ENOENT here is a missing folder, which the named file reports as well.
  }
  if (fd < 0) fd = createNamed(fFileName, Rights, name);

  // A new file takes Rights through the umask (and a folder's default ACL)
  // as open applied them. A replaced file's set-user and set-group bits are
  // not passed on: the new file belongs to whoever saves it.
  if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0) {
    const int code = errno;
    if (!name.empty()) ::unlink(name.c_str());
    ::close(fd);
    raiseCreateError(fFileName, code);
  }
  fHandle = fd;
  fTemporaryName = name;
}

TSaveFileStream::~TSaveFileStream() { Discard(); }

void TSaveFileStream::Discard() noexcept {
  if (fHandle < 0) return;
  if (!fTemporaryName.empty()) ::unlink(fTemporaryName.c_str());
  ::close(fHandle);
  fHandle = -1;
  fTemporaryName.clear();
}

void TSaveFileStream::Commit() {
  if (fHandle < 0) return;
  int code = 0;
  while (::fsync(fHandle) != 0) {
    if (errno == EINTR) continue;
    code = errno;
    break;
  }
  // An unnamed file gets its name now, just before it takes FileName's
  // place; it can only be named while it is open.
  if (code == 0 && fTemporaryName.empty()) code = nameUnnamed(fHandle, fFileName, fTemporaryName);
  // close reports delayed write errors on some network file systems.
  const int closed = ::close(fHandle);
  if (code == 0 && closed != 0 && errno != EINTR) code = errno;
  fHandle = -1;
  if (code != 0) {
    if (!fTemporaryName.empty()) ::unlink(fTemporaryName.c_str());
    fTemporaryName.clear();
    throw EWriteError("Cannot write file \"" + fFileName + "\". " + SysErrorMessage(code));
  }
  if (::rename(fTemporaryName.c_str(), fFileName.c_str()) != 0) {
    code = errno;
    ::unlink(fTemporaryName.c_str());
    fTemporaryName.clear();
    raiseCreateError(fFileName, code);
  }
  fTemporaryName.clear();
  fCommitted = true;
  syncFolder(folderOf(fFileName));
}

}  // namespace varnexa
