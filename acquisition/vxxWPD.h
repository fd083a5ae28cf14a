#pragma once
// Portable devices: the devices of the machine, the objects of one place on
// one device (a folder's content or a search result), navigation by object
// identifier or by path, searches, transfers to and from files and streams,
// deletion, the detailed properties of one object and a capability report.
//
// Every operation that talks to a device opens its own connection and
// closes it before it returns. Nothing here raises for a device failure:
// the answer is false, an empty result or -1, with the reason in LastError
// and diagnostic lines through OnLog.
//
// Paths on a device are chains of object names joined by "\", the storage
// name first ("Internal storage\DCIM\Camera"). A device folder written as
// one path begins with "WPD:" and the device's friendly name
// ("WPD:Pocket Phone\Internal storage\DCIM") or with a device identifier
// ("\\?\...").

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TObject;
class TStream;
class TStrings;
class PortableDeviceConnection;
struct PortableObjectInfo;

enum TVXWPDObjectType : uint8_t { vxwFile, vxwFolder };
using TVXWPDObjectTypes = TSet<TVXWPDObjectType, 2>;

enum TWPDDeviceTypes : uint8_t {
  WPD_DEVICE_TYPE_GENERIC,
  WPD_DEVICE_TYPE_CAMERA,
  WPD_DEVICE_TYPE_MEDIA_PLAYER,
  WPD_DEVICE_TYPE_PHONE,
  WPD_DEVICE_TYPE_VIDEO,
  WPD_DEVICE_TYPE_PERSONAL_INFORMATION_MANAGER,
  WPD_DEVICE_TYPE_AUDIO_RECORDER
};

struct VARNEXA_API TVXPortableDevice {
  std::string ID;
  std::string FriendlyName;
  std::string Description;
  std::string Manufacturer;
  TWPDDeviceTypes DeviceType = WPD_DEVICE_TYPE_GENERIC;
  bool IsDrive = false;
};

// Dates are OLE automation dates (days since 30 December 1899); 0 unknown.
struct VARNEXA_API TVXWPDObject {
  std::string ID;
  std::string FriendlyName;
  std::string Filename;
  std::string Path;
  TVXWPDObjectType ObjectType = vxwFile;
  bool IsHidden = false;
  bool IsSystem = false;
  double DateCreated = 0;
  double DateModified = 0;
  uint64_t SizeBytes = 0;
};

enum TWPDObjectFormat : uint8_t {
  _WPD_OBJECT_FORMAT_3GP, _WPD_OBJECT_FORMAT_AAC, _WPD_OBJECT_FORMAT_ABSTRACT_CONTACT,
  _WPD_OBJECT_FORMAT_ABSTRACT_CONTACT_GROUP, _WPD_OBJECT_FORMAT_ABSTRACT_MEDIA_CAST, _WPD_OBJECT_FORMAT_AIFF,
  _WPD_OBJECT_FORMAT_ALL, _WPD_OBJECT_FORMAT_ASF, _WPD_OBJECT_FORMAT_ASXPLAYLIST, _WPD_OBJECT_FORMAT_AUDIBLE,
  _WPD_OBJECT_FORMAT_AVI, _WPD_OBJECT_FORMAT_BMP, _WPD_OBJECT_FORMAT_CIFF, _WPD_OBJECT_FORMAT_DPOF,
  _WPD_OBJECT_FORMAT_EXECUTABLE, _WPD_OBJECT_FORMAT_EXIF, _WPD_OBJECT_FORMAT_FLAC, _WPD_OBJECT_FORMAT_FLASHPIX,
  _WPD_OBJECT_FORMAT_GIF, _WPD_OBJECT_FORMAT_HTML, _WPD_OBJECT_FORMAT_ICALENDAR, _WPD_OBJECT_FORMAT_ICON,
  _WPD_OBJECT_FORMAT_JFIF, _WPD_OBJECT_FORMAT_JP2, _WPD_OBJECT_FORMAT_JPX, _WPD_OBJECT_FORMAT_M3UPLAYLIST,
  _WPD_OBJECT_FORMAT_M4A, _WPD_OBJECT_FORMAT_MHT_COMPILED_HTML, _WPD_OBJECT_FORMAT_MICROSOFT_EXCEL,
  _WPD_OBJECT_FORMAT_MICROSOFT_POWERPOINT, _WPD_OBJECT_FORMAT_MICROSOFT_WFC, _WPD_OBJECT_FORMAT_MICROSOFT_WORD,
  _WPD_OBJECT_FORMAT_MP2, _WPD_OBJECT_FORMAT_MP3, _WPD_OBJECT_FORMAT_MP4, _WPD_OBJECT_FORMAT_MPEG,
  _WPD_OBJECT_FORMAT_MPLPLAYLIST, _WPD_OBJECT_FORMAT_NETWORK_ASSOCIATION, _WPD_OBJECT_FORMAT_OGG,
  _WPD_OBJECT_FORMAT_PCD, _WPD_OBJECT_FORMAT_PICT, _WPD_OBJECT_FORMAT_PLSPLAYLIST, _WPD_OBJECT_FORMAT_PNG,
  _WPD_OBJECT_FORMAT_PROPERTIES_ONLY, _WPD_OBJECT_FORMAT_SCRIPT, _WPD_OBJECT_FORMAT_TEXT, _WPD_OBJECT_FORMAT_TIFF,
  _WPD_OBJECT_FORMAT_TIFFEP, _WPD_OBJECT_FORMAT_TIFFIT, _WPD_OBJECT_FORMAT_UNSPECIFIED,
  _WPD_OBJECT_FORMAT_VCALENDAR1, _WPD_OBJECT_FORMAT_VCARD2, _WPD_OBJECT_FORMAT_VCARD3, _WPD_OBJECT_FORMAT_WAVE,
  _WPD_OBJECT_FORMAT_WINDOWSIMAGEFORMAT, _WPD_OBJECT_FORMAT_WMA, _WPD_OBJECT_FORMAT_WMV,
  _WPD_OBJECT_FORMAT_WPLPLAYLIST, _WPD_OBJECT_FORMAT_X509V3CERTIFICATE, _WPD_OBJECT_FORMAT_XML,
  _WPD_OBJECT_FORMAT_UNKNOWN
};

enum TWPDContentType : uint8_t {
  _WPD_CONTENT_TYPE_ALL, _WPD_CONTENT_TYPE_APPOINTMENT, _WPD_CONTENT_TYPE_AUDIO, _WPD_CONTENT_TYPE_AUDIO_ALBUM,
  _WPD_CONTENT_TYPE_CALENDAR, _WPD_CONTENT_TYPE_CERTIFICATE, _WPD_CONTENT_TYPE_CONTACT,
  _WPD_CONTENT_TYPE_CONTACT_GROUP, _WPD_CONTENT_TYPE_DOCUMENT, _WPD_CONTENT_TYPE_EMAIL,
  _WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT, _WPD_CONTENT_TYPE_GENERIC_FILE, _WPD_CONTENT_TYPE_GENERIC_MESSAGE,
  _WPD_CONTENT_TYPE_IMAGE, _WPD_CONTENT_TYPE_IMAGE_ALBUM, _WPD_CONTENT_TYPE_MEDIA_CAST, _WPD_CONTENT_TYPE_MEMO,
  _WPD_CONTENT_TYPE_MIXED_CONTENT_ALBUM, _WPD_CONTENT_TYPE_NETWORK_ASSOCIATION, _WPD_CONTENT_TYPE_PLAYLIST,
  _WPD_CONTENT_TYPE_PROGRAM, _WPD_CONTENT_TYPE_SECTION, _WPD_CONTENT_TYPE_TASK, _WPD_CONTENT_TYPE_TELEVISION,
  _WPD_CONTENT_TYPE_UNSPECIFIED, _WPD_CONTENT_TYPE_VIDEO, _WPD_CONTENT_TYPE_VIDEO_ALBUM,
  _WPD_CONTENT_TYPE_WIRELESS_PROFILE, _WPD_CONTENT_TYPE_FOLDER, _WPD_CONTENT_TYPE_UNKNOWN
};

struct VARNEXA_API TVXWPDObjectAdvancedProps {
  std::string ObjectID;
  std::string ParentID;
  std::string FriendlyName;
  std::string Filename;
  std::string PersistentUniqueID;
  TWPDObjectFormat ObjectFormat = _WPD_OBJECT_FORMAT_UNKNOWN;
  TWPDContentType ContentType = _WPD_CONTENT_TYPE_UNKNOWN;
  bool IsHidden = false;
  bool IsSystem = false;
  double DateCreated = 0;
  double DateModified = 0;
  uint64_t SizeBytes = 0;
};

using TVXPortableDeviceLogEvent = std::function<void(TObject* Sender, const std::string& sMsg)>;

// The published identifier of the device object, root of every device's tree.
inline constexpr const char* WPD_DEVICE_OBJECT_ID = "DEVICE";

// True when the text begins with "\\?\" or with "WPD:" (case-sensitive).
VARNEXA_API bool VXIsPortableDevicePath(const std::string& sPath);

// The format or content type a GUID text ("{...}") stands for; unknown for
// any other text.
VARNEXA_API TWPDObjectFormat ObjectFormatFromText(const std::string& sGUID);
VARNEXA_API TWPDContentType ContentTypeFromText(const std::string& sGUID);
// The GUID text of a format or content type ("" for the unknown ones).
VARNEXA_API std::string ObjectFormatToText(TWPDObjectFormat Format);
VARNEXA_API std::string ContentTypeToText(TWPDContentType Type);

class VARNEXA_API TVXPortableDevices {
public:
  TVXPortableDevices();
  ~TVXPortableDevices();
  TVXPortableDevices(const TVXPortableDevices&) = delete;
  TVXPortableDevices& operator=(const TVXPortableDevices&) = delete;

  // ---- properties ----
  const std::string& ActiveDeviceID() const noexcept { return fActiveDeviceID; }
  void SetActiveDeviceID(const std::string& Value);
  const std::string& ActiveFolderID() const noexcept { return fActiveFolderID; }
  void SetActiveFolderID(const std::string& Value);
  int32_t DeviceCount();
  int32_t ObjectCount();
  const std::string& LastError() const noexcept { return fLastError; }
  const TVXPortableDeviceLogEvent& OnLog() const noexcept { return fOnLog; }
  void SetOnLog(TVXPortableDeviceLogEvent Value) { fOnLog = std::move(Value); }
  bool CanNavigateToParent() const noexcept { return !fActiveFolderID.empty() && fActiveFolderID != WPD_DEVICE_OBJECT_ID; }
  bool Sorted() const noexcept { return fSorted; }
  void SetSorted(bool Value) noexcept { fSorted = Value; }
  bool HideEmptyDevices() const noexcept { return fHideEmptyDevices; }
  void SetHideEmptyDevices(bool Value) noexcept { fHideEmptyDevices = Value; }

  // ---- device list ----
  [[nodiscard]] bool RefreshDevices();
  TVXPortableDevice GetDevices(int32_t Index);
  int32_t DeviceIDToIndex(const std::string& sDeviceID);
  std::string LookupDeviceFriendlyName(const std::string& sDeviceID);
  std::string LookupDeviceID(const std::string& FriendlyName);

  // ---- object list ----
  TVXWPDObject GetObjects(int32_t Index);
  int32_t ObjectIDToIndex(const std::string& sObjectID);
  bool ObjectIsFolder(int32_t Index);
  bool ObjectIsFolder(const std::string& sObjectID);
  bool NavigateToFolderID(const std::string& sDeviceID, const std::string& sFolderID, bool bIncludeSubFolders,
                          TVXWPDObjectTypes GetTypes);
  bool NavigateToFolderID(const std::string& sFolderID, bool bIncludeSubFolders, TVXWPDObjectTypes GetTypes);
  bool NavigateToFolderPath(const std::string& sDeviceID, const std::string& sPath, bool bIncludeSubFolders,
                            TVXWPDObjectTypes GetTypes);
  bool NavigateToFolderPath(const std::string& sPath, bool bIncludeSubFolders, TVXWPDObjectTypes GetTypes) {
    return NavigateToFolderPath(std::string(), sPath, bIncludeSubFolders, GetTypes);
  }
  bool NavigateToParent();
  bool FindFilesOfType(const std::string& sDeviceID, const std::string& sFolderID, const std::string& sFileExtensions,
                       int32_t iMaxDepth);
  bool FindFilesOfType(const std::string& sFolderID, const std::string& sFileExtensions, int32_t iMaxDepth) {
    return FindFilesOfType(std::string(), sFolderID, sFileExtensions, iMaxDepth);
  }
  bool FindFilesByName(const std::string& sDeviceID, const std::string& sFolderID, const std::string& sSearchText,
                       TVXWPDObjectTypes GetTypes, int32_t iMaxDepth);
  bool FindFilesByName(const std::string& sFolderID, const std::string& sSearchText, TVXWPDObjectTypes GetTypes,
                       int32_t iMaxDepth) {
    return FindFilesByName(std::string(), sFolderID, sSearchText, GetTypes, iMaxDepth);
  }
  std::string PathToFolderID(const std::string& sDeviceID, const std::string& sPath);
  std::string PathToFolderID(const std::string& sPath) { return PathToFolderID(std::string(), sPath); }
  std::string LookupObjectFriendlyName(const std::string& sDeviceID, const std::string& sObjectID);
  std::string LookupObjectFriendlyName(const std::string& sObjectID) {
    return LookupObjectFriendlyName(std::string(), sObjectID);
  }

  // ---- transfers, deletion, properties ----
  bool CopyStreamFromDevice(const std::string& sDeviceID, const std::string& sObjectID, TStream* DestStream,
                            bool Thumbnail);
  bool CopyStreamFromDevice(int32_t Index, TStream* DestStream, bool Thumbnail);
  // A failed copy leaves no file of its own behind and an existing file
  // untouched: the data goes to a temporary file beside the destination,
  // which replaces the destination only once the whole object arrived.
  // With MoveFile the object is deleted only after that.
  bool CopyFileFromDevice(const std::string& sDeviceID, const std::string& sObjectID,
                          const std::string& sDestFilename, bool Thumbnail, bool MoveFile);
  bool CopyFileFromDevice(int32_t Index, const std::string& sDestFilename, bool Thumbnail, bool MoveFile);
  int32_t CopyFileFromDevice(TStrings* Indexes, const std::string& sDestFolder, bool Thumbnail, bool MoveFile);
  bool Cancel();
  bool CopyFileToDevice(const std::string& sDeviceID, const std::string& sFolderID,
                        const std::string& sSourceFilename, bool MoveFile);
  int32_t CopyFileToDevice(const std::string& sDeviceID, const std::string& sFolderID, TStrings* SourceFilenames,
                           bool MoveFile);
  int32_t DeleteFromDevice(const std::string& sDeviceID, const std::string& sObjectID, bool bDeleteSubObjects);
  int32_t DeleteFromDevice(const std::string& sDeviceID, const std::string& sObjectID, bool bDeleteSubObjects,
                           std::string& sResultText);
  int32_t DeleteFromDevice(const std::string& sDeviceID, TStrings* ssObjectIDs, bool bDeleteSubObjects);
  int32_t DeleteFromDevice(const std::string& sDeviceID, TStrings* ssObjectIDs, bool bDeleteSubObjects,
                           std::string& sResultText);
  int32_t DeleteFromDevice(TStrings* Indexes, bool bDeleteSubObjects);
  bool GetObjectAdvancedProps(const std::string& sDeviceID, const std::string& sObjectID,
                              TVXWPDObjectAdvancedProps& DestProps);
  bool GetObjectAdvancedProps(const std::string& sObjectID, TVXWPDObjectAdvancedProps& DestProps) {
    return GetObjectAdvancedProps(fActiveDeviceID, sObjectID, DestProps);
  }
  bool GetObjectAdvancedProps(int32_t Index, TVXWPDObjectAdvancedProps& DestProps);
  bool EnumDeviceProperties(const std::string& sDeviceID, TStrings* ssDest);

private:
  std::vector<TVXPortableDevice> fDevices;
  std::vector<TVXWPDObject> fObjects;
  bool fDevicesInitialized = false;
  bool fObjectsInitialized = false;
  bool fSorted = true;
  TVXPortableDeviceLogEvent fOnLog;
  std::string fLastError;
  std::string fActiveDeviceID;
  std::string fActiveFolderID;
  bool fHideEmptyDevices = false;

  void log(const std::string& Text);
  std::unique_ptr<PortableDeviceConnection> openDevice(const std::string& sDeviceID);
  void ensureDevices();
  void ensureObjects();
  std::string rootObjectID(PortableDeviceConnection& Device);
  bool deviceHasContent(const std::string& sDeviceID);
  TVXPortableDevice readDeviceInfo(const std::string& sDeviceID);
  bool enumerateFolder(PortableDeviceConnection& Device, const std::string& sParentID, const std::string& sPathPrefix,
                       int32_t Depth, int32_t MaxDepth, TVXWPDObjectTypes GetTypes, const std::string& sSearchText,
                       const std::string& sFileExtensions);
  bool findFolderByPath(PortableDeviceConnection& Device, const std::string& sParentID,
                        const std::string& sTargetPath, const std::string& sPathPrefix, std::string& sFolderID);
  bool search(const std::string& sDeviceID, const std::string& sFolderID, int32_t iMaxDepth,
              TVXWPDObjectTypes GetTypes, const std::string& sSearchText, const std::string& sFileExtensions);
  void sortObjects();
  int32_t deleteObjects(const std::string& sDeviceID, const std::vector<std::string>& ObjectIDs,
                        bool bDeleteSubObjects, std::string& sResultText);
};

// The object record of one platform object, as listings give it.
TVXWPDObject wpdObjectRecord(const PortableObjectInfo& Info);
// MatchesMask of the searches: "*x" contains, "x*" begins, else equal,
// ignoring case; an empty text or mask matches nothing.
VARNEXA_INTERNAL_API bool wpdMatchesMask(const std::string& sMask, const std::string& sText);

}  // namespace varnexa
