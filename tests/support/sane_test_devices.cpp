#include "tests/support/sane_test_devices.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/devices/sane_device.h"
#include "tests/support/files.h"

namespace varnexa::testing {

namespace {

const TempFolder& configFolder()
{
  static const TempFolder Folder("vxsane");
  return Folder;
}

// The session that keeps SANE (and so the test backend) initialised until
// the program ends; made once, after the configuration is written.
void ensureSession()
{
  static SaneSession* Session = [] {
    const TempFolder& Folder = configFolder();
    Folder.write("dll.conf", std::string("test\n"));
    // The backend's documented start values (without the resolution line
    // its default resolution comes out as a fraction).
    Folder.write("test.conf", std::string("number_of_devices 2\nresolution 50.0\n"));
    // No trailing colon: SANE's default folders (and the machine's real
    // scanners) stay out.
    ::setenv("SANE_CONFIG_DIR", Folder.path().c_str(), 1);
    return new SaneSession;
  }();
  if (!Session->ok())
    throw std::runtime_error("SANE cannot be initialised");
}

void set(SaneDevice& Device, const std::string& Name, const std::string& Value)
{
  const auto Option = Device.option(Name);
  if (!Option)
    throw std::runtime_error("the test device has no option " + Name);
  bool Ok = false;
  if (Option->type == SaneValueType::String) {
    Ok = Device.setString(Name, Value);
  } else {
    Ok = Device.setNumber(Name, std::stod(Value));
  }
  if (!Ok)
    throw std::runtime_error("cannot set " + Name + " to " + Value + ": " + Device.lastError());
}

}  // namespace

const std::string& SaneTestDevices::folder()
{
  return configFolder().path();
}

SaneTestDevices::SaneTestDevices(const std::vector<std::pair<std::string, std::string>>& Options)
{
  ensureSession();
  static const std::pair<const char*, const char*> Defaults[] = {
      {"mode", "Gray"},          {"depth", "8"},           {"hand-scanner", "0"},   {"three-pass", "0"},
      {"resolution", "50"},      {"source", "Flatbed"},    {"test-picture", "Solid black"},
      {"read-return-value", "Default"},                     {"tl-x", "0"},           {"tl-y", "0"},
      {"br-x", "80"},            {"br-y", "100"}};
  for (const char* Name : {"test:0", "test:1"}) {
    SaneDevice Device;
    if (!Device.open(Name))
      throw std::runtime_error("cannot open " + std::string(Name) + ": " + Device.lastError());
    for (const auto& [Option, Value] : Defaults) {
      const auto O = Device.option(Option);
      if (O && O->active)
        set(Device, Option, Value);
    }
    for (const auto& [Option, Value] : Options)
      set(Device, Option, Value);
  }
}

}  // namespace varnexa::testing
