#include "platform/devices/portable_device.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/devices/portable_device_p.h"

namespace varnexa {

namespace {

std::string pdvTestFolder() {
  const char* folder = std::getenv(kPortableTestFolderVariable);
  return folder != nullptr ? std::string(folder) : std::string();
}

bool pdvTestMounts() {
  const char* table = std::getenv(kPortableTestMountsVariable);
  return table != nullptr && *table != '\0';
}

bool pdvStartsWith(const std::string& Text, const char* Prefix) {
  return Text.compare(0, std::char_traits<char>::length(Prefix), Prefix) == 0;
}

// The transfers running per device: how many, and how many cancels the
// device received (a transfer is cancelled when that count moved on since
// it started). Guarded by pdvTransfersMutex.
struct PdvTransfers {
  int running = 0;
  uint64_t cancels = 0;
};
std::mutex pdvTransfersMutex;
std::map<std::string, PdvTransfers>& pdvTransfers() {
  static std::map<std::string, PdvTransfers> transfers;
  return transfers;
}

}  // namespace

namespace detail {

PortableTransfer::PortableTransfer(std::string DeviceId) : fDeviceId(std::move(DeviceId)) {
  const std::lock_guard<std::mutex> lock(pdvTransfersMutex);
  PdvTransfers& transfers = pdvTransfers()[fDeviceId];
  ++transfers.running;
  fGeneration = transfers.cancels;
}

PortableTransfer::~PortableTransfer() {
  const std::lock_guard<std::mutex> lock(pdvTransfersMutex);
  auto it = pdvTransfers().find(fDeviceId);
  if (it != pdvTransfers().end() && --it->second.running <= 0) pdvTransfers().erase(it);
}

bool PortableTransfer::cancelled() const {
  const std::lock_guard<std::mutex> lock(pdvTransfersMutex);
  auto it = pdvTransfers().find(fDeviceId);
  return it != pdvTransfers().end() && it->second.cancels != fGeneration;
}

void cancelPortableTransfers(const std::string& DeviceId) {
  const std::lock_guard<std::mutex> lock(pdvTransfersMutex);
  // Nothing running: nothing to mark, and nothing later is stopped.
  if (auto it = pdvTransfers().find(DeviceId); it != pdvTransfers().end()) ++it->second.cancels;
}

}  // namespace detail

bool listPortableDevices(std::vector<std::string>& Ids, std::string& Error) {
  Ids.clear();
  Error.clear();
  const std::string testFolder = pdvTestFolder();
  if (!testFolder.empty()) return detail::gphotoDeviceIds(testFolder, Ids, Error);
  if (pdvTestMounts()) {
    Ids = detail::volumeDeviceIds();
    return true;
  }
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
