#pragma once
// The acquisition front end: one selected source among the TWAIN sources,
// the WIA devices and the camera folders, its text form (the raw device
// string), one acquisition into a bitmap or page by page, and the scan
// settings shared by TWAIN and WIA.
//
// Raw device string: Name "||" Location "||" API tag "||" device tag, the
// API tags "TWN", "WIA", "DCM", "---" and the device tags "SCN", "CAM",
// "DRV", "DEV", "---"; e.g. "Office Flatbed||0||TWN||SCN".

#include <cstdint>
#include <string>

#include "acquisition/wia_device_span.h"
#include "foundation/definitions.h"
#include "io/varnexa_io.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;
class TStrings;
class TVXBitmap;
class TVXWia;
class TVXDcimAcquire;
class TWinControl;
class TCustomImageList;
class TIOParams;

enum TVXAcquirePixelType : uint8_t {
  vxapMonochrome,
  vxap8BitGrayScale,
  vxap16BitGrayScale,
  vxapFullColor,
  vxapFullColor16,
  vxapOther
};
enum TVXAcquireOrientation : uint8_t { vxaoPortrait, vxaoLandscape, vxaoRotate90, vxaoRotate180 };
enum TVXAcquireRotation : uint8_t { vxarNone, vxar90CW, vxar180CW, vxar270CW };

VARNEXA_API TVXAcquireSource MakeAcquireSource(TVXAcquireApi Api, int32_t Location, const std::string& Name,
                                   TVXAcquireDeviceType DeviceType);
VARNEXA_API std::string AcquireSourceToStr(const TVXAcquireSource& Source);
// Raises EVXException "Invalid Raw Device String" for a malformed text; ""
// gives the empty source.
VARNEXA_API TVXAcquireSource StrToAcquireSource(const std::string& Text);
// The text has the shape of a raw device string.
VARNEXA_API bool IsAcquireSourceStr(const std::string& Text);
// Draws one raw device string as an item of an owner-drawn list box or combo
// box: the icon of its device type and its name. Any other control raises
// EVXException "Unsupported Control Type".
VARNEXA_API void DrawAcquireSourceItem(TWinControl* Control, const TRect& Rect, const std::string& Text,
                           TCustomImageList* Images, int16_t ScannerImgIdx, int16_t CameraImgIdx,
                           int16_t DriveImgIdx, int16_t DeviceImgIdx, int16_t UnknownImgIdx);

class VARNEXA_API TVXAcquireParams : public IVXIOAcquireParams {
public:
  explicit TVXAcquireParams(TComponent* Owner);
  ~TVXAcquireParams() override;
  TVXAcquireParams(const TVXAcquireParams&) = delete;
  TVXAcquireParams& operator=(const TVXAcquireParams&) = delete;

  IVXIOTwainParams* AttachedTwainParams() const noexcept override { return fTwainParams; }
  void SetAttachedTwainParams(IVXIOTwainParams* Value) override { fTwainParams = Value; }
  IVXIODcimAcquire* AttachedDCIMParams() const noexcept { return fDcimParams; }
  void SetAttachedDCIMParams(IVXIODcimAcquire* Value) override { fDcimParams = Value; }
  TVXWia* AttachedWIAParams();
  void SetAttachedWIAParams(TVXWia* Value) noexcept { fWiaParams = Value; }

  bool Aborting() const noexcept { return fAborting; }
  void SetAborting(bool Value) override { fAborting = Value; }

  TVXAcquireApi SelectedSourceApi() { return GetSelectedSourceApi(); }
  TVXAcquireSource SelectedSource() { return GetSelectedSource(); }
  TVXAcquireApi GetSelectedSourceApi() override;
  TVXAcquireSource GetSelectedSource() override;

  [[nodiscard]] bool SelectSource(TVXAcquireApis Apis) override;
  [[nodiscard]] bool SetSource(TVXAcquireApi Api, const AcquireLocation& Location) override;
  [[nodiscard]] bool SetSourceByStr(const std::string& sRawDeviceStr);
  void FillListWithSources(TStrings* ssDest, TVXAcquireApis Apis, bool bNameOnly);
  TVXAcquireSource FindSourceByName(const std::string& sName);
  void Refresh(TVXAcquireApis Apis);

  [[nodiscard]] bool Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, bool NativePixelFormat) override;
  [[nodiscard]] bool Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, TVXProgressEvent OnProgress,
                             bool NativePixelFormat);
  [[nodiscard]] bool Acquire(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress, bool NativePixelFormat);
  bool AcquirePages(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress, bool NativePixelFormat) override {
    return Acquire(std::move(OnGetImage), std::move(OnProgress), NativePixelFormat);
  }

  // ---- scan settings, mapped onto the selected API ----
  bool VisibleDialog();
  void SetVisibleDialog(bool Value);
  double XResolution();
  void SetXResolution(double Value);
  double YResolution();
  void SetYResolution(double Value);
  double Contrast();
  void SetContrast(double Value);
  double Brightness();
  void SetBrightness(double Value);
  double Threshold();
  void SetThreshold(double Value);
  TVXAcquireRotation Rotation();
  void SetRotation(TVXAcquireRotation Value);
  TVXAcquirePixelType PixelType();
  void SetPixelType(TVXAcquirePixelType Value);
  int32_t BitDepth();
  void SetBitDepth(int32_t Value);
  double PhysicalWidth();
  double PhysicalHeight();
  int32_t PhysicalWidthPixels();
  int32_t PhysicalHeightPixels();
  bool FeederEnabled();
  void SetFeederEnabled(bool Value);
  bool AutoFeed();
  void SetAutoFeed(bool Value);
  bool FeederLoaded();
  bool PaperDetectable();
  bool DuplexEnabled();
  void SetDuplexEnabled(bool Value);
  bool DuplexSupported();
  TVXAcquireOrientation Orientation();
  void SetOrientation(TVXAcquireOrientation Value);
  bool AcquireFrameEnabled();
  void SetAcquireFrameEnabled(bool Value);
  double AcquireFrameLeft() { return getFrame(0); }
  void SetAcquireFrameLeft(double Value) { setFrame(0, Value); }
  double AcquireFrameTop() { return getFrame(1); }
  void SetAcquireFrameTop(double Value) { setFrame(1, Value); }
  double AcquireFrameRight() { return getFrame(2); }
  void SetAcquireFrameRight(double Value) { setFrame(2, Value); }
  double AcquireFrameBottom() { return getFrame(3); }
  void SetAcquireFrameBottom(double Value) { setFrame(3, Value); }
  bool IsPixelTypeSupported(TVXAcquirePixelType PixelType);

  // Keeps the selected WIA device open, once a setting has opened it, until
  // the returned span ends: a dialog that reads and writes several settings
  // takes one around them and opens the device once instead of once per
  // setting. The span holds nothing when WIA is not the selected API (TWAIN
  // sources and camera folders keep their own rules). No one else can open
  // the device while the span lasts, so it covers one operation (filling
  // the dialog, applying it), not the time the dialog is shown.
  [[nodiscard]] WiaDeviceSpan HoldWiaDevice();

  // Why the last acquisition could not open its source ("The scanner "..."
  // is busy or could not be opened: " and the back end's own words); "" when
  // the source opened, or the acquisition was cancelled or failed otherwise.
  // The front end still reports failures by its result only; a program
  // that tells its user why reads this.
  const std::string& LastSourceError() const noexcept { return fLastSourceError; }

  // A back end reports that the user chose one of its sources: Api becomes
  // the selected API.
  void noteSelectedApi(TVXAcquireApi Api) noexcept { fSelectedSourceApi = Api; }

private:
  TComponent* fOwner;
  IVXIOTwainParams* fTwainParams = nullptr;
  IVXIODcimAcquire* fDcimParams = nullptr;
  bool fDuplex = false;
  TVXWia* fWiaParams = nullptr;
  bool fWIAVisibleDialog = true;
  bool fAborting = false;
  TVXAcquireApi fSelectedSourceApi = vxaNone;
  std::string fLastSourceError;


  void EnsureWiaParams();
  TVXAcquireSource TwainSourceInfo(int32_t Index);
  TVXAcquireSource WiaSourceInfo(int32_t Index);
  TVXAcquireSource DcimSourceInfo(int32_t Index);
  TVXDcimAcquire* dcim() const noexcept;
  bool DoAcquire(bool bMultiple, TVXBitmap* DestBitmap, TIOParams* DestIOParams, TVXMultiCallBack OnGetImage,
                 TVXProgressEvent OnProgress, bool NativePixelFormat);
  // WIA settings as numbers, and the flag bits of a device property.
  double wiaItemReal(uint32_t Id);
  int32_t wiaItemInt(uint32_t Id);
  int32_t wiaDeviceInt(uint32_t Id);
  bool WiaDevicePropertyHasFlags(uint32_t Id, int32_t Mask);
  void SetWiaDevicePropertyFlags(uint32_t Id, int32_t Mask, bool On);
  bool BitDepthIsPerChannel();
  // A real setting: a TWAIN list (detail::TwainList) or a WIA item property.
  double realSetting(int List, uint32_t WiaId);
  void setRealSetting(int List, uint32_t WiaId, double Value);
  double getFrame(int Edge);
  void setFrame(int Edge, double Value);
  bool twainSelected();
  bool wiaSelected();
};

}  // namespace varnexa
