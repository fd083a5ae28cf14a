#include "platform/devices/portable_device.h"

#include <cstdlib>

#include "platform/devices/portable_device_p.h"

namespace varnexa {

namespace {

std::string pdvTestFolder() {
  const char* folder = std::getenv(kPortableTestFolderVariable);
  return folder != nullptr ? std::string(folder) : std::string();
}

bool pdvStartsWith(const std::string& Text, const char* Prefix) {
  return Text.compare(0, std::char_traits<char>::length(Prefix), Prefix) == 0;
}

}  // namespace

bool listPortableDevices(std::vector<std::string>& Ids, std::string& Error) {
  Ids.clear();
  Error.clear();
  const std::string testFolder = pdvTestFolder();
  if (!testFolder.empty()) return detail::gphotoDeviceIds(testFolder, Ids, Error);
  std::string cameraError;
  const bool cameras = detail::gphotoDeviceIds(std::string(), Ids, cameraError);
  for (std::string& id : detail::volumeDeviceIds()) Ids.push_back(std::move(id));
  // Without libgphoto2 the volumes still serve; only a machine with neither
  // reports the library's failure.
  if (!cameras && Ids.empty()) {
    Error = cameraError;
    return false;
  }
  return true;
}

std::unique_ptr<PortableDeviceConnection> openPortableDevice(const std::string& Id, std::string& Error) {
  Error.clear();
  if (pdvStartsWith(Id, detail::kGphotoDevicePrefix)) return detail::openGphotoDevice(Id, Error);
  if (pdvStartsWith(Id, detail::kVolumeDevicePrefix) && pdvTestFolder().empty())
    return detail::openVolumeDevice(Id, Error);
  Error = "No such device: " + Id;
  return nullptr;
}

}  // namespace varnexa
