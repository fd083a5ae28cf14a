#pragma once
// The enumerations and event types the viewer controls declare. Ordinals are
// stored by forms and state streams: values never move. TVXBackgroundStyle
// lives in foundation/enumerations.h (the settings use it) and TVXChangeType
// with TVXBitmapChangeEvent in io/io_viewer.h (the front end uses them).

#include <cstdint>
#include <functional>

#include "foundation/enumerations.h"
#include "io/io_viewer.h"
#include "platform/widgets/forms.h"

namespace varnexa {

// How the wallpaper picture is placed over the background.
enum TVXWallpaperStyle : uint8_t { vxwoNormal, vxwoStretch, vxwoTile };

// Why the next update of a viewer happens.
enum TVXUpdateReason : uint8_t {
  vxurDefault,
  vxurScrolled,
  vxurZoomed,
  vxurSelectionChanged,
  vxurComponentStuffChanged,
  vxurImageEdited,
  vxurIO
};

// What the form designer shows in a viewer.
enum TVXDesignTimeView : uint8_t { dvBlank, dvDemoPreview, dvLivePreview };

// The dialogs a viewer announces through OnShowDialog.
enum TVXDlgType : uint8_t {
  vxfLayerProperties,
  vxfProcPreview,
  vxfPrintPreview,
  vxfMaxiPrintPreview,
  vxfMultiPrintPreview,
  vxfIOPreview,
  vxfAcquireSource,
  vxfMultiSavePreview,
  vxfBrushProperties
};

// What a wheel step does, whether its amount is absolute or a percentage,
// and where a wheel zoom is anchored.
enum TVXMouseWheelParamsAction : uint8_t { vxmwNone, vxmwVScroll, vxmwZoom, vxmwNavigate, vxmwZoomView };
enum TVXMouseWheelParamsVariation : uint8_t { vxmwAbsolute, vxmwPercentage };
enum TVXMouseWheelParamsZoomPosition : uint8_t { vxmwCenter, vxmwMouse };

// Shape of the zone cursor drawn around the mouse by the brush-like tools.
enum TVXCursorShape : uint8_t { vxcsDefault, vxcsCircle, vxcsRectangle, vxcsRoundRect };

// The display grid over the image; vxdgAuto picks one by zoom and rulers.
enum TVXDisplayGridKind : uint8_t { vxdgNone, vxdgPixelGrid, vxdgGuideLines, vxdgRulerGuides, vxdgAuto };

// How the area outside a crop (outside layer 0) is shown.
enum TVXSoftCropMode : uint8_t { vxsfNone, vxsfAlphaBlend, vxsfGrid, vxsfAdd };

// The animation that ended (OnFinishSmoothTask).
enum TVXSmoothTask : uint8_t { vxstScroll, vxstZoom };

// One scroll command of DoHorizScroll / DoVertScroll.
enum TVXScrollCommand : uint8_t {
  vxscPosition,
  vxscBottom,
  vxscTop,
  vxscLineDown,
  vxscLineUp,
  vxscPageDown,
  vxscPageUp
};

// Which scroll bars a viewer may show: TScrollStyle (platform/widgets/controls.h).
// A control's border: bsNone or bsSingle, the first two of the form border
// styles (same names, same ordinals).
using TBorderStyle = TFormBorderStyle;

// Fired before a zoom change; the handler may change NewZoom.
using TVXZoomEvent = std::function<void(TObject* Sender, double& NewZoom)>;
// Fired by viewers before they show one of their dialogs.
using TOnShowDialogEvent = std::function<void(TObject* Sender, TVXDlgType DlgType, TForm* Form)>;
// Fired by the ready-made actions acting on a viewer; Action is the action
// object.
using TVXActionExecuteEvent = std::function<void(TObject* Sender, TObject* Action, int32_t ID)>;

}  // namespace varnexa
