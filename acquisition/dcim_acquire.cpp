// Camera folders: the sources, their selection and the import.

#include "acquisition/vxxDCIM.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acquisition/vxxAcquire.h"
#include "bitmap/bitmap.h"
#include "foundation/file_routines.h"
#include "io/file_type_filters.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

constexpr const char* kDcaNoImages = "No images were found on the specified device.";
constexpr const char* kDcaRetrieveError = "Error encountered retrieving your images: ";

std::string dcaFileNamePart(const std::string& Filename) {
  const size_t cut = Filename.find_last_of("/\\");
  return cut == std::string::npos ? Filename : Filename.substr(cut + 1);
}

// Claims a name in Folder for Name that no file holds yet: the name itself,
// else "stem (2).ext", "stem (3).ext" and so on. Cameras number their files
// alike in every folder, so an import meets the same name more than once;
// the name is claimed by creating the file exclusively, never by replacing
// one. Returns the full path claimed, or an empty string with Why set.
std::string dcaClaimDestination(const std::string& Folder, const std::string& Name, std::string& Why) {
  const size_t dot = Name.find_last_of('.');
  const bool hasExt = dot != std::string::npos && dot != 0;
  const std::string stem = hasExt ? Name.substr(0, dot) : Name;
  const std::string ext = hasExt ? Name.substr(dot) : std::string();
  const std::string folder = VXIncludeTrailingPathDelimiter(Folder);
  for (int n = 1; n <= 9999; ++n) {
    const std::string candidate = folder + (n == 1 ? Name : stem + " (" + std::to_string(n) + ")" + ext);
    if (std::FILE* f = std::fopen(candidate.c_str(), "wbx")) {
      std::fclose(f);
      return candidate;
    }
    if (errno != EEXIST) {
      Why = std::strerror(errno);
      return std::string();
    }
  }
  Why = "every name is taken";
  return std::string();
}

}  // namespace

TVXDcimAcquire::TVXDcimAcquire(TComponent* Owner) : fOwner(Owner) {}

TVXDcimAcquire::~TVXDcimAcquire() = default;

void TVXDcimAcquire::SetOnLog(TVXPortableDeviceLogEvent Value) {
  fOnLog = std::move(Value);
  if (fPortableDevices != nullptr) fPortableDevices->SetOnLog(fOnLog);
}

bool TVXDcimAcquire::EnsureSources() {
  if (fSourcesInitialized) return true;
  try {
    if (fPortableDevices == nullptr) {
      fPortableDevices = std::make_unique<TVXPortableDevices>();
      fPortableDevices->SetOnLog(fOnLog);
    }
    fSources.clear();
    if (!fPortableDevices->RefreshDevices()) return false;
    const int32_t deviceCount = fPortableDevices->DeviceCount();
    std::vector<TVXPortableDevice> devices;
    for (int32_t i = 0; i < deviceCount; ++i) devices.push_back(fPortableDevices->GetDevices(i));
    for (const TVXPortableDevice& device : devices) {
      if (!fPortableDevices->NavigateToFolderID(device.ID, std::string(), false, {vxwFolder})) continue;
      std::vector<TVXWPDObject> storages;
      for (int32_t i = 0; i < fPortableDevices->ObjectCount(); ++i) storages.push_back(fPortableDevices->GetObjects(i));
      for (const TVXWPDObject& storage : storages) {
        const std::string path = storage.FriendlyName + "\\DCIM\\";
        const std::string folder = fPortableDevices->PathToFolderID(device.ID, path);
        if (folder.empty()) continue;
        TVXPortableDevicesSource source;
        source.Name = storages.size() > 1 ? device.FriendlyName + " " + storage.FriendlyName : device.FriendlyName;
        source.Path = path;
        source.DeviceID = device.ID;
        source.DeviceName = device.FriendlyName;
        source.FolderID = folder;
        source.IsDrive = device.IsDrive;
        fSources.push_back(std::move(source));
      }
    }
    fSourcesInitialized = true;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int32_t TVXDcimAcquire::SourceCount() {
  (void)EnsureSources();
  return static_cast<int32_t>(fSources.size());
}

TVXPortableDevicesSource TVXDcimAcquire::GetSources(int32_t Index) {
  (void)EnsureSources();
  if (Index < 0 || Index >= static_cast<int32_t>(fSources.size())) return {};
  return fSources[static_cast<size_t>(Index)];
}

bool TVXDcimAcquire::Refresh() {
  fSourcesInitialized = false;
  return EnsureSources();
}

int32_t TVXDcimAcquire::SelectedSource() {
  (void)EnsureSources();
  int32_t result = fSources.empty() ? -1 : 0;
  if (!fSelectedDeviceID.empty())
    for (size_t i = 0; i < fSources.size(); ++i)
      if (SameText(fSources[i].DeviceID, fSelectedDeviceID) && SameText(fSources[i].FolderID, fSelectedFolderID))
        return static_cast<int32_t>(i);
  return result;
}

void TVXDcimAcquire::SetSelectedSource(int32_t Index) {
  TVXAcquireParams* acquire = fOwnerAcquireParams;
  if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner)) acquire = dynamic_cast<TVXAcquireParams*>(io->AcquireParams());
  if (acquire != nullptr) acquire->noteSelectedApi(vxaDCIM);
  (void)EnsureSources();
  if (Index >= 0 && Index < static_cast<int32_t>(fSources.size())) {
    fSelectedDeviceID = fSources[static_cast<size_t>(Index)].DeviceID;
    fSelectedFolderID = fSources[static_cast<size_t>(Index)].FolderID;
  }
}

int32_t TVXDcimAcquire::SourceNameToIndex(const std::string& sName) {
  (void)EnsureSources();
  if (sName.empty()) return -1;
  for (size_t i = 0; i < fSources.size(); ++i)
    if (SameText(fSources[i].Name, sName) || SameText(fSources[i].DeviceName, sName)) return static_cast<int32_t>(i);
  // A drive letter, "E", "e:" or "E:\".
  const size_t colon = sName.find(":\\");
  if (sName.size() >= 3 && colon != 1) return -1;
  char letter = sName.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  const std::string prefix = std::string(1, letter) + ":";
  for (size_t i = 0; i < fSources.size(); ++i)
    if (fSources[i].Name.compare(0, prefix.size(), prefix) == 0) return static_cast<int32_t>(i);
  return -1;
}

bool TVXDcimAcquire::ImportObject(const std::string& sDeviceID, const std::string& sObjectID,
                                  const std::string& sFilename) {
  bool result = false;
  Running& run = *fRunning;
  auto params = std::make_unique<TIOParams>(nullptr);
  if (run.DestBitmap != nullptr) {
    TMemoryStream stream;
    std::string why;
    if (fPortableDevices->CopyStreamFromDevice(sDeviceID, sObjectID, &stream, false)) {
      // A file the reader refuses, or raises for, is skipped and the next
      // one tried: one damaged picture does not stop the import.
      try {
        result = run.DestBitmap->Read(&stream, 0, params.get());
        if (!result) why = "the reader refused it";
      } catch (const std::exception& e) {
        why = e.what();
      }
    } else {
      why = fPortableDevices->LastError();
    }
    if (!result) {
      fLastImportFailures.push_back(sFilename);
      if (fOnLog) fOnLog(nullptr, "Unable to read " + sFilename + ": " + why);
    }
    if (auto* dest = dynamic_cast<TIOParams*>(run.DestIOParams)) dest->Assign(params.get());
    // Only a picture that loaded is handed on: a failed one would hand the
    // previous picture again as a new page.
    if (result && run.OnGetImage) {
      TObject* handed = nullptr;
      run.OnGetImage(run.DestBitmap, handed, params->DpiX(), params->DpiY());
      if (auto* back = dynamic_cast<TIOParams*>(handed)) back->Assign(params.get());
    }
  }
  if (!run.DestPath.empty()) {
    const std::string name = dcaFileNamePart(sFilename);
    std::string destination = VXIncludeTrailingPathDelimiter(run.DestPath) + name;
    // A device names its own files: a name that would leave the folder is
    // refused like a copy that fails.
    if (name.empty() || name == "." || name == "..") throw EVXException("Unable to copy to: " + destination);
    // An import never replaces a file: a name already taken, by an earlier
    // picture of this import or by anything else, gives the copy a new one.
    std::string why;
    const std::string claimed = dcaClaimDestination(run.DestPath, name, why);
    if (claimed.empty()) throw EVXException("Unable to copy to: " + destination + ": " + why);
    destination = claimed;
    // Deleting from the source is the copy's move: the original goes only
    // once its own copy arrived whole and was checked against the device's
    // size.
    bool copied = false;
    try {
      copied = fPortableDevices->CopyFileFromDevice(sDeviceID, sObjectID, destination, false, run.DeleteFromSource);
    } catch (...) {
      (void)std::remove(destination.c_str());
      throw;
    }
    if (!copied) {
      // The name claimed goes again; the device says why the copy failed.
      const std::string reason = fPortableDevices->LastError();
      (void)std::remove(destination.c_str());
      throw EVXException("Unable to copy to: " + destination + (reason.empty() ? std::string() : ": " + reason));
    }
    result = true;
  }
  return result;
}

bool TVXDcimAcquire::AcquireEx(bool bMultiple, TVXBitmap* DestBitmap, TObject* DestIOParams,
                               TVXMultiCallBack OnGetImage, const std::string& sDestPath, bool bDeleteFromSource,
                               TVXProgressEvent OnProgress) {
  bool result = false;
  if (!EnsureSources()) return false;
  std::unique_ptr<TVXBitmap> scratch;
  if (DestBitmap == nullptr && OnGetImage) {
    scratch = std::make_unique<TVXBitmap>();
    DestBitmap = scratch.get();
  }
  fAborting = false;
  fLastImportFailures.clear();
  Running run{DestBitmap, DestIOParams, std::move(OnGetImage), sDestPath, bDeleteFromSource};
  struct RunningScope {
    Running*& slot;
    ~RunningScope() { slot = nullptr; }
  } scope{fRunning};
  fRunning = &run;
  const bool reports = bMultiple && OnProgress;
  try {
    if (fSelectedDeviceID.empty() && !fSources.empty()) {
      fSelectedDeviceID = fSources.front().DeviceID;
      fSelectedFolderID = fSources.front().FolderID;
    }
    if (fSelectedDeviceID.empty()) throw EVXException("No device available");
    if (reports) OnProgress(this, 0);
    std::string extensions = fAcquireFormats;
    if (extensions.empty()) VXSupportedExtensions(true, true, true, extensions);
    if (!fPortableDevices->FindFilesOfType(fSelectedDeviceID, fSelectedFolderID, extensions, -1))
      throw EVXException("Cannot access device");
    const int32_t count = fPortableDevices->ObjectCount();
    if (count == 0) {
      detail::showMessageBox(kDcaNoImages, std::string(), true);
      return false;
    }
    // The list is read before the first import: a deletion from the device
    // leaves it as it is, and the files are found by identifier.
    std::vector<TVXWPDObject> files;
    for (int32_t i = 0; i < count; ++i) files.push_back(fPortableDevices->GetObjects(i));
    for (int32_t i = 0; i < count; ++i) {
      if (reports) OnProgress(this, MulDiv(i, 100, count));
      const TVXWPDObject& file = files[static_cast<size_t>(i)];
      if (ImportObject(fSelectedDeviceID, file.ID, file.Filename)) {
        result = true;
        if (!bMultiple) break;
      }
      if (fAborting) break;
    }
  } catch (const std::exception& e) {
    detail::showMessageBox(kDcaRetrieveError + std::string(e.what()), std::string(), true);
    result = false;
  }
  return result;
}

bool TVXDcimAcquire::Acquire(TVXBitmap* DestBitmap, TObject* DestIOParams) {
  return AcquireEx(false, DestBitmap, DestIOParams, nullptr, std::string(), false, nullptr);
}

bool TVXDcimAcquire::Acquire(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress) {
  TVXBitmap scratch;
  return AcquireEx(true, &scratch, nullptr, std::move(OnGetImage), std::string(), false, std::move(OnProgress));
}

bool TVXDcimAcquire::CopyImages(const std::string& sDestPath, TVXProgressEvent OnProgress, bool bDeleteFromSource) {
  TVXBitmap scratch;
  return AcquireEx(true, &scratch, nullptr, nullptr, sDestPath, bDeleteFromSource, std::move(OnProgress));
}

}  // namespace varnexa
