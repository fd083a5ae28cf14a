#pragma once
// The thumbnail grid's enumerations, sets and event types. Ordinals may be
// stored in files (snapshots, forms): values are only ever appended.
// TVXMDisplayMode lives with the multi-image view hook (mio), TVXMTruncSide
// and TVXBackgroundStyle with the foundation's enumerations, the gesture
// event TVXVarnexaGestureEvent with the viewers' gestures.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enumerations.h"
#include "mio/multi_image_view.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TFont;
class TIOParams;
class TObject;
class TVXBitmap;

// What the image list keeps of an inserted image: the image as given, a
// thumbnail reduced to the box, or the image as given after its loader asked
// the codec for about twice the box.
enum TVXStoreType : uint8_t { vxtNormal, vxtThumb, vxtFastThumb };

enum TVXMThumbnailOptionsExItems : uint8_t {
  vxtxShowIconForUnknownFormat,
  vxtxShowIconWhileLoading,
  vxtxEnableInternalIcons,
  vxtxStretchSmallImages,
  vxtxAutoPadThumbnailColumns,
  vxtxCenterSingleFrame,
  vxtxOnlyShowIcons,
  vxtxCenterThumbnailColumn,
  vxtxFillWithImgBackground,
  vxtxShowShadowForIcons,
  vxtxShowShadowForFolders,
  vxtxDrawTextFullWidth
};
using TVXMThumbnailOptionsEx = TSet<TVXMThumbnailOptionsExItems>;

// The automatic context menus a grid offers: with nothing selected, and for
// the selected images.
enum TVXMPopupMode : uint8_t { vxpmDefault, vxpmSelection };
using TVXMPopupModes = TSet<TVXMPopupMode>;

enum TVXMCheckboxType : uint8_t { vxcbNone, vxcbShowOnHover, vxcbAlways };

enum TVXMCheckboxPos : uint8_t {
  vxcpTopLeft,
  vxcpTopRight,
  vxcpBottomLeft,
  vxcpBottomRight,
  vxcpCenterLeft,
  vxcpCenterRight,
  vxcpAutomatic
};

enum TVXMStyle : uint8_t { vxmsFlat, vxmsACD, vxmsFlatAndWide, vxmsColumns, vxmsFilenames };

enum TVXVarnexaMViewDefaultText : uint8_t {
  vxdtNone,
  vxdtFilename,
  vxdtFilenameNoExt,
  vxdtFilePath,
  vxdtImageDimensions,
  vxdtImageDimAndSize,
  vxdtFileSize,
  vxdtFileCreateDate,
  vxdtFileCreateDateTime,
  vxdtFileCreateDateAndSize,
  vxdtFileEditDate,
  vxdtFileEditDateTime,
  vxdtFileEditDateAndSize,
  vxdtFileType,
  vxdtFileExt,
  vxdtLayerName,
  vxdtLayerNameKind,
  vxdtLayerNameInfo,
  vxdtLayerDescription,
  vxdtLayerKind,
  vxdtLayerPosition,
  vxdtLayerSize,
  vxdtLayerSizeAndPos,
  vxdtCustom
};

// The three text rows of a cell (the three text columns of vxmsColumns, left
// to right in this order).
enum TVXMTextPos : uint8_t { vxmtpTop, vxmtpBottom, vxmtpInfo };

// How an insertion treats the selection: never select the new entry, select
// it when nothing is selected, always select it.
enum TVXMSelectMode : uint8_t { imsNever, imsAuto, imsAlways };

// The sizes of ThumbSizeInfo: the image area, the cell (box plus side text
// block), the cell plus the spacing to the next cell.
enum TVXThumbSizeType : uint8_t { itsImage, itsCell, itsOuter };

enum TVXFolderImageType : uint8_t { vxftFolder, vxftSupportedImage, vxftFile };

enum TVXHintSource : uint8_t { vxhsControl, vxhsThumbnail, vxhsCheckbox, vxhsButton };

enum TVXImageCacheReusage : uint8_t { vxcrNone, vxcrLoose, vxcrStrict };

enum TVXVarnexaMViewIconSize : uint8_t { vxicStandardSize, vxicDoubleSize, vxicStretchHD, vxicStretchAll };

enum TVXMultiSelectionOptionsItems : uint8_t {
  vxmoRegion,
  vxmoSelectOnMouseUp,
  vxmoLeaveOneSelected,
  vxmoRegionOnShift,
  vxmoOptimizeForDragging,
  vxmoSelectOnRightClick,
  vxmoForceCTRLKey,
  vxmoHideSelectionRect,
  vxmoDontSortMultiSelection
};
using TVXMultiSelectionOptions = TSet<TVXMultiSelectionOptionsItems>;

enum TVXMIOOptionsExItems : uint8_t { vxixLoadOnlyByFileExt, vxixWantParams, vxixRemoveCorrupted };
using TVXMIOOptionsEx = TSet<TVXMIOOptionsExItems>;

enum TVXMMouseInteractItems : uint8_t { mmiScroll, mmiSelect };
using TVXMMouseInteract = TSet<TVXMMouseInteractItems>;

enum TVXMKeyInteractItems : uint8_t { mkiMoveSelected, mkiLetterNavigation };
using TVXMKeyInteract = TSet<TVXMKeyInteractItems>;

enum TVXAfterEvent : uint8_t { vxaeMouseDown, vxaeMouseUp, vxaeKeyDown, vxaeKeyUp, vxaePaint, vxaeScroll };

// ---- events -------------------------------------------------------------------------

using TVXImageAtPosEvent = std::function<void(TObject* Sender, int32_t& idx, int32_t x, int32_t y)>;
using TVXCreateImageEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TVXDestroyImageEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TVXImageDrawEvent =
    std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TCanvas* Canvas)>;
using TVXImageDrawEventEx = std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TBitmap* Dest,
                                               TRect& ThumbRect)>;
using TVXImageDraw2Event = std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top,
                                              TRect& ImageRect, TCanvas* Canvas)>;
using TVXGetColorsEvent =
    std::function<void(TObject* Sender, int32_t Idx, bool IsSelected, bool IsHover, TColor& BackgroundColor,
                       TBrushStyle& BackgroundStyle, TColor& BorderColor, int32_t& BorderWidth)>;
using TVXImageOutEvent = std::function<void(TObject* Sender, int32_t idx, TBitmap* OutBitmap)>;
using TVXImageSelectEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TVXImageAddEvent =
    std::function<void(TObject* Sender, int32_t idx, const std::string& sFilename, bool IsFolder, bool IsHiddenFile,
                       int64_t FileSizeBytes, TDateTime CreateDate, TDateTime EditDate, bool& Allow)>;
using TVXGetTextEvent = std::function<void(TObject* Sender, int32_t Index, TVXMTextPos Position, std::string& Text)>;
using TVXGetTextExEvent =
    std::function<void(TObject* Sender, int32_t Index, TVXMTextPos Position, std::string& Text, TFont* Font,
                       TBrushStyle& BackgroundStyle, TColor& BackgroundColor, TVXMTruncSide& TruncSide)>;
using TVXEditTextEvent =
    std::function<void(TObject* Sender, int32_t Index, TVXMTextPos Position, std::string& Text, bool& Allow)>;
using TVXSelectionChangingEvent = std::function<void(TObject* Sender, int32_t NewIndex, bool& Allow)>;
using TVXMProgressEvent = std::function<void(TObject* Sender, int32_t per, int32_t idx)>;
using TVXGetHintEvent = std::function<void(TObject* Sender, TVXHintSource HintSource, int32_t Idx,
                                           int32_t ButtonIdx, std::string& HintStr)>;
using TVXCheckboxClickEvent = std::function<void(TObject* Sender, int32_t idx, bool& bChecked)>;
using TVXAfterEventEvent = std::function<void(TObject* Sender, TVXAfterEvent Event)>;
using TVXCreateParamsEvent = std::function<void(TObject* Sender, int32_t idx, TIOParams* Params)>;
using TVXImageIDRequestEvent = std::function<void(TObject* Sender, int32_t Index, int32_t ID, TBitmap*& Bitmap)>;
using TVXImageIDRequestExEvent =
    std::function<void(TObject* Sender, int32_t Index, int32_t ID, TVXBitmap*& Bitmap)>;
using TVXGetLoadFilenameEvent = std::function<void(TObject* Sender, int32_t Index, std::string& Filename)>;
using TVXWrongImageEvent = std::function<void(TObject* Sender, TVXBitmap* OutBitmap, int32_t idx, bool& Handled)>;
using TVXPlayFrameEvent = std::function<void(TObject* Sender, int32_t Index, bool& ShowFrame)>;
using TVXShowFrameEvent =
    std::function<void(TObject* Sender, int32_t Index, const std::string& Filename, bool& ShowFrame)>;
using TVXAnimationTextEvent = std::function<void(TObject* Sender, int32_t imageIndex, std::string& text)>;
// The thumbnail buttons: the picture of button ButtonIndex of thumbnail
// ThumbIndex is drawn into Bitmap (left empty: nothing is drawn); a click on
// one.
using TVXGetButtonEvent =
    std::function<void(TObject* Sender, int32_t ThumbIndex, int32_t ButtonIndex, TVXBitmap* Bitmap)>;
using TVXButtonClickEvent = std::function<void(TObject* Sender, int32_t ThumbIndex, int32_t ButtonIndex)>;

// The moves of the keyboard navigation (SelectSeek).
enum TVXSeek : uint8_t {
  iskLeft,
  iskRight,
  iskUp,
  iskDown,
  iskFirst,
  iskLast,
  iskPagDown,
  iskPagUp,
  iskPrior,
  iskNext
};

}  // namespace varnexa
