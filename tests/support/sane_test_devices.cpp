/*
 * Sets up SANE's test backend for a program and brings its devices into a known state. The first
 * constructor call of either kind writes the configuration, points SANE at it and starts the one
 * session, which every later call shares. A program that needs a particular device count or extra
 * settings must therefore ask for them before anything else starts the session. Setup failures are
 * thrown as exceptions, while running scanimage reports success as a bool.
 */
#include "tests/support/sane_test_devices.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/devices/sane_device.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

namespace {

const TempFolder& configFolder()
{
  static const TempFolder Folder("vxsane");
  return Folder;
}

// The configuration the program's SANE session was started with.
struct Configuration {
  int devices = 2;
  std::vector<std::string> settings;
  bool operator==(const Configuration&) const = default;
};

// The session that keeps SANE (and so the test backend) initialised until
// the program ends; made once, after the configuration is written.
const Configuration& ensureSession(const Configuration& Wanted = {})
{
  // Initialised by the first call only; later calls ignore Wanted and get the first configuration
  // back, which the caller can compare with its own.
  static const Configuration Used = Wanted;
  // Folder, files and environment variable must be in place before the session is made, since SANE
  // reads its configuration from there. The session is never deleted, so it is not torn down among
  // the other statics at exit.
  static SaneSession* Session = [] {
    const TempFolder& Folder = configFolder();
    Folder.write("dll.conf", std::string("test\n"));
    // The backend's documented start values (without the resolution line
    // its default resolution comes out as a fraction), then the program's.
    std::string Conf = "number_of_devices " + std::to_string(Used.devices) + "\nresolution 50.0\n";
    for (const std::string& Line : Used.settings)
      Conf += Line + "\n";
    Folder.write("test.conf", Conf);
    // No trailing colon: SANE's default folders (and the machine's real
    // scanners) stay out.
    ::setenv("SANE_CONFIG_DIR", Folder.path().c_str(), 1);
    return new SaneSession;
  }();
  // Tested on every call, as a failed start is not tried again.
  if (!Session->ok())
    throw std::runtime_error("SANE cannot be initialised");
  return Used;
}

void set(SaneDevice& Device, const std::string& Name, const std::string& Value)
{
  const auto Option = Device.option(Name);
  if (!Option)
    throw std::runtime_error("the test device has no option " + Name);
  bool Ok = false;
  // String options take the text as it is; the others go through std::stod, which itself throws on
  // text that is not a number.
  if (Option->type == SaneValueType::String) {
    Ok = Device.setString(Name, Value);
  } else {
    Ok = Device.setNumber(Name, std::stod(Value));
  }
  if (!Ok)
    throw std::runtime_error("cannot set " + Name + " to " + Value + ": " + Device.lastError());
}

}  // namespace

// Creates the folder if need be, but the configuration files appear in it only once a session has
// been started.
const std::string& SaneTestDevices::folder()
{
  return configFolder().path();
}

SaneTestDevices::SaneTestDevices(int Devices, const std::vector<std::string>& Settings)
{
  const Configuration Wanted{Devices, Settings};
  // If the session began with the default two devices and no settings, asking for the same passes
  // and asking for three throws.
  if (!(ensureSession(Wanted) == Wanted))
    throw std::runtime_error("the SANE test devices were configured otherwise earlier in this program");
}

SaneTestDevices::SaneTestDevices(const std::vector<std::pair<std::string, std::string>>& Options)
{
  // Accepts whatever configuration is in use, or starts the default one.
  const Configuration& Used = ensureSession();
  static const std::pair<const char*, const char*> Defaults[] = {
      {"mode", "Gray"},          {"depth", "8"},           {"hand-scanner", "0"},   {"three-pass", "0"},
      {"resolution", "50"},      {"source", "Flatbed"},    {"test-picture", "Solid black"},
      {"read-return-value", "Default"},                     {"tl-x", "0"},           {"tl-y", "0"},
      {"br-x", "80"},            {"br-y", "100"}};
  for (int i = 0; i < Used.devices; ++i) {
    const std::string Name = "test:" + std::to_string(i);
    SaneDevice Device;
    if (!Device.open(Name))
      throw std::runtime_error("cannot open " + Name + ": " + Device.lastError());
    // The defaults go first, so an option the caller does not name has a known value and one it
    // does name overrides it. Each is looked up just before it is set, because setting one SANE
    // option can switch others on or off; inactive ones are skipped.
    for (const auto& [Option, Value] : Defaults) {
      const auto O = Device.option(Option);
      if (O && O->active)
        set(Device, Option, Value);
    }
    // The caller's options are set without the active check, so one that cannot be set throws.
    for (const auto& [Option, Value] : Options)
      set(Device, Option, Value);
  }
}

bool runScanimage(const std::vector<std::string>& Args, std::string* Log) {
  std::vector<std::string> Argv{"scanimage"};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::string Output;
  // Up to three tries of 15 seconds each. Output is cleared before each, so Log gains only the
  // text of the last try, added after what it already held.
  for (int Attempt = 0; Attempt < 3; ++Attempt) {
    Output.clear();
    if (runProgram(Argv, &Output, ErrorOutput::Collected, std::chrono::seconds(15))) {
      if (Log != nullptr) *Log += Output;
      return true;
    }
  }
  if (Log != nullptr) *Log += Output;
  return false;
}

}  // namespace varnexa::testing
