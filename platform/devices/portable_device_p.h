#pragma once
// The two kinds of portable-device connection behind portable_device.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/portable_device.h"

namespace varnexa::detail {

inline constexpr const char* kGphotoDevicePrefix = "\\\\?\\gphoto2#";
inline constexpr const char* kVolumeDevicePrefix = "\\\\?\\volume#";

// One transfer (a read or a creation) running on a device. Cancelling the
// device, from any of its connections, marks every transfer running on it
// then; each stops at its next block. A later transfer is not affected.
class PortableTransfer {
public:
  explicit PortableTransfer(std::string DeviceId);
  ~PortableTransfer();
  PortableTransfer(const PortableTransfer&) = delete;
  PortableTransfer& operator=(const PortableTransfer&) = delete;
  bool cancelled() const;

private:
  std::string fDeviceId;
  uint64_t fGeneration;
};

// Marks the transfers running on the device as cancelled.
void cancelPortableTransfers(const std::string& DeviceId);

// The cameras libgphoto2 detects (or the test camera when Folder is not
// empty), as device identifiers; false with Error when libgphoto2 cannot be
// loaded.
bool gphotoDeviceIds(const std::string& TestFolder, std::vector<std::string>& Ids, std::string& Error);
std::unique_ptr<PortableDeviceConnection> openGphotoDevice(const std::string& Id, std::string& Error);

// Mounted volumes with a "DCIM" folder at their top.
std::vector<std::string> volumeDeviceIds();
std::unique_ptr<PortableDeviceConnection> openVolumeDevice(const std::string& Id, std::string& Error);

}  // namespace varnexa::detail
