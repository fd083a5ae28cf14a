// Mounted volumes with a "DCIM" folder (memory cards, cameras that show up
// as USB disks), reached through the file system: one storage, the mount
// point, whose objects are the files and folders below it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/devices/portable_device_p.h"

namespace varnexa::detail {

namespace {

namespace fs = std::filesystem;

// Where removable volumes are mounted by the desktop and by hand.
bool pdvlRemovablePlace(const std::string& MountPoint) {
  for (const char* place : {"/media/", "/run/media/", "/mnt/"})
    if (MountPoint.compare(0, std::char_traits<char>::length(place), place) == 0) return true;
  return false;
}

// /proc/self/mounts writes blanks and the like as octal escapes.
std::string pdvlUnescape(const std::string& Text) {
  std::string result;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\\' && i + 3 < Text.size() + 0 && Text[i + 1] >= '0' && Text[i + 1] <= '7') {
      result += static_cast<char>((Text[i + 1] - '0') * 64 + (Text[i + 2] - '0') * 8 + (Text[i + 3] - '0'));
      i += 3;
    } else {
      result += Text[i];
    }
  }
  return result;
}

// Seconds since 1970 of a file's time, read from the file itself (the file
// clock of this library has no conversion to the system clock).
int64_t pdvlSeconds(const std::string& Path) {
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0) return 0;
  return static_cast<int64_t>(info.st_mtim.tv_sec);
}

// The path with every symbolic link and "." or ".." resolved (as far as
// the path exists); empty when it cannot be resolved.
fs::path pdvlResolved(const std::string& Path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::path(Path), error);
  return error ? fs::path() : resolved;
}

// Whether Path lies on the volume (at or below its resolved mount point,
// Root), by where it leads: a symbolic link on the card that points
// elsewhere is not the card's.
bool pdvlInside(const fs::path& Root, const std::string& Path) {
  if (Root.empty() || Path.empty()) return false;
  const fs::path path = pdvlResolved(Path);
  if (path.empty()) return false;
  const fs::path relative = path.lexically_relative(Root);
  return !relative.empty() && *relative.begin() != "..";
}

// Whether the entry itself (a link not followed) is a folder or a regular
// file: pipes, devices, sockets and links are no pictures of the card, and
// a pipe would hold whoever reads it.
bool pdvlPlainEntry(const std::string& Path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(Path, error);
  return !error && (fs::is_regular_file(status) || fs::is_directory(status));
}

class VolumeConnection final : public PortableDeviceConnection {
public:
  VolumeConnection(std::string Id, std::string Root)
      : fId(std::move(Id)), fRoot(std::move(Root)), fResolvedRoot(pdvlResolved(fRoot)) {}

  PortableDeviceInfo info() override {
    PortableDeviceInfo result;
    result.Id = fId;
    result.FriendlyName = fs::path(fRoot).filename().string();
    result.Kind = PortableDeviceKind::Generic;
    return result;
  }

  PortableDeviceCapabilities capabilities() override {
    PortableDeviceCapabilities caps;
    caps.DeleteFiles = caps.PutFiles = caps.MakeFolders = true;
    return caps;
  }

  bool children(const std::string& ParentId, std::vector<std::string>& Ids, std::string& Error) override {
    Ids.clear();
    if (ParentId.empty() || ParentId == kPortableDeviceObjectId) {
      Ids.push_back(fRoot);
      return true;
    }
    if (!pdvlInside(fResolvedRoot, ParentId)) {
      Error = "No such object: " + ParentId;
      return false;
    }
    std::error_code error;
    for (fs::directory_iterator it(ParentId, error), end; !error && it != end; it.increment(error))
      if (pdvlPlainEntry(it->path().string()) && pdvlInside(fResolvedRoot, it->path().string()))
        Ids.push_back(it->path().string());
    if (error) {
      Error = error.message();
      return false;
    }
    return true;
  }

  bool object(const std::string& Id, PortableObjectInfo& Info, std::string& Error) override {
    Info = {};
    Info.Id = Id;
    if (Id == kPortableDeviceObjectId) {
      Info.Name = info().FriendlyName;
      Info.IsFolder = true;
      return true;
    }
    if (!pdvlInside(fResolvedRoot, Id)) {
      Error = "No such object: " + Id;
      return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(Id, error);
    const bool storage = pdvlResolved(Id) == fResolvedRoot;
    if (error || !fs::exists(status) || (!storage && !pdvlPlainEntry(Id))) {
      Error = "No such object: " + Id;
      return false;
    }
    const fs::path path(Id);
    Info.IsStorage = storage;
    Info.IsFolder = fs::is_directory(status);
    Info.Name = Info.IsStorage ? info().FriendlyName : path.filename().string();
    if (!Info.IsStorage) Info.OriginalFileName = path.filename().string();
    Info.ParentId = Info.IsStorage ? std::string(kPortableDeviceObjectId) : path.parent_path().string();
    Info.IsHidden = !Info.IsStorage && !Info.Name.empty() && Info.Name.front() == '.';
    if (!Info.IsFolder) Info.Size = fs::file_size(path, error);
    Info.Modified = Info.Created = pdvlSeconds(Id);
    return true;
  }

  bool read(const std::string& Id, bool Thumbnail, size_t BlockSize, const PortableDataSink& Sink,
            std::string& Error) override {
    if (Thumbnail) {
      Error = "The object has no thumbnail";
      return false;
    }
    PortableObjectInfo info;
    if (!object(Id, info, Error)) return false;
    if (info.IsFolder) {
      Error = "Cannot read " + Id;
      return false;
    }
    // Opened without following a link and without waiting, and read only
    // when what was opened is a regular file: the entry could have been
    // swapped for a pipe or a link since it was looked at.
    const int fd = ::open(Id.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      Error = "Cannot read " + Id + ": " + std::strerror(errno);
      return false;
    }
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      Error = "Cannot read " + Id + ": not a regular file";
      return false;
    }
    const PortableTransfer transfer(fId);
    std::vector<char> block(BlockSize == 0 ? 1024 : BlockSize);
    uint64_t total = 0;
    bool failed = false;
    for (;;) {
      if (transfer.cancelled()) {
        Error = kPortableCancelledText;
        return false;
      }
      const ssize_t got = ::read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      if (!Sink(reinterpret_cast<const uint8_t*>(block.data()), static_cast<size_t>(got))) {
        Error = "The transfer was stopped";
        return false;
      }
      total += static_cast<uint64_t>(got);
    }
    if (failed || total < info.Size) {
      Error = "The device stopped after " + std::to_string(total) + " of " + std::to_string(info.Size) + " bytes";
      return false;
    }
    return true;
  }

  bool remove(const std::string& Id, bool Recursive, std::string& Error) override {
    PortableObjectInfo info;
    if (!object(Id, info, Error)) return false;
    if (info.IsStorage) {
      Error = "A storage cannot be deleted";
      return false;
    }
    std::error_code error;
    if (info.IsFolder && Recursive) fs::remove_all(Id, error);
    else fs::remove(Id, error);
    if (error) {
      Error = error.message();
      return false;
    }
    return true;
  }

  bool create(const std::string& ParentId, const std::string& Name, uint64_t Size, size_t BlockSize,
              const PortableDataSource& Source, std::string& NewId, std::string& Error) override {
    (void)Size;
    NewId.clear();
    if (!pdvlInside(fResolvedRoot, ParentId) || Name.empty() || Name.find('/') != std::string::npos || Name == "." ||
        Name == "..") {
      Error = "Invalid destination: " + Name;
      return false;
    }
    const std::string target = (fs::path(ParentId) / Name).string();
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) {
      Error = "An object of that name exists: " + Name;
      return false;
    }
    {
      const PortableTransfer transfer(fId);
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      std::vector<uint8_t> block(BlockSize == 0 ? 1024 : BlockSize);
      bool ok = static_cast<bool>(out);
      bool cancelled = false;
      while (ok) {
        if (transfer.cancelled()) {
          cancelled = true;
          break;
        }
        const size_t got = Source(block.data(), block.size());
        if (got == 0) break;
        ok = static_cast<bool>(out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(got)));
      }
      out.close();
      if (cancelled || !ok || out.fail()) {
        fs::remove(target, error);
        Error = cancelled ? std::string(kPortableCancelledText) : "Cannot write " + target;
        return false;
      }
    }
    NewId = target;
    return true;
  }

  bool capture(std::string& NewId, std::string& Error) override {
    NewId.clear();
    Error = "A volume takes no pictures";
    return false;
  }

  bool cancel() override {
    cancelPortableTransfers(fId);
    return true;
  }

private:
  std::string fId;
  std::string fRoot;
  fs::path fResolvedRoot;
};

}  // namespace

std::vector<std::string> volumeDeviceIds() {
  std::vector<std::string> ids;
  // The test switch names a mount table of its own, whose mount points
  // count wherever they are.
  const char* testTable = std::getenv(kPortableTestMountsVariable);
  const bool test = testTable != nullptr && *testTable != '\0';
  std::ifstream mounts(test ? testTable : "/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    mountPoint = pdvlUnescape(mountPoint);
    if (!test && !pdvlRemovablePlace(mountPoint)) continue;
    std::error_code error;
    if (fs::is_directory(fs::path(mountPoint) / "DCIM", error)) ids.push_back(kVolumeDevicePrefix + mountPoint);
  }
  return ids;
}

std::unique_ptr<PortableDeviceConnection> openVolumeDevice(const std::string& Id, std::string& Error) {
  const std::string root = Id.substr(std::char_traits<char>::length(kVolumeDevicePrefix));
  for (const std::string& known : volumeDeviceIds())
    if (known == Id) return std::make_unique<VolumeConnection>(Id, root);
  Error = "No such device: " + Id;
  return nullptr;
}

}  // namespace varnexa::detail
