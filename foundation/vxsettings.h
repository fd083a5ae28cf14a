#pragma once
// The pack's process-wide settings: defaults read by every subsystem at the
// moment of use, the user-interface language, the codec engine rule and the
// registry of ready-made toolbars.
//
// The object takes no lock. It is created during the pack's start-up on the
// main thread and mostly changed there; worker threads only read fields.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/image_limits.h"
#include "foundation/settings_types.h"
#include "foundation/word_ids.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TFont;
class TImageList;
class TList;
class TPen;
class TVXFileFormatInfo;

// An image list built by the toolbar subsystem, with the routine that frees
// it: only the builder knows the list's complete type.
using ImageListHolder = std::unique_ptr<TImageList, void (*)(TImageList*)>;

class VARNEXA_API TVXVarnexaGlobalSettings : public TObject {
public:
  TVXVarnexaGlobalSettings();
  ~TVXVarnexaGlobalSettings() override;
  TVXVarnexaGlobalSettings(const TVXVarnexaGlobalSettings&) = delete;
  TVXVarnexaGlobalSettings& operator=(const TVXVarnexaGlobalSettings&) = delete;

  // ---- language ------------------------------------------------------------

  TMsgLanguage MsgLanguage() const noexcept { return fMsgLanguage; }
  // A different language is stored and broadcast (UpdateLanguage); the same
  // one does nothing.
  void SetMsgLanguage(TMsgLanguage Value);
  // Asks every component of the application's owner tree that shows
  // user-interface words to fetch them again. Main thread only.
  void UpdateLanguage();
  bool MsgLanguage_IsEnglish() const;
  // MsgLanguage, or for msSystem the language of the system locale (which
  // may itself be msSystem for a Chinese variant without its own words).
  TMsgLanguage CurrentMsgLanguage() const;
  TMsgLanguages GetLanguages(bool FullOnly) const;
  void SetLanguageWord(TMsgLanguage lang, TMsgLanguageWords msg, const std::string& trans);
  // trans holds bytes in the ANSI code page of lang.
  void SetLanguageWordA(TMsgLanguage lang, TMsgLanguageWords msg, const std::string& trans);
  std::string GetLanguageWord(TMsgLanguageWords msg) const;

  // ---- plain settings -----------------------------------------------------

  // Cached processor core count; -1 until counted (CoreCount).
  int32_t DefaultCoresCount = -1;
  int32_t BufferedReadStreamSize = 1024;
  TVXOpSys OpSys = vxosUnknown;
  bool UnicodeOS = true;
  TResampleFilter DefaultPreviewsZoomFilter = rfFastLinear;
  TResampleFilter DefaultResampleFilter = rfFastLinear;
  TVXAntialiasMode DefaultRotateAntiAlias = vxrFast;
  // When set, places the pack's dialogs instead of the foundation's own rule.
  TVXDialogCenter DefDialogCenter = nullptr;

  // Created on first use by the dialog routines, which hand it over here.
  TFont* DefaultDialogFont() const noexcept { return fDefaultDialogFont.get(); }
  // Takes ownership; the previous font is freed. nullptr releases it.
  void SetDefaultDialogFont(TFont* Value);
  double DefaultDialogFont_Height = 0.0;

  // Image size in bytes from which a new bitmap keeps its pixels in a
  // temporary file; -1 derives it from the physical memory.
  int64_t DefMinFileSize = -1;
  THistogramScale DefaultPreviewHistogramScale = vxhsLinearClipped;
  bool AutoLocateOnDisk = true;
  bool AutoFragmentBitmap = true;

  bool UseGDIPlus() const noexcept { return fUseGDIPlus; }
  void SetUseGDIPlus(bool Value) noexcept { fUseGDIPlus = Value; }

  bool UseButtonGlyphsInDialogs = false;
  TVXBackgroundStyle PreviewImageBackgroundStyle = vxbsSolid;
  TColor PreviewImageBackgroundColor = clBtnFace;
  std::string PreviewAdditionalMultipageExts = "mpg,mpeg,wmv,avi";
  // Screen facts read at creation.
  int32_t SystemColors = 24;
  bool IsRemoteSession = false;
  int32_t SystemDPIX = 96;
  int32_t SystemDPIY = 96;
  int32_t DefaultDPIX = 300;
  int32_t DefaultDPIY = 300;
  bool MMX = false;
  int32_t EdgeX = 2;
  int32_t EdgeY = 2;
  int32_t BorderX = 1;
  int32_t BorderY = 1;
  int32_t VScrollWidth = 17;
  int32_t HScrollHeight = 17;
  int32_t MinZoomDisplayGrid = 400;
  int32_t CustomHintTimeout = 10000;
  int32_t GridMajorStep = 0;
  int32_t GuidelineCount = 5;

  // The pixel grid's pen: the viewer sets its mode, style and width.
  TPen* GridPen() const noexcept { return fGridPen.get(); }
  // Takes ownership; the previous pen is freed. nullptr releases it.
  void SetGridPen(TPen* Value);

  TColor SelectionGridColor = 0xA0A0A0;
  std::string MViewExplorerThumbnailExts =
      "*.AVI;*.MPG;*.MPE;*.MPEG;*.WMV;*.ASF;*.IVF;*.WM;*.MP4;*.MOV;*.QT;*.RM;*.M2TS;*.MTS;*.MOD;";
  // LZW entry points installed by the formats module's start.
  TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC = nullptr;
  TGIFLZWCompFunc DefGIF_LZWCOMPFUNC = nullptr;
  TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC = nullptr;
  TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC = nullptr;
  // The format registry's list of TVXFileFormatInfo; the formats module
  // creates, fills and frees it.
  TList* FileFormats = nullptr;
  bool UseCMYKProfile = true;
  bool UseDefaultFileExists = false;
  TColor DefEMFBackgroundColor = clNone;
  int32_t MaxImageEMFSize = 8000;
  int32_t MaxImageEMFMatrixSize = 64000000;
  // Empty: the system's temporary folder.
  std::string DefTempPath;
  // The default conversion installed by the input/output front end
  // (SetDefaultConvertColorFunction); nullptr until it is.
  TVXConvertColorFunction ConvertColorFunction = nullptr;
  bool EnableCMS = false;
  int32_t ColorReductionAlgorithm = -1;
  int32_t ColorReductionQuality = -1;
  int32_t ObjectsTIFFTag = 40101;
  bool UseRelativeStreams = false;
  TResampleFilter PanZoomQualityFilter = rfNone;
  int32_t RedToGrayCoef = 21;
  int32_t GreenToGrayCoef = 71;
  int32_t BlueToGrayCoef = 8;
  TVXEXIFInteroperabilityIndexUsage EXIFInteroperabilityIndexUsage = vxiiApplyAndReset;
  TVXEXIFMakerNotesHandling EXIFMakerNotesHandling = vxmhDecodeOrDiscardRaw;
  double PrintDialogMarginsIncrement = 0.01;
  double PrintDialogMarginsMinValue = 0.0;

  TVXWordTransitionParams* WordTransitionParams() const noexcept { return fWordTransitionParams.get(); }

  bool TransitionsDrawAlternative = false;
  TVXShape TransitionsDrawShape = vxsStar6;
  bool ApplyColorProfileOnRendering = true;
  bool ReleaseTwainResources = false;
  uint32_t TwainTransferBufferSize = 1048576;
  bool TwainCropBufferedTransferedImage = true;
  bool ModelessSelectTwainSource = false;
  bool IsInsideTwain = false;
  int32_t IOPreviewsDialogWidth = 0;
  int32_t IOPreviewsDialogHeight = 0;

  int32_t ImageProcMaxThreads() const noexcept { return fImageProcMaxThreads; }
  // Values below 1 are stored as 1.
  void SetImageProcMaxThreads(int32_t Value) noexcept;

  int64_t ImageProcThreadsMinSize = 65536;
  bool DICOMKeepMainImageTag = false;
  TVXDICOMWindowingStrategy DICOMWindowingStrategy = vxwsCalculateFromActualPixels;
  int32_t JPEG2000SliceMemoryThreshold = 300000000;

  // vxdbCustom reads as vxdbDefault while there is no image to paint with.
  TVXDialogBackgroundStyle DialogBackgroundStyle() const noexcept;
  void SetDialogBackgroundStyle(TVXDialogBackgroundStyle Value) noexcept { fDialogBackgroundStyle = Value; }
  TBitmap* DialogBackgroundImage() const noexcept { return fDialogBackgroundImage.get(); }
  // Takes ownership; the previous image is freed.
  void SetDialogBackgroundImage(TBitmap* Value);

  // Proxy of image downloads. ProxyPassword is a secret: it stays in memory
  // as the application set it and is never written to a log or shown.
  std::string ProxyAddress;
  std::string ProxyUser;
  std::string ProxyPassword;
  // Limits of image downloads, so that a stalled server or an endless body
  // ends the download with a failure. A download fails when no connection is
  // made within DownloadConnectTimeout seconds, when fewer than
  // DownloadLowSpeedLimit bytes a second arrive for DownloadLowSpeedTime
  // seconds (waiting for the answer included), and when the body announces
  // or reaches more than DownloadMaxSize bytes (by default the pixel limit
  // of the size gate, counted as bytes). 0 or less turns the speed and size
  // limits off and leaves connecting to the download library's own limit.
  int32_t DownloadConnectTimeout = 30;
  int32_t DownloadLowSpeedLimit = 1;
  int32_t DownloadLowSpeedTime = 60;
  int64_t DownloadMaxSize = kMaxImagePixels;

  // ---- codec engines -------------------------------------------------------

  // The requested engines. A setter also forgets the format's resolved
  // engine, so that the next Active*Engine call resolves it again.
  TVXImagingEngine JPEGEngine() const noexcept { return fJPEGEngine; }
  void SetJPEGEngine(TVXImagingEngine Value) noexcept;
  TVXImagingEngine PNGEngine() const noexcept { return fPNGEngine; }
  void SetPNGEngine(TVXImagingEngine Value) noexcept;
  TVXImagingEngine JPEG2000Engine() const noexcept { return fJPEG2000Engine; }
  void SetJPEG2000Engine(TVXImagingEngine Value) noexcept;
  TVXImagingEngine CameraRawEngine() const noexcept { return fCameraRawEngine; }
  void SetCameraRawEngine(TVXImagingEngine Value) noexcept;
  // Sets the four requested engines.
  void SetImagingEngines(TVXImagingEngine Value) noexcept;
  // The engine to use for a format: the resolved one, resolved first when it
  // is not yet or when Recheck asks to test the codec library again.
  TVXImagingEngine ActiveJPEGEngine(bool Recheck = false);
  TVXImagingEngine ActivePNGEngine(bool Recheck = false);
  TVXImagingEngine ActiveJPEG2000Engine(bool Recheck = false);
  TVXImagingEngine ActiveCameraRawEngine(bool Recheck = false);

  int32_t OpenDialogMaxMultiSelFiles = 1000;

  const std::string& WICFileTypes() const noexcept { return fWICFileTypes; }
  void SetWICFileTypes(const std::string& Value) { fWICFileTypes = Value; }

  bool AutoAdjustDPI = false;
  bool AutoSetBitDepth = false;
  bool UseEXIFDateTime = false;
  int32_t ThumbnailSize = 250;
  TVXShape DefaultLayerShape = vxsEllipse;
  std::string DefaultLayerText;
  bool DefaultLayerEnableFormatting = false;
  TVXDPIScaling AutoScale = vxdsEnabled;
  bool EnableTheming = true;
  bool UTF8EncodeImagingAnnot = true;
  int32_t MeasureDecimalPlaces = 2;

  TIOParamDefaults* IOParamDefaults() const noexcept { return fIOParamDefaults.get(); }

  TVXUnits DefaultMeasureUnit = vxuPixels;
  int32_t LayerCurveQuality = 4;
  TVXLayerFastDrawingEffects LayerFastDrawingEffects{
      vxleNoAntiAlias,      vxleNoImageFilters, vxleNoFeathering, vxleNoRotationFilter,
      vxleNoSoftShadows, vxleNoUpdateWhileSizing};
  int32_t LayerShadowAlphaThreshold = 50;
  bool LayerPropertiesAdvancedTab = false;
  int32_t LayerPropertiesDialogWidth = 0;
  int32_t LayerPropertiesDialogHeight = 0;
  int32_t LayerRotationGripMaxDist = 70;
  // Lines appended by the plug-in library loader.
  std::string DLLLoadingLog;

  TVXHintStyle* HintStyle() const noexcept { return fHintStyle.get(); }

  // The colour dialog's custom colours as "ColorA=RRGGBB" lines; an empty
  // text reads as the pack's sixteen default colours.
  std::string ColorDialogCustomColors() const;
  void SetColorDialogCustomColors(const std::string& Value) { fColorDialogCustomColors = Value; }

  bool UseWindowsOpenSaveDialogs = false;
  int32_t PolygonAutoCloseDistance = 10;
  bool VXVectBeingUsed = false;
  TVXClipboardCopyFormats ClipboardCopyFormats{vxfVarnexa};

  // ---- ready-made toolbars and popup menus ---------------------------------

  TVarnexaViewToolbarParams* ImageViewingToolbar() const noexcept { return fImageViewingToolbar.get(); }
  TVarnexaViewToolbarParams* ImageEditingToolbar() const noexcept { return fImageEditingToolbar.get(); }
  TVarnexaViewToolbarParams* ImageSelectionToolbar() const noexcept { return fImageSelectionToolbar.get(); }
  TVarnexaViewToolbarParams* LayerEditingToolbar() const noexcept { return fLayerEditingToolbar.get(); }
  TVarnexaViewToolbarParams* LayerSelectionToolbar() const noexcept { return fLayerSelectionToolbar.get(); }

  TVXAddButtonEvent OnAddToolbarButton;
  TVXAddButtonImageEvent OnAddToolbarButtonImage;

  // Registers a ready-made toolbar; the settings own what is still
  // registered when they are freed.
  void AddToolbar(IVXSettingsToolbar* aToolbar);
  // Takes the toolbar out of the registry without freeing it.
  void RemoveToolbar(IVXSettingsToolbar* aToolbar);
  // Asks every visible registered toolbar, in registration order, for an
  // update.
  void UpdateToolbars(bool FullUpdate);

  TVXRichEditToolbarParams* RichEditorToolbar() const noexcept { return fRichEditorToolbar.get(); }

  TVarnexaViewButtons ImageViewingPopupMenu{ivbImagePrint, ivbImageZoom};
  TVarnexaViewButtons ImageEditingPopupMenu{ivbImageZoom, ivbImageClipboard, ivbImageEditRotate,
                                            ivbImageEditOther, ivbImageEditUndo};
  TVarnexaViewButtons ImageSelectionPopupMenu{ivbImageClipboard, ivbImageEditOther};
  TVarnexaViewButtons LayerEditingPopupMenu{ivbImageZoom, ivbImageClipboard, ivbImageEditUndo,
                                            ivbLayersEdit};
  TVarnexaViewButtons LayerSelectionPopupMenu{ivbLayersStyle, ivbLayersRotate, ivbLayersSize,
                                              ivbLayersProps, ivbLayersPropsDlg};
  TVarnexaMViewButtons MViewDefaultPopupMenu{imbViewStyle, imbViewColumns, imbSorting};
  TVarnexaMViewButtons MViewSelectionPopupMenu{imbSelect, imbImagePrint, imbImageRotate};
  TVarnexaMViewButtons FolderMViewDefaultPopupMenu{imbViewStyle,     imbViewColumns, imbSorting,
                                                   imbFolderRefresh, imbFolderEdit,  imbFolderProperties};
  TVarnexaMViewButtons FolderMViewSelectionPopupMenu{imbImagePrint, imbImageRotate, imbFileExecute,
                                                     imbFileClipboard, imbFileProperties};
  TVarnexaLayerMViewButtons LayerMViewDefaultPopupMenu{ilbViewStyle, ilbViewColumns, ilbLayersEdit,
                                                       ilbLayersUndo};
  TVarnexaLayerMViewButtons LayerMViewSelectionPopupMenu{ilbLayersEditCurrent, ilbLayersGroup,
                                                         ilbLayersRename, ilbLayersProps};
  TVXRichEditButtons TextEditorPopupMenu{irbRichEditSelect, irbRichEditClipboard, irbRichEditOther,
                                         irbRichEditUndo};
  TVXRichEditButtons RichEditorPopupMenu{irbRichEditSelect, irbRichEditClipboard, irbRichEditUndo};
  // Hue of the popup menus' images; -900 gives menus without images.
  int32_t PopupMenuImageHue = 0;
  TVXAddButtonEvent OnAddPopupMenuItem;

  // The popup menus' button images at 22 pixels in PopupMenuImageHue, built
  // on demand and rebuilt when the hue changed; owned by the settings.
  // nullptr for hue -900, and until the toolbar subsystem has installed its
  // builder (SetButtonImageListBuilder).
  TImageList* PopupMenuImageList();

  // Keys of the text editor's commands, indexed by TVXMemoShortCut.
  TVXMemoShortCuts MemoShortCuts;
  // Names of the measurement units, indexed by TVXUnits.
  TVXMeasureUnits MeasureUnits;

  // ---- queries -------------------------------------------------------------

  // EListError when Index is outside FileFormats (or there is no registry).
  TVXFileFormatInfo* GetFileFormat(int32_t Index) const;
  int32_t FileFormatCount() const;
  std::string VarnexaVersion() const { return "9.3.1"; }
  // Counted once and kept in DefaultCoresCount.
  int32_t CoreCount();
  // Pointer devices (touch screens, pens) the system reports; 0 when it
  // cannot tell.
  int32_t PointerDeviceCount() const;

private:
  TVXImagingEngine activeEngine(TVXImagingEngine requested, TVXImagingEngine& resolved, bool recheck,
                                bool nativeAllowed, bool wicAllowed, bool legacyAllowed);

  TMsgLanguage fMsgLanguage = msSystem;
  std::unique_ptr<TFont> fDefaultDialogFont;
  bool fUseGDIPlus = true;
  std::unique_ptr<TPen> fGridPen;
  std::unique_ptr<TVXWordTransitionParams> fWordTransitionParams;
  int32_t fImageProcMaxThreads = 4;
  TVXDialogBackgroundStyle fDialogBackgroundStyle = vxdbDefault;
  std::unique_ptr<TBitmap> fDialogBackgroundImage;
  TVXImagingEngine fJPEGEngine = vxenAuto;
  TVXImagingEngine fActiveJPEGEngine = vxenAuto;
  TVXImagingEngine fPNGEngine = vxenAuto;
  TVXImagingEngine fActivePNGEngine = vxenAuto;
  TVXImagingEngine fJPEG2000Engine = vxenAuto;
  TVXImagingEngine fActiveJPEG2000Engine = vxenAuto;
  TVXImagingEngine fCameraRawEngine = vxenAuto;
  TVXImagingEngine fActiveCameraRawEngine = vxenAuto;
  std::string fWICFileTypes;
  std::unique_ptr<TIOParamDefaults> fIOParamDefaults;
  std::unique_ptr<TVXHintStyle> fHintStyle;
  std::string fColorDialogCustomColors;
  std::unique_ptr<TVarnexaViewToolbarParams> fImageViewingToolbar;
  std::unique_ptr<TVarnexaViewToolbarParams> fImageEditingToolbar;
  std::unique_ptr<TVarnexaViewToolbarParams> fImageSelectionToolbar;
  std::unique_ptr<TVarnexaViewToolbarParams> fLayerEditingToolbar;
  std::unique_ptr<TVarnexaViewToolbarParams> fLayerSelectionToolbar;
  // Created by the first AddToolbar.
  std::unique_ptr<std::vector<IVXSettingsToolbar*>> fToolbars;
  std::unique_ptr<TVXRichEditToolbarParams> fRichEditorToolbar;
  ImageListHolder fPopupMenuImageList{nullptr, nullptr};
  int32_t fPopupMenuImageListHue = 0;
};

// The settings object, created on first call. No lock: the pack's start-up
// makes the first call on the main thread.
VARNEXA_API TVXVarnexaGlobalSettings* VXGetGlobalSettings();
// Frees the settings object; the next VXGetGlobalSettings makes a fresh one.
VARNEXA_API void DestroySingletonInstance();

// The engine rule: an engine the format does not allow becomes vxenAuto, and
// vxenAuto becomes the best engine the format allows. Reads OpSys of the
// settings object.
VARNEXA_API TVXImagingEngine VXResolveImagingEngine(TVXImagingEngine Engine, bool NativeAllowed, bool WICAllowed,
                                        bool LegacyAllowed);

// ---- installed by the modules above the foundation --------------------------

// Builds an image list of the built-in button images at Size pixels tinted
// with Hue. The toolbar subsystem installs it.
VARNEXA_API void SetButtonImageListBuilder(std::function<ImageListHolder(int32_t Size, int32_t Hue)> Builder);
// The row colour conversion that new settings objects start with. The
// input/output front end installs it at its start; a settings object that
// still has the previous default takes the new one at once.
VARNEXA_API void SetDefaultConvertColorFunction(TVXConvertColorFunction Function);

namespace detail {

// The primary-language and sub-language ids (the numbering of the language
// table) of a POSIX locale name ("it_IT.UTF-8", "zh_TW", "sr_RS@latin").
// "C" and "POSIX" are English; a name it does not know gives 0, 0. Only
// Chinese gets a sub-language: the script of its words depends on it.
struct LocaleLanguage {
  uint16_t primary = 0;
  uint16_t sub = 0;
};
LocaleLanguage localeLanguageOf(std::string_view posixLocale);
// The locale that decides the message language: the first entry of the
// colon-separated LANGUAGE list that names a language with words of its own
// (else its first entry), or else LC_ALL, LC_MESSAGES or LANG, the first that
// is set and not empty.
std::string systemMessageLocale();
// The message language of a locale's language ids.
TMsgLanguage msgLanguageOfLocale(LocaleLanguage language);
// The engine rule with the operating system given. LibraryServes answers
// whether the optional codec library takes the format (the settings pass
// codecLibraryServesCodecs); it is asked only when the rule gets that far,
// never for an engine the format allows.
TVXImagingEngine resolveImagingEngine(TVXImagingEngine engine, TVXOpSys opSys, bool nativeAllowed,
                                      bool wicAllowed, bool legacyAllowed, bool (*libraryServes)());

}  // namespace detail

}  // namespace varnexa
