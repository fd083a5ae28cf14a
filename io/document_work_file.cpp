/*
 * Gives a growing document an unnamed file beside its target, then copies it into place. Callers
 * create the work file, fill it, and hand it back with the byte count to keep. The target can be
 * probed beforehand.
 */
#include "io/document_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa::detail {

namespace {

constexpr int64_t kCopyBlock = 1 << 20;

// Owns its descriptor, unlike THandleStream.
class WorkFileStream final : public THandleStream {
public:
  explicit WorkFileStream(int Handle) : THandleStream(Handle) {}
  ~WorkFileStream() override { ::close(fHandle); }
};

// Keeps the slash: "out/a.ps" gives "out/", "/a.ps" gives "/".
std::string folderOf(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? std::string(".") : FileName.substr(0, slash + 1);
}

[[noreturn]] void raiseWorkFileError(const std::string& FileName, int Code) {
  throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(Code));
}

}  // namespace

std::string checkFileReplaceable(const std::string& FileName) {
  // Never committed; destroyed on return, after its name is copied out.
  TSaveFileStream probe(FileName);
  return probe.FileName();
}

std::unique_ptr<THandleStream> createWorkFile(const std::string& FileName) {
  const std::string folder = folderOf(FileName);
  int handle = -1;
  do {
    handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    // These codes mean O_TMPFILE is unsupported here; others are real failures.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) raiseWorkFileError(FileName, errno);
    // A file system without nameless files: a save stream's new file, whose
    // name goes at once.
    TSaveFileStream named(FileName, 0600);
    // The duplicate keeps the open file alive once named closes its own descriptor.
    handle = ::dup(named.Handle());
    if (handle < 0) raiseWorkFileError(FileName, errno);
  }
  return std::make_unique<WorkFileStream>(handle);
}

void replaceFileWith(const std::string& FileName, TStream& Work, int64_t Size) {
  TSaveFileStream file(FileName);
  Work.SetPosition(0);
  // At least one byte, at most kCopyBlock: 2.5 MiB takes passes of 1, 1 and 0.5 MiB.
  std::vector<uint8_t> block(static_cast<size_t>(std::min(kCopyBlock, std::max<int64_t>(Size, 1))));
  for (int64_t done = 0; done < Size;) {
    const int64_t n = std::min<int64_t>(Size - done, static_cast<int64_t>(block.size()));
    Work.ReadBuffer(block.data(), n);
    file.WriteBuffer(block.data(), n);
    done += n;
  }
  // Reached only after the whole copy; an exception above skips it.
  file.Commit();
}

}  // namespace varnexa::detail
