#include "foundation/plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

constexpr const char* candidateNames[] = {"libnoctel-mp.so", "libnoctel.so", "libnoctel32.so", "libvxlib.so",
                                          "libvxlib32.so"};

// The log stops growing after the first line that takes it past this size.
constexpr std::size_t kLogLimit = 2000;

using VersionEntry = const char* (*)();

// Serialises loading, unloading and the availability checks, which read and
// replace the same library references.
TCriticalSection& loaderLock() {
  static TCriticalSection lock;
  return lock;
}

class LoaderLock {
public:
  LoaderLock() { loaderLock().Enter(); }
  ~LoaderLock() { loaderLock().Leave(); }
  LoaderLock(const LoaderLock&) = delete;
  LoaderLock& operator=(const LoaderLock&) = delete;
};

template <class Library>
struct LibraryState {
  std::shared_ptr<Library> object;
  std::string fileVersion;
  std::string fileName;
};

struct NoctelKind {
  using Library = TNoctelBase;
  static constexpr const char* name = "Noctel";
  static constexpr const char* symbol = kNoctelVersionSymbol;
  // Only the vision loader says whether an explicit file it could not load
  // exists at all.
  static constexpr bool logsFileExists = true;
};

struct VXLibKind {
  using Library = TVXLib;
  static constexpr const char* name = "VXLib";
  static constexpr const char* symbol = kVXLibVersionSymbol;
  static constexpr bool logsFileExists = false;
};

template <class Kind>
LibraryState<typename Kind::Library>& stateOf() {
  static LibraryState<typename Kind::Library> state;
  return state;
}

std::string& executableFolderOverride() {
  static std::string folder;
  return folder;
}

// Whether the engine rule may load the codec library to ask it; see
// openCodecLibraryQuestions.
bool& codecLibraryQuestionsOpen() {
  static bool open = false;
  return open;
}

std::string runningExecutableFolder() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return ExtractFilePath(path);
    }
    path.resize(path.size() * 2);
  }
}

// Writes why a candidate file is not used to the debug log. The answer of a
// load never depends on the log.
void logSkipped(const char* kindName, const std::string& fileName, const std::string& reason) {
  try {
    VXLogWrite(std::string(kindName) + ": " + fileName + " skipped: " + reason);
  } catch (...) {
  }
}

// Opens one file as the library of Kind; nullptr when it is not that
// library, the debug log saying why. A candidate of the executable's folder
// that is not there, and a bare name the system's search does not find, are
// the usual case and no news.
template <class Kind>
std::shared_ptr<typename Kind::Library> openCandidate(const std::string& fileName) {
  const bool inFolder = fileName.find('/') != std::string::npos;
  if (inFolder && !FileExists(fileName)) return nullptr;
  ::dlerror();
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    const std::string text = error != nullptr ? error : "the file cannot be loaded";
    if (inFolder || text.find("No such file or directory") == std::string::npos)
      logSkipped(Kind::name, fileName, "dlopen failed: " + text);
    return nullptr;
  }
  auto* entry = reinterpret_cast<VersionEntry>(::dlsym(handle, Kind::symbol));
  if (entry == nullptr) {
    ::dlclose(handle);
    logSkipped(Kind::name, fileName, std::string("missing symbol ") + Kind::symbol);
    return nullptr;
  }
  try {
    return std::make_shared<typename Kind::Library>(handle, entry);
  } catch (...) {
    ::dlclose(handle);
    throw;
  }
}

template <class Kind>
void unload() {
  LoaderLock lock;
  stateOf<Kind>().object.reset();
}

// Tries the candidates in order and stops at the first that answers with
// the expected version: no later file is opened then. A library of another
// version is kept only when no candidate answers (the first such one), so
// that the availability check reports the mismatch; a load that finds
// nothing leaves the state as it was, so a library loaded before is kept.
template <class Kind>
void load(const std::string& where, bool reload) {
  LoaderLock lock;
  if (reload) unload<Kind>();
  VXAddToDLLLoadingLog(std::string(Kind::name) + " Initialization...");
  std::shared_ptr<typename Kind::Library> found;
  std::string foundVersion;
  std::string foundFile;
  for (const std::string& fileName : detail::pluginCandidates(where, detail::executableFolder())) {
    std::shared_ptr<typename Kind::Library> object = openCandidate<Kind>(fileName);
    if (!object) continue;
    const std::string version = object->Version();
    if (version == kPluginLibraryVersion) {
      found = std::move(object);
      foundVersion = version;
      foundFile = fileName;
      break;
    }
    logSkipped(Kind::name, fileName, "version \"" + version + "\", expected \"" + kPluginLibraryVersion + "\"");
    if (!found) {
      found = std::move(object);
      foundVersion = version;
      foundFile = fileName;
    }
  }
  LibraryState<typename Kind::Library>& state = stateOf<Kind>();
  if (found) {
    state.fileVersion = foundVersion;
    state.fileName = foundFile;
    state.object = std::move(found);
  }
  const bool explicitFile = !where.empty() && !SameText(where, "exe");
  if (Kind::logsFileExists && explicitFile && !state.object)
    VXAddToDLLLoadingLog(std::string("File exists? ") + (FileExists(where) ? "true" : "false"));
}

template <class Kind>
std::shared_ptr<typename Kind::Library> library() {
  LoaderLock lock;
  if (!stateOf<Kind>().object) load<Kind>(std::string(), false);
  return stateOf<Kind>().object;
}

template <class Kind>
bool available(bool useExeFolder) {
  LoaderLock lock;
  LibraryState<typename Kind::Library>& state = stateOf<Kind>();
  if (!state.object) load<Kind>(useExeFolder ? "exe" : "", false);
  if (!state.object) return false;
  const std::string ownVersion = state.object->Version();
  if (state.fileVersion == kPluginLibraryVersion && ownVersion == kPluginLibraryVersion) return true;
  try {
    const std::string name = Kind::name;
    VXAddToDLLLoadingLog("Version MISMATCH");
    VXAddToDLLLoadingLog(name + " Expected Version: " + kPluginLibraryVersion);
    VXAddToDLLLoadingLog(name + " File Version: " + state.fileVersion);
    if (ownVersion != state.fileVersion) VXAddToDLLLoadingLog(name + " DLL Version: " + ownVersion);
  } catch (...) {
    // The answer does not depend on the log.
  }
  return false;
}

}  // namespace

namespace detail {

PluginLibrary::PluginLibrary(void* handle, const char* (*versionEntry)())
    : fHandle(handle), fVersionEntry(versionEntry) {}

PluginLibrary::~PluginLibrary() {
  if (fHandle != nullptr) ::dlclose(fHandle);
}

std::string PluginLibrary::Version() const {
  const char* version = fVersionEntry();
  return version != nullptr ? std::string(version) : std::string();
}

}  // namespace detail

// Incomplete: the vision library's image entry points are bound with the
// vision features, which are not built yet; until then no library makes an
// image here.
std::unique_ptr<TNoctelImage> TNoctelBase::CreateImageOver(int32_t /*Width*/, int32_t /*Height*/,
                                                           uint32_t /*ElementType*/, int32_t /*Channels*/,
                                                           int64_t /*RowLength*/, void* /*Data*/, int32_t /*DpiX*/) {
  return nullptr;
}

namespace detail {

std::vector<std::string> pluginCandidates(const std::string& where, const std::string& exeFolder) {
  std::vector<std::string> names;
  if (!where.empty() && !SameText(where, "exe")) {
    names.push_back(where);
    return names;
  }
  // Without a known executable folder the "exe" search falls back to the
  // system library path rather than to the current folder.
  const std::string folder = where.empty() ? std::string() : exeFolder;
  for (const char* name : candidateNames) names.push_back(folder + name);
  return names;
}

std::string executableFolder() {
  LoaderLock lock;
  const std::string& chosen = executableFolderOverride();
  return chosen.empty() ? runningExecutableFolder() : IncludeTrailingPathDelimiter(chosen);
}

void setExecutableFolder(const std::string& folder) {
  LoaderLock lock;
  executableFolderOverride() = folder;
}

void openCodecLibraryQuestions(bool Open) {
  LoaderLock lock;
  codecLibraryQuestionsOpen() = Open;
}

bool codecLibraryServesCodecs() {
  {
    LoaderLock lock;
    if (!codecLibraryQuestionsOpen()) return false;
  }
  if (!VXIsVXLibAvailable(true)) return false;
  // The library answers with the expected version, but the engines bind
  // none of its codec objects on this platform: handing them the work would
  // make every load and save of the format fail.
  std::string fileName;
  {
    LoaderLock lock;
    fileName = stateOf<VXLibKind>().fileName;
  }
  logSkipped(VXLibKind::name, fileName, "its codec objects are not bound by this build; the pack's own codecs serve");
  return false;
}

}  // namespace detail

NoctelRect VXMakeNoctelRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  return NoctelRect{x, y, width, height};
}

void VXAddToDLLLoadingLog(const std::string& Message) {
  std::string& log = VXGetGlobalSettings()->DLLLoadingLog;
  if (log.size() <= kLogLimit) log += Message + "\r\n";
}

void VXLoadNoctel(const std::string& Where, bool Reload) { load<NoctelKind>(Where, Reload); }
void VXLoadVXLib(const std::string& Where, bool Reload) { load<VXLibKind>(Where, Reload); }

std::shared_ptr<TNoctelBase> VXGetNoctelLibrary() { return library<NoctelKind>(); }
std::shared_ptr<TVXLib> VXGetVXLibInterface() { return library<VXLibKind>(); }

bool VXIsNoctelAvailable(bool UseExeFolder) { return available<NoctelKind>(UseExeFolder); }
bool VXIsVXLibAvailable(bool UseExeFolder) { return available<VXLibKind>(UseExeFolder); }

void VXUnloadNoctel() { unload<NoctelKind>(); }
void VXUnloadVXLib() { unload<VXLibKind>(); }

}  // namespace varnexa
