/*
 * Opens files under share rules that plain open calls do not enforce, and moves bytes through the
 * resulting descriptors. openFileByMode decodes the mode word, opens the file, checks the new
 * claim against a process-wide table, takes an flock for some claims, and only then empties a file
 * opened for creation. closeFileByMode withdraws the claim, so a descriptor from openFileByMode
 * must be closed through it, or later opens are still checked against it. TFileStream ties the
 * pair to an object's lifetime, while THandleStream's calls work on the bare descriptor.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// One read or write system call moves at most this much; Linux caps a single
// transfer a little below 2 GiB anyway.
constexpr int64_t kMaxTransfer = int64_t{1} << 30;

std::string errnoText(int code) {
  char buffer[256];
  // The GNU strerror_r returns its text, which may not be the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

constexpr const char* kSharingViolation = "The file is in use by another stream or process.";

// --- Share-mode registry ----------------------------------------------------

struct FileKey {
  // Device and inode identify the file itself, so different paths or hard links to one file meet
  // in the same list of claims.
  dev_t device;
  ino_t inode;
  friend auto operator<=>(const FileKey&, const FileKey&) = default;
};

struct Claim {
  int fd;
  bool read;
  bool write;
  bool shareRead;
  bool shareWrite;
};

// The mutex guards both maps, which change together. Closing knows only the descriptor, so keyOfFd
// leads back to the file whose list holds the claim. A file whose last claim goes loses its entry
// in claims.
struct ShareRegistry {
  std::mutex mutex;
  std::map<FileKey, std::vector<Claim>> claims;
  std::unordered_map<int, FileKey> keyOfFd;
};

ShareRegistry& registry() {
  // Never destroyed: streams may close during static destruction.
  static auto* instance = new ShareRegistry;
  return *instance;
}

// The test runs both ways: each side's access must be allowed by the other's sharing. Two readers
// that deny writing pass all four terms, but a writer arriving after such a reader is refused by
// the second term, however much the writer itself shares.
bool conflicts(const Claim& earlier, const Claim& wanted) {
  return (wanted.read && !earlier.shareRead) || (wanted.write && !earlier.shareWrite) ||
         (earlier.read && !wanted.shareRead) || (earlier.write && !wanted.shareWrite);
}

struct ParsedMode {
  bool create;
  bool read;
  bool write;
  bool shareRead;
  bool shareWrite;
};

bool parseMode(uint16_t mode, ParsedMode& out) {
  const uint16_t high = mode & 0xFF00;
  if (high != 0 && high != fmCreate) return false;
  out.create = high == fmCreate;
  uint16_t share = mode & 0x00F0;
  if (out.create) {
    // The access bits mean nothing when creating; an all-ones low byte is
    // the older spelling of fmCreate and opens exclusively.
    out.read = out.write = true;
    if ((mode & 0x00FF) == 0x00FF) share = fmShareExclusive;
  } else {
    switch (mode & 0x000F) {
      case fmOpenRead: out.read = true; out.write = false; break;
      case fmOpenWrite: out.read = false; out.write = true; break;
      case fmOpenReadWrite: out.read = out.write = true; break;
      default: return false;
    }
  }
  switch (share) {
    // Compatibility mode gives the same result as exclusive: no other claim may read or write.
    case fmShareCompat:
    case fmShareExclusive: out.shareRead = out.shareWrite = false; break;
    case fmShareDenyWrite: out.shareRead = true; out.shareWrite = false; break;
    case fmShareDenyRead: out.shareRead = false; out.shareWrite = true; break;
    case fmShareDenyNone: out.shareRead = out.shareWrite = true; break;
    default: return false;
  }
  return true;
}

[[noreturn]] void raiseOpenError(bool create, const std::string& fileName, const std::string& reason) {
  if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
}

// close can set errno itself, so the value left by the earlier call is put back.
void closeRetainingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

int openFileByMode(const std::string& FileName, uint16_t Mode, uint32_t Rights) {
  ParsedMode mode{};
  // The raw mode decides the exception type because parseMode can fail before it has set create.
  if (!parseMode(Mode, mode)) raiseOpenError((Mode & fmCreate) == fmCreate, FileName, "Invalid file mode.");

  // Without close-on-exec a program started by this process would inherit the descriptor and keep
  // its flock alive after the stream is closed.
  int flags = O_CLOEXEC;
  if (mode.create)
    // No O_TRUNC: the file is emptied only once the share check has passed.
    flags |= O_RDWR | O_CREAT;
  else
    flags |= mode.read && mode.write ? O_RDWR : (mode.write ? O_WRONLY : O_RDONLY);

  int fd = -1;
  do {
    // Rights matter only when the call makes a new file, and the process umask still removes bits
    // from them.
    fd = ::open(FileName.c_str(), flags, static_cast<mode_t>(Rights & 07777));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseOpenError(mode.create, FileName, errnoText(errno));

  struct stat info {};
  // Asking the descriptor instead of the name gives the identity of the file really opened, even
  // if the name has since been moved to another file.
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    closeRetainingErrno(fd);
    raiseOpenError(mode.create, FileName, errnoText(code));
  }
  // Opening a folder read-only succeeds on Linux, so folders have to be turned away here.
  if (S_ISDIR(info.st_mode)) {
    closeRetainingErrno(fd);
    raiseOpenError(mode.create, FileName, errnoText(EISDIR));
  }

  const Claim claim{fd, mode.read, mode.write, mode.shareRead, mode.shareWrite};
  const FileKey key{info.st_dev, info.st_ino};
  ShareRegistry& reg = registry();
  {
    // The lock is held from the check until the claim is recorded; otherwise two threads could
    // both pass the check with conflicting claims. LOCK_NB keeps flock from waiting while the
    // mutex is held.
    std::lock_guard lock(reg.mutex);
    // Indexing creates an empty list for a file not seen before, which is why the refusal paths
    // below erase the entry again.
    auto& claims = reg.claims[key];
    const bool refused =
        std::any_of(claims.begin(), claims.end(), [&](const Claim& earlier) { return conflicts(earlier, claim); });
    if (!refused) {
      // Other processes of the pack see the two strongest claims: an
      // exclusive writer, and a reader that denies writing.
      int lockKind = 0;
      if (mode.write && !mode.shareRead && !mode.shareWrite)
        lockKind = LOCK_EX;
      else if (!mode.write && !mode.shareWrite)
        lockKind = LOCK_SH;
      // File systems without flock support simply go unlocked.
      if (lockKind != 0 && ::flock(fd, lockKind | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (claims.empty()) reg.claims.erase(key);
        closeRetainingErrno(fd);
        raiseOpenError(mode.create, FileName, kSharingViolation);
      }
      claims.push_back(claim);
      reg.keyOfFd[fd] = key;
    } else {
      if (claims.empty()) reg.claims.erase(key);
      closeRetainingErrno(fd);
      raiseOpenError(mode.create, FileName, kSharingViolation);
    }
  }

  // The claim is already registered here, so a failure must go through closeFileByMode rather than
  // a bare close. errno is saved first because closing may change it.
  if (mode.create && ::ftruncate(fd, 0) != 0) {
    const int code = errno;
    closeFileByMode(fd);
    raiseOpenError(true, FileName, errnoText(code));
  }
  return fd;
}

// The registry entry goes before the descriptor is closed. In the opposite order, another thread
// could open a file, be given the same number and have its new claim erased here. A descriptor
// that was never registered is simply closed.
void closeFileByMode(int Handle) noexcept {
  if (Handle < 0) return;
  ShareRegistry& reg = registry();
  {
    std::lock_guard lock(reg.mutex);
    const auto found = reg.keyOfFd.find(Handle);
    if (found != reg.keyOfFd.end()) {
      auto claims = reg.claims.find(found->second);
      if (claims != reg.claims.end()) {
        std::erase_if(claims->second, [&](const Claim& c) { return c.fd == Handle; });
        if (claims->second.empty()) reg.claims.erase(claims);
      }
      reg.keyOfFd.erase(found);
    }
  }
  ::close(Handle);
}

// ---------------------------------------------------------------------------

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
  if (Buffer == nullptr || Count <= 0 || fHandle < 0) return 0;
  auto* out = static_cast<unsigned char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    // A short transfer is followed by another call until Count is reached, the file ends or an
    // error occurs. A request for 2.5 GiB takes at least three calls. An error after some data
    // shows up only as a smaller result.
    const ssize_t n = ::read(fHandle, out + done, static_cast<std::size_t>(std::min(Count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
  if (Buffer == nullptr || Count <= 0 || fHandle < 0) return 0;
  const auto* in = static_cast<const unsigned char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(fHandle, in + done, static_cast<std::size_t>(std::min(Count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = SEEK_SET;
  switch (Origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    // An unknown origin gives -1, the same result as a failed lseek.
    default: return -1;
  }
  return ::lseek(fHandle, static_cast<off_t>(Offset), whence);
}

void THandleStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  if (::ftruncate(fHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError("Cannot change the stream size. " + errnoText(errno));
  // ftruncate leaves the file position alone, so it is moved to the new end explicitly, whether
  // the file shrank or grew.
  Seek(NewSize, soBeginning);
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode, uint32_t Rights)
    : THandleStream(-1), fFileName(AFileName) {
  // If this throws, the destructor does not run; openFileByMode has by then closed whatever it
  // opened.
  fHandle = openFileByMode(AFileName, Mode, Rights);
}

TFileStream::~TFileStream() { closeFileByMode(fHandle); }

}  // namespace varnexa
