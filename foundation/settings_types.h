#pragma once
// Types that the global settings hold on behalf of later subsystems: the
// input/output parameter defaults, the hint and word-transition looks, the
// ready-made toolbar and popup-menu button sets with their parameter objects,
// and the event and routine types the settings keep for those subsystems.
// They live here because the subsystems that own them sit above the
// foundation; the settings must name them without linking upward.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TIOParams;
class TVXBitmap;

// ---- engines and small enumerations ----------------------------------------

// vxenDLL is the optional codec library; vxenWIC the system codecs.
enum TVXImagingEngine : uint8_t {
  vxenAuto, vxenNative, vxenDLL, vxenWIC, vxenLegacy
};

enum TVXDialogBackgroundStyle : uint8_t {
  vxdbDefault, vxdbPaper, vxdbMetal, vxdbCustom
};

enum TVXDPIScaling : uint8_t {
  vxdsDisabled, vxdsEnabled, vxdsDisabledInternalEx, vxdsDisabledInternalFontEx
};

enum TVXEXIFInteroperabilityIndexUsage : uint8_t {
  vxiiNone, vxiiApplyOnly, vxiiApplyAndReset
};

enum TVXEXIFMakerNotesHandling : uint8_t {
  vxmhDiscard, vxmhDecodeOrDiscardRaw, vxmhDecodeOrMaintainRaw, vxmhDecodeAndSaveRaw
};

enum TVXDICOMWindowingStrategy : uint8_t {
  vxwsUseProvidedPixelRanges, vxwsCalculateFromBitsStored, vxwsCalculateFromActualPixels
};

// Bit i of the stored set is the value of ordinal i; the layer code tests the
// bits by these positions.
enum TVXLayerFastDrawingEffect : uint8_t {
  vxleNoAntiAlias, vxleNoImageFilters, vxleNoFeathering, vxleNoMasks, vxleNoRotationFilter,
  vxleNoSoftShadows, vxleNoTextSmoothing, vxleNoUpdateWhileSizing
};
using TVXLayerFastDrawingEffects = TSet<TVXLayerFastDrawingEffect, 8>;

enum TVXClipboardCopyFormat : uint8_t {
  vxfVarnexa, vxfPNG
};
using TVXClipboardCopyFormats = TSet<TVXClipboardCopyFormat, 8>;

// ---- input/output parameter defaults ---------------------------------------

enum TVXRAWEmbeddedJpegLoading : uint8_t {
  vxrlDefault, vxrlScaled, vxrlWIC
};

enum TVXRAWInterpolation : uint8_t {
  vxRAWInterpolationLinear, vxRAWInterpolationVNG, vxRAWInterpolationPPG, vxRAWInterpolationAHD,
  vxRAWInterpolationDCB
};

// Same order as the JPEG library's DCT methods, to which it is passed on.
enum TIOJPEGDctMethod : uint8_t {
  ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT
};

enum TIOJPEGScale : uint8_t {
  ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH
};

enum TVXDicomRange : uint8_t {
  vxdrAdjust, vxdrSetBlackWhite
};

// Copied into every new parameter set, so an application changes the load
// options of all later reads in one place.
class VARNEXA_API TIOParamDefaults : public TObject {
public:
  bool EnableAdjustOrientation = false;
  bool RAW_AutoAdjustColors = false;
  bool RAW_HalfSize = false;
  bool RAW_GetEmbeddedJpeg = false;
  int32_t RAW_EmbeddedJpegMinWidth = 800;
  int32_t RAW_EmbeddedJpegMinHeight = 800;
  TVXRAWEmbeddedJpegLoading RAW_EmbeddedJpegLoading = vxrlDefault;
  TVXRAWInterpolation RAW_Interpolation = vxRAWInterpolationLinear;
  bool RAW_QuickInterpolate = true;
  bool RAW_UseAutoWB = false;
  bool RAW_UseCameraWB = false;
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
  int32_t JPEG_Quality = 80;
  TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
  bool PSD_LoadLayers = false;
  TVXDicomRange DICOM_Range = vxdrAdjust;
};

// ---- looks -----------------------------------------------------------------

// The word renderers put these defaults back when they find Word or FontName
// empty or Quality below 10.
class VARNEXA_API TVXWordTransitionParams : public TObject {
public:
  std::string Word = "A";
  std::string FontName = "Arial";
  TFontStyles Style{fsBold};
  uint16_t Quality = 200;
};

class VARNEXA_API TVXHintStyle : public TObject {
public:
  TColor BorderColor = cl3DDkShadow;
  TColor FillColor = 0xFFFFFF;
  int32_t Transparency = 128;
};

// ---- ready-made toolbars and popup menus -----------------------------------

// Button groups. Stored as bit sets of 4, 3, 2 and 2 bytes, bit i for
// ordinal i.
enum TVarnexaViewButton : uint8_t {
  ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom, ivbImageClipboard,
  ivbMouseZoomAndScroll, ivbMouseSelect, ivbMouseMeasure, ivbMouseLayerEditing, ivbImageEditRotate,
  ivbImageEditFlip, ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors,
  ivbImageEditColorPreview, ivbImageEditTools, ivbImageEditUndo, ivbLayersOpenSave, ivbLayersEdit,
  ivbLayersEditCurrent, ivbLayersGroup, ivbLayersStyle, ivbLayersRotate, ivbLayersOther,
  ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps,
  ivbLayersPropsDlg, ivbLayersMoveAndAlign
};
using TVarnexaViewButtons = TSet<TVarnexaViewButton, 32>;

enum TVarnexaMViewButton : uint8_t {
  imbSelect, imbViewStyle, imbViewColumns, imbViewOther, imbSorting, imbFolderRefresh,
  imbFolderOpen, imbFolderEdit, imbFolderProperties, imbImagePrint, imbImageRotate, imbImageFlip,
  imbImageEditDialogPreview, imbImageImageColorPreview, imbFileExecute, imbFileClipboard,
  imbFileEdit, imbFileProperties
};
using TVarnexaMViewButtons = TSet<TVarnexaMViewButton, 24>;

enum TVarnexaLayerMViewButton : uint8_t {
  ilbSelect, ilbViewStyle, ilbViewColumns, ilbViewOther, ilbLayersEdit, ilbLayersEditCurrent,
  ilbLayersGroup, ilbLayersRename, ilbLayersProps, ilbLayersUndo
};
using TVarnexaLayerMViewButtons = TSet<TVarnexaLayerMViewButton, 16>;

enum TVXRichEditButton : uint8_t {
  irbRichEditNew, irbRichEditOpen, irbRichEditSave, irbRichEditPrint, irbRichEditFont,
  irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets, irbRichEditSelect,
  irbRichEditClipboard, irbRichEditOther, irbRichEditUndo, irbFindAndReplace, irbObjects
};
using TVXRichEditButtons = TSet<TVXRichEditButton, 16>;

enum TVXToolbarPosition : uint8_t {
  vxpAbove, vxpBelow, vxpTop, vxpBottom, vxpAboveSelection, vxpBelowSelection
};

// One parameter set of a toolbar kind. Changing what a toolbar shows (hue,
// layout, buttons) asks every registered toolbar for a full rebuild; where a
// hover toolbar sits is read when it next shows, so it only stores. The
// toolbar subsystem completes these classes with the rest of its behaviour.
class VARNEXA_API TVXCustomToolbarParams : public TPersistent {
public:
  TVXCustomToolbarParams() = default;
  TVXCustomToolbarParams(TVXToolbarPosition APosition, TAlignment AAlignment)
      : fPosition(APosition), fAlignment(AAlignment) {}

  int32_t ImageHue() const noexcept { return fImageHue; }
  void SetImageHue(int32_t Value);
  TVXToolbarPosition Position() const noexcept { return fPosition; }
  void SetPosition(TVXToolbarPosition Value) noexcept { fPosition = Value; }
  TAlignment Alignment() const noexcept { return fAlignment; }
  void SetAlignment(TAlignment Value) noexcept { fAlignment = Value; }
  bool WideToolbar() const noexcept { return fWideToolbar; }
  void SetWideToolbar(bool Value);

protected:
  // Asks the registered toolbars of the global settings for a full rebuild.
  static void changed();

private:
  int32_t fImageHue = 0;
  TVXToolbarPosition fPosition = vxpAbove;
  TAlignment fAlignment = taCenter;
  bool fWideToolbar = false;
};

class VARNEXA_API TVarnexaViewToolbarParams : public TVXCustomToolbarParams {
public:
  TVarnexaViewToolbarParams() = default;
  TVarnexaViewToolbarParams(const TVarnexaViewButtons& AButtons, TVXToolbarPosition APosition,
                            TAlignment AAlignment)
      : TVXCustomToolbarParams(APosition, AAlignment), fButtons(AButtons) {}

  const TVarnexaViewButtons& Buttons() const noexcept { return fButtons; }
  void SetButtons(const TVarnexaViewButtons& Value);

private:
  TVarnexaViewButtons fButtons;
};

class VARNEXA_API TVXRichEditToolbarParams : public TVXCustomToolbarParams {
public:
  TVXRichEditToolbarParams() = default;
  TVXRichEditToolbarParams(const TVXRichEditButtons& AButtons, TVXToolbarPosition APosition,
                           TAlignment AAlignment)
      : TVXCustomToolbarParams(APosition, AAlignment), fButtons(AButtons) {}

  const TVXRichEditButtons& Buttons() const noexcept { return fButtons; }
  void SetButtons(const TVXRichEditButtons& Value);

private:
  TVXRichEditButtons fButtons;
};

// What the settings need of a ready-made toolbar. The toolbar subsystem's
// toolbars implement it and register themselves with AddToolbar.
class VARNEXA_API IVXSettingsToolbar {
public:
  virtual ~IVXSettingsToolbar() = default;
  virtual bool Visible() const = 0;
  // A deferred rebuild; FullUpdate also rebuilds the buttons, not only their
  // state.
  virtual void UpdateToolbar(bool FullUpdate) = 0;
};

// Asked before each toolbar button or popup item is added; clearing Include
// leaves it out.
using TVXAddButtonEvent =
    std::function<void(TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool& Include)>;
// Called for each built-in button image before it enters an image list; the
// handler may change the bitmap or replace it.
using TVXAddButtonImageEvent =
    std::function<void(TObject* Sender, int32_t ButtonImageID, TVXBitmap*& Bitmap)>;

// ---- routines installed by the input/output front end ----------------------

// Converts one row of ImageWidth pixels between two colour spaces.
using TVXConvertColorFunction = void (*)(void* InputScanline, TVXCMSColorSpace InputColorSpace,
                                         void* OutputScanline, TVXCMSColorSpace OutputColorSpace,
                                         int32_t ImageWidth, TIOParams* IOParams);

}  // namespace varnexa
