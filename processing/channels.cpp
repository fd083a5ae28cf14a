// Channel images out and back in, channel shifts and reorders, colour-range
// casts, HSV-range matches and red-eye removal.

#include "processing/channels.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// ---- areas and progress -----------------------------------------------------------

// An operation rectangle held inside the bitmap, inclusive at both ends.
struct Area {
  // The default bounds run from 0 to -1, so an Area nobody has filled in is empty and rows() gives
  // 0.
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const noexcept { return x1 > x2 || y1 > y2; }
  int32_t rows() const noexcept { return y2 - y1 + 1; }
};

// Turns a caller's rectangle with exclusive ends into inclusive bounds. In an image 10 wide, x1 =
// -3 and x2 = 50 become 0..9. A start beyond the far edge is left as it is, which makes it larger
// than the end, so callers must test empty() before using the bounds.
Area clampArea(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Area a;
  a.x1 = std::max(x1, 0);
  a.y1 = std::max(y1, 0);
  // Ends below 0 are raised first, so the exclusive end never wraps.
  a.x2 = std::clamp(x2, 0, Bitmap.Width()) - 1;
  a.y2 = std::clamp(y2, 0, Bitmap.Height()) - 1;
  return a;
}

// Gate for the routines that address pixels as three bytes or as TRGB. It must pass before any row
// is read.
bool isRGB24(TVXBitmap* Bitmap) {
  return Bitmap != nullptr && !Bitmap->IsEmpty() && Bitmap->PixelFormat() == vx24RGB;
}

// Progress over the rows of a rectangle: p = 100 / (n - 0.5), so the last
// row of a short rectangle reports past 100 (200 for one row).
class RectProgress {
public:
  // Needs a non-empty area, since zero rows would make the step negative. With 10 rows the step is
  // about 10.53, so the first row reports 10 and the last 105.
  RectProgress(const TVXProgressEvent& OnProgress, TObject* Sender, const Area& A)
      : fOnProgress(OnProgress), fSender(Sender), fY1(A.y1), fStep(100.0 / (A.rows() - 0.5)) {}
  void rowDone(int32_t y) const {
    if (fOnProgress) fOnProgress(fSender, int32_t(Trunc((y - fY1 + 1) * fStep)));
  }

private:
  // Held by reference, so the caller's event must outlive this object.
  const TVXProgressEvent& fOnProgress;
  TObject* fSender;
  int32_t fY1;
  double fStep;
};

// Extraction reports Trunc(r x (100 / H)).
void reportWholeRowTimesStep(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t Row, int32_t Height) {
  // Rows count from 0, so 4 rows report 0, 25, 50 and 75, and 100 is not reached.
  if (OnProgress) OnProgress(Sender, int32_t(Trunc(Row * (100.0 / Height))));
}

// The shift and the reorder report Trunc(r / H x 100).
void reportWholeRowShare(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t Row, int32_t Height) {
  // Dividing first can truncate differently from the extraction formula: in double arithmetic row
  // 29 of 100 gives 28 here and 29 there.
  if (OnProgress) OnProgress(Sender, int32_t(Trunc(double(Row) / Height * 100)));
}

// ---- channel images -------------------------------------------------------------

std::unique_ptr<TVXBitmap> newChannelImage(int32_t Width, int32_t Height) {
  // The caller owns the result. Null means the allocation failed or left an empty image, and the
  // extraction routines pass that null on.
  auto image = std::make_unique<TVXBitmap>();
  if (!image->Allocate(Width, Height, vx24RGB) || image->IsEmpty()) return nullptr;
  return image;
}

bool reallocateChannelImage(TVXBitmap* Target, int32_t Width, int32_t Height) {
  return Target->Allocate(Width, Height, vx24RGB) && !Target->IsEmpty();
}

// Three equal samples make the pixel grey, so the byte order of the target does not matter.
void putGray(uint8_t* Pixel, uint8_t Value) { Pixel[0] = Pixel[1] = Pixel[2] = Value; }

// The three HSV channel bytes of a pixel (hue, saturation, value).
std::array<uint8_t, 3> hsvBytes(const uint8_t* Pixel) {
  int32_t h = 0, s = 0, v = 0;
  VXRGB2HSV(TRGB{Pixel[0], Pixel[1], Pixel[2]}, h, s, v);
  // Stretches hue 0..359 and saturation and value 0..99 over a whole byte, dropping fractions: hue
  // 180 gives 127, saturation 50 gives 128. The divisors are the top of each range, so the largest
  // input lands exactly on 255.
  return {uint8_t(Trunc(h / 359.0 * 255)), uint8_t(Trunc(s / 99.0 * 255)), uint8_t(Trunc(v / 99.0 * 255))};
}

// Walks the rows of a vx24RGB image, handing each source pixel and the pixels
// of the same place in up to three targets to Fill.
template <typename FillPixel>
void extract(TVXBitmap& Bitmap, std::array<TVXBitmap*, 3> Targets, TObject* Sender,
             const TVXProgressEvent& OnProgress, FillPixel Fill) {
  // The size comes from the source alone, so each target given must already be at least that
  // large. A null target leaves a null pointer in its slot, and Fill must not write through that
  // slot.
  const int32_t width = Bitmap.Width(), height = Bitmap.Height();
  for (int32_t y = 0; y < height; ++y) {
    const auto* source = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    std::array<uint8_t*, 3> rows{};
    for (size_t i = 0; i < Targets.size(); ++i)
      if (Targets[i] != nullptr) rows[i] = static_cast<uint8_t*>(Targets[i]->ScanLine(y));
    for (int32_t x = 0; x < width; ++x) {
      std::array<uint8_t*, 3> pixels{};
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] != nullptr) pixels[i] = rows[i] + 3 * int64_t(x);
      // The offset is computed in 64 bits, because three times a large column number can exceed 32
      // bits.
      Fill(source + 3 * int64_t(x), pixels);
    }
    reportWholeRowTimesStep(OnProgress, Sender, y, height);
  }
}

// Refuses the source as its own target, because targets are reallocated before the source is read
// and its pixels would be lost.
bool validTargets(TVXBitmap* Bitmap, std::array<TVXBitmap*, 3> Targets) {
  return std::none_of(Targets.begin(), Targets.end(),
                      [Bitmap](TVXBitmap* t) { return t == nullptr || t == Bitmap; });
}

// ---- channel order ----------------------------------------------------------------

// Source index per target position (0 blue, 1 green, 2 red, 3 zero); nothing
// for a string this routine does not read.
std::optional<std::array<int32_t, 3>> parseOrder(std::string_view Order) {
  // Reads the first three characters in either case and ignores the rest. The first names the
  // source for blue, the second for green, the third for red: "BGR" changes nothing, "RGB" gives
  // {2, 1, 0} and swaps red and blue. Repeats are allowed, so "RRR" spreads red over all three.
  if (Order.size() < 3) return std::nullopt;
  std::array<int32_t, 3> sources{};
  for (size_t i = 0; i < 3; ++i) {
    // The cast is needed because toupper is undefined for negative char values other than EOF.
    switch (std::toupper(static_cast<unsigned char>(Order[i]))) {
      case 'B': sources[i] = 0; break;
      case 'G': sources[i] = 1; break;
      case 'R': sources[i] = 2; break;
      // Index 3 selects the constant zero that reorderRow keeps behind the three colours, which
      // clears the channel.
      case '0': sources[i] = 3; break;
      default: return std::nullopt;
    }
  }
  return sources;
}

// Memory index of a colour position (0 blue, 1 green, 2 red) in a pixel of
// Format: vx24RGB stores blue first, vx48RGB red first.
int32_t sampleIndex(TVXPixelFormat Format, int32_t Position) { return Format == vx48RGB ? 2 - Position : Position; }

// Works in place without a copy of the image, since a pixel depends on its own samples alone.
// These are all saved before the first write, otherwise a swap would read a value already
// replaced. Sample must match Format: uint8_t for vx24RGB, uint16_t for vx48RGB.
template <typename Sample>
void reorderRow(Sample* Row, int32_t Width, TVXPixelFormat Format, const std::array<int32_t, 3>& Sources) {
  for (int32_t x = 0; x < Width; ++x) {
    Sample* pixel = Row + 3 * int64_t(x);
    // Colour order blue, green, red, zero.
    const std::array<Sample, 4> source{pixel[sampleIndex(Format, 0)], pixel[sampleIndex(Format, 1)],
                                       pixel[sampleIndex(Format, 2)], Sample(0)};
    for (int32_t position = 0; position < 3; ++position)
      pixel[sampleIndex(Format, position)] = source[size_t(Sources[size_t(position)])];
  }
}

// Pulls rather than pushes: each target pixel (x, y) fetches its sample from (x - offsetX, y -
// offsetY) in Copy. Only the sample at Index is written, so the other two channels stay in place.
// Copy must have the size and format of Bitmap.
template <typename Sample>
void shiftRows(TVXBitmap& Bitmap, TVXBitmap& Copy, int32_t offsetX, int32_t offsetY, int32_t Index,
               int32_t fillValue, const TVXProgressEvent& OnProgress, TObject* Sender) {
  const int32_t width = Bitmap.Width(), height = Bitmap.Height();
  // The cast keeps only the low bits of a value too large for Sample. A negative fillValue is a
  // mode switch, and its converted value is not used.
  const auto fill = Sample(fillValue);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<Sample*>(Bitmap.ScanLine(y));
    // 64-bit arithmetic keeps the difference from overflowing for extreme offsets. With offsetY =
    // 2, row 5 reads row 3.
    const int64_t sy = int64_t(y) - offsetY;
    const bool rowInside = sy >= 0 && sy < height;
    const Sample* source = nullptr;
    // source stays null when the row lies outside and a fill value is given. The column loop then
    // finds no pixel inside and does not read through it.
    if (rowInside || fillValue < 0)
      source = static_cast<const Sample*>(Copy.ScanLine(int32_t(std::clamp<int64_t>(sy, 0, height - 1))));
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = int64_t(x) - offsetX;
      const bool inside = rowInside && sx >= 0 && sx < width;
      Sample value = fill;
      // A negative fillValue repeats the nearest edge pixel. In a 10 wide image with offsetX = 3,
      // column 1 asks for column -2 and takes column 0; with fillValue 0 it would be written as 0.
      if (inside || fillValue < 0) value = source[3 * std::clamp<int64_t>(sx, 0, width - 1) + Index];
      row[3 * int64_t(x) + Index] = value;
    }
    reportWholeRowShare(OnProgress, Sender, y, height);
  }
}

}  // namespace

// ---- channel images -------------------------------------------------------------

std::unique_ptr<TVXBitmap> VXGetRGBChannel(TVXBitmap* Bitmap, int32_t Position, TObject* Sender,
                                           const TVXProgressEvent& OnProgress) {
  if (!isRGB24(Bitmap)) return nullptr;
  auto image = newChannelImage(Bitmap->Width(), Bitmap->Height());
  if (image == nullptr) return nullptr;
  // Position is a memory index with blue at 0. Values out of range are held, so -5 extracts blue
  // and 7 extracts red.
  const int32_t sample = std::clamp(Position, 0, 2);
  extract(*Bitmap, {image.get(), nullptr, nullptr}, Sender, OnProgress,
          [sample](const uint8_t* source, const std::array<uint8_t*, 3>& out) { putGray(out[0], source[sample]); });
  return image;
}

std::unique_ptr<TVXBitmap> VXGetHSVChannel(TVXBitmap* Bitmap, int32_t Channel, TObject* Sender,
                                           const TVXProgressEvent& OnProgress) {
  if (!isRGB24(Bitmap)) return nullptr;
  auto image = newChannelImage(Bitmap->Width(), Bitmap->Height());
  if (image == nullptr) return nullptr;
  // Unlike the RGB version, an unknown channel number is not held at the nearest one: 7 selects
  // hue, not value.
  const size_t which = Channel == 1 || Channel == 2 ? size_t(Channel) : 0;
  extract(*Bitmap, {image.get(), nullptr, nullptr}, Sender, OnProgress,
          [which](const uint8_t* source, const std::array<uint8_t*, 3>& out) {
            putGray(out[0], hsvBytes(source)[which]);
          });
  return image;
}

void VXGetRGBChannelAll(TVXBitmap* Bitmap, TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB,
                        TObject* Sender, const TVXProgressEvent& OnProgress) {
  // All three targets are checked before the first is reallocated, so a refused call changes
  // nothing. If a later allocation fails, the earlier targets have already been resized, but no
  // pixels are extracted.
  if (!isRGB24(Bitmap) || !validTargets(Bitmap, {BitmapR, BitmapG, BitmapB})) return;
  for (TVXBitmap* target : {BitmapR, BitmapG, BitmapB})
    if (!reallocateChannelImage(target, Bitmap->Width(), Bitmap->Height())) return;
  extract(*Bitmap, {BitmapR, BitmapG, BitmapB}, Sender, OnProgress,
          [](const uint8_t* source, const std::array<uint8_t*, 3>& out) {
            // Source pixels store blue first, so red is byte 2 and the indices run opposite to the
            // targets.
            putGray(out[0], source[2]);
            putGray(out[1], source[1]);
            putGray(out[2], source[0]);
          });
}

void VXGetHSVChannelAll(TVXBitmap* Bitmap, TVXBitmap* BitmapH, TVXBitmap* BitmapS, TVXBitmap* BitmapV,
                        TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (!isRGB24(Bitmap) || !validTargets(Bitmap, {BitmapH, BitmapS, BitmapV})) return;
  for (TVXBitmap* target : {BitmapH, BitmapS, BitmapV})
    if (!reallocateChannelImage(target, Bitmap->Width(), Bitmap->Height())) return;
  extract(*Bitmap, {BitmapH, BitmapS, BitmapV}, Sender, OnProgress,
          [](const uint8_t* source, const std::array<uint8_t*, 3>& out) {
            // Converted once per pixel and shared by the three targets.
            const std::array<uint8_t, 3> hsv = hsvBytes(source);
            for (size_t i = 0; i < 3; ++i) putGray(out[i], hsv[i]);
          });
}

namespace detail {

// Throws instead of returning quietly, and reports a null image as a wrong format. Formats are
// checked first, so the size comparison can dereference all three pointers.
void checkRGBChannels(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB) {
  for (TVXBitmap* b : {BitmapR, BitmapG, BitmapB})
    if (b == nullptr || b->PixelFormat() != vx24RGB) throw EVXException("Bitmaps are not 24bit");
  if (BitmapR->Width() != BitmapG->Width() || BitmapR->Width() != BitmapB->Width() ||
      BitmapR->Height() != BitmapG->Height() || BitmapR->Height() != BitmapB->Height())
    throw EVXException("Bitmaps are not same size");
}

}  // namespace detail

void VXSetFromRGBChannels(TVXBitmap* Bitmap, TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB,
                          TObject* Sender, const TVXProgressEvent& OnProgress) {
  // Runs before the null test on Bitmap, so unsuitable channel images throw even when there is no
  // target.
  detail::checkRGBChannels(BitmapR, BitmapG, BitmapB);
  if (Bitmap == nullptr) return;
  // The image is reallocated before it is read, so a source that is the
  // image itself is read from a copy.
  std::unique_ptr<TVXBitmap> kept;
  std::array<TVXBitmap*, 3> sources{BitmapR, BitmapG, BitmapB};
  // Iterates by reference so that the array entry itself is redirected. If Bitmap stands for
  // several channels, they share one copy.
  for (TVXBitmap*& source : sources) {
    if (source != Bitmap) continue;
    if (kept == nullptr) {
      kept = std::make_unique<TVXBitmap>();
      (void)kept->SetLocation(vxMemory);
      kept->AssignImage(Bitmap);
    }
    source = kept.get();
  }
  const int32_t width = sources[0]->Width(), height = sources[0]->Height();
  if (!Bitmap->Allocate(width, height, vx24RGB) || Bitmap->IsEmpty()) return;
  for (int32_t y = 0; y < height; ++y) {
    std::array<const uint8_t*, 3> in{};
    for (size_t i = 0; i < 3; ++i) in[i] = static_cast<const uint8_t*>(sources[i]->ScanLine(y));
    auto* out = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    for (int64_t x = 0; x < width; ++x) {
      // Red, green and blue from the first, second and third image; a pixel
      // stores blue first.
      for (size_t i = 0; i < 3; ++i) {
        const uint8_t* p = in[i] + 3 * x;
        // Averages the three samples of a source pixel, so a coloured source is accepted too: 10,
        // 20, 31 gives 61 / 3 = 20. For a grey source this returns the grey value exactly. The sum
        // is an int, so it cannot overflow a byte.
        out[3 * x + 2 - int64_t(i)] = uint8_t((p[0] + p[1] + p[2]) / 3);
      }
    }
    reportWholeRowTimesStep(OnProgress, Sender, y, height);
  }
}

// ---- channel shift and order ----------------------------------------------------

void VXShiftChannel(TVXBitmap* Bitmap, int32_t offsetX, int32_t offsetY, int32_t Position, int32_t fillValue,
                    const TVXProgressEvent& OnProgress, TObject* Sender) {
  // A Position out of range is refused here, not held as in VXGetRGBChannel.
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Position < 0 || Position > 2) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx48RGB) return;
  // The source pixels are read from a copy while the bitmap's own rows are
  // written.
  TVXBitmap copy;
  (void)copy.SetLocation(vxMemory);
  copy.AssignImage(Bitmap);
  // shiftRows indexes the copy with the bitmap's size and sample type, so a copy that came out
  // different must stop the call before any row is touched.
  if (copy.Width() != Bitmap->Width() || copy.Height() != Bitmap->Height() || copy.PixelFormat() != format) return;
  const int32_t index = sampleIndex(format, Position);
  if (format == vx24RGB)
    shiftRows<uint8_t>(*Bitmap, copy, offsetX, offsetY, index, fillValue, OnProgress, Sender);
  else
    shiftRows<uint16_t>(*Bitmap, copy, offsetX, offsetY, index, fillValue, OnProgress, Sender);
}

void VXDisposeChannels(TVXBitmap* Bitmap, std::string_view newDispo, TObject* Sender,
                       const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx48RGB) return;
  // Parsed before the first row is fetched, so an unreadable order leaves the image unchanged.
  const std::optional<std::array<int32_t, 3>> sources = parseOrder(newDispo);
  if (!sources) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    void* row = Bitmap->ScanLine(y);
    if (format == vx24RGB)
      reorderRow(static_cast<uint8_t*>(row), width, format, *sources);
    else
      reorderRow(static_cast<uint16_t*>(row), width, format, *sources);
    reportWholeRowShare(OnProgress, Sender, y, height);
  }
}

// ---- colour ranges and red eyes -------------------------------------------------

void VXCastColorRange(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& BeginColor,
                      const TRGB& EndColor, const TRGB& CastColor, const TVXProgressEvent& OnProgress,
                      TObject* Sender) {
  if (!isRGB24(Bitmap)) return;
  const Area area = clampArea(*Bitmap, x1, y1, x2, y2);
  if (area.empty()) return;
  const RectProgress progress(OnProgress, Sender, area);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap->ScanLine(y));
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      TRGB& p = row[x];
      // Both bounds are inclusive and all three channels must fit. A channel whose begin exceeds
      // its end matches nothing.
      if (p.r >= BeginColor.r && p.r <= EndColor.r && p.g >= BeginColor.g && p.g <= EndColor.g &&
          p.b >= BeginColor.b && p.b <= EndColor.b)
        p = CastColor;
    }
    progress.rowDone(y);
  }
}

// Returns the number of matching pixels in the rectangle, whichever colouring flags are set; with
// both off it only counts and reports progress.
int64_t VXMatchHSVRange(TVXBitmap* Bitmap, int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd,
                        int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor,
                        bool ColorizeNonMatched, const TRGB& NonMatchColor, int32_t x1, int32_t y1, int32_t x2,
                        int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB24(Bitmap)) return 0;
  const Area area = clampArea(*Bitmap, x1, y1, x2, y2);
  if (area.empty()) return 0;
  const RectProgress progress(OnProgress, Sender, area);
  int64_t matched = 0;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap->ScanLine(y));
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      TRGB& p = row[x];
      int32_t h = 0, s = 0, v = 0;
      VXRGB2HSV(p, h, s, v);
      // Tested in the units of VXRGB2HSV, not the byte scale of the channel images. Hue is
      // compared as a plain interval, so HueBegin = 350 with HueEnd = 10 matches nothing.
      if (h >= HueBegin && h <= HueEnd && s >= SatBegin && s <= SatEnd && v >= ValBegin && v <= ValEnd) {
        ++matched;
        if (ColorizeMatched) p = MatchColor;
      } else if (ColorizeNonMatched) {
        p = NonMatchColor;
      }
    }
    progress.rowDone(y);
  }
  return matched;
}

// Rates how far red dominates each pixel and darkens those above a threshold, red most, blue less
// and green least. For r = 200, g = b = 50 the redness is 2 and t becomes 0.025 squared, giving r
// = 0, b = 25, g = 38.
void VXRemoveRedEyes(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB24(Bitmap)) return;
  const Area area = clampArea(*Bitmap, x1, y1, x2, y2);
  if (area.empty()) return;
  const RectProgress progress(OnProgress, Sender, area);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap->ScanLine(y));
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      TRGB& p = row[x];
      const double r = p.r, g = p.g, b = p.b;
      // The floor of 1 avoids dividing by zero when green and blue are both 0.
      const double s = std::max(g + b, 1.0);
      // Blue relative to green. Below 2 the division is skipped, which covers a green of 0.
      const double q = g >= 2 ? b / g : b;
      // More blue than green raises the rating and less lowers it, within 0.5 to 1.5, so this
      // ratio cannot outweigh the red share.
      const double f = std::clamp(std::sqrt(q), 0.5, 1.5);
      const double redness = r / s * f;
      // Moderately red pixels are left alone: r = 200, g = 150, b = 130 rates about 0.66.
      if (redness <= 0.7) continue;
      // At redness 0.7 this is exactly 1, so the correction sets in gradually. It reaches 0 near
      // 2.03; without the floor, squaring the negative values beyond that would bring the red
      // back.
      double t = std::max(1.775 - (0.75 * redness + 0.25), 0.0);
      t *= t;
      // redness above 0.7 keeps t below 1, so every channel only shrinks.
      p.r = uint8_t(Round(r * t));
      // Blue loses at most half of its value, and green below at most a quarter, while red can
      // fall to 0.
      p.b = uint8_t(Round(b * (1 - (1 - t) / 2)));
      p.g = uint8_t(Round(g * (1 - (1 - t) / 4)));
    }
    progress.rowDone(y);
  }
}

}  // namespace varnexa
