// YUV frame layouts decoded a group of pixels at a time.

#include "bitmap/video_frames.h"

#include <array>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"

namespace varnexa {

namespace {

// The sums of the integer formula lie in -276..534; each entry clamps one.
constexpr int32_t kClampLow = -276;
// Both bounds come from blue: Y = U = 255 gives (239 * 298 + 128 + 516 * 127) / 256 = 534, and Y =
// U = 0 gives -70688 / 256 = -276. The lookups have no range check, so a changed coefficient in
// integerYuv needs new bounds.
constexpr int32_t kClampHigh = 534;

// Built on the first call and kept. Entry i holds the clamped value of i - 276, so entry 0 is 0
// and entry 810 is 255.
const std::array<uint8_t, kClampHigh - kClampLow + 1>& clampTable() {
  static const auto table = [] {
    std::array<uint8_t, kClampHigh - kClampLow + 1> t{};
    for (int32_t v = kClampLow; v <= kClampHigh; ++v)
      t[static_cast<size_t>(v - kClampLow)] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    return t;
  }();
  return table;
}

// BT.601 video range in integers; the divisions truncate toward zero.
TRGB integerYuv(int32_t Y, int32_t U, int32_t V) {
  const auto& clamp = clampTable();
  // The 128 is half the divisor, so positive sums round to nearest. With U = V = 128, Y = 235
  // gives (219 * 298 + 128) / 256 = 255 and Y = 16 gives 0.
  const int32_t c = (Y - 16) * 298 + 128;
  const int32_t d = U - 128;
  const int32_t e = V - 128;
  TRGB out;
  out.r = clamp[static_cast<size_t>((c + 409 * e) / 256 - kClampLow)];
  out.g = clamp[static_cast<size_t>((c - 100 * d - 208 * e) / 256 - kClampLow)];
  out.b = clamp[static_cast<size_t>((c + 516 * d) / 256 - kClampLow)];
  return out;
}

// Serves decodePlanar and the group decoders other than yuy2Group; yuy2Group and VXNV12ToRGB use
// integerYuv, so a change to one conversion does not reach the other.
TRGB videoYuv(int32_t Y, int32_t U, int32_t V) { return VXYCbCrToRGBVideo(Y, U, V); }

struct Target {
  TVXBitmap& bitmap;
  int32_t width;
  int32_t height;
  bool topDown;
  // FrameRow must lie in 0..height - 1. In a bottom-up frame of 480 rows, frame row 0 goes to
  // bitmap row 479.
  TRGB* row(int32_t FrameRow) {
    return static_cast<TRGB*>(bitmap.ScanLine(topDown ? FrameRow : height - 1 - FrameRow));
  }
};

// Tested before a row is touched, because the decoders write TRGB records straight into the rows,
// which fits only vx24RGB storage.
bool usable(TVXBitmap& Bitmap, const void* Source) {
  return Source != nullptr && !Bitmap.IsEmpty() && Bitmap.PixelFormat() == vx24RGB;
}

// A packed layout: GroupBytes bytes give GroupPixels pixels; rows follow one
// another without padding.
using GroupDecoder = void (*)(const uint8_t* Group, TRGB* Out);

bool decodePacked(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown, int32_t GroupPixels,
                  int32_t GroupBytes, GroupDecoder Decode) {
  if (!usable(Bitmap, Source)) return false;
  Target frame{Bitmap, Bitmap.Width(), Bitmap.Height(), TopDown};
  Target* target = &frame;
  // Only whole groups count, in the source as well: a YUY2 row 7 pixels wide is read as 3 groups
  // or 12 bytes, and the next row is expected right after them.
  const int64_t groups = target->width / GroupPixels;
  const int64_t rowBytes = groups * GroupBytes;
  // One check covers the whole frame, so the loop below needs none. A 640 x 480 YUY2 frame needs
  // 320 * 4 * 480 = 614400 bytes.
  if (groups == 0 || SourceSize < 0 || rowBytes * target->height > SourceSize) return false;
  const auto* data = static_cast<const uint8_t*>(Source);
  for (int32_t y = 0; y < target->height; ++y) {
    TRGB* out = target->row(y);
    const uint8_t* group = data + rowBytes * y;
    for (int64_t g = 0; g < groups; ++g, group += GroupBytes, out += GroupPixels) Decode(group, out);
  }
  // The rows were written directly through their pointers, so the bitmap is notified once, after
  // the last one.
  Bitmap.Changed();
  return true;
}

// A planar layout: a Y plane, then two chroma planes of (width div Factor) x
// (height div Factor); UFirst: the U plane comes before the V plane.
bool decodePlanar(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown, int32_t Factor,
                  bool UFirst) {
  if (!usable(Bitmap, Source)) return false;
  Target frame{Bitmap, Bitmap.Width(), Bitmap.Height(), TopDown};
  Target* target = &frame;
  const int64_t w = target->width;
  const int64_t h = target->height;
  const int64_t cw = w / Factor;
  const int64_t ch = h / Factor;
  // A 640 x 480 frame with Factor 2 needs 307200 + 2 * 320 * 240 = 460800 bytes. The need is
  // positive here, so a negative SourceSize fails too.
  if (cw == 0 || ch == 0 || SourceSize < w * h + 2 * cw * ch) return false;
  const auto* luma = static_cast<const uint8_t*>(Source);
  const uint8_t* first = luma + w * h;
  const uint8_t* second = first + cw * ch;
  const uint8_t* uPlane = UFirst ? first : second;
  const uint8_t* vPlane = UFirst ? second : first;
  for (int64_t y = 0; y < h; ++y) {
    const int64_t cy = y / Factor;
    // Rows without a chroma row are left alone: with h = 5 and Factor 2 there are 2 chroma rows,
    // and row 4 would ask for a third.
    if (cy >= ch) break;
    TRGB* out = target->row(static_cast<int32_t>(y));
    const uint8_t* yRow = luma + w * y;
    for (int64_t x = 0; x + 1 < w; x += 2) {
      const int64_t cx = x / Factor;
      // The same limit across: with w = 10 and Factor 4 there are 2 chroma columns, so columns 8
      // and 9 keep their old pixels.
      if (cx >= cw) break;
      const int32_t u = uPlane[cy * cw + cx];
      const int32_t v = vPlane[cy * cw + cx];
      out[x] = videoYuv(yRow[x], u, v);
      // With Factor 4 the second pixel of a pair can begin the next block.
      const int64_t cx2 = (x + 1) / Factor;
      out[x + 1] = cx2 == cx ? videoYuv(yRow[x + 1], u, v)
                             : videoYuv(yRow[x + 1], uPlane[cy * cw + cx2], vPlane[cy * cw + cx2]);
    }
  }
  Bitmap.Changed();
  return true;
}

void yuy2Group(const uint8_t* g, TRGB* out) {
  out[0] = integerYuv(g[0], g[1], g[3]);
  out[1] = integerYuv(g[2], g[1], g[3]);
}
// Byte order U Y0 V Y1; the two pixels share one chroma pair.
void uyvyGroup(const uint8_t* g, TRGB* out) {
  out[0] = videoYuv(g[1], g[0], g[2]);
  out[1] = videoYuv(g[3], g[0], g[2]);
}
// Byte order Y0 V Y1 U, so the chroma bytes are swapped against yuy2Group.
void yvyuGroup(const uint8_t* g, TRGB* out) {
  out[0] = videoYuv(g[0], g[3], g[1]);
  out[1] = videoYuv(g[2], g[3], g[1]);
}
void y41pGroup(const uint8_t* g, TRGB* out) {
  // U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7
  const uint8_t luma[8] = {g[1], g[3], g[5], g[7], g[8], g[9], g[10], g[11]};
  // Chroma changes halfway through the group: pixels 0 to 3 use bytes 0 and 2, pixels 4 to 7 use
  // bytes 4 and 6.
  for (int i = 0; i < 4; ++i) out[i] = videoYuv(luma[i], g[0], g[2]);
  for (int i = 4; i < 8; ++i) out[i] = videoYuv(luma[i], g[4], g[6]);
}
// Four bytes cover four pixels: each of the two luma samples is written twice, and all four pixels
// share one chroma pair.
void y211Group(const uint8_t* g, TRGB* out) {
  out[0] = out[1] = videoYuv(g[0], g[1], g[3]);
  out[2] = out[3] = videoYuv(g[2], g[1], g[3]);
}
// Byte order U Y0 Y1 V Y2 Y3, with one chroma pair for the four pixels.
void iyu1Group(const uint8_t* g, TRGB* out) {
  const uint8_t luma[4] = {g[1], g[2], g[4], g[5]};
  for (int i = 0; i < 4; ++i) out[i] = videoYuv(luma[i], g[0], g[3]);
}
void iyu2Group(const uint8_t* g, TRGB* out) { out[0] = videoYuv(g[1], g[0], g[2]); }
void cljrGroup(const uint8_t* g, TRGB* out) {
  // Joined by shifts, lowest byte first, so the fields sit in the same bits whatever the machine's
  // byte order.
  const uint32_t word = static_cast<uint32_t>(g[0]) | (static_cast<uint32_t>(g[1]) << 8) | (static_cast<uint32_t>(g[2]) << 16) |
         (static_cast<uint32_t>(g[3]) << 24);
  const auto v = static_cast<int32_t>(word & 63);
  const auto u = static_cast<int32_t>((word >> 6) & 63);
  // The four 5-bit fields start at bits 12, 17, 22 and 27 and, after two 6-bit chroma fields, fill
  // the word exactly.
  for (int i = 0; i < 4; ++i) out[i] = videoYuv(static_cast<int32_t>((word >> (12 + 5 * i)) & 31), u, v);
}

}  // namespace

bool VXYUY2ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown) {
  return decodePacked(Source, SourceSize, Bitmap, TopDown, 2, 4, yuy2Group);
}

bool VXI420ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown) {
  return decodePlanar(Source, SourceSize, Bitmap, TopDown, 2, true);
}

bool VXNV12ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown, int32_t Stride) {
  if (!usable(Bitmap, Source) || Stride < 0) return false;
  Target frame{Bitmap, Bitmap.Width(), Bitmap.Height(), TopDown};
  Target* target = &frame;
  const int64_t w = target->width;
  const int64_t h = target->height;
  const int64_t pairs = w / 2;
  // Rounds up to a multiple of 4: a width of 638 gives rows of 640 bytes.
  const int64_t yStride = Stride ? Stride : (w + 3) / 4 * 4;
  // Counted from whole pairs, so it can differ from the luma stride: a width of 5 gives 8 bytes
  // for luma and 4 for chroma.
  const int64_t uvStride = Stride ? Stride : (pairs * 2 + 3) / 4 * 4;
  const int64_t chromaRows = h / 2;
  if (pairs == 0 || chromaRows == 0 || yStride < w || uvStride < pairs * 2 ||
      SourceSize < yStride * h + uvStride * chromaRows)
    return false;
  const auto* luma = static_cast<const uint8_t*>(Source);
  const uint8_t* chroma = luma + yStride * h;
  for (int64_t y = 0; y < h; ++y) {
    const int64_t cy = y / 2;
    // An odd last row has no chroma row and keeps its old pixels.
    if (cy >= chromaRows) break;
    TRGB* out = target->row(static_cast<int32_t>(y));
    const uint8_t* yRow = luma + yStride * y;
    const uint8_t* uvRow = chroma + uvStride * cy;
    for (int64_t p = 0; p < pairs; ++p) {
      out[2 * p] = integerYuv(yRow[2 * p], uvRow[2 * p], uvRow[2 * p + 1]);
      out[2 * p + 1] = integerYuv(yRow[2 * p + 1], uvRow[2 * p], uvRow[2 * p + 1]);
    }
  }
  Bitmap.Changed();
  return true;
}

namespace detail {

namespace {

// planarFactor decides which fields are read: above 0 only uFirst matters, at 0 only the three
// group fields. Planar entries have a null decode and must not reach decodePacked.
struct VideoLayout {
  uint32_t code;
  bool topDownWhenPositive;  // else top-down when the height is negative
  int32_t planarFactor;      // 0: packed
  bool uFirst;
  int32_t groupPixels;
  int32_t groupBytes;
  GroupDecoder decode;
};

// In a packed entry, groupPixels and groupBytes must match what its decoder writes and reads,
// since the size check and the stepping in decodePacked rest on them.
const VideoLayout kLayouts[] = {
    {fourCC('Y', 'U', 'Y', '2'), true, 0, false, 2, 4, yuy2Group},
    {fourCC('Y', 'U', 'N', 'V'), true, 0, false, 2, 4, yuy2Group},
    {fourCC('U', 'Y', 'V', 'Y'), true, 0, false, 2, 4, uyvyGroup},
    {fourCC('U', 'Y', 'N', 'V'), true, 0, false, 2, 4, uyvyGroup},
    {fourCC('c', 'y', 'u', 'v'), false, 0, false, 2, 4, uyvyGroup},
    {fourCC('Y', 'V', 'Y', 'U'), true, 0, false, 2, 4, yvyuGroup},
    {fourCC('Y', '4', '1', 'P'), false, 0, false, 8, 12, y41pGroup},
    {fourCC('Y', '2', '1', '1'), true, 0, false, 4, 4, y211Group},
    {fourCC('I', 'Y', 'U', '1'), true, 0, false, 4, 6, iyu1Group},
    {fourCC('I', 'Y', 'U', '2'), true, 0, false, 1, 3, iyu2Group},
    {fourCC('C', 'L', 'J', 'R'), true, 0, false, 4, 4, cljrGroup},
    {fourCC('Y', 'V', 'U', '9'), true, 4, false, 0, 0, nullptr},
    {fourCC('Y', 'V', '1', '2'), true, 2, false, 0, 0, nullptr},
    {fourCC('I', '4', '2', '0'), true, 2, true, 0, 0, nullptr},
    {fourCC('I', 'Y', 'U', 'V'), true, 2, true, 0, 0, nullptr},
};

const VideoLayout* findLayout(uint32_t FourCC) {
  for (const VideoLayout& layout : kLayouts)
    if (layout.code == FourCC) return &layout;
  return nullptr;
}

}  // namespace

// Looks at the code alone; decodeVideoFrame can still fail on the data size or the bitmap.
bool isKnownVideoFourCC(uint32_t FourCC) { return findLayout(FourCC) != nullptr; }

bool decodeVideoFrame(uint32_t FourCC, const void* Source, int64_t SourceSize, TVXBitmap& Bitmap,
                      bool HeightPositive) {
  const VideoLayout* layout = findLayout(FourCC);
  if (layout == nullptr) return false;
  // Comparing the two flags covers both kinds of layout: YUY2 is top-down with a positive height,
  // cyuv with a negative one.
  const bool topDown = layout->topDownWhenPositive == HeightPositive;
  if (layout->planarFactor)
    return decodePlanar(Source, SourceSize, Bitmap, topDown, layout->planarFactor, layout->uFirst);
  return decodePacked(Source, SourceSize, Bitmap, topDown, layout->groupPixels, layout->groupBytes,
                      layout->decode);
}

}  // namespace detail
}  // namespace varnexa
