// The outline half of the view's selection: points, polygons, moves, the
// outline record and the rasterisation into the mask.

#include "viewer/vectorized_selection.h"

#include <algorithm>

#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Keeps a selection as one flat point array in which break entries separate the polygons, beside a
// bounding box and one intensity per polygon. Building starts with BeginNewPolygon, which stores
// the intensity, followed by AddPt, which appends and grows the box. Edits to the array itself
// reset OutlineKind to the general outline, while Move shifts points and box and leaves it alone.
// The same array goes unconverted to the stream and, in Rasterize, to the mask's fill, which is
// why both classes must agree on the break value.
static_assert(TVXVectorizedSelection::kBreak == TVXMask::kPolygonBreak);

TVXVectorizedSelection::TVXVectorizedSelection(TCanvas* VCanvas, TColor VColor1, TColor VColor2, bool VAnimated,
                                               bool VSizeable)
    : Canvas(VCanvas), Color1(VColor1), Color2(VColor2), Animated(VAnimated), Sizeable(VSizeable) {}

void TVXVectorizedSelection::append(TPoint p) {
  const int32_t needed = Count() + 1;
  if (needed > fCapacity) {
    // Doubling gives capacities 1, 2, 4, 8 as points arrive one by one; after a load it continues
    // from the loaded count.
    fCapacity = std::max(fCapacity * 2, needed);
    fPoints.reserve(static_cast<size_t>(fCapacity));
  }
  fPoints.push_back(p);
}

void TVXVectorizedSelection::AddPt(int32_t x, int32_t y) {
  append(TPoint{x, y});
  // A single point leaves the box as it was; the second replaces it with the span of both, so a
  // stale box from before Clear does not leak in.
  if (Count() == 2) {
    const TPoint a = fPoints[0], b = fPoints[1];
    SetBox(a.X, a.Y, b.X, b.Y);
  } else if (Count() > 2) {
    fX1 = std::min(fX1, x);
    fY1 = std::min(fY1, y);
    fX2 = std::max(fX2, x);
    fY2 = std::max(fY2, y);
  }
  OutlineKind = 0;
}

void TVXVectorizedSelection::SetBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
  fX1 = std::min(x1, x2);
  fX2 = std::max(x1, x2);
  fY1 = std::min(y1, y2);
  fY2 = std::max(y1, y2);
}

void TVXVectorizedSelection::BeginNewPolygon(int32_t Intensity) {
  const int32_t n = CountPolygons();
  // The new polygon's index equals the current count, so resizing to n + 1 also drops values left
  // over from removed polygons. A second call before any point finds the same n and just
  // overwrites the slot.
  fIntensities.resize(static_cast<size_t>(n) + 1);
  fIntensities[static_cast<size_t>(n)] = Intensity;
  if (!fPoints.empty() && fPoints.back().X != kBreak) {
    append(TPoint{kBreak, kBreak});
    OutlineKind = 0;
  }
}

int32_t TVXVectorizedSelection::CountPolygons() const noexcept {
  int32_t n = 0;
  // A part ends at a break or at the last entry, so a trailing break adds nothing: A B break
  // counts 1, A B break C counts 2.
  for (size_t i = 0; i < fPoints.size(); ++i)
    if (fPoints[i].X == kBreak || i + 1 == fPoints.size()) ++n;
  return n;
}

void TVXVectorizedSelection::RemoveLastPoint() {
  if (!fPoints.empty()) fPoints.pop_back();
  while (!fPoints.empty() && fPoints.back().X == kBreak) fPoints.pop_back();
  OutlineKind = 0;
}

void TVXVectorizedSelection::RemoveLastPolygon() {
  if (fPoints.empty()) return;
  // A trailing break means the last polygon was opened but has no points yet, so dropping the
  // break removes it.
  if (fPoints.back().X == kBreak) {
    fPoints.pop_back();
  } else {
    auto it = std::find_if(fPoints.rbegin(), fPoints.rend(), [](const TPoint& p) { return p.X == kBreak; });
    if (it == fPoints.rend()) {
      Clear();
      return;
    }
    // base() points one past the break found, so std::prev takes the break out too: A B break C D
    // becomes A B.
    fPoints.erase(std::prev(it.base()), fPoints.end());
  }
  OutlineKind = 0;
}

void TVXVectorizedSelection::Clear() {
  fPoints.clear();
  fPoints.shrink_to_fit();
  fCapacity = 0;
  OutlineKind = 0;
}

void TVXVectorizedSelection::Move(int32_t ox, int32_t oy, int32_t max_x, int32_t max_y, bool CutSel) {
  if (ox == 0 && oy == 0) return;
  // The box may come from a stream and lie anywhere in the 32-bit range: the
  // sums are taken in 64 bits and the results clamped back.
  int64_t dx = ox, dy = oy;
  const int64_t x1 = fX1, y1 = fY1, x2 = fX2, y2 = fY2;
  // Works on dx and dy by reference, so a later beyond() sees the limited offsets. With a box of
  // 10..50, max_x 100 and ox 70, dx becomes 50 and the box ends at 60..100. The low edge is tested
  // first and wins when the box overruns both.
  auto clampOffsets = [&] {
    if (x1 + dx < 0)
      dx = -x1;
    else if (x2 + dx >= max_x)
      dx = max_x - x2;
    if (y1 + dy < 0)
      dy = -y1;
    else if (y2 + dy >= max_y)
      dy = max_y - y2;
  };
  auto beyond = [&] { return x1 + dx >= max_x || y1 + dy >= max_y || x2 + dx <= 0 || y2 + dy <= 0; };
  // With CutSel the offsets are limited only when the box would leave the area entirely; a partial
  // overhang is kept.
  const bool outside = beyond();
  if (!CutSel) {
    clampOffsets();
    if (beyond()) return;
  } else if (outside) {
    clampOffsets();
  }
  auto to32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  fX1 = to32(x1 + dx);
  fY1 = to32(y1 + dy);
  fX2 = to32(x2 + dx);
  fY2 = to32(y2 + dy);
  for (TPoint& p : fPoints) {
    if (p.X == kBreak) continue;
    // Points are flattened onto the edge while the box keeps its overhang. The inner max keeps the
    // upper bound from falling below 0, which std::clamp does not allow.
    p.X = to32(std::clamp<int64_t>(p.X + dx, 0, std::max(max_x, 0)));
    p.Y = to32(std::clamp<int64_t>(p.Y + dy, 0, std::max(max_y, 0)));
  }
}

bool TVXVectorizedSelection::IsRectangle() const noexcept {
  if (fPoints.size() != 4) return false;
  bool wasHorizontal = false;
  for (size_t i = 0; i < 4; ++i) {
    // The modulo closes the outline from the last point to the first, so a repeated closing point
    // would make five entries and fail.
    const TPoint a = fPoints[i], b = fPoints[(i + 1) % 4];
    if (a.X == kBreak || b.X == kBreak) return false;
    const bool horizontal = a.Y == b.Y && a.X != b.X;
    const bool vertical = a.X == b.X && a.Y != b.Y;
    if (!horizontal && !vertical) return false;
    // Two successive edges in the same direction would be a folded line; (0,0) (4,0) (4,3) (0,3)
    // alternates and passes.
    if (i > 0 && horizontal == wasHorizontal) return false;
    wasHorizontal = horizontal;
  }
  return true;
}

void TVXVectorizedSelection::SavePointsToStream(TStream* Stream) const {
  // Breaks are counted and written like ordinary points, so the reader recovers the polygons from
  // the array alone.
  Stream->WriteValue<int32_t>(Count());
  for (const TPoint& p : fPoints) {
    Stream->WriteValue<int32_t>(p.X);
    Stream->WriteValue<int32_t>(p.Y);
  }
  for (int32_t v : {fX1, fY1, fX2, fY2}) Stream->WriteValue<int32_t>(v);
  Stream->WriteValue<int32_t>(static_cast<int32_t>(fIntensities.size()));
  for (int32_t v : fIntensities) Stream->WriteValue<int32_t>(v);
}

namespace {

// A count read from a stream of Size-byte entries: refused when negative or
// when the stream cannot hold that many entries.
int32_t checkedCount(TStream* Stream, int32_t Count, int64_t EntrySize) {
  const int64_t left = streamBytesLeft(*Stream);
  // A negative left skips the size test, leaving only the sign check. The product is taken in 64
  // bits because a large count times 8 exceeds 32.
  if (Count < 0 || (left >= 0 && int64_t{Count} * EntrySize > left))
    throw EVXException("Invalid selection outline: " + std::to_string(Count) + " entries");
  return Count;
}

}  // namespace

void TVXVectorizedSelection::LoadPointsFromStream(TStream* Stream, int32_t LoadingVersion) {
  Clear();
  const int32_t count = checkedCount(Stream, Stream->ReadValue<int32_t>(), 8);
  std::vector<TPoint> points(static_cast<size_t>(count));
  for (TPoint& p : points) {
    p.X = Stream->ReadValue<int32_t>();
    p.Y = Stream->ReadValue<int32_t>();
  }
  int32_t box[4];
  for (int32_t& v : box) v = Stream->ReadValue<int32_t>();
  fPoints = std::move(points);
  fCapacity = count;
  fX1 = box[0];
  fY1 = box[1];
  fX2 = box[2];
  fY2 = box[3];
  // Needs the new points in place, since the number of intensities is derived from their breaks.
  const int32_t polygons = CountPolygons();
  if (LoadingVersion >= kSelectionStreamVersion) {
    const int32_t n = checkedCount(Stream, Stream->ReadValue<int32_t>(), 4);
    fIntensities.assign(static_cast<size_t>(n), 0);
    for (int32_t& v : fIntensities) v = Stream->ReadValue<int32_t>();
    // Every polygon needs its value; a short list (a damaged record) gets 1.
    if (n < polygons) fIntensities.resize(static_cast<size_t>(polygons), 1);
  } else {
    fIntensities.assign(static_cast<size_t>(polygons), 1);
  }
}

void TVXVectorizedSelection::Rasterize(TVXMask* SelectionMask) {
  if (!SelectionMask || fPoints.empty()) return;
  // The mask's fill indexes one value per break-separated part.
  const size_t parts = 1 + static_cast<size_t>(std::count_if(
                               fPoints.begin(), fPoints.end(), [](const TPoint& p) { return p.X == kBreak; }));
  // Padding a copy leaves the stored intensities as they were.
  std::vector<int32_t> alphas = fIntensities;
  if (alphas.size() < parts) alphas.resize(parts, 1);
  SelectionMask->DrawPolygon(0, alphas.data(), fPoints.data(), Count());
}

}  // namespace varnexa
