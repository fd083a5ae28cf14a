// The annotations' vector objects: imaging marks become objects of a vector
// viewer and objects become marks, and the own annotation block's
// vector-object data is read, written, counted and drawn by (hidden) vector
// viewers. The input/output front end lies below this module and reaches
// all of it through the annotations' vector hooks.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/imaging_mark_conversions.h"
#include "platform/gui/colors.h"
#include "platform/rtl/codepages.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_module_p.h"

namespace varnexa {

namespace {

// Translates between imaging marks and the objects of a vector viewer, and serves the vector
// objects stored in an annotation block. A mark passes a coordinate check before an object is made
// from it; an object going out becomes a mark with sorted bounds and points relative to their
// upper left corner. A stored block is read into the given viewer or into a hidden one that lives
// for one call, to be counted, copied or drawn. installVectAnnotationHooks hands these functions
// out as one table.
bool vannotCoordinateUsable(int64_t Value) noexcept {
  return Value >= -kImagingMaxCoordinate && Value <= kImagingMaxCoordinate;
}

// One edge out of range refuses the whole rectangle. The edges are tested as they stand, so a
// rectangle with swapped corners passes too.
bool vannotRectUsable(const TRect& Rect) noexcept {
  return vannotCoordinateUsable(Rect.Left) && vannotCoordinateUsable(Rect.Top) && vannotCoordinateUsable(Rect.Right) &&
         vannotCoordinateUsable(Rect.Bottom);
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647. The callers add or subtract in 64
// bits first and narrow the result here.
int32_t vannotClamp(int64_t Value) noexcept {
  return static_cast<int32_t>(
      std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// ---- marks to objects ---------------------------------------------------------

void vannotFontOfMark(TVarnexaVect& Vect, int32_t hobj, const TLogFontA& Font) {
  // The height is limited on both sides because it may be negative as well as positive.
  Vect.SetObjFontHeight(hobj, std::clamp(VXImagingMarkFontHeight(Font.lfHeight), -kImagingMaxFontHeight,
                                         kImagingMaxFontHeight));
  // One less than LF_FACESIZE, since that Windows size counts the terminating zero.
  Vect.SetObjFontName(hobj, VXImagingMarkFaceName(Font, LF_FACESIZE - 1));
  Vect.SetObjFontStyles(hobj, VXLogFontAToStyles(&Font));
}

// Mark points are relative to the upper left corner of the bounds: with Left 100, a point at X 5
// lands at 105. The sum is formed in 64 bits so that it cannot overflow before it is clamped.
TPoint vannotOffset(const TRect& Bounds, const TPoint& Point) noexcept {
  return TPoint{vannotClamp(int64_t{Bounds.Left} + Point.X), vannotClamp(int64_t{Bounds.Top} + Point.Y)};
}

// Judges the point at its final place, after adding the corner. A small offset can still be
// refused when the bounds themselves lie close to the limit.
bool vannotPointUsable(const TRect& Bounds, const TPoint& Point) noexcept {
  return vannotCoordinateUsable(int64_t{Bounds.Left} + Point.X) && vannotCoordinateUsable(int64_t{Bounds.Top} + Point.Y);
}

// A new object of the viewer's template, of that kind and rectangle; the
// pen colour stays the template's.
int32_t vannotAddObject(TVarnexaVect& Vect, TVXVObjectKind Kind, const TRect& Rect) {
  return Vect.AddNewObject(Kind, Rect, Vect.GetObjPenColor(-1), false);
}

// Each check that can refuse the mark comes before the object is added, so a refused mark leaves
// nothing behind in the viewer. The mark's type number selects the object kind, and the template's
// properties remain wherever the case sets none.
void vannotMarkToObject(TVarnexaVect& Vect, const TVXImagingObject& Mark) {
  const OIAN_MARK_ATTRIBUTES& a = Mark.attrib;
  // The minimum is taken while the value is still unsigned; casting first could turn a very large
  // width into a negative one.
  const int32_t lineWidth = static_cast<int32_t>(std::min(a.uLineSize, kImagingMaxLineWidth));
  const int32_t lineTransparency = a.bHighlighting != 0 ? kImagingHighlightedLine : 255;
  if (!vannotRectUsable(a.lrBounds)) return;
  // Points matter to lines and polylines alone, so other types are not refused for what their
  // point list holds. One unusable point drops the whole mark rather than bending its shape.
  if ((a.uType == 3 || a.uType == 4) && Mark.points != nullptr) {
    for (int32_t i = 0; i < Mark.pointsLen; ++i)
      if (!vannotPointUsable(a.lrBounds, Mark.points[i])) return;
  }
  switch (a.uType) {
    case 1: {
      const int32_t h = vannotAddObject(Vect, vxkBITMAP, a.lrBounds);
      // The viewer is lent the picture through a plain pointer; the mark goes on owning it.
      Vect.SetObjBitmap(h, Mark.image.get());
      break;
    }
    case 3: {
      // A line needs both of its points.
      if (Mark.points == nullptr || Mark.pointsLen < 2) return;
      // The line's rectangle is built from its two points and not from the bounds, which keeps its
      // direction. With bounds at (10,10) and points (30,0) and (0,30) it runs from (40,10) to
      // (10,40).
      const TPoint from = vannotOffset(a.lrBounds, Mark.points[0]);
      const TPoint to = vannotOffset(a.lrBounds, Mark.points[1]);
      const int32_t h = Vect.AddNewObject(vxkLINE, TRect{from.X, from.Y, to.X, to.Y}, VXImagingMarkToColour(a.rgbColor1));
      Vect.SetObjPenStyle(h, psSolid);
      Vect.SetObjPenWidth(h, lineWidth);
      Vect.SetObjBeginShape(h, vxsNone);
      Vect.SetObjEndShape(h, vxsNone);
      Vect.SetObjTransparency(h, lineTransparency);
      break;
    }
    case 4: {
      // One point is enough here, unlike the line; an empty list gives no object.
      if (Mark.points == nullptr || Mark.pointsLen < 1) return;
      std::vector<TPoint> points;
      points.reserve(static_cast<size_t>(Mark.pointsLen));
      for (int32_t i = 0; i < Mark.pointsLen; ++i) points.push_back(vannotOffset(a.lrBounds, Mark.points[i]));
      const int32_t h = Vect.AddNewObject(vxkPOLYLINE, a.lrBounds, VXImagingMarkToColour(a.rgbColor1));
      Vect.SetObjPolylinePoints(h, points);
      Vect.SetObjPenStyle(h, psSolid);
      Vect.SetObjPenWidth(h, lineWidth);
      Vect.SetObjTransparency(h, lineTransparency);
      break;
    }
    case 5: {
      const int32_t h = Vect.AddNewObject(vxkBOX, a.lrBounds, VXImagingMarkToColour(a.rgbColor1));
      Vect.SetObjPenWidth(h, lineWidth);
      Vect.SetObjPenStyle(h, psSolid);
      // A hollow frame: both brushes are cleared so that what lies under the box stays visible.
      // vannotObjectToMark later recognises this type by the clear brush.
      Vect.SetObjBrushStyle(h, bsClear);
      Vect.SetObjMemoCharsBrushStyle(h, bsClear);
      Vect.SetObjBoxHighLight(h, a.bHighlighting != 0);
      break;
    }
    case 6: {
      // The filled counterpart of type 5: the first colour goes to the brush and the outline is
      // switched off, so the line width of the mark is not used.
      const int32_t h = vannotAddObject(Vect, vxkBOX, a.lrBounds);
      Vect.SetObjBrushColor(h, VXImagingMarkToColour(a.rgbColor1));
      Vect.SetObjBrushStyle(h, bsSolid);
      Vect.SetObjMemoCharsBrushStyle(h, bsSolid);
      Vect.SetObjPenStyle(h, psClear);
      Vect.SetObjBoxHighLight(h, a.bHighlighting != 0);
      break;
    }
    case 7:
    case 8:
    case 9:
    case 10: {
      // Texts on no paper, notes on paper of their first colour with the
      // text in their second.
      const bool note = a.uType == 10;
      const int32_t h = Vect.AddNewObject(vxkMEMO, a.lrBounds, VXImagingMarkToColour(note ? a.rgbColor2 : a.rgbColor1));
      Vect.SetObjBrushColor(h, note ? VXImagingMarkToColour(a.rgbColor1) : clWhite);
      Vect.SetObjBrushStyle(h, note ? bsSolid : bsClear);
      Vect.SetObjMemoCharsBrushStyle(h, note ? bsSolid : bsClear);
      Vect.SetObjMemoBorderStyle(h, psClear);
      vannotFontOfMark(Vect, h, a.lfFont);
      Vect.SetObjTextAlign(h, vxjLeft);
      Vect.SetObjFontLocked(h, true);
      Vect.SetObjText(h, Utf8ToUtf16(VXImagingMarkText(Mark)));
      break;
    }
    default:
      // Image references and unknown kinds have no object.
      break;
  }
}

void vannotMarksToObjects(const TVXImagingAnnot& Marks, TObject* View) {
  // The cast to a reference throws std::bad_cast for any other kind of view. vannotIsVectorView
  // asks the same question without throwing and has to be consulted first.
  auto& vect = dynamic_cast<TVarnexaVect&>(*View);
  for (int32_t i = 0; i < Marks.ObjectsCount(); ++i) vannotMarkToObject(vect, *Marks.GetObject(i));
}

// ---- objects to marks ---------------------------------------------------------

// The object's text as the mark keeps it: UTF-8 or the ANSI code page, as
// the settings say, with every line feed after a carriage return.
// The mark of one object; nullptr for the kinds that have none.
std::unique_ptr<TVXImagingObject> vannotObjectToMark(TVarnexaVect& Vect, int32_t hobj) {
  // Kinds without a counterpart leave before a mark is allocated. What passes this switch is what
  // the second switch below handles, its default case being the texts and memos.
  const TVXVObjectKind kind = Vect.GetObjKind(hobj);
  switch (kind) {
    case vxkLINE:
    case vxkPOLYLINE:
    case vxkBOX:
    case vxkBITMAP:
    case vxkTEXT:
    case vxkMEMO:
      break;
    default:
      return nullptr;
  }
  auto mark = std::make_unique<TVXImagingObject>();
  OIAN_MARK_ATTRIBUTES& a = mark->attrib;
  a.dwReserved4 = kImagingMarkFromViewer;
  a.bVisible = -1;
  TRect corners{0, 0, 0, 0};
  Vect.GetObjRect(hobj, corners);
  TRect& bounds = a.lrBounds;
  // An object may have been drawn from right to left or upwards, so its corners are sorted for the
  // mark. The unsorted corners are kept, because the line case needs them.
  bounds = TRect{std::min(corners.Left, corners.Right), std::min(corners.Top, corners.Bottom),
                 std::max(corners.Left, corners.Right), std::max(corners.Top, corners.Bottom)};
  // The reverse of vannotOffset. It holds a reference to the bounds, so they must be filled in
  // before the first call.
  const auto relative = [&bounds](int64_t X, int64_t Y) {
    return TPoint{vannotClamp(X - bounds.Left), vannotClamp(Y - bounds.Top)};
  };
  const auto lineAttributes = [&] {
    a.rgbColor1 = VXImagingColourToMark(Vect.GetObjPenColor(hobj));
    a.uLineSize = static_cast<uint32_t>(Vect.GetObjPenWidth(hobj));
    // Marks know highlighting as a yes or no, so the transparency is reduced to a comparison with
    // the threshold.
    a.bHighlighting = Vect.GetObjTransparency(hobj) < kImagingHighlightBelow ? 1 : 0;
  };
  switch (kind) {
    case vxkLINE:
      a.uType = 3;
      // Corners (50,10) and (20,40) give bounds from (20,10) to (50,40) and the points (30,0) and
      // (0,30).
      lineAttributes();
      // The corners in their own order, so the line keeps its direction.
      mark->points.reset(new TPoint[2]{relative(corners.Left, corners.Top), relative(corners.Right, corners.Bottom)});
      mark->pointsLen = 2;
      break;
    case vxkPOLYLINE: {
      a.uType = 4;
      lineAttributes();
      const int32_t count = Vect.GetObjPolylinePointsCount(hobj);
      // A polyline without points still yields a mark, with its point list left unset.
      if (count > 0) {
        mark->points.reset(new TPoint[static_cast<size_t>(count)]);
        for (int32_t i = 0; i < count; ++i) {
          const TPoint p = Vect.GetObjPolylinePoints(hobj, i);
          mark->points[i] = relative(p.X, p.Y);
        }
        mark->pointsLen = count;
      }
      break;
    }
    case vxkBOX:
      a.bHighlighting = Vect.GetObjBoxHighLight(hobj) ? 1 : 0;
      // The brush decides between the two box types: a clear one makes a frame with the pen's
      // colour and width, any other a filled box with the brush colour.
      if (Vect.GetObjBrushStyle(hobj) == bsClear) {
        a.uType = 5;
        a.rgbColor1 = VXImagingColourToMark(Vect.GetObjPenColor(hobj));
        a.uLineSize = static_cast<uint32_t>(Vect.GetObjPenWidth(hobj));
      } else {
        a.uType = 6;
        a.rgbColor1 = VXImagingColourToMark(Vect.GetObjBrushColor(hobj));
      }
      break;
    case vxkBITMAP: {
      a.uType = 1;
      TVXBitmap* picture = Vect.GetObjBitmap(hobj);
      // The mark gets a bitmap object of its own, since the one returned belongs to the viewer.
      // Without a picture the mark is still made, with no image.
      if (picture != nullptr) mark->image = std::make_unique<TVXBitmap>(picture);
      break;
    }
    default: {
      // Texts and memos: on no paper a text, on paper a note.
      if (Vect.GetObjBrushStyle(hobj) == bsClear) {
        a.uType = 7;
        a.rgbColor1 = VXImagingColourToMark(Vect.GetObjPenColor(hobj));
      } else {
        a.uType = 10;
        a.rgbColor1 = VXImagingColourToMark(Vect.GetObjBrushColor(hobj));
        a.rgbColor2 = VXImagingColourToMark(Vect.GetObjPenColor(hobj));
      }
      // A text sized to its text reaches further than its rectangle says.
      if (kind == vxkTEXT && Vect.GetObjTextAutoSize(hobj))
        bounds.Right = vannotClamp(int64_t{bounds.Right} + std::llabs(int64_t{Vect.GetObjFontHeight(hobj)}));
      VXImagingSetMarkFont(a.lfFont, Vect.GetObjFontName(hobj), Vect.GetObjFontHeight(hobj), Vect.GetObjFontStyles(hobj));
      mark->text = VXImagingTextToMark(Utf16ToUtf8(Vect.GetObjText(hobj)));
      break;
    }
  }
  return mark;
}

// Appends to Marks in the viewer's index order and leaves entries already there alone. Objects
// that have no mark are passed over.
void vannotObjectsToMarks(TObject* View, std::vector<std::unique_ptr<TVXImagingObject>>& Marks) {
  auto& vect = dynamic_cast<TVarnexaVect&>(*View);
  for (int32_t i = 0; i < vect.ObjectsCount(); ++i) {
    std::unique_ptr<TVXImagingObject> mark = vannotObjectToMark(vect, vect.GetObjFromIndex(i));
    if (mark != nullptr) Marks.push_back(std::move(mark));
  }
}

// ---- the own annotation block's vector objects --------------------------------

bool vannotIsVectorView(TObject* View) { return dynamic_cast<TVarnexaVect*>(View) != nullptr; }

void vannotSaveObjects(TObject* View, TStream& Body) { dynamic_cast<TVarnexaVect&>(*View).SaveToStreamVXV(&Body, -3); }

bool vannotLoadObjects(TObject* View, TStream& Body) {
  return dynamic_cast<TVarnexaVect&>(*View).LoadFromStreamVXV(&Body, true);
}

// A hidden vector viewer holding the objects of Body; nullptr for a damaged
// block.
std::unique_ptr<TVarnexaVect> vannotHiddenViewerOf(TStream& Body) {
  std::unique_ptr<TVarnexaVect> hidden(TVarnexaVect::CreateInternal(nullptr, 0));
  if (!hidden->LoadFromStreamVXV(&Body, true)) return nullptr;
  return hidden;
}

// Returns -1 for a damaged block, which keeps it apart from a valid block with 0 objects. Reading
// moves the position of Body.
int32_t vannotCountObjects(TStream& Body) {
  const std::unique_ptr<TVarnexaVect> hidden = vannotHiddenViewerOf(Body);
  return hidden != nullptr ? hidden->ObjectsCount() : -1;
}

// The target needs to be no more than a plain view here, as the hidden vector viewer does the
// reading. A damaged block returns false before the view is touched.
bool vannotObjectsToView(TStream& Body, TObject* View) {
  auto& view = dynamic_cast<TVarnexaView&>(*View);
  const std::unique_ptr<TVarnexaVect> hidden = vannotHiddenViewerOf(Body);
  if (hidden == nullptr) return false;
  hidden->CopyAllObjectsTo(&view);
  return true;
}

// The opposite case: a block of layers is read into a hidden plain view, and its layers are then
// copied into the vector viewer. A failed load leaves the viewer unchanged.
bool vannotLayersToObjects(TStream& Body, TObject* View) {
  auto& vect = dynamic_cast<TVarnexaVect&>(*View);
  TVarnexaView hidden(nullptr);
  if (!hidden.LayersLoadFromStream(&Body, true)) return false;
  vect.CopyAllLayersFrom(&hidden, false, true);
  return true;
}

bool vannotDrawObjects(TStream& Body, TVXBitmap& Target, bool Antialias) {
  const std::unique_ptr<TVarnexaVect> hidden = vannotHiddenViewerOf(Body);
  if (hidden == nullptr) return false;
  // Set on the hidden viewer before drawing, because DrawObjects looks at this flag when it
  // chooses between its two compositing paths.
  hidden->SetObjGraphicRender(true);
  hidden->DrawObjectsToBitmap(&Target, Antialias, true);
  return true;
}

}  // namespace

// With Install false the default-constructed table is installed, replacing whatever was set
// before. A new hook has to be assigned inside the block to take effect.
void installVectAnnotationHooks(bool Install) {
  AnnotationVectorHooks hooks;
  if (Install) {
    hooks.IsVectorView = vannotIsVectorView;
    hooks.MarksToObjects = vannotMarksToObjects;
    hooks.ObjectsToMarks = vannotObjectsToMarks;
    hooks.SaveObjects = vannotSaveObjects;
    hooks.LoadObjects = vannotLoadObjects;
    hooks.CountObjects = vannotCountObjects;
    hooks.ObjectsToView = vannotObjectsToView;
    hooks.LayersToObjects = vannotLayersToObjects;
    hooks.DrawObjects = vannotDrawObjects;
  }
  installAnnotationVectorHooks(hooks);
}

}  // namespace varnexa
