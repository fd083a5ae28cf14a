#pragma once
// Enumerations, sets and event types of the single-image view TVarnexaView.
// Ordinals are stored by the view's state stream: never reorder.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enumerations.h"
#include "layers/layer_types.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"
#include "viewer/view_types.h"

namespace varnexa {

class TCanvas;
class TObject;
class TVXBitmap;
class TVXCanvas;

enum TVXDisplayOptionsItem : uint8_t { vxdoDisableAutoFitWhenZoom, vxdoMaintainAROnZoomSelect, vxdoPaintWhenOffScreen };
using TVXDisplayOptions = TSet<TVXDisplayOptionsItem, 8>;

enum TVXSelectionOptionsItem : uint8_t {
  vxsoAnimated,
  vxsoSizeable,
  vxsoMoveable,
  vxsoFilled,
  vxsoMarkOuter,
  vxsoCanScroll,
  vxsoShowCenter,
  vxsoAllowMoveByKeyboard,
  vxsoCircleSizeable,
  vxsoPolygonSizeable,
  vxsoSelectTranspLayers,
  vxsoDisableOneClickDeselect,
  vxsoRightButtonTerminatePolySelect,
  vxsoRightButtonSelectLayers,
  vxsoDisableNewSelection,
  vxsoCutBorders,
  vxsoAutoTerminatePolySelect
};
using TVXSelectionOptions = TSet<TVXSelectionOptionsItem, 32>;

// How LayersAlign lines layers up: to layer 0's edges or centre (the first
// six), to one another (the next six) or to the largest size.
enum TVXAlignLayers : uint8_t {
  ilaAlignToLeft,
  ilaAlignToRight,
  ilaAlignToTop,
  ilaAlignToBottom,
  ilaAlignToHorizontalCenter,
  ilaAlignToVerticalCenter,
  ilaAlignLeftEdges,
  ilaAlignRightEdges,
  ilaAlignTopEdges,
  ilaAlignBottomEdges,
  ilaAlignHorizontalCenters,
  ilaAlignVerticalCenters,
  ilaMatchWidth,
  ilaMatchHeight,
};

// The layer indexes LayersSelectEx reads as "the previous / next visible,
// selectable layer".
inline constexpr int32_t kVXLayerPrevious = -9997;
inline constexpr int32_t kVXLayerNext = -9998;

enum TVXShiftLockItem : uint8_t {
  vxssCtrl_SubFromSel,
  vxssCtrl_KeySizing,
  vxssCtrl_DelPoint,
  vxssShift_AddToSel,
  vxssShift_AddLyrSel,
  vxssShift_FastMove,
  vxssShift_RotateLock,
  vxssShift_LineLock,
  vxssShift_CircularCurve,
  vxssShift_MoveSnapping,
  vxssAlt_Curve,
  vxssAlt_MaintainAR,
  vxssAlt_InvertWheel
};
using TVXShiftLock = TSet<TVXShiftLockItem, 16>;

// The layer switches of the view (bit k is member k).
enum TVXLayerOptionsItem : uint8_t {
  loAllowMultiSelect,
  loAutoSelectMask,
  loAutoUndoChangesByUser,
  loAutoUndoChangesByCode,
  loAutoPromptForImage,
  loAutoFixBorders,
  loAutoFixRotation,
  loDynamicCanvas,
  loKeyboardShortcuts,
  loDisableTextEditOnDblClick,
  loPreventOutOfBounds,
  loPropsOnDblClick,
  loResizeOnRotate,
  loDragSelection,
  loProtectBackground,
  loSwapBackgroundProps,
  loAutoTextEditing,
  loStampMode,
  loShowRichTextToolbar,
  loAllowReturnsInRichText,
  loShowRotationGrip,
  loCtrlClickToCopy
};
using TVXLayerOptions = TSet<TVXLayerOptionsItem, 32>;

enum TVXLayersResizeAspectRatio : uint8_t {
  vxarDisabled, vxarALTKey, vxarAlways, vxarAlwaysOnCornerGrip, vxarLayerDefaultOnCornerGrip
};
// Drawing quality while layers change.
enum TVXFastDrawing : uint8_t { vxfNormal, vxfFast, vxfDelayed };
enum TVXPolylineClosingMode : uint8_t { vxcmManual, vxcmOnNearFinish, vxcmAlways };
enum TVXMagicWandMode : uint8_t { vxwInclusive, vxwExclusive, vxwGlobal };
// How a select call combines with the selection there is.
enum TVXSelOp : uint8_t { vxspReplace, vxspAdd, vxspSubtract };
// How a loaded selection is fitted to the current image.
enum TVXRSOptions : uint8_t { vxrsNone, vxrsMoveToAdapt, vxrsSyncLayers };

enum TVXMouseInteractItems : uint8_t {
  miZoom, miScroll, miMovingScroll, miSelect, miSelectPolygon, miSelectCircle, miSelectZoom, miSelectMagicWand,
  miSelectLasso, miSelectChromaKey, miCropTool, miBrushTool, miCloneTool, miRotateTool, miColorFill, miAlphaFill,
  miMeasureLength, miMeasureRect, miMeasureEllipse, miMeasureAngle, miColorPicker, miRetouchTool, miSmoothZoom
};
using TVXMouseInteractGeneral = TSet<TVXMouseInteractItems, 32>;

enum TVXMouseInteractLayerItems : uint8_t {
  mlMoveLayers, mlResizeLayers, mlRotateLayers, mlCreateImageLayers, mlCreateShapeLayers, mlCreateLineLayers,
  mlCreatePolylineLayers, mlCreateAngleLayers, mlCreateTextLayers, mlClickCreateLineLayers,
  mlClickCreatePolylineLayers, mlDrawCreatePolylineLayers, mlClickCreateAngleLayers, mlEditLayerPoints
};
using TVXMouseInteractLayers = TSet<TVXMouseInteractLayerItems, 16>;

enum TRulerDir : uint8_t { rdHorizontal, rdVertical };
using TRulerDirs = TSet<TRulerDir, 8>;

// The events of the rulers (the engine's, the ruler control's and the
// view's). Grip numbers are those the host shows its users.
using TRulerClickEvent = std::function<void(TObject* Sender, TRulerDir RulerDir, double Ps)>;
using TRulerGetTextEvent = std::function<void(TObject* Sender, TRulerDir RulerDir, double Value, std::string& Text)>;
using TRulerGripClickEvent = std::function<void(TObject* Sender, TRulerDir RulerDir, int32_t Grip, double GripPos)>;
using TRulerGripPosChangeEvent =
    std::function<void(TObject* Sender, TRulerDir RulerDir, int32_t Grip, double NewPos)>;
// Asked for every position of a dragged grip; may change it.
using TRulerSetGripPosEvent = std::function<void(TObject* Sender, double& GripPos)>;

enum TVXNavigatorOptionsItem : uint8_t {
  vxnoMouseWheelZoom, vxnoMarkOuter, vxnoDontAssignNavBitmap, vxnoDontPaintSrcBitmap,
  vxnoDontRefreshSrcIfNavNotFocused
};
using TVXNavigatorOptions = TSet<TVXNavigatorOptionsItem, 8>;

enum TVXGrip : uint8_t {
  vxNone, vxTopLeft, vxTopRight, vxBottomRight, vxBottomLeft, vxLeftSide, vxRightSide, vxTopSide, vxBottomSide,
  vxRotationCenter, vxRotate
};

// What happened to a layer (OnLayerNotify, OnLayerNotifyEx).
enum TVXLayerEvent : uint8_t {
  vxlSelected,
  vxlMoved,
  vxlResized,
  vxlMoving,
  vxlResizing,
  vxlRotating,
  vxlRotated,
  vxlBeginResizing,
  vxlBeginRotating,
  vxlBeginMoving,
  vxlDeselected,
  vxlEdited,
  vxlBeginCreating,
  vxlCreating,
  vxlCreated,
  vxlAction,
  vxlLeftClicked,
  vxlRightClicked,
  vxlDblClicked,
  vxlMouseOver,
  vxlEditedPoints,
  vxlAddedPoint,
  vxlMovedPoint,
  vxlArranged,
  vxlBeforeRemove,
  vxlRemoved,
  vxlEditedProps,
  vxlTextEditorClick,
  vxlTextEditorChange,
  vxlNewLayer
};

enum TVXGripShape : uint8_t { vxgsBox, vxgsCircle };

// How the grips of the layers are drawn; Size is half a grip's side in
// client pixels.
struct VARNEXA_API TVXGripStyle {
  int32_t Size = 5;
  TColor Color = clBlack;
  TColor FillColor = TColor(0x009DF5FF);
  TBrushStyle BrushStyle = bsSolid;
  TVXGripShape Shape = vxgsCircle;
};

// Draws one grip filling Rect: outlined by a solid one-pixel pen of Color,
// filled with the brush, a box or an ellipse.
VARNEXA_API void VXDrawGrip(TVXCanvas* Canvas, const TRect& Rect, const TVXGripStyle& GripStyle);

enum TVXVButton : uint8_t { vxbtPrevious, vxbtNext, vxbtZoomIn, vxbtZoomOut };

// What a mouse tool reports through the view's OnUserInteraction (Info is
// given per event by each tool).
enum TVXUserInteractionEvent : uint8_t {
  vxiCropCreating, vxiCropSizing, vxiCropMoving, vxiCropRotating, vxiCropEnacted, vxiCropCanceled,
  vxiPaintStart, vxiPainting, vxiPaintEnd, vxiPaintCanceled,
  vxiCloneStart, vxiCloning, vxiCloneEnd, vxiCloneCanceled,
  vxiRetouchStart, vxiRetouching, vxiRetouchEnd, vxiRetouchCanceled,
  vxiRotateStart, vxiRotating, vxiRotateEnd, vxiFlipped, vxiRotateCanceled,
  vxiLayerCreateStart, vxiLayerCreating, vxiLayerCreateEnacted, vxiLayerCreateCanceled,
  vxiLayerPointsStart, vxiLayerPointAdded, vxiLayerPointMoving, vxiLayerPointRemoved, vxiLayerPointsCreated,
  vxiLayerPointsEdited, vxiLayerPointsCanceled,
  vxiMeasuringLength, vxiMeasuringArea, vxiColorFill, vxiAlphaFill, vxiColorPickerHover, vxiColorPickerClick
};
using TVXVButtons = TSet<TVXVButton, 8>;

// Pen input: what a pointer message means for the view (hover and out of
// range never reach the tools).
enum TVXPointerEventType : uint8_t { vxpeDown, vxpeMove, vxpeUp, vxpeHover, vxpeOther };
enum TVXPointerFlag : uint8_t {
  ptrNew, ptrInRange, ptrContact, ptrPrimaryAction, ptrSecondaryAction, ptrThirdButton, ptrFourthButton,
  ptrFifthButton, ptrPrimaryPointer, ptrConfident, ptrCanceled
};
using TVXPointerFlags = TSet<TVXPointerFlag, 16>;

// The kinds of work the hover toolbar and the context menu suit.
enum TVXViewMode : uint8_t { vxvViewing, vxvEditing, vxvLayerEditing, vxvSelection, vxvLayerSelection };
using TVXViewModes = TSet<TVXViewMode, 8>;

// Hover toolbar and context-menu groups (the toolbar task fills them in).
enum TVXViewToolbarItem : uint8_t { vxtbNone };
using TVXViewToolbars = TSet<TVXViewToolbarItem, 8>;

// ---- events ----
// Change 0 after a scroll, 1 after a zoom.
using TViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
// Before a change: Change 2 for a zoom (newValue the zoom), 0/1 for a scroll
// position (newValue the position).
using TVXViewChangingEvent = std::function<void(TObject* Sender, int32_t Change, double newValue)>;
using TVXImageChangeExEvent = std::function<void(TObject* Sender, int32_t ChangeSource)>;
using TVXDrawCanvasEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect)>;
using TVXDrawLayerEvent = std::function<void(TObject* Sender, TVXBitmap* ABitmap, int32_t LayerIndex)>;
using TVXLayerNotifyEvent = std::function<void(TObject* Sender, int32_t Layer, TVXLayerEvent Event)>;
using TVXNewLayerEvent = std::function<void(TObject* Sender, int32_t LayerIdx, TVXLayerKind LayerKind)>;
using TVXDrawLayerBoxEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int32_t LayerIndex)>;
using TVXDrawLayerGrip =
    std::function<void(TObject* Sender, TVXBitmap* ABitmap, int32_t LayerIndex, int32_t Grip, const TRect& R)>;
using TVXMouseInResizingGripEvent = std::function<void(TObject* Sender, TVXGrip Grip)>;
using TVXSetCursorEvent = std::function<void(TObject* Sender, int16_t& Cursor)>;
using TVXFinishSmoothTaskEvent = std::function<void(TObject* Sender, TVXSmoothTask Task)>;
using TVXMediaFoundationNotifyEvent =
    std::function<void(TObject* Sender, TObject* MediaFoundationObject, TVXMediaFountationNotifyType NotifyType)>;
using TVXInteractionHintEvent =
    std::function<void(TObject* Sender, int32_t Operation, std::string& Text, int32_t& X, int32_t& Y)>;

}  // namespace varnexa
