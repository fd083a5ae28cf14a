#pragma once
// Camera folders: the third acquisition back end beside TWAIN and WIA. Its
// sources are the "DCIM" folders of the portable devices, one per storage
// that holds one; it loads their pictures into a bitmap, hands each to a
// callback, or copies them into a folder of the computer and deletes them
// from the device afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "foundation/definitions.h"
#include "io/varnexa_io.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;
class TVXAcquireParams;
class TVXBitmap;

struct VARNEXA_API TVXPortableDevicesSource {
  std::string Name;
  std::string Path;
  std::string DeviceID;
  std::string DeviceName;
  std::string FolderID;
  bool IsDrive = false;
};

// The sender of its progress reports is the importer itself.
class VARNEXA_API TVXDcimAcquire : public TObject, public IVXIODcimAcquire {
public:
  explicit TVXDcimAcquire(TComponent* Owner);
  ~TVXDcimAcquire() override;
  TVXDcimAcquire(const TVXDcimAcquire&) = delete;
  TVXDcimAcquire& operator=(const TVXDcimAcquire&) = delete;

  const std::string& AcquireFormats() const noexcept { return fAcquireFormats; }
  void SetAcquireFormats(const std::string& Value) { fAcquireFormats = Value; }
  bool Aborting() const noexcept { return fAborting; }
  void SetAborting(bool Value) override { fAborting = Value; }
  int32_t SelectedSource();
  void SetSelectedSource(int32_t Index);
  int32_t SourceCount();
  const TVXPortableDeviceLogEvent& OnLog() const noexcept { return fOnLog; }
  void SetOnLog(TVXPortableDeviceLogEvent Value);

  TVXPortableDevicesSource GetSources(int32_t Index);
  int32_t SourceNameToIndex(const std::string& sName);
  bool Refresh();

  // DestBitmap may be nullptr; DestIOParams is used only when it is a
  // TIOParams; OnGetImage and OnProgress may be empty.
  bool AcquireEx(bool bMultiple, TVXBitmap* DestBitmap, TObject* DestIOParams, TVXMultiCallBack OnGetImage,
                 const std::string& sDestPath, bool bDeleteFromSource, TVXProgressEvent OnProgress);
  bool Acquire(TVXBitmap* DestBitmap, TObject* DestIOParams);
  bool Acquire(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress);
  bool CopyImages(const std::string& sDestPath, TVXProgressEvent OnProgress, bool bDeleteFromSource);

  // The files of the last import that could not be read into the bitmap
  // (damaged, or lost on the way), by their file names on the device; each
  // was also reported through OnLog.
  const std::vector<std::string>& LastImportFailures() const noexcept { return fLastImportFailures; }

  // The acquisition front end this importer is attached to when its owner
  // is not a single-image front end (which is asked for its own): choosing
  // a source makes the camera folders its selected kind of source.
  void SetOwnerAcquireParams(TVXAcquireParams* Value) noexcept { fOwnerAcquireParams = Value; }

  // The device browser (nullptr until the first source list).
  TVXPortableDevices* PortableDevices() const noexcept { return fPortableDevices.get(); }

private:
  TComponent* fOwner;
  TVXAcquireParams* fOwnerAcquireParams = nullptr;
  std::string fAcquireFormats;
  bool fAborting = false;
  std::string fSelectedDeviceID;
  std::string fSelectedFolderID;
  bool fSourcesInitialized = false;
  std::vector<TVXPortableDevicesSource> fSources;
  TVXPortableDeviceLogEvent fOnLog;
  std::unique_ptr<TVXPortableDevices> fPortableDevices;

  // The arguments of the running AcquireEx, for ImportObject.
  struct Running {
    TVXBitmap* DestBitmap = nullptr;
    TObject* DestIOParams = nullptr;
    TVXMultiCallBack OnGetImage;
    std::string DestPath;
    bool DeleteFromSource = false;
  };
  Running* fRunning = nullptr;
  std::vector<std::string> fLastImportFailures;

  bool EnsureSources();
  bool ImportObject(const std::string& sDeviceID, const std::string& sObjectID, const std::string& sFilename);
};

}  // namespace varnexa
