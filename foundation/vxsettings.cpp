/*
 * Holds the settings shared by the whole program in one object, made at the first call of
 * VXGetGlobalSettings and freed by DestroySingletonInstance. The constructor reads the system's
 * properties once and fills in the default toolbars, shortcuts and units. Setters for fonts, pens
 * and images take ownership of what they are given. The default colour conversion is kept outside
 * the object, so it can be set before the object exists and outlasts it.
 */
#include "foundation/vxsettings.h"

#include <algorithm>
#include <utility>

#include "foundation/system_info.h"
#include "foundation/system_queries.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/system_metrics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"

namespace varnexa {

namespace {

TVXVarnexaGlobalSettings* gSettings = nullptr;

// A new settings object copies its ConvertColorFunction from here; SetDefaultConvertColorFunction
// changes it.
TVXConvertColorFunction& defaultConvertColor() {
  static TVXConvertColorFunction function = nullptr;
  return function;
}

// Combines the Ctrl flag 0x4000 with the letter's code: ctrl('L') is 0x404C. The letters must be
// capitals, as key codes are.
constexpr TShortCut ctrl(char letter) { return static_cast<TShortCut>(0x4000 | letter); }

}  // namespace

TVXVarnexaGlobalSettings::TVXVarnexaGlobalSettings()
    : fGridPen(std::make_unique<TPen>()),
      fWordTransitionParams(std::make_unique<TVXWordTransitionParams>()),
      fIOParamDefaults(std::make_unique<TIOParamDefaults>()),
      fHintStyle(std::make_unique<TVXHintStyle>()) {
  OpSys = VXDetectOpSys();
  // Relies on the order of the system enumerators: each one after vxosWinME counts as a Unicode
  // system. OpSys must be set before this line.
  UnicodeOS = OpSys > vxosWinME;

  // The device context of the whole screen, borrowed just for the three queries and given back
  // below.
  HDC screen = GetDC(nullptr);
  SystemColors = GetDeviceCaps(screen, BITSPIXEL);
  SystemDPIX = GetDeviceCaps(screen, LOGPIXELSX);
  SystemDPIY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  IsRemoteSession = VXIsRemoteDesktop();
  MMX = VXCPUHasMMX();
  EdgeX = GetSystemMetrics(SM_CXEDGE);
  EdgeY = GetSystemMetrics(SM_CYEDGE);
  BorderX = GetSystemMetrics(SM_CXBORDER);
  BorderY = GetSystemMetrics(SM_CYBORDER);
  // Crossed on purpose: a vertical bar's width equals a horizontal bar's
  // height, and the views read the pair this way round.
  VScrollWidth = GetSystemMetrics(SM_CYHSCROLL);
  HScrollHeight = GetSystemMetrics(SM_CXVSCROLL);

  // A copy taken at creation; later changes of the default reach it through
  // SetDefaultConvertColorFunction.
  ConvertColorFunction = defaultConvertColor();

  fImageViewingToolbar = std::make_unique<TVarnexaViewToolbarParams>(
      TVarnexaViewButtons{ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom,
                          ivbMouseZoomAndScroll, ivbMouseMeasure},
      vxpBottom, taCenter);
  fImageEditingToolbar = std::make_unique<TVarnexaViewToolbarParams>(
      TVarnexaViewButtons{ivbImageOpen, ivbImageSave, ivbImageZoom, ivbImageClipboard,
                          ivbMouseZoomAndScroll, ivbMouseSelect, ivbImageEditRotate, ivbImageEditFlip,
                          ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors,
                          ivbImageEditColorPreview, ivbImageEditTools, ivbImageEditUndo},
      vxpBottom, taCenter);
  fImageSelectionToolbar = std::make_unique<TVarnexaViewToolbarParams>(
      TVarnexaViewButtons{ivbImageClipboard, ivbImageEditOther, ivbImageEditDialogPreview,
                          ivbImageEditColors, ivbImageEditColorPreview},
      vxpAboveSelection, taCenter);
  fLayerEditingToolbar = std::make_unique<TVarnexaViewToolbarParams>(
      TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbMouseZoomAndScroll, ivbMouseLayerEditing,
                          ivbImageEditUndo, ivbLayersOpenSave, ivbLayersEdit, ivbLayersEditCurrent,
                          ivbLayersGroup, ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont,
                          ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps, ivbLayersPropsDlg,
                          ivbLayersMoveAndAlign},
      vxpBottom, taCenter);
  fLayerSelectionToolbar = std::make_unique<TVarnexaViewToolbarParams>(
      TVarnexaViewButtons{ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont,
                          ivbLayersFontStyle, ivbLayersProps, ivbLayersPropsDlg},
      vxpAboveSelection, taCenter);
  fRichEditorToolbar = std::make_unique<TVXRichEditToolbarParams>(
      TVXRichEditButtons{irbRichEditFont, irbRichEditFontStyle, irbRichEditAlignment,
                         irbRichEditBullets, irbRichEditClipboard, irbRichEditUndo, irbFindAndReplace,
                         irbObjects},
      vxpAbove, taLeftJustify);

  // In TVXMemoShortCut order: align left, centre, right, justify, copy, cut,
  // paste, font, bold, italic, underline, background colour.
  MemoShortCuts = {ctrl('L'), ctrl('E'), ctrl('R'), ctrl('J'), ctrl('C'), ctrl('X'),
                   ctrl('V'), ctrl('F'), ctrl('B'), ctrl('I'), ctrl('U'), ctrl('G')};
  MeasureUnits = {"pixels", "inches", "km",   "m",     "cm",   "mm",
                  "microns", "nanometers", "feet", "yards", "miles"};
}

TVXVarnexaGlobalSettings::~TVXVarnexaGlobalSettings() {
  // A toolbar freed here takes itself out of the registry from its
  // destructor; the registry is detached first so that it finds nothing and
  // no toolbar is freed twice.
  if (std::unique_ptr<std::vector<IVXSettingsToolbar*>> toolbars = std::move(fToolbars)) {
    // The list is read anew on each pass, so it may shrink while toolbars are being freed.
    while (!toolbars->empty()) {
      IVXSettingsToolbar* toolbar = toolbars->back();
      // Taken out before it is freed, and every equal entry with it, so a toolbar listed twice is
      // still deleted once.
      std::erase(*toolbars, toolbar);
      delete toolbar;
    }
  }
}

void TVXVarnexaGlobalSettings::SetDefaultDialogFont(TFont* Value) {
  // Takes ownership and frees the previous font; nullptr just clears it. The test matters:
  // resetting to the font already held would delete it and keep a dangling pointer.
  if (Value != fDefaultDialogFont.get()) fDefaultDialogFont.reset(Value);
}

void TVXVarnexaGlobalSettings::SetGridPen(TPen* Value) {
  // The same ownership rule as for the dialog font: the pen passed in now belongs to the settings
  // and must not be freed by the caller.
  if (Value != fGridPen.get()) fGridPen.reset(Value);
}

void TVXVarnexaGlobalSettings::SetImageProcMaxThreads(int32_t Value) noexcept {
  // Zero and negative values become 1, so at least one thread is always allowed.
  fImageProcMaxThreads = std::max(Value, 1);
}

TVXDialogBackgroundStyle TVXVarnexaGlobalSettings::DialogBackgroundStyle() const noexcept {
  // A custom background without a usable image reads as the default style. The stored style is
  // left alone, so it takes effect as soon as an image with a width and height is set.
  if (fDialogBackgroundStyle == vxdbCustom &&
      (!fDialogBackgroundImage || fDialogBackgroundImage->Width() == 0 ||
       fDialogBackgroundImage->Height() == 0))
    return vxdbDefault;
  return fDialogBackgroundStyle;
}

void TVXVarnexaGlobalSettings::SetDialogBackgroundImage(TBitmap* Value) {
  // The settings own the bitmap from here on; passing the one already held changes nothing.
  if (Value != fDialogBackgroundImage.get()) fDialogBackgroundImage.reset(Value);
}

std::string TVXVarnexaGlobalSettings::ColorDialogCustomColors() const {
  // An empty setting stands for "not set", so clearing it brings back the built-in colours instead
  // of an empty list.
  if (!fColorDialogCustomColors.empty()) return fColorDialogCustomColors;
  // The colour dialog's own custom-colour lines (BBGGRR), CR LF between them.
  return "ColorA=D670DA\r\nColorB=8B3D48\r\nColorC=FF901E\r\nColorD=ED9564\r\n"
         "ColorE=EBCE87\r\nColorF=908070\r\nColorG=4F4F2F\r\nColorH=2F6B55\r\n"
         "ColorI=008080\r\nColorJ=7FFF00\r\nColorK=00FC7C\r\nColorL=32CD9A\r\n"
         "ColorM=B9DAFF\r\nColorN=00D7FF\r\nColorO=20A5DA\r\nColorP=1E69D2";
}

TVXFileFormatInfo* TVXVarnexaGlobalSettings::GetFileFormat(int32_t Index) const {
  // Without a list every index is out of bounds, which agrees with FileFormatCount returning 0.
  if (!FileFormats) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // The cast is unchecked, so FileFormats must hold nothing but TVXFileFormatInfo pointers.
  return static_cast<TVXFileFormatInfo*>(FileFormats->Items(Index));
}

int32_t TVXVarnexaGlobalSettings::FileFormatCount() const {
  return FileFormats ? FileFormats->Count() : 0;
}

int32_t TVXVarnexaGlobalSettings::CoreCount() { return VXGetCoreCount(); }

int32_t TVXVarnexaGlobalSettings::PointerDeviceCount() const {
  // The platform layer offers no pointer-device query; without one the count
  // is unknown, which the callers read as "no touch or pen devices".
  return 0;
}

TVXVarnexaGlobalSettings* VXGetGlobalSettings() {
  // After DestroySingletonInstance a further call makes a fresh object with default values, so
  // pointers kept from before must not be used.
  if (!gSettings) gSettings = new TVXVarnexaGlobalSettings();
  return gSettings;
}

void DestroySingletonInstance() {
  // The variable keeps the object while it is freed: toolbars freed with it
  // deregister through VXGetGlobalSettings, which must not make a new one.
  delete gSettings;
  // Cleared only now, so that the next VXGetGlobalSettings makes a new object instead of returning
  // the freed one.
  gSettings = nullptr;
}

void SetDefaultConvertColorFunction(TVXConvertColorFunction Function) {
  TVXConvertColorFunction& current = defaultConvertColor();
  // Follows the default only while the settings still use it: if they hold the old default A, both
  // become B; if a caller had set C, C stays. The comparison needs the old value, so it comes
  // before the assignment below.
  if (gSettings && gSettings->ConvertColorFunction == current) gSettings->ConvertColorFunction = Function;
  current = Function;
}

}  // namespace varnexa
