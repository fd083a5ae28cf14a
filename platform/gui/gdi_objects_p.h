#pragma once
// Private to platform/gui: the contents of the drawing objects behind the
// handles of gdi_handles.h, the registry that tells live handles from stale
// ones, and the pixel access every drawing path shares. Qt-free, so the
// pixel loops compile without the toolkit.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"

namespace varnexa::detail {

// Largest pixel block of one bitmap, as the 32-bit image-size field of a DIB
// header allows.
inline constexpr int64_t kMaxBitmapBytes = 0x7FFFFFFF;

// Colours inside this layer: 0x00RRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb rgbOf(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
inline constexpr uint8_t redOf(Rgb c) noexcept { return uint8_t(c >> 16); }
inline constexpr uint8_t greenOf(Rgb c) noexcept { return uint8_t(c >> 8); }
inline constexpr uint8_t blueOf(Rgb c) noexcept { return uint8_t(c); }
inline constexpr Rgb rgbFromColorRef(COLORREF c) noexcept {
  return rgbOf(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline constexpr COLORREF colorRefFromRgb(Rgb c) noexcept {
  return RGB(redOf(c), greenOf(c), blueOf(c));
}

// Why a bitmap could not be laid out; empty when it can.
std::string bitmapLayoutProblem(int64_t width, int64_t height, int64_t bitCount);

// What decides when an object may be freed. Objects owned by a graphic (a
// TBitmap's pixels, a TFont's font) and stock objects refuse DeleteObject; an
// object still selected into a context is freed on its last deselection.
struct ObjectLife {
  bool ownedByGraphic = false;
  bool stock = false;
  int32_t selectCount = 0;
  bool deletePending = false;
};

class BitmapObject final : public TGdiBitmap {
public:
  // Allocates zeroed pixels; raises EOutOfMemory or EInvalidGraphic.
  BitmapObject(int32_t width, int32_t height, uint16_t bitCount, bool topDown, bool rgb565 = false);
  ~BitmapObject() override;

  int32_t width() const noexcept { return fWidth; }
  int32_t height() const noexcept { return fHeight; }
  uint16_t bitCount() const noexcept { return fBitCount; }
  bool topDown() const noexcept { return fTopDown; }
  bool rgb565() const noexcept { return fRgb565; }
  int64_t stride() const noexcept { return fStride; }
  int64_t byteSize() const noexcept { return fStride * fHeight; }
  uint8_t* bits() noexcept { return fBits.get(); }
  const uint8_t* bits() const noexcept { return fBits.get(); }
  bool isPaletted() const noexcept { return fBitCount <= 8; }

  // Image row y, 0 being the top row wherever it lies in memory.
  uint8_t* row(int32_t y) noexcept {
    return fBits.get() + (fTopDown ? int64_t(y) : int64_t(fHeight) - 1 - y) * fStride;
  }
  const uint8_t* row(int32_t y) const noexcept {
    return fBits.get() + (fTopDown ? int64_t(y) : int64_t(fHeight) - 1 - y) * fStride;
  }

  // Colour table: 2^bitCount entries for palette formats, none otherwise.
  int32_t colorCount() const noexcept { return isPaletted() ? (1 << fBitCount) : 0; }
  std::array<TRGBQuad, 256>& colors() noexcept { return fColors; }
  const std::array<TRGBQuad, 256>& colors() const noexcept { return fColors; }
  void setDefaultColors();

  // Pixel values as stored: a colour-table index, a packed 16-bit value or
  // the bytes of a 24/32-bit pixel read as a little-endian number.
  uint32_t rawAt(const uint8_t* rowPtr, int32_t x) const noexcept;
  void setRaw(uint8_t* rowPtr, int32_t x, uint32_t value) noexcept;
  Rgb rgbFromRaw(uint32_t raw) const noexcept;
  uint32_t rawFromRgb(Rgb color) const noexcept;
  // Bits of a pixel value that carry colour.
  uint32_t rawMask() const noexcept;
  int32_t nearestColorIndex(Rgb color) const noexcept;
  // A colour of the drawing calls resolved for this bitmap (palette-index and
  // palette-relative colours included) to a pixel value.
  uint32_t rawFromColorRef(COLORREF color) const noexcept;

  ObjectLife life;
  // Whether the caller was handed the pixel address (CreateDIBSection): such a
  // bitmap reports bmBits through GetObject.
  bool dibSection = false;

private:
  int32_t fWidth;
  int32_t fHeight;
  uint16_t fBitCount;
  bool fTopDown;
  bool fRgb565;
  int64_t fStride;
  std::unique_ptr<uint8_t[]> fBits;
  std::array<TRGBQuad, 256> fColors{};
};

class PenObject final : public TGdiPen {
public:
  explicit PenObject(const LOGPEN& pen);
  ~PenObject() override;
  LOGPEN data;
  ObjectLife life;
};

class BrushObject final : public TGdiBrush {
public:
  explicit BrushObject(const LOGBRUSH& brush);
  ~BrushObject() override;
  LOGBRUSH data;
  // BS_PATTERN: the pattern's colours, top-down.
  int32_t patternWidth = 0;
  int32_t patternHeight = 0;
  std::vector<Rgb> pattern;
  ObjectLife life;
};

class FontObject final : public TGdiFont {
public:
  explicit FontObject(const LOGFONT& font);
  ~FontObject() override;
  LOGFONT data;
  ObjectLife life;
};

class RegionObject final : public TGdiRegion {
public:
  explicit RegionObject(const TRect& rect);
  ~RegionObject() override;
  // The region's box; the whole region unless it has a shape.
  TRect rect;
  enum class Shape : uint8_t { box, ellipse, polygon };
  Shape shape = Shape::box;
  // The polygon's points and fill rule (ALTERNATE or WINDING).
  std::vector<TPoint> polygon;
  int32_t fillMode = 1;
  ObjectLife life;
};

class PaletteObject final : public TGdiPalette {
public:
  PaletteObject();
  ~PaletteObject() override;
  std::vector<TPaletteEntry> entries;
  ObjectLife life;
};

// An icon owns its two bitmaps; they refuse DeleteObject, and the icon
// itself goes only through DestroyIcon.
class IconObject final : public TGdiIcon {
public:
  IconObject(std::unique_ptr<BitmapObject> maskBitmap, std::unique_ptr<BitmapObject> colorBitmap);
  ~IconObject() override;
  bool isIcon = true;
  uint32_t xHotspot = 0;
  uint32_t yHotspot = 0;
  std::unique_ptr<BitmapObject> mask;
  std::unique_ptr<BitmapObject> color;  // nullptr: the mask holds both halves
  ObjectLife life;
};

// The handle checks: the object when handle names a live object of that
// type, nullptr otherwise.
BitmapObject* asBitmap(const void* handle) noexcept;
PenObject* asPen(const void* handle) noexcept;
BrushObject* asBrush(const void* handle) noexcept;
FontObject* asFont(const void* handle) noexcept;
RegionObject* asRegion(const void* handle) noexcept;
PaletteObject* asPalette(const void* handle) noexcept;
IconObject* asIcon(const void* handle) noexcept;

enum class DcKind : uint8_t { memory, screen, window };

struct DcState {
  BitmapObject* bitmap = nullptr;
  PenObject* pen = nullptr;
  BrushObject* brush = nullptr;
  FontObject* font = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int32_t bkMode = OPAQUE;
  uint32_t textAlign = 0;  // TA_LEFT | TA_TOP
  int32_t rop2 = R2_COPYPEN;
  int32_t stretchMode = BLACKONWHITE;
  TPoint position;
  TPoint brushOrigin;
  bool hasClip = false;
  TRect clip;
};

class DeviceContext final : public TDeviceContext {
public:
  explicit DeviceContext(DcKind kind);
  ~DeviceContext() override;

  DcKind kind;
  HWND window = nullptr;
  // A memory context standing for another device (a printer page) answers
  // GetDeviceCaps with that device's facts while this is set.
  bool hasDeviceFacts = false;
  int32_t factsWidth = 0, factsHeight = 0, factsDpiX = 0, factsDpiY = 0;
  DcState state;
  std::vector<DcState> saved;

  // The selected bitmap when it is still alive (it may have been freed behind
  // the context's back), else nullptr.
  BitmapObject* target() noexcept;
  // The part of the target that drawing may touch: its bounds cut by the
  // clip; empty without a target.
  TRect drawableRect() noexcept;
};

DeviceContext* asDc(const void* handle) noexcept;

// Reference counting of selections, so that freeing a selected object waits
// for its deselection.
void retainSelection(TGdiObject* object) noexcept;
void releaseSelection(TGdiObject* object) noexcept;
void retainState(const DcState& state) noexcept;
void releaseState(const DcState& state) noexcept;

// Stock objects shared by every context.
BitmapObject* stockMonoBitmap();
PenObject* stockPen(int32_t index);
BrushObject* stockBrush(int32_t index);
FontObject* stockFont();

// Frees a graphic's own object: bypasses the ownedByGraphic refusal but
// still waits for deselection.
void deleteOwnedObject(TGdiObject* object) noexcept;

// Rectangle helpers.
TRect intersectRect(const TRect& a, const TRect& b) noexcept;
TRect normalizedRect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;

// A raster operation of BitBlt on pixel values: only the three-operand codes
// whose pattern part the pack uses are known. false for an unknown code.
[[nodiscard]] bool applyRop3(uint32_t rop, uint32_t src, uint32_t dst, uint32_t pattern,
                             uint32_t& result) noexcept;
uint32_t applyRop2(int32_t rop2, uint32_t pen, uint32_t dst) noexcept;

// Sets every pixel of rect (already clipped to the bitmap) to raw.
void fillSolid(BitmapObject& target, const TRect& rect, uint32_t raw) noexcept;

// One transfer of pixels from src (nullptr for the operations without a
// source) into dst, clipped to dstClip, dst's bounds and src's bounds.
// Extents may be negative (mirroring); they are 64-bit so that no sum of
// coordinates overflows.
struct StretchRequest {
  int64_t xDest = 0, yDest = 0, destWidth = 0, destHeight = 0;
  int64_t xSrc = 0, ySrc = 0, srcWidth = 0, srcHeight = 0;
  uint32_t rop = SRCCOPY;
  int32_t stretchMode = COLORONCOLOR;
  // The pattern operand: the brush's colour as a pixel value of dst.
  uint32_t pattern = 0;
  // Source pixels of this colour are left out (transparent drawing).
  bool useKey = false;
  Rgb key = 0;
};
[[nodiscard]] bool stretchTransfer(BitmapObject& dst, const TRect& dstClip, const BitmapObject* src,
                                   const StretchRequest& request);

// What the screen context reports: the primary screen of the running
// application, else a fixed 1920 x 1080 screen at 96 pixels per inch and 24
// bits (screen.cpp).
struct ScreenFacts {
  int32_t width = 1920;
  int32_t height = 1080;
  int32_t pixelsPerInch = 96;
  int32_t bitsPerPixel = 24;
  int32_t widthMillimetres = 508;
  int32_t heightMillimetres = 286;
};
ScreenFacts currentScreenFacts();

}  // namespace varnexa::detail
