// DIB creation and the pixel transfers (BitBlt, StretchBlt, StretchDIBits,
// GetDIBits), done as plain loops over pixel values.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/exceptions.h"

namespace varnexa::detail {

namespace {

// Creates bitmaps, copies pixels between them and moves pixels to and from caller-supplied DIB
// memory. BitBlt, and PatBlt for most brushes, go through StretchBlt; StretchBlt and StretchDIBits
// each fill a StretchRequest and hand it to stretchTransfer, which clips, mirrors, samples and
// combines the pixels. StretchDIBits and CreateDIBSection share one header check, so they accept
// the same DIB formats. Reading back in GetDIBits runs its own row loop, but converts colours with
// the same ValueMapper as the transfers. Pixels travel as raw values, which mean something only
// together with their bitmap's depth, 565 flag and colour table, so a raw value may pass unchanged
// only between bitmaps that agree on these.
bool samePalette(const BitmapObject& a, const BitmapObject& b) noexcept {
  if (a.bitCount() != b.bitCount() || a.rgb565() != b.rgb565()) return false;
  if (!a.isPaletted()) return true;
  return std::equal(a.colors().begin(), a.colors().begin() + a.colorCount(), b.colors().begin());
}

// Codes not listed count as needing a source, so an unknown operation without a source bitmap is
// refused rather than drawn.
bool needsSource(uint32_t rop) noexcept {
  switch (rop) {
    case BLACKNESS:
    case WHITENESS:
    case DSTINVERT:
    case PATCOPY:
    case 0x005A0049:  // PATINVERT
    case 0x00AA0029:  // no-op
      return false;
    default:
      return true;
  }
}

// Converts source pixel values to destination ones, remembering the last
// conversion: runs of one colour are the common case.
class ValueMapper {
public:
  // With a null src the identity flag is false and operator() would dereference fSrc, so such a
  // mapper may not be called for raw values. fromRgb does not touch fSrc.
  ValueMapper(const BitmapObject* src, const BitmapObject& dst)
      : fSrc(src), fDst(dst), fIdentity(src && samePalette(*src, dst)) {}
  uint32_t operator()(uint32_t raw) noexcept {
    if (fIdentity) return raw;
    // The flag is needed besides the value: fLastIn starts at 0, which is also a valid raw value,
    // and without the flag a first pixel of 0 would return the unset fLastOut.
    if (!fHaveLast || raw != fLastIn) {
      fLastIn = raw;
      fLastOut = fDst.rawFromRgb(fSrc->rgbFromRaw(raw));
      fHaveLast = true;
    }
    return fLastOut;
  }
  uint32_t fromRgb(Rgb c) noexcept { return fDst.rawFromRgb(c); }

private:
  const BitmapObject* fSrc;
  const BitmapObject& fDst;
  bool fIdentity;
  bool fHaveLast = false;
  uint32_t fLastIn = 0;
  uint32_t fLastOut = 0;
};

// Source column (or row) of target index i in a span of n target pixels
// showing m source pixels, sampled at pixel centres.
inline int64_t sampleIndex(int64_t i, int64_t n, int64_t m, bool mirrored) noexcept {
  // Shrinking 5 source pixels to 2 gives 5/4 = 1 and 15/4 = 3; enlarging 2 to 4 gives 0, 0, 1, 1.
  // As i stays below n, the result stays below m. Equal spans skip the division.
  const int64_t j = n == m ? i : ((2 * i + 1) * m) / (2 * n);
  return mirrored ? m - 1 - j : j;
}

// A copy of the part of src that a transfer reads, for transfers within one
// bitmap whose source and target overlap.
std::unique_ptr<BitmapObject> copyRegion(const BitmapObject& src, const TRect& r) {
  // Depth and 565 flag are taken over from src, so raw values can be copied without conversion.
  // Rows are addressed through row() on both sides, so the copy may be top-down whatever the order
  // in src.
  auto copy = std::make_unique<BitmapObject>(r.Width(), r.Height(), src.bitCount(), true,
                                             src.rgb565());
  // In a paletted bitmap the raw values are indices and would show other colours without the
  // table.
  copy->colors() = src.colors();
  for (int32_t y = 0; y < r.Height(); ++y) {
    const uint8_t* in = src.row(r.Top + y);
    uint8_t* out = copy->row(y);
    for (int32_t x = 0; x < r.Width(); ++x) copy->setRaw(out, x, src.rawAt(in, r.Left + x));
  }
  return copy;
}

}  // namespace

// Returns false for an operation that lacks its source or is unknown, and true when clipping or a
// zero extent leaves nothing to draw. Target pixels whose source position falls outside src are
// left as they are.
bool stretchTransfer(BitmapObject& dst, const TRect& dstClip, const BitmapObject* src,
                     const StretchRequest& q) {
  const bool withSource = needsSource(q.rop);
  if (withSource && !src) return false;
  uint32_t probe = 0;
  // Tries the operation once on zeros, so that an unsupported code is refused before a pixel is
  // written. BLACKNESS and WHITENESS skip the trial because the pixel loop handles them itself.
  if (q.rop != BLACKNESS && q.rop != WHITENESS && !applyRop3(q.rop, 0, 0, 0, probe)) return false;

  int64_t xd = q.xDest, yd = q.yDest, wd = q.destWidth, hd = q.destHeight;
  int64_t xs = q.xSrc, ys = q.ySrc, ws = q.srcWidth, hs = q.srcHeight;
  // Source extents are meaningless here; a caller's zero would otherwise end the call at the empty
  // check below, and a differing sign would set a mirror flag.
  if (!withSource) {
    ws = wd;
    hs = hd;
  }
  bool mirrorX = false, mirrorY = false;
  // A negative extent is turned into a positive one starting at the other edge: xDest 10 with
  // width -4 becomes columns 6 to 9, mirrored. If target and source are both negative on an axis,
  // the two flips cancel out.
  if (wd < 0) { xd += wd; wd = -wd; mirrorX = !mirrorX; }
  if (hd < 0) { yd += hd; hd = -hd; mirrorY = !mirrorY; }
  if (ws < 0) { xs += ws; ws = -ws; mirrorX = !mirrorX; }
  if (hs < 0) { ys += hs; hs = -hs; mirrorY = !mirrorY; }
  if (wd == 0 || hd == 0 || ws == 0 || hs == 0) return true;

  const TRect bounds = intersectRect(dstClip, TRect{0, 0, dst.width(), dst.height()});
  // Half-open range of target columns to write. It is kept apart from xd and wd because sampling
  // must still count from the unclipped edge, or clipping would shift the picture.
  const int64_t x0 = std::max<int64_t>(xd, bounds.Left), x1 = std::min<int64_t>(xd + wd, bounds.Right);
  const int64_t y0 = std::max<int64_t>(yd, bounds.Top), y1 = std::min<int64_t>(yd + hd, bounds.Bottom);
  if (x0 >= x1 || y0 >= y1) return true;

  // Reading and writing one bitmap: read from a copy of the source area.
  std::unique_ptr<BitmapObject> overlapCopy;
  // Without the copy, pixels written early in the loop could be read again later as source.
  if (withSource && src == &dst) {
    const TRect area = intersectRect(
        TRect{int32_t(std::clamp<int64_t>(xs, 0, src->width())),
              int32_t(std::clamp<int64_t>(ys, 0, src->height())),
              int32_t(std::clamp<int64_t>(xs + ws, 0, src->width())),
              int32_t(std::clamp<int64_t>(ys + hs, 0, src->height()))},
        TRect{0, 0, src->width(), src->height()});
    // No source pixel lies inside the bitmap, so there is nothing to write.
    if (area.IsEmpty()) return true;
    overlapCopy = copyRegion(*src, area);
    // The copy starts at the area's corner, so source coordinates move with it: xs 5 with
    // area.Left 5 becomes 0, while xs -3 with area.Left 0 stays -3 and its outside columns are
    // still skipped.
    xs -= area.Left;
    ys -= area.Top;
    src = overlapCopy.get();
  }

  const uint32_t mask = dst.rawMask();
  const uint32_t black = dst.rawFromRgb(0x000000);
  const uint32_t white = dst.rawFromRgb(0xFFFFFF);
  // Must come after src may have been switched to the copy, since the mapper keeps the pointer.
  ValueMapper map(withSource ? src : nullptr, dst);
  // Averaging applies when at least one axis shrinks; a pure enlargement falls back to picking
  // single source pixels.
  const bool halftone = withSource && q.stretchMode == HALFTONE && (ws > wd || hs > hd);

  // Plain copies of equal size and format move whole row segments.
  if (withSource && q.rop == SRCCOPY && !q.useKey && ws == wd && hs == hd && !mirrorX &&
      !mirrorY && dst.bitCount() >= 8 && samePalette(*src, dst)) {
    // Source columns that belong to the clipped target columns, then cut to the source width.
    // Depths below 8 bits do not come here, because their pixels do not start on byte boundaries.
    const int64_t sx0 = xs + (x0 - xd), sx1 = xs + (x1 - xd);
    const int64_t cx0 = std::max<int64_t>(sx0, 0), cx1 = std::min<int64_t>(sx1, src->width());
    if (cx0 >= cx1) return true;
    const int64_t bytesPerPixel = dst.bitCount() / 8;
    for (int64_t y = y0; y < y1; ++y) {
      const int64_t sy = ys + (y - yd);
      if (sy < 0 || sy >= src->height()) continue;
      // The target offset is worked back from the cut source column. With xs -2 and xd 10, cx0 is
      // 0 and the copy starts at target column 12, leaving 10 and 11 untouched.
      std::memmove(dst.row(int32_t(y)) + (cx0 - xs + xd) * bytesPerPixel,
                   src->row(int32_t(sy)) + cx0 * bytesPerPixel,
                   size_t((cx1 - cx0) * bytesPerPixel));
    }
    return true;
  }

  // 24-bit pixels copied 1:1 into a 32-bit bitmap (a back buffer reaching a
  // window): the three colour bytes move and the fourth becomes 0, which is
  // what the pixel mapping below gives, without its per-pixel calls.
  if (withSource && q.rop == SRCCOPY && !q.useKey && ws == wd && hs == hd && !mirrorX && !mirrorY &&
      src->bitCount() == 24 && dst.bitCount() == 32) {
    // Same column clipping as in the plain copy above, but with 3 source bytes and 4 target bytes
    // per pixel.
    const int64_t cx0 = std::max<int64_t>(xs + (x0 - xd), 0);
    const int64_t cx1 = std::min<int64_t>(xs + (x1 - xd), src->width());
    if (cx0 >= cx1) return true;
    for (int64_t y = y0; y < y1; ++y) {
      const int64_t sy = ys + (y - yd);
      if (sy < 0 || sy >= src->height()) continue;
      const uint8_t* in = src->row(int32_t(sy)) + cx0 * 3;
      uint8_t* out = dst.row(int32_t(y)) + (cx0 - xs + xd) * 4;
      for (int64_t n = cx1 - cx0; n > 0; --n, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0;
      }
    }
    return true;
  }

  for (int64_t y = y0; y < y1; ++y) {
    // Without a source, sy is a dummy and the range check is skipped.
    const int64_t sy = withSource ? ys + sampleIndex(y - yd, hd, hs, mirrorY) : 0;
    if (withSource && (sy < 0 || sy >= src->height())) continue;
    uint8_t* out = dst.row(int32_t(y));
    const uint8_t* in = withSource ? src->row(int32_t(sy)) : nullptr;
    for (int64_t x = x0; x < x1; ++x) {
      uint32_t s = 0;
      if (withSource) {
        const int64_t sx = xs + sampleIndex(x - xd, wd, ws, mirrorX);
        // This test on the sampled centre also applies to averaged pixels: a target pixel whose
        // centre is outside the source stays unchanged even if its box reaches inside.
        if (sx < 0 || sx >= src->width()) continue;
        if (halftone) {
          // The box of source pixels this target pixel covers, averaged.
          const int64_t i = mirrorX ? wd - 1 - (x - xd) : x - xd;
          // Undoes the mirroring, so the box is computed in unmirrored order and matches the pixel
          // that sampleIndex picks.
          const int64_t k = mirrorY ? hd - 1 - (y - yd) : y - yd;
          // Neighbouring boxes meet without gaps: 10 source columns on 4 target ones give 0-2,
          // 2-5, 5-7 and 7-10, the end excluded. The minimum width of 1 matters when this axis is
          // enlarged while the other shrinks: 2 columns on 4 would give 0-0 for the first.
          const int64_t bx0 = xs + (i * ws) / wd, bx1 = std::max(bx0 + 1, xs + ((i + 1) * ws) / wd);
          const int64_t by0 = ys + (k * hs) / hd, by1 = std::max(by0 + 1, ys + ((k + 1) * hs) / hd);
          uint64_t r = 0, g = 0, b = 0, n = 0;
          for (int64_t by = std::max<int64_t>(by0, 0); by < std::min<int64_t>(by1, src->height()); ++by) {
            const uint8_t* line = src->row(int32_t(by));
            for (int64_t bx = std::max<int64_t>(bx0, 0); bx < std::min<int64_t>(bx1, src->width()); ++bx) {
              const Rgb c = src->rgbFromRaw(src->rawAt(line, int32_t(bx)));
              r += redOf(c);
              g += greenOf(c);
              b += blueOf(c);
              ++n;
            }
          }
          if (n == 0) continue;
          // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
          const Rgb avg = rgbOf(uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n));
          if (q.useKey && avg == q.key) continue;
          // The average need not be a colour of the source, so there is no raw source value to map
          // and the remembered conversion is bypassed.
          s = map.fromRgb(avg);
        } else {
          const uint32_t raw = src->rawAt(in, int32_t(sx));
          // Compared as source RGB before mapping, so the loss of precision in a target of lower
          // depth cannot make other colours match the key.
          if (q.useKey && src->rgbFromRaw(raw) == q.key) continue;
          s = map(raw);
        }
      }
      uint32_t result;
      if (q.rop == BLACKNESS)
        result = black;
      else if (q.rop == WHITENESS)
        result = white;
      else if (q.rop == SRCCOPY)
        result = s;
      else {
        // The old target pixel is read just for operations that may combine with it; the three
        // handled above do without.
        const uint32_t d = dst.rawAt(out, int32_t(x));
        if (!applyRop3(q.rop, s, d, q.pattern, result)) return false;
        // Inverting operations can set bits above the pixel's width, so the result is cut to the
        // bits of the target format.
        result &= mask;
      }
      dst.setRaw(out, int32_t(x), result);
    }
  }
  return true;
}

namespace {

// Result of readDibHeader. colors points into the caller's BITMAPINFO and is usable only as long
// as that is; it stays null above 8 bits per pixel.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;  // absolute
  bool topDown = false;
  uint16_t bitCount = 0;
  bool rgb565 = false;
  int32_t colorCount = 0;
  const TRGBQuad* colors = nullptr;
};

// Checks a caller's DIB header; nothing when any field is unusable.
std::optional<DibLayout> readDibHeader(const BITMAPINFO* info, uint32_t usage) {
  if (!info || usage != DIB_RGB_COLORS) return std::nullopt;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biSize > 124 || h.biPlanes != 1) return std::nullopt;
  // INT32_MIN is refused because the negation below would overflow.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return std::nullopt;
  DibLayout l;
  l.width = h.biWidth;
  l.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  l.topDown = h.biHeight < 0;
  l.bitCount = h.biBitCount;
  if (!bitmapLayoutProblem(l.width, l.height, l.bitCount).empty()) return std::nullopt;
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow a 40-byte header and sit inside the longer ones, at
    // the same offset either way.
    uint32_t m[3];
    std::memcpy(m, info->bmiColors, sizeof(m));
    // Masks 5-5-5 are the meaning of 16 bits without the 565 flag, so nothing needs recording; the
    // same holds for the 32-bit masks below. Other masks are rejected, as are the RLE
    // compressions.
    if (l.bitCount == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) {
    } else if (l.bitCount == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) {
      l.rgb565 = true;
    } else if (l.bitCount == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) {
    } else {
      return std::nullopt;
    }
  } else if (h.biCompression != BI_RGB) {
    return std::nullopt;
  }
  if (l.bitCount <= 8) {
    const int32_t full = 1 << l.bitCount;
    // Zero means a full table, and larger counts are cut to it: 4 bits with biClrUsed 20 gives 16
    // entries.
    l.colorCount = (h.biClrUsed == 0 || h.biClrUsed > uint32_t(full)) ? full : int32_t(h.biClrUsed);
    // The table starts after the header's declared size, which for headers longer than 40 bytes
    // lies beyond bmiColors.
    l.colors = reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
  }
  return l;
}

void takeColors(BitmapObject& b, const DibLayout& l) {
  if (!l.colors) return;
  // Clearing first turns entries beyond a short table black instead of leaving the bitmap's
  // initial colours.
  b.colors().fill(TRGBQuad{});
  std::copy(l.colors, l.colors + l.colorCount, b.colors().begin());
}

// A bitmap holding a copy of a caller's DIB rows.
std::unique_ptr<BitmapObject> bitmapFromDib(const DibLayout& l, const void* bits) {
  auto b = std::make_unique<BitmapObject>(l.width, l.height, l.bitCount, l.topDown, l.rgb565);
  takeColors(*b, l);
  // One block copy is enough because the bitmap was created with the DIB's own row order and
  // depth. The caller must supply byteSize() bytes, that is, rows in the bitmap's own stride.
  std::memcpy(b->bits(), bits, size_t(b->byteSize()));
  return b;
}

}  // namespace

}  // namespace varnexa::detail

namespace varnexa {

using namespace detail;

// The context is ignored, and sections backed by a file mapping are not supported: a section or
// offset makes the call fail. The pointer stored in bits leads into the bitmap's own memory, so it
// must not be used after the bitmap is gone.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset) {
  // Cleared before the checks, so a failing call leaves null and not a stale pointer.
  if (bits) *bits = nullptr;
  if (section || offset) return nullptr;
  const auto layout = readDibHeader(info, usage);
  if (!layout) return nullptr;
  try {
    auto* b = new BitmapObject(layout->width, layout->height, layout->bitCount, layout->topDown,
                               layout->rgb565);
    takeColors(*b, *layout);
    b->dibSection = true;
    if (bits) *bits = b->bits();
    return b;
  } catch (const Exception&) {
    return nullptr;
  }
}

// The context is merely checked for validity; the result has 24 bits per pixel whatever the
// context's own bitmap holds.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
  if (!asDc(dc) || width < 0 || height < 0) return nullptr;
  try {
    return new BitmapObject(width, height, 24, false);
  } catch (const Exception&) {
    return nullptr;
  }
}

HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitCount,
                     const void* bits) {
  if (planes != 1 || width < 0 || height < 0 || bitCount > 32) return nullptr;
  try {
    auto* b = new BitmapObject(width, height, uint16_t(bitCount), true);
    if (bits) {
      // The source rows are padded to 16 bits, not 32.
      const int64_t inStride = ((int64_t(width) * bitCount + 15) / 16) * 2;
      const auto* in = static_cast<const uint8_t*>(bits);
      // Rows are copied one by one because the strides differ: 5 pixels of 8 bits take 6 bytes in
      // the source, but 8 when padded to 32 bits.
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(b->row(y), in + y * inStride, size_t(inStride));
    }
    return b;
  } catch (const Exception&) {
    return nullptr;
  }
}

// Changes the table of the bitmap selected in dc; the pixels keep their indices and so change
// colour. Returns the number of entries set, 0 if there is no paletted bitmap or start is past its
// table.
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const TRGBQuad* colors) {
  DeviceContext* d = asDc(dc);
  BitmapObject* b = d ? d->target() : nullptr;
  if (!b || !colors || !b->isPaletted() || start >= uint32_t(b->colorCount())) return 0;
  // The check of start above keeps this subtraction from wrapping. In a table of 256, start 250
  // with count 10 sets 6 entries.
  const uint32_t n = std::min<uint32_t>(count, uint32_t(b->colorCount()) - start);
  std::copy(colors, colors + n, b->colors().begin() + start);
  return n;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, TRGBQuad* colors) {
  DeviceContext* d = asDc(dc);
  BitmapObject* b = d ? d->target() : nullptr;
  if (!b || !colors || !b->isPaletted() || start >= uint32_t(b->colorCount())) return 0;
  const uint32_t n = std::min<uint32_t>(count, uint32_t(b->colorCount()) - start);
  std::copy(b->colors().begin() + start, b->colors().begin() + start + n, colors);
  return n;
}

// Overwrites the caller's header with the format delivered, then converts up to lines rows into
// bits. With bits null it stops after the header and colour table. Returns the number of rows
// written, or 0 on failure.
int32_t GetDIBits(HDC dc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage) {
  BitmapObject* b = asBitmap(bitmap);
  if (!asDc(dc) || !b || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40) return 0;
  // A bit count of 0 asks for the bitmap's own format. This, the sign of biHeight and the 565 mask
  // must be read before the header is overwritten below.
  const bool askFormat = h.biBitCount == 0;
  const uint16_t outBits = askFormat ? b->bitCount() : h.biBitCount;
  if (!bitmapLayoutProblem(b->width(), b->height(), outBits).empty()) return 0;
  const bool outTopDown = !askFormat && h.biHeight < 0;
  const bool out565 = outBits == 16 && (askFormat ? b->rgb565() : h.biCompression == BI_BITFIELDS &&
                                                                      reinterpret_cast<const uint32_t*>(info->bmiColors)[0] == 0xF800);
  // One output row at a time through a bitmap of the requested format, so
  // the conversions are the ones every other transfer uses.
  std::unique_ptr<BitmapObject> rowBuffer;
  try {
    rowBuffer = std::make_unique<BitmapObject>(b->width(), 1, outBits, true, out565);
  } catch (const Exception&) {
    return 0;
  }
  // At equal depth the output keeps the bitmap's table, so the mapper can pass indices through. At
  // another depth, the row buffer's initial colours serve as the output table.
  if (outBits == b->bitCount() && b->isPaletted()) rowBuffer->colors() = b->colors();
  h.biWidth = b->width();
  h.biHeight = outTopDown ? -b->height() : b->height();
  h.biPlanes = 1;
  h.biBitCount = outBits;
  h.biCompression = out565 ? BI_BITFIELDS : BI_RGB;
  h.biSizeImage = uint32_t(rowBuffer->stride() * b->height());
  // Zero stands for a full table, which matches the colorCount() entries written below.
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  if (rowBuffer->isPaletted())
    std::copy(rowBuffer->colors().begin(), rowBuffer->colors().begin() + rowBuffer->colorCount(),
              info->bmiColors);
  else if (out565) {
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info->bmiColors, masks, sizeof(masks));
  }
  if (!bits) return askFormat ? 1 : b->height();

  const uint32_t height = uint32_t(b->height());
  // Must precede the subtraction, which would wrap for a start beyond the height.
  if (start >= height) return 0;
  const uint32_t n = std::min(lines, height - start);
  ValueMapper map(b, *rowBuffer);
  auto* out = static_cast<uint8_t*>(bits);
  for (uint32_t k = 0; k < n; ++k) {
    // Bottom-up output counts lines from the bottom; top-down from the top.
    const int32_t imageRow = outTopDown ? int32_t(start + k) : int32_t(height - 1 - (start + k));
    // For a bottom-up request on a bitmap 10 rows high, start 2 begins at image row 7 and goes up
    // from there.
    const uint8_t* in = b->row(imageRow);
    uint8_t* tmp = rowBuffer->row(0);
    for (int32_t x = 0; x < b->width(); ++x) rowBuffer->setRaw(tmp, x, map(b->rawAt(in, x)));
    // Placed by k and not by start + k: the first requested line lands at the beginning of bits,
    // which needs room for n rows of the output stride.
    std::memcpy(out + int64_t(k) * rowBuffer->stride(), tmp, size_t(rowBuffer->stride()));
  }
  return int32_t(n);
}

namespace {

// The brush colour as a raw value of the target, ready for the raster operation. Style and hatch
// are not considered, and without a brush the value is 0.
uint32_t patternOf(DeviceContext& d, const BitmapObject& target) {
  BrushObject* brush = asBrush(d.state.brush);
  return brush ? target.rawFromColorRef(brush->data.lbColor) : 0;
}

}  // namespace

bool StretchBlt(HDC dest, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                HDC src, int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                uint32_t rop) {
  DeviceContext* d = asDc(dest);
  if (!d) return false;
  DeviceContext* s = src ? asDc(src) : nullptr;
  // A null src is allowed and means no source; a handle that is not a valid context is an error.
  if (src && !s) return false;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen;  // the screen shows nothing
  BitmapObject* source = s ? s->target() : nullptr;
  // Reading from a screen context, which has no bitmap, succeeds without drawing; other contexts
  // without a bitmap fail.
  if (s && !source && needsSource(rop)) return s->kind == DcKind::screen;
  StretchRequest q;
  q.xDest = xDest;
  q.yDest = yDest;
  q.destWidth = destWidth;
  q.destHeight = destHeight;
  q.xSrc = xSrc;
  q.ySrc = ySrc;
  q.srcWidth = srcWidth;
  q.srcHeight = srcHeight;
  q.rop = rop;
  q.stretchMode = d->state.stretchMode;
  q.pattern = patternOf(*d, *target);
  return stretchTransfer(*target, d->drawableRect(), source, q);
}

// Passing the same extents twice keeps the scale at 1:1, and a negative width or height flips both
// sides, so nothing is mirrored.
bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t xSrc,
            int32_t ySrc, uint32_t rop) {
  return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  if (needsSource(rop)) return false;
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  BrushObject* brush = asBrush(d->state.brush);
  // The transfer knows a single pattern value, so a non-solid brush must go through FillRect. This
  // covers PATCOPY alone; other operations use the brush's lbColor.
  if (rop == PATCOPY && brush && brush->data.lbStyle != BS_SOLID) {
    if (brush->data.lbStyle == BS_NULL) return true;
    const TRect r = normalizedRect(x, y, x + width, y + height);
    return FillRect(dc, &r, d->state.brush) != 0;
  }
  return BitBlt(dc, x, y, width, height, nullptr, 0, 0, rop);
}

// Draws from a private copy of the whole DIB and returns the number of source lines, or 0 on
// failure. Since ySrc counts from the bottom in a bottom-up DIB, it is converted to a top row:
// height 100, ySrc 10 and srcHeight 20 give 100 - 10 - 20 = 70, so image rows 70 to 89 are read.
int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                      const void* bits, const BITMAPINFO* info, uint32_t usage, uint32_t rop) {
  DeviceContext* d = asDc(dc);
  if (!d || !bits) return 0;
  const auto layout = readDibHeader(info, usage);
  if (!layout) return 0;
  BitmapObject* target = d->target();
  // A screen context reports the full DIB height as if drawn; another context without a bitmap
  // reports failure.
  if (!target) return d->kind == DcKind::screen ? layout->height : 0;
  std::unique_ptr<BitmapObject> source;
  try {
    source = bitmapFromDib(*layout, bits);
  } catch (const Exception&) {
    return 0;
  }
  StretchRequest q;
  q.xDest = xDest;
  q.yDest = yDest;
  q.destWidth = destWidth;
  q.destHeight = destHeight;
  q.xSrc = xSrc;
  // The source origin of a bottom-up DIB is its lower-left corner.
  q.ySrc = layout->topDown ? int64_t(ySrc) : int64_t(layout->height) - ySrc - srcHeight;
  q.srcWidth = srcWidth;
  q.srcHeight = srcHeight;
  q.rop = rop;
  q.stretchMode = d->state.stretchMode;
  q.pattern = patternOf(*d, *target);
  if (!stretchTransfer(*target, d->drawableRect(), source.get(), q)) return 0;
  // A mirrored request has a negative height, but the result is a line count and must be positive.
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

}  // namespace varnexa
