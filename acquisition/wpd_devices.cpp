// Portable devices: connection, the device list, browsing and searching.

#include <algorithm>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "foundation/file_routines.h"
#include "platform/devices/portable_device.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// The failure code of the platform's generic failure, as the texts give
// codes: a signed decimal.
constexpr int32_t kWpdFailureCode = static_cast<int32_t>(0x80004005u);

// Touches only a to z: the bytes of accented and other non-ASCII letters pass unchanged, so
// comparisons built on this ignore case for ASCII alone.
std::string wpdUpperAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return Text;
}

std::string wpdWithBackslash(const std::string& Path) {
  return !Path.empty() && Path.back() == '\\' ? Path : Path + "\\";
}

bool wpdStartsWith(const std::string& Text, const std::string& Prefix) {
  return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// Item Index of List, or an empty one when there is no such item.
template <class T>
T wpdItemAt(const std::vector<T>& List, int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(List.size())) return {};
  return List[static_cast<size_t>(Index)];
}

// The index of the item of List with the ID given, or -1.
template <class T>
int32_t wpdIndexOfID(const std::vector<T>& List, const std::string& ID) {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].ID == ID) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool VXIsPortableDevicePath(const std::string& sPath) {
  return wpdStartsWith(sPath, "\\\\?\\") || wpdStartsWith(sPath, "WPD:");
}

// A star counts only at either end of the mask; elsewhere it is a plain character. After a leading
// star the rest may stand anywhere in the text, with a trailing star alone the text must begin
// with it, and without stars both must be equal. So "img*" takes "IMG_01.JPG".
bool wpdMatchesMask(const std::string& sMask, const std::string& sText) {
  if (sMask.empty() || sText.empty()) return false;
  std::string mask = wpdUpperAscii(sMask);
  const std::string text = wpdUpperAscii(sText);
  const bool leading = mask.front() == '*';
  if (leading) mask.erase(0, 1);
  const bool trailing = !mask.empty() && mask.back() == '*';
  if (trailing) mask.pop_back();
  // "*" and "**" are empty by now and match no text; without this line the tests below would
  // accept any.
  if (mask.empty()) return false;
  if (leading) return text.find(mask) != std::string::npos;
  if (trailing) return wpdStartsWith(text, mask);
  return text == mask;
}

// Path holds only the bare name here; enumerateFolder replaces it with the full one. A blank file
// name gives way to the ID, and a time of 0 leaves the date unset instead of making it 1970.
TVXWPDObject wpdObjectRecord(const PortableObjectInfo& Info) {
  TVXWPDObject result;
  result.ID = Info.Id;
  result.FriendlyName = Info.Name;
  result.Path = Info.Name;
  result.Filename = Trim(Info.OriginalFileName).empty() ? Info.Id : Info.OriginalFileName;
  result.ObjectType = Info.IsFolder ? vxwFolder : vxwFile;
  result.IsSystem = Info.IsSystem;
  result.IsHidden = Info.IsHidden && Info.IsSystem;
  if (Info.Created != 0) result.DateCreated = UnixToDateTime(Info.Created);
  if (Info.Modified != 0) result.DateModified = UnixToDateTime(Info.Modified);
  result.SizeBytes = Info.Size;
  return result;
}

TVXPortableDevices::TVXPortableDevices() = default;
TVXPortableDevices::~TVXPortableDevices() = default;

void TVXPortableDevices::log(const std::string& Text) {
  if (fOnLog) fOnLog(nullptr, Text);
}

// Each call opens a connection of its own, owned by the returned pointer. On failure the specific
// reason goes to the log only, while fLastError gets the generic code, as in "Unable to open
// device (-2147467259)".
std::unique_ptr<PortableDeviceConnection> TVXPortableDevices::openDevice(const std::string& sDeviceID) {
  log("Connecting to: " + sDeviceID);
  std::string error;
  std::unique_ptr<PortableDeviceConnection> device = openPortableDevice(sDeviceID, error);
  if (device == nullptr) {
    log("PortableDev.Open Failure: " + error);
    fLastError = "Unable to open device (" + std::to_string(kWpdFailureCode) + ")";
    return nullptr;
  }
  log("Connected to: " + sDeviceID);
  return device;
}

// ---- properties ------------------------------------------------------------------------------------

void TVXPortableDevices::SetActiveDeviceID(const std::string& Value) {
  if (Value == fActiveDeviceID) return;
  fActiveDeviceID = Value;
  // A folder ID belongs to its device, so the folder goes back to the root. The object list is
  // only marked stale, and ensureObjects reads it again when it is next needed.
  fActiveFolderID.clear();
  fObjectsInitialized = false;
}

void TVXPortableDevices::SetActiveFolderID(const std::string& Value) {
  if (Value == fActiveFolderID) return;
  fActiveFolderID = Value;
  fObjectsInitialized = false;
}

// An empty list is read again at every call, so a device connected later is found without an
// explicit refresh.
void TVXPortableDevices::ensureDevices() {
  if (!fDevicesInitialized || fDevices.empty()) (void)RefreshDevices();
}

// NavigateToFolderID sets the flag before it can fail, so a folder that could not be read is not
// tried again here until a setter or RefreshDevices clears the flag.
void TVXPortableDevices::ensureObjects() {
  if (!fObjectsInitialized) (void)NavigateToFolderID(fActiveDeviceID, fActiveFolderID, false, {vxwFile, vxwFolder});
}

int32_t TVXPortableDevices::DeviceCount() {
  ensureDevices();
  return static_cast<int32_t>(fDevices.size());
}

int32_t TVXPortableDevices::ObjectCount() {
  ensureObjects();
  return static_cast<int32_t>(fObjects.size());
}

// ---- device list -----------------------------------------------------------------------------------

std::string TVXPortableDevices::rootObjectID(PortableDeviceConnection& Device) {
  (void)Device;
  // The device object holds the storages on every device of this layer.
  return WPD_DEVICE_OBJECT_ID;
}

// A device that cannot be opened or listed counts as empty, so RefreshDevices hides it when
// fHideEmptyDevices is set.
bool TVXPortableDevices::deviceHasContent(const std::string& sDeviceID) {
  if (sDeviceID.empty()) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return false;
  std::vector<std::string> ids;
  std::string error;
  return device->children(rootObjectID(*device), ids, error) && !ids.empty();
}

TVXPortableDevice TVXPortableDevices::readDeviceInfo(const std::string& sDeviceID) {
  TVXPortableDevice result;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return result;
  const PortableDeviceInfo info = device->info();
  result.ID = Trim(sDeviceID);
  result.FriendlyName = Trim(info.FriendlyName);
  result.Description = Trim(info.Model);
  result.Manufacturer = Trim(info.Manufacturer);
  result.DeviceType = static_cast<TWPDDeviceTypes>(info.Kind);
  result.IsDrive = result.DeviceType == WPD_DEVICE_TYPE_GENERIC;
  return result;
}

// Discards the object list too but keeps the active device and folder, so the next object access
// lists that folder again. False means that the IDs could not be listed; finding no devices, or
// one that does not open, still gives true.
bool TVXPortableDevices::RefreshDevices() {
  fLastError.clear();
  fObjects.clear();
  fDevices.clear();
  fDevicesInitialized = true;
  fObjectsInitialized = false;
  std::vector<std::string> ids;
  std::string error;
  if (!listPortableDevices(ids, error)) {
    const std::string message = "Failed to refresh device list (" + std::to_string(kWpdFailureCode) + ")";
    log("Exception: (" + message + ")");
    fLastError = message;
    return false;
  }
  log("Device count: " + std::to_string(ids.size()));
  if (ids.empty()) return true;
  log("Enumerate devices");
  for (const std::string& raw : ids) {
    const std::string id = Trim(raw);
    log("Device ID: " + id);
    // The order of the tests matters: with fHideEmptyDevices off, deviceHasContent is skipped and
    // the device is opened once, by readDeviceInfo, instead of twice.
    if (id.empty() || (fHideEmptyDevices && !deviceHasContent(id))) continue;
    TVXPortableDevice device = readDeviceInfo(id);
    if (!device.ID.empty()) fDevices.push_back(std::move(device));
  }
  return true;
}

TVXPortableDevice TVXPortableDevices::GetDevices(int32_t Index) {
  ensureDevices();
  return wpdItemAt(fDevices, Index);
}

int32_t TVXPortableDevices::DeviceIDToIndex(const std::string& sDeviceID) {
  ensureDevices();
  return wpdIndexOfID(fDevices, sDeviceID);
}

std::string TVXPortableDevices::LookupDeviceFriendlyName(const std::string& sDeviceID) {
  const int32_t i = DeviceIDToIndex(sDeviceID);
  return i >= 0 ? fDevices[static_cast<size_t>(i)].FriendlyName : std::string();
}

std::string TVXPortableDevices::LookupDeviceID(const std::string& FriendlyName) {
  // The list is read afresh, which also empties the object list. Of devices with the same name,
  // the first one's ID is returned.
  if (!RefreshDevices()) return {};
  for (const TVXPortableDevice& device : fDevices)
    if (SameText(device.FriendlyName, FriendlyName)) return device.ID;
  return {};
}

// ---- object list -----------------------------------------------------------------------------------

TVXWPDObject TVXPortableDevices::GetObjects(int32_t Index) {
  ensureObjects();
  return wpdItemAt(fObjects, Index);
}

int32_t TVXPortableDevices::ObjectIDToIndex(const std::string& sObjectID) {
  ensureObjects();
  return wpdIndexOfID(fObjects, sObjectID);
}

bool TVXPortableDevices::ObjectIsFolder(int32_t Index) {
  ensureObjects();
  return Index >= 0 && Index < static_cast<int32_t>(fObjects.size()) &&
         fObjects[static_cast<size_t>(Index)].ObjectType == vxwFolder;
}

bool TVXPortableDevices::ObjectIsFolder(const std::string& sObjectID) { return ObjectIsFolder(ObjectIDToIndex(sObjectID)); }

// Folders come before files, then names decide; the stable sort leaves objects of equal type and
// name in the device's order.
void TVXPortableDevices::sortObjects() {
  std::stable_sort(fObjects.begin(), fObjects.end(), [](const TVXWPDObject& a, const TVXWPDObject& b) {
    if (a.ObjectType != b.ObjectType) return a.ObjectType == vxwFolder;
    return CompareText(a.FriendlyName, b.FriendlyName) < 0;
  });
}

// Walks depth first and adds to fObjects without clearing it, which the callers do beforehand.
// Paths grow with the depth: a folder 100 inside "DCIM" gets "DCIM\100".
bool TVXPortableDevices::enumerateFolder(PortableDeviceConnection& Device, const std::string& sParentID,
                                         const std::string& sPathPrefix, int32_t Depth, int32_t MaxDepth,
                                         TVXWPDObjectTypes GetTypes, const std::string& sSearchText,
                                         const std::string& sFileExtensions) {
  bool result = true;
  std::vector<std::string> ids;
  std::string error;
  if (!Device.children(sParentID, ids, error)) {
    log("EnumObjects Failure: " + error);
    fLastError = "Unable to enumerate objects (" + std::to_string(kWpdFailureCode) + ")";
    // Only the starting folder makes the listing fail. A sub-folder that cannot be read is passed
    // over, though fLastError still tells of it.
    return Depth > 0;
  }
  log("Enumerate Folder: " + sParentID);
  for (const std::string& id : ids) {
    PortableObjectInfo info;
    // An object the device cannot describe is not skipped: the record is reset, in case it was
    // partly filled, and goes on with its ID.
    if (!Device.object(id, info, error)) info = PortableObjectInfo{};
    info.Id = id;
    TVXWPDObject record = wpdObjectRecord(info);
    record.Path = sPathPrefix.empty() ? record.FriendlyName : wpdWithBackslash(sPathPrefix) + record.FriendlyName;
    // The filters decide what is listed, not where the walk goes: a folder that is filtered out is
    // still entered, so a search for files alone reaches those in sub-folders.
    bool taken = GetTypes.Contains(record.ObjectType);
    if (taken && !sFileExtensions.empty()) taken = VXFileNameInExtList(record.Filename, sFileExtensions);
    if (taken && !sSearchText.empty())
      taken = wpdMatchesMask(sSearchText, record.ObjectType == vxwFile ? record.Filename : record.FriendlyName);
    const bool folder = record.ObjectType == vxwFolder;
    const std::string path = record.Path;
    if (taken) fObjects.push_back(std::move(record));
    // -1 sets no limit, 0 stays in the starting folder, and 1 enters its direct sub-folders but
    // goes no deeper.
    if (folder && (MaxDepth == -1 || Depth < MaxDepth)) {
      log("Process sub-folder at depth " + std::to_string(Depth + 1));
      result = enumerateFolder(Device, id, path, Depth + 1, MaxDepth, GetTypes, sSearchText, sFileExtensions);
    }
  }
  return result;
}

// An empty device ID keeps the active device, and an empty folder ID stands for the device's root.
// The folder becomes the active one even if the device does not open; the object list is then
// empty.
bool TVXPortableDevices::NavigateToFolderID(const std::string& sDeviceID, const std::string& sFolderID,
                                            bool bIncludeSubFolders, TVXWPDObjectTypes GetTypes) {
  fLastError.clear();
  if (!sDeviceID.empty()) fActiveDeviceID = sDeviceID;
  fActiveFolderID = sFolderID;
  fObjectsInitialized = true;
  fObjects.clear();
  if (fActiveDeviceID.empty()) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
  if (device == nullptr) return false;
  const int32_t maxDepth = bIncludeSubFolders ? -1 : 0;
  // From a given folder the paths start with its ID, as its name is not looked up; from the root
  // they start with an object's name.
  const bool result = sFolderID.empty()
                          ? enumerateFolder(*device, rootObjectID(*device), std::string(), 0, maxDepth, GetTypes, {}, {})
                          : enumerateFolder(*device, sFolderID, sFolderID, 0, maxDepth, GetTypes, {}, {});
  // A listing with sub-folders keeps the order of the walk, where a folder's contents follow it;
  // sorting would scatter them.
  if (fSorted && !bIncludeSubFolders) sortObjects();
  return result;
}

bool TVXPortableDevices::NavigateToFolderID(const std::string& sFolderID, bool bIncludeSubFolders,
                                            TVXWPDObjectTypes GetTypes) {
  // With an active folder the ID is sought on the active device alone; without one, the devices
  // are tried in list order until a listing succeeds.
  if (!fActiveFolderID.empty()) return NavigateToFolderID(std::string(), sFolderID, bIncludeSubFolders, GetTypes);
  if (!RefreshDevices()) return false;
  // The loop runs over a copy: navigating calls the fOnLog handler, and one that refreshes the
  // devices would otherwise change the list under the loop.
  const std::vector<TVXPortableDevice> devices = fDevices;
  for (const TVXPortableDevice& device : devices) {
    const std::string folder = device.ID == sFolderID ? std::string() : sFolderID;
    if (NavigateToFolderID(device.ID, folder, bIncludeSubFolders, GetTypes)) return true;
  }
  fActiveFolderID.clear();
  return false;
}

// The hits replace the object list, so ObjectCount and GetObjects deliver them. An empty filter
// lets everything through, and an iMaxDepth of -1 searches all levels.
bool TVXPortableDevices::search(const std::string& sDeviceID, const std::string& sFolderID, int32_t iMaxDepth,
                                TVXWPDObjectTypes GetTypes, const std::string& sSearchText,
                                const std::string& sFileExtensions) {
  fLastError.clear();
  if (!sDeviceID.empty()) fActiveDeviceID = sDeviceID;
  fActiveFolderID = sFolderID;
  fObjectsInitialized = true;
  fObjects.clear();
  if (fActiveDeviceID.empty()) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
  if (device == nullptr) return false;
  const bool result =
      sFolderID.empty()
          ? enumerateFolder(*device, rootObjectID(*device), std::string(), 0, iMaxDepth, GetTypes, sSearchText,
                            sFileExtensions)
          : enumerateFolder(*device, sFolderID, sFolderID, 0, iMaxDepth, GetTypes, sSearchText, sFileExtensions);
  // Large results keep the device's order: sorting them would cost more
  // than the listing is worth to a caller that pages through it.
  if (fSorted && fObjects.size() < 5000) sortObjects();
  return result;
}

bool TVXPortableDevices::FindFilesOfType(const std::string& sDeviceID, const std::string& sFolderID,
                                         const std::string& sFileExtensions, int32_t iMaxDepth) {
  return search(sDeviceID, sFolderID, iMaxDepth, {vxwFile}, std::string(), sFileExtensions);
}

bool TVXPortableDevices::FindFilesByName(const std::string& sDeviceID, const std::string& sFolderID,
                                         const std::string& sSearchText, TVXWPDObjectTypes GetTypes,
                                         int32_t iMaxDepth) {
  return search(sDeviceID, sFolderID, iMaxDepth, GetTypes, sSearchText, std::string());
}

// sTargetPath must end in a backslash, and sPathPrefix must too unless it is empty. sFolderID is
// written only on success.
bool TVXPortableDevices::findFolderByPath(PortableDeviceConnection& Device, const std::string& sParentID,
                                          const std::string& sTargetPath, const std::string& sPathPrefix,
                                          std::string& sFolderID) {
  std::vector<std::string> ids;
  std::string error;
  if (!Device.children(sParentID, ids, error)) {
    log("EnumObjects Failure: " + error);
    return false;
  }
  log("Enumerate Folder: " + sParentID);
  const std::string target = wpdUpperAscii(sTargetPath);
  for (const std::string& id : ids) {
    PortableObjectInfo info;
    if (!Device.object(id, info, error) || !info.IsFolder) continue;
    // The closing backslash keeps apart names that begin alike: "DCIM\" is no prefix of "DCIM2\",
    // though "DCIM" is one of "DCIM2".
    const std::string path = wpdWithBackslash(sPathPrefix + info.Name);
    const std::string upperPath = wpdUpperAscii(path);
    if (upperPath == target) {
      sFolderID = id;
      return true;
    }
    if (wpdStartsWith(target, upperPath)) {
      log("Process sub-folder...");
      if (findFolderByPath(Device, id, sTargetPath, path, sFolderID)) return true;
    }
  }
  return false;
}

// The path begins with the name of a folder directly below the root. A device given here becomes
// the active one, but the active folder and the object list stay as they are.
std::string TVXPortableDevices::PathToFolderID(const std::string& sDeviceID, const std::string& sPath) {
  fLastError.clear();
  if (sPath.empty()) return {};
  if (!sDeviceID.empty()) fActiveDeviceID = sDeviceID;
  if (fActiveDeviceID.empty()) return {};
  std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
  if (device == nullptr) return {};
  std::string folder;
  if (findFolderByPath(*device, rootObjectID(*device), wpdWithBackslash(sPath), std::string(), folder)) return folder;
  fLastError = "Unable to locate path: " + sPath;
  return {};
}

bool TVXPortableDevices::NavigateToFolderPath(const std::string& sDeviceID, const std::string& sPath,
                                              bool bIncludeSubFolders, TVXWPDObjectTypes GetTypes) {
  std::string devicePart = sDeviceID;
  std::string path = sPath;
  if (VXIsPortableDevicePath(sPath)) {
    // The search starts at 4 to step over the prefix, whose own backslashes must not count.
    // "WPD:Camera\DCIM" splits at 10 into "WPD:Camera" and "DCIM".
    const size_t slash = sPath.size() > 4 ? sPath.find('\\', 4) : std::string::npos;
    if (slash == std::string::npos) {
      devicePart = sPath;
      path.clear();
    } else {
      devicePart = sPath.substr(0, slash);
      path = sPath.substr(slash + 1);
    }
    if (wpdStartsWith(devicePart, "WPD:")) devicePart.erase(0, 4);
  }
  // Anything but a device ID is taken for a friendly name. Looking it up reads the device list
  // again and so empties the object list.
  if (!devicePart.empty() && !wpdStartsWith(devicePart, "\\\\?\\")) devicePart = LookupDeviceID(devicePart);
  fLastError.clear();
  if (devicePart.empty() && path.empty()) return false;
  if (!devicePart.empty()) fActiveDeviceID = devicePart;
  if (fActiveDeviceID.empty()) return false;
  std::string rootFolder;
  {
    // The block closes this connection before NavigateToFolderID opens its own.
    std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
    if (device == nullptr) return false;
    const std::string root = rootObjectID(*device);
    if (path.empty()) {
      rootFolder = root;
    } else if (!findFolderByPath(*device, root, wpdWithBackslash(path), std::string(), rootFolder)) {
      fLastError = "Unable to locate path: " + path;
      return false;
    }
  }
  return NavigateToFolderID(fActiveDeviceID, rootFolder, bIncludeSubFolders, GetTypes);
}

bool TVXPortableDevices::NavigateToParent() {
  if (fActiveFolderID.empty()) return false;
  TVXWPDObjectAdvancedProps props;
  if (!GetObjectAdvancedProps(fActiveDeviceID, fActiveFolderID, props)) return false;
  return NavigateToFolderID(fActiveDeviceID, props.ParentID, false, {vxwFile, vxwFolder});
}

// Asks the device directly and leaves the object list alone, so the object need not be in the
// active folder. A device ID given here becomes the active one.
std::string TVXPortableDevices::LookupObjectFriendlyName(const std::string& sDeviceID, const std::string& sObjectID) {
  if (!sDeviceID.empty()) fActiveDeviceID = sDeviceID;
  if (fActiveDeviceID.empty()) return {};
  std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
  if (device == nullptr) return {};
  PortableObjectInfo info;
  std::string error;
  return device->object(sObjectID, info, error) ? info.Name : std::string();
}

}  // namespace varnexa
