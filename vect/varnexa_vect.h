#pragma once
// TVarnexaVect: the single-image viewer with vector objects kept above its
// image in bitmap coordinates.
//
// The object store: a heap of records addressed by handle (the index of the
// record; a handle never moves while its object lives), the drawing order (the
// handles back to front), the new-object template (handle -1) and the shared
// picture list, whose entries are counted by the objects and the template
// that use them. Other handles: -2 the last heap record, -3 all objects,
// -4 no object, -9 the selected objects.
//
// Sources: varnexa_vect.cpp (construction, properties, events),
// vect_store.cpp (records, creation and removal), vect_pictures.cpp (the
// shared picture list), vect_edit_props.cpp (object properties and points),
// vect_select.cpp (selection, groups, lookup, drawing order, copying),
// vect_layout.cpp (alignment, rotation, measuring), vect_edit_pictures.cpp
// (pictures from files and streams, their alpha), vect_edit_keys.cpp (keys),
// extended_objects.cpp (user-defined object classes), dxf_import.cpp (DXF
// drawings), vect_layers.cpp (objects to layers and back), vect_draw.cpp
// (drawing and compositing the objects), vect_draw_measures.cpp (rulers,
// angles, line labels), vect_text_objects.cpp (texts, memos, their curves
// and in-place editing), vect_paint.cpp (painting over the image, grips and
// hit testing), vect_mouse.cpp (the mouse tools), vect_polygon_tools.cpp
// (polygon tools and polyline measures), vect_memo_chars.cpp (character formats of the memo editor),
// vect_annotations.cpp, vect_io_files.cpp and vect_view_hooks.cpp (what the
// annotations, the input/output front end and the view reach through hooks),
// vect_vxv_stream.cpp (the objects block, its files, the layers-and-objects
// stream, TIFF pages, the object clipboard and object undo).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/image_control.h"
#include "platform/widgets/controls.h"
#include "viewer/varnexa_view.h"
#include "vect/vect_object.h"

namespace varnexa {

class TBrush;
class TFont;
class TPen;
class TTimer;
class TVXEdit;
class TVXTextControl;
class TVXCanvas;
class TMemoryStream;

enum TVXMouseInteractVtItem : uint8_t {
  miArea, miLineLen, miPutLine, miPutBox, miPutEllipse, miPutBitmap, miPutText, miObjectSelect, miDragLen,
  miPutRuler, miPutPolyLine, miPutAngle, miPutMemo, miPutLineLabel, miEditPolyline, miUnStampMode,
  miPutExtendedObject
};
using TVXMouseInteractVt = TSet<TVXMouseInteractVtItem, 32>;

enum TVXVGripping : uint8_t {
  vxgrNone, vxgrTopLeft, vxgrBottomRight, vxgrTranslation, vxgrTopRight, vxgrBottomLeft, vxgrLeft, vxgrRight,
  vxgrUpper, vxgrBottom, vxgrAngle0, vxgrAngle1, vxgrAngle2
};
enum TVXVUndoMode : uint8_t { vxumSeparated, vxumShared };
enum TVXPolylineEndingMode : uint8_t { vxemDoubleClick, vxemManual, vxemMouseUp };
enum TVXVValType : uint8_t { vxvtArea, vxvtLength };

using TVXUserSelectObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TVXVMeasureHintEvent = std::function<void(TObject* Sender, std::string& Text, double Value)>;
using TVXOnPresentMeasure = std::function<void(TObject* Sender, std::string& Text, double Value, TVXVValType ValType)>;
using TVXVDragLenEndEvent = std::function<void(TObject* Sender, double Value)>;
using TVXVNewObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TVXVObjectMoveResizeEvent =
    std::function<void(TObject* Sender, int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)>;
using TVXVObjectClickEvent = std::function<void(TObject* Sender, int32_t hobj)>;
using TVXVTextEditEvent = std::function<void(TObject* Sender, int32_t hobj, TObject* VisualObject)>;
using TVXDrawObjectEvent = std::function<void(TObject* Sender, int32_t hobj, TVXBitmap* destination,
                                              TVXCanvas* destCanvas, TRect destRect, bool drawingAlpha, bool& handled)>;

// Font and paragraph alignment of the text being typed in the memo editor,
// as the viewer hands them out and takes them in.
class VARNEXA_API TVXMemoEditCharInfo : public TObject {
public:
  TVXMemoEditCharInfo();
  ~TVXMemoEditCharInfo() override;
  TVXMemoEditCharInfo(const TVXMemoEditCharInfo&) = delete;
  TVXMemoEditCharInfo& operator=(const TVXMemoEditCharInfo&) = delete;

  TFont* Font() const noexcept { return fFont.get(); }
  TVXAlignment Align = vxjLeft;

private:
  std::unique_ptr<TFont> fFont;
};

class VARNEXA_API TVarnexaVect : public TVarnexaView {
public:
  explicit TVarnexaVect(TComponent* Owner);
  // The same construction for viewers the pack makes for its own use: the
  // pack-wide flag VXVectBeingUsed keeps the value it had.
  TVarnexaVect(TComponent* Owner, int32_t dummy);
  ~TVarnexaVect() override;
  TVarnexaVect(const TVarnexaVect&) = delete;
  TVarnexaVect& operator=(const TVarnexaVect&) = delete;

  static TVarnexaVect* CreateInternal(TComponent* Owner, int32_t dummy) { return new TVarnexaVect(Owner, dummy); }

  void Assign(TPersistent* Source) override;
  void Update() override;
  void CancelInteracts();
  // The front end's parameters call UpdateDpi when their resolution changes.
  bool IsVectorView() override { return true; }
  void UpdateDpi() override;

  // ================= the objects block, files and undo =================
  // The objects block (VXV): hobj -3 writes every object in drawing order,
  // a handle that object alone; the stream is left at the block's end.
  void SaveToStreamVXV(TStream* Stream, int32_t hobj);
  // False, changing nothing, for a wrong magic or version and for a block
  // that is damaged or cut (the stream is then left past the block, or 4
  // bytes on when its length cannot be trusted). AppendObjects keeps the
  // objects there are and adds the read ones after them.
  bool LoadFromStreamVXV(TStream* Stream, bool AppendObjects);
  void SaveToFileVXV(const std::string& FileName, int32_t hobj);
  bool LoadFromFileVXV(const std::string& FileName, bool AppendObjects);
  // The layers (all, layer 0 included) followed by the objects.
  void SaveToStreamAll(TStream* Stream, int32_t imageCompression);
  bool LoadFromStreamAll(TStream* Stream);
  void SaveToFileAll(const std::string& fileName, int32_t imageCompression);
  bool LoadFromFileAll(const std::string& fileName);
  // The objects as a block in a private tag (ObjectsTIFFTag) of one page of
  // a TIFF file, which is rewritten. False when the file cannot be read,
  // the page is not there or (loading) the page holds no objects.
  bool SaveObjectsToTIFF(const std::string& fileName, int32_t pageIndex);
  bool LoadObjectsFromTIFF(const std::string& fileName, int32_t pageIndex);
  // The selected objects on the clipboard, format "VARNEXA VECT". Pasting
  // replaces the selected objects by the pasted ones, moved by the offsets
  // unless both are -1, and selects them; false when nothing was pasted
  // (no objects there, or damaged data, which change nothing).
  void ObjCopyToClipboard();
  void ObjCutToClipboard();
  bool ObjPasteFromClipboard(int32_t OffsetX, int32_t OffsetY);
  bool ObjIsClipboardAvailable(bool bIncludeImages);
  // The position is restored.
  static bool VXIsVXVStream(TStream* Stream);
  static bool VXIsLayersWithObjectsStream(TStream* Stream);
  void SaveObjectsToStream(TStream* Stream) override;
  void LoadObjectsFromStream(TStream* Stream) override;
  void SaveAllToStream(TStream* Stream) override;
  void LoadAllFromStream(TStream* Stream) override;
  // Object undo: snapshots of all objects, oldest first, at most
  // ObjUndoLimit of them. Position 0 is the newest snapshot; it stays in
  // the list when it is restored.
  void ObjSaveUndo();
  void ObjUndo();
  void ObjUndoAt(int32_t Position);
  void ObjClearUndo();
  void ObjClearAllUndo();

  // ================= creating and removing objects =================
  int32_t AddNewObject(bool bDefaultProps = false);
  int32_t AddNewObject(TVXVObjectKind Kind, const TRect& Rect, TColor Color, bool bDefaultProps = false);
  void RemoveObject(int32_t hobj);
  void RemoveAllObjects();

  // ================= editing: properties, selection, groups, order, alignment =================
  // (editing)
  // Properties of one object. The setters repaint unless hobj is -1 (the
  // template). A UserData block given with a UserDataLength above 0 must come
  // from std::malloc: the object owns and frees it.
  TPenStyle GetObjPenStyle(int32_t hobj);
  void SetObjPenStyle(int32_t hobj, TPenStyle v);
  int32_t GetObjPenWidth(int32_t hobj);
  void SetObjPenWidth(int32_t hobj, int32_t v);
  TColor GetObjBrushColor(int32_t hobj);
  void SetObjBrushColor(int32_t hobj, TColor v);
  TBrushStyle GetObjBrushStyle(int32_t hobj);
  void SetObjBrushStyle(int32_t hobj, TBrushStyle v);
  void* GetObjUserData(int32_t hobj);
  void SetObjUserData(int32_t hobj, void* v);
  int32_t GetObjUserDataLength(int32_t hobj);
  void SetObjUserDataLength(int32_t hobj, int32_t v);
  bool GetObjAspectRatio(int32_t hobj);
  void SetObjAspectRatio(int32_t hobj, bool v);
  TVXVStyle GetObjStyle(int32_t hobj);
  // Without vxvsSelectable the object is deselected first.
  void SetObjStyle(int32_t hobj, TVXVStyle v);
  TVXUnits GetObjRulerUnit(int32_t hobj);
  void SetObjRulerUnit(int32_t hobj, TVXUnits v);
  TVXVRulerType GetObjRulerType(int32_t hobj);
  void SetObjRulerType(int32_t hobj, TVXVRulerType v);
  bool GetObjPolylineClosed(int32_t hobj);
  void SetObjPolylineClosed(int32_t hobj, bool v);
  TVXRenderOperation GetObjBlendOperation(int32_t hobj);
  void SetObjBlendOperation(int32_t hobj, TVXRenderOperation v);
  int32_t GetObjLayer(int32_t hobj);
  void SetObjLayer(int32_t hobj, int32_t v);
  int32_t GetObjTransparency(int32_t hobj);
  void SetObjTransparency(int32_t hobj, int32_t v);
  bool GetObjFontLocked(int32_t hobj);
  void SetObjFontLocked(int32_t hobj, bool v);
  TVXFontQuality GetObjFontQuality(int32_t hobj);
  void SetObjFontQuality(int32_t hobj, TVXFontQuality v);
  int32_t GetObjGroupIndex(int32_t hobj);
  // A non-zero group joins the selection state of the group (see the source).
  void SetObjGroupIndex(int32_t hobj, int32_t v);
  bool GetObjBitmapBorder(int32_t hobj);
  void SetObjBitmapBorder(int32_t hobj, bool v);
  TColor GetObjMemoBorderColor(int32_t hobj);
  void SetObjMemoBorderColor(int32_t hobj, TColor v);
  TPenStyle GetObjMemoBorderStyle(int32_t hobj);
  void SetObjMemoBorderStyle(int32_t hobj, TPenStyle v);
  bool GetObjMemoHasBitmap(int32_t hobj);
  void SetObjMemoHasBitmap(int32_t hobj, bool v);
  double GetObjMemoMarginLeft(int32_t hobj);
  void SetObjMemoMarginLeft(int32_t hobj, double v);
  double GetObjMemoMarginTop(int32_t hobj);
  void SetObjMemoMarginTop(int32_t hobj, double v);
  double GetObjMemoMarginRight(int32_t hobj);
  void SetObjMemoMarginRight(int32_t hobj, double v);
  double GetObjMemoMarginBottom(int32_t hobj);
  void SetObjMemoMarginBottom(int32_t hobj, double v);
  TBrushStyle GetObjMemoCharsBrushStyle(int32_t hobj);
  void SetObjMemoCharsBrushStyle(int32_t hobj, TBrushStyle v);
  int32_t GetObjMemoFixedHeight(int32_t hobj);
  // Does not repaint.
  void SetObjMemoFixedHeight(int32_t hobj, int32_t v);
  int32_t GetObjMemoLineSpace(int32_t hobj);
  void SetObjMemoLineSpace(int32_t hobj, int32_t v);
  // Radians.
  double GetObjArcStartingAngle(int32_t hobj);
  void SetObjArcStartingAngle(int32_t hobj, double v);
  double GetObjArcEndingAngle(int32_t hobj);
  void SetObjArcEndingAngle(int32_t hobj, double v);
  int32_t GetObjID(int32_t hobj);
  void SetObjID(int32_t hobj, int32_t v);
  bool GetObjBoxHighLight(int32_t hobj);
  void SetObjBoxHighLight(int32_t hobj, bool v);
  TColor GetObjLabelBrushColor(int32_t hobj);
  void SetObjLabelBrushColor(int32_t hobj, TColor v);
  TBrushStyle GetObjLabelBrushStyle(int32_t hobj);
  void SetObjLabelBrushStyle(int32_t hobj, TBrushStyle v);
  TVXLabelPos GetObjLabelPos(int32_t hobj);
  void SetObjLabelPos(int32_t hobj, TVXLabelPos v);
  TVXLabelBorder GetObjLabelBorder(int32_t hobj);
  void SetObjLabelBorder(int32_t hobj, TVXLabelBorder v);
  TVXVArrowShape GetObjBeginShape(int32_t hobj);
  void SetObjBeginShape(int32_t hobj, TVXVArrowShape v);
  TVXVArrowShape GetObjEndShape(int32_t hobj);
  void SetObjEndShape(int32_t hobj, TVXVArrowShape v);
  int32_t GetObjShapeWidth(int32_t hobj);
  void SetObjShapeWidth(int32_t hobj, int32_t v);
  int32_t GetObjShapeHeight(int32_t hobj);
  void SetObjShapeHeight(int32_t hobj, int32_t v);
  TVXAlignment GetObjTextAlign(int32_t hobj);
  void SetObjTextAlign(int32_t hobj, TVXAlignment v);
  bool GetObjTextAutoSize(int32_t hobj);
  void SetObjTextAutoSize(int32_t hobj, bool v);
  bool GetObjTextCurveStretch(int32_t hobj);
  void SetObjTextCurveStretch(int32_t hobj, bool v);
  bool GetObjTextEditable(int32_t hobj);
  void SetObjTextEditable(int32_t hobj, bool v);
  bool GetObjTextMaintainAlignmentOnRotate(int32_t hobj);
  void SetObjTextMaintainAlignmentOnRotate(int32_t hobj, bool v);
  // The corners; the Left/Top/Right/Bottom setters move the object so that
  // the coordinate takes the value.
  int32_t GetObjLeft(int32_t hobj);
  void SetObjLeft(int32_t hobj, int32_t v);
  int32_t GetObjTop(int32_t hobj);
  void SetObjTop(int32_t hobj, int32_t v);
  int32_t GetObjRight(int32_t hobj);
  void SetObjRight(int32_t hobj, int32_t v);
  int32_t GetObjBottom(int32_t hobj);
  void SetObjBottom(int32_t hobj, int32_t v);
  // |x2 - x1| + 1 and |y2 - y1| + 1; the setters move x2 (y2).
  int32_t GetObjWidth(int32_t hobj);
  void SetObjWidth(int32_t hobj, int32_t v);
  int32_t GetObjHeight(int32_t hobj);
  void SetObjHeight(int32_t hobj, int32_t v);
  // Nil without a shadow (the template always has one).
  TVXVSoftShadow* GetObjSoftShadow(int32_t hobj);
  TVXExtendedObject* GetObjExtendedObject(int32_t hobj);
  int32_t GetObjPolylinePointsCount(int32_t hobj);

  // The font; without one the getters answer 0 / empty and the setters
  // (except SetObjFont) change nothing.
  int32_t GetObjFontHeight(int32_t hobj);
  void SetObjFontHeight(int32_t hobj, int32_t v);
  std::string GetObjFontName(int32_t hobj);
  void SetObjFontName(int32_t hobj, const std::string& v);
  TFontStyles GetObjFontStyles(int32_t hobj);
  void SetObjFontStyles(int32_t hobj, TFontStyles v);
  // Degrees.
  double GetObjFontAngle(int32_t hobj);
  void SetObjFontAngle(int32_t hobj, double v);
  void SetObjFont(int32_t hobj, TFont* v);
  // Carriage returns are dropped.
  void SetObjText(int32_t hobj, const std::u16string& v);
  std::u16string GetObjText(int32_t hobj);
  void SetObjName(int32_t hobj, const std::string& v);
  std::string GetObjName(int32_t hobj);
  // Degrees.
  double GetObjTextCurveCharRot(int32_t hobj);
  void SetObjTextCurveCharRot(int32_t hobj, double v);

  // Polylines and angles.
  void SetObjPolylinePoints(int32_t hobj, const std::vector<TPoint>& Points);
  void AddPolyLinePoint(int32_t hobj, int32_t X, int32_t Y);
  void RemovePolyLinePoint(int32_t hobj, int32_t Index);
  // The point mapped into the object's rectangle; (-1, -1) outside the list.
  TPoint GetObjPolylinePoints(int32_t hobj, int32_t index);
  // Exactly three points: the arm ends and the vertex (the second).
  void SetObjAnglePoints(int32_t hobj, const std::vector<TPoint>& Points);
  TPoint GetObjAnglePoints(int32_t hobj, int32_t index);
  // Degrees between the arms; 0 while a point is unset.
  double GetAngleValue(int32_t hobj);

  // Selection, in selection order.
  void UnSelObject(int32_t hobj);
  void SelAllObjects();
  // -1 outside 0..SelObjectsCount() - 1.
  int32_t GetSelObjects(int32_t idx) const noexcept;
  void GroupObjects(bool bSelectedOnly);
  void UngroupObjects(bool bSelectedOnly);

  // Lookup: the last match in drawing order, -1 without one.
  int32_t GetObjFromName(const std::string& Name) const;
  int32_t GetObjFromID(int32_t ID) const;

  // Drawing order: refobj -1 = front-/backmost, -2 = one place; hobj -9 =
  // the selected objects.
  void SetObjFrontOf(int32_t hobj, int32_t refobj);
  void SetObjBackTo(int32_t hobj, int32_t refobj);

  // Copies into another vector viewer; the handle in Dest.
  int32_t CopyObjectTo(int32_t hobj, TVarnexaVect* Dest);
  void CopySelectedObjectsTo(TVarnexaVect* Dest);

  // Layout.
  void AlignObjects(TVXAlignLayers Alignment, bool bSelectedOnly);
  void RotateObject(int32_t hobj, double angle, TVXRotateCenter center);
  void RotateAllObjects(double angle, TVXRotateCenter center);

  // Measuring the viewer's polygon selection, in measure units.
  void SetScaleFromPixels(int32_t px, double mm);
  void SetScaleFromSelectionLen(double mm);
  double GetSelectionLen();
  double GetSelectionArea();
  TPoint GetSelectionCentroid();

  // Pictures from a platform bitmap, a file or a stream (the load result;
  // a failed or aborted load leaves the picture as it was).
  void ObjSetTBitmap(int32_t hobj, TBitmap* bmp);
  // The stock icon ico (IDI_APPLICATION .. IDI_SHIELD) drawn at iwidth x
  // iheight over white becomes the picture; another identifier or size
  // changes nothing.
  void SetObjBitmapICO(int32_t hobj, int32_t ico, int32_t iwidth, int32_t iheight);
  bool SetObjBitmapFromFile(int32_t hobj, const std::string& FileName);
  bool SetObjBitmapFromStream(int32_t hobj, TStream* Stream, int32_t FileFormat);
  // The picture's alpha channel, created when missing; nil without picture.
  TVXBitmap* GetObjBitmapAlpha(int32_t hobj);
  // v (the picture's size) becomes the alpha channel, as 8-bit gray.
  void SetObjBitmapAlpha(int32_t hobj, TVXBitmap* v);

  // Escape ends in-place editing, F2 starts it on the first selected text
  // or memo; then the viewer's own keys.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

  // Other queries.
  // Whether the object, as painted, meets the view's client area.
  bool ObjIsVisible(int32_t hobj);
  bool IsEditMode() const noexcept { return fTextEditing != -1; }
  void ObjLockPaint() noexcept { ++fObjLockPaint; }
  void ObjUnLockPaint() noexcept { --fObjLockPaint; }

  // ================= user-defined objects =================
  // (user-defined objects)

  // ================= painting, grips and hit testing =================
  // (painting, grips and hit testing, vect_paint.cpp)
  // The viewer's painting, then (unless ObjLockPaint holds it) the objects
  // not anchored to layers, the grips of the selected objects in selection
  // order and, while a single polyline is edited, its points.
  void PaintToEx(TVXBitmap* ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets) override;
  // The object nearest to the client point (x, y), -3 without one (or when
  // it is farther than MaxSelectionDistance screen pixels); Distance
  // receives its distance in bitmap pixels. Ties go to the front object;
  // objects of no kind are never found.
  int32_t FindObjectAt(int32_t x, int32_t y, double& Distance);

protected:
  // Starts the fast drawing while the left button is down, then paints.
  void Paint() override;
  // The hit tests and grips the mouse handling works with.
  // FindObjectAt, optionally among the selectable objects only.
  int32_t findObjectAt(int32_t x, int32_t y, double& Distance, bool SelectablesOnly);
  // The distance in bitmap pixels from the bitmap point (X, Y) to the
  // object as the hit test measures it; -1 for an object of no kind.
  double objectDistance(TVXVObject& Obj, int32_t X, int32_t Y);
  // The object's corners in client pixels (a zoomed picture's far corner at
  // the end of its last pixel); false when its box misses the visible area.
  bool objViewCorners(const TVXVObject& Obj, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2);
  // The central grip of the ordered corners.
  static TPoint objCentralGrip(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) noexcept;
  // Whether the client point (X, Y) lies on the grip centred at (GripX,
  // GripY): the right and bottom edges are outside.
  bool gripHit(int32_t GripX, int32_t GripY, int32_t X, int32_t Y) const noexcept;
  // The grips of one object (none for hidden objects or with vxvsHideGrips).
  void drawObjectGrips(TCanvas* Canvas, int32_t hobj);
  // Repaints where the object is shown: its painted box with the reach of
  // its pen, arrow heads, soft shadow and grips.
  void updateObjectRect(int32_t hobj);
  // The grip of a selected object under the client point (x, y), tried in
  // selection order; hobj receives that object (-1 with vxgrNone).
  TVXVGripping findGripAt(int32_t x, int32_t y, int32_t& hobj);
  // The measurement hint near the client point (X, Y) (-1000000 keeps that
  // coordinate of the last position); shown by the next paint while
  // fMeasureHintVisible is set. Erasing repaints the place it covered.
  void showMeasureHint(int32_t X, int32_t Y);
  void eraseMeasureHint();
  bool fMeasureHintVisible = false;
  // The length, in measurement units, dragged from the press point to the
  // client point To.
  double measureDragLength(TPoint To);

private:
  void paintMeasureHint(TCanvas* Canvas);
  TPoint fMeasureHintPoint{0, 0};  // the point the hint measures to
  TRect fMeasureHintBox{0, 0, 0, 0};  // where it was last drawn, empty when not
  double fMeasureHintValue = 0.0;  // the last value shown
  void drawGrip(TCanvas* Canvas, TVXCanvas& Smooth, int32_t X, int32_t Y, bool Central);
  void fastDrawTick();
  std::unique_ptr<TTimer> fFastDrawTimer;  // made on first use, 50 ms

protected:
  // ================= mouse interaction =================
  // (mouse interaction, vect_mouse.cpp)
  // The viewer's own handling runs first; then the vector tools of
  // MouseInteractVt select, move and resize objects, insert them (by drag
  // or click, polylines and angles point by point), edit polyline points
  // and measure a dragged length. A grip dragged past the image scrolls
  // the view; a change left undone by the interaction drops its undo step.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
  // Ctrl, Alt or the aspect lock constrain lines and shapes.
  bool mouseConstrain(TShiftState Shift) const noexcept;
  // Alt, the aspect lock or the object's own AspectRatio keep its aspect.
  bool mouseKeepAspect(TShiftState Shift, const TVXVObject& Obj) const noexcept;
  // The client point in bitmap pixels of the layer the press was on.
  TPoint mouseToBitmap(int32_t X, int32_t Y);
  // The client point moved into the visible part of the press layer.
  TPoint mouseClampToVisible(int32_t X, int32_t Y);
  // The client point of the bitmap point of an object, and the bitmap
  // point of a client point (no clamping).
  TPoint mouseObjToClient(const TVXVObject& Obj, TPoint P);
  // The selection change of a press or a release at the client point.
  void mouseSelectAt(int32_t X, int32_t Y, TShiftState Shift, bool Press);
  // Moves or resizes the selected objects as the grip is dragged to (X, Y).
  void mouseDragGrip(TShiftState Shift, int32_t X, int32_t Y);
  // The current point of the insertion dragged to the client point (X, Y):
  // snapped, squared or kept to the template picture's aspect.
  TPoint mouseInsertPoint(TShiftState Shift, int32_t X, int32_t Y);
  // The rubber band of the insertion in progress (drawn twice it erases).
  void mouseDrawBand();
  // The band shown so far goes; a new one shows (the ruler and the angle
  // being inserted are drawn by the paint and only repainted here).
  void mouseEraseBand();
  void mouseShowBand();
  // Shows or hides the inverting rubber band (or repaints its place).
  void toggleInsertingBand();
  bool fBandShown = false;  // the paint draws the rubber band
  bool fBandPainting = false;  // the paint is drawing it now
  // The object made from the template by the insertion that ends at (X, Y).
  void mouseFinishInsertion(int32_t X, int32_t Y);
  // Without a button: rubber bands of the polyline and the angle under
  // construction, OnObjectOver and the cursors of points and grips.
  void mouseHover(TShiftState Shift, int32_t X, int32_t Y);
  // The user-defined objects the mouse enters, leaves and moves over.
  void mouseTrackUserObjects(TShiftState Shift, int32_t X, int32_t Y);
  // The user-defined object at distance 0 under the client point, nil
  // when none.
  TVXExtendedObject* mouseUserObjectAt(int32_t X, int32_t Y);
  // The angle being placed point by point: a press starts it or places its
  // next point.
  void mousePlaceAnglePoint(TShiftState Shift, int32_t X, int32_t Y);
  int32_t mouseAngleInMaking() const noexcept;
  // The number of placed points of an angle.
  static int32_t mouseAnglePlaced(const TVXVObject& Obj) noexcept;
  // The polyline under construction: a press starts it or adds a point.
  void mouseAddPolylinePoint(TShiftState Shift, int32_t X, int32_t Y);
  // Point editing of the one selected polyline: the point (box of 3
  // pixels around each drawn point) and the segment (closer than 1.5
  // pixels) under the client point, -1 for none.
  TVXVObject* mouseEditedPolyline();
  int32_t mousePolylinePointAt(int32_t X, int32_t Y);
  int32_t mousePolylineSegmentAt(int32_t X, int32_t Y);
  // Drags the point fPolylineGrip to the client point (X, Y).
  void mouseDragPolylinePoint(int32_t X, int32_t Y);
  // The release's removal or insertion of a polyline point; true when the
  // polyline changed.
  bool mouseEditPolylineOnRelease(TShiftState Shift, int32_t X, int32_t Y);
  // Range selection: the objects wholly inside the band from the press to
  // (X, Y).
  void mouseRangeSelect(TShiftState Shift, int32_t X, int32_t Y);
  // Drops the automatic undo step of an interaction that changed nothing.
  void mouseDropUnchangedUndo();
  TVXMouseInteractVtItem fInsertTool = miObjectSelect;  // the tool of fInserting
  bool fMouseDblClick = false;
  bool fNewObjMade = false;
  bool fSelDeferred = false;
  bool fMouseButtonDown = false;
  int32_t fPressLayer = 0;
  int32_t fMoveOffX = 0, fMoveOffY = 0;  // running move offsets since the press
  TPoint fMousePressRaw{0, 0};  // the press point as it came (not clamped)
  TPoint fLastMousePos{0, 0};  // client point of the last move, clamped
  int32_t fPolylineMaking = -1;  // the polyline under construction
  int32_t fAngleMaking = -1;  // the angle under construction
  bool fRangeSelecting = false;  // a rubber-band selection is dragged
  bool fPolylinePointMoved = false;  // a polyline point was dragged
  bool fCursorSet = false;  // the mouse tools set the cursor
  // The polyline under construction, -1 without one.
  int32_t mousePolylineInMaking() const noexcept;
  // Ends the polyline under construction: the closing rule, the selection
  // and the events of a new object.
  void mouseFinishPolyline();
  bool fLastMouseKnown = false;

public:
  // ================= drawing onto bitmaps =================
  // (drawing onto bitmaps, vect_draw.cpp)
  // Draws every object (DrawObjectsToBitmap) or the object hobj
  // (DrawOneObjectToBitmap) onto target in bitmap coordinates. With
  // AdaptBitmapPixelFormat a target that is not 24-bit RGB is converted to
  // it first; an empty target is allocated to the objects' extent plus one
  // pixel (white). Antialias draws smoothed.
  void DrawObjectsToBitmap(TVXBitmap* target, bool Antialias, bool AdaptBitmapPixelFormat);
  void DrawOneObjectToBitmap(int32_t hobj, TVXBitmap* target, bool Antialias, bool AdaptBitmapPixelFormat);
  // Draws the object hobj (-3 every object, -9 each selected one) onto the
  // image: with ObjAnchorToLayers into the bitmap of the layer each object
  // belongs to, else into the current image. The objects stay; the view
  // updates and reports an image change.
  void CopyObjectToBack(int32_t hobj, bool Antialias, bool AdaptBitmapPixelFormat);
  void CopyObjectsToBack(bool Antialias, bool AdaptBitmapPixelFormat) {
    CopyObjectToBack(-3, Antialias, AdaptBitmapPixelFormat);
  }
  // The units per bitmap pixel, horizontally and vertically, of Units at
  // the image's resolution and the viewer's ScaleFactor.
  void CalcUnitScale(TVXUnits Units, double& fx, double& fy);

  // ================= texts and in-place editing =================
  // (texts and memos, vect_text_objects.cpp)
  // A text's curve: points normalised to its box ((0, 0) the first corner,
  // (1, 1) the second); no points = a straight text. SetObjTextCurve
  // appends one point and does not repaint; SetObjTextCurveShape replaces
  // the curve by a generated shape (phase in degrees; dforward walks the
  // other way) and repaints; SetObjTextCurveFromPolyline takes the points
  // of a polyline scaled by its base box (none when that box is flat) and
  // does not repaint.
  void SetObjTextCurve(int32_t hobj, double x, double y);
  void SetObjTextCurveShape(int32_t hobj, TVXCurve shape, int32_t phase, bool dforward);
  void SetObjTextCurveFromPolyline(int32_t hobj, int32_t source);
  // Fits the rectangle of a straight text to its text at 100 % and repaints.
  void StretchTextRect(int32_t hobj);
  // A memo's text broken into lines as it is drawn at its own size, a line
  // feed after each line; for another object the text captured last.
  std::u16string GetMemoFormattedString(int32_t hobj);

  // ================= polygon tools and polyline measures =================
  // (vect_polygon_tools.cpp)
  // A closed polyline around the area of like colour (MaxFilter, Tolerance
  // as the magic wand takes them) under the view point (x, y) of the
  // current image; its last point repeats its first. The new handle, or -1
  // when no outline was found (nothing added).
  int32_t CreatePolygonFromEdge(int32_t x, int32_t y, bool maxfilter, int32_t tolerance);
  // One polyline, in bitmap coordinates, per outline and hole of the
  // selection mask that has 3 points or more; the number made (0 without a
  // selection).
  int32_t CreatePolygonsFromSelection();
  // A bitmap object over the selection's box holding the selected pixels,
  // transparent outside the mask, its alpha edges feathered when feather is
  // above 0 or smooth is on. The new handle; -1 (nothing added) when nothing
  // is selected.
  int32_t CreateImageFromSelectedArea(int32_t feather, bool smooth);
  // Drops points of a polyline by passes of growing tolerance (0.1 pixel
  // more each pass, at least one pass) until it has MaxPoints points or
  // fewer, or fewer than 3 are left. Other kinds are only repainted.
  void SimplifyPolygon(int32_t hobj, int32_t MaxPoints);
  // Replaces the stair-steps of a traced polyline by straight edges; false,
  // leaving it as it was, for other kinds or when 2 points or fewer would
  // remain.
  bool RemovePolygonJaggedEdges(int32_t hobj);
  // In measurement units (MeasureCoefX/Y) of the polyline's bitmap points;
  // 0 for other kinds and polylines without points. The length follows the
  // open path; the area is that of the closed polygon.
  double GetPolylineLen(int32_t hobj);
  double GetPolylineArea(int32_t hobj);
  // The diagonal of any object's rectangle, both end pixels counted.
  double GetObjDiagLen(int32_t hobj);
  // The centroid of the closed polygon in bitmap coordinates; (0, 0) for
  // other kinds, no points or no area.
  TPoint GetPolylineCentroid(int32_t hobj);

protected:
  // After a polyline's points were edited in place: the rectangle becomes
  // the box of its rounded bitmap points (the empty bounds, 1000000 ..
  // -1000000, without points) and the base box the box of the stored
  // points, so that the points keep their positions.
  void RecomputePolylineBounds(int32_t hobj);

public:

  // ================= DXF drawings =================
  // (DXF import)
  // Adds the lines, circles and arcs of the DXF drawing (text form) in
  // FileName as objects scaled into the current image; everything else of
  // the drawing is skipped. The whole file is read before anything is
  // added: a file that cannot be read, a value that is no number, a value
  // out of range and a drawing that ends before its EOF marker raise and
  // leave the objects as they were. No change notification is fired.
  bool ImportDXF(const std::string& FileName);

  // ================= objects and layers =================
  // (objects and layers)
  // Every layer of Src that has an object counterpart becomes a new object
  // of this viewer, in Src's order: layer 0 only with IncludeLayer0, image
  // layers only with IncludeImageLayers, shape layers only when they are
  // ellipses, rectangles or rounded rectangles. A text layer of Src is
  // sized to its text on the way (enlarge only).
  void CopyAllLayersFrom(TVarnexaView* Src, bool IncludeLayer0, bool IncludeImageLayers);

  // ================= lookup and the few record properties the store needs =================
  int32_t GetObjFromIndex(int32_t idx) const noexcept;
  int32_t GetIndexFromObj(int32_t hobj) const noexcept;
  TVXVObjectKind GetObjKind(int32_t hobj);
  void SetObjKind(int32_t hobj, TVXVObjectKind v);
  void GetObjRect(int32_t hobj, TRect& Rect);
  void SetObjRect(int32_t hobj, const TRect& Rect, bool bMaintainAspectRatio = false);
  TColor GetObjPenColor(int32_t hobj);
  void SetObjPenColor(int32_t hobj, TColor v);
  // The picture of the object's entry, nil without one.
  TVXBitmap* GetObjBitmap(int32_t hobj);
  // Gives the object a copy of v (nil: no picture), shared with an equal
  // picture of the list while ShareBitmaps is on.
  void SetObjBitmap(int32_t hobj, TVXBitmap* v);
  // Selection: the store deselects what it removes.
  bool IsSelObject(int32_t hobj) const noexcept;
  // Only a selectable object is added, with the rest of its group.
  void AddSelObject(int32_t hobj);
  void UnSelAllObjects();
  // Every object in drawing order: copied into another vector viewer, or
  // turned into a layer of a plain viewer (objects without a layer
  // counterpart are left out).
  void CopyAllObjectsTo(TVarnexaView* Dest);

  // ================= the picture list =================
  int32_t BitmapsCount() const noexcept { return static_cast<int32_t>(fBitmaps.size()); }
  // The entry at Index (Index in 0..BitmapsCount()-1).
  const TVXVBitmap& BitmapEntry(int32_t Index) const { return fBitmaps.at(static_cast<size_t>(Index)); }

  // ================= properties =================
  TVXMouseInteractVt MouseInteractVt() const noexcept { return fMouseInteractVt; }
  void SetMouseInteractVt(TVXMouseInteractVt Value);
  TVXUnits MUnit() const noexcept { return fMUnit; }
  void SetMUnit(TVXUnits Value);
  int32_t FloatDigits() const noexcept { return fFloatDigits; }
  void SetFloatDigits(int32_t Value);
  int32_t FloatPrecision() const noexcept { return fFloatPrecision; }
  void SetFloatPrecision(int32_t Value);
  bool ShareBitmaps() const noexcept { return fShareBitmaps; }
  void SetShareBitmaps(bool Value) noexcept { fShareBitmaps = Value; }
  bool ZoomObjectsWidth() const noexcept { return fZoomObjectsWidth; }
  void SetZoomObjectsWidth(bool Value);
  TResampleFilter BitmapResampleFilter() const noexcept { return fBitmapResampleFilter; }
  void SetBitmapResampleFilter(TResampleFilter Value);
  int32_t ObjUndoLimit() const noexcept { return fObjUndoLimit; }
  void SetObjUndoLimit(int32_t Value) noexcept { fObjUndoLimit = Value; }
  bool ObjAutoUndo() const noexcept { return fObjAutoUndo; }
  void SetObjAutoUndo(bool Value) noexcept { fObjAutoUndo = Value; }
  TVXVUndoMode ObjUndoMode() const noexcept { return fObjUndoMode; }
  void SetObjUndoMode(TVXVUndoMode Value) noexcept { fObjUndoMode = Value; }
  bool ObjAntialias() const noexcept { return fObjAntialias; }
  void SetObjAntialias(bool Value);
  bool SelectOnMouseDown() const noexcept { return fSelectOnMouseDown; }
  void SetSelectOnMouseDown(bool Value) noexcept { fSelectOnMouseDown = Value; }
  TPicture* ObjGripImage() const noexcept { return fObjGripImage.get(); }
  void SetObjGripImage(TPicture* Value);
  std::string ExtendedObjectToPut() const { return fExtendedObjectToPut; }
  void SetExtendedObjectToPut(const std::string& Value);
  bool ObjGraphicRender() const noexcept { return fObjGraphicRender; }
  virtual void SetObjGraphicRender(bool Value);
  TVXVGripping ObjGripping() const noexcept { return fGripping; }
  TVXTextControl* MemoEdit() const noexcept { return fMemoEdit; }
  // The format the memo editor gives the next typed character (face,
  // height, style, colour and alignment); defaults while no memo is edited.
  std::unique_ptr<TVXMemoEditCharInfo> MemoEditingGetCharInfo();
  // While a memo is edited: Info's font to the selection and the typed
  // text, its alignment to the caret's paragraph; the editor takes the focus.
  void MemoEditingSetCharInfo(TVXMemoEditCharInfo* Info);
  int32_t MaxTextLength() const noexcept { return fMaxTextLength; }
  void SetMaxTextLength(int32_t Value);
  TPen* InsertingPen() const noexcept { return fInsertingPen.get(); }
  bool UseCentralGrip() const noexcept { return fUseCentralGrip; }
  void SetUseCentralGrip(bool Value) noexcept { fUseCentralGrip = Value; }
  int32_t ObjGripSize() const noexcept { return fObjGripSize; }
  void SetObjGripSize(int32_t Value) noexcept { fObjGripSize = Value; }
  TVXGripShape ObjGripShape() const noexcept { return fObjGripShape; }
  void SetObjGripShape(TVXGripShape Value) noexcept { fObjGripShape = Value; }
  TPen* ObjGripPen() const noexcept { return fObjGripPen.get(); }
  TBrush* ObjGripBrush() const noexcept { return fObjGripBrush.get(); }
  bool CenterNewObjects() const noexcept { return fCenterNewObjects; }
  void SetCenterNewObjects(bool Value) noexcept { fCenterNewObjects = Value; }
  bool MeasureTrack() const noexcept { return fMeasureTrack; }
  void SetMeasureTrack(bool Value) noexcept { fMeasureTrack = Value; }
  double ScaleFactor() const noexcept { return fScale; }
  void SetScaleFactor(double Value);
  double MeasureCoefX() const noexcept { return fCoefX; }
  double MeasureCoefY() const noexcept { return fCoefY; }
  bool ObjBitmapHandleTransparencyOnSel() const noexcept { return fObjBitmapHandleTransparencyOnSel; }
  void SetObjBitmapHandleTransparencyOnSel(bool Value) noexcept { fObjBitmapHandleTransparencyOnSel = Value; }
  int32_t ObjectsCount() const noexcept { return static_cast<int32_t>(fObj.size()); }
  TRect ObjectsExtents();
  int32_t ObjTextEditMode() const noexcept { return fTextEditing; }
  void SetObjTextEditMode(int32_t Value);
  bool AllObjectsHidden() const noexcept { return fAllObjectsHidden; }
  void SetAllObjectsHidden(bool Value);
  bool ObjEditOnNewText() const noexcept { return fObjEditOnNewText; }
  void SetObjEditOnNewText(bool Value) noexcept { fObjEditOnNewText = Value; }
  int32_t MaxSelectionDistance() const noexcept { return fMaxSelectionDistance; }
  void SetMaxSelectionDistance(int32_t Value) noexcept { fMaxSelectionDistance = Value; }
  int32_t MaxMovingDistance() const noexcept { return fMaxMovingDistance; }
  void SetMaxMovingDistance(int32_t Value) noexcept { fMaxMovingDistance = Value; }
  int32_t SelObjectsCount() const noexcept { return static_cast<int32_t>(fSelObj.size()); }
  bool EnableRangeObjectsSelection() const noexcept { return fEnableRangeObjectsSelection; }
  void SetEnableRangeObjectsSelection(bool Value) noexcept { fEnableRangeObjectsSelection = Value; }
  bool ObjBoxInnerSelectable() const noexcept { return fObjBoxInnerSelectable; }
  void SetObjBoxInnerSelectable(bool Value) noexcept { fObjBoxInnerSelectable = Value; }
  int32_t ObjDrawed() const noexcept { return fObjDrawed; }
  bool ObjRulerQuoteHorizon() const noexcept { return fObjRulerQuoteHorizon; }
  void SetObjRulerQuoteHorizon(bool Value);
  bool ObjAngleShowSmall() const noexcept { return fObjAngleShowSmall; }
  void SetObjAngleShowSmall(bool Value);
  bool AllowOutOfBitmapMoving() const noexcept { return fAllowOutOfBitmapMoving; }
  void SetAllowOutOfBitmapMoving(bool Value) noexcept { fAllowOutOfBitmapMoving = Value; }
  bool AllowOutOfBitmapPolylines() const noexcept { return fAllowOutOfBitmapPolylines; }
  void SetAllowOutOfBitmapPolylines(bool Value) noexcept { fAllowOutOfBitmapPolylines = Value; }
  TFont* MeasureHintFont() const noexcept { return fMeasureHintFont.get(); }
  TBrush* MeasureHintBrush() const noexcept { return fMeasureHintBrush.get(); }
  TColor MeasureHintBorder1() const noexcept { return fMeasureHintBorder1; }
  void SetMeasureHintBorder1(TColor Value) noexcept { fMeasureHintBorder1 = Value; }
  TColor MeasureHintBorder2() const noexcept { return fMeasureHintBorder2; }
  void SetMeasureHintBorder2(TColor Value) noexcept { fMeasureHintBorder2 = Value; }
  bool ObjCanUndo() const noexcept { return !fObjUndoList.empty(); }
  int32_t ObjUndoCount() const noexcept { return static_cast<int32_t>(fObjUndoList.size()); }
  TVXPolylineClosingMode PolylineClosingMode() const noexcept { return fPolylineClosingMode; }
  void SetPolylineClosingMode(TVXPolylineClosingMode Value) noexcept { fPolylineClosingMode = Value; }
  TVXPolylineEndingMode PolylineEndingMode() const noexcept { return fPolylineEndingMode; }
  void SetPolylineEndingMode(TVXPolylineEndingMode Value) noexcept { fPolylineEndingMode = Value; }
  bool ObjEnableFastDrawing() const noexcept { return fObjEnableFastDrawing; }
  void SetObjEnableFastDrawing(bool Value) noexcept { fObjEnableFastDrawing = Value; }
  bool ObjAnchorToLayers() const noexcept { return fObjAnchorToLayers; }
  void SetObjAnchorToLayers(bool Value) noexcept { fObjAnchorToLayers = Value; }
  // Set by every change of the objects; the owner reads and clears it.
  bool VectorialChanged() const noexcept { return fVectorialChanged; }
  void SetVectorialChanged(bool Value) noexcept { fVectorialChanged = Value; }

  // ================= events =================
  TNotifyEvent OnSelectObject;
  TVXUserSelectObject OnUserSelectObject;
  TVXUserSelectObject OnUserDeselectObject;
  TVXVMeasureHintEvent OnMeasureHint;
  TVXOnPresentMeasure OnPresentMeasure;
  TVXVDragLenEndEvent OnDragLenEnd;
  TNotifyEvent OnVectorialChanged;
  TNotifyEvent OnBeforeVectorialChanged;
  TVXVNewObject OnNewObject;
  TVXVObjectMoveResizeEvent OnObjectMoveResize;
  TVXVObjectClickEvent OnObjectClick;
  TVXVObjectClickEvent OnObjectDblClick;
  TVXVObjectClickEvent OnObjectOver;
  TKeyEvent OnTextKeyDown;
  TNotifyEvent OnActivateTextEdit;
  TNotifyEvent OnDeactivateTextEdit;
  TVXVTextEditEvent OnTextEdit;
  TNotifyEvent OnTextEditCursorMoved;
  TVXDrawObjectEvent OnBeforeDrawObject;
  TVXDrawObjectEvent OnAfterDrawObject;

protected:
  // The drawing pass of the objects: hobj -3 every object in drawing order,
  // another handle that object alone; LayerIndex -1 every layer, else (with
  // ObjAnchorToLayers) only the objects of that layer. toBitmap draws in
  // bitmap coordinates without the visibility test, otherwise through the
  // view's mapping. Objects are drawn straight onto Target, or through the
  // work bitmap and a coverage pass when they need blending (transparent
  // texts, blend operations, soft shadows, highlight boxes, an alpha target,
  // supersampled antialiasing). ObjectCanvas confines each object's canvas
  // to its own box.
  void DrawObjects(bool toBitmap, TVXBitmap* Target, bool Antialias, int32_t hobj, int32_t LayerIndex,
                   bool ObjectCanvas);
  // Draws one object onto Target (its coverage when drawingAlpha; Target is
  // then the 8-bit alpha). Factor is the supersampling factor. False when
  // the object is hidden, on another layer or outside the visible area.
  bool DrawObject(TVXVObject& Obj, int32_t hobj, TVXBitmap* Target, int32_t LayerIndex, bool drawingAlpha,
                  int32_t Factor, bool ViewMapping, bool CheckVisible, bool BitmapAlpha, bool ObjectCanvas);

  // Set by the painting while the left button is down (fast drawing), and
  // by the mouse handling from the first move with a button down until it
  // is released (dragging).
  bool fFastDrawing = false;
  bool fObjDragging = false;

  // The record a handle addresses: the template for -1, the last heap
  // record for -2, nil for -3 and -4; raises EVXException ("Invalid Object
  // Heap", "Invalid object index") for the rest when it addresses nothing.
  TVXVObject* GetObjRecord(int32_t hobj);

  // ---- operations this class introduces, in slot order
  virtual void DrawInsertingLine();
  virtual void DrawInsertingBox();
  virtual void DrawInsertingEllipse();
  virtual void DrawInsertingRuler();
  virtual void DrawInsertingAngle();
  virtual void DoVectorialChanged();
  virtual void UpdateObjectText();
  virtual void DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY);
  virtual void DoObjectClick(int32_t hobj);
  virtual void DoObjectDblClick(int32_t hobj);
  virtual void DoObjectOver(int32_t hobj);
  virtual void DoBeforeVectorialChanged();
  virtual void DoNewObject(int32_t hobj);
  virtual void DoUserSelectObject(int32_t hobj);
  virtual void DoUserDeselectObject(int32_t hobj);

public:
  // ---- inherited operations
  void AfterLayerPaint(int32_t Index, TVXBitmap* ABitmap, const TRect* UpdRect) override;
  void DoViewChange(int32_t Change) override;
  void ShiftInteractionPoints(int32_t dx, int32_t dy) override;
  void LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps = false) override;
  void SetMouseInteract(TVXMouseInteractGeneral Value) override;
  void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op = vxspReplace) override;
  void AddSelPoint(int32_t x, int32_t y) override;

private:
  void construct();
  void fillObjectDefaults(TVXVObject& Obj);
  void fillTemplate();
  void recomputeMeasureCoefs();
  void refreshMeasureHint();
  // In-place editing of the object fTextEditing (vect_text_objects.cpp):
  // the start (fTextEditing back to -1 when the object cannot be edited),
  // the end (the edited text into the object; the caller resets
  // fTextEditing) and the editors' handlers.
  void startTextEditing();
  void endTextEditing();
  void textEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void memoEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void textEditChanged();
  // A memo is being edited in place.
  bool memoEditing();
  // The store.
  void growStore();
  int32_t addObjectCopy(const TVXVObject& Source);
  void releaseObjectData(TVXVObject& Obj);
  void removeOneObject(int32_t hobj);
  void autoUndoStep();
  // The objects block.
  void compactPictures();
  void writeVXVRecord(TStream& S, int32_t hobj, const TVXVObject& o);
  // (editing helpers)
  void selectOneObject(int32_t hobj, bool withGroup);
  void deselectOneObject(int32_t hobj, bool withGroup);
  void orderOneFrontOf(int32_t hobj, int32_t refobj);
  void orderOneBackTo(int32_t hobj, int32_t refobj);
  void rotateOneObject(int32_t hobj, double angle, TVXRotateCenter center);
  double polySelectionLength(double coefX, double coefY);
  // (user-defined objects helpers)
  // (DXF helpers)
  // The record the DXF entities are copies of: the template with plain line
  // ends, pen width 1 and a plain label.
  TVXVObject dxfWorkRecord() const;
  // (objects and layers helpers)
  // The VXV block: read through and checked into a block of its own, then
  // placed (vect_vxv_stream.cpp).
  struct VxvReadBlock;
  bool readVXVBlock(TStream* Stream, VxvReadBlock& Block);
  void placeVXVBlock(VxvReadBlock& Block, bool AppendObjects);
  // CopyAllObjectsTo for a plain viewer: each object with a layer
  // counterpart becomes a new layer of Dest, in drawing order.
  void copyObjectsToLayers(TVarnexaView* Dest);
  void objectToLayer(const TVXVObject& Obj, TVarnexaView* Dest);
  // ObjPasteFromClipboard for a clipboard that holds an image and no
  // objects: a new picture object from the template (vect_vxv_stream.cpp).
  bool pastePictureObject(int32_t OffsetX, int32_t OffsetY);
  // The drawing of hobj (-3 all) onto Target in bitmap coordinates;
  // LayerIndex -1 every object, else with ObjAnchorToLayers only the
  // objects of that layer (vect_draw.cpp).
  void drawObjectsOnBitmap(TVXBitmap& Target, int32_t hobj, int32_t LayerIndex, bool Antialias,
                           bool AdaptBitmapPixelFormat);
  void layerToObject(TVXLayer* Layer, TVXVObjectKind Kind);
  // (drawing helpers, vect_draw.cpp and vect_draw_measures.cpp)
  // How one drawing maps bitmap coordinates to the target.
  struct ObjDrawMapping {
    int32_t Factor = 1;
    bool ViewMapping = false;
  };
  int32_t objMapX(const TVXVObject& Obj, int64_t X, const ObjDrawMapping& M);
  int32_t objMapY(const TVXVObject& Obj, int64_t Y, const ObjDrawMapping& M);
  int32_t objUnmapX(const TVXVObject& Obj, int32_t X, const ObjDrawMapping& M);
  int32_t objUnmapY(const TVXVObject& Obj, int32_t Y, const ObjDrawMapping& M);
  void objDrawZoom(const ObjDrawMapping& M, double& ZoomX, double& ZoomY);
  // The object's box in target coordinates: its mapped corners, widened by
  // the extent its drawing measures for texts, memos, rulers, angles and
  // line labels.
  TRect measureObjectBox(TVXVObject& Obj, const ObjDrawMapping& M);
  void drawBitmapObject(TVXVObject& Obj, TVXBitmap* Dest, TRect Box, bool BitmapAlpha);
  // Texts and memos in the ordered mapped box; measuring grows plim only.
  void drawTextObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, int32_t hobj, TRect Box, double ZoomX,
                      double ZoomY, bool drawingAlpha, TRect& plim);
  void drawCurvedTextObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TRect Box, double ZoomY, TRect& plim);
  void drawMemoObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, int32_t hobj, TRect Box, double ZoomY,
                      bool drawingAlpha);
  void drawRulerObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TPoint P1, TPoint P2, double InvZoomX,
                       double InvZoomY, TRect& plim);
  void drawAngleObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, double InvZoomX, double InvZoomY,
                       const ObjDrawMapping& M, TRect& plim);
  void drawLineLabelObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TPoint P1, TPoint P2, double ZoomX,
                           double ZoomY, const ObjDrawMapping& M, TRect& plim);
  // The arc of the ellipse in (X1, Y1)-(X2, Y2) from the radial through
  // (X3, Y3) anticlockwise to the one through (X4, Y4), in two halves when
  // it passes 180 degrees (the canvas sweeps at most that far).
  static void drawObjectArc(TVXCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                            int32_t X4, int32_t Y4);
  // The length of a ruler in its units.
  double rulerObjectLength(const TVXVObject& Obj);
  // The picture of a bitmap object; nullptr without one.
  TVXBitmap* objectPicture(const TVXVObject& Obj) const;
  // The picture list.
  void releasePicture(TVXVObject& Obj);
  void setPicture(TVXVObject& Obj, TVXBitmap* Picture);
  void takeSharedPicture(TVXVObject& Obj, int32_t Entry);
  int32_t freePictureEntry();

  // ---- the object store
  std::vector<TVXVObject> fObjHeap;  // size() is the heap count
  bool fObjHeapExists = false;
  std::vector<int32_t> fObj;  // the drawing order; size() is ObjectsCount
  TVXVObject fNewObj;
  std::vector<TVXVBitmap> fBitmaps;
  bool fShareBitmaps = true;
  std::vector<int32_t> fSelObj;

  // ---- measuring
  double fScale = 1.0;
  TVXUnits fMUnit = vxuPixels;
  double fCoefX = 1.0;
  double fCoefY = 1.0;
  int32_t fFloatPrecision = 15;
  int32_t fFloatDigits = 2;
  bool fMeasureTrack = true;
  std::unique_ptr<TFont> fMeasureHintFont;
  std::unique_ptr<TBrush> fMeasureHintBrush;
  TColor fMeasureHintBorder1 = 0xFFFFFF;
  TColor fMeasureHintBorder2 = 0x808080;

  // ---- interaction
  TVXMouseInteractVt fMouseInteractVt;
  TVXVObjectKind fInserting = vxkNONE;
  TVXVGripping fGripping = vxgrNone;
  int32_t fPolylineGrip = -1;
  int32_t fPolylineIntraGrip = -1;
  int32_t fMouseOver = -1;
  TPoint fMouseDownPoint{0, 0};
  TPoint fMouseMovePoint{0, 0};
  std::unique_ptr<TTimer> fMouseStillTimer;

  // ---- in-place editing
  int32_t fTextEditing = -1;
  TVXEdit* fTextEdit = nullptr;  // owned by this viewer as component
  TVXTextControl* fMemoEdit = nullptr;  // owned by this viewer as component
  int32_t fMaxTextLength = 0;
  // The memo whose laid-out text the drawing captures, and the capture.
  const TVXVObject* fMemoWriteFormattedString = nullptr;
  std::u16string fMemoFormattedString;
  bool fDestroying = false;

  // ---- change notification
  bool fVectorialChanged = false;
  bool fVectorialChanging = false;

  // ---- undo
  std::vector<std::unique_ptr<TMemoryStream>> fObjUndoList;
  std::unique_ptr<TMemoryStream> fObjUndoEvicted;  // pushed out by the last save
  int32_t fObjUndoLimit = 1;
  bool fObjAutoUndo = false;
  TVXVUndoMode fObjUndoMode = vxumSeparated;
  bool fSavedUndo = false;  // whether the last automatic undo step ran

  // ---- drawing and the other settings
  std::unique_ptr<TVXBitmap> fCacheBitmap;
  int32_t fObjDrawed = 0;
  int32_t fObjLockPaint = 0;
  bool fZoomObjectsWidth = true;
  TResampleFilter fBitmapResampleFilter = rfNone;
  bool fObjAntialias = true;
  bool fSelectOnMouseDown = true;
  std::unique_ptr<TPicture> fObjGripImage;
  std::string fExtendedObjectToPut;
  bool fObjGraphicRender = false;
  std::unique_ptr<TPen> fInsertingPen;
  bool fUseCentralGrip = false;
  int32_t fObjGripSize = 5;
  TVXGripShape fObjGripShape = vxgsCircle;
  std::unique_ptr<TPen> fObjGripPen;
  std::unique_ptr<TBrush> fObjGripBrush;
  bool fCenterNewObjects = false;
  bool fObjBitmapHandleTransparencyOnSel = true;
  bool fAllObjectsHidden = false;
  bool fObjEditOnNewText = true;
  int32_t fMaxSelectionDistance = -1;
  int32_t fMaxMovingDistance = 1;
  bool fEnableRangeObjectsSelection = true;
  bool fObjBoxInnerSelectable = false;
  bool fObjRulerQuoteHorizon = true;
  bool fObjAngleShowSmall = false;
  bool fAllowOutOfBitmapMoving = true;
  bool fAllowOutOfBitmapPolylines = false;
  TVXPolylineClosingMode fPolylineClosingMode = vxcmManual;
  TVXPolylineEndingMode fPolylineEndingMode = vxemDoubleClick;
  bool fObjEnableFastDrawing = true;
  bool fObjAnchorToLayers = true;
};

}  // namespace varnexa
