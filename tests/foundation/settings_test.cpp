/*
 * Checks the global settings object from its default values to its destruction, together with the
 * rules it leans on for languages, words, codec engines, colours and toolbars. A test fetches the
 * object through VXGetGlobalSettings, which creates it on first use, changes a value and reads
 * back the effect, sometimes through a getter that applies a rule of its own. Destroying the
 * singleton frees what it owns, and the next fetch starts from the defaults, so pointers and
 * references taken earlier are dead by then. Installed hooks, custom words and the loaded language
 * live outside the object and have to be reset separately. Locale tests also change the process
 * environment and restore it through a guard object.
 */
#include "foundation/vxsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/word_lookup.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/system_metrics.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"

namespace varnexa {
namespace {

// Every test starts and ends without a settings object and without the hooks
// the upper modules install, so no test sees another's state.
class SettingsFixture : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    // The object goes first, so the hook changes below find no live settings to adjust.
    // SetDefaultConvertColorFunction, for one, also writes into a live object that still holds the
    // old default.
    DestroySingletonInstance();
    SetButtonImageListBuilder(nullptr);
    SetDefaultConvertColorFunction(nullptr);
    VXCustomWords().clear();
    // Back to the built-in English words, whatever a test loaded.
    VXSetLanguage(msEnglish);
  }
};

// The locale variables as a test found them, put back when it ends.
class LocaleEnvironment {
public:
  // Saves the variables and then clears them, so a test starts without a locale whatever the
  // machine has set. The object must be created before the first language query of the test.
  LocaleEnvironment() {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      // The text is copied because the pointer from getenv may not survive the unsetenv that
      // follows. An empty optional records a variable that was not set, which the destructor must
      // tell from one set to nothing.
      saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    // saved[i] belongs to names[i], since the constructor filled the vector in the order of the
    // names. Variables that were absent are removed again and not left behind as empty ones.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
      else unsetenv(names[i]);
    }
  }
  // Only the variables in names are restored at the end. Setting another one through this function
  // would leak it into later tests.
  static void set(const char* name, const char* value) { setenv(name, value, 1); }

private:
  static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
};

// Callers wrap integers, enums and flags as int64_t{...}. A plain int would convert equally well
// to int64_t and to double, and the call would not compile as ambiguous. The braces also refuse a
// conversion that could lose bits.
std::string text(int64_t v) { return std::to_string(v); }
std::string text(double v) {
  std::ostringstream out;
  // The stream's default of six significant digits gives "0.01" and "0" for the margins, where
  // std::to_string would add trailing zeros.
  out << v;
  return out.str();
}
// The quotes keep an empty text visible in a failure message and set text apart from numbers.
std::string text(const std::string& v) { return '"' + v + '"'; }
std::string text(const char* v) { return text(std::string(v)); }
template <typename E, std::size_t N>
std::string text(const TSet<E, N>& v) {
  // A set is compared by its bits, bit n standing for ordinal n. A set with ordinals 0 and 2 reads
  // "bits 5".
  return "bits " + std::to_string(v.ToBits());
}

// Both sides are turned into text, so one table can hold numbers, sets, strings and whole
// toolbars, and a failure names the setting concerned.
struct DefaultRow {
  std::string name;
  std::string actual;
  std::string expected;
};

using SettingsDefaults = SettingsFixture;

// Pins the default of each listed setting on an object created by this test. A default changed on
// purpose has to be changed in the table too. Values that depend on the machine, such as the
// screen resolution and the system metrics, are compared with the platform's answer and not with a
// constant.
TEST_F(SettingsDefaults, EveryFieldStartsAtItsDocumentedValue) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  HDC screen = GetDC(nullptr);
  const int64_t bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
  const int64_t dpiX = GetDeviceCaps(screen, LOGPIXELSX);
  const int64_t dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  // Folds the five properties of a toolbar into one string, so a toolbar takes a single row.
  // expectedToolbar must write the same words in the same order, or the rows fail although the
  // values agree.
  const auto viewToolbar = [](const TVarnexaViewToolbarParams* p) {
    return text(p->Buttons()) + " pos " + text(int64_t{p->Position()}) + " align " +
           text(int64_t{p->Alignment()}) + " hue " + text(int64_t{p->ImageHue()}) + " wide " +
           text(int64_t{p->WideToolbar()});
  };
  // The view toolbars share their centred alignment, hue 0 and narrow layout, so only the buttons
  // and the position are passed in.
  const auto expectedToolbar = [](const TVarnexaViewButtons& b, TVXToolbarPosition pos) {
    return text(b) + " pos " + text(int64_t{pos}) + " align " + text(int64_t{taCenter}) + " hue 0 wide 0";
  };
  const TIOParamDefaults& io = *s.IOParamDefaults();
  const TVXWordTransitionParams& word = *s.WordTransitionParams();

  // Some rows pack several values. The IOParamDefaults flags are eight digits in the order of the
  // expression, so "00001000" says that only the fifth, RAW_QuickInterpolate, is on. A memo
  // shortcut is the Ctrl bit 0x4000 plus the key's character code: 0x404C is Ctrl+L, as L is 0x4C.
  const std::vector<DefaultRow> rows = {
      {"MsgLanguage", text(int64_t{s.MsgLanguage()}), text(int64_t{msSystem})},
      {"DefaultCoresCount", text(int64_t{s.DefaultCoresCount}), "-1"},
      {"BufferedReadStreamSize", text(int64_t{s.BufferedReadStreamSize}), "1024"},
      {"OpSys", text(int64_t{s.OpSys}), text(int64_t{vxosUnknown})},
      {"UnicodeOS", text(int64_t{s.UnicodeOS}), "1"},
      {"DefaultPreviewsZoomFilter", text(int64_t{s.DefaultPreviewsZoomFilter}), text(int64_t{rfFastLinear})},
      {"DefaultResampleFilter", text(int64_t{s.DefaultResampleFilter}), text(int64_t{rfFastLinear})},
      {"DefaultRotateAntiAlias", text(int64_t{s.DefaultRotateAntiAlias}), text(int64_t{vxrFast})},
      {"DefDialogCenter", text(int64_t{s.DefDialogCenter != nullptr}), "0"},
      {"DefaultDialogFont", text(int64_t{s.DefaultDialogFont() != nullptr}), "0"},
      {"DefaultDialogFont_Height", text(s.DefaultDialogFont_Height), "0"},
      {"DefMinFileSize", text(s.DefMinFileSize), "-1"},
      {"DefaultPreviewHistogramScale", text(int64_t{s.DefaultPreviewHistogramScale}),
       text(int64_t{vxhsLinearClipped})},
      {"AutoLocateOnDisk", text(int64_t{s.AutoLocateOnDisk}), "1"},
      {"AutoFragmentBitmap", text(int64_t{s.AutoFragmentBitmap}), "1"},
      {"UseGDIPlus", text(int64_t{s.UseGDIPlus()}), "1"},
      {"UseButtonGlyphsInDialogs", text(int64_t{s.UseButtonGlyphsInDialogs}), "0"},
      {"PreviewImageBackgroundStyle", text(int64_t{s.PreviewImageBackgroundStyle}), text(int64_t{vxbsSolid})},
      {"PreviewImageBackgroundColor", text(int64_t{s.PreviewImageBackgroundColor}), text(int64_t{clBtnFace})},
      {"PreviewAdditionalMultipageExts", text(s.PreviewAdditionalMultipageExts), text("mpg,mpeg,wmv,avi")},
      {"SystemColors", text(int64_t{s.SystemColors}), text(bitsPerPixel)},
      {"IsRemoteSession", text(int64_t{s.IsRemoteSession}), text(int64_t{GetSystemMetrics(SM_REMOTESESSION) != 0})},
      {"SystemDPIX", text(int64_t{s.SystemDPIX}), text(dpiX)},
      {"SystemDPIY", text(int64_t{s.SystemDPIY}), text(dpiY)},
      {"DefaultDPIX", text(int64_t{s.DefaultDPIX}), "300"},
      {"DefaultDPIY", text(int64_t{s.DefaultDPIY}), "300"},
#if defined(__x86_64__)
      {"MMX", text(int64_t{s.MMX}), "1"},
#endif
      {"EdgeX", text(int64_t{s.EdgeX}), text(int64_t{GetSystemMetrics(SM_CXEDGE)})},
      {"EdgeY", text(int64_t{s.EdgeY}), text(int64_t{GetSystemMetrics(SM_CYEDGE)})},
      {"BorderX", text(int64_t{s.BorderX}), text(int64_t{GetSystemMetrics(SM_CXBORDER)})},
      {"BorderY", text(int64_t{s.BorderY}), text(int64_t{GetSystemMetrics(SM_CYBORDER)})},
      {"VScrollWidth", text(int64_t{s.VScrollWidth}), text(int64_t{GetSystemMetrics(SM_CYHSCROLL)})},
      {"HScrollHeight", text(int64_t{s.HScrollHeight}), text(int64_t{GetSystemMetrics(SM_CXVSCROLL)})},
      {"MinZoomDisplayGrid", text(int64_t{s.MinZoomDisplayGrid}), "400"},
      {"CustomHintTimeout", text(int64_t{s.CustomHintTimeout}), "10000"},
      {"GridMajorStep", text(int64_t{s.GridMajorStep}), "0"},
      {"GuidelineCount", text(int64_t{s.GuidelineCount}), "5"},
      {"GridPen created", text(int64_t{s.GridPen() != nullptr}), "1"},
      {"SelectionGridColor", text(int64_t{s.SelectionGridColor}), text(int64_t{0xA0A0A0})},
      {"MViewExplorerThumbnailExts", text(s.MViewExplorerThumbnailExts),
       text("*.AVI;*.MPG;*.MPE;*.MPEG;*.WMV;*.ASF;*.IVF;*.WM;*.MP4;*.MOV;*.QT;*.RM;*.M2TS;*.MTS;*.MOD;")},
      {"LZW entry points",
       text(int64_t{s.DefGIF_LZWDECOMPFUNC || s.DefGIF_LZWCOMPFUNC || s.DefTIFF_LZWDECOMPFUNC ||
                    s.DefTIFF_LZWCOMPFUNC}),
       "0"},
      {"FileFormats", text(int64_t{s.FileFormats != nullptr}), "0"},
      {"UseCMYKProfile", text(int64_t{s.UseCMYKProfile}), "1"},
      {"UseDefaultFileExists", text(int64_t{s.UseDefaultFileExists}), "0"},
      {"DefEMFBackgroundColor", text(int64_t{s.DefEMFBackgroundColor}), text(int64_t{0x1FFFFFFF})},
      {"MaxImageEMFSize", text(int64_t{s.MaxImageEMFSize}), "8000"},
      {"MaxImageEMFMatrixSize", text(int64_t{s.MaxImageEMFMatrixSize}), "64000000"},
      {"DefTempPath", text(s.DefTempPath), text("")},
      {"EnableCMS", text(int64_t{s.EnableCMS}), "0"},
      {"ColorReductionAlgorithm", text(int64_t{s.ColorReductionAlgorithm}), "-1"},
      {"ColorReductionQuality", text(int64_t{s.ColorReductionQuality}), "-1"},
      {"ObjectsTIFFTag", text(int64_t{s.ObjectsTIFFTag}), "40101"},
      {"UseRelativeStreams", text(int64_t{s.UseRelativeStreams}), "0"},
      {"PanZoomQualityFilter", text(int64_t{s.PanZoomQualityFilter}), text(int64_t{rfNone})},
      {"RedToGrayCoef", text(int64_t{s.RedToGrayCoef}), "21"},
      {"GreenToGrayCoef", text(int64_t{s.GreenToGrayCoef}), "71"},
      {"BlueToGrayCoef", text(int64_t{s.BlueToGrayCoef}), "8"},
      {"EXIFInteroperabilityIndexUsage", text(int64_t{s.EXIFInteroperabilityIndexUsage}),
       text(int64_t{vxiiApplyAndReset})},
      {"EXIFMakerNotesHandling", text(int64_t{s.EXIFMakerNotesHandling}), text(int64_t{vxmhDecodeOrDiscardRaw})},
      {"PrintDialogMarginsIncrement", text(s.PrintDialogMarginsIncrement), "0.01"},
      {"PrintDialogMarginsMinValue", text(s.PrintDialogMarginsMinValue), "0"},
      {"WordTransitionParams.Word", text(word.Word), text("A")},
      {"WordTransitionParams.FontName", text(word.FontName), text("Arial")},
      {"WordTransitionParams.Style", text(word.Style), text(TFontStyles{fsBold})},
      {"WordTransitionParams.Quality", text(int64_t{word.Quality}), "200"},
      {"TransitionsDrawAlternative", text(int64_t{s.TransitionsDrawAlternative}), "0"},
      {"TransitionsDrawShape", text(int64_t{s.TransitionsDrawShape}), text(int64_t{vxsStar6})},
      {"ApplyColorProfileOnRendering", text(int64_t{s.ApplyColorProfileOnRendering}), "1"},
      {"ReleaseTwainResources", text(int64_t{s.ReleaseTwainResources}), "0"},
      {"TwainTransferBufferSize", text(int64_t{s.TwainTransferBufferSize}), "1048576"},
      {"TwainCropBufferedTransferedImage", text(int64_t{s.TwainCropBufferedTransferedImage}), "1"},
      {"ModelessSelectTwainSource", text(int64_t{s.ModelessSelectTwainSource}), "0"},
      {"IsInsideTwain", text(int64_t{s.IsInsideTwain}), "0"},
      {"IOPreviewsDialogWidth", text(int64_t{s.IOPreviewsDialogWidth}), "0"},
      {"IOPreviewsDialogHeight", text(int64_t{s.IOPreviewsDialogHeight}), "0"},
      {"ImageProcMaxThreads", text(int64_t{s.ImageProcMaxThreads()}), "4"},
      {"ImageProcThreadsMinSize", text(s.ImageProcThreadsMinSize), "65536"},
      {"DICOMKeepMainImageTag", text(int64_t{s.DICOMKeepMainImageTag}), "0"},
      {"DICOMWindowingStrategy", text(int64_t{s.DICOMWindowingStrategy}),
       text(int64_t{vxwsCalculateFromActualPixels})},
      {"JPEG2000SliceMemoryThreshold", text(int64_t{s.JPEG2000SliceMemoryThreshold}), "300000000"},
      {"DialogBackgroundStyle", text(int64_t{s.DialogBackgroundStyle()}), text(int64_t{vxdbDefault})},
      {"DialogBackgroundImage", text(int64_t{s.DialogBackgroundImage() != nullptr}), "0"},
      {"Proxy", text(s.ProxyAddress + s.ProxyUser + s.ProxyPassword), text("")},
      {"DownloadConnectTimeout", text(int64_t{s.DownloadConnectTimeout}), "30"},
      {"DownloadLowSpeedLimit", text(int64_t{s.DownloadLowSpeedLimit}), "1"},
      {"DownloadLowSpeedTime", text(int64_t{s.DownloadLowSpeedTime}), "60"},
      {"DownloadMaxSize", text(s.DownloadMaxSize), text(kMaxImagePixels)},
      {"JPEGEngine", text(int64_t{s.JPEGEngine()}), text(int64_t{vxenAuto})},
      {"PNGEngine", text(int64_t{s.PNGEngine()}), text(int64_t{vxenAuto})},
      {"JPEG2000Engine", text(int64_t{s.JPEG2000Engine()}), text(int64_t{vxenAuto})},
      {"CameraRawEngine", text(int64_t{s.CameraRawEngine()}), text(int64_t{vxenAuto})},
      {"OpenDialogMaxMultiSelFiles", text(int64_t{s.OpenDialogMaxMultiSelFiles}), "1000"},
      {"WICFileTypes", text(s.WICFileTypes()), text("")},
      {"AutoAdjustDPI", text(int64_t{s.AutoAdjustDPI}), "0"},
      {"AutoSetBitDepth", text(int64_t{s.AutoSetBitDepth}), "0"},
      {"UseEXIFDateTime", text(int64_t{s.UseEXIFDateTime}), "0"},
      {"ThumbnailSize", text(int64_t{s.ThumbnailSize}), "250"},
      {"DefaultLayerShape", text(int64_t{s.DefaultLayerShape}), text(int64_t{vxsEllipse})},
      {"DefaultLayerText", text(s.DefaultLayerText), text("")},
      {"DefaultLayerEnableFormatting", text(int64_t{s.DefaultLayerEnableFormatting}), "0"},
      {"AutoScale", text(int64_t{s.AutoScale}), text(int64_t{vxdsEnabled})},
      {"EnableTheming", text(int64_t{s.EnableTheming}), "1"},
      {"UTF8EncodeImagingAnnot", text(int64_t{s.UTF8EncodeImagingAnnot}), "1"},
      {"MeasureDecimalPlaces", text(int64_t{s.MeasureDecimalPlaces}), "2"},
      {"IOParamDefaults flags",
       text(int64_t{io.EnableAdjustOrientation}) + text(int64_t{io.RAW_AutoAdjustColors}) +
           text(int64_t{io.RAW_HalfSize}) + text(int64_t{io.RAW_GetEmbeddedJpeg}) +
           text(int64_t{io.RAW_QuickInterpolate}) + text(int64_t{io.RAW_UseAutoWB}) +
           text(int64_t{io.RAW_UseCameraWB}) + text(int64_t{io.PSD_LoadLayers}),
       "00001000"},
      {"IOParamDefaults.RAW_EmbeddedJpegMinWidth", text(int64_t{io.RAW_EmbeddedJpegMinWidth}), "800"},
      {"IOParamDefaults.RAW_EmbeddedJpegMinHeight", text(int64_t{io.RAW_EmbeddedJpegMinHeight}), "800"},
      {"IOParamDefaults.RAW_EmbeddedJpegLoading", text(int64_t{io.RAW_EmbeddedJpegLoading}), text(int64_t{vxrlDefault})},
      {"IOParamDefaults.RAW_Interpolation", text(int64_t{io.RAW_Interpolation}),
       text(int64_t{vxRAWInterpolationLinear})},
      {"IOParamDefaults.JPEG_DCTMethod", text(int64_t{io.JPEG_DCTMethod}), text(int64_t{ioJPEG_ISLOW})},
      {"IOParamDefaults.JPEG_Quality", text(int64_t{io.JPEG_Quality}), "80"},
      {"IOParamDefaults.JPEG_Scale", text(int64_t{io.JPEG_Scale}), text(int64_t{ioJPEG_FULLSIZE})},
      {"IOParamDefaults.DICOM_Range", text(int64_t{io.DICOM_Range}), text(int64_t{vxdrAdjust})},
      {"DefaultMeasureUnit", text(int64_t{s.DefaultMeasureUnit}), text(int64_t{vxuPixels})},
      {"LayerCurveQuality", text(int64_t{s.LayerCurveQuality}), "4"},
      // Bits 0, 1, 2, 4, 5 and 7: masks and text smoothing stay on.
      {"LayerFastDrawingEffects", text(s.LayerFastDrawingEffects), "bits 183"},
      {"LayerShadowAlphaThreshold", text(int64_t{s.LayerShadowAlphaThreshold}), "50"},
      {"LayerPropertiesAdvancedTab", text(int64_t{s.LayerPropertiesAdvancedTab}), "0"},
      {"LayerPropertiesDialogWidth", text(int64_t{s.LayerPropertiesDialogWidth}), "0"},
      {"LayerPropertiesDialogHeight", text(int64_t{s.LayerPropertiesDialogHeight}), "0"},
      {"LayerRotationGripMaxDist", text(int64_t{s.LayerRotationGripMaxDist}), "70"},
      {"DLLLoadingLog", text(s.DLLLoadingLog), text("")},
      {"HintStyle.BorderColor", text(int64_t{s.HintStyle()->BorderColor}), text(int64_t{int32_t(0xFF000015)})},
      {"HintStyle.FillColor", text(int64_t{s.HintStyle()->FillColor}), text(int64_t{0xFFFFFF})},
      {"HintStyle.Transparency", text(int64_t{s.HintStyle()->Transparency}), "128"},
      {"UseWindowsOpenSaveDialogs", text(int64_t{s.UseWindowsOpenSaveDialogs}), "0"},
      {"PolygonAutoCloseDistance", text(int64_t{s.PolygonAutoCloseDistance}), "10"},
      {"VXVectBeingUsed", text(int64_t{s.VXVectBeingUsed}), "0"},
      {"ClipboardCopyFormats", text(s.ClipboardCopyFormats), text(TVXClipboardCopyFormats{vxfVarnexa})},
      {"ImageViewingToolbar", viewToolbar(s.ImageViewingToolbar()),
       expectedToolbar({ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom,
                        ivbMouseZoomAndScroll, ivbMouseMeasure},
                       vxpBottom)},
      {"ImageEditingToolbar", viewToolbar(s.ImageEditingToolbar()),
       expectedToolbar({ivbImageOpen, ivbImageSave, ivbImageZoom, ivbImageClipboard, ivbMouseZoomAndScroll,
                        ivbMouseSelect, ivbImageEditRotate, ivbImageEditFlip, ivbImageEditOther,
                        ivbImageEditDialogPreview, ivbImageEditColors, ivbImageEditColorPreview,
                        ivbImageEditTools, ivbImageEditUndo},
                       vxpBottom)},
      {"ImageSelectionToolbar", viewToolbar(s.ImageSelectionToolbar()),
       expectedToolbar({ivbImageClipboard, ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors,
                        ivbImageEditColorPreview},
                       vxpAboveSelection)},
      {"LayerEditingToolbar", viewToolbar(s.LayerEditingToolbar()),
       expectedToolbar({ivbImageZoom, ivbImageClipboard, ivbMouseZoomAndScroll, ivbMouseLayerEditing,
                        ivbImageEditUndo, ivbLayersOpenSave, ivbLayersEdit, ivbLayersEditCurrent,
                        ivbLayersGroup, ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont,
                        ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps, ivbLayersPropsDlg,
                        ivbLayersMoveAndAlign},
                       vxpBottom)},
      {"LayerSelectionToolbar", viewToolbar(s.LayerSelectionToolbar()),
       expectedToolbar({ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont, ivbLayersFontStyle,
                        ivbLayersProps, ivbLayersPropsDlg},
                       vxpAboveSelection)},
      {"RichEditorToolbar",
       text(s.RichEditorToolbar()->Buttons()) + " pos " + text(int64_t{s.RichEditorToolbar()->Position()}) +
           " align " + text(int64_t{s.RichEditorToolbar()->Alignment()}),
       text(TVXRichEditButtons{irbRichEditFont, irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets,
                               irbRichEditClipboard, irbRichEditUndo, irbFindAndReplace, irbObjects}) +
           " pos " + text(int64_t{vxpAbove}) + " align " + text(int64_t{taLeftJustify})},
      {"ImageViewingPopupMenu", text(s.ImageViewingPopupMenu), text(TVarnexaViewButtons{ivbImagePrint, ivbImageZoom})},
      {"ImageEditingPopupMenu", text(s.ImageEditingPopupMenu),
       text(TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbImageEditRotate, ivbImageEditOther,
                                ivbImageEditUndo})},
      {"ImageSelectionPopupMenu", text(s.ImageSelectionPopupMenu),
       text(TVarnexaViewButtons{ivbImageClipboard, ivbImageEditOther})},
      {"LayerEditingPopupMenu", text(s.LayerEditingPopupMenu),
       text(TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbImageEditUndo, ivbLayersEdit})},
      {"LayerSelectionPopupMenu", text(s.LayerSelectionPopupMenu),
       text(TVarnexaViewButtons{ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersProps,
                                ivbLayersPropsDlg})},
      {"MViewDefaultPopupMenu", text(s.MViewDefaultPopupMenu),
       text(TVarnexaMViewButtons{imbViewStyle, imbViewColumns, imbSorting})},
      {"MViewSelectionPopupMenu", text(s.MViewSelectionPopupMenu),
       text(TVarnexaMViewButtons{imbSelect, imbImagePrint, imbImageRotate})},
      {"FolderMViewDefaultPopupMenu", text(s.FolderMViewDefaultPopupMenu),
       text(TVarnexaMViewButtons{imbViewStyle, imbViewColumns, imbSorting, imbFolderRefresh, imbFolderEdit,
                                 imbFolderProperties})},
      {"FolderMViewSelectionPopupMenu", text(s.FolderMViewSelectionPopupMenu),
       text(TVarnexaMViewButtons{imbImagePrint, imbImageRotate, imbFileExecute, imbFileClipboard,
                                 imbFileProperties})},
      {"LayerMViewDefaultPopupMenu", text(s.LayerMViewDefaultPopupMenu),
       text(TVarnexaLayerMViewButtons{ilbViewStyle, ilbViewColumns, ilbLayersEdit, ilbLayersUndo})},
      {"LayerMViewSelectionPopupMenu", text(s.LayerMViewSelectionPopupMenu),
       text(TVarnexaLayerMViewButtons{ilbLayersEditCurrent, ilbLayersGroup, ilbLayersRename, ilbLayersProps})},
      {"TextEditorPopupMenu", text(s.TextEditorPopupMenu),
       text(TVXRichEditButtons{irbRichEditSelect, irbRichEditClipboard, irbRichEditOther, irbRichEditUndo})},
      {"RichEditorPopupMenu", text(s.RichEditorPopupMenu),
       text(TVXRichEditButtons{irbRichEditSelect, irbRichEditClipboard, irbRichEditUndo})},
      {"PopupMenuImageHue", text(int64_t{s.PopupMenuImageHue}), "0"},
      {"events", text(int64_t{bool(s.OnAddPopupMenuItem) || bool(s.OnAddToolbarButton) ||
                              bool(s.OnAddToolbarButtonImage)}),
       "0"},
      {"MemoShortCuts[vxsLEFTALIGN]", text(int64_t{s.MemoShortCuts[vxsLEFTALIGN]}), text(int64_t{0x404C})},
      {"MemoShortCuts[vxsJUSTIFIED]", text(int64_t{s.MemoShortCuts[vxsJUSTIFIED]}), text(int64_t{0x404A})},
      {"MemoShortCuts[vxsFONTSELECT]", text(int64_t{s.MemoShortCuts[vxsFONTSELECT]}), text(int64_t{0x4046})},
      {"MemoShortCuts[vxsBACKCOLORSELECT]", text(int64_t{s.MemoShortCuts[vxsBACKCOLORSELECT]}),
       text(int64_t{0x4047})},
      {"MeasureUnits[vxuPixels]", text(s.MeasureUnits[vxuPixels]), text("pixels")},
      {"MeasureUnits[vxuMeters]", text(s.MeasureUnits[vxuMeters]), text("m")},
      {"MeasureUnits[vxuNanometers]", text(s.MeasureUnits[vxuNanometers]), text("nanometers")},
      {"MeasureUnits[vxuMiles]", text(s.MeasureUnits[vxuMiles]), text("miles")},
      {"VarnexaVersion", text(s.VarnexaVersion()), text("9.3.1")},
  };
  // EXPECT and not ASSERT, so one run reports each wrong default and does not stop at the first.
  for (const DefaultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST_F(SettingsDefaults, ButtonSetsKeepTheirOrdinals) {
  // The sets are stored as bit fields of 4, 3, 2 and 2 bytes: the last value
  // of each list must stay inside its field.
  EXPECT_EQ(ivbLayersMoveAndAlign, 31);
  // Bits count from 0, so ordinal 17 needs the third byte of its field, and 9 and 13 the second of
  // theirs. A value inserted earlier in a list would shift the ordinals after it and change the
  // meaning of sets already stored.
  EXPECT_EQ(imbFileProperties, 17);
  EXPECT_EQ(ilbLayersUndo, 9);
  EXPECT_EQ(irbObjects, 13);
  EXPECT_EQ(vxpBelowSelection, 5);
  EXPECT_EQ(vxenLegacy, 4);
  // The shift is done in 64 bits. In a plain int, bit 31 is the sign bit, and widening it would
  // set the upper half as well.
  EXPECT_EQ(TVarnexaViewButtons{ivbLayersMoveAndAlign}.ToBits(), 1ULL << 31);
}

using SettingsSingleton = SettingsFixture;

// Changes a plain field, a property and an owned object, so a reset that missed one of these kinds
// would show.
TEST_F(SettingsSingleton, SameObjectUntilDestroyedThenFreshDefaults) {
  TVXVarnexaGlobalSettings* first = VXGetGlobalSettings();
  EXPECT_EQ(VXGetGlobalSettings(), first);
  first->ThumbnailSize = 999;
  first->SetMsgLanguage(msItalian);
  // The settings take over the bitmap, so the test does not delete it; it is freed together with
  // the object below.
  first->SetDialogBackgroundImage(new TBitmap(2, 2));

  DestroySingletonInstance();
  TVXVarnexaGlobalSettings* second = VXGetGlobalSettings();
  // The test compares values and not the two addresses, because the new object may be placed where
  // the old one was.
  EXPECT_EQ(second->ThumbnailSize, 250);
  EXPECT_EQ(second->MsgLanguage(), msSystem);
  EXPECT_EQ(second->DialogBackgroundImage(), nullptr);
  EXPECT_EQ(VXGetGlobalSettings(), second);
}

// Destroying has to be harmless when nothing exists: the fixture does it before and after each
// test, whether or not the test fetched the settings.
TEST_F(SettingsSingleton, DestroyWithoutObjectDoesNothing) {
  DestroySingletonInstance();
  DestroySingletonInstance();
  EXPECT_NE(VXGetGlobalSettings(), nullptr);
}

// ---- language ------------------------------------------------------------------

class LanguageProbe : public TComponent, public IVXLanguageUpdatable {
public:
  LanguageProbe(TComponent* AOwner, std::string tag, std::vector<std::string>& log)
      : TComponent(AOwner), fTagText(std::move(tag)), fLog(log) {}
  // Writing the tag to the log records who was told and also in which order.
  void UpdateLanguage() override { fLog.push_back(fTagText); }

private:
  std::string fTagText;
  // The probes write to the test's own vector, so they must be deleted, or at least not be told of
  // a change, once that vector is gone.
  std::vector<std::string>& fLog;
};

using SettingsLanguage = SettingsFixture;

// A change of language walks the tree of owned components from the application down. Each
// component that implements IVXLanguageUpdatable is told before the ones it owns, and the others
// are passed over while their children are still visited.
TEST_F(SettingsLanguage, ChangeReachesEveryImplementerOnceDepthFirst) {
  std::vector<std::string> log;
  // application -> form -> (a -> b), plain; application -> c
  auto* form = new TComponent(Application());
  auto* a = new LanguageProbe(form, "a", log);
  new LanguageProbe(a, "b", log);
  new TComponent(form);
  // Created before "d", yet told after it: the form's whole branch is finished before the
  // application's next child. The expected order a, b, d, c therefore proves a walk through the
  // tree and not a list in order of creation.
  auto* c = new LanguageProbe(Application(), "c", log);
  new LanguageProbe(form, "d", log);

  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  // A fresh object already holds msSystem, so this assignment changes nothing and must stay
  // silent.
  s.SetMsgLanguage(msSystem);
  EXPECT_TRUE(log.empty()) << "the same language broadcasts nothing";

  s.SetMsgLanguage(msGerman);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d", "c"}));
  EXPECT_EQ(s.MsgLanguage(), msGerman);

  log.clear();
  s.SetMsgLanguage(msGerman);
  EXPECT_TRUE(log.empty());

  s.SetMsgLanguage(msEnglish);
  EXPECT_EQ(log.size(), 4u);

  // The application outlives the test, so its children have to go here, or a later broadcast would
  // write to a log that no longer exists. Deleting the form also removes the components it owns.
  delete c;
  delete form;
}

// A locale name is resolved in two steps: localeLanguageOf turns it into a primary and a
// sub-language number, and msgLanguageOfLocale looks that pair up.
TEST_F(SettingsLanguage, PosixLocalesMapThroughTheLanguageTable) {
  struct Case {
    const char* locale;
    TMsgLanguage expected;
  };
  // The encoding and modifier after the name do not change these results, and letter case does not
  // matter, as "DE_de" shows. Chinese needs a region the table knows: zh_CN and zh_TW have words
  // of their own, while zh_HK, zh_SG and plain zh give msSystem. Croatian and Serbian share a
  // primary language number, so hr_HR gives msSerbian. Unknown names end at msEnglish.
  const Case cases[] = {
      {"it_IT.UTF-8", msItalian},
      {"zh_CN.UTF-8", msChinese},
      {"zh_TW.Big5", msChineseTraditionalBig5},
      {"zh_HK", msSystem},
      {"zh_HK.Big5HKSCS", msSystem},
      {"zh_SG", msSystem},
      {"zh", msSystem},
      {"pt_BR.UTF-8", msPortuguese},
      {"pt_PT", msPortuguese},
      {"sr_RS@latin", msSerbian},
      {"hr_HR.UTF-8", msSerbian},
      {"fa_IR", msFarsi},
      {"nb_NO.UTF-8", msNorwegian},
      {"DE_de", msGerman},
      {"ar_EG", msArabic},
      {"th_TH.UTF-8", msEnglish},
      {"en_GB.UTF-8", msEnglish},
      {"C.UTF-8", msEnglish},
      {"POSIX", msEnglish},
      {"", msEnglish},
      {"klingon", msEnglish},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::msgLanguageOfLocale(detail::localeLanguageOf(c.locale)), c.expected) << c.locale;
  // Hong Kong has its own sub-language (3), apart from Taiwan's traditional (1).
  EXPECT_EQ(detail::localeLanguageOf("zh_HK.UTF-8").sub, 3);
  EXPECT_EQ(detail::localeLanguageOf("zh_TW.UTF-8").sub, 1);
}

// Feeds number pairs straight into the table, without a locale name. For primary number 0x04 the
// sub-language decides: 2 is simplified, 1 is traditional and 3 has no entry of its own. Numbers
// in a gap or beyond the last entry must give msEnglish and not read outside the table.
TEST_F(SettingsLanguage, LanguageIdTableEdges) {
  using detail::LocaleLanguage;
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x04, 2}), msChinese);
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x04, 1}), msChineseTraditionalBig5);
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x04, 3}), msSystem);
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x16, 1}), msPortuguese);
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x1E, 1}), msEnglish) << "Thai";
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x0D, 1}), msEnglish) << "a gap in the table";
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x29, 1}), msFarsi);
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x2A, 1}), msEnglish) << "past Farsi";
  EXPECT_EQ(detail::msgLanguageOfLocale(LocaleLanguage{0x80, 0}), msEnglish);
}

// One settings object is asked again and again while the variables change, so CurrentMsgLanguage
// has to read the environment on each call and must not keep an earlier answer.
TEST_F(SettingsLanguage, SystemLocaleFollowsThePosixPrecedence) {
  LocaleEnvironment env;
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  EXPECT_EQ(s.CurrentMsgLanguage(), msEnglish) << "no locale at all";

  LocaleEnvironment::set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(s.CurrentMsgLanguage(), msFrench);
  // LC_MESSAGES beats LANG, which still says French, and LC_ALL beats both once it holds a text.
  LocaleEnvironment::set("LC_MESSAGES", "it_IT.UTF-8");
  EXPECT_EQ(s.CurrentMsgLanguage(), msItalian);
  LocaleEnvironment::set("LC_ALL", "");
  EXPECT_EQ(s.CurrentMsgLanguage(), msItalian) << "an empty variable is not set";
  LocaleEnvironment::set("LC_ALL", "zh_CN.UTF-8");
  EXPECT_EQ(s.CurrentMsgLanguage(), msChinese);
  EXPECT_FALSE(s.MsgLanguage_IsEnglish());

  // Only msSystem consults the locale. While Japanese is set, LC_ALL still says Chinese and is not
  // looked at.
  s.SetMsgLanguage(msJapanese);
  EXPECT_EQ(s.CurrentMsgLanguage(), msJapanese) << "an explicit language ignores the locale";
  s.SetMsgLanguage(msEnglish);
  EXPECT_TRUE(s.MsgLanguage_IsEnglish());

  s.SetMsgLanguage(msSystem);
  LocaleEnvironment::set("LC_ALL", "en_US.UTF-8");
  EXPECT_TRUE(s.MsgLanguage_IsEnglish());
  LocaleEnvironment::set("LC_ALL", "th_TH.UTF-8");
  EXPECT_EQ(s.CurrentMsgLanguage(), msEnglish);
  // The two questions differ on purpose in this case: Thai falls back to English words, so
  // CurrentMsgLanguage says msEnglish, while MsgLanguage_IsEnglish looks at the locale itself and
  // says no.
  EXPECT_FALSE(s.MsgLanguage_IsEnglish()) << "English words, but not an English system";

  // LANGUAGE goes before the locale; its first entry with words of its own wins.
  const struct {
    const char* list;
    TMsgLanguage expected;
  } lists[] = {
      {"de_DE", msGerman},      {"gsw:de:fr", msGerman}, {"::ar", msArabic}, {"fa_IR:en", msFarsi},
      {"gsw:tlh", msEnglish},   {"", msEnglish},         {"zh_TW:zh", msChineseTraditionalBig5},
  };
  // LC_ALL still holds th_TH.UTF-8, which maps to msEnglish. A list without a usable entry, such
  // as "gsw:tlh", therefore ends at msEnglish through the locale. Empty entries are skipped, so
  // "::ar" gives Arabic, and "gsw:de:fr" passes over the first entry and stops at German.
  for (const auto& c : lists) {
    LocaleEnvironment::set("LANGUAGE", c.list);
    EXPECT_EQ(s.CurrentMsgLanguage(), c.expected) << '"' << c.list << '"';
  }
}

// Passing true narrows the list from 25 languages to 16. Both start with msSystem and msEnglish,
// and the rest follow by name; code that shows the list by index relies on this order.
TEST_F(SettingsLanguage, LanguageListsInTheirOrder) {
  const TMsgLanguages all = VXGetGlobalSettings()->GetLanguages(false);
  const TMsgLanguages full = VXGetGlobalSettings()->GetLanguages(true);
  // ASSERT, because the checks below read up to index 24 and would run past the end of a shorter
  // list.
  ASSERT_EQ(all.size(), 25u);
  EXPECT_EQ(all[0], msSystem);
  EXPECT_EQ(all[1], msEnglish);
  EXPECT_EQ(all[2], msArabic);
  EXPECT_EQ(all[24], msTurkish);
  EXPECT_EQ(full, (TMsgLanguages{msSystem, msEnglish, msArabic, msChinese, msChineseTraditionalBig5, msDutch,
                                 msFrench, msGerman, msGreek, msItalian, msJapanese, msKorean, msPortuguese,
                                 msRussian, msSpanish, msTurkish}));
}

// ---- words ---------------------------------------------------------------------

using SettingsWords = SettingsFixture;

// A word is looked up among the custom words of the current language first and then among the
// built-in words. A custom word is keyed by language and word together, so the same word may have
// one text per language.
TEST_F(SettingsWords, CustomWordsOfTheCurrentLanguageWin) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  s.SetMsgLanguage(msEnglish);

  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "OK");
  s.SetLanguageWord(msEnglish, VXMSG_OK, "Fine");
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "Fine");
  s.SetLanguageWord(msEnglish, VXMSG_OK, "Good");
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "Good");
  EXPECT_EQ(VXCustomWords().size(), 1u) << "a second registration replaces in place";

  s.SetLanguageWord(msFrench, VXMSG_OK, "D'accord");
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "Good") << "another language's word waits for that language";
  s.SetMsgLanguage(msFrench);
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "D'accord");

  s.SetLanguageWord(msFrench, VXMSG_CANCEL, "");
  // The built-in text is English although French is current: SetMsgLanguage chooses which custom
  // words apply, but it does not replace the built-in words, which the fixture loaded with
  // VXSetLanguage.
  EXPECT_EQ(s.GetLanguageWord(VXMSG_CANCEL), "Cancel") << "an empty custom text hides nothing";

  // The count is one past the last word, so this is the smallest index out of range. It must give
  // an empty text and not read beyond the table.
  EXPECT_EQ(VXGetMsgWord(static_cast<TMsgLanguageWords>(kMsgWordCount)), "");
}

TEST_F(SettingsWords, EightBitWordsAreReadInTheLanguagesCodePage) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  s.SetMsgLanguage(msRussian);
  // In code page 1251 the bytes C4 and E0 are U+0414 and U+0430, which UTF-8 writes as D0 94 and
  // D0 B0. Words are kept as UTF-8 whatever form they arrived in.
  s.SetLanguageWordA(msRussian, VXMSG_OK, "\xC4\xE0");  // "Да" in code page 1251
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "\xD0\x94\xD0\xB0");
  // Registered while Russian is still the current language, so the code page has to come from the
  // language passed in. Read as 1251, these bytes would turn into Cyrillic letters.
  s.SetLanguageWordA(msGreek, VXMSG_OK, "\xCD\xE1\xE9");  // "Ναι" in code page 1253
  s.SetMsgLanguage(msGreek);
  EXPECT_EQ(s.GetLanguageWord(VXMSG_OK), "\xCE\x9D\xCE\xB1\xCE\xB9");
}

// ---- engines -------------------------------------------------------------------

using SettingsEngines = SettingsFixture;

// The codec library's answers the rule is given, and how often it asked.
int settingsLibraryAsked = 0;
bool settingsLibraryServes() {
  ++settingsLibraryAsked;
  return true;
}
bool settingsLibraryAbsent() {
  ++settingsLibraryAsked;
  return false;
}

// Walks through the order of choice for vxenAuto. On a newer system the library comes first if it
// answers, then the native codec, then WIC. On the old systems the native codec goes ahead of the
// library, so JPEG on Windows XP stays native although the library is there.
TEST_F(SettingsEngines, AutoPicksByFormatLibraryAndSystem) {
  using detail::resolveImagingEngine;
  // The formats' allowances as the settings pass them: native, WIC, legacy.
  struct Format {
    const char* name;
    bool native, wic, legacy;
  };
  const Format jpeg{"JPEG", true, true, false};
  const Format jpeg2000{"JPEG 2000", true, false, false};
  const Format cameraRaw{"camera raw", false, true, true};
  const struct {
    Format format;
    TVXOpSys opSys;
    bool library;
    TVXImagingEngine expected;
  } cases[] = {
      {jpeg, vxosWin10, false, vxenNative},      {jpeg2000, vxosWin10, false, vxenNative},
      {cameraRaw, vxosWin10, false, vxenWIC},    {jpeg, vxosWin10, true, vxenDLL},
      {jpeg2000, vxosWin10, true, vxenDLL},      {cameraRaw, vxosWin10, true, vxenDLL},
      // The old systems prefer the pack's own codec; camera raw has none.
      {jpeg, vxosWinXP, true, vxenNative},       {jpeg2000, vxosWin2000, true, vxenNative},
      {cameraRaw, vxosWinXP, true, vxenDLL},     {jpeg, vxosWin2003, false, vxenNative},
  };
  for (const auto& c : cases) {
    // The trace names the format and the library's answer, which the expectation's own message
    // would not show.
    SCOPED_TRACE(std::string(c.format.name) + (c.library ? " with the library" : " without the library"));
    EXPECT_EQ(resolveImagingEngine(vxenAuto, c.opSys, c.format.native, c.format.wic, c.format.legacy,
                                   c.library ? settingsLibraryServes : settingsLibraryAbsent),
              c.expected);
  }
}

// An engine asked for by name is taken if the format allows it. Otherwise the request is treated
// as vxenAuto: vxenNative for a format without a native codec becomes WIC when the library is
// absent and the library when it is present. With nothing left to choose, the answer is vxenDLL.
TEST_F(SettingsEngines, EnginesTheFormatRefusesResolveAsAuto) {
  using detail::resolveImagingEngine;
  const struct {
    TVXImagingEngine engine;
    bool native, wic, legacy, library;
    TVXImagingEngine expected;
  } cases[] = {
      {vxenWIC, true, false, false, false, vxenNative},   // JPEG 2000 has no WIC engine
      {vxenNative, false, true, true, false, vxenWIC},    // camera raw has no native one
      {vxenLegacy, true, true, false, false, vxenNative},  // JPEG has no legacy one
      {vxenLegacy, false, true, true, false, vxenLegacy},
      {vxenWIC, true, true, false, false, vxenWIC},
      {vxenNative, false, true, true, true, vxenDLL},
      {vxenAuto, false, false, false, true, vxenDLL},
      {vxenAuto, false, false, false, false, vxenDLL},  // the last resort
      {vxenAuto, false, true, false, false, vxenWIC},
      {vxenDLL, false, false, false, false, vxenDLL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "engine " << int(c.engine) << " native " << c.native << " wic " << c.wic
                                      << " legacy " << c.legacy << " library " << c.library);
    // The counter is shared by both helper functions and the earlier tests, so it has to start at
    // zero for each case.
    settingsLibraryAsked = 0;
    EXPECT_EQ(resolveImagingEngine(c.engine, vxosWin10, c.native, c.wic, c.legacy,
                                   c.library ? settingsLibraryServes : settingsLibraryAbsent),
              c.expected);
    // An engine the format allows is taken without asking the library.
    const bool allowed = c.engine == vxenDLL || (c.engine == vxenNative && c.native) ||
                         (c.engine == vxenWIC && c.wic) || (c.engine == vxenLegacy && c.legacy);
    // The count is checked only for engines the format allows. When a request falls back to the
    // automatic choice, the library may be asked, and how often is left open.
    if (allowed) {
      EXPECT_EQ(settingsLibraryAsked, 0);
    }
  }
}

// Without a start-up the settings never reach the library: the pack's own
// codecs, or the platform's for camera raw.
TEST_F(SettingsEngines, WithoutAStartUpTheLibraryIsAbsent) {
  // Camera raw has no native codec, so without the library the automatic choice goes on to WIC.
  // The other three formats have one and stop there.
  EXPECT_EQ(VXGetGlobalSettings()->ActiveCameraRawEngine(), vxenWIC);
  EXPECT_EQ(VXGetGlobalSettings()->ActiveJPEGEngine(), vxenNative);
  EXPECT_EQ(VXGetGlobalSettings()->ActivePNGEngine(), vxenNative);
  EXPECT_EQ(VXGetGlobalSettings()->ActiveJPEG2000Engine(), vxenNative);
}

// ---- values with rules ----------------------------------------------------------

using SettingsValues = SettingsFixture;

// The setter raises values below 1 to 1, so code that divides work by this number never meets zero
// or a negative count. The bound itself and larger values pass unchanged.
TEST_F(SettingsValues, ImageProcMaxThreadsIsAtLeastOne) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {8, 8}};
  for (const auto& [value, expected] : cases) {
    s.SetImageProcMaxThreads(value);
    EXPECT_EQ(s.ImageProcMaxThreads(), expected) << value;
  }
}

// The chosen style and the style in effect are separate. The getter answers vxdbDefault while the
// custom style has no usable image, but the choice is kept.
TEST_F(SettingsValues, CustomDialogBackgroundNeedsAnImage) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  s.SetDialogBackgroundStyle(vxdbCustom);
  EXPECT_EQ(s.DialogBackgroundStyle(), vxdbDefault);
  // A bitmap with one side of 0 has no area and does not count as an image. The two cases test
  // width and height apart. Each new bitmap replaces the last one, which the settings own.
  s.SetDialogBackgroundImage(new TBitmap(0, 5));
  EXPECT_EQ(s.DialogBackgroundStyle(), vxdbDefault);
  s.SetDialogBackgroundImage(new TBitmap(5, 0));
  EXPECT_EQ(s.DialogBackgroundStyle(), vxdbDefault);
  s.SetDialogBackgroundImage(new TBitmap(4, 3));
  // The style was not set again, so the custom style comes into effect merely because a usable
  // image arrived.
  EXPECT_EQ(s.DialogBackgroundStyle(), vxdbCustom);
  s.SetDialogBackgroundImage(nullptr);
  s.SetDialogBackgroundStyle(vxdbPaper);
  EXPECT_EQ(s.DialogBackgroundStyle(), vxdbPaper);
}

TEST_F(SettingsValues, ColorDialogCustomColorsDefaultsToSixteenLines) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  const std::string initial = s.ColorDialogCustomColors();
  // The first 15 characters are one line of 13 and its two-character line break.
  EXPECT_EQ(initial.substr(0, 15), "ColorA=D670DA\r\n");
  EXPECT_EQ(initial.substr(initial.size() - 13), "ColorP=1E69D2") << "no separator after the last line";
  // Counts the separators and adds one, because the last line has none. This gives 16 lines, and a
  // total length of 16 * 13 + 15 * 2 = 238 characters.
  std::size_t lines = 1;
  for (std::size_t at = initial.find("\r\n"); at != std::string::npos; at = initial.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 16u);
  EXPECT_EQ(initial.size(), 16u * 13 + 15 * 2);
  EXPECT_NE(initial.find("ColorI=008080\r\nColorJ=7FFF00"), std::string::npos);

  s.SetColorDialogCustomColors("ColorA=000000");
  EXPECT_EQ(s.ColorDialogCustomColors(), "ColorA=000000");
  s.SetColorDialogCustomColors("");
  EXPECT_EQ(s.ColorDialogCustomColors(), initial);
}

// The settings read formats through a list that another module fills. Without a list the count is
// 0 and reading throws, just as an index outside a present list does.
TEST_F(SettingsValues, FileFormatsAreReadThroughTheRegistryList) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  EXPECT_EQ(s.FileFormatCount(), 0);
  EXPECT_THROW(s.GetFileFormat(0), EListError);

  TList registry;
  int first = 0, second = 0;
  registry.Add(&first);
  registry.Add(&second);
  // The field only points at the list, which is a local variable here. It is cleared at the end of
  // the test, since the settings live on until TearDown and must not keep the address of a list
  // that is gone.
  s.FileFormats = &registry;
  EXPECT_EQ(s.FileFormatCount(), 2);
  EXPECT_EQ(static_cast<void*>(s.GetFileFormat(1)), &second);
  EXPECT_THROW(s.GetFileFormat(2), EListError);
  EXPECT_THROW(s.GetFileFormat(-1), EListError);
  s.FileFormats = nullptr;
}

// The field starts at -1, which means not counted yet. The first call stores the number of cores
// there and later calls return the field, so an application can put in its own number and have it
// respected.
TEST_F(SettingsValues, CoreCountIsCountedOnceIntoTheField) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  const int32_t cores = s.CoreCount();
  EXPECT_GE(cores, 1);
  EXPECT_EQ(s.DefaultCoresCount, cores);
  s.DefaultCoresCount = 3;
  EXPECT_EQ(s.CoreCount(), 3);
  EXPECT_EQ(s.PointerDeviceCount(), 0);
}

// The two conversions have no effect; the tests compare only their addresses.
void convertA(void*, TVXCMSColorSpace, void*, TVXCMSColorSpace, int32_t, TIOParams*) {}
void convertB(void*, TVXCMSColorSpace, void*, TVXCMSColorSpace, int32_t, TIOParams*) {}

// Installing a default does two things: new objects start with it, and a live object takes it over
// if it still holds the previous default.
TEST_F(SettingsValues, InstalledColourConversionIsTheDefault) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  EXPECT_EQ(s.ConvertColorFunction, nullptr);
  SetDefaultConvertColorFunction(convertA);
  EXPECT_EQ(s.ConvertColorFunction, convertA) << "the live object still had the old default";

  s.ConvertColorFunction = convertB;
  // The previous default is convertA and the object holds convertB, so the two differ and the
  // object is left alone.
  SetDefaultConvertColorFunction(convertA);
  EXPECT_EQ(s.ConvertColorFunction, convertB) << "an application's choice stays";

  // The application's choice goes with the object, while the installed default remains, so the new
  // object starts with convertA.
  DestroySingletonInstance();
  EXPECT_EQ(VXGetGlobalSettings()->ConvertColorFunction, convertA);
}

TEST_F(SettingsValues, OwnedObjectsAreReplacedAndReleased) {
  // Run under the address sanitizer: a leak or a double free fails the test.
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  // A fresh object already has a grid pen, so this call must free that one, and setting null
  // afterwards must free the new one.
  s.SetGridPen(new TPen());
  s.SetGridPen(nullptr);
  EXPECT_EQ(s.GridPen(), nullptr);
  auto* font = new TFont();
  s.SetDefaultDialogFont(font);
  // Setting the same font again must not free it. A setter that released the old value without
  // comparing would keep a dangling pointer. The font is released when the fixture destroys the
  // settings.
  s.SetDefaultDialogFont(font);
  EXPECT_EQ(s.DefaultDialogFont(), font);
}

// ---- toolbars and popup images ---------------------------------------------------

class FakeToolbar : public IVXSettingsToolbar {
public:
  // With deregister set, the destructor calls RemoveToolbar, which lets a test see what happens
  // when a toolbar signs off while the settings are freeing it.
  FakeToolbar(bool visible, std::vector<std::string>& log, std::string name, bool deregister = false)
      : fVisible(visible), fLog(log), fName(std::move(name)), fDeregister(deregister) {}
  ~FakeToolbar() override {
    fLog.push_back("~" + fName);
    // As the real toolbars do from their destructor.
    if (fDeregister) VXGetGlobalSettings()->RemoveToolbar(this);
  }
  bool Visible() const override { return fVisible; }
  // Records the kind of update as well as the name: "full" for a rebuild and "state" for a refresh
  // of what is already there.
  void UpdateToolbar(bool FullUpdate) override { fLog.push_back(fName + (FullUpdate ? ":full" : ":state")); }

  // Public, so a test can show or hide a toolbar after it was registered.
  bool fVisible;

private:
  std::vector<std::string>& fLog;
  std::string fName;
  bool fDeregister;
};

using SettingsToolbars = SettingsFixture;

TEST_F(SettingsToolbars, UpdatesReachVisibleToolbarsInOrder) {
  // Declared before the toolbars and therefore destroyed after them, which matters because their
  // destructors still write to it.
  std::vector<std::string> log;
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  FakeToolbar stranger(true, log, "stranger");
  s.RemoveToolbar(&stranger);  // before any registration: no list yet
  s.UpdateToolbars(true);
  EXPECT_TRUE(log.empty());

  FakeToolbar one(true, log, "one"), hidden(false, log, "hidden"), two(true, log, "two");
  s.AddToolbar(&one);
  s.AddToolbar(&hidden);
  s.AddToolbar(&two);
  s.RemoveToolbar(&stranger);
  s.UpdateToolbars(false);
  EXPECT_EQ(log, (std::vector<std::string>{"one:state", "two:state"}));

  log.clear();
  // Visibility is asked for at each update and not remembered from registration: the toolbar that
  // was skipped above is now reached.
  hidden.fVisible = true;
  s.RemoveToolbar(&one);
  s.UpdateToolbars(true);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden:full", "two:full"}));

  // The toolbars are on the stack, and the settings free whatever is still registered when they
  // are destroyed. Leaving one in the list would make TearDown delete an object that was never
  // allocated with new.
  s.RemoveToolbar(&hidden);
  s.RemoveToolbar(&two);
  log.clear();
}

// Tells apart which toolbar parameters ask the registered toolbars to rebuild. Changing the
// buttons, the hue or the width does; assigning the value already held does not, and neither does
// changing the position or the alignment.
TEST_F(SettingsToolbars, ParameterChangesAskForAFullRebuild) {
  std::vector<std::string> log;
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  FakeToolbar bar(true, log, "bar");
  s.AddToolbar(&bar);

  TVarnexaViewToolbarParams& p = *s.ImageViewingToolbar();
  p.SetButtons(p.Buttons());
  p.SetImageHue(0);
  p.SetWideToolbar(false);
  p.SetPosition(vxpTop);
  p.SetAlignment(taRightJustify);
  EXPECT_TRUE(log.empty()) << "no change, or only placement";

  p.SetButtons(TVarnexaViewButtons{ivbImageOpen});
  p.SetImageHue(120);
  p.SetWideToolbar(true);
  s.RichEditorToolbar()->SetButtons(TVXRichEditButtons{irbRichEditNew});
  // Four entries for four changes: each one triggers its own rebuild, and the rich editor's
  // parameters reach the same registered toolbars.
  EXPECT_EQ(log, (std::vector<std::string>(4, "bar:full")));
  s.RemoveToolbar(&bar);
  log.clear();
}

// A registered toolbar belongs to the settings, which free it at the end unless it was removed
// before.
TEST_F(SettingsToolbars, SettingsFreeTheToolbarsStillRegistered) {
  std::vector<std::string> log;
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  s.AddToolbar(new FakeToolbar(true, log, "plain"));
  // This one removes itself while the settings are being destroyed. The clean-up has to cope with
  // its list changing under it and must free each toolbar once, as the single entry per name
  // shows.
  s.AddToolbar(new FakeToolbar(true, log, "polite", true));
  DestroySingletonInstance();
  // The order in which the toolbars are freed is not part of the rule, so the log is sorted first.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"~plain", "~polite"}));
}

struct FakeImageList {
  int32_t size;
  int32_t hue;
};
int gImageListsFreed = 0;

// Wraps the object as an image list, with a deleter that casts back to the real type, since it
// must be deleted as what it was created as. The settings merely store and return the pointer, so
// the type never matters to them. The counter shows when a list is released.
ImageListHolder fakeImageList(int32_t size, int32_t hue) {
  return ImageListHolder(reinterpret_cast<TImageList*>(new FakeImageList{size, hue}), [](TImageList* list) {
    ++gImageListsFreed;
    delete reinterpret_cast<FakeImageList*>(list);
  });
}

const FakeImageList* asFake(TImageList* list) { return reinterpret_cast<const FakeImageList*>(list); }

// The image list is built when it is first asked for and kept as long as the wanted hue stays the
// same. A new hue frees the old list and builds another.
TEST_F(SettingsToolbars, PopupImagesAreBuiltPerHue) {
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();
  EXPECT_EQ(s.PopupMenuImageList(), nullptr) << "no builder installed";

  int builds = 0;
  gImageListsFreed = 0;
  // Installed after the query above returned null, so that failure must not be remembered: the
  // next query has to try the builder. The lambda holds builds by reference, and the fixture
  // removes it in TearDown.
  SetButtonImageListBuilder([&](int32_t size, int32_t hue) {
    ++builds;
    return fakeImageList(size, hue);
  });
  TImageList* first = s.PopupMenuImageList();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(asFake(first)->size, 22);
  EXPECT_EQ(asFake(first)->hue, 0);
  EXPECT_EQ(s.PopupMenuImageList(), first);
  EXPECT_EQ(builds, 1);

  // The hue is a plain field, so nothing happens at the assignment. The getter notices the
  // difference at the next call, after which the pointer in first is no longer valid.
  s.PopupMenuImageHue = 120;
  TImageList* tinted = s.PopupMenuImageList();
  EXPECT_EQ(asFake(tinted)->hue, 120);
  s.PopupMenuImageList();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(gImageListsFreed, 1);

  // This value means no images at all: the tinted list is freed and null returned without asking
  // the builder, so builds stays at 2.
  s.PopupMenuImageHue = -900;
  EXPECT_EQ(s.PopupMenuImageList(), nullptr);
  EXPECT_EQ(gImageListsFreed, 2);
  EXPECT_EQ(builds, 2);

  s.PopupMenuImageHue = 0;
  EXPECT_NE(s.PopupMenuImageList(), nullptr);
  DestroySingletonInstance();
  // Three lists were built, for hue 0, for 120 and for 0 again, and each is freed once: the first
  // two when they were replaced or dropped and the last with the settings.
  EXPECT_EQ(gImageListsFreed, 3) << "the settings own the list";
}

}  // namespace
}  // namespace varnexa
