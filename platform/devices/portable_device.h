#pragma once
// Portable devices as the pack sees them: cameras and phones reached by
// PTP/MTP through libgphoto2 (opened when first needed, like SANE), and
// mounted volumes that hold a "DCIM" folder (memory cards, cameras that
// show up as USB disks), reached through the file system.
//
// A device is named by an identifier beginning with "\\?\": the gphoto2
// ones "\\?\gphoto2#" model "#" port, the volumes "\\?\volume#" and their
// mount point. Its objects form one tree: the device object "DEVICE" holds
// the storages, the storages hold folders and files. Object identifiers are
// the places of the objects on the device (a gphoto2 folder path, or a path
// of the file system for a volume).
//
// Test switch: when the environment variable VARNEXA_TEST_DEVICE_FOLDER
// names a folder, the device list holds exactly one device, libgphoto2's
// directory-browse camera (model "Directory Browse", port "disk:" and the
// folder) standing in for a camera whose storage is that folder; no real
// camera or volume is looked for then. The tests use it to run every
// device operation without hardware.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

// The device kinds in the order of the platform's device-type values 0 to 6.
enum class PortableDeviceKind : uint8_t { Generic, Camera, MediaPlayer, Phone, Video, PersonalInfo, AudioRecorder };

struct PortableDeviceInfo {
  std::string Id;
  std::string FriendlyName;
  std::string Model;
  std::string Manufacturer;
  PortableDeviceKind Kind = PortableDeviceKind::Generic;
};

struct PortableObjectInfo {
  std::string Id;
  std::string ParentId;
  // The name the device shows (a storage's description, a file's name).
  std::string Name;
  // The file name the object was stored under; empty for storages.
  std::string OriginalFileName;
  // A MIME type when the device says one ("image/jpeg"); empty otherwise.
  std::string MimeType;
  bool IsFolder = false;
  bool IsStorage = false;
  bool IsHidden = false;
  bool IsSystem = false;
  // Seconds since 1970 (UTC); 0 when the device does not say.
  int64_t Created = 0;
  int64_t Modified = 0;
  uint64_t Size = 0;
};

// What a device can do, for a readable capability report.
struct PortableDeviceCapabilities {
  bool CaptureImage = false;
  bool CaptureVideo = false;
  bool DeleteFiles = false;
  bool PutFiles = false;
  bool MakeFolders = false;
};

// The identifier of the device object, root of every device's tree.
inline constexpr const char* kPortableDeviceObjectId = "DEVICE";

// The name of the test switch (above).
inline constexpr const char* kPortableTestFolderVariable = "VARNEXA_TEST_DEVICE_FOLDER";

// The test switch of the mounted volumes: when this variable names a file
// in the form of /proc/self/mounts (and the camera switch is not set), the
// device list holds the volumes of that table that have a "DCIM" folder,
// wherever they are mounted, and no camera is looked for.
inline constexpr const char* kPortableTestMountsVariable = "VARNEXA_TEST_DEVICE_MOUNTS";

// The reason a transfer stopped by a cancel gives.
inline constexpr const char* kPortableCancelledText = "The transfer was cancelled";

// Receives the data of an object block by block; false stops the transfer.
using PortableDataSink = std::function<bool(const uint8_t* Data, size_t Length)>;
// Fills Buffer with up to Capacity bytes of an upload; 0 at the end.
using PortableDataSource = std::function<size_t(uint8_t* Buffer, size_t Capacity)>;

// One open connection. Every call answers false (or an empty result) on a
// failure and says why in Error.
class VARNEXA_INTERNAL_API PortableDeviceConnection {
public:
  virtual ~PortableDeviceConnection() = default;

  virtual PortableDeviceInfo info() = 0;
  virtual PortableDeviceCapabilities capabilities() = 0;
  // The identifiers of ParentId's children in the device's order; the
  // device object (or an empty identifier) gives the storages.
  [[nodiscard]] virtual bool children(const std::string& ParentId, std::vector<std::string>& Ids,
                                      std::string& Error) = 0;
  [[nodiscard]] virtual bool object(const std::string& Id, PortableObjectInfo& Info, std::string& Error) = 0;
  // The object's data, or its thumbnail (false when it has none), in blocks
  // of at most BlockSize bytes. A device that stops answering before the
  // announced size arrived gives false after the blocks that did arrive.
  [[nodiscard]] virtual bool read(const std::string& Id, bool Thumbnail, size_t BlockSize,
                                  const PortableDataSink& Sink, std::string& Error) = 0;
  // Deletes a file, or a folder (with what it holds when Recursive; an
  // empty folder otherwise).
  [[nodiscard]] virtual bool remove(const std::string& Id, bool Recursive, std::string& Error) = 0;
  // Creates the file Name in the folder ParentId from Source; false leaves
  // no object behind. The new object's identifier goes to NewId.
  [[nodiscard]] virtual bool create(const std::string& ParentId, const std::string& Name, uint64_t Size,
                                    size_t BlockSize, const PortableDataSource& Source, std::string& NewId,
                                    std::string& Error) = 0;
  // Has the device take a picture; the new object's identifier goes to
  // NewId. False, with the device's reason, when it took none (a device
  // that cannot take pictures among them).
  [[nodiscard]] virtual bool capture(std::string& NewId, std::string& Error) = 0;
  // Stops the transfers running on this device, through this or any other
  // connection to it, at their next block: they fail with the reason
  // kPortableCancelledText after the blocks already delivered. A transfer
  // started later runs as usual. False when the request cannot be made.
  virtual bool cancel() = 0;
};

// The identifiers of the devices of the machine (or the test device);
// false with Error when libgphoto2 cannot be used and no volume was found.
[[nodiscard]] VARNEXA_INTERNAL_API bool listPortableDevices(std::vector<std::string>& Ids, std::string& Error);

// Opens a device; nullptr with Error when it cannot be opened.
VARNEXA_INTERNAL_API std::unique_ptr<PortableDeviceConnection> openPortableDevice(const std::string& Id,
                                                                                  std::string& Error);

}  // namespace varnexa
