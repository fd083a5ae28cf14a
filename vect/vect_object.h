#pragma once
// The record of one vector object (TVXVObject), its kinds and auxiliary
// types, the character format of a memo and one entry of the shared picture
// list. All coordinates are bitmap pixels.
//
// Ownership: the owned parts of a record (text, font, curve points, memo
// formats, polyline points, shadow) are value members, so a record copy
// never shares them; the user-defined object is not copied with the record. Only UserData is a bare pointer: it is
// owned by the record (allocated with std::malloc) when UserDataLength > 0,
// and belongs to the caller when the length is 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"
#include "vect/extended_object.h"

namespace varnexa {

enum TVXVObjectKind : uint8_t {
  vxkNONE, vxkLINE, vxkBOX, vxkELLIPSE, vxkARC, vxkBITMAP, vxkTEXT, vxkRULER, vxkPOLYLINE, vxkANGLE, vxkMEMO,
  vxkLINELABEL, vxkEXTENDED
};

enum TVXVStyleItem : uint8_t { vxvsSelectable, vxvsMoveable, vxvsSizeable, vxvsVisible, vxvsHideGrips };
// Stored as one byte: bit n is item n.
using TVXVStyle = TSet<TVXVStyleItem, 8>;

enum TVXVArrowShape : uint8_t { vxsNone, vxsInArrow, vxsOutArrow };
enum TVXLabelPos : uint8_t { vxlBegin, vxlEnd };
enum TVXLabelBorder : uint8_t { vxlNone, vxlRectangle, vxlRoundRect, vxlEllipse };
enum TVXVRulerType : uint8_t { vxrtRuler, vxrtQuoteBegin, vxrtQuoteCenter, vxrtQuoteEnd };
// The centre objects are rotated about: each object's own, or the image's.
enum TVXRotateCenter : uint8_t { vxrObject, vxrImage };

// One character format of a memo, shared by refcount characters.
struct VARNEXA_API TVXCharInfo {
  int32_t refcount = 0;
  std::string name;  // font face, at most 255 characters
  int32_t height = 0;  // the platform font's Height: negative = character height in pixels
  TFontStyles style;
  TColor color = 0;
  TColor brushColor = 0;
  TBrushStyle brushStyle = bsSolid;
  TVXAlignment align = vxjLeft;
};

// The user-defined object of a vxkEXTENDED record, owned by the record. A
// copy of the holder is empty: two records never share one object, and the
// store clones it where a copied record is to have one.
class VARNEXA_API TVXExtendedObjectHolder {
public:
  TVXExtendedObjectHolder() = default;
  TVXExtendedObjectHolder(const TVXExtendedObjectHolder&) noexcept {}
  TVXExtendedObjectHolder& operator=(const TVXExtendedObjectHolder& Other) noexcept {
    if (this != &Other) fObject.reset();
    return *this;
  }
  TVXExtendedObjectHolder(TVXExtendedObjectHolder&&) noexcept = default;
  TVXExtendedObjectHolder& operator=(TVXExtendedObjectHolder&&) noexcept = default;
  ~TVXExtendedObjectHolder();

  TVXExtendedObject* get() const noexcept { return fObject.get(); }
  TVXExtendedObject* operator->() const noexcept { return fObject.get(); }
  explicit operator bool() const noexcept { return fObject != nullptr; }
  void reset(TVXExtendedObject* Object = nullptr) noexcept { fObject.reset(Object); }

private:
  std::unique_ptr<TVXExtendedObject> fObject;
};

struct VARNEXA_API TVXVObject {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXVObjectKind Kind = vxkNONE;
  int32_t Transparency = 255;
  void* UserData = nullptr;
  int32_t UserDataLength = 0;
  bool AspectRatio = false;
  TVXRenderOperation BlendOperation = vxlNormal;
  int32_t Layer = 0;
  TVXVArrowShape BeginShape = vxsNone;
  TVXVArrowShape EndShape = vxsNone;
  int32_t ShapeWidth = 0;
  int32_t ShapeHeight = 0;
  TColor LabelBrushColor = 0;
  TBrushStyle LabelBrushStyle = bsSolid;
  TVXLabelPos LabelPosition = vxlEnd;
  TVXLabelBorder LabelBorder = vxlRectangle;
  TRect DrawnLabelBox{0, 0, 0, 0};
  TColor PenColor = 0;
  TPenStyle PenStyle = psSolid;
  int32_t PenWidth = 1;
  TColor BrushColor = 0;
  TBrushStyle BrushStyle = bsSolid;
  bool BoxHighlight = false;
  double a1 = 0.0;
  double a2 = 0.0;
  int32_t BitmapIdx = -1;
  bool BitmapBorder = false;
  // nullopt: no text; the text is UTF-16, as it is stored.
  std::optional<std::u16string> Text;
  // nullopt: no font.
  std::optional<LOGFONT> LogFont;
  TVXFontQuality FontQuality = vxfqAntialiased;
  TVXAlignment TextAlign = vxjLeft;
  bool TextAutoSize = false;
  bool FontLocked = true;
  std::vector<TDPoint> CurvedPos;  // holds CurvedLen points
  int32_t CurvedLen = 0;
  int32_t CurvedCharRot = 0;
  bool CurvedStretch = true;
  bool TextEditable = true;
  bool MaintainTextAlignmentOnRotate = false;
  // Per character of a memo: index of its entry in TextFormat.
  std::optional<std::vector<int32_t>> TextFormatRef;
  std::optional<std::vector<TVXCharInfo>> TextFormat;
  int32_t LineSpace = 0;
  TColor MemoBorderColor = 0;
  TPenStyle MemoBorderStyle = psSolid;
  int32_t MemoFixedHeight = 0;
  bool MemoHasBitmap = false;
  double MemoMarginLeft = 0.0, MemoMarginTop = 0.0, MemoMarginRight = 0.0, MemoMarginBottom = 0.0;
  TBrushStyle MemoCharsBrushStyle = bsSolid;
  std::optional<std::string> Name;
  int32_t ID = 0;
  TVXVStyle Style;
  TVXUnits RulerUnit = vxuPixels;
  TVXVRulerType RulerType = vxrtQuoteCenter;
  // PolyPointsAllocated points of room, the first PolyPointsCount used.
  std::vector<TPoint> PolyPoints;
  int32_t PolyPointsCount = 0;
  int32_t PolyPointsAllocated = 0;
  int32_t PolyBaseX1 = 0, PolyBaseY1 = 0, PolyBaseX2 = 0, PolyBaseY2 = 0;
  bool PolyClosed = false;
  std::vector<TPoint> DrawnPoints;
  int32_t DrawnPointsCount = 0;
  int32_t DrawnPointsAllocated = 0;
  TPoint AnglePoints[3] = {};
  int32_t lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
  TRect plim{0, 0, 0, 0};
  int32_t pwidth = 0;
  std::optional<TVXVSoftShadow> softShadow;
  TVXExtendedObjectHolder extendedObject;
  int32_t GroupIndex = 0;
};

// One entry of the shared picture list: the picture (owned by the list) and
// the number of objects, and the template, that use it. An empty entry has
// no bitmap and count 0.
struct VARNEXA_API TVXVBitmap {
  std::unique_ptr<TVXBitmap> fBitmap;
  int32_t fRefCount = 0;
};

}  // namespace varnexa
