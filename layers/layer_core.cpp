// TVXLayer: life cycle, plain properties, notification, rendering cache and
// painting into the viewer's back buffer.

#include <algorithm>
#include <cmath>
#include <random>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "layers/layer.h"
#include "layers/layer_merge.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/negative.h"

namespace varnexa {

// ---- TDPointArrayRec --------------------------------------------------------------

void TDPointArrayRec::Clear() noexcept {
  // With AllocPtCount at 0 every positive count counts as growth, so the next SetCount refills Pts
  // with zero points and no old ones show through.
  PtCount = 0;
  AllocPtCount = 0;
}

// Drops the storage as well as the counts. shrink_to_fit is a request the library may decline, so
// the counts, and not the capacity, say that the record is empty.
void TDPointArrayRec::Free() noexcept {
  Pts.clear();
  Pts.shrink_to_fit();
  Clear();
}

// Growth past AllocPtCount replaces the block and loses the old points, so callers write all their
// points after this call. From an empty record, 5 allocates 10 zeroed points; a following 8 just
// raises PtCount, while 11 allocates 22 and zeroes everything again. Negative counts are taken as
// 0.
void TDPointArrayRec::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (N == PtCount) return;
  PtCount = N;
  if (N > AllocPtCount) {
    AllocPtCount = 2 * N;
    Pts.assign(static_cast<std::size_t>(AllocPtCount), TDPoint{});
  } else if (Pts.size() < static_cast<std::size_t>(N)) {
    // A cleared record keeps AllocPtCount 0 but may have kept its block.
    Pts.resize(static_cast<std::size_t>(N));
  }
}

// The count must be set first, because it makes the room the loop writes into. An empty span
// leaves a record with PtCount 0.
void TDPointArrayRec::Fill(std::span<const TPoint> Points) {
  SetCount(static_cast<int32_t>(Points.size()));
  for (std::size_t i = 0; i < Points.size(); ++i) Pts[i] = {double(Points[i].X), double(Points[i].Y)};
}

void TDPointArrayRec::Fill(std::span<const TDPoint> Points) {
  SetCount(static_cast<int32_t>(Points.size()));
  std::copy(Points.begin(), Points.end(), Pts.begin());
}

// ---- unit state -------------------------------------------------------------------

namespace {

// One bitmap serves all layers, and it is created on first demand. The slot is empty while
// withScratch lends the bitmap out, so a nested run gets a bitmap of its own, which the outer run
// frees when it puts its bitmap back.
std::unique_ptr<TVXBitmap>& scratchBitmap() {
  static std::unique_ptr<TVXBitmap> scratch;
  return scratch;
}

TGUID newGuid() {
  // A random (version 4, RFC 4122 variant) GUID.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  // Two 64-bit draws supply all 128 bits: the first fills D1 to D3, the second the eight bytes of
  // D4, lowest byte first.
  const uint64_t a = engine();
  const uint64_t b = engine();
  TGUID g;
  g.D1 = static_cast<uint32_t>(a >> 32);
  g.D2 = static_cast<uint16_t>(a >> 16);
  // The top four bits are replaced by the version number, so low bits 0xABCD become 0x4BCD.
  g.D3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(b >> (8 * i));
  // The top two bits must read 10 for this variant: 0xFF turns into 0xBF and 0x00 into 0x80.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

// The settings are read at each call, so a changed effect counts from the next drawing on without
// any cache to refresh.
bool coreFastEffectBit(TVXLayerFastDrawingEffect Bit) {
  return VXGetGlobalSettings()->LayerFastDrawingEffects.Contains(Bit);
}

// Characters of a UTF-8 text (code points).
std::size_t utf8Length(const std::string& S) {
  // Counts the bytes that are not continuation bytes (bit pattern 10xxxxxx). An accented letter
  // stored as 0xC3 0xA9 therefore counts once.
  std::size_t n = 0;
  for (unsigned char c : S)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The first Count characters of a UTF-8 text.
std::string utf8Left(const std::string& S, std::size_t Count) {
  // The cut falls just before the lead byte of character Count + 1, so no character is split. A
  // text with Count characters or fewer comes back whole.
  std::size_t n = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
      if (n == Count) return S.substr(0, i);
      ++n;
    }
  }
  return S;
}

}  // namespace

// The module keeps ownership. The pointer goes stale once a later withScratch run swaps the
// bitmap, so it should not be stored.
TVXBitmap* layerScratchBitmap() {
  auto& scratch = scratchBitmap();
  if (!scratch) scratch = std::make_unique<TVXBitmap>();
  return scratch.get();
}

namespace {

// Runs Render on the module's scratch bitmap. A renderer that replaces the
// bitmap (one of another size or format) hands the new one back to the
// module, which keeps owning it; the one it freed is no longer referred to.
template <class Render>
TVXBitmap* withScratch(Render&& render) {
  std::unique_ptr<TVXBitmap>& owned = scratchBitmap();
  if (!owned) owned = std::make_unique<TVXBitmap>();
  // Ownership is given up during the run because Render may free this bitmap and put another into
  // the pointer. Left in the unique_ptr, the old address would be deleted a second time.
  TVXBitmap* scratch = owned.release();
  try {
    render(scratch);
  } catch (...) {
    // Whatever the pointer holds when Render throws goes back into the slot, so a replacement
    // bitmap is not leaked.
    owned.reset(scratch);
    throw;
  }
  owned.reset(scratch);
  // The caller gets a borrowed pointer whose pixels last until the next use of the scratch bitmap.
  return scratch;
}

}  // namespace

// ---- construction -----------------------------------------------------------------

TVXLayer::TVXLayer(IVXLayerViewer* Owner)
    : SoftShadow(std::make_unique<TVXVSoftShadow>()), InnerGlow(std::make_unique<TVXVSoftShadow>()),
      fGuid(newGuid()), fOwner(Owner) {
  // The owner may be null; methods that need the viewer test for it first.
  fCachedShapePoints.Clear();
  fDrawnPoints.Clear();
}

TVXLayer::~TVXLayer() {
  fDrawnPoints.Free();
  // With fUpdating set, LayerChange returns at once, so nothing done from here on reports a dying
  // layer to the viewer.
  fUpdating = true;
  InvalidateCache();
}

// Writes the fields directly instead of through the setters, so no change is reported and the
// layer is not marked modified. Name, guid, tag and group members elsewhere are left as they are,
// apart from the group index, which goes back to 0.
void TVXLayer::SetDefaults() {
  fVisible = true;
  fVisibleBox = true;
  fSelectable = true;
  fTransparency = 255;
  fOpacity = 1.0;
  fFillOpacity = 1.0;
  fPosX = fPosY = 0;
  // In an image layer a size of 0 means the bitmap's own size, see WidthD.
  fResizedWidth = fResizedHeight = 0;
  fClientAreaBox = TRect{};
  fDrawingInfo = TVXDrawingInfo{};
  fCropped = fLocked = fIsMask = fMaskInverted = fDrawOuter = fSelected = fAspectRatioLocked = false;
  fOperation = vxlNormal;
  // The block itself stays with the layer until it is replaced or freed.
  fUserDataLen = 0;
  fRotate = 0;
  fRotateCenterX = fRotateCenterY = 0.5;
  fFlip = fdNone;
  fAlphaEdgeFeathering = 0;
  fGroupIndex = 0;
  fAntiAlias = true;
  // The cached bitmap itself is kept; the cleared flag makes the next paint render into it again.
  fLayerCacheValid = false;
  *SoftShadow = TVXVSoftShadow{};
  // These lines must come before the glow is copied from the shadow: the glow takes over the
  // disabled state, radius and offsets and then changes just its intensity and colour.
  SoftShadow->Enabled = false;
  SoftShadow->Radius = 3.0;
  SoftShadow->OffsetX = SoftShadow->OffsetY = 0;
  SoftShadow->Intensity = 100;
  SoftShadow->ShadowColor = TRGB{0, 0, 0};
  *InnerGlow = *SoftShadow;
  InnerGlow->Intensity = 0;
  InnerGlow->ShadowColor = TRGB{255, 255, 255};
}

// ---- notification and cache -------------------------------------------------------

void TVXLayer::LayerChange(bool ResetLayerCache) {
  // While fUpdating is set the whole notice is dropped, not postponed: neither the modified flag
  // nor the cache is touched, and whoever sets it has to report the change afterwards.
  if (fUpdating) return;
  fModified = true;
  // Pass true when the rendered pixels themselves change, and false for properties that are
  // applied while the finished rendering is drawn.
  if (ResetLayerCache) InvalidateCache();
  if (fOwner) fOwner->SetLayersPendingChange();
}

void TVXLayer::InvalidateCache() {
  // The bitmap stays allocated as the target of the next rendering. The outline has to be emptied,
  // because drawTextFrame builds a new one only when it finds no points.
  fLayerCacheValid = false;
  fCachedShapePoints.Free();
}

void TVXLayer::FreeCache() {
  // Gives the bitmap's memory back too, and leaves the cached outline alone, since that does not
  // depend on the bitmap.
  fLayerCacheBitmap.reset();
  fLayerCacheValid = false;
}

bool TVXLayer::cacheUsable(int32_t LyrIdx) const {
  if (!fOwner) return false;
  // The viewer's value is either -1, which caches every layer, or a count of layers from the
  // bottom: 3 caches the indexes 0, 1 and 2.
  const int32_t caching = fOwner->LayersCaching();
  return caching == -1 || caching > LyrIdx;
}

// ---- simple properties ------------------------------------------------------------

void TVXLayer::SetName(const std::string& Value) { fName = Value; LayerChange(false); }
void TVXLayer::SetGuid(const TGUID& Value) { fGuid = Value; LayerChange(false); }
void TVXLayer::SetTag(int32_t Value) { fTag = Value; LayerChange(false); }
void TVXLayer::SetVisible(bool Value) { fVisible = Value; LayerChange(false); }
void TVXLayer::SetVisibleBox(bool Value) { fVisibleBox = Value; LayerChange(false); }
void TVXLayer::SetTransparency(int32_t Value) { fTransparency = Value; LayerChange(false); }
// Opacity, transparency, operation and flip are applied in DrawRenderedBitmap, after the cache has
// been read, so their setters leave the cache valid.
void TVXLayer::SetOpacity(double Value) { fOpacity = Value; LayerChange(false); }
// Fill opacity is an input of the figure drawing, as in applyFill, so a cached rendering no longer
// matches.
void TVXLayer::SetFillOpacity(double Value) { fFillOpacity = Value; LayerChange(true); }
void TVXLayer::SetCropped(bool Value) { fCropped = Value; LayerChange(false); }
void TVXLayer::SetLocked(bool Value) { fLocked = Value; LayerChange(false); }
void TVXLayer::SetSelectable(bool Value) { fSelectable = Value; LayerChange(false); }
void TVXLayer::SetOperation(TVXRenderOperation Value) { fOperation = Value; LayerChange(false); }
void TVXLayer::SetDrawOuter(bool Value) { fDrawOuter = Value; LayerChange(false); }
void TVXLayer::SetRotateCenterX(double Value) { fRotateCenterX = Value; LayerChange(true); }
void TVXLayer::SetRotateCenterY(double Value) { fRotateCenterY = Value; LayerChange(true); }
void TVXLayer::SetFlip(TFlipDir Value) { fFlip = Value; LayerChange(false); }
// GetBitmap turns the cached bitmap itself into a mask, so switching the role needs a new
// rendering.
void TVXLayer::SetIsMask(bool Value) { fIsMask = Value; LayerChange(true); }
void TVXLayer::SetBorderColor(TColor Value) { fBorderColor = Value; LayerChange(true); }
void TVXLayer::SetBorderWidth(int32_t Value) { fBorderWidth = Value; LayerChange(true); }
void TVXLayer::SetFillColor(TColor Value) { fFillColor = Value; LayerChange(true); }
void TVXLayer::SetFillColor2(TColor Value) { fFillColor2 = Value; LayerChange(true); }
void TVXLayer::SetFillGradient(TVXLayerGradient Value) { fFillGradient = Value; LayerChange(true); }

void TVXLayer::SetAlphaEdgeFeathering(int32_t Value) {
  fAlphaEdgeFeathering = Value;
  // The alpha channel is asked for with its result unused, so the call counts for its effect on
  // the bitmap. The feathering itself is done on a copy at drawing time, and that is why the cache
  // may stay valid below.
  if (TVXBitmap* bmp = KindBitmap(); bmp && fKind == vxlkImage && !bmp->IsEmpty()) (void)bmp->AlphaChannel();
  LayerChange(false);
}

// With a block of 10 bytes, 50 is stored as 10 and -3 as 0. The bytes are never touched, so a
// shortened length can be raised again.
void TVXLayer::SetUserDataLen(int32_t Value) {
  // The length never claims more than the block holds.
  fUserDataLen = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(fUserData.size()));
  LayerChange(false);
}

void TVXLayer::SetUserData(const void* Data, int32_t Length) {
  Length = std::max(Length, 0);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  // A null Data yields an empty block whatever Length says. The bytes are copied, so the caller
  // keeps its own buffer.
  fUserData.assign(bytes, bytes + (bytes ? Length : 0));
  fUserDataLen = static_cast<int32_t>(fUserData.size());
  LayerChange(false);
}

// An image layer also counts as modified when its bitmap reports a change, even if the layer's own
// flag is clear.
bool TVXLayer::Modified() {
  if (fModified) return true;
  if (fKind == vxlkImage)
    if (TVXBitmap* bmp = KindBitmap()) return bmp->Modified();
  return false;
}

void TVXLayer::SetModified(bool Value) {
  fModified = Value;
  // Clearing has to reach the bitmap as well, or Modified would go on returning true through it.
  // Setting the flag makes the cached rendering stale but does not notify the viewer.
  if (!Value) {
    if (fKind == vxlkImage)
      if (TVXBitmap* bmp = KindBitmap()) bmp->SetModified(false);
  } else {
    fLayerCacheValid = false;
  }
}

// The index is looked up at each call instead of being stored, so it stays right when layers are
// moved; -1 means no owner.
int32_t TVXLayer::LayerIndex() const { return fOwner ? fOwner->IndexOfLayer(this) : -1; }

void TVXLayer::SetLayerIndex(int32_t Value) {
  if (!fOwner) return;
  const int32_t current = LayerIndex();
  // The viewer does the move, since it holds the list. A layer that is not in the list, or is
  // already at Value, is left alone.
  if (current >= 0 && current != Value) fOwner->LayersArrange(current, Value);
}

// ---- position and size ------------------------------------------------------------

int32_t TVXLayer::PosX() const { return static_cast<int32_t>(Trunc(PosXD())); }
// Both positions drop the fraction toward zero, so 12.9 gives 12 and -1.7 gives -1.
int32_t TVXLayer::PosY() const { return static_cast<int32_t>(Trunc(PosYD())); }

namespace {

// The position a reserved value aligns with layer 0 (Value is one of the
// three reserved values); 0 without an owner or layer 0.
double alignedPosition(IVXLayerViewer* Owner, int32_t Value, bool Horizontal, int32_t OwnSize) {
  if (!Owner || Owner->LayersCount() < 1) return 0;
  TVXLayer* layer0 = Owner->Layer(0);
  if (!layer0) return 0;
  // 64-bit sums keep position plus size from overflowing. With layer 0 at 10, 100 wide, and an own
  // size of 31, left gives 10, centre 10 + 69 / 2 = 44 and right 79; an own size of 131 is centred
  // at 10 - 15 = -5.
  const int64_t pos0 = Horizontal ? layer0->PosX() : layer0->PosY();
  const int64_t size0 = Horizontal ? layer0->Width() : layer0->Height();
  switch (Value) {
    case kVXLayerAlignLeft: return double(pos0);
    case kVXLayerAlignCenter: return double(pos0 + (size0 - OwnSize) / 2);  // truncates toward zero
    default: return double(pos0 + size0 - OwnSize);
  }
}

}  // namespace

void TVXLayer::SetPosX(int32_t Value) {
  // Values below the first reserved one are plain coordinates, the reserved range aligns with
  // layer 0, and anything above that range is ignored. The alignment is worked out once, from the
  // width at this moment, and does not follow later resizing.
  if (Value < kVXLayerAlignLeft) {
    SetPosXD(Value);
  } else if (Value <= kVXLayerAlignRight) {
    SetPosXD(alignedPosition(fOwner, Value, true, Width()));
  }
}

void TVXLayer::SetPosY(int32_t Value) {
  // The vertical direction shares the horizontal constants, so left means the top edge here and
  // right the bottom edge.
  if (Value < kVXLayerAlignLeft) {
    SetPosYD(Value);
  } else if (Value <= kVXLayerAlignRight) {
    SetPosYD(alignedPosition(fOwner, Value, false, Height()));
  }
}

double TVXLayer::WidthD() const {
  // The two axes fall back separately: an image with only its height resized still takes its width
  // from the bitmap. Other kinds return the stored size, even when it is 0.
  if (fKind == vxlkImage && fResizedWidth == 0)
    if (TVXBitmap* bmp = KindBitmap()) return bmp->Width();
  return fResizedWidth;
}

double TVXLayer::HeightD() const {
  if (fKind == vxlkImage && fResizedHeight == 0)
    if (TVXBitmap* bmp = KindBitmap()) return bmp->Height();
  return fResizedHeight;
}

namespace {
int32_t atLeastOne(double v) {
  const double r = std::round(v);
  // Written as a negated test so that a NaN ends up as 1 too.
  if (!(r >= 1)) return 1;
  // Saturates before the cast, because converting an out-of-range double to int32 is undefined. So
  // 0.2 gives 1 and 3e9 gives 2147483647.
  return r >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(Round(v));
}
}  // namespace

// The lower limit of 1 lets other code, such as CalcDrawingInfo, divide by the size without
// testing for zero.
int32_t TVXLayer::Width() const { return atLeastOne(WidthD()); }
int32_t TVXLayer::Height() const { return atLeastOne(HeightD()); }

int32_t TVXLayer::OriginalWidth() const {
  // Ignores any resizing: an 800 pixel wide bitmap shown at 400 reports 800 here and 400 from
  // Width.
  if (fKind == vxlkImage)
    if (TVXBitmap* bmp = KindBitmap()) return bmp->Width();
  return Width();
}

int32_t TVXLayer::OriginalHeight() const {
  if (fKind == vxlkImage)
    if (TVXBitmap* bmp = KindBitmap()) return bmp->Height();
  return Height();
}

bool TVXLayer::IsOriginalSize() const {
  // Kinds other than images have no natural size to differ from. For an image, a stored size on
  // one axis is enough to answer false.
  if (fKind != vxlkImage) return true;
  return fResizedWidth == 0 && fResizedHeight == 0;
}

TRect TVXLayer::LayerRect() const {
  const int32_t x = PosX(), y = PosY();
  // Right and Bottom lie one past the last column and row.
  return TRect{x, y, x + Width(), y + Height()};
}

void TVXLayer::SetLayerRect(const TRect& Value) {
  SetPosInternal(true, true, Value.Left, Value.Top);
  // Subtracting as doubles avoids an int32 overflow for rectangles with far apart edges.
  SetSizeInternal(true, true, double(Value.Right) - Value.Left, double(Value.Bottom) - Value.Top);
}

void TVXLayer::SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight) {
  SetPosInternal(true, true, NewPosX, NewPosY);
  SetSizeInternal(true, true, NewWidth, NewHeight);
}

TRect TVXLayer::ClientAreaBox() {
  // Recomputed at each call, because zoom and scrolling in the viewer can change without notice to
  // the layer. Without an owner the last stored box is returned.
  CalcClientAreaBox(true);
  return fClientAreaBox;
}

void TVXLayer::SetClientAreaBox(const TRect& Value) {
  if (!fOwner) return;
  // The position must be stored first, as the sizes below are measured from it. The fields are
  // written directly, so no change is reported, and fClientAreaBox is derived from them later.
  fPosX = fOwner->XScr2Bmp(Value.Left);
  fPosY = fOwner->YScr2Bmp(Value.Top);
  fResizedWidth = fOwner->XScr2Bmp(Value.Right) - fPosX;
  fResizedHeight = fOwner->YScr2Bmp(Value.Bottom) - fPosY;
}

// A polyline needs room for its own border: width 5 makes the minimum 7.
int32_t TVXLayer::MinWidth() const { return fKind == vxlkPolyline ? fBorderWidth + 2 : 2; }
int32_t TVXLayer::MinHeight() const { return fKind == vxlkPolyline ? fBorderWidth + 2 : 2; }

int32_t TVXLayer::DrawnPointCount() const { return fOwner ? fDrawnPoints.PtCount : 0; }

// ---- selection and groups ---------------------------------------------------------

bool TVXLayer::Selected() const {
  if (!fOwner) return false;
  // The layer's own flag counts only with multiple selection; otherwise the viewer's current index
  // decides and fSelected is ignored.
  if (fOwner->AllowMultiSelect()) return fSelected;
  return fOwner->LayersCurrent() == LayerIndex();
}

void TVXLayer::SetSelected(bool Value) {
  if (!fOwner || !fOwner->AllowMultiSelect() || Value == fSelected) return;
  // The flag is set before the viewer is called, so the handlers it runs see the new state.
  fSelected = Value;
  fOwner->CallBitmapChangeEvents(vxctGeneral);
  fOwner->Update();
  fOwner->DoLayerSelectionChange(this);
}

void TVXLayer::SetGroupIndex(int32_t Value) {
  fGroupIndex = Value;
  if (fOwner) {
    // A selected layer asks the viewer to select the group it joins. An unselected one does the
    // reverse and takes over the group's state.
    if (Value != 0 && Selected()) {
      fOwner->LayersSelectByGroupIndex(Value, true, false);
    } else if (Value != 0) {
      for (int32_t i = 0; i < fOwner->LayersCount(); ++i) {
        TVXLayer* other = fOwner->Layer(i);
        if (other && other != this && other->fGroupIndex == Value) {
          // The first other member found stands for the whole group, so the search stops there
          // whether it is selected or not. Group 0 means no group and is never searched.
          if (other->Selected()) SetSelected(true);
          break;
        }
      }
    }
    fOwner->Update();
  }
  LayerChange(false);
}

void TVXLayer::SetAspectRatioLocked(bool Value) {
  if (Value != fAspectRatioLocked) {
    if (Value) {
      // Locking records the present ratio. Unlocking fits the box back to the recorded one, passed
      // as whole numbers over 1000: 1.5 becomes 1500 to 1000. A ratio of 0 means none has been
      // recorded yet.
      RecordAspectRatio();
    } else if (fOriginalAspectRatio != 0) {
      refitBoxTo(static_cast<int32_t>(Round(1000 * fOriginalAspectRatio)), 1000);
    }
  }
  fAspectRatioLocked = Value;
  LayerChange(false);
}

// ---- rendering and the cache ------------------------------------------------------

void TVXLayer::applyMaskTreatment(TVXBitmap* Bitmap) {
  // Works in place, so it must run once per rendering: a second run would turn an inverted mask
  // back.
  if (!fIsMask || !Bitmap || Bitmap->IsEmpty()) return;
  if (fMaskInverted) VXNegative(Bitmap, 0, 0, Bitmap->Width(), Bitmap->Height(), nullptr, nullptr);
  (void)Bitmap->SetPixelFormat(vx8g);
}

TVXBitmap* TVXLayer::GetBitmap() {
  const int32_t w = Width(), h = Height();
  const bool fast = FastDrawingActive();
  const bool alpha = ViewAlphaEnabled();
  if (cacheUsable(LayerIndex())) {
    // A quick rendering is not good enough for full quality, so it is done again. The reverse is
    // allowed: a full-quality cache also serves fast drawing.
    if (!fast && fLayerCacheBitmap && fLayerCachefastDrawn) fLayerCacheValid = false;
    if (!fLayerCacheValid || !fLayerCacheBitmap || fLayerCacheBitmap->Width() != w ||
        fLayerCacheBitmap->Height() != h) {
      // RenderToBitmap may replace the bitmap it is given, so the cache lets go of it first and
      // takes back whatever pointer results, also after an exception.
      TVXBitmap* dest = fLayerCacheBitmap.release();
      try {
        RenderToBitmap(dest, w, h, fast, alpha, false, 0, false);
      } catch (...) {
        fLayerCacheBitmap.reset(dest);
        throw;
      }
      fLayerCacheBitmap.reset(dest);
      // Stays inside the branch that has just rendered, because a reused cache bitmap has already
      // been treated.
      applyMaskTreatment(fLayerCacheBitmap.get());
      fLayerCachefastDrawn = fast;
    }
    fLayerCacheValid = true;
    return fLayerCacheBitmap.get();
  }
  // Without a usable cache the result lives in the shared scratch bitmap and is overwritten by the
  // next layer that needs it.
  TVXBitmap* scratch = withScratch([&](TVXBitmap*& b) { CopyToBitmap(b, w, h, alpha, false); });
  applyMaskTreatment(scratch);
  return scratch;
}

void TVXLayer::PaintTo(TVXBitmap* DstBitmap, int32_t LyrIdx, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT,
                       const TRect* UpdRect, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       bool EnableAlpha, bool SolidBackground, TResampleFilter Filter, TVXAntialiasMode,
                       bool) {
  if (fOriginalAspectRatio == 0) RecordAspectRatio();
  // CalcDrawingInfo reads the client area box, so this has to come first.
  CalcClientAreaBox(true);
  bool fast = false;
  // Fast drawing changes the rendering only if the settings give up antialiasing for it.
  if (coreFastEffectBit(vxleNoAntiAlias)) fast = FastDrawingActive();
  const bool useCache = cacheUsable(LyrIdx);
  int32_t w = Width(), h = Height();
  if (fOwner && !fast && !useCache && fKind != vxlkLine && fKind != vxlkPolyline && fKind != vxlkAngle) {
    // Without a cache the layer is rendered at its zoomed size, 200 pixels at 50 percent as 100,
    // which saves a resampling. A cached rendering keeps the layer's own size, so it survives
    // zooming.
    w = static_cast<int32_t>(Round(w * fOwner->ZoomX() / 100));
    h = static_cast<int32_t>(Round(h * fOwner->ZoomY() / 100));
    const int32_t boxW = fClientAreaBox.Right - fClientAreaBox.Left;
    const int32_t boxH = fClientAreaBox.Bottom - fClientAreaBox.Top;
    // Rounding the zoomed size and converting the box edges can differ by one pixel. Taking the
    // box's size, 101 for a computed 100, avoids stretching the image for that pixel.
    if (std::abs(w - boxW) == 1) w = boxW;
    if (std::abs(h - boxH) == 1) h = boxH;
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  CalcDrawingInfo(w, h);
  // A copy, because the doubling below is meant for this drawing and must not change the stored
  // fDrawingInfo.
  TVXDrawingInfo di = fDrawingInfo;

  // Shapes of under a million pixels are rendered at twice the size and reduced while drawn, which
  // smooths their edges: 400 x 300 is rendered as 800 x 600. The product is 64-bit so that large
  // sizes cannot wrap past the limit.
  if (fKind == vxlkShape && fAntiAlias && int64_t(w) * h < 1000000) {
    // In fast drawing the doubled size is used only if a doubled full-quality cache is ready, as
    // reusing it costs less than rendering the small size.
    const bool doubledCache = useCache && fLayerCacheValid && fLayerCacheBitmap && !fLayerCachefastDrawn &&
                              fLayerCacheBitmap->Width() == 2 * w && fLayerCacheBitmap->Height() == 2 * h;
    if (!fast || doubledCache) {
      w *= 2;
      h *= 2;
      // The source rectangle has to grow along with the rendering, while the destination stays as
      // it is.
      di.XSrc *= 2;
      di.YSrc *= 2;
      di.WidthSrc *= 2;
      di.HeightSrc *= 2;
      if (Filter == rfNone) Filter = rfFastLinear;
    }
  }

  if (useCache) {
    if (!fast && fLayerCacheBitmap && fLayerCachefastDrawn) fLayerCacheValid = false;
    if (!fLayerCacheValid || !fLayerCacheBitmap || fLayerCacheBitmap->Width() != w ||
        fLayerCacheBitmap->Height() != h) {
      TVXBitmap* dest = fLayerCacheBitmap.release();
      try {
        RenderToBitmap(dest, w, h, fast, EnableAlpha, false, 0, false);
      } catch (...) {
        fLayerCacheBitmap.reset(dest);
        throw;
      }
      fLayerCacheBitmap.reset(dest);
      fLayerCachefastDrawn = fast;
    }
    // The cache keeps the kind's plain rendering: effects work on a copy.
    DrawRenderedBitmap(DstBitmap, LyrIdx, fLayerCacheBitmap.get(), false, XLUT, YLUT, UpdRect, di.XDst, di.YDst,
                       di.WidthDst, di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc, di.HeightSrc, EnableAlpha,
                       SolidBackground, Filter);
    fLayerCacheValid = true;
    return;
  }
  TVXBitmap* scratch =
      withScratch([&](TVXBitmap*& b) { RenderToBitmap(b, w, h, fast, EnableAlpha, false, 0, false); });
  // The scratch bitmap is rendered anew for each paint, so effects may write straight into it.
  DrawRenderedBitmap(DstBitmap, LyrIdx, scratch, true, XLUT, YLUT, UpdRect, di.XDst, di.YDst, di.WidthDst,
                     di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc, di.HeightSrc, EnableAlpha, SolidBackground, Filter);
}

void TVXLayer::DrawRenderedBitmap(TVXBitmap* Dst, int32_t LyrIdx, TVXBitmap* Src, bool SrcIsPrivate,
                                  std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT, const TRect* UpdRect,
                                  int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                                  int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                  bool SolidBackground, TResampleFilter Filter) {
  if (!Dst || !Src || Src->IsEmpty()) return;
  bool feather = fAlphaEdgeFeathering > 0;
  // The bottom layer never casts a shadow.
  bool shadow = SoftShadow->Enabled && LyrIdx > 0;
  bool glow = InnerGlow->Enabled;
  if (FastDrawingActive()) {
    if (coreFastEffectBit(vxleNoFeathering)) feather = false;
    if (coreFastEffectBit(vxleNoSoftShadows)) shadow = glow = false;
  }
  // Effects change Src in place. On the cache they would add up with each paint, so a copy is made
  // and the call repeated with SrcIsPrivate true, which keeps this from recursing again.
  if ((feather || shadow || glow || fFlip != fdNone) && !SrcIsPrivate) {
    TVXBitmap copy;
    copy.Assign(Src);
    DrawRenderedBitmap(Dst, LyrIdx, &copy, true, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc,
                       dySrc, EnableAlpha, SolidBackground, Filter);
    return;
  }
  // The flip comes first, so that shadow and glow offsets keep their direction on the screen
  // instead of being mirrored.
  if (fFlip != fdNone) Src->Flip(fFlip);
  if (feather) Src->FeatherAlphaEdges(fAlphaEdgeFeathering, false);
  const double zoomX = fOwner ? fOwner->ZoomX() : 100.0;
  const double zoomY = fOwner ? fOwner->ZoomY() : 100.0;
  if (glow) {
    // Offsets follow the zoom of their axis and the radius follows the mean: radius 3 at 100 and
    // 50 percent gives 150 * 3 / 200 = 2.25, cut to 2.
    detail::renderLayerInnerGlow(Src, static_cast<int32_t>(Trunc(InnerGlow->OffsetX * zoomX / 100)),
                                 static_cast<int32_t>(Trunc(InnerGlow->OffsetY * zoomY / 100)),
                                 InnerGlow->ShadowColor,
                                 static_cast<int32_t>(Trunc((zoomX + zoomY) * InnerGlow->Radius / 200)));
  }
  if (shadow) {
    // The size is noted beforehand because the shadow may enlarge Src, and the growth is needed to
    // adjust the rectangles.
    const int32_t w0 = Src->Width(), h0 = Src->Height();
    detail::renderLayerSoftShadow(Src, static_cast<int32_t>(Trunc((zoomX + zoomY) * SoftShadow->Radius / 200)),
                                  static_cast<int32_t>(Trunc(SoftShadow->OffsetX * zoomX / 100)),
                                  static_cast<int32_t>(Trunc(SoftShadow->OffsetY * zoomY / 100)),
                                  VXGetGlobalSettings()->LayerShadowAlphaThreshold, SoftShadow->ShadowColor,
                                  SoftShadow->Intensity);
    const int32_t dw = Src->Width() - w0, dh = Src->Height() - h0;
    if (w0 > 0 && h0 > 0) {
      const double W = Width(), H = Height();
      // Growth is turned from source pixels into screen pixels and split over both sides. A layer
      // 100 wide, rendered at 100 and grown by 10, starts 10 pixels further left at 200 percent
      // and is drawn 20 wider, so the layer's content stays in place.
      xDst -= static_cast<int32_t>(Round(W * (dw / 2.0) / w0 * zoomX / 100));
      yDst -= static_cast<int32_t>(Round(H * (dh / 2.0) / h0 * zoomY / 100));
      dxDst += static_cast<int32_t>(Round(W * dw / w0 * zoomX / 100));
      dyDst += static_cast<int32_t>(Round(H * dh / h0 * zoomY / 100));
      xSrc = std::max(0, xSrc - dw / 2);
      ySrc = std::max(0, ySrc - dh / 2);
      dxSrc += dw;
      dySrc += dh;
    }
  }
  Src->RenderToTVXBitmap(Dst, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, EnableAlpha,
                         SolidBackground, fTransparency, Filter, true, fOperation, fOpacity);
}

void TVXLayer::CalcDrawingInfo(int32_t w, int32_t h) {
  TVXDrawingInfo d;
  // Starts from the whole box and the whole source; the cropping below trims both in step so that
  // the picture keeps its scale.
  d.XDst = fClientAreaBox.Left;
  d.YDst = fClientAreaBox.Top;
  d.WidthDst = fClientAreaBox.Right - fClientAreaBox.Left;
  d.HeightDst = fClientAreaBox.Bottom - fClientAreaBox.Top;
  d.WidthSrc = w;
  d.HeightSrc = h;
  TVXLayer* layer0 = fOwner && fOwner->LayersCount() > 0 ? fOwner->Layer(0) : nullptr;
  if (layer0 && (fCropped || fOwner->LayersCropped())) {
    const int32_t x0 = layer0->PosX(), y0 = layer0->PosY();
    const int32_t width0 = layer0->Width(), height0 = layer0->Height();
    const double W = Width(), H = Height();
    // Taken before the trimming, as the scale further down needs the full box. The minimum of 1
    // protects the divisions.
    const int32_t boxW = std::max(1, d.WidthDst), boxH = std::max(1, d.HeightDst);
    if (fOwner->XScr2Bmp(d.XDst) < x0) {
      // A layer at -20, 100 wide and rendered at 200, against a bottom layer at 0 skips 20 * 200 /
      // 100 = 40 source columns and shows the other 160.
      d.XSrc = static_cast<int32_t>(-Trunc((PosXD() - x0) * w / W));
      d.WidthSrc = w - d.XSrc;
      d.XDst = fOwner->XBmp2Scr(x0);
      d.WidthDst = fOwner->XBmp2Scr(static_cast<int32_t>(Trunc(PosXD() + W))) - d.XDst;
    }
    if (fOwner->YScr2Bmp(d.YDst) < y0) {
      d.YSrc = static_cast<int32_t>(-Trunc((PosYD() - y0) * h / H));
      d.HeightSrc = h - d.YSrc;
      d.YDst = fOwner->YBmp2Scr(y0);
      d.HeightDst = fOwner->YBmp2Scr(static_cast<int32_t>(Trunc(PosYD() + H))) - d.YDst;
    }
    // Tests the edge left over from the step above, so a layer that sticks out on both sides is
    // trimmed on both.
    if (fOwner->XScr2Bmp(d.XDst + d.WidthDst) > x0 + width0) {
      d.WidthDst = fOwner->XBmp2Scr(x0 + width0) - d.XDst;
      // The visible part of the source follows the scale of the full box: 200 source columns over
      // a box of 100 with 60 left give 120.
      d.WidthSrc = static_cast<int32_t>(Trunc(double(w) / boxW * d.WidthDst));
    }
    if (fOwner->YScr2Bmp(d.YDst + d.HeightDst) > y0 + height0) {
      d.HeightDst = fOwner->YBmp2Scr(y0 + height0) - d.YDst;
      d.HeightSrc = static_cast<int32_t>(Trunc(double(h) / boxH * d.HeightDst));
    }
  }
  // Stored in one piece, once everything is worked out.
  fDrawingInfo = d;
}

void TVXLayer::CalcClientAreaBox(bool Force) {
  if (!fOwner) return;
  if (!Force) {
    // Without Force the box is refreshed only for hidden layers and for images smaller than the
    // viewer's minimum bitmap size; in other cases the stored box stands.
    bool recompute = !fVisible;
    if (fKind == vxlkImage)
      if (TVXBitmap* bmp = KindBitmap())
        recompute = recompute || bmp->Width() < fOwner->MinBitmapSize() || bmp->Height() < fOwner->MinBitmapSize();
    if (!recompute) return;
  }
  // Each edge nudged so that it converts back onto its bitmap coordinate.
  auto edge = [](int32_t b, auto toScr, auto toBmp) {
    int32_t s = toScr(b);
    const int32_t back = toBmp(s);
    // One pixel of correction at most: a screen position that converts back to 6 instead of 7
    // moves up by one.
    if (back < b) ++s;
    else if (back > b) --s;
    return s;
  };
  auto xs = [this](int32_t v) { return fOwner->XBmp2Scr(v); };
  auto xb = [this](int32_t v) { return fOwner->XScr2Bmp(v); };
  auto ys = [this](int32_t v) { return fOwner->YBmp2Scr(v); };
  auto yb = [this](int32_t v) { return fOwner->YScr2Bmp(v); };
  const int32_t px = PosX(), py = PosY();
  fClientAreaBox.Left = edge(px, xs, xb);
  fClientAreaBox.Right = edge(px + Width(), xs, xb);
  fClientAreaBox.Top = edge(py, ys, yb);
  fClientAreaBox.Bottom = edge(py + Height(), ys, yb);
}

void TVXLayer::DrawToCanvas(TCanvas* Dest, int32_t DrawWidth, int32_t DrawHeight, bool UseDisplayAR) {
  if (!Dest) return;
  TVXBitmap* temp = nullptr;
  CopyToBitmap(temp, DrawWidth, DrawHeight, true, UseDisplayAR);
  // CopyToBitmap creates the bitmap through the null pointer passed to it, and ownership is taken
  // here so that it is freed after drawing.
  std::unique_ptr<TVXBitmap> owned(temp);
  if (owned) owned->DrawToCanvas(Dest, 0, 0);
}

// ---- masks, names and descriptions -----------------------------------------------

int32_t TVXLayer::GetLayerMaskIndex() const {
  if (fKind != vxlkImage || !fOwner) return -1;
  const int32_t idx = LayerIndex();
  // A mask is the layer directly above its image, so the topmost layer cannot have one.
  if (idx < 0 || idx + 1 >= fOwner->LayersCount()) return -1;
  TVXLayer* next = fOwner->Layer(idx + 1);
  return next && next->IsMask() ? idx + 1 : -1;
}

TVXLayer* TVXLayer::GetLayerMask() const {
  const int32_t idx = GetLayerMaskIndex();
  // A valid index implies an owner, so no further test is needed.
  return idx < 0 ? nullptr : fOwner->Layer(idx);
}

namespace {

TMsgLanguageWords kindWord(TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkShape: return VXMsg_Shape;
    case vxlkLine: return VXMsg_Line;
    case vxlkPolyline: return VXMsg_Polyline;
    case vxlkText: return VXMsg_Text;
    case vxlkAngle: return VXMsg_Angle;
    default: return VXMsg_Image;
  }
}

// Format with one argument, the word as it stands when it holds no
// matching specifier.
std::string formatWord(const std::string& Word, std::initializer_list<TVarRec> Args) {
  try {
    return Format(Word, Args);
  } catch (const std::exception&) {
    return Word;
  }
}

}  // namespace

std::string TVXLayer::KindStr() const {
  const std::string kind = VXGetMsgWord(kindWord(fKind));
  if (!fIsMask) return kind;
  const std::string mask = VXGetMsgWord(VXMsg_Mask);
  // A masking image is named by the mask word alone, while other kinds add theirs in brackets
  // after it.
  if (fKind == vxlkImage) return mask;
  return Format("%s (%s)", {mask, kind});
}

std::string TVXLayer::GetDefaultName(bool MergeDescription, bool AppendKind) {
  const int32_t idx = LayerIndex();
  std::string result = idx == 0 ? VXGetMsgWord(VXMSG_BACKGROUND) : formatWord(VXGetMsgWord(VXMsg_LayerX), {idx});
  // The branches exclude one another: the description wins over the kind, and a text shorter than
  // 5 characters falls through to AppendKind.
  if (MergeDescription && fKind == vxlkShape && VXGetGlobalSettings()->MsgLanguage_IsEnglish()) {
    result += ": " + GetDescription();
  } else if (MergeDescription && fKind == vxlkText && utf8Length(GetDescription()) >= 5) {
    result += ": " + GetDescription();
    // The limit covers the layer name and colon too, and counts characters, not bytes. The dots
    // come on top, so the result has at most 28 characters.
    if (utf8Length(result) > 25) result = utf8Left(result, 25) + "...";
  } else if (AppendKind) {
    result += ": " + KindStr();
  }
  return result;
}

std::string TVXLayer::GetDescription() {
  if (fKind != vxlkImage) return {};
  const int32_t w = OriginalWidth(), h = OriginalHeight();
  // An image one pixel wide or high, such as the size reported for an empty layer, is described as
  // blank.
  if (w > 1 && h > 1) return Format("%d x %d %s", {w, h, VXGetMsgWord(VXMSG_PIXELS)});
  return VXGetMsgWord(VXMsg_Blank);
}

// ---- helpers for the kinds --------------------------------------------------------

void TVXLayer::DoBeforeDrawLayer(TVXBitmap* Dest) {
  if (fOwner) fOwner->DoBeforeDrawLayer(Dest, LayerIndex());
}

void TVXLayer::GetPDFPlacement(double& Scale, int32_t& Margin, int32_t& OffsetX, int32_t& OffsetY) {
  Scale = 1;
  Margin = OffsetX = OffsetY = 0;
  if (!fOwner) return;
  const TVXRectangle r = fOwner->LayersRect(false, false);
  TIOParams* params = fOwner->IOParams();
  double paperW = params ? params->PDF_PaperWidth : 0;
  double paperH = params ? params->PDF_PaperHeight : 0;
  Margin = params ? params->PDF_PageMargin : 0;
  // The offsets move the top left corner of the layers' common rectangle to the origin: a left
  // edge of -15 gives 15.
  OffsetX = -r.x;
  OffsetY = -r.y;
  // A paper side below 1 means no paper size is given, and the page is then made to fit. 400 x 300
  // with margin 20 gives 440 x 340 and a scale of 1, whereas paper of 640 x 840 gives min(600 /
  // 400, 800 / 300) = 1.5.
  if (paperW < 1 || paperH < 1) {
    paperW = double(r.width) + 2.0 * Margin;
    paperH = double(r.height) + 2.0 * Margin;
  }
  if (r.width > 0 && r.height > 0)
    Scale = std::min((paperW - 2.0 * Margin) / r.width, (paperH - 2.0 * Margin) / r.height);
}

void TVXLayer::RunMeasurePass() {
  // The returned bitmap is ignored; the pass is run for what the rendering records in the layer.
  // It overwrites the scratch bitmap, so a pointer from GetBitmap may not be used after it.
  withScratch([&](TVXBitmap*& b) { RenderToBitmap(b, Width(), Height(), true, false, true, 3, false); });
}

bool TVXLayer::ViewFastOutput() const { return fOwner && fOwner->LayersFastOutput(); }
bool TVXLayer::FastDrawingActive() const { return fOwner && fOwner->LayersFastDrawingActive(); }
// A layer without a viewer counts as alpha enabled, unlike the two tests above, which then answer
// false.
bool TVXLayer::ViewAlphaEnabled() const { return !fOwner || fOwner->EnableAlphaChannel(); }

void TVXLayer::ConvertToImageLayer(double QualityFactor, bool CropAlpha) {
  if (!fOwner) return;
  // Undo is requested only if the viewer has automatic undo on and also accepts it for changes
  // made by code.
  const bool undo = fOwner->ProcAutoUndo() && fOwner->AutoUndoChangesByCode();
  fOwner->LayersConvertLayersEx(LayerIndex(), vxlkImage, QualityFactor, CropAlpha, false, undo);
}

void TVXLayer::ConvertToPolylineLayer() {
  if (!fOwner) return;
  const bool undo = fOwner->ProcAutoUndo() && fOwner->AutoUndoChangesByCode();
  fOwner->LayersConvertLayersEx(LayerIndex(), vxlkPolyline, 1.0, true, false, undo);
}

void TVXLayer::AddToPDF(TVXPaginor& Document) { (void)AddToPDF(&Document); }

}  // namespace varnexa
