#include "foundation/temporary_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

bool temporaryFileStreamSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string absolutePath(const std::string& name) {
  std::error_code error;
  const auto path = std::filesystem::absolute(name, error);
  return error ? name : path.string();
}

// O_EXCL makes creation and the claim on the name one step, so an existing
// file (or a link planted at the name) is never opened, let alone emptied.
// The descriptor kept is then reopened through the run-time layer so the
// file takes part in its share checks; both must be the same file.
int createScratchFile(const std::string& name, const std::string& path) {
  auto failure = [&] { return EInOutError("Unable to create " + name); };
  if (name.empty()) throw failure();

  int created = -1;
  do {
    created = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (created < 0 && errno == EINTR);
  if (created < 0) throw failure();

  struct stat createdInfo {};
  if (::fstat(created, &createdInfo) != 0) {
    ::unlink(path.c_str());
    ::close(created);
    throw failure();
  }

  int shared = -1;
  try {
    shared = openFileByMode(path, fmOpenReadWrite | fmShareExclusive);
  } catch (const Exception&) {
    ::unlink(path.c_str());
    ::close(created);
    throw failure();
  }

  struct stat sharedInfo {};
  const bool same = ::fstat(shared, &sharedInfo) == 0 && temporaryFileStreamSameFile(createdInfo, sharedInfo);
  ::close(created);
  if (!same) {
    // The name was swapped for another file in between; that file is not
    // ours to remove.
    closeFileByMode(shared);
    throw failure();
  }
  return shared;
}

}  // namespace

TVXTemporaryFileStream::TVXTemporaryFileStream(const std::string& FileName)
    : THandleStream(-1), fPath(absolutePath(FileName)) {
  fHandle = createScratchFile(FileName, fPath);
}

TVXTemporaryFileStream::~TVXTemporaryFileStream() {
  if (fHandle < 0) return;
  // Remove the name only while it still denotes our file: if it was renamed
  // or replaced, the file now behind it belongs to someone else.
  struct stat own {};
  struct stat named {};
  if (::fstat(fHandle, &own) == 0 && ::lstat(fPath.c_str(), &named) == 0 && temporaryFileStreamSameFile(own, named))
    ::unlink(fPath.c_str());
  closeFileByMode(fHandle);
  fHandle = -1;
}

}  // namespace varnexa
