// TVarnexaVect's property accessors of one object: the plain fields, the
// corners and sizes, the font, the text and name, polyline and angle points.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/colour_spaces.h"
#include "platform/gui/graphics.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// Polyline points are kept without a bound of their own; these are the
// rectangle of a polyline without points.
constexpr int32_t kPropsEmptyBoundsLow = 1000000;
// Low lies above high on purpose: the first point added wins both the min and the max, so the box
// shrinks at once to that point. GetAngleValue also tests for the high value, -1000000, as the X
// of an angle point that has not been placed.
constexpr int32_t kPropsEmptyBoundsHigh = -1000000;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t propsRoundHalfEven(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

// A getter answering the field (Fallback for the handles addressing no
// record) and a setter storing it and repainting unless hobj is -1.
#define VARNEXA_VECT_PLAIN_PROPERTY(Name, Field, Type, Fallback)      \
  Type TVarnexaVect::GetObj##Name(int32_t hobj) {                    \
    TVXVObject* rec = GetObjRecord(hobj);                            \
    return rec != nullptr ? static_cast<Type>(rec->Field) : Fallback; \
  }                                                                  \
  void TVarnexaVect::SetObj##Name(int32_t hobj, Type v) {            \
    TVXVObject* rec = GetObjRecord(hobj);                            \
    if (rec == nullptr) return;                                      \
    rec->Field = v;                                                  \
    if (hobj != -1) Update();                                        \
  }

// In each row the first name makes the accessor and the second is the record's field; they differ
// in places, as with MemoLineSpace on LineSpace or ArcStartingAngle on a1. The setters store the
// value as given, without a range check.
VARNEXA_VECT_PLAIN_PROPERTY(PenStyle, PenStyle, TPenStyle, psSolid)
VARNEXA_VECT_PLAIN_PROPERTY(PenWidth, PenWidth, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(BrushColor, BrushColor, TColor, clNone)
VARNEXA_VECT_PLAIN_PROPERTY(BrushStyle, BrushStyle, TBrushStyle, bsSolid)
VARNEXA_VECT_PLAIN_PROPERTY(UserData, UserData, void*, nullptr)
VARNEXA_VECT_PLAIN_PROPERTY(UserDataLength, UserDataLength, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(AspectRatio, AspectRatio, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(RulerUnit, RulerUnit, TVXUnits, vxuPixels)
VARNEXA_VECT_PLAIN_PROPERTY(RulerType, RulerType, TVXVRulerType, vxrtRuler)
VARNEXA_VECT_PLAIN_PROPERTY(PolylineClosed, PolyClosed, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(BlendOperation, BlendOperation, TVXRenderOperation, vxlNormal)
VARNEXA_VECT_PLAIN_PROPERTY(Layer, Layer, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(Transparency, Transparency, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(FontLocked, FontLocked, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(FontQuality, FontQuality, TVXFontQuality, vxfqAntialiased)
VARNEXA_VECT_PLAIN_PROPERTY(BitmapBorder, BitmapBorder, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(MemoBorderColor, MemoBorderColor, TColor, clNone)
VARNEXA_VECT_PLAIN_PROPERTY(MemoBorderStyle, MemoBorderStyle, TPenStyle, psSolid)
VARNEXA_VECT_PLAIN_PROPERTY(MemoHasBitmap, MemoHasBitmap, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(MemoMarginLeft, MemoMarginLeft, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(MemoMarginTop, MemoMarginTop, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(MemoMarginRight, MemoMarginRight, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(MemoMarginBottom, MemoMarginBottom, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(MemoCharsBrushStyle, MemoCharsBrushStyle, TBrushStyle, bsSolid)
VARNEXA_VECT_PLAIN_PROPERTY(MemoLineSpace, LineSpace, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(ArcStartingAngle, a1, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(ArcEndingAngle, a2, double, 0.0)
VARNEXA_VECT_PLAIN_PROPERTY(ID, ID, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(BoxHighLight, BoxHighlight, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(LabelBrushColor, LabelBrushColor, TColor, clNone)
VARNEXA_VECT_PLAIN_PROPERTY(LabelBrushStyle, LabelBrushStyle, TBrushStyle, bsSolid)
VARNEXA_VECT_PLAIN_PROPERTY(LabelPos, LabelPosition, TVXLabelPos, vxlEnd)
VARNEXA_VECT_PLAIN_PROPERTY(LabelBorder, LabelBorder, TVXLabelBorder, vxlNone)
VARNEXA_VECT_PLAIN_PROPERTY(BeginShape, BeginShape, TVXVArrowShape, vxsNone)
VARNEXA_VECT_PLAIN_PROPERTY(EndShape, EndShape, TVXVArrowShape, vxsNone)
VARNEXA_VECT_PLAIN_PROPERTY(ShapeWidth, ShapeWidth, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(ShapeHeight, ShapeHeight, int32_t, 0)
VARNEXA_VECT_PLAIN_PROPERTY(TextAlign, TextAlign, TVXAlignment, vxjLeft)
VARNEXA_VECT_PLAIN_PROPERTY(TextAutoSize, TextAutoSize, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(TextCurveStretch, CurvedStretch, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(TextEditable, TextEditable, bool, false)
VARNEXA_VECT_PLAIN_PROPERTY(TextMaintainAlignmentOnRotate, MaintainTextAlignmentOnRotate, bool, false)

#undef VARNEXA_VECT_PLAIN_PROPERTY

TVXVStyle TVarnexaVect::GetObjStyle(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->Style : TVXVStyle{};
}

// Stores the style and keeps the selection in step with it: an object that stops being selectable
// also leaves the selection.
void TVarnexaVect::SetObjStyle(int32_t hobj, TVXVStyle v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // -2 addresses a record inside the heap without telling which one. Its distance from the heap's
  // start is the real handle, which the selection calls below need.
  if (hobj == -2) hobj = static_cast<int32_t>(rec - fObjHeap.data());
  // Handle -1 belongs to no heap object and cannot be selected, hence the check for hobj >= 0.
  if (!v.Contains(vxvsSelectable) && hobj >= 0 && IsSelObject(hobj)) deselectOneObject(hobj, false);
  rec->Style = v;
  if (hobj != -1) Update();
}

int32_t TVarnexaVect::GetObjGroupIndex(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->GroupIndex : 0;
}

// Puts the object in group v and then brings the selection in line, so that the members of a group
// are selected together. Index 0 means no group and leaves the selection as it is.
void TVarnexaVect::SetObjGroupIndex(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->GroupIndex = v;
  if (hobj == -2) hobj = static_cast<int32_t>(rec - fObjHeap.data());
  if (v != 0 && hobj >= 0) {
    if (IsSelObject(hobj)) {
      // The object is already selected; selecting it again after the new index is stored lets the
      // selection code take its new group into account.
      selectOneObject(hobj, true);
    } else {
      // The group's first object in drawing order decides.
      for (int32_t h : fObj) {
        // fObj lists handles in drawing order, while fObjHeap is indexed by handle. With fObj
        // holding 4, 9, 2 and objects 4 and 9 in group 5, putting object 2 in group 5 stops at 4:
        // if 4 is selected, 2 joins the selection.
        if (fObjHeap[static_cast<size_t>(h)].GroupIndex != v) continue;
        if (IsSelObject(h)) AddSelObject(hobj);
        break;
      }
    }
  }
  if (hobj != -1) Update();
}

int32_t TVarnexaVect::GetObjMemoFixedHeight(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->MemoFixedHeight : 0;
}

// Unlike most setters here this one asks for no repaint, so the caller has to call Update to show
// the change.
void TVarnexaVect::SetObjMemoFixedHeight(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec != nullptr) rec->MemoFixedHeight = v;
}

// ---------------------------------------------------------------------------
// corners and sizes

int32_t TVarnexaVect::GetObjLeft(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // This is the first corner as stored, not the smaller of the two: x1 may lie to the right of x2.
  return rec != nullptr ? rec->x1 : 0;
}

int32_t TVarnexaVect::GetObjTop(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->y1 : 0;
}

int32_t TVarnexaVect::GetObjRight(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->x2 : 0;
}

int32_t TVarnexaVect::GetObjBottom(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->y2 : 0;
}

void TVarnexaVect::SetObjLeft(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // Moving an edge shifts the whole object and keeps its width. With x1 = 10 and x2 = 30, a new
  // left of 15 gives d = 5 and the object spans 15 to 35. SetObjWidth is the one that resizes.
  const int32_t d = v - rec->x1;
  rec->x1 += d;
  rec->x2 += d;
  if (hobj != -1) Update();
}

void TVarnexaVect::SetObjRight(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // The shift is measured from x2 here, so the right edge lands on v and the left edge follows.
  const int32_t d = v - rec->x2;
  rec->x1 += d;
  rec->x2 += d;
  if (hobj != -1) Update();
}

void TVarnexaVect::SetObjTop(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  const int32_t d = v - rec->y1;
  rec->y1 += d;
  rec->y2 += d;
  if (hobj != -1) Update();
}

void TVarnexaVect::SetObjBottom(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  const int32_t d = v - rec->y2;
  rec->y1 += d;
  rec->y2 += d;
  if (hobj != -1) Update();
}

int32_t TVarnexaVect::GetObjWidth(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // Both corner pixels count, hence the + 1: corners 10 and 19 make a width of 10. The absolute
  // value covers corners stored in swapped order.
  return rec != nullptr ? std::abs(rec->x2 - rec->x1) + 1 : 0;
}

int32_t TVarnexaVect::GetObjHeight(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? std::abs(rec->y2 - rec->y1) + 1 : 0;
}

void TVarnexaVect::SetObjWidth(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // The first corner stays and the second moves. The - 1 mirrors the + 1 of GetObjWidth: x1 = 10
  // and a width of 10 put x2 at 19.
  rec->x2 = rec->x1 + v - 1;
  if (hobj != -1) Update();
}

void TVarnexaVect::SetObjHeight(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->y2 = rec->y1 + v - 1;
  if (hobj != -1) Update();
}

TVXVSoftShadow* TVarnexaVect::GetObjSoftShadow(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // The caller gets a pointer to the shadow the record holds, not a copy: changes through it reach
  // the object, and the caller must not delete it. An object without a shadow gives null.
  return rec != nullptr && rec->softShadow ? &*rec->softShadow : nullptr;
}

TVXExtendedObject* TVarnexaVect::GetObjExtendedObject(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // The record keeps ownership; the pointer is only lent.
  return rec != nullptr ? rec->extendedObject.get() : nullptr;
}

int32_t TVarnexaVect::GetObjPolylinePointsCount(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->PolyPointsCount : 0;
}

// ---------------------------------------------------------------------------
// font, text and name

int32_t TVarnexaVect::GetObjFontHeight(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // An object without a font answers 0, and the setters of single font attributes do nothing for
  // it. SetObjFont gives it a font first.
  return rec != nullptr && rec->LogFont ? rec->LogFont->lfHeight : 0;
}

void TVarnexaVect::SetObjFontHeight(int32_t hobj, int32_t v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->LogFont) return;
  rec->LogFont->lfHeight = v;
  if (hobj != -1) Update();
}

std::string TVarnexaVect::GetObjFontName(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->LogFont) return std::string();
  const char* face = rec->LogFont->lfFaceName;
  // The face name is a fixed array that may be filled to its end without a terminator, so the
  // length search is bounded by the array's size.
  return std::string(face, strnlen(face, LF_FACESIZE));
}

void TVarnexaVect::SetObjFontName(int32_t hobj, const std::string& v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->LogFont) return;
  char* face = rec->LogFont->lfFaceName;
  // One byte is held back for the terminating zero, so a longer name is cut to LF_FACESIZE - 1
  // bytes.
  const size_t n = std::min(v.size(), static_cast<size_t>(LF_FACESIZE - 1));
  // Clearing the whole array supplies the terminator and removes the tail of a longer previous
  // name.
  std::memset(face, 0, LF_FACESIZE);
  std::memcpy(face, v.data(), n);
  if (hobj != -1) Update();
}

TFontStyles TVarnexaVect::GetObjFontStyles(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  TFontStyles r;
  if (rec == nullptr || !rec->LogFont) return r;
  // Weights from 700 up read as bold and anything lighter as not. The setter writes only 700 or
  // 400, so other weights do not survive reading the styles and setting them back.
  if (rec->LogFont->lfWeight >= 700) r.Include(fsBold);
  if (rec->LogFont->lfItalic != 0) r.Include(fsItalic);
  if (rec->LogFont->lfUnderline != 0) r.Include(fsUnderline);
  if (rec->LogFont->lfStrikeOut != 0) r.Include(fsStrikeOut);
  return r;
}

void TVarnexaVect::SetObjFontStyles(int32_t hobj, TFontStyles v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->LogFont) return;
  rec->LogFont->lfWeight = v.Contains(fsBold) ? 700 : 400;
  rec->LogFont->lfItalic = v.Contains(fsItalic) ? 1 : 0;
  rec->LogFont->lfUnderline = v.Contains(fsUnderline) ? 1 : 0;
  rec->LogFont->lfStrikeOut = v.Contains(fsStrikeOut) ? 1 : 0;
  if (hobj != -1) Update();
}

double TVarnexaVect::GetObjFontAngle(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr && rec->LogFont ? rec->LogFont->lfEscapement / 10.0 : 0.0;
}

void TVarnexaVect::SetObjFontAngle(int32_t hobj, double v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->LogFont) return;
  // The font keeps its angle in tenths of a degree, and finer parts are cut toward zero: 12.34 is
  // stored as 123 and reads back as 12.3.
  rec->LogFont->lfEscapement = static_cast<int32_t>(std::trunc(v * 10.0));
  if (hobj != -1) Update();
}

void TVarnexaVect::SetObjFont(int32_t hobj, TFont* v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || v == nullptr) return;
  rec->LogFont = v->LogFont();
  // A LogFont has no colour of its own, so the font's colour goes to the object's pen colour and
  // replaces the one it had.
  rec->PenColor = v->Color();
  if (hobj != -1) Update();
}

// Replaces the text and, for a memo, drops the formatting that went with the old text. An
// auto-sized text object also gets its rectangle fitted again.
void TVarnexaVect::SetObjText(int32_t hobj, const std::u16string& v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->Text.reset();
  if (rec->Kind == vxkMEMO) {
    rec->TextFormatRef.reset();
    rec->TextFormat.reset();
  }
  std::u16string text;
  text.reserve(v.size());
  // Only line feeds are kept as line breaks: "a\r\nb" is stored as the three characters a, \n, b.
  for (char16_t c : v)
    if (c != u'\r') text.push_back(c);
  rec->Text = std::move(text);
  // The fit measures the new text, so it must come after the text is stored. Handle -1 is neither
  // fitted nor repainted.
  if (rec->TextAutoSize && rec->Kind == vxkTEXT && hobj != -1) {
    StretchTextRect(hobj);  // repaints
    return;
  }
  if (hobj != -1) Update();
}

std::u16string TVarnexaVect::GetObjText(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // A text never set and an empty one both read as an empty string.
  return rec != nullptr ? rec->Text.value_or(std::u16string()) : std::u16string();
}

void TVarnexaVect::SetObjName(int32_t hobj, const std::string& v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec != nullptr) rec->Name = v;
}

std::string TVarnexaVect::GetObjName(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->Name.value_or(std::string()) : std::string();
}

double TVarnexaVect::GetObjTextCurveCharRot(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->CurvedCharRot / 10.0 : 0.0;
}

void TVarnexaVect::SetObjTextCurveCharRot(int32_t hobj, double v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // Held in tenths like the font angle, cut toward zero; GetObjTextCurveCharRot divides by 10
  // again.
  rec->CurvedCharRot = static_cast<int32_t>(std::trunc(v * 10.0));
  if (hobj != -1) Update();
}

// ---------------------------------------------------------------------------
// polyline and angle points

void TVarnexaVect::SetObjPolylinePoints(int32_t hobj, const std::vector<TPoint>& Points) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // The old points and both boxes are dropped first, because AddPolyLinePoint only ever widens the
  // box. Without the reset the new rectangle would still enclose the old points.
  rec->PolyPoints.clear();
  rec->PolyPointsCount = 0;
  rec->PolyPointsAllocated = 0;
  rec->PolyBaseX1 = rec->PolyBaseY1 = rec->PolyBaseX2 = rec->PolyBaseY2 = 0;
  rec->x1 = rec->y1 = kPropsEmptyBoundsLow;
  rec->x2 = rec->y2 = kPropsEmptyBoundsHigh;
  // Points equal to the one before them are skipped, so the final count can be lower than
  // Points.size(). With no points the rectangle stays at the inverted empty bounds.
  for (const TPoint& p : Points) AddPolyLinePoint(hobj, p.X, p.Y);
  Update();
}

// Appends one point and widens the rectangle to hold it. It does not repaint, so a caller can add
// many points and call Update once.
void TVarnexaVect::AddPolyLinePoint(int32_t hobj, int32_t X, int32_t Y) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  const int32_t count = rec->PolyPointsCount;
  if (count > 0) {
    const TPoint& last = rec->PolyPoints[static_cast<size_t>(count - 1)];
    // Only a repeat of the last point is dropped; a line may still come back to an earlier point.
    if (last.X == X && last.Y == Y) return;
  }
  if (count + 1 > rec->PolyPointsAllocated) {
    // Room grows to twice what is needed: 2 entries at the first point, 6 at the third, 14 at the
    // seventh. PolyPoints is therefore often longer than the line, and only its first
    // PolyPointsCount entries are points.
    rec->PolyPointsAllocated = (count + 1) * 2;
    rec->PolyPoints.resize(static_cast<size_t>(rec->PolyPointsAllocated));
  }
  rec->PolyPoints[static_cast<size_t>(count)] = TPoint{X, Y};
  rec->PolyPointsCount = count + 1;
  rec->x1 = std::min(rec->x1, X);
  rec->y1 = std::min(rec->y1, Y);
  rec->x2 = std::max(rec->x2, X);
  rec->y2 = std::max(rec->y2, Y);
  // The base box records the rectangle the stored points belong to. While the two agree,
  // GetObjPolylinePoints returns the points as stored; once the rectangle is moved or resized, it
  // maps them from the base box.
  rec->PolyBaseX1 = rec->x1;
  rec->PolyBaseY1 = rec->y1;
  rec->PolyBaseX2 = rec->x2;
  rec->PolyBaseY2 = rec->y2;
}

void TVarnexaVect::RemovePolyLinePoint(int32_t hobj, int32_t Index) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || rec->Kind != vxkPOLYLINE || Index < 0 || Index >= rec->PolyPointsCount) return;
  // A copy is needed because SetObjPolylinePoints clears PolyPoints before it reads its argument.
  // Only the counted points are taken, not the spare entries behind them.
  std::vector<TPoint> rest(rec->PolyPoints.begin(), rec->PolyPoints.begin() + rec->PolyPointsCount);
  rest.erase(rest.begin() + Index);
  // Adding the rest again also merges neighbours that have become equal: removing B from A, B, A
  // leaves a single A.
  SetObjPolylinePoints(hobj, rest);
}

TPoint TVarnexaVect::GetObjPolylinePoints(int32_t hobj, int32_t index) {
  TVXVObject* rec = GetObjRecord(hobj);
  // An index out of range answers (-1, -1) rather than raising; GetObjPolylinePointsCount gives
  // the valid range.
  if (rec == nullptr || index < 0 || index >= rec->PolyPointsCount) return TPoint{-1, -1};
  const TPoint p = rec->PolyPoints[static_cast<size_t>(index)];
  // The base box mapped onto the rectangle; a base box of one pixel keeps
  // its offset.
  const double bw = rec->PolyBaseX2 - rec->PolyBaseX1;
  const double bh = rec->PolyBaseY2 - rec->PolyBaseY1;
  // With a base box from 0 to 10 and a rectangle from 20 to 40, sx is 2, and a point stored at X =
  // 5 is returned at 20 + 10 = 30. Swapped corners give a negative scale and so a mirrored line. A
  // zero base extent would divide by zero, hence the 1.0.
  const double sx = bw != 0 ? (rec->x2 - rec->x1) / bw : 1.0;
  const double sy = bh != 0 ? (rec->y2 - rec->y1) / bh : 1.0;
  return TPoint{rec->x1 + propsRoundHalfEven((p.X - rec->PolyBaseX1) * sx),
                rec->y1 + propsRoundHalfEven((p.Y - rec->PolyBaseY1) * sy)};
}

// Takes exactly three points, the middle one being the vertex, and raises on any other number
// before touching the object.
void TVarnexaVect::SetObjAnglePoints(int32_t hobj, const std::vector<TPoint>& Points) {
  if (Points.size() != 3) throw EVXException("Invalid Points array size");
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  for (int i = 0; i < 3; ++i) rec->AnglePoints[i] = Points[static_cast<size_t>(i)];
  const TPoint v = Points[1];
  // The rectangle is centred on the vertex, its half sizes measured to the larger X and the larger
  // Y of the two ends. Vertex (50, 50) with ends (80, 50) and (50, 70) gives 30 and 20, so the
  // rectangle runs from (20, 30) to (80, 70).
  const int32_t hw = std::abs(v.X - std::max(Points[0].X, Points[2].X));
  const int32_t hh = std::abs(v.Y - std::max(Points[0].Y, Points[2].Y));
  rec->x1 = v.X - hw;
  rec->y1 = v.Y - hh;
  rec->x2 = v.X + hw;
  rec->y2 = v.Y + hh;
  Update();
}

TPoint TVarnexaVect::GetObjAnglePoints(int32_t hobj, int32_t index) {
  // Unlike a polyline point, a bad index raises here, even when the handle addresses no record.
  if (index < 0 || index > 2) throw EVXException("Invalid object index");
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->AnglePoints[index] : TPoint{0, 0};
}

// Returns the angle between the two arms in degrees, from 0 to 180, whichever order the ends are
// in. It is 0 while a point is still unplaced.
double TVarnexaVect::GetAngleValue(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return 0.0;
  const TPoint* p = rec->AnglePoints;
  for (int i = 0; i < 3; ++i)
    if (p[i].X == kPropsEmptyBoundsHigh) return 0.0;
  // Each arm's direction is taken from the vertex, p[1]. An end lying on the vertex counts as
  // direction 0.
  const double a1 = std::atan2(static_cast<double>(p[0].Y - p[1].Y), static_cast<double>(p[0].X - p[1].X));
  const double a2 = std::atan2(static_cast<double>(p[2].Y - p[1].Y), static_cast<double>(p[2].X - p[1].X));
  double d = std::fabs(a1 - a2) * 180.0 / M_PI;
  // The directions may lie on both sides of the half turn where atan2 jumps: arms at 170 and -170
  // degrees differ by 340, but the angle between them is 20.
  if (d > 180.0) d = 360.0 - d;
  return d;
}

}  // namespace varnexa
