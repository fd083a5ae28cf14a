// TVarnexaVect::ImportDXF: the lines, circles and arcs of a DXF drawing in
// its text form, read as pairs of lines (group code, value).
//
// The file comes from outside: it is read whole and turned into a list of
// entities first; only a drawing read to its EOF marker without fault is
// added. Every coordinate is checked to map into the 32-bit plane.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

constexpr double kDxfPi = 3.14159265358979323846;

// Sections by their position in this table, from 1; 0 is none.
constexpr std::string_view kDxfSectionNames[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
constexpr int32_t kDxfHeaderSection = 1;
constexpr int32_t kDxfEntitiesSection = 5;

// One entity as it lands: kind, mapped rectangle and, for arcs, angles.
struct DxfEntity {
  TVXVObjectKind kind = vxkNONE;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double a1 = 0.0, a2 = 0.0;
};

// Restores the pack's decimal separator however the reading ends.
class DxfSeparatorScope {
public:
  DxfSeparatorScope() : fSaved(VXGetDecimalSeparator()) { VXSetDecimalSeparator('.'); }
  ~DxfSeparatorScope() { VXSetDecimalSeparator(fSaved); }
  DxfSeparatorScope(const DxfSeparatorScope&) = delete;
  DxfSeparatorScope& operator=(const DxfSeparatorScope&) = delete;

private:
  char fSaved;
};

std::string_view dxfTrimmed(std::string_view S) noexcept {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

class DxfReader {
public:
  DxfReader(std::string_view Text, int32_t Width, int32_t Height) : fText(Text), fW(Width), fH(Height) {
    fFormat.DecimalSeparator = '.';
    recomputeScale();
  }

  // The entities of the whole drawing; raises on any fault.
  std::vector<DxfEntity> readAll() {
    int32_t section = 0;
    int32_t code = 0;
    std::string_view value;
    while (readPair(code, value)) {
      if (code == 0 && value == "SECTION") {
        if (!readPair(code, value)) break;
        if (code == 2) section = sectionOf(value);
      } else if (code == 0 && value == "EOF") {
        return std::move(fEntities);
      } else if (code == 0 && section == kDxfEntitiesSection) {
        readEntity(value);
      } else if (code == 9 && section == kDxfHeaderSection) {
        readHeaderVariable(value);
      }
    }
    throw EVXException("The DXF drawing ends before its EOF marker");
  }

private:
  static int32_t sectionOf(std::string_view Name) noexcept {
    for (size_t i = 0; i < std::size(kDxfSectionNames); ++i)
      if (kDxfSectionNames[i] == Name) return static_cast<int32_t>(i) + 1;
    return 0;
  }

  bool readLine(std::string_view& Line) noexcept {
    if (fPos >= fText.size()) return false;
    const size_t end = fText.find('\n', fPos);
    const size_t stop = end == std::string_view::npos ? fText.size() : end;
    Line = dxfTrimmed(fText.substr(fPos, stop - fPos));
    fPos = end == std::string_view::npos ? fText.size() : end + 1;
    return true;
  }

  // A group code and its value; false at the end of the text (a code line
  // without its value line included).
  bool readPair(int32_t& Code, std::string_view& Value) {
    std::string_view codeLine;
    if (!readLine(codeLine) || !readLine(Value)) return false;
    Code = VXStrToIntDefAnsi(codeLine, -1);
    return true;
  }

  double toNumber(std::string_view Value) const {
    const long double v = StrToFloat(Value, fFormat);
    if (!std::isfinite(v) || std::fabs(v) > static_cast<long double>(std::numeric_limits<double>::max()))
      throw EVXException("DXF value out of range: " + std::string(Value));
    return static_cast<double>(v);
  }

  // Reads pairs until every one of Codes was met, keeping the last value
  // of each in Values; raises when the text ends first.
  template <size_t N>
  void readCodes(const int32_t (&Codes)[N], double (&Values)[N]) {
    bool met[N] = {};
    size_t missing = N;
    int32_t code = 0;
    std::string_view value;
    while (missing > 0) {
      if (!readPair(code, value)) throw EVXException("The DXF drawing ends before its EOF marker");
      for (size_t i = 0; i < N; ++i) {
        if (Codes[i] != code) continue;
        Values[i] = toNumber(value);
        if (!met[i]) {
          met[i] = true;
          --missing;
        }
      }
    }
  }

  static int32_t checkedCoordinate(double V) {
    if (!std::isfinite(V) || V < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        V > static_cast<double>(std::numeric_limits<int32_t>::max()))
      throw EVXException("DXF coordinate out of range");
    return static_cast<int32_t>(V);
  }

  void recomputeScale() {
    const double s = VXDMin(fW / (fMaxX - fMinX + 1.0), fH / (fMaxY - fMinY + 1.0));
    if (!std::isfinite(s) || s < 0.0) throw EVXException("DXF drawing extents out of range");
    fScale = s;
    fOffset = static_cast<int64_t>(fH) - checkedCoordinate(std::trunc((fMaxY - fMinY) * s));
  }

  TPoint mapped(double X, double Y) const {
    const int64_t x = checkedCoordinate(std::trunc((X - fMinX) * fScale));
    const int64_t y = static_cast<int64_t>(fH) - checkedCoordinate(std::trunc((Y - fMinY) * fScale)) - fOffset;
    return TPoint{static_cast<int32_t>(x), checkedCoordinate(static_cast<double>(y))};
  }

  void readEntity(std::string_view Name) {
    DxfEntity e;
    if (Name == "LINE") {
      double v[4] = {};
      readCodes({10, 20, 11, 21}, v);
      const TPoint p1 = mapped(v[0], v[1]);
      const TPoint p2 = mapped(v[2], v[3]);
      e = DxfEntity{vxkLINE, p1.X, p1.Y, p2.X, p2.Y, 0.0, 0.0};
    } else if (Name == "CIRCLE" || Name == "ARC") {
      double v[3] = {};
      readCodes({10, 20, 40}, v);
      const double cx = v[0], cy = v[1], r = v[2];
      if (Name == "CIRCLE") {
        const TPoint p1 = mapped(cx - r, cy - r);
        const TPoint p2 = mapped(cx + r, cy + r);
        e = DxfEntity{vxkELLIPSE, p1.X, p1.Y, p2.X, p2.Y, 0.0, 0.0};
      } else {
        const TPoint p1 = mapped(cx + r, cy + r);
        const TPoint p2 = mapped(cx - r, cy - r);
        double angles[2] = {};
        readCodes({50, 51}, angles);
        // Measured the other way round: the y axis is flipped.
        e = DxfEntity{vxkARC, p1.X, p1.Y, p2.X, p2.Y, 2.0 * kDxfPi - angles[0] * kDxfPi / 180.0,
                      2.0 * kDxfPi - angles[1] * kDxfPi / 180.0};
      }
    } else {
      return;
    }
    fEntities.push_back(e);
  }

  void readHeaderVariable(std::string_view Name) {
    if (Name != "$EXTMIN" && Name != "$EXTMAX") return;
    double v[2] = {};
    readCodes({10, 20}, v);
    if (Name == "$EXTMIN") {
      fMinX = v[0];
      fMinY = v[1];
    } else {
      fMaxX = v[0];
      fMaxY = v[1];
      recomputeScale();
    }
  }

  std::string_view fText;
  size_t fPos = 0;
  TFormatSettings fFormat;
  int32_t fW;
  int32_t fH;
  double fMinX = 0.0, fMinY = 0.0, fMaxX = 1000.0, fMaxY = 1000.0;
  double fScale = 1.0;
  int64_t fOffset = 0;
  std::vector<DxfEntity> fEntities;
};

std::string dxfFileText(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > std::string().max_size())
    throw EReadError("The DXF drawing is too large");
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0) file.ReadBuffer(text.data(), size);
  return text;
}

}  // namespace

TVXVObject TVarnexaVect::dxfWorkRecord() const {
  TVXVObject work = fNewObj;
  work.BeginShape = vxsNone;
  work.EndShape = vxsNone;
  work.ShapeWidth = 10;
  work.ShapeHeight = 20;
  work.PenWidth = 1;
  work.LabelPosition = vxlEnd;
  work.LabelBorder = vxlRectangle;
  work.DrawnLabelBox = TRect{0, 0, 0, 0};
  return work;
}

bool TVarnexaVect::ImportDXF(const std::string& FileName) {
  const DxfSeparatorScope separator;
  TVXBitmap* image = GetVXBitmap();
  const int32_t w = image != nullptr ? image->GetWidth() : 0;
  const int32_t h = image != nullptr ? image->GetHeight() : 0;
  const std::string text = dxfFileText(FileName);
  const std::vector<DxfEntity> entities = DxfReader(text, w, h).readAll();

  TVXVObject work = dxfWorkRecord();
  for (const DxfEntity& e : entities) {
    work.Kind = e.kind;
    work.x1 = e.x1;
    work.y1 = e.y1;
    work.x2 = e.x2;
    work.y2 = e.y2;
    if (e.kind == vxkARC) {
      work.a1 = e.a1;
      work.a2 = e.a2;
    }
    (void)addObjectCopy(work);
  }
  Update();
  return true;
}

}  // namespace varnexa
