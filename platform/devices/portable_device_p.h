#pragma once
// The two kinds of portable-device connection behind portable_device.h.

#include <memory>
#include <string>
#include <vector>

#include "platform/devices/portable_device.h"

namespace varnexa::detail {

inline constexpr const char* kGphotoDevicePrefix = "\\\\?\\gphoto2#";
inline constexpr const char* kVolumeDevicePrefix = "\\\\?\\volume#";

// The cameras libgphoto2 detects (or the test camera when Folder is not
// empty), as device identifiers; false with Error when libgphoto2 cannot be
// loaded.
bool gphotoDeviceIds(const std::string& TestFolder, std::vector<std::string>& Ids, std::string& Error);
std::unique_ptr<PortableDeviceConnection> openGphotoDevice(const std::string& Id, std::string& Error);

// Mounted volumes with a "DCIM" folder at their top.
std::vector<std::string> volumeDeviceIds();
std::unique_ptr<PortableDeviceConnection> openVolumeDevice(const std::string& Id, std::string& Error);

}  // namespace varnexa::detail
