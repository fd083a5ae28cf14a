/*
 * Holds what a TWAIN connection works from and leaves behind, in an object that outlives single
 * acquisitions. The engine takes a TVXTwainParams pointer plus a pointer to a TVXTwainShared,
 * reads and writes the TVXTWSourceCaps record through Capabilities(), and reports back through
 * LastError, LastErrorStr and SourceOpenError. Callers use the accessors instead: most capability
 * getters go through ensure(), which runs EnsureCapabilities() before the stored value is read,
 * while the inline setters write the field directly. Two flags, one for the source list and one
 * for the capabilities, record which cached data counts as read.
 */
#pragma once
// The settings object of the TWAIN engine: the list of sources and the
// selected one, every capability value the engine negotiates, the transfer
// choices, the identity shown to the source manager, the source's custom
// settings, the shared manager state and the last error.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/point_rotation.h"
#include "foundation/typed_lists.h"
#include "io/varnexa_io.h"
#include "platform/devices/twain_defs.h"
#include "platform/gui/handles.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Numbered from 0 with vxtwUndefined first, so each colour lies one above the standard's TWFT_
// code: vxtwRed is 1 where TWFT_RED is 0. Converting in either direction needs that offset, and
// reordering the names would break it.
enum TVXTWFilter : uint8_t {
  vxtwUndefined, vxtwRed, vxtwGreen, vxtwBlue, vxtwNone, vxtwWhite, vxtwCyan, vxtwMagenta, vxtwYellow, vxtwBlack
};

// Kept by each parameters object across connections: the loaded manager and
// the shared proxy window.
struct VARNEXA_API TVXTwainShared {
  // The struct has no destructor, so dropping it does not unload the library; release has to be
  // explicit.
  void* hDSMLib = nullptr;
  // An address inside the library behind hDSMLib, so it is usable only while that library stays
  // loaded. The two must be set and cleared together.
  DSMENTRYPROC DSM_Entry = nullptr;
  TW_HANDLE hproxy = nullptr;
};
using PVXTwainShared = TVXTwainShared*;

// The initial values here are what a reader sees until a source's own values are stored. They look
// like real settings (gamma 2.2, for example), so use CapabilitiesValid() to tell whether anything
// was read.
struct VARNEXA_API TVXTWSourceCaps {
  TVXDoubleList fXResolution, fYResolution, fXScaling, fYScaling;
  TVXIntegerList fPixelType, fBitDepth;
  double fGamma = 2.2;
  double fPhysicalHeight = 0;
  double fPhysicalWidth = 0;
  bool fFeederEnabled = false;
  TVXIntegerList fOrientation;
  bool fIndicators = true;
  TVXDRect fAcquireFrame;
  // Separate from fFileTransfer, so both can be true at once, whereas the engine's tgrec holds a
  // single TransferMode. Code that turns these flags into a mode has to rank them.
  bool fBufferedTransfer = true;
  bool fUseMemoryHandle = true;
  bool fFileTransfer = false;
  bool fDuplexEnabled = false;
  // Kept apart from fAcquireFrame, so the record can hold frame coordinates while the switch is
  // off.
  bool fAcquireFrameEnabled = false;
  bool fFeederLoaded = false;
  bool fDuplexSupported = false;
  bool fPaperDetectable = false;
  TVXDoubleList fContrast, fBrightness, fThreshold, fRotation;
  bool fUndefinedImageSize = false;
  TVXIntegerList fStandardSize;
  bool fAutoFeed = false;
  bool fAutoDeskew = false;
  bool fAutoBorderDetection = false;
  bool fAutoBright = false;
  bool fAutoRotate = false;
  int32_t fAutoDiscardBlankPages = -2;
  TVXTWFilter fFilter = vxtwUndefined;
  double fHighlight = -1.0;
  double fShadow = -1.0;
  int32_t fAcceptedImages = -2;
  bool fAutoScan = false;
  bool fDeviceOnline = false;
};

class VARNEXA_API TVXTwainParams : public IVXIOTwainParams {
public:
  explicit TVXTwainParams(TComponent* Owner);
  // Overrides the interface's virtual destructor, so deleting through the
  // std::unique_ptr<IVXIOTwainParams> from createTwainParams runs this one.
  ~TVXTwainParams() override;
  // Copying is deleted, which also rules out implicit moves. A copy would duplicate the raw
  // handles in TwainShared, and a move would change the address that an open connection's TWParams
  // pointer refers to. Assign() is the way to take over another object's settings.
  TVXTwainParams(const TVXTwainParams&) = delete;
  TVXTwainParams& operator=(const TVXTwainParams&) = delete;

  void SetDefaultParams();
  void Assign(TVXTwainParams* Source);
  void FillSourceList();
  std::string GetSourceName(int32_t Index);
  int32_t SourceNameToIndex(const std::string& Name);
  bool SelectSourceByName(const std::string& Name);
  int32_t GetDefaultSource();
  bool GetFromScanner();
  void Update();
  bool IsCapabilitySupported(uint16_t Cap);
  void FreeResources();

  bool VisibleDialog() const { return fVisibleDialog; }
  void SetVisibleDialog(bool V) { fVisibleDialog = V; }
  bool ShowSettingsOnly() const { return fShowSettingsOnly; }
  void SetShowSettingsOnly(bool V) { fShowSettingsOnly = V; }
  // The stream stays owned by this object. The pointer is good until fSourceSettings is replaced
  // or the object is destroyed, and the caller must not delete it.
  TMemoryStream* SourceSettings() const { return fSourceSettings.get(); }
  bool SourceListValid() const { return fSourceListDataValid; }
  int32_t SourceCount();
  int32_t SelectedSource() const { return fSelectedSource; }
  void SetSelectedSource(int32_t Value);
  // Static, so the log file setting is shared by all parameters objects in the process.
  static std::string LogFile();
  static void SetLogFile(const std::string& Value);
  bool CompatibilityMode() const { return fCompatibilityMode; }
  void SetCompatibilityMode(bool V) { fCompatibilityMode = V; }
  bool CapabilitiesValid() const { return fCapabilitiesValid; }
  uint16_t Language() const { return fLanguage; }
  void SetLanguage(uint16_t V) { fLanguage = V; }
  uint16_t Country() const { return fCountry; }
  void SetCountry(uint16_t V) { fCountry = V; }

  // The list getters hand out the live list inside fCapabilities, not a copy. Edits through the
  // pointer change what the engine reads, and a later capability read can change the contents
  // under a caller who kept it.
  TVXDoubleList* XResolution() { return ensure(&fCapabilities.fXResolution); }
  TVXDoubleList* YResolution() { return ensure(&fCapabilities.fYResolution); }
  TVXDoubleList* XScaling() { return ensure(&fCapabilities.fXScaling); }
  TVXDoubleList* YScaling() { return ensure(&fCapabilities.fYScaling); }
  TVXDoubleList* Contrast() { return ensure(&fCapabilities.fContrast); }
  TVXDoubleList* Brightness() { return ensure(&fCapabilities.fBrightness); }
  TVXDoubleList* Threshold() { return ensure(&fCapabilities.fThreshold); }
  TVXDoubleList* Rotation() { return ensure(&fCapabilities.fRotation); }
  TVXIntegerList* PixelType() { return ensure(&fCapabilities.fPixelType); }
  TVXIntegerList* BitDepth() { return ensure(&fCapabilities.fBitDepth); }
  TVXIntegerList* Orientation() { return ensure(&fCapabilities.fOrientation); }
  TVXIntegerList* StandardSize() { return ensure(&fCapabilities.fStandardSize); }
  double Gamma() { return *ensure(&fCapabilities.fGamma); }
  double PhysicalHeight() { return *ensure(&fCapabilities.fPhysicalHeight); }
  double PhysicalWidth() { return *ensure(&fCapabilities.fPhysicalWidth); }
  bool FeederEnabled() { return *ensure(&fCapabilities.fFeederEnabled); }
  // Like the other inline capability setters, this neither calls EnsureCapabilities() nor sets
  // fCapabilitiesValid. Storing a value therefore does not mark the capabilities as read.
  void SetFeederEnabled(bool V) { fCapabilities.fFeederEnabled = V; }
  bool AutoFeed() { return *ensure(&fCapabilities.fAutoFeed); }
  void SetAutoFeed(bool V) { fCapabilities.fAutoFeed = V; }
  bool DuplexEnabled() { return *ensure(&fCapabilities.fDuplexEnabled); }
  void SetDuplexEnabled(bool V) { fCapabilities.fDuplexEnabled = V; }
  bool AutoDeskew() { return *ensure(&fCapabilities.fAutoDeskew); }
  void SetAutoDeskew(bool V) { fCapabilities.fAutoDeskew = V; }
  bool AutoBorderDetection() { return *ensure(&fCapabilities.fAutoBorderDetection); }
  void SetAutoBorderDetection(bool V) { fCapabilities.fAutoBorderDetection = V; }
  bool AutoBright() { return *ensure(&fCapabilities.fAutoBright); }
  void SetAutoBright(bool V) { fCapabilities.fAutoBright = V; }
  bool AutoRotate() { return *ensure(&fCapabilities.fAutoRotate); }
  void SetAutoRotate(bool V) { fCapabilities.fAutoRotate = V; }
  bool AutoScan() { return *ensure(&fCapabilities.fAutoScan); }
  void SetAutoScan(bool V) { fCapabilities.fAutoScan = V; }
  int32_t AutoDiscardBlankPages() { return *ensure(&fCapabilities.fAutoDiscardBlankPages); }
  void SetAutoDiscardBlankPages(int32_t V) { fCapabilities.fAutoDiscardBlankPages = V; }
  TVXTWFilter Filter() { return *ensure(&fCapabilities.fFilter); }
  void SetFilter(TVXTWFilter V) { fCapabilities.fFilter = V; }
  double Highlight() { return *ensure(&fCapabilities.fHighlight); }
  void SetHighlight(double V) { fCapabilities.fHighlight = V; }
  double Shadow() { return *ensure(&fCapabilities.fShadow); }
  void SetShadow(double V) { fCapabilities.fShadow = V; }
  int32_t AcceptedImages() { return *ensure(&fCapabilities.fAcceptedImages); }
  void SetAcceptedImages(int32_t V) { fCapabilities.fAcceptedImages = V; }
  // This and the next three getters have no setter: they report what was stored through
  // Capabilities().
  bool DeviceOnline() { return *ensure(&fCapabilities.fDeviceOnline); }
  bool FeederLoaded() { return *ensure(&fCapabilities.fFeederLoaded); }
  bool PaperDetectable() { return *ensure(&fCapabilities.fPaperDetectable); }
  bool DuplexSupported() { return *ensure(&fCapabilities.fDuplexSupported); }
  bool ProgressIndicators() { return *ensure(&fCapabilities.fIndicators); }
  void SetProgressIndicators(bool V) { fCapabilities.fIndicators = V; }
  // Index 0..3: left, top, right, bottom (inches); any other index reads 0.
  double AcquireFrame(int32_t Index);
  // Values are edges, not sizes: a region 4 inches wide starting 1 inch from the left has left 1
  // and right 5.
  void SetAcquireFrame(int32_t Index, double Value);
  double AcquireFrameLeft() { return AcquireFrame(0); }
  void SetAcquireFrameLeft(double V) { SetAcquireFrame(0, V); }
  double AcquireFrameTop() { return AcquireFrame(1); }
  void SetAcquireFrameTop(double V) { SetAcquireFrame(1, V); }
  double AcquireFrameRight() { return AcquireFrame(2); }
  void SetAcquireFrameRight(double V) { SetAcquireFrame(2, V); }
  double AcquireFrameBottom() { return AcquireFrame(3); }
  void SetAcquireFrameBottom(double V) { SetAcquireFrame(3, V); }
  bool AcquireFrameEnabled() { return *ensure(&fCapabilities.fAcquireFrameEnabled); }
  void SetAcquireFrameEnabled(bool V) { fCapabilities.fAcquireFrameEnabled = V; }
  // The four transfer choices are read without ensure(), so asking for them does not run
  // EnsureCapabilities() and the getters can be const.
  bool BufferedTransfer() const { return fCapabilities.fBufferedTransfer; }
  void SetBufferedTransfer(bool V) { fCapabilities.fBufferedTransfer = V; }
  bool UseMemoryHandle() const { return fCapabilities.fUseMemoryHandle; }
  void SetUseMemoryHandle(bool V) { fCapabilities.fUseMemoryHandle = V; }
  bool FileTransfer() const { return fCapabilities.fFileTransfer; }
  void SetFileTransfer(bool V) { fCapabilities.fFileTransfer = V; }
  bool UndefinedImageSize() const { return fCapabilities.fUndefinedImageSize; }
  void SetUndefinedImageSize(bool V) { fCapabilities.fUndefinedImageSize = V; }
  const std::string& AppVersionInfo() const { return fAppVersionInfo; }
  // Keeps at most the first 32 bytes: a 40-byte text loses its last 8, while a shorter or empty
  // one is stored unchanged. The count is in bytes, so a multi-byte character counts more than
  // once. The three setters below use the same limit.
  void SetAppVersionInfo(const std::string& V) { fAppVersionInfo = V.substr(0, 32); }
  const std::string& AppManufacturer() const { return fAppManufacturer; }
  void SetAppManufacturer(const std::string& V) { fAppManufacturer = V.substr(0, 32); }
  const std::string& AppProductFamily() const { return fAppProductFamily; }
  void SetAppProductFamily(const std::string& V) { fAppProductFamily = V.substr(0, 32); }
  const std::string& AppProductName() const { return fAppProductName; }
  void SetAppProductName(const std::string& V) { fAppProductName = V.substr(0, 32); }

  // The capability values themselves, as the engine reads and writes them.
  TVXTWSourceCaps& Capabilities() { return fCapabilities; }
  TList* SourceListData() { return &fSourceListData; }
  TComponent* Owner() const { return fOwner; }
  // Marks the capabilities read (the engine's own acquisitions).
  void SetCapabilitiesValid(bool V) { fCapabilitiesValid = V; }
  // Changes the flag only; the list itself is left as it is.
  void SetSourceListValid(bool V) { fSourceListDataValid = V; }
  HWND OwnerWindow() const;

  // The engine is given a pointer to this member, so the object must outlive any connection opened
  // with it.
  TVXTwainShared TwainShared;
  int32_t LastError = 0;
  std::string LastErrorStr;
  // Why the source could not be opened at the last acquisition (the
  // condition text of the failed open); "" when it opened. Not one of the
  // standard's fields: VXTW_Acquire clears it and the engine sets it, so
  // that a caller can tell an unavailable source from a cancelled or failed
  // transfer.
  std::string SourceOpenError;

private:
  // Takes the field's address because arguments are evaluated before EnsureCapabilities() runs.
  // Passing fGamma by value would capture the old 2.2 even if the call then stored 1.8; through
  // the pointer, Gamma() reads 1.8. It is not const, which is why the getters built on it are not
  // const either.
  template <typename T>
  T* ensure(T* Field) {
    EnsureCapabilities();
    return Field;
  }
  void EnsureCapabilities();
  void freeSourceList();
  void clearLists();
  void selectTwainApi();

  TComponent* fOwner;
  bool fVisibleDialog = true;
  bool fShowSettingsOnly = false;
  TList fSourceListData;
  int32_t fSelectedSource = 0;
  bool fSourceListDataValid = false;
  // Starts false although fCapabilities already holds defaults; this flag, not the values, says
  // whether a read took place.
  bool fCapabilitiesValid = false;
  // Held by value, so the field addresses that ensure() returns stay the same for the object's
  // whole life, even when the contents are overwritten.
  TVXTWSourceCaps fCapabilities;
  std::string fAppVersionInfo, fAppManufacturer, fAppProductFamily, fAppProductName;
  bool fCompatibilityMode = false;
  uint16_t fLanguage = TWLG_USERLOCALE;
  uint16_t fCountry = TWCY_USA;
  std::unique_ptr<TMemoryStream> fSourceSettings;
};

// The factory the input/output front ends make their TWAIN parameters with.
VARNEXA_API std::unique_ptr<IVXIOTwainParams> createTwainParams(TVarnexaIO* Owner);

}  // namespace varnexa
