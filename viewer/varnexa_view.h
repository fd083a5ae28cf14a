#pragma once
// TVarnexaView: the windowed control that shows one image, with layers above
// it, at any zoom, scrolled inside its client area.
//
// Geometry in brief (all in client pixels unless said otherwise): the layers
// canvas (X0, Y0, W0, H0 in bitmap pixels, LayersCanvasRect) is zoomed to
// ZZWW x ZZHH; the image area W x H is the client area less the rulers; the
// image starts at OffsetX/OffsetY and shows ExtentX x ExtentY of the zoomed
// canvas, scrolled by ViewX/ViewY. Per axis a screen-to-bitmap and a
// bitmap-to-screen table answer conversions inside the drawn area exactly.
//
// Sources: varnexa_view.cpp (construction, components, life cycle,
// playback), varnexa_view_geometry.cpp, varnexa_view_zoom.cpp,
// varnexa_view_paint.cpp, varnexa_view_layers.cpp, and the view services in
// varnexa_view_services.cpp.

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/word_ids.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "layers/layer_viewer.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/pointer_input.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"
#include "procfront/transition_engine.h"
#include "viewer/button_tool.h"
#include "viewer/layer_create_tool.h"
#include "viewer/user_interaction.h"
#include "viewer/varnexa_view_types.h"
#include "viewer/vectorized_selection.h"
#include "viewer/view_gestures.h"
#include "viewer/vx_view.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TPen;
class TTimer;
class TVarnexaView;
class TForm;
class TVXEdit;
class TVXImageLayer;
class TVXFillToolInteraction;
class TPopupMenu;
class TVarnexaViewHoverToolbar;
class TVXViewRulerParams;

// A view that shows another view's image some milliseconds late (delayed
// frames): it keeps a ring of copies of the source's image and pushes the
// oldest one into the target at each tick.
class VARNEXA_API TVXPostFramesTarget {
public:
  TVXPostFramesTarget(TVarnexaView* Source, TVarnexaView* Target, int32_t Delay, int32_t Interval);
  ~TVXPostFramesTarget();
  TVXPostFramesTarget(const TVXPostFramesTarget&) = delete;
  TVXPostFramesTarget& operator=(const TVXPostFramesTarget&) = delete;

  TVarnexaView* Source() const noexcept { return fSource; }
  TVarnexaView* Target() const noexcept { return fTarget; }
  int32_t Delay() const noexcept { return fDelay; }
  int32_t Interval() const noexcept { return fInterval; }

private:
  friend class TVarnexaView;
  TVarnexaView* fSource;
  TVarnexaView* fTarget;
  int32_t fDelay;
  int32_t fInterval;
  // ---- post frames state (the view services' own fields go here)
public:
  // The timer that drives the ticks, and the number of bitmaps in the ring.
  TTimer* Timer() const noexcept { return fTimer.get(); }
  int32_t RingSize() const noexcept { return static_cast<int32_t>(fRing.size()); }

private:
  void tick();

  std::unique_ptr<TTimer> fTimer;
  std::vector<std::unique_ptr<TVXBitmap>> fRing;
  int32_t fElapsed = 0;
  int32_t fReadIndex = 0;
  int32_t fWriteIndex = 0;
  // Told when the target goes away first: the ticks stop and nothing
  // touches it again.
  std::unique_ptr<TComponent> fTargetWatch;
  // Expires with the entry: a tick whose target update ended the delayed
  // frames (an application handler calling EndPostFrames) stops there.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};

// The view's own message that re-arms frame playback from another thread.
inline constexpr uint32_t kMsgRestartPlayback = 8060;

class VARNEXA_API TVarnexaView : public TVXView, public IVXLayerViewer, public IVXIOViewer, public IVXProcViewer {
public:
  explicit TVarnexaView(TComponent* Owner);
  ~TVarnexaView() override;

  // ================= components =================
  // Created on first read, owned by the view and attached to it.
  TVarnexaIO* IO();
  TVarnexaIO* GetIO() override { return IO(); }
  TVarnexaProc* Proc();
  bool IOCreated() const noexcept;
  bool ProcCreated() const noexcept;

  // ================= image =================
  TVXBitmap* GetVXBitmap() override;
  TBitmap* GetBitmap() override;
  TVXBitmap* GetAlphaChannel() override;
  bool GetHasAlphaChannel() override;
  void RemoveAlphaChannel(bool Merge) override;
  // The working image: the current layer's picture when it is an image
  // layer, layer 0's otherwise (the own bitmap while layer 0 is current).
  TVXBitmap* OwnBitmap() const noexcept;
  bool VXBitmapValid() override;

  void Clear();
  void Blank() override;
  void ClearAll();
  void ImageChange(int32_t ChangeSource) override;
  bool IsEmpty() { return GetIsEmpty(); }
  bool IsEmpty2() { return GetIsEmpty2(); }
  virtual bool GetIsEmpty();
  virtual bool GetIsEmpty2();
  bool ImageSet() const noexcept;
  // The view's flag or the working bitmap's.
  bool Modified() const noexcept;
  // Clearing it clears the working bitmap's flag too.
  void SetModified(bool Value) override;

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetBackground(TColor Value) override;
  TColor Background() override { return fBackground; }

  // Legacy-bitmap mode: the working image is kept in a platform bitmap
  // (LegacyBitmap of the processing interface answers it).
  virtual bool GetLegacyBitmap();
  virtual void SetLegacyBitmap(bool Value);

  // ================= geometry =================
  double ZoomX() override;
  double ZoomY() override;
  double Zoom() const noexcept;
  void SetZoom(double Value);
  void SetZoomX(double Value);
  void SetZoomY(double Value);
  virtual void SetZoomNoUpdate(double Value);
  virtual void SetZoomXNoUpdate(double Value);
  virtual void SetZoomYNoUpdate(double Value);
  void ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center);
  void ZoomIn();
  void ZoomOut();
  void ZoomSelection(bool AspectRatio);
  void Fit(bool StretchSmall = true);
  void Stretch();
  void FitToWidth();
  void FitToHeight();
  double GetIdealZoom();
  void GetIdealZoom(double& x, double& y);
  bool AutoFit() const noexcept;
  void SetAutoFit(bool Value);
  bool AutoShrink() const noexcept;
  void SetAutoShrink(bool Value);
  bool AutoStretch() const noexcept;
  void SetAutoStretch(bool Value);
  TVXHAlign ImageHorizAlignment() const noexcept;
  void SetImageHorizAlignment(TVXHAlign Value);
  TVXVAlign ImageVertAlignment() const noexcept;
  void SetImageVertAlignment(TVXVAlign Value);
  bool Center() const noexcept;
  void SetCenter(bool Value);
  TResampleFilter ZoomFilter() const noexcept;
  void SetZoomFilter(TResampleFilter Value);
  TResampleFilter ActualZoomFilter() const noexcept;
  bool DelayZoomFilter() const noexcept;
  void SetDelayZoomFilter(bool Value);
  int32_t DelayZoomTime() const noexcept;
  void SetDelayZoomTime(int32_t Value) noexcept;

  int32_t OffsetX() const noexcept;
  int32_t OffsetY() const noexcept;
  int32_t ExtentX() const noexcept;
  int32_t ExtentY() const noexcept;
  int32_t ViewX() const noexcept;
  int32_t ViewY() const noexcept;
  void SetViewX(int32_t Value);
  void SetViewY(int32_t Value);
  void SetViewXY(int32_t x, int32_t y);
  void GetMaxViewXY(int32_t& mx, int32_t& my);
  void GetMinViewXY(int32_t& mx, int32_t& my);
  bool DoHorizScroll(TVXScrollCommand Command, int32_t Position);
  bool DoVertScroll(TVXScrollCommand Command, int32_t Position);
  void CalcEdges(int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge, int32_t& BottomEdge, bool NoVertSB,
                 bool NoHorizSB);
  int32_t IdealComponentWidth();
  int32_t IdealComponentHeight();
  int32_t IdealImageWidth();
  int32_t IdealImageHeight();

  // Client (drawing-area) size: see GetClientWidth.
  virtual int32_t GetClientWidth();
  virtual int32_t GetClientHeight();
  bool HasParentWindow() override;

  int32_t XScr2Bmp(int32_t x) override { return XScr2Bmp(x, false); }
  int32_t YScr2Bmp(int32_t y) override { return YScr2Bmp(y, false); }
  int32_t XBmp2Scr(int32_t x) override { return XBmp2Scr(x, false); }
  int32_t YBmp2Scr(int32_t y) override { return YBmp2Scr(y, false); }
  int32_t XScr2Bmp(int32_t x, bool CurrentLayer) override;
  int32_t YScr2Bmp(int32_t y, bool CurrentLayer) override;
  int32_t XBmp2Scr(int32_t x, bool CurrentLayer) override;
  int32_t YBmp2Scr(int32_t y, bool CurrentLayer) override;
  void GetRenderRectangles(int32_t& xDst, int32_t& yDst, int32_t& dxDst, int32_t& dyDst, int32_t& xSrc,
                           int32_t& ySrc, int32_t& dxSrc, int32_t& dySrc);
  virtual void UpdateZoomTables();
  virtual void CalcViewRectangles();
  virtual void CalcExtents();
  int32_t AlignToPixelX(int32_t x);
  int32_t AlignToPixelY(int32_t y);
  // The zoom tables as built (for inspection): screen-to-bitmap and
  // bitmap-to-screen per axis.
  const std::vector<int32_t>& ZoomTableScr2BmpX() const noexcept;
  const std::vector<int32_t>& ZoomTableBmp2ScrX() const noexcept;
  const std::vector<int32_t>& ZoomTableScr2BmpY() const noexcept;
  const std::vector<int32_t>& ZoomTableBmp2ScrY() const noexcept;

  void DoMouseWheelScroll(int32_t Direction, int32_t X, int32_t Y) override;
  double MouseScrollRate() const noexcept;
  void SetMouseScrollRate(double Value) noexcept;

  // ================= update and paint =================
  void Update() override;
  void UpdateNoPaint();
  void LockUpdate() override;
  void UnlockUpdate() override;
  void UnlockUpdateEx();
  int32_t LockUpdateCount() const noexcept;
  void LockPaint() override;
  int32_t UnlockPaint() override;
  int32_t NPUnlockPaint() override;
  int32_t LockPaintCount() const noexcept;
  void PaintRect(const TRect& rc);
  virtual void PaintToEx(TVXBitmap* ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets);
  virtual void AfterLayerPaint(int32_t Index, TVXBitmap* ABitmap, const TRect* UpdRect);
  void DrawTo(TCanvas* ACanvas);
  TVXBitmap* BackBuffer() const noexcept;
  void AddToPendingInvalidateRect(const TRect& rclip, bool Reset);
  void InvalidatePendingRect();
  TRect PendingInvalidateRect() const noexcept;
  void UpdateRect(const TRect& rclip, bool UpdateNow) override;
  void RepaintRulers();
  // The back buffer must be rendered again by the next paint.
  void SetUpdateBackBuffer() noexcept;
  void SetViewStable(bool Value);
  bool UseDrawDibDraw() const noexcept;
  void SetUseDrawDibDraw(bool Value) noexcept;

  TVXDisplayOptions DisplayOptions() const noexcept;
  void SetDisplayOptions(TVXDisplayOptions Value) noexcept;
  TVXDisplayGridKind DisplayGridKind() const noexcept;
  void SetDisplayGridKind(TVXDisplayGridKind Value);
  // The grid kind in force: vxdgAuto resolved by zoom and rulers.
  TVXDisplayGridKind EffectiveDisplayGridKind();
  int32_t DisplayGridLyr() const noexcept;
  void SetDisplayGridLyr(int32_t Value);

  // ================= layers =================
  // The layer list: layer 0 is always an image layer (the background); a
  // mask stands directly above the layer it masks. Sources:
  // varnexa_view_layers.cpp (list, current layer, selection, notifications),
  // varnexa_view_layer_edit.cpp (insert, remove, arrange, properties,
  // conversion), varnexa_view_layer_merge.cpp, varnexa_view_layer_grips.cpp
  // (hit tests, grips, boxes), varnexa_view_layer_bake.cpp (baking geometry,
  // cropping the background) and varnexa_view_layer_stream.cpp (the layered
  // container and the layer undo snapshots).
  int32_t LayersCount() override;
  TVXLayer* Layer(int32_t Index) override;
  // EVXException "Invalid layer index: %d" outside the list.
  TVXLayer* GetLayer(int32_t Index);
  TVXLayer* CurrentLayer();
  int32_t LayersCurrent() override;
  void SetLayersCurrent(int32_t Value) override;
  // True when the current layer or the selection flags changed.
  bool SetLayersCurrentEx(int32_t Value, bool bUserAction, bool bDeselectAll, bool DoUpdate);
  TVXLayer* FirstSelectedLayer();
  void LayersSelectMaskOfLayer(int32_t iLayerIndex, bool bSelect, bool bUserAction);
  // Selection of several layers (only with loAllowMultiSelect, except
  // LayersSelectEx and LayersDeselectAll, which also act on the current
  // layer alone).
  void LayersSelectAll(bool bIncludeLocked);
  // The visible (and, with LayersSelectConstrains, selectable) layers whose
  // client box overlaps ScrRect become selected, the others deselected.
  void LayersSelectRange(const TRect& ScrRect);
  // Selects layer Idx (added to the selection with AddToSel), or toggles it
  // off when it is selected and AddToSel is set under multi-selection. Idx
  // kVXLayerPrevious / kVXLayerNext pick the previous / next visible
  // selectable layer. On return Idx is the layer acted on, or -1.
  void LayersSelectEx(int32_t& Idx, bool AddToSel);
  void LayersDeselectAll();
  // Gives the selected layers (or every layer) a new common group index, or
  // takes it away.
  void LayersGroup(bool bSelectedOnly);
  void LayersUngroup(bool bSelectedOnly);
  // Aligns or sizes layers alike: Index -2 the selected layers, -1 all
  // layers, otherwise that one layer. Layer 0 never moves.
  void LayersAlign(TVXAlignLayers Alignment, int32_t Index);
  // Group transforms of every unlocked layer, or of the selected ones only
  // (varnexa_view_layer_group.cpp). LayersRepositionAll adds MoveX / MoveY
  // to the positions, or with Sizing to the sizes; without Sizing the
  // reserved values kVXLayerAlignLeft / Center / Right align each layer with
  // layer 0, or with MaintainRelativePos the layers' bounding rectangle, so
  // that they keep their places relative to one another (with Sizing the
  // reserved values count as 0). LayersRotateAll turns the layers as one
  // image by Value degrees (positive counter-clockwise) about the centre of
  // their bounding rectangle, baking the rotation in with bFixRotations.
  // LayersSizeAll scales the sizes (and with ScalePosition the positions)
  // by the two factors, baking the sizes in with bFixSizes. Each saves an
  // undo step first while the view records layer changes.
  void LayersRepositionAll(int32_t MoveX, int32_t MoveY, bool SelectedOnly, bool Sizing, bool MaintainRelativePos);
  void LayersRotateAll(double Value, bool bSelectedOnly, bool bFixRotations);
  void LayersSizeAll(double HorzSizing, double VertSizing, bool bSelectedOnly, bool bFixSizes, bool ScalePosition);
  int32_t LayersNameToIndex(const std::string& Name, bool MatchCase);
  int32_t IndexOfLayer(const TVXLayer* ALayer) override;
  int32_t MaxLayerWidth();
  int32_t MaxLayerHeight();
  int32_t DefaultLayerWidth();
  int32_t DefaultLayerHeight();
  // The box of the layers (selected only with SelOnly, without layer 0 with
  // ExcludeLayer0) in bitmap pixels.
  TVXRectangle LayersRect(bool SelOnly, bool ExcludeLayer0) override;
  TVXRectangle LayersCanvasRect() const noexcept;
  // Recomputes the layers canvas; true when it changed.
  bool UpdateCanvasRect();
  // Waits for background I/O and hands a bitmap the I/O replaced to the
  // current image layer.
  void SyncCurrentLayerBitmap();
  bool VXBitmapValid(bool ForceImage);
  TStrings* LayerDefaults();
  // Appends an existing layer (the view takes it over) and returns its index.
  int32_t LayersAdd(std::unique_ptr<TVXLayer> ALayer);
  TVXLayerOptions LayerOptions() const noexcept;
  void SetLayerOptions(TVXLayerOptions Value);
  // ---- the in-place text editor and the layer dialogs ----
  // (varnexa_view_layer_text_editor.cpp) A text layer and the label of a
  // line layer are edited in place: an editor lies over the layer (over the
  // label) and its text goes back into the layer when editing ends. A text
  // layer with EnableFormatting gets the pack's rich-text editor (its
  // formatted text going back as RichText), the others a one-line editor.
  // Return accepts and Escape discards while KeyboardShortcuts is on.
  int32_t LayersEditingLayer() override;
  void SetLayersEditingLayer(int32_t Value) noexcept;
  // Nothing unless LayerIdx names a line or text layer.
  void LayersActivateTextEditor(int32_t LayerIdx) override;
  // Ends editing, applying the text when SaveChanges (with an undo step
  // "Edit Layer Text" under the automatic undo of user changes).
  void LayersCancelEditor(bool SaveChanges);
  // The open editor (the rich one when it exists), nullptr when none.
  TWinControl* LayersTextEditor();
  // Lays the editor over the edited layer; after a zoom or scroll change.
  // An edited layer that is gone closes the editor.
  void PositionTextEditor();
  void LayersTextEditorFontChanged(TFont* Font) override;
  // The modal layer property dialog for LayerIdx (outside the list: the
  // current layer); true when changes were applied.
  bool LayersShowPropertiesDialog(int32_t LayerIdx);
  // Inserts a layer of LayerKind at InsertPos (below 0: above the current
  // one) and shows the property dialog for it; a cancelled dialog removes
  // the layer again (and its undo step). PromptForImage is not consulted:
  // the image prompt follows loAutoPromptForImage alone.
  bool LayersNewLayerDialog(TVXLayerKind LayerKind, bool PromptForImage, int32_t InsertPos);
  // Called first for every key pressed in the editor.
  TKeyEvent OnTextEditorKeyDown;
  // After the editor was shown, and after it was hidden.
  using TVXTextEditorEvent = std::function<void(TObject* Sender, int32_t LayerIndex, TWinControl* Editor)>;
  TVXTextEditorEvent OnActivateTextEditor;
  TVXTextEditorEvent OnDeactivateTextEditor;
  bool AutoFixRotationBorders() const noexcept;
  void SetAutoFixRotationBorders(bool Value);
  void SetLayersCaching(int32_t Value);
  void SetLayersFastOutput(bool Value) noexcept;
  TVXFastDrawing LayersFastDrawing() const noexcept;
  void SetLayersFastDrawing(TVXFastDrawing Value) noexcept;
  void SetLayersCropped(bool Value);
  void SetMinBitmapSize(int32_t Value) noexcept;
  void SetLayersRotateStep(double Value) noexcept;
  TVXAntialiasMode LayersRotationFilter() const noexcept;
  void SetLayersRotationFilter(TVXAntialiasMode Value) noexcept;
  bool LayersRotationUseFilterOnPreview() const noexcept;
  void SetLayersRotationUseFilterOnPreview(bool Value) noexcept;
  TResampleFilter LayersMergeFilter() const noexcept;
  void SetLayersMergeFilter(TResampleFilter Value) noexcept;
  int32_t LayersCurvePoints() const noexcept;
  void SetLayersCurvePoints(int32_t Value) noexcept;
  TVXLayersResizeAspectRatio LayersResizeAspectRatio() const noexcept;
  void SetLayersResizeAspectRatio(TVXLayersResizeAspectRatio Value) noexcept;
  TVXPolylineClosingMode LayersAutoClosePolylines() const noexcept;
  void SetLayersAutoClosePolylines(TVXPolylineClosingMode Value) noexcept;
  bool LayersSelectConstrains() const noexcept;
  void SetLayersSelectConstrains(bool Value) noexcept;
  bool LayersDrawBox() const noexcept;
  void SetLayersDrawBox(bool Value);
  void SetLayersTextRotateMode(TVXRotateMode Value) noexcept;
  virtual void DoLayerNotify(int32_t layer, TVXLayerEvent event);
  virtual void DoNewLayer(int32_t LayerIdx, TVXLayerKind LayerKind);

  // ---- adding, removing, arranging, properties, conversion ----
  int32_t LayersInsertEx(int32_t Position, TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                         int32_t Height, TVXBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo,
                         bool AssignDefaults, bool SelLayer);
  int32_t LayersAddEx(TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height,
                      TVXBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo, bool AssignDefaults, bool SelLayer);
  void LayersInsert(int32_t Position, TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  void LayersInsert(int32_t Position, TVXLayerKind Kind, const TRect& Rect);
  void LayersInsert(int32_t Position, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat, int32_t PosX,
                    int32_t PosY);
  void LayersInsert(int32_t Position, TVXBitmap* Bitmap, int32_t PosX, int32_t PosY, bool DoCopy);
  // A new image layer that the I/O component fills from FileName.
  void LayersInsert(int32_t Position, const std::string& FileName, int32_t PosX, int32_t PosY);
  void LayersInsert(int32_t Position, TVXLayer* Layer, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  // A line layer from StartPoint to EndPoint (bitmap pixels).
  void LayersInsert(int32_t Position, const TPoint& StartPoint, const TPoint& EndPoint, TColor LineColor,
                    int32_t LineWidth);
  void LayersInsert(int32_t Position, TVXShape Shape, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  void LayersInsert(int32_t Position, TVXShape Shape, const TRect& Rect, TColor BorderColor, int32_t BorderWidth,
                    TColor FillColor);
  // A text layer sized to its text. FontSize 0, FontColor clNone, an empty
  // FontName or FontStyle keep the layer's own.
  void LayersInsert(int32_t Position, const std::string& Text, int32_t FontSize, TColor FontColor,
                    const std::string& FontName, TFontStyles FontStyle, int32_t PosX, int32_t PosY);
  // A hidden shape layer that masks the layer below it; a missing size or
  // position comes from that layer.
  void LayersInsert(int32_t Position, int32_t StartOpacity, int32_t EndOpacity, TVXLayerGradient MaskGradient,
                    TVXShape MaskShape, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height,
                    bool MaskInverted);
  // The LayersAdd forms cancel the running mouse tool, then insert on top.
  int32_t LayersAdd(TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  int32_t LayersAdd(const TPoint& StartPoint, const TPoint& EndPoint, TColor LineColor, int32_t LineWidth);
  int32_t LayersAdd(TVXShape Shape, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  int32_t LayersAdd(TVXShape Shape, const TRect& Rect, TColor BorderColor, int32_t BorderWidth, TColor FillColor);
  int32_t LayersAdd(const std::string& Text, int32_t FontSize, TColor FontColor, const std::string& FontName,
                    TFontStyles FontStyle, int32_t PosX, int32_t PosY);
  // The mask lands directly above the topmost image layer.
  int32_t LayersAdd(int32_t StartOpacity, int32_t EndOpacity, TVXLayerGradient MaskGradient, TVXShape MaskShape,
                    int32_t PosX, int32_t PosY, int32_t Width, int32_t Height, bool MaskInverted);
  int32_t LayersAdd(TVXLayerKind Kind, const TRect& Rect);
  int32_t LayersAdd(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat, int32_t PosX, int32_t PosY);
  int32_t LayersAdd(TVXBitmap* Bitmap, int32_t PosX, int32_t PosY, bool DoCopy);
  int32_t LayersAdd(const std::string& FileName, int32_t PosX, int32_t PosY);
  int32_t LayersAdd(TVXLayer* Layer, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
  virtual void LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps = false);
  void LayersClear(bool ClearLayer0 = false);
  void LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps);
  void LayersMove(int32_t CurIndex, int32_t NewIndex);
  void LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SaveUndo, bool CallLayerNotify,
                       bool SwapBackgroundProps);
  void LayersSetProperties(int32_t LayerIndex, const std::string& PropName, const std::string& Value);
  void LayersSetProperties(int32_t LayerIndex, TStrings* Props);
  void LayersSetPropertiesEx(int32_t LayerIndex, TStrings* Props, const std::string& PropName,
                             const std::string& Value, bool SaveUndo, const std::string& UndoMsg);
  void LayersConvertToImageLayers(int32_t LayerIdx, double QualityFactor, bool CropAlpha, bool ConvertImages);

  // ---- merging and flattening ----
  void LayersMergeTo(int32_t Layer1, int32_t Layer2, TVXBitmap* Destination);
  void LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer);
  void LayersMerge();
  void LayersMerge(const TVXArrayOfInteger& LayerList);
  void LayersMergeAll(bool AlphaCompositing);
  void LayersDrawTo(TVXBitmap* Destination, bool AdjustBitmap);
  [[nodiscard]] bool LayersSaveMergedTo(TVXBitmap* Destination, bool FastOutput);
  [[nodiscard]] bool LayersSaveMergedTo(const std::string& Filename, bool FastOutput);
  [[nodiscard]] bool LayersSaveMergedTo(TStream* Stream, int32_t FileType, bool FastOutput);

  // ---- hit tests, grips and boxes (client pixels) ----
  int32_t FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectablesOnly);
  void FindLayerPointAt(int32_t X, int32_t Y, int32_t LayerIndex, int32_t& FoundIndex, int32_t& LayerPoint,
                        bool CheckIntraLines, int32_t& LayerPointBeforeLine, bool CheckInsideLayer);
  // coords: ten rectangles (the eight box grips, rotation centre, rotation grip).
  void CalcLayerGripCoords(int32_t LayerIdx, std::array<TRect, 10>& coords);
  TVXGrip FindGripOfCurrentLayer(int32_t x, int32_t y);
  TVXGrip FindGripOfAnySelLayer(int32_t x, int32_t y, int32_t& LayerIndex, bool InclPointLayers);
  TVXGrip DistToGripOfCurrentLayer(int32_t x, int32_t y, double& Distance);
  double DistToGripOfLayer(int32_t lyr, int32_t x, int32_t y, TVXGrip& Grip);
  const TVXGripStyle& LayersGripStyle() const noexcept;
  void SetLayersGripStyle(const TVXGripStyle& Value) noexcept;
  void SetLayersBoxStyle(TPenStyle PenStyle, TPenMode PenMode, int32_t PenWidth, TColor PenColor);
  TPen* LayerBoxPen() const noexcept;
  void DrawLayerBox(TCanvas* ACanvas, int32_t idx);
  void DrawLayerPoints(TCanvas* ACanvas, int32_t idx);
  void DrawLayerGrips(TVXBitmap* ABitmap, int32_t idx);
  void DrawLayerRotationGrip(TVXBitmap* ABitmap, int32_t idx);
  void DrawLayerRotationCenter(TVXBitmap* ABitmap, int32_t idx);
  void DrawLayerOuter(TVXBitmap* ABitmap, int32_t idx);
  // Whether the user's rotation reads the alternative rotation value.
  bool AlternativeRotation() const noexcept;
  void SetAlternativeRotation(bool Value) noexcept;

  // ---- baking geometry ----
  void LayersFixSizes(int32_t layer);
  void LayersFixBorders(int32_t layer);
  void LayersFixRotations(int32_t layer);
  void LayersCropBackground(bool SelectedOnly, int32_t FillAlpha, bool AllowReduce, bool AllowEnlarge);

  // ---- layered container ----
  void LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly, bool ExcludeLayer0,
                          bool ExcludeImageLayers, bool SaveThumbnail, const TVXProgressEvent& ProgressEvent);
  [[nodiscard]] bool LayersLoadFromStream(TStream* Stream, bool Append, const TVXProgressEvent& ProgressEvent);
  void LayersSaveToFile(const std::string& FileName, int32_t CompressionFormat);
  [[nodiscard]] bool LayersLoadFromFile(const std::string& FileName, bool Append);
  // Imports the objects of a vector-object file (25), a vector advanced
  // file (27), a DXF drawing (9001, from a file only) or of any image file
  // the front end reads, as layers, through a temporary vector viewer: from
  // Stream when given, else from FileName. FileFormat 0 finds the type (a
  // ".dxf" name, else the content). Unless Append, the view is cleared first
  // and takes the temporary viewer's image. The number of layers the
  // objects became, or -1 when the type is unknown or nothing was loaded.
  int32_t LayersImport(const std::string& FileName, TStream* Stream, int32_t FileFormat, bool Append);

  // IVXLayerViewer: drawing settings and notifications.
  int32_t LayersCaching() override;
  bool LayersFastOutput() override;
  bool LayersFastDrawingActive() override;
  bool EnableAlphaChannel() override;
  void SetEnableAlphaChannel(bool Value);
  bool LayersCropped() override;
  int32_t MinBitmapSize() override;
  double LayersRotateStep() override;
  TVXRotateMode LayersTextRotateMode() override;
  bool AllowMultiSelect() override;
  bool ResizeOnRotate() override;
  bool AutoUndoChangesByCode() override;
  bool ProcAutoUndo() override;
  void SetLayersPendingChange() override;
  // Forgets a layer change waiting for the next Update, for a caller that
  // has just told it (ImageChange(3)) itself.
  void ClearLayersPendingChange() noexcept;
  void CallBitmapChangeEvents(TVXChangeType Change) override { TVXView::CallBitmapChangeEvents(Change); }
  void DoLayerSelectionChange(TVXLayer* ALayer) override;
  void DoBeforeDrawLayer(TVXBitmap* Dest, int32_t LayerIndex) override;
  bool HasBeforeDrawLayerHandler() override { return static_cast<bool>(OnBeforeDrawLayer); }
  TIOParams* IOParams() override;
  TVXBitmap* CurrentImageBitmap() override;
  [[nodiscard]] bool LoadImageFromStream(TStream* Stream, int32_t FileFormat, bool NativePixelFormat) override;
  // Moves a layer (LayersArrangeEx with the automatic undo, no notification).
  void LayersArrange(int32_t Index, int32_t NewIndex) override;
  void LayersSelectByGroupIndex(int32_t iGroupIndex, bool bSelect, bool bUserAction) override;
  void LayersConvertLayersEx(int32_t LayerIndex, TVXLayerKind Kind, double QualityFactor, bool CropAlpha,
                             bool ConvertImages, bool DoSaveUndo) override;

  // ================= IVXIOViewer =================
  TComponent* ViewerComponent() override { return this; }
  bool IsVarnexaView() override { return true; }
  bool IsVectorView() override { return false; }
  bool IsMultiView() override { return false; }
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) override {
    return TVXView::RegisterBitmapChangeEvent(std::move(Event));
  }
  void RemoveBitmapChangeEvent(intptr_t Handle) override { TVXView::RemoveBitmapChangeEvent(Handle); }
  bool AsyncLoading() override;
  bool IsPlaying() override;
  void SetAsyncLoading(bool Value);
  void WaitForImageReady() override;
  void UpdateFromIO() override;
  void ImageLoaded(TObject* Sender) override;
  void UpdateDpi() override {}
  bool HandleAllocated() override { return TWinControl::HandleAllocated(); }
  void HandleNeeded() override { TWinControl::HandleNeeded(); }
  HWND WindowHandle() override { return Handle(); }
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override;
  void TakeLoadedLayers(std::vector<std::unique_ptr<TVXLayer>>& Layers, bool Replace) override;
  bool LayersForSaving(std::vector<TVXLayer*>& Layers, TVXBitmap& Merged) override;

  // ================= IVXProcViewer =================
  void WaitBackgroundLoading() override { WaitForImageReady(); }
  TBitmap* LegacyBitmap() override;
  void SetLegacyBitmapMode(bool Value) override { SetLegacyBitmap(Value); }
  bool LayerHasBitmap() override;
  intptr_t RegisterBitmapChange(TVXViewChangeEvent Event) override;
  void UnregisterBitmapChange(intptr_t Handle) override { TVXView::RemoveBitmapChangeEvent(Handle); }
  bool HasSelection() override;
  TVXMask* SelectionMask() override;
  const TPoint* PolySelection(int32_t& Count) override;
  void ImageEdited() override;
  void ImageChanged(int32_t ChangeSource) override { ImageChange(ChangeSource); }
  TVXBitmap* LayerBitmap(int32_t Index) override;
  void SaveLayerRecord(int32_t Index, TStream* Stream, bool WithPixels) override;
  [[nodiscard]] bool ReadLayerRecordHeader(TStream* Stream, int64_t& Length, int32_t& UniqueID) override;
  int32_t FindLayerByUniqueID(int32_t UniqueID) override;
  void LoadLayerRecord(int32_t Index, TStream* Stream) override;
  void LayersSaveAll(TStream* Stream) override;
  void LayersLoadAll(TStream* Stream) override;
  void UpdateView() override { Update(); }
  double ViewZoom() override { return Zoom(); }
  void SaveObjectsToStream(TStream* Stream) override;
  void LoadObjectsFromStream(TStream* Stream) override;
  void SaveAllToStream(TStream* Stream) override;
  void LoadAllFromStream(TStream* Stream) override;
  int32_t LayersSelCount(bool CountBackground) override;
  void LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly, bool ExcludeLayer0,
                          bool ExcludeImageLayers, bool SaveThumbnail) override;
  [[nodiscard]] bool LayersLoadFromStream(TStream* Stream, bool Append) override;
  void LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify, bool SwapBackgroundProps,
                      bool UpdateSelection) override;
  int32_t LayersAddImageLayer() override;
  bool LayersAutoUndoChangesByUser() override;
  void SaveLayersUndoCaptioned(const std::string& Caption) override;
  bool LayersSwapBackgroundProps() override;
  void CurrentLayerToBitmap(TVXBitmap* Dest) override;
  TVXSelectionBase SelectionBase() override;
  // The application's value; the saved copy follows it, so that the events
  // (which swap the two) show it. The mouse handling, which works in client
  // coordinates meanwhile, keeps the application's value in the saved copy.
  void SetSelectionBase(TVXSelectionBase Value) noexcept;
  int32_t ParamsDpiX() override;
  int32_t ParamsDpiY() override;

  // ================= selection =================
  // The selection is kept twice: as outlines (VectorizedSelection) while it
  // is built, drawn and edited, and as the mask (SelectionMask, the image's
  // size) that holds the final per-pixel values. Coordinates given to the
  // select calls are client pixels with vxsbClientArea, bitmap pixels with
  // vxsbBitmap. Sources: varnexa_view_selection.cpp (shapes, points,
  // content, editing, queries), varnexa_view_selection_paint.cpp (outline,
  // grips, grid, animation), varnexa_view_selection_stream.cpp (streams,
  // saved selections) and varnexa_view_selection_ops.cpp (operations on the
  // selected pixels).
  bool Selected() const noexcept;
  void Deselect();
  virtual void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op = vxspReplace);
  void SelectEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, TVXSelOp Op = vxspReplace);
  void SelectRoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t RoundWidth,
                       int32_t RoundHeight, TVXSelOp Op = vxspReplace);
  virtual void AddSelPoint(int32_t x, int32_t y);
  // EVXException "Cannot generate selection curve" when the arc's radius is
  // below one pixel.
  void AddSelCurve(int32_t EndX, int32_t EndY, double RadiusMult, int32_t PtCount);
  void AddSelBreak();
  void DelLastSelPoint();
  virtual void EndSelect();
  const TPoint* PolySelPoints() const noexcept;
  int32_t PolySelCount() const noexcept;
  // (0, 0) outside 0..PolySelCount - 1.
  TPoint GetPolySel(int32_t idx) const noexcept;
  // Every pixel whose red, green and blue each lie in [StartColor,
  // EndColor] gets the Op value.
  void SelectColors(TRGB StartColor, TRGB EndColor, TVXSelOp Op);
  void SelectColors(TRGB Color, TVXSelOp Op);
  // Palette images only.
  void SelectColors(int32_t ColorIndex, TVXSelOp Op);
  void SelectNonAlpha(TVXSelOp Op);
  // The magic wand at (x, y): by MagicWandMode the outline of the region of
  // like colours around the point added as a polygon (vxwInclusive), that
  // region written into the mask (vxwExclusive), or every like pixel of the
  // image written into the mask (vxwGlobal); MagicWandTolerance,
  // MagicWandSize and MagicWandMaxFilter as the routines take them. A point
  // outside the image selects nothing.
  void SelectMagicWand(int32_t x, int32_t y, TVXSelOp Op);

  // The chroma-key selection (needs EnableAlphaChannel): with
  // ChromaKeyOptions' key colour, or the guessed backdrop when it is
  // 0x1FFFFFFF, the pixels near the key (mode vxcBackground) or all others
  // (vxcSubject) get the Op value in the mask. The work is recorded as a
  // processing step of Proc ("Remove Chroma-Key"); the image is not changed
  // (another format than vx24RGB is keyed on a converted copy).
  void SelectChromaKey(TVXSelOp Op);
  // Sets the options' key colour to the pixel at (KeyPixelX, KeyPixelY), or
  // to automatic when either is -1, then SelectChromaKey(Op). Nothing for a
  // point outside the image.
  void SelectChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, TVXSelOp Op);

  // After the caller painted into SelectionMask directly.
  void SelectCustom();
  void MoveSelection(int32_t MoveX, int32_t MoveY, bool Sizing = false);
  TVXGrip GetGripAt(int32_t x, int32_t y);
  // The bounding box: the outlines' while a selection is drawn, resized or
  // moved as a rectangle, the mask's otherwise.
  int32_t SelX1();
  int32_t SelY1();
  int32_t SelX2();
  int32_t SelY2();
  TVXRectangle SelectedRect();
  double CalcSelectionArea(TVXUnits Units);
  double CalcSelectionLen(TVXUnits Units);
  TPoint CalcSelectionCentroid();
  TVXSelectionOptions SelectionOptions() const noexcept;
  void SetSelectionOptions(TVXSelectionOptions Value);
  bool VisibleSelection() const noexcept;
  void SetVisibleSelection(bool Value);
  bool DelayDisplaySelection() const noexcept;
  void SetDelayDisplaySelection(bool Value) noexcept;
  // False: the selection is changing (with DelayDisplaySelection its mask
  // outline waits until it has stayed still a few timer ticks); true: it
  // is stable now.
  void SetSelStable(bool Value);
  // False while a changed selection is still settling before it is shown
  // stable (SetSelStable(false) with DelayDisplaySelection).
  bool GetSelStable() const noexcept;
  TColor SelColor1() const noexcept;
  void SetSelColor1(TColor Value) noexcept;
  TColor SelColor2() const noexcept;
  void SetSelColor2(TColor Value) noexcept;
  int32_t SelectionAbsWidth() const noexcept;
  void SetSelectionAbsWidth(int32_t Value) noexcept;
  int32_t SelectionAbsHeight() const noexcept;
  void SetSelectionAbsHeight(int32_t Value) noexcept;
  int32_t SelectionGridWidth() const noexcept;
  void SetSelectionGridWidth(int32_t Value) noexcept;
  int32_t SelectionGridHeight() const noexcept;
  void SetSelectionGridHeight(int32_t Value) noexcept;
  int32_t SelectionGridSize() const noexcept;
  void SetSelectionGridSize(int32_t Value) noexcept;
  // The grid inside a rectangle selection while it is drawn or moved
  // (client pixels).
  virtual void DrawSelectionGrid(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t MagicWandSize() const noexcept;
  void SetMagicWandSize(int32_t Value) noexcept;
  int32_t MagicWandTolerance() const noexcept;
  void SetMagicWandTolerance(int32_t Value) noexcept;
  TVXMagicWandMode MagicWandMode() const noexcept;
  void SetMagicWandMode(TVXMagicWandMode Value) noexcept;
  bool MagicWandMaxFilter() const noexcept;
  void SetMagicWandMaxFilter(bool Value) noexcept;
  TVXChromaKeyOptions* ChromaKeyOptions() noexcept;
  TVXVectorizedSelection* VectorizedSelection() noexcept;
  // The selection's mouse state, as the mouse tools set it.
  bool PolySelecting() const noexcept;
  void SetPolySelecting(bool Value) noexcept;
  // Ends a polygon selection drawn by clicks (the double click's second
  // press): the point of its first click goes, the mask is emptied unless
  // the selection is added to, and the selection is finished.
  void EndPolySelectByDoubleClick(bool AddToSelection);
  // The mouse hit tests: the grip under the mouse (vxNone while adding to
  // the selection) and whether a press there moves the selection (0) or not
  // (-1).
  TVXGrip SelectionGripHit(int32_t x, int32_t y, TShiftState Shift);
  int32_t SelectionMoveHit(int32_t x, int32_t y, TShiftState Shift);
  // Drags Grip to client position (x, y); the grip in force afterwards
  // (flipped when an edge crossed the opposite one).
  TVXGrip ResizeSelectionByGrip(TVXGrip Grip, int32_t x, int32_t y, bool KeepAspect);
  std::function<void(TObject* Sender, int32_t Polygon, int32_t Point, TCanvas* Canvas, int32_t x, int32_t y)>
      OnDrawPolygon;
  // Draws the selection on the window canvas; with FromTimer it is one
  // animation step.
  void DrawSelection(bool FromTimer);
  int32_t AniCounter() const noexcept;
  // The handler of the 210 ms outline timer: an animation step of the
  // outline, and the count-down of the delayed repaint.
  void AnimPolyStep(TObject* Sender);
  TTimer* AnimPolyTimer() const noexcept;

  // The polygonal region Polygon of Source into the image at Position, and
  // the region at Position of the image into Polygon of Dest. Nothing
  // without an image that a platform bitmap can hold.
  void CopyFromPolygon(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen, const TPoint& Position);
  void CopyToPolygon(TBitmap* Dest, const TPoint* Polygon, int32_t PolygonLen, const TPoint& Position);

  // ---- selection streams and saved selections ----
  void SaveSelectionToStream(TStream* Stream) override;
  void SaveSelectionToFile(const std::string& FileName);
  // A stream this loader cannot take (a count, size or depth the data
  // cannot hold) raises EVXException, a truncated one EReadError; either
  // way the current selection stays as it was.
  bool LoadSelectionFromStream(TStream* Stream, TVXRSOptions Options);
  void LoadSelectionFromStream(TStream* Stream) override { (void)LoadSelectionFromStream(Stream, vxrsMoveToAdapt); }
  bool LoadSelectionFromFile(const std::string& FileName, TVXRSOptions Options);
  bool MergeSelectionFromStream(TStream* Stream);
  bool MergeSelectionFromFile(const std::string& FileName);
  void SaveSelection();
  bool RestoreSelection(bool Remove = true, TVXRSOptions Options = vxrsNone);
  bool DiscardSavedSelection();
  int32_t SavedSelectionsCount() const noexcept;

  // ---- operations on the selection and the selected pixels ----
  void InvertSelection();
  void MakeSelectionFeather(double radius);
  void MakeSelectionAntiAliased(TResampleFilter Filter);
  void SetSelectedAreaAlpha(int32_t Alpha);
  void ApplyBitmapToSelection(TVXBitmap* SrcBitmap, bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch);
  void ApplyBitmapToSelection(TBitmap* SrcBitmap, bool MaintainAspectRatio, bool CanStretch);
  // EVXException "Method only supported for image layers" when the current
  // layer is not an image layer (also AssignSelTo, CopyToBitmapWithAlpha,
  // SetSelectedPixelsColor, SetAlphaRangePixelsColor).
  void CopySelectionToBitmap(TVXBitmap* DestBitmap, bool FillBackground);
  void CopySelectionToBitmap(TBitmap* DestBitmap, bool FillBackground);
  void CopySelectionToVXBitmap(TVXBitmap* DestBitmap, bool FillBackground) {
    CopySelectionToBitmap(DestBitmap, FillBackground);
  }
  // Dest is a TVarnexaView, a platform bitmap or a platform image control;
  // EVXException "Invalid Dest" for anything else.
  void AssignSelTo(TPersistent* Dest);
  void CopyToBitmapWithAlpha(TBitmap* Dest, int32_t DestX, int32_t DestY);
  void SetSelectedPixelsColor(TRGB color);
  void SetAlphaRangePixelsColor(int32_t AlphaMin, int32_t AlphaMax, TRGB color);
  void SetSelectionGripStyle(TColor GripColor1, TColor GripColor2, TBrushStyle GripBrushStyle, int32_t GripSize,
                             bool ExtendedGrips, TVXGripShape Shape);
  void SetSelectionGripStyle(const TVXGripStyle& GripStyle) noexcept;
  void GetSelectionGripStyle(TColor& GripColor1, TColor& GripColor2, TBrushStyle& GripBrushStyle,
                             int32_t& GripSize, bool& ExtendedGrips, TVXGripShape& Shape) const;
  TVXGripStyle GetSelectionGripStyle() const noexcept;
  void SetLayersGripStyle(TColor GripColor1, TColor GripColor2, TBrushStyle GripBrushStyle, int32_t GripSize,
                          TVXGripShape Shape);
  void GetLayersGripStyle(TColor& GripColor1, TColor& GripColor2, TBrushStyle& GripBrushStyle, int32_t& GripSize,
                          TVXGripShape& Shape) const;
  TVXGripStyle GetLayersGripStyle() const noexcept;
  bool ExtendedGrips() const noexcept;
  bool ForceALTkey() const noexcept;
  void SetForceALTkey(bool Value) noexcept;

  // ================= rulers (least) =================
  // The rulers shown along the edges (view_rulers.h); the image area is the
  // client area less the ruler areas.
  TRulerDirs ShowRulers() const noexcept;
  void SetShowRulers(TRulerDirs Value);
  // Width of the ruler band on each edge (0 where no ruler sits).
  int32_t RulerAreaLeft() const noexcept;
  int32_t RulerAreaTop() const noexcept;
  int32_t RulerAreaRight() const noexcept;
  int32_t RulerAreaBottom() const noexcept;
  // Owned by the view for its whole life; nullptr only while it is built
  // or destroyed.
  TVXViewRulerParams* RulerParams() const noexcept;

  // ================= tools =================
  // The mouse tools, one of each, in dispatch order.
  std::vector<std::unique_ptr<TVXUserInteraction>>& UserInteractions() noexcept;
  // Each tool of the list.

  // (crop)
  // The crop tool of the list; EListError when the list holds none.
  class TVXCropToolInteraction* CropTool();
  TVXCropToolInteraction* CropToolInteraction() { return CropTool(); }

  // (brush)
  // The brush tool of the list; EListError when the list holds none.
  class TVXBrushToolInteraction* BrushTool();
  // The modal brush properties dialog for the painting tool the mouse mode
  // uses (with ApplyAll its values reach all three painting tools); when
  // confirmed the view repaints and the ready-made toolbars refresh. False
  // when cancelled or when no dialog is installed
  // (varnexa_view_brush_dialog.cpp).
  bool BrushShowPropertiesDialog(bool ApplyAll);

  // (retouch and clone)
  // The retouch and clone tools of the list; EListError when the list holds
  // none.
  class TVXRetouchToolInteraction* RetouchTool();
  class TVXCloneToolInteraction* CloneTool();
  // The retouch tool's vxrmCustom effect: the handler changes the colours of
  // Bitmap (a 24-bit patch of the image under the stroke) in place, keeping
  // its size and format. Without a handler the patch turns grey.
  using TVXCustomRetouchEvent = std::function<void(TObject* Sender, TVXBitmap* Bitmap)>;
  TVXCustomRetouchEvent OnCustomRetouch;

  // (layer points)
  // The layer-points tool of the list; EListError when the list holds none.
  class TVXLayerPointsInteraction* LayerPointsTool();

  // (fill and colour picker)
  TVXFillToolInteraction* FillTool();

  // (rotate)
  // The rotate tool of the list; EListError when the list holds none.
  class TVXRotateToolInteraction* RotateTool();

  // (layer creation)
  TVXLayerCreateInteraction* LayerCreateTool();
  // The measuring tools report here (the view as Sender).
  TVXMeasureEvent OnMeasure;


  // Cancels every enabled tool that a change of mode cancels.
  void CancelTools();
  TVXButtonInteraction* ButtonParams() const noexcept;
  void ToolsPaintRect(TCanvas* ACanvas);
  bool ToolsPaintRectExclusive(TCanvas* ACanvas);
  void ToolsPaintBackBuffer();
  bool ToolsNeedBackBufferUpdate();
  bool ToolsNeedLayerBox(int32_t LayerIndex);
  void ToolsImageChanged();
  // The mouse modes. A new set is reconciled: one exclusive general item
  // (the newest) with the combinable ones (zoom, moving scroll, smooth
  // zoom), or one layer-creation item, the tools enabled to match, and the
  // running tools cancelled.
  TVXMouseInteractGeneral MouseInteractGeneral() const noexcept;
  TVXMouseInteractGeneral MouseInteract() const noexcept { return MouseInteractGeneral(); }
  virtual void SetMouseInteract(TVXMouseInteractGeneral Value);
  TVXMouseInteractLayers MouseInteractLayers() const noexcept;
  virtual void SetMouseInteractLayers(TVXMouseInteractLayers Value);
  void SetMouseInteractEx(TVXMouseInteractGeneral General, TVXMouseInteractLayers Layers, bool LayersChanged);
  // Back to the pair in use before the colour picker.
  void RestorePrevMouseInteractions();
  // Enact on every enabled tool; true when any did something.
  bool EnactCurrentTool();
  // (x, y) in client pixels unless SelectionBase is vxsbBitmap.
  bool IsPointInsideSelection(int32_t x, int32_t y);
  void SetMovingLayer(int32_t idx) noexcept;
  int32_t MovingLayer() const noexcept;
  // The layer keyboard shortcuts (with loKeyboardShortcuts); KeyDown calls
  // it with all three flags true. A handled Delete sets Key to 0.
  void LayersProcessKeyDown(uint16_t& Key, TShiftState Shift, bool AllowDelete, bool AllowArrange,
                            bool AllowTextChanges);
  // A left double click at (X, Y): ends a polygon selection, or goes to a
  // tool, or opens the text editor or the properties of the layer under
  // the press.
  void HandleDblClick(int32_t X, int32_t Y, bool ShiftHeld);
  bool RotatingLayerAlternate() const noexcept;
  // After an automatic scroll during a drag: the interaction points follow.
  virtual void ShiftInteractionPoints(int32_t dx, int32_t dy);
  TVXShiftLock ShiftKeyLock() const noexcept;
  void SetShiftKeyLock(TVXShiftLock Value) noexcept;
  bool EnableShiftKey() const noexcept;
  bool KeyboardShortcuts() const noexcept;
  void SetKeyboardShortcuts(bool Value) noexcept;
  bool AutoCursors() const noexcept;
  void SetAutoCursors(bool Value) noexcept;
  // ---- transitions ----
  // The engine is made on first use, with the view as its owner. Order of an
  // on-screen transition: PrepareTransition, change the image,
  // RunTransition. A view whose client area is empty ignores both.
  // Captures what the view shows now as the start picture.
  void PrepareTransition();
  // Runs from the captured picture to what the view shows now, for Duration
  // milliseconds (at least 1).
  void RunTransition(TVXTransitionType Effect, int32_t Duration);
  // A pan-zoom over the view's image by a preset move (GetPanZoomRects).
  void RunTransition(TVXTransitionType Effect, int32_t Duration, TVXPanZoomType PanZoomEffect, int32_t iZoomLevel,
                     int32_t Smoothing);
  // A pan-zoom from StartRect to EndRect (bitmap pixels), each first cropped,
  // centred, to the client's proportions with bMaintainAspectRatio.
  void RunTransition(TVXTransitionType Effect, int32_t Duration, const TRect& StartRect, const TRect& EndRect,
                     bool bMaintainAspectRatio, int32_t Smoothing);
  // Prepares frames off screen from OriginalBitmap to TargetBitmap (24-bit,
  // one size); with iWidth above 0 the frames are iWidth x iHeight. For
  // vxttPanZoom the view's image becomes OriginalBitmap.
  void PrepareTransitionBitmaps(TBitmap* OriginalBitmap, TBitmap* TargetBitmap, TVXTransitionType Effect,
                                int32_t iWidth = -1, int32_t iHeight = -1);
  void PrepareTransitionBitmaps(TBitmap* OriginalBitmap, TBitmap* TargetBitmap, TVXTransitionType Effect,
                                const TRect& StartRect, const TRect& EndRect, bool bMaintainAspectRatio,
                                int32_t iWidth = -1, int32_t iHeight = -1);
  // The prepared frame at TransitionProgress percent into DestBitmap.
  void CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap);
  // Stops a running transition (nothing without an engine).
  void AbortTransition();
  bool TransitionRunning() const noexcept;
  // Reading or writing makes the engine.
  TVXTransitionTiming TransitionTiming();
  void SetTransitionTiming(TVXTransitionTiming Value);
  // Kept in the engine: setting one makes it, reading one without it gives
  // an empty event.
  TNotifyEvent GetOnTransitionStop() const;
  void SetOnTransitionStop(TNotifyEvent Value);
  TVXTransitionStepEvent GetOnTransitionStep() const;
  void SetOnTransitionStep(TVXTransitionStepEvent Value);
  TVXOnTransitionPaint GetOnTransitionPaint() const;
  void SetOnTransitionPaint(TVXOnTransitionPaint Value);
  // The view's background style letterboxes pan-zoom frames.
  bool transitionBackground(TBitmap& Picture) override;

  // ================= input =================
  // (keyboard and pen)
  // Asked first about every key offered as a special key (the arrows, Tab,
  // Enter, Escape); Handled makes the view take the key and do nothing more
  // with it.
  using TVXSpecialKeyEvent = std::function<void(TObject* Sender, uint16_t CharCode, TShiftState Shift, bool& Handled)>;
  TVXSpecialKeyEvent OnSpecialKey;
  // Pen events, X and Y in client pixels, Pressure 0..1024. OnPointer hears
  // only changes; OnPointerEx hears every pointer message and may change
  // Event, Button and Shift before the tools get them.
  using TVXPointerEvent = std::function<void(TObject* Sender, TVXPointerEventType Event, TMouseButton Button,
                                             TShiftState Shift, int32_t X, int32_t Y, int32_t Pressure)>;
  using TVXPointerExEvent = std::function<void(TObject* Sender, TVXPointerEventType& Event, TMouseButton& Button,
                                               TShiftState& Shift, int32_t X, int32_t Y, int32_t Pressure,
                                               TVXPointerFlags Flags, POINTER_PEN_INFO& Info)>;
  TVXPointerEvent OnPointer;
  TVXPointerExEvent OnPointerEx;
  // The arrow-key step: moves or sizes the selection, moves or sizes the
  // selected layers, or scrolls (Key one of VK_LEFT .. VK_DOWN).
  void ArrowKeyStep(uint16_t Key, TShiftState Shift);

  // (touch gestures)
  TVXViewerGestures* Gestures() const noexcept;
  TVXVarnexaGestureEvent OnVarnexaGesture;

  // (automatic toolbar and context menus)
  // Modes for which the floating toolbar is shown; the setter updates it.
  TVXViewModes AutoToolbars() const noexcept;
  void SetAutoToolbars(TVXViewModes Value);
  // Modes for which the context menu is offered at the right mouse button.
  TVXViewModes PopupMenus() const noexcept;
  void SetPopupMenus(TVXViewModes Value) noexcept;
  // The floating toolbar while it exists (owned), else nullptr.
  TVarnexaViewHoverToolbar* Toolbar() const noexcept;
  // The menu of the last right click (owned), else nullptr.
  TPopupMenu* ContextPopupMenu() const noexcept;
  // Shows, hides, rebuilds or frees the toolbar for the view's state now.
  void UpdateAutoToolbar();

  // ================= streams and layer sources =================
  // (state stream)
  // The view's whole state (selection, zoom and scroll, display settings,
  // mouse modes, every layer) in one stream, varnexa_view_state_stream.cpp.
  // LoadState returns false, without a change, for a stream that does not
  // start with the state tag; a damaged or cut one raises and leaves the
  // view as it was.
  void SaveState(const std::string& FileName);
  void SaveState(TStream* Stream);
  bool LoadState(const std::string& FileName);
  bool LoadState(TStream* Stream);
  // An empty image at 100 %, centred, without layers, selection or undo.
  void ResetState();

  // (layers from selection, clipboard, file, edge, text and alpha)
  // New layers from what the view shows or reaches,
  // varnexa_view_layer_sources.cpp. Each returns the new layer's index (it
  // is current), or -1 when nothing was made; idx -1 puts it on top.
  // The selected area (or, without a selection, the whole current image
  // layer) as an image layer at the same place and scale.
  int32_t LayersCreateFromSelection(int32_t idx);
  // One polyline layer per outline of the selection; the last one's index.
  int32_t LayersCreatePolylineFromSelection(int32_t idx, bool ClosePolygon);
  int32_t LayersCreateFromClipboard();
  // An empty FileName asks with the open dialog. A file that does not load
  // leaves no layer behind and gives -1 without raising.
  int32_t LayersCreateFromFile(const std::string& FileName, int32_t idx);
  // The outline of the region of like colours grown from (x, y) as a closed
  // polyline layer.
  int32_t LayersCreateFromEdge(int32_t x, int32_t y, int32_t Tolerance, bool MaxFilter, int32_t idx);
  // A line of text drawn into a new image layer cut to the text, on a
  // transparent background. It is anti-aliased exactly when Angle is 0.
  int32_t LayersCreateFromText(const std::string& Text, const std::string& sFontName, int32_t iFontSize,
                               TColor cFontColor, TFontStyles Style, bool bAddShadow, int32_t iBlurRadius,
                               int32_t iShadowOffset, int32_t Angle, bool bAntiAlias);
  // EVXException "Method only supported for image layers" unless the
  // current layer is an image layer (also LayersCopyToAlpha).
  int32_t LayersCreateFromAlpha();
  // The current image as the alpha channel of image layer DestLayer, cut or
  // widened (clear) to its size from the top left.
  void LayersCopyToAlpha(int32_t DestLayer);

  // ================= navigation and playback =================
  void Seek(TVXIOSeekDestination Destination, bool NavigateLayers = false);
  bool CanSeek(TVXIOSeekDestination Destination, bool NavigateLayers = false);
  bool Playing() const noexcept;
  void SetPlaying(bool Value);
  bool PlayLoop() const noexcept;
  void SetPlayLoop(bool Value) noexcept;
  double PlaySpeed() const noexcept;
  void SetPlaySpeed(double Value) noexcept;
  // The interval the playback timer runs with now (0: stopped).
  uint32_t PlayInterval() const noexcept;

  // ================= notifications =================
  virtual void DoViewChange(int32_t Change);
  virtual void DoViewChanging(int32_t Change, double newValue);
  void DoZoomIn(double& NewZoom);
  void DoZoomOut(double& NewZoom);
  void DoMouseInResizingGrip(TVXGrip Grip);
  void DoMouseInSel();

  // ================= design time =================
  void RefreshDesignTimeView() override;
  void ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) override;

  // ================= misc settings =================
  TVXUpdateReason UpdateReasonNow() const noexcept { return fUpdateReason; }
  // Update is running: a handler it reached (a resize, a notification) is
  // inside it.
  bool InsideUpdate() const noexcept;
  bool EnableInteractionHints() const noexcept;
  void SetEnableInteractionHints(bool Value) noexcept;
  void Assign(TPersistent* Source) override;

  // ================= events =================
  TVXViewChangingEvent OnViewChanging;
  TViewChangeEvent OnViewChange;
  TNotifyEvent OnImageChange;
  TVXImageChangeExEvent OnImageChangeEx;
  TNotifyEvent OnImageLoaded;
  TNotifyEvent OnDrawBackBuffer;
  TVXDrawCanvasEvent OnDrawBackground;
  TVXDrawCanvasEvent OnDrawCanvas;
  TVXDrawLayerEvent OnDrawLayer;
  TNotifyEvent OnPaint;
  TVXMouseInResizingGripEvent OnMouseInResizingGrip;
  TNotifyEvent OnMouseInSel;
  TVXDrawLayerEvent OnBeforeDrawLayer;
  std::function<void(TObject* Sender, TVXLayer* Layer)> OnLayerSelectionChange;
  TVXLayerNotifyEvent OnLayerNotify;
  TVXLayerNotifyEvent OnLayerNotifyEx;
  TVXNewLayerEvent OnNewLayer;
  TVXDrawLayerBoxEvent OnDrawLayerBox;
  TVXDrawLayerGrip OnDrawLayerGrip;

  // Stored in the view and copied into the components when they exist.
  TVXProgressEvent GetOnProgress() const;
  virtual void SetOnProgress(TVXProgressEvent Value);
  // The undo events of the view's processing component: the view keeps its
  // own copy and hands it to the component (now, or when it is created).
  TVXSaveUndoEvent GetOnSaveUndo() const;
  void SetOnSaveUndo(TVXSaveUndoEvent Value);
  UndoRedoHook GetOnUndoRedo() const;
  void SetOnUndoRedo(UndoRedoHook Value);
  TNotifyEvent GetOnFinishWork() const;
  virtual void SetOnFinishWork(TNotifyEvent Value);
  TVXAcquireBitmapEvent GetOnAcquireBitmap() const;
  virtual void SetOnAcquireBitmap(TVXAcquireBitmapEvent Value);
  TVXPrintPageEvent GetOnPrintPage() const;
  virtual void SetOnPrintPage(TVXPrintPageEvent Value);

  void WndProc(TMessage& Message) override;

  // ================= view services (varnexa_view_services.cpp) =================
  void SetNavigator(TVarnexaView* Nav, TVXNavigatorOptions Options);
  TVarnexaView* Navigator() const noexcept;
  // False once the view is being destroyed. Code that fires application
  // handlers keeps a copy and returns when a handler freed the view.
  std::shared_ptr<bool> AliveToken() const noexcept;
  void UpdateNavigator();
  bool IsNavigator() const noexcept;
  void SetExternalBitmap(TVXBitmap* Bmp);
  void ChangeResolution(int32_t NewDPI, TResampleFilter ResampleFilter);
  void DrawBackgroundToCanvas(TCanvas* ACanvas, int32_t iWidth = -1, int32_t iHeight = -1);
  TRect VisibleBitmapRect();
  void SetVisibleBitmapRect(const TRect& Value);
  std::string VarnexaVersion() const;
  void SetVarnexaVersion(const std::string& Value) { (void)Value; }
  void SetViewXYSmooth(int32_t x, int32_t y);
  void SetZoomSmooth(double Zoom, int32_t ZoomX = -1, int32_t ZoomY = -1);
  int32_t SmoothScrollValue() const noexcept;
  // Values below 0 turn the animation off, as 0 does.
  void SetSmoothScrollValue(int32_t Value) noexcept;
  int32_t SmoothZoomValue() const noexcept;
  void SetSmoothZoomValue(int32_t Value) noexcept;
  // Stops a running smooth scroll; fires OnFinishSmoothTask(vxstScroll) when one ran.
  void stopSmoothScroll();
  TVXFinishSmoothTaskEvent OnFinishSmoothTask;
  void SetInteractionHint(const std::string& Text, int32_t x, int32_t y, const std::string& minText, bool Center);
  void SetInteractionHintEx(int32_t Op, const std::string& Text, int32_t x, int32_t y, const std::string& minText,
                            bool Center);
  const std::string& InteractionHint() const noexcept;
  TVXInteractionHintEvent OnInteractionHint;
  TPoint HighlightedPixel() const noexcept;
  void SetHighlightedPixel(TPoint Value);
  TColor HighlightedPixelColor() const noexcept;
  void SetHighlightedPixelColor(TColor Value);
  TVXSoftCropMode SoftCrop() const noexcept;
  void SetSoftCrop(TVXSoftCropMode Value);
  int32_t SoftCropValue() const noexcept;
  void SetSoftCropValue(int32_t Value);
  void MoveContentTo(TVarnexaView* Destination);
  void BeginPostFrames(TVarnexaView* Target, int32_t Delay, int32_t Interval);
  void EndPostFrames(TVarnexaView* Target);
  int32_t DpiX();
  int32_t DpiY();
  virtual void SetDpiX(int32_t Value);
  virtual void SetDpiY(int32_t Value);
  virtual void SetDPI(int32_t dpiX, int32_t dpiY);
  double ScaleX() const noexcept override;
  double ScaleY() const noexcept override;
  void SetScaleX(double Value);
  void SetScaleY(double Value);
  void SetScale(int32_t Pixels, double Value, TVXUnits Units);
  void SetScale(int32_t PixelsX, double ValueX, int32_t PixelsY, double ValueY, TVXUnits Units);
  bool LayersRotationAntialias() const noexcept;
  void SetLayersRotationAntialias(bool Value);
  bool LayersRotationDelayFilterOnPreview() const noexcept;
  void SetLayersRotationDelayFilterOnPreview(bool Value);
  TVXVButtons ShowButtons() const;
  void SetShowButtons(TVXVButtons Value);
  void SetSelectionMarkOuterStyle(int32_t Alpha, TColor Color, bool LiveUpdate);
  bool ShowLegacyWarning() const noexcept;
  void SetShowLegacyWarning(bool Value);
  void SetCursor(TCursor Value) override;
  void SetTempCursor(TCursor Value, bool bOnMouseDown);
  void RestoreCursor();
  bool IsCursorCustom() const;
  TVXSetCursorEvent OnSetCursor;
  TVXCursorShape ZoneCursor() const noexcept;
  void SetZoneCursor(TVXCursorShape Value);
  int32_t ZoneCursorSize() const noexcept;
  void SetZoneCursorSize(int32_t Value);
  void SetCurrentZoneCursor(TVXCursorShape Value, int32_t Width, int32_t Height);
  int32_t DelayTimer() const noexcept;
  void SetDelayTimer(int32_t Value);
  void CenterImage();
  int32_t SelectionMaskDepth() const noexcept;
  void SetSelectionMaskDepth(int32_t Value);
  int32_t SelectionIntensity() const noexcept;
  void SetSelectionIntensity(int32_t Value);
  double SelectionAspectRatio() const noexcept;
  void SetSelectionAspectRatio(double Value);
  TNotifyEvent OnDShowNewFrame;
  TNotifyEvent OnDShowEvent;
  TVXMediaFoundationNotifyEvent OnMediaFoundationNotify;

  // ---- view services: further public members

  // The running animation timers (nullptr when idle). Their OnTimer runs
  // one step.
  TTimer* SmoothScrollTimer() const noexcept;
  TTimer* SmoothZoomTimer() const noexcept;
  // The delayed-frame entry showing this view's image in Target, or nullptr.
  TVXPostFramesTarget* PostFramesFor(const TVarnexaView* Target) const noexcept;

  // The navigator's frame: the visible part of the source in the
  // navigator's bitmap coordinates, set by the source's UpdateNavigator.
  // The navigator selects it as its selection; dragging that selection with
  // the mouse fires OnSelectionChanging, where the navigator-moved handler is
  // installed.
  TRect NavigatorFrame() const noexcept;
  TVarnexaView* NavigatorSource() const noexcept;
  TNotifyEvent OnSelectionChanging;

  // What the mouse tools report (TVXUserInteraction::DoInteractionNotify).
  using TVXUserInteractionNotify =
      std::function<void(TObject* Sender, TVXUserInteractionEvent Event, int32_t Info)>;
  TVXUserInteractionNotify OnUserInteraction;
  // The selection changed by the mouse (at the release), and before the
  // mouse starts a new selection.
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnBeforeSelectionChange;
  // Every key message, after the tools had it.
  using TVXVirtualKeyEvent = std::function<void(TObject* Sender, uint32_t VirtualKey, uint32_t KeyData, bool KeyDown)>;
  TVXVirtualKeyEvent OnVirtualKey;
  // A layer moved by the mouse; the handler may change the values.
  using TVXLayerMoveSizeEvent = std::function<void(TObject* Sender, int32_t Layer, TVXLayerEvent Event, double& PosX,
                                                   double& PosY, double& Width, double& Height)>;
  TVXLayerMoveSizeEvent OnLayerMoveSize;

  // The navigation buttons' events, kept by the button tool.
  TVXButtonInteraction::TButtonClickEvent GetOnButtonClick() const;
  void SetOnButtonClick(TVXButtonInteraction::TButtonClickEvent Value);
  TVXButtonInteraction::TButtonStateEvent GetOnButtonState() const;
  void SetOnButtonState(TVXButtonInteraction::TButtonStateEvent Value);

  // Ruler events: those of RulerParams (stored in both rulers).
  using TRulerClickEvent = varnexa::TRulerClickEvent;
  using TRulerGetTextEvent = varnexa::TRulerGetTextEvent;
  using TRulerGripClickEvent = varnexa::TRulerGripClickEvent;
  using TRulerGripPosChangeEvent = varnexa::TRulerGripPosChangeEvent;
  TRulerClickEvent GetOnRulerClick() const;
  void SetOnRulerClick(TRulerClickEvent Value);
  TRulerGetTextEvent GetOnRulerGetText() const;
  void SetOnRulerGetText(TRulerGetTextEvent Value);
  TRulerGripClickEvent GetOnRulerGripClick() const;
  void SetOnRulerGripClick(TRulerGripClickEvent Value);
  TRulerGripClickEvent GetOnRulerGripDblClick() const;
  void SetOnRulerGripDblClick(TRulerGripClickEvent Value);
  TRulerGripPosChangeEvent GetOnRulerGripPosChange() const;
  void SetOnRulerGripPosChange(TRulerGripPosChangeEvent Value);

  // Selection outer-marking values (SetSelectionMarkOuterStyle).
  int32_t SelectionMarkOuterAlpha() const noexcept;
  TColor SelectionMarkOuterColor() const noexcept;
  bool SelectionMarkOuterLiveUpdate() const noexcept;

  // The zone cursor in force (SetCurrentZoneCursor).
  TVXCursorShape CurrentZoneCursor() const noexcept;
  int32_t CurrentZoneCursorWidth() const noexcept;
  int32_t CurrentZoneCursorHeight() const noexcept;
  // The base cursor temporary cursors fall back to, and the saved
  // screen-wide cursor (-1: none saved).
  TCursor BaseCursor() const noexcept;
  TCursor SavedScreenCursor() const noexcept;

  // Readers of properties that older stored forms may hold; this platform
  // reads no stored forms itself, so a form reader passes the stored value
  // here. "MouseInteract" takes a set text ("[miZoom, miScroll]") and raises
  // EVXException "Not a set" for anything else; "AutoFit", "FlatScrollBars"
  // and "LegacyBitmap" take "True" or "False" (EVXException "Invalid
  // property value" otherwise). Returns false for any other name.
  bool ReadLegacyProperty(const std::string& Name, const std::string& StoredValue);

protected:
  // Marks the view as holding content (ImageSet), as a descendant does when
  // it got content of its own.
  void MarkImageSet() noexcept;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A window made again (not the first one) is handed to the capture
  // objects of the view's own front end.
  void CreateWnd() override;
  virtual void DoVarnexaGesture() {}
  // Raises OnVarnexaGesture for the platform's gesture record.
  virtual void DoGestureEvent(const GESTUREINFO& Info, bool& Handled);
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  // A change of showing or enabling lets the hover toolbar be judged again
  // once the change has settled (posted, as after a focus change).
  void VisibleChanged() override;
  void EnabledChanged() override;
  // The mouse and the keyboard (varnexa_view_mouse.cpp, varnexa_view_keys.cpp).
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  // While a drag has left the image at the client point (X, Y): scrolls the
  // view toward it until the point is over the image again or the view can
  // scroll no further; ShiftInteractionPoints follows each step.
  void ScrollWhileDragging(int32_t X, int32_t Y);

private:
  void mouseDownOwnHandling(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // The view's state, grouped by concern (varnexa_view_p.h).
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace varnexa
