#pragma once
// The state of TVarnexaView and its private helpers, kept out of its public
// header so that the sources using the view do not depend on them. Only the
// view's own sources include this header.
//
// The state is grouped by concern; each group is a plain struct whose
// defaults are those a new view starts with.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/timers.h"
#include "viewer/user_interaction.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"
#include "viewer/view_hover_toolbar.h"
#include "viewer/view_rulers.h"

namespace varnexa {

class TCustomRichEdit;
class TVXEdit;

struct TVarnexaView::Impl {
  explicit Impl(TVarnexaView& Owner) : owner(&Owner) {}

  // The working image and what the view knows about it beside its layers.
  struct ImageState {
    TVXBitmap* bitmap = nullptr;  // the working image, owned by its layer
    // The current layer is an image layer (the working image is its).
    bool bitmapValid = false;
    bool imageSet = false;
    bool modified = false;
    bool legacy = false;
    std::unique_ptr<TBitmap> legacyBitmap;
    bool enableAlphaChannel = true;
    bool showLegacyWarning = false;
    // A bitmap of the application's that the view shows instead of its own,
    // and the owner it had before.
    TVXBitmap* external = nullptr;
    TComponent* externalPrevOwner = nullptr;
    // Measuring units per pixel.
    double scaleX = 1.0;
    double scaleY = 1.0;
  };

  // The layer list, the current layer and the layer settings.
  struct LayerState {
    std::vector<std::unique_ptr<TVXLayer>> list;
    int32_t current = 0;
    TVXRectangle rect{0, 0, 1, 1};
    TVXLayerOptions options;
    int32_t editingLayer = -1;
    // The in-place editors: owned by the view (as its components), made on
    // first need; at most one of them exists.
    TVXEdit* plainEditor = nullptr;
    TCustomRichEdit* richEditor = nullptr;
    int32_t caching = 0;
    bool fastOutput = false;
    TVXFastDrawing fastDrawing = vxfDelayed;
    bool cropped = false;
    int32_t minBitmapSize = 2;
    double rotateStep = 45;
    TVXAntialiasMode rotationFilter{};
    bool rotationUseFilterOnPreview = false;
    TResampleFilter mergeFilter = rfLanczos3;
    int32_t curvePoints = 30;
    TVXLayersResizeAspectRatio resizeAspectRatio = vxarALTKey;
    TVXPolylineClosingMode autoClosePolylines = vxcmOnNearFinish;
    bool selectConstrains = true;
    bool drawBox = false;
    TVXRotateMode textRotateMode = vxrmBoth;
    bool pendingChange = false;
    std::unique_ptr<TStringList> defaults;
    TVXGripStyle gripStyle;
    std::unique_ptr<TPen> boxPen;
    bool alternativeRotation = false;
    // Where the next layer without a position goes (see LayersInsertEx).
    int32_t cascadeOffset = 0;
    // The layer the mouse is creating now (-1: none); LayersRect skips it.
    int32_t beingCreated = -1;
  };

  // Zoom factors, the zoom filter and the fitting of the image.
  struct ZoomState {
    double x = 100;
    double y = 100;
    // Zoom / 100 and 100 / zoom per axis.
    double xDiv100 = 1;
    double yDiv100 = 1;
    double hundredDivX = 1;
    double hundredDivY = 1;
    TResampleFilter filter = rfNone;
    TResampleFilter actualFilter = rfNone;
    bool delayFilter = false;
    int32_t delayTime = 4;
    bool tempDisableAutoFit = false;
    bool autoShrink = false;
    bool autoStretch = false;
    TVXHAlign horizAlignment = vxhCenter;
    TVXVAlign vertAlignment = vxvCenter;
  };

  // Where the zoomed canvas lies in the client area and how far it is
  // scrolled (see the geometry notes in the public header).
  struct ScrollState {
    int32_t zzww = 0;
    int32_t zzhh = 0;
    int32_t extX = 0;
    int32_t extY = 0;
    int32_t offX = 0;
    int32_t offY = 0;
    int32_t viewX = 0;
    int32_t viewY = 0;
    int32_t o1x = 0, o1y = 0, o2x = 0, o2y = 0;
    int32_t rx = 0, ry = 0;
    double rxScroll = 1.0;
    double ryScroll = 1.0;
    int32_t lastClientWidth = -1;
    int32_t lastClientHeight = -1;
    double mouseScrollRate = 1.0;
  };

  // The zoom lookup tables: the full tables and the windows into them
  // (copies of the visible part, entry i answering client column
  // OffsetX + i), with what they were last built for.
  struct ZoomTables {
    std::vector<int32_t> gxScr2Bmp, gyScr2Bmp, gxBmp2Scr, gyBmp2Scr;
    std::vector<int32_t> xScr2Bmp, yScr2Bmp;
    int32_t xScr2BmpSize = 0, yScr2BmpSize = 0;
    int32_t xBmp2ScrSize = 0, yBmp2ScrSize = 0;
    int32_t xBmp2ScrStart = 0, yBmp2ScrStart = 0;
    double lastZoomX = -1, lastZoomY = -1;
    int32_t lastRX = -1, lastRY = -1;
    int32_t lastMaxLayerWidth = -1, lastMaxLayerHeight = -1;
  };

  // The paint road: update and paint locks, the back buffer and the caches
  // it is drawn from, and the display settings.
  struct PaintState {
    int32_t lockPaint = 0;
    int32_t updateLocked = 0;
    bool insideUpdate = false;
    bool updateInsideUpdate = false;
    bool blockPaint = false;
    bool fullUpdateRequest = true;
    bool updateBackBuffer = true;
    bool updateInvalidate = true;
    int32_t viewStable = 0;
    int32_t maskCache = -1;
    TRect pendingInvalidateRect{0, 0, 0, 0};
    // The image size the back buffer was last laid out for.
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
    std::unique_ptr<TVXBitmap> backBuffer;
    intptr_t hDrawDib = 0;
    // The DrawDib header: BITMAPINFOHEADER and a two-entry palette.
    struct BitmapInfo256 {
      BITMAPINFOHEADER Header;
      TRGBQuad Colors[2] = {};
    };
    BitmapInfo256 bitmapInfo256;
    HWND oldHandle = nullptr;
    bool needUpdateLiveBackground = true;
    std::unique_ptr<TVXBitmap> liveBackground;
    std::unique_ptr<TVXBitmap> drawPixelBitmap;
    uint8_t* drawPixelPtr = nullptr;
    bool useDrawDibDraw = false;
    TVXDisplayOptions displayOptions;
    TVXDisplayGridKind gridKind = vxdgNone;
    int32_t gridLyr = -1;
    TPoint highlightedPixel{-1, -1};
    TColor highlightedPixelColor = 0xFF;
    TVXSoftCropMode softCrop = vxsfNone;
    int32_t softCropValue = 60;
  };

  // The selection: its mask and outlines, what the mouse is doing with it,
  // and how it looks.
  struct SelectionState {
    std::unique_ptr<TVXMask> mask;
    std::unique_ptr<TVXVectorizedSelection> vectorized;
    bool selected = false;
    bool polySelecting = false;
    bool lassoSelecting = false;
    bool rectSelecting = false;
    bool circSelecting = false;
    bool resizing = false;
    int32_t moving = -1;
    bool rectMoving = false;
    int32_t startingPolyCount = 0;
    int32_t aniCounter = 0;
    // Outline timer ticks until a changed selection is shown stable.
    int32_t stable = 0;
    int32_t delayAniTicks = 2;
    // Set while a drag scrolls the view; the outline is not drawn meanwhile.
    bool mouseMoveScrolling = false;
    // The client rectangle of the last drawn rectangle outline.
    TRect clientRect{0, 0, 0, 0};
    TVXGripStyle gripStyle;
    bool extendedGrips = true;
    TVXChromaKeyOptions chromaKeyOptions;
    std::vector<std::unique_ptr<TMemoryStream>> saved;
    TVXSelectionOptions options;
    TVXSelectionBase base = vxsbClientArea;
    // The application's SelectionBase while the mouse handling works in
    // client coordinates.
    TVXSelectionBase baseSaved = vxsbClientArea;
    bool visible = true;
    bool delayDisplay = true;
    TColor color1 = 0;
    TColor color2 = 0xFFFFFF;
    int32_t absWidth = 100;
    int32_t absHeight = 100;
    int32_t gridWidth = 1;
    int32_t gridHeight = 1;
    int32_t magicWandSize = 1;
    int32_t magicWandTolerance = 15;
    TVXMagicWandMode magicWandMode = vxwInclusive;
    bool magicWandMaxFilter = false;
    int32_t markOuterAlpha = -1;
    TColor markOuterColor = 0xFFFFFF;
    bool markOuterLive = false;
    int32_t maskDepth = 1;
    int32_t intensity = 1;
    double aspectRatio = -1.0;
  };

  // The rulers along the edges (created by the constructor, freed by the
  // destructor).
  std::unique_ptr<TVXViewRulerParams> rulerParams;

  // The transition engine (made on first use) and the run being started.
  struct TransitionState {
    std::unique_ptr<TVXTransitionEffects> engine;
    // The effect of the run being started; vxttNone otherwise.
    TVXTransitionType effect = vxttNone;
    int32_t duration = 0;
  };
  TransitionState transition;
  // The engine, made with the view as its owner when missing.
  TVXTransitionEffects& transitionEngine();
  // What the view shows now (background and gadgets included) painted into
  // Picture at Picture's size.
  void paintIntoTransitionPicture(TBitmap& Picture);
  // Rect cropped, centred, to the client's proportions within the image
  // (kept as it is while the view is empty).
  TRect fitTransitionRect(const TRect& Rect);

  // Pen input (varnexa_view_pen.cpp) and touch gestures
  // (varnexa_view_touch.cpp).
  struct InputState {
    bool penContact = false;
    int32_t penLastX = 0;
    int32_t penLastY = 0;
    int32_t penLastPressure = 0;
    std::unique_ptr<TVXViewerGestures> gestures;
    // Taken at a gesture's begin message.
    int32_t gestureStartDistance = 0;
    double gestureStartZoom = 0;
    int32_t gestureStartX = 0;
    int32_t gestureStartY = 0;
    int32_t gestureStartViewX = 0;
    int32_t gestureStartViewY = 0;
    int32_t gestureStartLayerX = 0;
    int32_t gestureStartLayerY = 0;
    double gestureStartLayerRotate = 0;
  } input;
  void handlePointerUpdate(TMessage& Message);
  void handleGestureNotify(TMessage& Message);
  void handleGesture(TMessage& Message);
  // The view's own handling of one gesture; Result 0 when it acted.
  void applyGesture(TMessage& Message, const GESTUREINFO& Info);
  // CM_WANTSPECIALKEY: OnSpecialKey, then the arrows.
  void handleWantSpecialKey(TMessage& Message);

  // The hover toolbar and the context menu (varnexa_view_toolbar.cpp).
  struct MenuState {
    TVXViewModes autoToolbars;
    TVXViewModes popupMenus;
    std::unique_ptr<IVXViewHoverToolbar> toolbar;
    std::unique_ptr<TPopupMenu> contextMenu;
    // The components (the menu's actions) the filling of contextMenu gave
    // the view; freed with the menu at the next request.
    std::vector<TComponent*> contextMenuComponents;
  } menus;

  // Mouse and keyboard interaction: the tools, the rulers, the cursors and
  // the interaction hint.
  struct ToolState {
    TRulerDirs showRulers;
    std::vector<std::unique_ptr<TVXUserInteraction>> userInteractions;
    TVXMouseInteractGeneral mouseInteractGeneral;
    TVXMouseInteractLayers mouseInteractLayers;
    TVXShiftLock shiftKeyLock;
    bool enableShiftKey = true;
    bool keyboardShortcuts = true;
    bool enableInteractionHints = true;
    std::string hint;
    int32_t hintX = 0;
    int32_t hintY = 0;
    std::string hintMinText;
    bool hintCenter = false;
    bool autoCursors = false;
    bool firstCursor = true;
    TCursor baseCursor = 1785;
    TCursor savedScreenCursor = -1;
    TVXCursorShape zoneCursor = vxcsDefault;
    int32_t zoneCursorWidth = 50;
    int32_t zoneCursorHeight = 50;
    TVXCursorShape currentZoneCursor = vxcsDefault;
    int32_t currentZoneCursorWidth = 50;
    int32_t currentZoneCursorHeight = 50;
    TRect zoneCursorRect{0, 0, 0, 0};
  };

  // What the mouse is doing (client pixels unless said otherwise).
  struct MouseState {
    int32_t downX = 0, downY = 0;      // the press
    int32_t hsx0 = 0, hsy0 = 0;        // the press clamped into the image area
    int32_t hsx1 = 0, hsy1 = 0;        // the press clamped, later the last move
    int32_t mmoveX = 0, mmoveY = 0;
    int32_t predX = 0, predY = 0;
    int32_t predLX = 0, predLY = 0;    // the last move, unclamped
    int32_t hsvx1 = 0, hsvy1 = 0;      // ViewX and ViewY at the press
    int32_t lastMoveX = -1, lastMoveY = -1;
    // The buttons held since their press (the capture), and whether the
    // mouse moved since the last press.
    bool leftHeld = false;
    bool rightHeld = false;
    bool moved = false;
    int32_t movingLayer = -1;
    bool layerMoved = false;
    int32_t rotatingLayer = -1;
    bool rotatingLayerAlternate = false;
    // The grip of a layer being resized, the layer, its client box at the
    // press and its height / width at the first move.
    TVXGrip layerResizing = vxNone;
    int32_t resizingLayer = -1;
    TRect lyrResizingClientAreaBox{0, 0, 0, 0};
    double layersResizingAR = 1;
    // A rotation: the angle offset (degrees) and the rotation centre on
    // screen; the layer whose rotation centre is dragged.
    double rotatingLayerOffset = 0;
    TPoint rotatingLayerCenter{0, 0};
    int32_t movingRotationCenter = -1;
    bool movResRotStarted = false;
    bool dragSelectingLayers = false;
    // The selection changed during this press (OnSelectionChange at the release).
    bool selectionChanged = false;
    // miSelectZoom saved the selection at its press.
    bool zoomSelectSaved = false;
    // The mode pair in use before the colour picker.
    TVXMouseInteractGeneral prevGeneral;
    TVXMouseInteractLayers prevLayers;
  };

  // Frame playback, the selection outline's timer, the smooth scroll and
  // zoom animations and the delayed frames shown elsewhere.
  struct TimerState {
    bool playing = false;
    bool playLoop = true;
    double playSpeed = 1.0;
    uintptr_t playTimer = 0;
    uint32_t playInterval = 0;
    std::unique_ptr<TTimer> animPoly;
    int32_t delayTimer = -20;
    int32_t smoothScrollValue = 8;
    int32_t smoothScrollTargetX = 0;
    int32_t smoothScrollTargetY = 0;
    std::unique_ptr<TTimer> smoothScroll;
    int32_t smoothZoomValue = 8;
    double smoothZoomTarget = 0;
    int32_t smoothZoomCenterX = -1;
    int32_t smoothZoomCenterY = -1;
    std::unique_ptr<TTimer> smoothZoom;
    std::vector<std::unique_ptr<TVXPostFramesTarget>> postFrames;
  };

  // The view's links to other objects: the input/output and processing
  // components with the events copied into them, and the navigator.
  struct LinkState {
    // Owned: created with the view as component owner, freed by the
    // destructor.
    TVarnexaIO* io = nullptr;
    TVarnexaProc* proc = nullptr;
    TVXProgressEvent onProgress;
    TVXSaveUndoEvent onSaveUndo;
    UndoRedoHook onUndoRedo;
    TNotifyEvent onFinishWork;
    TVXAcquireBitmapEvent onAcquireBitmap;
    TVXPrintPageEvent onPrintPage;
    bool asyncLoading = false;
    // The view's first window was made: a later one is a re-created window.
    bool windowMade = false;
    std::shared_ptr<bool> aliveToken = std::make_shared<bool>(true);
    TVarnexaView* navigator = nullptr;
    bool isNavigator = false;
    TVXNavigatorOptions navigatorOptions;
    TVarnexaView* navigatorSource = nullptr;
    std::unique_ptr<TVXBitmap> navigatorBackBuffer;
    // The navigator's frame (the attached view's visible area) in bitmap
    // pixels; Paint draws it in a navigator.
    TRect navigatorFrame{0, 0, 0, 0};
    bool navigatorBusy = false;
    // The navigator-to-be's destruction unlinks it (see SetNavigator).
    std::unique_ptr<TComponent> navigatorWatch;
    // Whether SetNavigator installed the wheel handler on the navigator.
    bool navigatorWheelInstalled = false;
  };

  // The view's private work; owner is the view, for its public interface.

  // Image-area size (client area less the rulers, fallbacks as in GetClientWidth).
  int32_t imageAreaWidth();
  int32_t imageAreaHeight();

  // ---- construction helpers ----
  void createOwnBitmapAndLayer();
  // ---- the in-place text editor ----
  TVXEdit* preparePlainEditor();
  TCustomRichEdit* prepareRichEditor();
  // The editor that exists: the rich one, else the plain one (or none).
  TWinControl* activeEditor() const noexcept;
  void textEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void textEditorChange(TObject* Sender);
  void textEditorClick(TObject* Sender);
  // Makes Index current as it stands (no selectable search, no selection
  // change) and re-derives the working bitmap from it.
  void adoptCurrentLayer(int32_t Index);
  // The automatic undo of layer edits: AutoUndo and loAutoUndoChangesByCode.
  bool layersAutoUndo();
  void saveLayersUndo(TMsgLanguageWords Word, TVXUndoSource Source, int32_t Operation);
  // The boxes and grips of the layers (the gadget phase of painting).
  void paintLayerGadgets(TVXBitmap* ABitmap);
  // Copies the layer stack and the merge settings into Target.
  void copyLayersInto(TVarnexaView& Target);
  // A merge replaces the image the navigator shows: the link is taken down
  // for its duration and put back with the navigator's options after it.
  struct DetachedNavigator {
    TVarnexaView* navigator = nullptr;
    TVXNavigatorOptions options;
  };
  DetachedNavigator detachNavigator();
  void reattachNavigator(const DetachedNavigator& Detached);
  // The work of LayersMerge(Layer1, Layer2, ...) after its undo step.
  void mergePair(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer);

  // ---- selection helpers (varnexa_view_selection*.cpp) ----
  // The image size W x H the selection is clamped to.
  int32_t selImageWidth();
  int32_t selImageHeight();
  // Client to bitmap coordinates through the current layer when the
  // selection base is the client area.
  TPoint selToBitmap(int32_t x, int32_t y);
  void selRectToBitmap(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
  void fitMaskToImage();
  // Starts an outline for Op (Replace clears outlines and mask first).
  void startOutline(TVXSelOp Op);
  // Prepares the mask for a content selection and returns the value to
  // write (0 for Subtract).
  int32_t startContentSelection(TVXSelOp Op);
  // The end of a content selection: Selected follows the mask, repaint.
  void finishContentSelection();
  void addClampedPoint(int32_t x, int32_t y);
  void buildRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op, bool KeepAspect, bool ShiftInside);
  void addEllipseOutline(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t n);
  void repaintSelection();
  // The selection's bounding box in client pixels (bitmap box end exclusive).
  TRect selectionClientBox();
  // The image-layer test of the operations on selected pixels.
  void requireImageLayer();
  void drawVectorOutline(TCanvas* Canvas);
  // The paint road's parts of the selection: the outline rasterised live
  // for the shading while it is drawn, the filled or marked-outer overlay
  // on the back buffer, and the rubber band of a polygon being drawn.
  void markOuterLive();
  void paintSelectionOverlay(TVXBitmap* ABitmap);
  void drawPolygonRubberBand(TCanvas* Canvas);
  void drawSelectionGrips(TCanvas* Canvas);

  // ---- geometry helpers (varnexa_view_geometry.cpp) ----
  void updateScrollBars();
  void setScrollBarsPositions();
  void setViewXYClamped(int32_t x, int32_t y, bool notifyChanging);

  // ---- zoom helpers (varnexa_view_zoom.cpp) ----
  void setZoomAxes(double Value, bool X, bool Y);
  double autoFitZoom();
  void applyAutoFit();

  // ---- paint helpers (varnexa_view_paint.cpp) ----
  void paintBackground(TVXBitmap* ABitmap, const TRect* UpdRect, bool LayerOpaque);
  void updateLiveBackground();
  void blit(const TRect& rc, int32_t w, int32_t h);
  void drawVersionLine();
  void paintZoneCursorOverlay();
  void handleSizeMessage();
  void handleTimer(uintptr_t Id);
  void handleScrollMessage(TMessage& Message, bool Horizontal);
  void postAfterUpdate();

  // ---- playback ----
  void startPlayTimer();
  void stopPlayTimer();

  // ---- capture messages (view services) ----
  void paintVideoWindow();
  void handleDShowNewFrame(TMessage& Message);
  void handleDShowEvent(TMessage& Message);
  void handleMediaFoundationNotify(TMessage& Message);

  void navigatorMoved();
  void navigatorWheel(int32_t WheelDelta, TPoint MousePos, bool& Handled);
  void smoothScrollStep();
  void ensureOutlineTimer();
  void smoothZoomStep();
  void stopSmoothZoom();

  // ---- mouse and keyboard (varnexa_view_mouse.cpp, varnexa_view_keys.cpp) ----
  // The dispatch to the enabled tools, in list order; the exclusive ones
  // stop at the first tool that takes the event.
  bool toolsMouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void toolsMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool toolsMouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured);
  void toolsMouseMove(TShiftState Shift, int32_t X, int32_t Y, bool Captured);
  bool toolsMouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void toolsMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool toolsDoubleClickExclusive();
  // A held modifier or its lock.
  bool shiftLike(TShiftState Shift) const noexcept;
  bool ctrlLike(TShiftState Shift) const noexcept;
  bool altLike(TShiftState Shift) const noexcept;
  // Selection events, each seeing the application's own SelectionBase.
  void fireSelectionEvent(const TNotifyEvent& Event);
  // The selection being drawn, resized or moved follows the mouse.
  void dragSelection(TShiftState Shift, int32_t X, int32_t Y);
  // Scrolls while a drag is outside the image area.
  void scrollWhileDragging(int32_t X, int32_t Y);
  void moveLayersStep(int32_t X, int32_t Y);
  void resizeLayersStep(TShiftState Shift, int32_t X, int32_t Y);
  // Offers a resized layer's bounds to OnLayerMoveSize and sets them (the
  // layer records its new ratio unless Keep).
  enum class ResizedBounds : uint8_t { Done, ListShrank, ViewFreed };
  ResizedBounds applyResizedBounds(int32_t Index, double X, double Y, double W, double H, bool Keep);
  // The resize step of an image layer drawn rotated: the mouse delta in the
  // layer's own frame, the grips' roles turned with the layer, the corner
  // opposite the grip kept where it is drawn.
  void resizeRotatedImageLayer(int32_t Index, TVXGrip Grip, bool Keep, int32_t X, int32_t Y);
  void rotateLayersStep(TShiftState Shift, int32_t X, int32_t Y);
  void rotationCenterStep(int32_t X, int32_t Y);
  // Starts a rotation or a rotation-centre drag of the current layer when
  // the press is on its rotation grip or centre (or near enough to a grip
  // without the rotation grip); true when one started.
  bool startLayerRotation(int32_t X, int32_t Y);
  // The press at (X, Y), with GripThere the current layer's grip under it,
  // would rotate the current layer.
  bool layerRotationArea(int32_t X, int32_t Y, TVXGrip GripThere);
  TPoint rotationCentreOnScreen(int32_t Index);
  void hoverCursors(TShiftState Shift, int32_t X, int32_t Y);
  int32_t clampToImageX(int32_t X);
  // The rubber band of a layer drag-selection: from the press (moved with
  // the scrolling since) to the last mouse position, in client pixels.
  TRect layerSelectionBand() const;
  // Inserts a copy of layer Index above it for a Ctrl-drag (an undo step
  // first when the user's layer changes are undone automatically); the
  // copy's index, or Index when no copy could be made.
  int32_t copyLayerForMove(int32_t Index);
  int32_t clampToImageY(int32_t Y);

  // Helpers over the state alone.

  // Zoom / 100 and 100 / zoom follow the zoom factors.
  void recalcZoomFactors();
  // Snaps a zoomed-canvas coordinate to the start of the screen pixel run
  // of the bitmap pixel under it.
  int32_t snapX(int32_t v) const;
  int32_t snapY(int32_t v) const;
  // The DrawDib header for the back buffer as it is now.
  void fillBitmapInfoHeader();
  // Frees and removes one layer (no notification, no current-layer update).
  void eraseLayer(int32_t Index);
  // A selection shape is being drawn by the mouse.
  bool selectionInProgress() const noexcept;
  // The outlines show grips that resize them.
  bool gripsExist();
  // Side 0..3: X1, Y1, X2, Y2 of the selection's box (see SelX1).
  int32_t selBoxSide(int32_t Side);
  void showOutline();

  TVarnexaView* const owner;
  ImageState image;
  LayerState layers;
  ZoomState zoom;
  ScrollState scroll;
  ZoomTables tables;
  PaintState paint;
  SelectionState sel;
  ToolState tools;
  MouseState mouse;
  TimerState timers;
  LinkState links;
};

}  // namespace varnexa
