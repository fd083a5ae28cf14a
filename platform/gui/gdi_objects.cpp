// The drawing objects behind the handles, their registry and life rules.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/gui/gdi_objects_p.h"
#include "platform/gui/gdi_text.h"
#include "platform/gui/graphics.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/row_length.h"

namespace varnexa::detail {

namespace {

// Keeps drawing objects and device contexts alive behind raw handles. Each object enters itself in
// a locked registry when built and leaves it when destroyed, and the public calls look a handle up
// there before acting on it. A context's state points at its selected bitmap, pen, brush and font,
// and each state, current or saved, holds one count on them, so an object deleted while selected
// is freed only when its last count goes. Pixels travel as raw values in the bitmap's own format,
// and the bitmap converts them to and from RGB. Stock objects are built on first use, shared, and
// refused by DeleteObject.
struct RegistryEntry {
  TGdiObjectKind kind;
  ObjectLife* life;
};

// Live objects and contexts. A handle is trusted only when it is found here,
// so a stale or forged one never reaches a dereference.
struct Registry {
  // Held only while a table is read or changed, not while an object is deleted: destructors take
  // it again through unregisterObject or the context destructor, and a std::mutex cannot be locked
  // twice by one thread.
  std::mutex lock;
  std::unordered_map<const TGdiObject*, RegistryEntry> objects;
  std::unordered_set<const TDeviceContext*> contexts;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static object that frees handles
  return *r;
}

// The key is the address of the TGdiObject base, so a handle must be that same pointer value for
// lookup to find it.
void registerObject(const TGdiObject* object, TGdiObjectKind kind, ObjectLife* life) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.objects[object] = {kind, life};
}

void unregisterObject(const TGdiObject* object) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.objects.erase(object);
}

// Uses the handle purely as a key and copies the entry out, so the caller can read it after the
// lock is dropped. The life pointer in the entry points into the object itself and is good only
// until that object is deleted.
bool lookup(const void* handle, RegistryEntry& entry) noexcept {
  if (!handle) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.objects.find(static_cast<const TGdiObject*>(handle));
  if (it == r.objects.end()) return false;
  entry = it->second;
  return true;
}

// The kind is compared before the cast, because the cast itself checks nothing: a pen handle
// passed to asBrush gives null instead of a pen read as a brush.
template <typename T>
T* lookupAs(const void* handle, TGdiObjectKind kind) noexcept {
  RegistryEntry e{};
  if (!lookup(handle, e) || e.kind != kind) return nullptr;
  return static_cast<T*>(const_cast<TGdiObject*>(static_cast<const TGdiObject*>(handle)));
}

// Entries are in blue, green, red order, so {0, 0, 128, 0} at index 1 is dark red and {255, 0, 0,
// 0} at index 12 is bright blue.
const TRGBQuad kVga16[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0}};

}  // namespace

// Takes 64-bit values so that a size can be checked before it is narrowed. Zero width or height is
// allowed; the message is empty when the layout is acceptable.
std::string bitmapLayoutProblem(int64_t width, int64_t height, int64_t bitCount) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return "Invalid bitmap bit count " + std::to_string(bitCount);
  if (width < 0 || height < 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return "Invalid bitmap dimensions " + std::to_string(width) + " x " + std::to_string(height);
  return {};
}

// ---- bitmaps ---------------------------------------------------------------

BitmapObject::BitmapObject(int32_t width, int32_t height, uint16_t bitCount, bool topDown,
                           bool rgb565)
    : fWidth(width), fHeight(height), fBitCount(bitCount), fTopDown(topDown),
      fRgb565(bitCount == 16 && rgb565), fStride(0) {
  std::string problem = bitmapLayoutProblem(width, height, bitCount);
  if (!problem.empty()) throw EInvalidGraphic(problem);
  fStride = dibRowLength(width, bitCount);
  // Compared by division, so that absurd sizes cannot overflow the check.
  if (fStride > 0 && int64_t(height) > kMaxBitmapBytes / fStride)
    throw EOutOfMemory("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels at " + std::to_string(bitCount) + " bits needs " +
                       std::to_string(fStride) + " x " + std::to_string(height) +
                       " bytes, more than the limit of " + std::to_string(kMaxBitmapBytes));
  // The limit check above has already bounded this product. A bitmap with no area gets no buffer,
  // which is why code that copies pixels tests the byte size first.
  const int64_t size = fStride * int64_t(height);
  if (size > 0) {
    fBits.reset(new (std::nothrow) uint8_t[size_t(size)]);
    // The non-throwing new lets a failed allocation surface as EOutOfMemory with the size in its
    // text, the same type as the limit check uses.
    if (!fBits)
      throw EOutOfMemory("Out of memory for a bitmap of " + std::to_string(size) + " bytes");
    std::memset(fBits.get(), 0, size_t(size));
  }
  setDefaultColors();
  // Registration comes last because a constructor that throws runs no destructor: an entry made
  // earlier would stay in the registry and point at freed memory.
  registerObject(this, gokBitmap, &life);
}

BitmapObject::~BitmapObject() { unregisterObject(this); }

// Unused entries stay zero. Depths above 8 bits keep the whole table zero, since their pixels hold
// the colour itself.
void BitmapObject::setDefaultColors() {
  fColors.fill(TRGBQuad{});
  switch (fBitCount) {
    case 1:
      // Index 0 stays black from the fill, so a clear bit is black and a set bit is white.
      fColors[1] = {255, 255, 255, 0};
      break;
    case 4:
      std::copy(std::begin(kVga16), std::end(kVga16), fColors.begin());
      break;
    case 8: {
      // The sixteen standard colours, a 6 x 6 x 6 colour cube and a grey ramp:
      // a fixed table, so new 8-bit bitmaps look the same everywhere.
      std::copy(std::begin(kVga16), std::end(kVga16), fColors.begin());
      // The cube fills 16 to 231 with blue changing fastest: levels r, g, b land at 16 + 36r + 6g
      // + b. Steps of 51 take each channel from 0 to 255.
      int i = 16;
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            fColors[i++] = {uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0};
      // Carries on at index 232 and makes 24 greys from 8 to 238. Black and white are left out
      // because the standard colours already hold them.
      for (int k = 0; i < 256; ++i, ++k) {
        const uint8_t v = uint8_t(8 + k * 10);
        fColors[i] = {v, v, v, 0};
      }
      break;
    }
    default:
      break;
  }
}

// Reads one pixel from p, the start of its row, and does not check x against the width. Pixels
// smaller than a byte are stored from the high bits down: at 1 bit, x = 10 is in byte 1, shifted
// right by 5. Wider pixels are put together lowest byte first, whatever the byte order of the
// machine.
uint32_t BitmapObject::rawAt(const uint8_t* p, int32_t x) const noexcept {
  switch (fBitCount) {
    case 1:
      return (p[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (x & 1) ? (p[x >> 1] & 0x0Fu) : (p[x >> 1] >> 4);
    case 8:
      return p[x];
    case 16: {
      const uint8_t* q = p + int64_t(x) * 2;
      return uint32_t(q[0]) | (uint32_t(q[1]) << 8);
    }
    case 24: {
      const uint8_t* q = p + int64_t(x) * 3;
      return uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16);
    }
    case 32: {
      const uint8_t* q = p + int64_t(x) * 4;
      return uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) |
             (uint32_t(q[3]) << 24);
    }
    default:
      return 0;
  }
}

// The counterpart of rawAt. Bits of v beyond the pixel's width are dropped, and neighbours in the
// same byte are kept: at 4 bits, writing 5 to x = 3 turns 0xA7 into 0xA5, while writing it to x =
// 2 gives 0x57.
void BitmapObject::setRaw(uint8_t* p, int32_t x, uint32_t v) noexcept {
  switch (fBitCount) {
    case 1: {
      const uint8_t bit = uint8_t(0x80u >> (x & 7));
      if (v & 1)
        p[x >> 3] |= bit;
      else
        p[x >> 3] &= uint8_t(~bit);
      break;
    }
    case 4: {
      uint8_t& b = p[x >> 1];
      b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | ((v & 0x0F) << 4));
      break;
    }
    case 8:
      p[x] = uint8_t(v);
      break;
    case 16: {
      uint8_t* q = p + int64_t(x) * 2;
      q[0] = uint8_t(v);
      q[1] = uint8_t(v >> 8);
      break;
    }
    case 24: {
      uint8_t* q = p + int64_t(x) * 3;
      q[0] = uint8_t(v);
      q[1] = uint8_t(v >> 8);
      q[2] = uint8_t(v >> 16);
      break;
    }
    case 32: {
      uint8_t* q = p + int64_t(x) * 4;
      q[0] = uint8_t(v);
      q[1] = uint8_t(v >> 8);
      q[2] = uint8_t(v >> 16);
      q[3] = uint8_t(v >> 24);
      break;
    }
    default:
      break;
  }
}

namespace {
// Widening a 5- or 6-bit channel repeats its top bits, so that full scale
// maps to 255 and narrowing again gives back the same value.
inline uint8_t widen5(uint32_t v) noexcept { return uint8_t((v << 3) | (v >> 2)); }
// A green of 32 becomes 128 | 2 = 130, and 130 >> 2 is 32 again.
inline uint8_t widen6(uint32_t v) noexcept { return uint8_t((v << 2) | (v >> 4)); }
}  // namespace

// Paletted pixels go through the bitmap's current colour table, so the same raw value can mean
// another colour after the table changes. The mask keeps the index within its 256 entries.
Rgb BitmapObject::rgbFromRaw(uint32_t raw) const noexcept {
  switch (fBitCount) {
    case 1:
    case 4:
    case 8: {
      const TRGBQuad& q = fColors[raw & 0xFF];
      return rgbOf(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16:
      if (fRgb565)
        return rgbOf(widen5((raw >> 11) & 31), widen6((raw >> 5) & 63), widen5(raw & 31));
      return rgbOf(widen5((raw >> 10) & 31), widen5((raw >> 5) & 31), widen5(raw & 31));
    default:
      // The top byte of a 32-bit pixel is not part of the colour and is dropped.
      return raw & 0xFFFFFF;
  }
}

// The opposite of rgbFromRaw, losing precision where the format is narrower. Pure red becomes 31
// << 11 = 0xF800 in 5-6-5 and 31 << 10 = 0x7C00 in 5-5-5. Paletted formats search the table for
// each call, so a fill should convert its colour once. At 32 bits the top byte comes out zero.
uint32_t BitmapObject::rawFromRgb(Rgb c) const noexcept {
  switch (fBitCount) {
    case 1:
    case 4:
    case 8:
      return uint32_t(nearestColorIndex(c));
    case 16:
      if (fRgb565)
        return (uint32_t(redOf(c) >> 3) << 11) | (uint32_t(greenOf(c) >> 2) << 5) | (blueOf(c) >> 3);
      return (uint32_t(redOf(c) >> 3) << 10) | (uint32_t(greenOf(c) >> 3) << 5) | (blueOf(c) >> 3);
    default:
      return c & 0xFFFFFF;
  }
}

// The bits that a pixel of this format really uses. Inverting raster operations work on 32 bits,
// so ~0 is 0xFFFFFFFF until this mask cuts it to 0xF for a 4-bit pixel. In 5-5-5 the top bit
// belongs to no channel and is left out.
uint32_t BitmapObject::rawMask() const noexcept {
  switch (fBitCount) {
    case 1:
      return 0x1;
    case 4:
      return 0xF;
    case 8:
      return 0xFF;
    case 16:
      return fRgb565 ? 0xFFFF : 0x7FFF;
    case 24:
      return 0xFFFFFF;
    default:
      return 0xFFFFFFFF;
  }
}

// Picks the table entry with the smallest squared distance over the three channels, unweighted.
int32_t BitmapObject::nearestColorIndex(Rgb c) const noexcept {
  const int32_t n = colorCount();
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t dr = int64_t(fColors[i].rgbRed) - redOf(c);
    const int64_t dg = int64_t(fColors[i].rgbGreen) - greenOf(c);
    const int64_t db = int64_t(fColors[i].rgbBlue) - blueOf(c);
    const int64_t d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equals. With the default 8-bit table pure
    // red is at 9 and again at 196 in the cube, and 9 is returned.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t BitmapObject::rawFromColorRef(COLORREF color) const noexcept {
  // A system colour handed straight to a drawing call is resolved rather
  // than read as garbage.
  if (int32_t(color) < 0) color = uint32_t(ColorToRGB(int32_t(color)));
  // A high byte of 1 marks a palette index, not a colour: 0x01000005 gives raw value 5 on an 8-bit
  // bitmap. An index past the table becomes 0, and a bitmap without a palette gets black. Other
  // high bytes are masked off below.
  if ((color >> 24) == 0x01) {
    const uint32_t index = color & 0xFFFF;
    if (isPaletted()) return index < uint32_t(colorCount()) ? index : 0;
    return rawFromRgb(0);
  }
  return rawFromRgb(rgbFromColorRef(color & 0xFFFFFF));
}

// ---- other objects ---------------------------------------------------------

PenObject::PenObject(const LOGPEN& pen) : data(pen) { registerObject(this, gokPen, &life); }
PenObject::~PenObject() { unregisterObject(this); }
BrushObject::BrushObject(const LOGBRUSH& brush) : data(brush) {
  registerObject(this, gokBrush, &life);
}
BrushObject::~BrushObject() { unregisterObject(this); }
FontObject::FontObject(const LOGFONT& font) : data(font) {
  // The record comes from the caller and may fill the whole array; forcing the last character to
  // zero keeps the name a terminated string.
  data.lfFaceName[LF_FACESIZE - 1] = '\0';
  registerObject(this, gokFont, &life);
}
FontObject::~FontObject() { unregisterObject(this); }
RegionObject::RegionObject(const TRect& r) : rect(r) { registerObject(this, gokRegion, &life); }
RegionObject::~RegionObject() { unregisterObject(this); }
PaletteObject::PaletteObject() { registerObject(this, gokPalette, &life); }
PaletteObject::~PaletteObject() { unregisterObject(this); }
IconObject::IconObject(std::unique_ptr<BitmapObject> maskBitmap, std::unique_ptr<BitmapObject> colorBitmap)
    : mask(std::move(maskBitmap)), color(std::move(colorBitmap)) {
  life.ownedByGraphic = true;  // DestroyIcon frees it, DeleteObject does not
  registerObject(this, gokIcon, &life);
}
IconObject::~IconObject() { unregisterObject(this); }

// Each of these gives null for a null handle, for one no longer registered, and for an object of
// another kind, so callers can try several in turn.
BitmapObject* asBitmap(const void* h) noexcept { return lookupAs<BitmapObject>(h, gokBitmap); }
PenObject* asPen(const void* h) noexcept { return lookupAs<PenObject>(h, gokPen); }
BrushObject* asBrush(const void* h) noexcept { return lookupAs<BrushObject>(h, gokBrush); }
FontObject* asFont(const void* h) noexcept { return lookupAs<FontObject>(h, gokFont); }
RegionObject* asRegion(const void* h) noexcept { return lookupAs<RegionObject>(h, gokRegion); }
PaletteObject* asPalette(const void* h) noexcept { return lookupAs<PaletteObject>(h, gokPalette); }
IconObject* asIcon(const void* h) noexcept { return lookupAs<IconObject>(h, gokIcon); }

// ---- contexts --------------------------------------------------------------

DeviceContext::DeviceContext(DcKind k) : kind(k) {
  // A memory context starts on the shared 1 x 1 monochrome bitmap, so it has a target even before
  // a real one is selected. The other kinds start with none, and GetDC adds the back buffer for a
  // window.
  state.bitmap = k == DcKind::memory ? stockMonoBitmap() : nullptr;
  state.pen = stockPen(BLACK_PEN);
  state.brush = stockBrush(WHITE_BRUSH);
  state.font = stockFont();
  // Balances the releaseState in the destructor. A null bitmap is passed over, because the lookup
  // does not find it.
  retainState(state);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.contexts.insert(this);
}

DeviceContext::~DeviceContext() {
  // Saved states hold counts of their own, so those left by SaveDC calls without a matching
  // RestoreDC must be given back here. This may free objects whose deletion was waiting for this
  // context.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) releaseState(*it);
  releaseState(state);
  // Locked only after the releases above, since they use the registry themselves and would
  // deadlock under the lock.
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.contexts.erase(this);
}

BitmapObject* DeviceContext::target() noexcept { return asBitmap(state.bitmap); }

// The area that drawing may touch: the bitmap's bounds cut by the clip, or an empty rectangle
// without a bitmap. A 100 x 50 bitmap clipped to 80, 10, 120, 20 leaves 80, 10, 100, 20.
TRect DeviceContext::drawableRect() noexcept {
  BitmapObject* b = target();
  if (!b) return {};
  TRect r{0, 0, b->width(), b->height()};
  return state.hasClip ? intersectRect(r, state.clip) : r;
}

// Contexts live in a table apart from the objects, so an object handle passed as a context is not
// found here.
DeviceContext* asDc(const void* handle) noexcept {
  if (!handle) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.contexts.find(static_cast<const TDeviceContext*>(handle));
  if (it == r.contexts.end()) return nullptr;
  return static_cast<DeviceContext*>(const_cast<TDeviceContext*>(*it));
}

// Adds one count for one place that holds the object. Null and unregistered pointers are ignored,
// which lets states with empty slots pass through.
void retainSelection(TGdiObject* object) noexcept {
  RegistryEntry e{};
  if (lookup(object, e)) ++e.life->selectCount;
}

void releaseSelection(TGdiObject* object) noexcept {
  RegistryEntry e{};
  if (!lookup(object, e)) return;
  if (e.life->selectCount > 0) --e.life->selectCount;
  // The last holder carries out a deletion that was put off while the object was selected. After
  // this call the pointer may be dangling, so callers must not use it again.
  if (e.life->selectCount == 0 && e.life->deletePending) delete object;
}

// The clip is stored as a plain rectangle, so it needs no count. Keep this list the same as the
// one in releaseState, or counts will drift.
void retainState(const DcState& s) noexcept {
  retainSelection(s.bitmap);
  retainSelection(s.pen);
  retainSelection(s.brush);
  retainSelection(s.font);
}

void releaseState(const DcState& s) noexcept {
  releaseSelection(s.bitmap);
  releaseSelection(s.pen);
  releaseSelection(s.brush);
  releaseSelection(s.font);
}

BitmapObject* stockMonoBitmap() {
  // Built once on first use and not freed. The stock flag makes DeleteObject refuse it, so
  // contexts can share it.
  static BitmapObject* b = [] {
    auto* o = new BitmapObject(1, 1, 1, false);
    o->life.stock = true;
    return o;
  }();
  return b;
}

// An index that is neither the white nor the null pen gives the black one. GetStockObject filters
// the index first, so this fallback serves direct callers.
PenObject* stockPen(int32_t index) {
  auto make = [](uint32_t style, COLORREF color) {
    auto* o = new PenObject(LOGPEN{style, 1, color});
    o->life.stock = true;
    return o;
  };
  static PenObject* white = make(PS_SOLID, 0xFFFFFF);
  static PenObject* black = make(PS_SOLID, 0);
  static PenObject* none = make(PS_NULL, 0);
  switch (index) {
    case WHITE_PEN:
      return white;
    case NULL_PEN:
      return none;
    default:
      return black;
  }
}

BrushObject* stockBrush(int32_t index) {
  auto make = [](uint32_t style, COLORREF color) {
    auto* o = new BrushObject(LOGBRUSH{style, color, 0});
    o->life.stock = true;
    return o;
  };
  // The index is used directly as the position, so the order must follow the stock brush constants
  // from WHITE_BRUSH to NULL_BRUSH.
  static BrushObject* brushes[6] = {make(BS_SOLID, 0xFFFFFF), make(BS_SOLID, 0xC0C0C0),
                                    make(BS_SOLID, 0x808080), make(BS_SOLID, 0x404040),
                                    make(BS_SOLID, 0x000000), make(BS_NULL, 0)};
  return (index >= 0 && index < 6) ? brushes[index] : brushes[WHITE_BRUSH];
}

FontObject* stockFont() {
  static FontObject* f = [] {
    LOGFONT lf;
    // A negative height asks for the height of the characters, not of the whole cell.
    lf.lfHeight = -11;
    std::strncpy(lf.lfFaceName, "Sans Serif", LF_FACESIZE - 1);
    auto* o = new FontObject(lf);
    o->life.stock = true;
    return o;
  }();
  return f;
}

// For code that owns the object: unlike DeleteObject it does not look at the stock and
// ownedByGraphic flags. An object still selected somewhere is only marked, and releaseSelection
// frees it later.
void deleteOwnedObject(TGdiObject* object) noexcept {
  RegistryEntry e{};
  if (!lookup(object, e)) return;
  if (e.life->selectCount > 0)
    e.life->deletePending = true;
  else
    delete object;
}

TRect intersectRect(const TRect& a, const TRect& b) noexcept {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Right and bottom are exclusive, so rectangles that merely touch, such as 0 to 10 and 10 to 20,
  // do not overlap. The result is then the default rectangle, never one with crossed edges.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
  return r;
}

TRect normalizedRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
}

// Combines source s, destination d and pattern p bit by bit on raw pixel values. With s = 1100 and
// d = 1010, SRCERASE gives 0100. An unknown code returns false and leaves r unset, so the result
// must be checked first. The inverted forms also set bits above the pixel's width.
bool applyRop3(uint32_t rop, uint32_t s, uint32_t d, uint32_t p, uint32_t& r) noexcept {
  switch (rop) {
    case SRCCOPY: r = s; return true;
    case SRCPAINT: r = s | d; return true;
    case SRCAND: r = s & d; return true;
    case SRCINVERT: r = s ^ d; return true;
    case SRCERASE: r = s & ~d; return true;
    case NOTSRCCOPY: r = ~s; return true;
    case NOTSRCERASE: r = ~(s | d); return true;
    case MERGEPAINT: r = ~s | d; return true;
    case 0x00C000CA: r = p & s; return true;  // MERGECOPY
    case 0x00FB0A09: r = p | ~s | d; return true;  // PATPAINT
    case PATCOPY: r = p; return true;
    case 0x005A0049: r = p ^ d; return true;  // PATINVERT
    case DSTINVERT: r = ~d; return true;
    case 0x00AA0029: r = d; return true;  // the no-op
    default: return false;
  }
}

uint32_t applyRop2(int32_t mode, uint32_t p, uint32_t d) noexcept {
  switch (mode) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return 0xFFFFFFFF;
    // R2_COPYPEN has no case of its own and ends here, as does an unknown mode: the pen value
    // replaces the destination.
    default: return p;
  }
}

// The raw value must already be in the bitmap's format, and the rectangle must be normalised and
// lie within the bitmap, since nothing is clipped here.
void fillSolid(BitmapObject& b, const TRect& rect, uint32_t raw) noexcept {
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    uint8_t* p = b.row(y);
    if (b.bitCount() == 8) {
      // One pixel is one byte at this depth, so a row is filled in one call. Right must not be
      // below Left, or the unsigned length would wrap to a huge number.
      std::memset(p + rect.Left, int(raw & 0xFF), size_t(rect.Right - rect.Left));
      continue;
    }
    for (int32_t x = rect.Left; x < rect.Right; ++x) b.setRaw(p, x, raw);
  }
}

}  // namespace varnexa::detail

namespace varnexa {

using namespace detail;

// ---- contexts --------------------------------------------------------------

HDC CreateCompatibleDC(HDC) { return new DeviceContext(DcKind::memory); }

bool DeleteDC(HDC dc) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  delete d;
  return true;
}

// A null window gives a screen context, which has no bitmap to draw on. A window that is gone or
// has no back buffer gives null.
HDC GetDC(HWND window) {
  if (!window) return new DeviceContext(DcKind::screen);
  // A window context draws on the window's back buffer; the buffer stays
  // alive while the context has it selected, even when the window goes.
  if (!IsWindow(window)) return nullptr;
  BitmapObject* buffer = asBitmap(window->WindowBackBuffer());
  if (!buffer) return nullptr;
  auto* dc = new DeviceContext(DcKind::window);
  dc->window = window;
  // The constructor counted a state whose bitmap was still null, so the buffer's count has to be
  // added by hand. The destructor gives it back with the rest of the state.
  retainSelection(buffer);
  dc->state.bitmap = buffer;
  return dc;
}

int32_t ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = asDc(dc);
  // Memory contexts are turned away with 0, as they belong to DeleteDC.
  if (!d || d->kind == DcKind::memory) return 0;
  delete d;
  return 1;
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
  if (!asDc(dc)) return 0;
  // A context that carries its own device facts answers from them alone; the others fall through
  // to the screen's values below.
  if (const DeviceContext* d = asDc(dc); d->hasDeviceFacts) {
    switch (index) {
      case HORZRES: return d->factsWidth;
      case VERTRES: return d->factsHeight;
      case LOGPIXELSX: return d->factsDpiX;
      case LOGPIXELSY: return d->factsDpiY;
      case BITSPIXEL: return 24;
      case PLANES: return 1;
      case NUMCOLORS: return -1;
      case SIZEPALETTE: return 0;
      case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      // Pixels to millimetres at 25.4 per inch in whole numbers: 1920 pixels at 96 dpi give 1920 *
      // 254 / 960 = 508. The 64-bit product avoids overflow, and a resolution of zero gives 0
      // instead of a division by zero.
      case HORZSIZE: return d->factsDpiX > 0 ? int32_t(int64_t(d->factsWidth) * 254 / (int64_t(d->factsDpiX) * 10)) : 0;
      case VERTSIZE: return d->factsDpiY > 0 ? int32_t(int64_t(d->factsHeight) * 254 / (int64_t(d->factsDpiY) * 10)) : 0;
      default: return 0;
    }
  }
  const ScreenFacts s = currentScreenFacts();
  switch (index) {
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case LOGPIXELSX:
    case LOGPIXELSY:
      // The window may be gone while its context lives on, so it is checked before being asked;
      // the screen's resolution is the fallback.
      if (DeviceContext* d = asDc(dc); d->kind == DcKind::window && IsWindow(d->window))
        return windowPixelsPerInch(d->window);
      return s.pixelsPerInch;
    case BITSPIXEL: return s.bitsPerPixel;
    case PLANES: return 1;
    // Eight bits give 256 colours. Deeper screens report -1, as they have no fixed number to list.
    case NUMCOLORS: return s.bitsPerPixel > 8 ? -1 : (1 << s.bitsPerPixel);
    case SIZEPALETTE: return s.bitsPerPixel > 8 ? 0 : (1 << s.bitsPerPixel);
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (s.bitsPerPixel <= 8 ? RC_PALETTE : 0);
    case HORZSIZE: return s.widthMillimetres;
    case VERTSIZE: return s.heightMillimetres;
    default: return 0;
  }
}

int32_t SaveDC(HDC dc) {
  DeviceContext* d = asDc(dc);
  if (!d) return 0;
  // The stored copy holds counts of its own, so an object replaced in the current state afterwards
  // stays alive for RestoreDC.
  retainState(d->state);
  d->saved.push_back(d->state);
  return int32_t(d->saved.size());
}

// Goes back to a saved level, counted from 1, and discards it together with those saved after it.
// With three levels saved, -1 means level 3 and -3 means level 1; 0 and -4 are refused with
// nothing changed.
bool RestoreDC(HDC dc, int32_t savedDC) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  const int64_t n = int64_t(d->saved.size());
  // Negative values count back from the newest saved state.
  const int64_t level = savedDC < 0 ? n + 1 + savedDC : savedDC;
  if (level < 1 || level > n) return false;
  DcState restored = d->saved[size_t(level - 1)];
  // Counted before anything is released: the loop and the release of the current state could
  // otherwise drop the last count and free an object that the restored state points to.
  retainState(restored);
  while (int64_t(d->saved.size()) >= level) {
    releaseState(d->saved.back());
    d->saved.pop_back();
  }
  releaseState(d->state);
  d->state = restored;
  return true;
}

// ---- objects ---------------------------------------------------------------

namespace {
// The previous object's handle is taken before its release, which may free
// it: the caller gets the value back, as the handle of a freed object.
template <typename T>
HGDIOBJ swapSelected(T*& slot, T* object) {
  T* previous = slot;
  HGDIOBJ handle = previous;
  // The new object is counted before the old one is released, because they may be the same. With
  // one count and a deletion pending, it goes from 1 to 2 and back to 1; the other order would
  // free it while it is being selected.
  retainSelection(object);
  slot = object;
  releaseSelection(previous);
  return handle;
}
}  // namespace

// Finds the slot by trying each kind in turn and returns the previous object, so the caller can
// put it back. The lookups that fail return null and leave the context as it was.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = asDc(dc);
  if (!d) return nullptr;
  if (BitmapObject* b = asBitmap(object)) {
    // Only memory contexts take another bitmap; a window context stays tied to its back buffer.
    if (d->kind != DcKind::memory) return nullptr;
    return swapSelected(d->state.bitmap, b);
  }
  if (PenObject* p = asPen(object)) return swapSelected(d->state.pen, p);
  if (BrushObject* b = asBrush(object)) return swapSelected(d->state.brush, b);
  if (FontObject* f = asFont(object)) return swapSelected(d->state.font, f);
  if (RegionObject* r = asRegion(object)) {
    // The rectangle is copied and the region itself is not counted, so the region can be deleted
    // straight after. There is no previous region to return, so the caller gets the same handle
    // back.
    d->state.hasClip = true;
    d->state.clip = r->rect;
    return object;
  }
  return nullptr;
}

// Success can mean that the deletion is only put off: a selected object stays registered and
// usable until its last context or saved state lets go of it.
bool DeleteObject(HGDIOBJ object) {
  RegistryEntry e{};
  if (!lookup(object, e)) return false;
  if (e.life->stock || e.life->ownedByGraphic) return false;
  if (e.life->selectCount > 0) {
    e.life->deletePending = true;
    return true;
  }
  delete object;
  return true;
}

// Unlike stockPen and stockBrush, which fall back to a default, an index outside this list gives
// null.
HGDIOBJ GetStockObject(int32_t index) {
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
      return stockBrush(index);
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
      return stockPen(index);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return stockFont();
    default:
      return nullptr;
  }
}

int32_t GetObject(HGDIOBJ object, int32_t bufferSize, void* buffer) {
  // Delivers a whole record or nothing. A missing or short buffer returns 0, so a caller cannot
  // take a part of a record for all of it.
  auto deliver = [&](const auto& record) -> int32_t {
    const int32_t n = int32_t(sizeof(record));
    if (!buffer || bufferSize < n) return 0;
    std::memcpy(buffer, &record, sizeof(record));
    return n;
  };
  if (BitmapObject* b = asBitmap(object)) {
    BITMAP bm;
    bm.bmWidth = b->width();
    bm.bmHeight = b->height();
    bm.bmWidthBytes = int32_t(b->stride());
    bm.bmBitsPixel = b->bitCount();
    // The address of the pixels is given only for a DIB section; for other bitmaps it stays null.
    bm.bmBits = b->dibSection ? b->bits() : nullptr;
    return deliver(bm);
  }
  if (FontObject* f = asFont(object)) return deliver(f->data);
  if (PenObject* p = asPen(object)) return deliver(p->data);
  if (BrushObject* b = asBrush(object)) return deliver(b->data);
  return 0;
}

HPEN CreatePen(uint32_t style, int32_t width, COLORREF color) {
  if (style > PS_INSIDEFRAME) return nullptr;
  // A negative width is stored as 0.
  return new PenObject(LOGPEN{style, std::max(width, 0), color});
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen ? CreatePen(pen->lopnStyle, pen->lopnWidth, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return new BrushObject(LOGBRUSH{BS_SOLID, color, 0}); }

HBRUSH CreateHatchBrush(uint32_t hatch, COLORREF color) {
  if (hatch > HS_DIAGCROSS) return nullptr;
  return new BrushObject(LOGBRUSH{BS_HATCHED, color, hatch});
}

// Converts the tile to RGB values held by the brush, so the bitmap may be changed or deleted
// afterwards without affecting it. The size limit admits up to 4096 x 4096 pixels and is computed
// in 64 bits, so large sides cannot overflow it.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObject* b = asBitmap(bitmap);
  if (!b || b->width() == 0 || b->height() == 0) return nullptr;
  // Patterns are small tiles; a huge bitmap is refused rather than copied.
  if (int64_t(b->width()) * b->height() > (1 << 24)) return nullptr;
  auto* brush = new BrushObject(LOGBRUSH{BS_PATTERN, 0, 0});
  brush->patternWidth = b->width();
  brush->patternHeight = b->height();
  brush->pattern.resize(size_t(b->width()) * size_t(b->height()));
  for (int32_t y = 0; y < b->height(); ++y) {
    const uint8_t* row = b->row(y);
    for (int32_t x = 0; x < b->width(); ++x)
      brush->pattern[size_t(y) * size_t(b->width()) + size_t(x)] = b->rgbFromRaw(b->rawAt(row, x));
  }
  return brush;
}

// The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN. CreatePatternBrush looks that handle up, so a value that is no live bitmap gives
// null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return new BrushObject(LOGBRUSH{BS_NULL, 0, 0});
    case BS_HATCHED: return CreateHatchBrush(uint32_t(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT* font) { return font ? new FontObject(*font) : nullptr; }

// ---- regions and clipping --------------------------------------------------

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TRect r = normalizedRect(left, top, right, bottom);
  // A region without area is reduced to the default rectangle, so empty regions look alike
  // wherever they were placed.
  if (r.IsEmpty()) r = {};
  return new RegionObject(r);
}

HRGN CreateRectRgnIndirect(const TRect* rect) {
  return rect ? CreateRectRgn(rect->Left, rect->Top, rect->Right, rect->Bottom) : nullptr;
}

HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* region = static_cast<RegionObject*>(CreateRectRgn(left, top, right, bottom));
  // An empty region keeps the box shape. This also means that an ellipse always has radii above
  // zero, which PtInRegion divides by.
  if (!region->rect.IsEmpty()) region->shape = RegionObject::Shape::ellipse;
  return region;
}

HRGN CreatePolygonRgn(const TPoint* points, int32_t count, int32_t fillMode) {
  if (fillMode != ALTERNATE && fillMode != WINDING) return nullptr;
  // Too few points give a valid empty region that the caller must still free, whereas a bad fill
  // mode gives null.
  if (!points || count < 3) return CreateRectRgn(0, 0, 0, 0);
  int64_t left = points[0].X, top = points[0].Y, right = left, bottom = top;
  for (int32_t i = 1; i < count; ++i) {
    left = std::min<int64_t>(left, points[i].X);
    top = std::min<int64_t>(top, points[i].Y);
    right = std::max<int64_t>(right, points[i].X);
    bottom = std::max<int64_t>(bottom, points[i].Y);
  }
  // Pixels whose top-left corner lies inside belong to the polygon: its
  // right and bottom edges are just outside.
  auto* region = static_cast<RegionObject*>(CreateRectRgn(
      int32_t(left), int32_t(top), int32_t(std::min<int64_t>(right, INT32_MAX)), int32_t(std::min<int64_t>(bottom, INT32_MAX))));
  if (!region->rect.IsEmpty()) {
    region->shape = RegionObject::Shape::polygon;
    // The points are copied, so the caller's array is not needed after the call. The rectangle
    // stays as the bounding box for GetRgnBox and for the first test in PtInRegion.
    region->polygon.assign(points, points + count);
    region->fillMode = fillMode;
  }
  return region;
}

int32_t GetRgnBox(HRGN region, TRect* rect) {
  RegionObject* r = asRegion(region);
  if (!r || !rect) return RGN_ERROR;
  *rect = r->rect;
  // The box has been written by now even for an empty region. Only a plain rectangle counts as
  // simple; ellipses and polygons are reported as complex.
  if (r->rect.IsEmpty()) return NULLREGION;
  return r->shape == RegionObject::Shape::box ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

// The pixel's top-left corner against the polygon's edges: the crossings
// to its right (alternate rule) or the winding number (winding rule).
bool pointInPolygon(const std::vector<TPoint>& pts, int32_t fillMode, double x, double y) {
  int32_t crossings = 0, winding = 0;
  // Walks the edges from point j to point i. Starting j at the last point includes the edge that
  // closes the polygon.
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const double x1 = pts[j].X, y1 = pts[j].Y, x2 = pts[i].X, y2 = pts[i].Y;
    // Only edges with one end at or above y and the other below it matter. A corner shared by two
    // edges running on downwards is thus counted once, and horizontal edges drop out, which also
    // keeps the division below from being by zero.
    if ((y1 <= y) == (y2 <= y)) continue;
    const double cx = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
    if (cx < x) continue;
    ++crossings;
    winding += y2 > y1 ? 1 : -1;
  }
  // The rules differ where an outline goes round the point twice in the same direction: two
  // crossings are even, so the alternate rule says outside, while a winding number of 2 says
  // inside.
  return fillMode == WINDING ? winding != 0 : (crossings & 1) != 0;
}

}  // namespace

bool PtInRegion(HRGN region, int32_t x, int32_t y) {
  RegionObject* r = asRegion(region);
  // The bounding box is tested first for each shape, with right and bottom excluded. An empty
  // region holds no point, so it stops here.
  if (!r || x < r->rect.Left || x >= r->rect.Right || y < r->rect.Top || y >= r->rect.Bottom) return false;
  switch (r->shape) {
    case RegionObject::Shape::box: return true;
    case RegionObject::Shape::ellipse: {
      const double rx = (double(r->rect.Right) - r->rect.Left) / 2, ry = (double(r->rect.Bottom) - r->rect.Top) / 2;
      // Measures from the centre of the pixel, scaled by the radii. In a 4 x 4 box pixel 0, 0
      // gives 0.5625 + 0.5625 = 1.125 and is outside, while 1, 0 gives 0.0625 + 0.5625 = 0.625 and
      // is inside.
      const double dx = (x + 0.5 - r->rect.Left - rx) / rx, dy = (y + 0.5 - r->rect.Top - ry) / ry;
      return dx * dx + dy * dy <= 1;
    }
    case RegionObject::Shape::polygon: return pointInPolygon(r->polygon, r->fillMode, x, y);
  }
  return false;
}

int32_t SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* d = asDc(dc);
  if (!d) return RGN_ERROR;
  // A null region removes the clip. That is different from an empty region, which leaves a clip
  // that lets nothing through.
  if (!region) {
    d->state.hasClip = false;
    d->state.clip = {};
    return SIMPLEREGION;
  }
  RegionObject* r = asRegion(region);
  if (!r) return RGN_ERROR;
  d->state.hasClip = true;
  d->state.clip = r->rect;
  return r->rect.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DeviceContext* d = asDc(dc);
  if (!d) return RGN_ERROR;
  const TRect r = normalizedRect(left, top, right, bottom);
  // Reads hasClip before the next line sets it. Without an earlier clip the rectangle is
  // intersected with itself, which changes nothing except to turn one without area into the
  // default rectangle.
  d->state.clip = d->state.hasClip ? intersectRect(d->state.clip, r) : intersectRect(r, r);
  d->state.hasClip = true;
  return d->state.clip.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int32_t GetClipBox(HDC dc, TRect* rect) {
  DeviceContext* d = asDc(dc);
  if (!d || !rect) return RGN_ERROR;
  // A screen context has no bitmap, so drawableRect would report it as empty; the screen's size is
  // used instead.
  if (d->kind == DcKind::screen) {
    const ScreenFacts s = currentScreenFacts();
    *rect = {0, 0, s.width, s.height};
    return SIMPLEREGION;
  }
  *rect = d->drawableRect();
  return rect->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// ---- context attributes ----------------------------------------------------

namespace {
// Shared by the attribute calls below: runs member on the context, or returns the fallback for a
// bad handle. Each caller picks a fallback that signals failure for its attribute.
template <typename T, typename F>
T exchange(HDC dc, T fallback, F&& member) {
  DeviceContext* d = asDc(dc);
  if (!d) return fallback;
  return member(*d);
}
}  // namespace

// The setters return the value they replace, so a caller can restore it later. The colour is
// stored as given, without being resolved.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  return exchange<COLORREF>(dc, CLR_INVALID, [&](DeviceContext& d) {
    return std::exchange(d.state.textColor, color);
  });
}
COLORREF GetTextColor(HDC dc) {
  return exchange<COLORREF>(dc, CLR_INVALID, [](DeviceContext& d) { return d.state.textColor; });
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  return exchange<COLORREF>(dc, CLR_INVALID, [&](DeviceContext& d) {
    return std::exchange(d.state.bkColor, color);
  });
}
COLORREF GetBkColor(HDC dc) {
  return exchange<COLORREF>(dc, CLR_INVALID, [](DeviceContext& d) { return d.state.bkColor; });
}
int32_t SetBkMode(HDC dc, int32_t mode) {
  // A mode outside the known ones is refused before the context is touched, and 0 reports the
  // failure just as a bad handle does.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return exchange<int32_t>(dc, 0, [&](DeviceContext& d) { return std::exchange(d.state.bkMode, mode); });
}
int32_t GetBkMode(HDC dc) {
  return exchange<int32_t>(dc, 0, [](DeviceContext& d) { return d.state.bkMode; });
}
uint32_t SetTextAlign(HDC dc, uint32_t align) {
  // Zero is a valid alignment, so failure needs a value of its own here.
  return exchange<uint32_t>(dc, GDI_ERROR, [&](DeviceContext& d) { return std::exchange(d.state.textAlign, align); });
}
uint32_t GetTextAlign(HDC dc) {
  return exchange<uint32_t>(dc, GDI_ERROR, [](DeviceContext& d) { return d.state.textAlign; });
}
int32_t SetROP2(HDC dc, int32_t mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return exchange<int32_t>(dc, 0, [&](DeviceContext& d) { return std::exchange(d.state.rop2, mode); });
}
int32_t GetROP2(HDC dc) {
  return exchange<int32_t>(dc, 0, [](DeviceContext& d) { return d.state.rop2; });
}
int32_t SetStretchBltMode(HDC dc, int32_t mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return exchange<int32_t>(dc, 0, [&](DeviceContext& d) {
    return std::exchange(d.state.stretchMode, mode);
  });
}
int32_t GetStretchBltMode(HDC dc) {
  return exchange<int32_t>(dc, 0, [](DeviceContext& d) { return d.state.stretchMode; });
}

bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, TPoint* previous) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  // The old origin is copied out before it is overwritten; a caller with no use for it may pass
  // null.
  if (previous) *previous = d->state.brushOrigin;
  d->state.brushOrigin = {x, y};
  return true;
}

bool MoveToEx(HDC dc, int32_t x, int32_t y, TPoint* previous) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  // Nothing is drawn; this only sets the position kept in the state, so SaveDC and RestoreDC cover
  // it too.
  if (previous) *previous = d->state.position;
  d->state.position = {x, y};
  return true;
}

bool GetCurrentPositionEx(HDC dc, TPoint* position) {
  DeviceContext* d = asDc(dc);
  if (!d || !position) return false;
  *position = d->state.position;
  return true;
}

}  // namespace varnexa
