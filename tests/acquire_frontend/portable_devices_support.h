#pragma once
// What the portable-device tests ask of a device list.

#include <cstdint>
#include <set>
#include <string>

#include "acquisition/vxxWPD.h"

namespace varnexa::testing {

// The identifier of the one device Devices lists once refreshed; empty when
// the refresh failed or it lists none or several.
inline std::string onlyDeviceID(TVXPortableDevices& Devices) {
  if (!Devices.RefreshDevices() || Devices.DeviceCount() != 1) return {};
  return Devices.GetDevices(0).ID;
}

// The names of the objects Devices lists now.
inline std::set<std::string> objectNames(TVXPortableDevices& Devices) {
  std::set<std::string> result;
  for (int32_t i = 0; i < Devices.ObjectCount(); ++i) result.insert(Devices.GetObjects(i).FriendlyName);
  return result;
}

}  // namespace varnexa::testing
