// Mounted volumes with a "DCIM" folder (memory cards, cameras that show up
// as USB disks), reached through the file system: one storage, the mount
// point, whose objects are the files and folders below it.

#include <sys/stat.h>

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

// Whether Path lies on the volume (at or below its mount point).
bool pdvlInside(const std::string& Root, const std::string& Path) {
  const fs::path root = fs::path(Root).lexically_normal();
  const fs::path path = fs::path(Path).lexically_normal();
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

class VolumeConnection final : public PortableDeviceConnection {
public:
  VolumeConnection(std::string Id, std::string Root) : fId(std::move(Id)), fRoot(std::move(Root)) {}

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
    if (!pdvlInside(fRoot, ParentId)) {
      Error = "No such object: " + ParentId;
      return false;
    }
    std::error_code error;
    for (fs::directory_iterator it(ParentId, error), end; !error && it != end; it.increment(error))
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
    if (!pdvlInside(fRoot, Id)) {
      Error = "No such object: " + Id;
      return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(Id, error);
    if (error || !fs::exists(status)) {
      Error = "No such object: " + Id;
      return false;
    }
    const fs::path path(Id);
    Info.IsStorage = fs::path(Id).lexically_normal() == fs::path(fRoot).lexically_normal();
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
    std::ifstream in(Id, std::ios::binary);
    if (!in || info.IsFolder) {
      Error = "Cannot read " + Id;
      return false;
    }
    std::vector<char> block(BlockSize == 0 ? 1024 : BlockSize);
    uint64_t total = 0;
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      if (!Sink(reinterpret_cast<const uint8_t*>(block.data()), static_cast<size_t>(got))) {
        Error = "The transfer was stopped";
        return false;
      }
      total += static_cast<uint64_t>(got);
    }
    if (in.bad() || total < info.Size) {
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
    if (!pdvlInside(fRoot, ParentId) || Name.empty() || Name.find('/') != std::string::npos || Name == "." ||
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
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      std::vector<uint8_t> block(BlockSize == 0 ? 1024 : BlockSize);
      bool ok = static_cast<bool>(out);
      while (ok) {
        const size_t got = Source(block.data(), block.size());
        if (got == 0) break;
        ok = static_cast<bool>(out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(got)));
      }
      out.close();
      if (!ok || out.fail()) {
        fs::remove(target, error);
        Error = "Cannot write " + target;
        return false;
      }
    }
    NewId = target;
    return true;
  }

  bool cancel() override { return true; }

private:
  std::string fId;
  std::string fRoot;
};

}  // namespace

std::vector<std::string> volumeDeviceIds() {
  std::vector<std::string> ids;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    mountPoint = pdvlUnescape(mountPoint);
    if (!pdvlRemovablePlace(mountPoint)) continue;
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
