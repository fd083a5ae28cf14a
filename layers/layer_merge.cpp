/*
 * Composites two layers into one 24-bit picture with separate alpha bytes. VXMergeLayers joins the
 * two layers' masks when both have one, replaces layers of other kinds by rendered image layers,
 * and passes each through prepare, which yields the finished picture with its position, alpha and
 * opacity. Placement comes after that, because a soft shadow changes both size and position, and
 * then rows are blended, in parallel bands where the bitmaps permit. The inputs are not left
 * untouched: the lower mask may grow, and a layer with a soft shadow has its stored position
 * moved.
 */
#include "layers/layer_merge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/bitmap_conversion.h"
#include "foundation/pixel_blending.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "processing/alpha_shadows.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace {

void allocateOrFail(TVXBitmap& bmp, int32_t w, int32_t h, TVXPixelFormat format) {
  if (!bmp.Allocate(w, h, format)) throw EVXException("Cannot allocate the merged bitmap");
}

// The shadow routines colour vx24RGB (and one-bit) pictures only and move
// nothing but the alpha of other formats, which would leave a layer's
// picture transparent where it is opaque.
void toColourPicture(TVXBitmap* Bitmap, bool KeepOneBit) {
  const TVXPixelFormat format = Bitmap->PixelFormat();
  // One-bit pictures stay as they are only for the soft shadow, which passes KeepOneBit; the inner
  // glow converts them too.
  if (format == vx24RGB || (KeepOneBit && format == vx1g)) return;
  if (!Bitmap->SetPixelFormat(vx24RGB)) throw EVXException("Cannot convert the layer bitmap for its effects");
}

// Saturates instead of wrapping: 300 gives 255, where a bare cast would give 44.
uint8_t clampByte(int64_t v) noexcept { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// clampByte(Round(v)) inlined for the pixel loop: the same rounding (rint,
// halves to even); negatives and NaN go the general way.
inline uint8_t roundByte(double v) noexcept {
  const double r = std::rint(v);
  if (r >= 255) return 255;
  // NaN fails both comparisons and so reaches the last line along with the negatives. A value such
  // as -0.3 rounds to -0.0, which passes this test and gives 0.
  if (r >= 0) return uint8_t(r);
  return clampByte(Round(v));
}

// One layer made ready for the merge: its picture at the layer's size with
// border, flip, feathering, glow and shadow applied, on a copy whenever
// anything changes, so the layer's own bitmap is never touched.
struct PreparedLayer {
  // Borrowed from the layer until writable() is first called, then points into copy. Moving the
  // struct keeps it valid, because the copied bitmap itself stays where it is on the heap.
  TVXBitmap* bitmap = nullptr;
  std::unique_ptr<TVXBitmap> copy;
  // Positions are 64-bit so that sums of position and size cannot overflow 32 bits.
  int64_t x = 0;
  int64_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool visible = true;
  // A ceiling on each alpha byte, applied before the multiplication by opacity.
  int32_t transparency = 255;
  double opacity = 1;
  // One alpha byte per pixel of the row, or a constant.
  TVXBitmap* alpha = nullptr;
  uint8_t constantAlpha = 255;

  // Copies on the first call only. Later calls return the same copy, so successive effects build
  // on each other.
  TVXBitmap& writable() {
    if (!copy) {
      copy = std::make_unique<TVXBitmap>();
      copy->Assign(bitmap);
      bitmap = copy.get();
    }
    return *copy;
  }
};

bool acceptedFormat(TVXPixelFormat f) noexcept {
  return f == vx1g || f == vx8p || f == vx8g || f == vx16g || f == vx24RGB;
}

// The steps depend on their order: the scale is measured before resampling, effects work on the
// resampled picture, and size and alpha are read last, because each effect may have replaced or
// enlarged the bitmap.
PreparedLayer prepare(TVXLayer& layer, TVXLayer& original, TResampleFilter filter) {
  PreparedLayer p;
  p.x = layer.PosX();
  p.y = layer.PosY();
  p.bitmap = layer.Bitmap();
  if (!p.bitmap) throw EVXException("Layer has no bitmap");
  if (!acceptedFormat(p.bitmap->PixelFormat())) {
    const TVXPixelFormatSet accepted{vx1g, vx8p, vx8g, vx16g, vx24RGB};
    (void)p.writable().CheckFormat(accepted, true);
  }
  const int32_t lw = layer.Width(), lh = layer.Height();
  // Mean of the horizontal and vertical ratios of picture to layer. A 200 x 100 bitmap on a 100 x
  // 100 layer gives (2 + 1) / 2 = 1.5, so a radius of 10 becomes 15. After the resampling below
  // both ratios would be 1.
  const double s = (double(p.bitmap->Width()) / lw + double(p.bitmap->Height()) / lh) / 2;
  if (p.bitmap->Width() != lw || p.bitmap->Height() != lh)
    p.writable().Resample(lw, lh, layer.UseResampleFilter() ? layer.ResampleFilter() : filter, false, false);
  const int32_t bw = layer.BorderWidth();
  if (bw > 0 && layer.BorderColor() != clNone && !p.bitmap->IsEmpty()) {
    TVXBitmap& b = p.writable();
    // Inset by half the pen, since a stroke spreads to both sides of its line: a border of 4 on a
    // picture 100 wide runs from x = 2 to 99.
    detail::drawFrameRect(b, bw / 2, bw / 2, b.Width() + 1 - bw / 2, b.Height() + 1 - bw / 2, layer.BorderColor(), bw);
  }
  if (layer.Flip() != fdNone) p.writable().Flip(layer.Flip());
  if (layer.AlphaEdgeFeathering() > 0 && p.bitmap->HasAlphaChannel())
    p.writable().FeatherAlphaEdges(int32_t(Trunc(layer.AlphaEdgeFeathering() * s)), false);
  // Effects at the scale of the picture. The shadow grows the picture
  // around it, so the picture and the layer's stored position move up and
  // left by half the growth; a layer that stands in for another (a kind
  // rendered for the merge) takes the other's place in the list.
  if (layer.InnerGlow->Enabled && !p.bitmap->IsEmpty()) {
    const TVXVSoftShadow& glow = *layer.InnerGlow;
    detail::renderLayerInnerGlow(&p.writable(), int32_t(Trunc(glow.OffsetX * s)), int32_t(Trunc(glow.OffsetY * s)),
                                 glow.ShadowColor, int32_t(Trunc(glow.Radius * s)));
  }
  // The layer at index 0 gets no soft shadow.
  if (layer.SoftShadow->Enabled && original.LayerIndex() > 0 && !p.bitmap->IsEmpty()) {
    const TVXVSoftShadow& shadow = *layer.SoftShadow;
    TVXBitmap& b = p.writable();
    const int32_t w0 = b.Width(), h0 = b.Height();
    detail::renderLayerSoftShadow(&b, int32_t(Trunc(shadow.Radius * s)), int32_t(Trunc(shadow.OffsetX * s)),
                                  int32_t(Trunc(shadow.OffsetY * s)), VXGetGlobalSettings()->LayerShadowAlphaThreshold,
                                  shadow.ShadowColor, shadow.Intensity);
    // Growth is measured rather than computed from radius and offsets. If the width goes from 100
    // to 111, dw is 11: the merge position moves by 5, the stored position by 5.5.
    const int32_t dw = b.Width() - w0, dh = b.Height() - h0;
    p.x -= dw / 2;
    p.y -= dh / 2;
    // This outlasts the merge, so preparing the same layer again shifts it again.
    original.SetPosXD(original.PosXD() - dw / 2.0);
    original.SetPosYD(original.PosYD() - dh / 2.0);
  }

  p.w = p.bitmap->Width();
  p.h = p.bitmap->Height();
  p.visible = layer.Visible();
  p.transparency = layer.Transparency();
  p.opacity = layer.Opacity();
  // A hidden layer gets constant alpha 0 even if it has an alpha channel. It still counts towards
  // the merged size.
  if (p.bitmap->HasAlphaChannel() && p.visible)
    p.alpha = p.bitmap->AlphaChannel();
  else
    p.constantAlpha = p.visible ? 255 : 0;
  return p;
}

// Rows of a prepared layer as 24-bit colour and alpha bytes.
class RowSource {
 public:
  // Both buffers hold at least one element, even for a picture of zero width.
  explicit RowSource(PreparedLayer& p) : p_(p), rgb_(size_t(std::max(1, p.w))), constant_(size_t(std::max(1, p.w)), p.constantAlpha) {}
  // The scratch row is reused on each call, so treat the pointer as good only until the next one.
  const TRGB* colours(int32_t row) { return VXGetRowAsRGB(p_.bitmap, row, rgb_.data(), false); }
  // The constant row lets the blending loop index alpha the same way whether or not the picture
  // has a channel.
  const uint8_t* alphas(int32_t row) {
    return p_.alpha ? static_cast<const uint8_t*>(p_.alpha->ScanLine(row)) : constant_.data();
  }

 private:
  PreparedLayer& p_;
  std::vector<TRGB> rgb_;
  std::vector<uint8_t> constant_;
};

}  // namespace

// The clear brush leaves the inside of the rectangle as it was. Without a canvas nothing is drawn
// and no error is raised.
void detail::drawFrameRect(TVXBitmap& Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color,
                           int32_t PenWidth) {
  TCanvas* platformCanvas = Target.Canvas();
  if (!platformCanvas) return;
  TVXCanvas canvas(platformCanvas, false, true);
  canvas.Pen()->SetColor(Color);
  canvas.Pen()->SetWidth(float(PenWidth));
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Rectangle(X1, Y1, X2, Y2);
}

void detail::renderLayerInnerGlow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TRGB Color, int32_t Radius) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  toColourPicture(Bitmap, false);
  VXRenderInnerShadow(Bitmap, OffsetX, OffsetY, Radius, Color, TVXProgressEvent{}, nullptr);
}

// Works in place and may enlarge the bitmap; prepare compares the size before and after. Radius
// comes first here but follows the offsets in VXRenderSoftShadow.
void detail::renderLayerSoftShadow(TVXBitmap* Bitmap, int32_t Radius, int32_t OffsetX, int32_t OffsetY,
                                   int32_t AlphaThreshold, TRGB Color, int32_t Intensity) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  toColourPicture(Bitmap, true);
  VXRenderSoftShadow(Bitmap, OffsetX, OffsetY, Radius, Intensity, true, Color, AlphaThreshold, TVXProgressEvent{},
                     nullptr);
}

// Dest is owned by the caller and reused when size and format match. Otherwise it is deleted, so
// other pointers to the old bitmap become invalid.
void VXPrepareLayerBitmap(TVXBitmap*& Dest, int32_t Width, int32_t Height, TColor Background) {
  if (Dest && (Dest->Width() != Width || Dest->Height() != Height || Dest->PixelFormat() != vx24RGB)) {
    delete Dest;
    Dest = nullptr;
  }
  if (!Dest) {
    // Held by the smart pointer until allocation succeeds. If that throws, the new object is freed
    // and Dest is null, not dangling.
    auto bmp = std::make_unique<TVXBitmap>();
    allocateOrFail(*bmp, Width, Height, vx24RGB);
    Dest = bmp.release();
  }
  Dest->Fill(double(Background));
}

void VXPrepareLayerBitmapAlpha(TVXBitmap*& Dest, int32_t Width, int32_t Height) {
  if (Dest && (Dest->Width() != Width || Dest->Height() != Height || Dest->PixelFormat() != vx32RGB)) {
    delete Dest;
    Dest = nullptr;
  }
  if (!Dest) {
    auto bmp = std::make_unique<TVXBitmap>();
    allocateOrFail(*bmp, Width, Height, vx32RGB);
    Dest = bmp.release();
  }
  // Colour starts white and alpha 0, so the bitmap is fully transparent until something is put in
  // it.
  Dest->Fill(double(clWhite));
  Dest->AlphaChannel()->Fill(0.0);
}

// Grows Dest to the rectangle enclosing both bitmaps and merges Src into it, leaving Src
// unchanged. Extents come from the bitmaps, not from the layers' own width and height.
void VXMergeLayerInto(TVXLayer* Dest, TVXLayer* Src) {
  if (!Dest || !Src) throw EVXException("Layer expected, nil given");
  TVXBitmap* d = Dest->Bitmap();
  TVXBitmap* s = Src->Bitmap();
  if (!d || !s) throw EVXException("Layer has no bitmap");
  const int64_t xD = Dest->PosX(), yD = Dest->PosY(), xS = Src->PosX(), yS = Src->PosY();
  const int64_t wD = d->Width(), hD = d->Height(), wS = s->Width(), hS = s->Height();
  const int64_t left = std::min(xD, xS), top = std::min(yD, yS);
  // Right and bottom are inclusive, hence the -1 here and the +1 in the size check.
  const int64_t right = std::max(xD + wD - 1, xS + wS - 1), bottom = std::max(yD + hD - 1, yS + hS - 1);
  if (right - left + 1 > INT32_MAX || bottom - top + 1 > INT32_MAX) throw EVXException("Merged mask too large");
  // The first four arguments are the growth on each side. With Dest covering x 10 to 29 and Src 5
  // to 14, left is 5 and right is 29: five columns on the left, none on the right.
  d->Resize(int32_t(xD - left), int32_t(yD - top), int32_t(right - (xD + wD - 1)), int32_t(bottom - (yD + hD - 1)),
            0, 0);
  // Src lands at its offset from the new top left corner, which is why Dest must be resized first.
  s->MergeRectTo(d, 0, 0, int32_t(xS - left), int32_t(yS - top), int32_t(wS), int32_t(hS), vxmmMax, 1.0, false);
  Dest->SetPosXD(double(left));
  Dest->SetPosYD(double(top));
}

// Dest receives the area of the lower layer when cropping, otherwise the area enclosing both
// layers. UpperMask may be null, which leaves the upper layer's alpha unrestricted.
void VXMergeLayers(TVXLayer* Lower, TVXLayer* Upper, TVXLayer* UpperMask, TVXBitmap* Dest, TResampleFilter Filter,
                   TColor Background, bool LowerIsNotBackground, bool CropAll) {
  if (!Lower || !Upper || !Dest) throw EVXException("Layer expected, nil given");
  TVXLayer* lowerMask = Lower->GetLayerMask();
  TVXLayer* upperMask = Upper->GetLayerMask();
  // Once the upper layer's own mask has been joined to the lower one, it is dropped here so that
  // it does not also cut the upper layer's pixels.
  if (lowerMask && upperMask && upperMask == UpperMask) {
    VXMergeLayerInto(lowerMask, upperMask);
    UpperMask = nullptr;
  }

  // Other kinds take part as their rendering.
  TVXLayer* const lowerOriginal = Lower;
  // Kept because Upper may be redirected below, while the shadow step needs the real layer's index
  // and stored position.
  TVXLayer* const upperOriginal = Upper;
  std::unique_ptr<TVXImageLayer> tempLower, tempUpper;
  if (Lower->Kind() != vxlkImage) {
    tempLower = std::make_unique<TVXImageLayer>(Lower->Owner(), Lower, 2.0, true);
    Lower = tempLower.get();
  }
  if (Upper->Kind() != vxlkImage) {
    tempUpper = std::make_unique<TVXImageLayer>(Upper->Owner(), Upper, 2.0, true);
    Upper = tempUpper.get();
  }

  PreparedLayer p1 = prepare(*Lower, *lowerOriginal, Filter);
  PreparedLayer p2 = prepare(*Upper, *upperOriginal, Filter);

  // The mask as 8-bit grey at the mask layer's size.
  std::unique_ptr<TVXBitmap> mask;
  int64_t mx = 0, my = 0;
  if (UpperMask) {
    TVXBitmap* source = UpperMask->Bitmap();
    if (!source) throw EVXException("Layer has no bitmap");
    // Conversion and stretching act on a copy, so the mask layer keeps its own bitmap.
    mask = std::make_unique<TVXBitmap>();
    mask->Assign(source);
    if (mask->PixelFormat() != vx8g) (void)mask->SetPixelFormat(vx8g);
    if (mask->Width() != UpperMask->Width() || mask->Height() != UpperMask->Height()) {
      auto stretched = std::make_unique<TVXBitmap>();
      allocateOrFail(*stretched, UpperMask->Width(), UpperMask->Height(), vx8g);
      _VXBmpStretchEx(mask.get(), stretched.get(), nullptr, nullptr);
      mask = std::move(stretched);
    }
    mx = UpperMask->PosX();
    my = UpperMask->PosY();
  }

  // No negative coordinates: everything moves with the lower layer, then
  // (unless cropping) with the upper one.
  const bool crop = CropAll || (Upper->Cropped() && !LowerIsNotBackground);
  // Moves both layers and the mask together, so their relative placement never changes.
  auto shift = [&](int64_t dx, int64_t dy) {
    p1.x += dx, p2.x += dx, mx += dx;
    p1.y += dy, p2.y += dy, my += dy;
  };
  // With the lower layer at -10 and the upper at -30, this gives 0 and -20; the step for the upper
  // layer then gives 20 and 0.
  if (p1.x < 0) shift(-p1.x, 0);
  if (p1.y < 0) shift(0, -p1.y);
  if (!crop) {
    if (p2.x < 0) shift(-p2.x, 0);
    if (p2.y < 0) shift(0, -p2.y);
  }

  // The right and bottom ends are exclusive. A lower layer at 20, 100 wide, and an upper at 0, 50
  // wide, give 0 to 120 uncropped and 20 to 120 cropped.
  int64_t rx1 = p1.x, ry1 = p1.y, rx2 = p1.x + p1.w, ry2 = p1.y + p1.h;
  if (!crop) {
    rx1 = std::min(p1.x, p2.x);
    ry1 = std::min(p1.y, p2.y);
    rx2 = std::max(p1.x + p1.w, p2.x + p2.w);
    ry2 = std::max(p1.y + p1.h, p2.y + p2.h);
  }
  const int64_t rw = rx2 - rx1, rh = ry2 - ry1;
  if (rw <= 0 || rh <= 0 || rw > INT32_MAX || rh > INT32_MAX) throw EVXException("Invalid merged size");
  // A bitmap that already fits is reused without clearing, because the loop below writes colour
  // and alpha for every pixel.
  if (Dest->Width() != rw || Dest->Height() != rh || Dest->PixelFormat() != vx24RGB)
    allocateOrFail(*Dest, int32_t(rw), int32_t(rh), vx24RGB);
  TVXBitmap* destAlpha = Dest->AlphaChannel();

  const TRGB background{uint8_t((Background >> 16) & 0xFF), uint8_t((Background >> 8) & 0xFF),
                        uint8_t(Background & 0xFF)};
  const TVXRenderOperation operation = Upper->Operation();
  const double t1 = p1.transparency, t2 = p2.transparency, o1 = p1.opacity, o2 = p2.opacity;
  const int64_t maskW = mask ? mask->Width() : 0, maskH = mask ? mask->Height() : 0;

  // The lower layer's alpha depends on its own alpha byte alone: both of its
  // uses come from tables, each entry computed as the per-pixel form would.
  double lowerWeight[256];
  uint8_t lowerAlone[256];
  for (int a = 0; a < 256; ++a) {
    // For alpha 200, transparency 128 and opacity 0.5, the weight is 128 / 255 * 0.5, about 0.251,
    // and the byte used where the lower layer stands alone is 64.
    lowerWeight[a] = std::min<double>(a, t1) / 255 * o1;
    lowerAlone[a] = clampByte(Trunc(std::min<double>(a, t1) * o1));
  }

  // Column spans of the output that each layer and the mask cover, as output
  // indices [first, end), empty when the layer lies outside.
  auto span = [rw, rx1](int64_t x, int64_t w, int64_t& first, int64_t& end) {
    // A layer wholly outside gives first equal to end: at 150 with an output 100 wide from 0, both
    // clamp to 100.
    first = std::clamp<int64_t>(x - rx1, 0, rw);
    end = std::clamp<int64_t>(x + w - rx1, first, rw);
  };
  int64_t first1, end1, first2, end2, firstM, endM;
  span(p1.x, p1.w, first1, end1);
  span(p2.x, p2.w, first2, end2);
  span(mx, maskW, firstM, endM);
  // Added to an output column, these give the column within the layer or mask. They are valid only
  // inside the matching span.
  const int64_t off1 = rx1 - p1.x, off2 = rx1 - p2.x, offM = rx1 - mx;

  // Rows are independent: bands of them run on the pool when every bitmap
  // involved keeps its rows in place (not file-backed, not virtual).
  auto stable = [](TVXBitmap* b) { return !b || (b->Location() != vxFile && !b->IsVirtual()); };
  const bool parallel = stable(p1.bitmap) && stable(p2.bitmap) && stable(p1.alpha) && stable(p2.alpha) &&
                        stable(mask.get()) && stable(Dest) && stable(destAlpha);

  auto mergeRows = [&](int32_t firstRow, int32_t rowCount) {
    // Each band has its own sources, since the scratch row inside them is overwritten for every
    // row.
    RowSource rows1(p1), rows2(p2);
    for (int64_t j = firstRow; j < int64_t(firstRow) + rowCount; ++j) {
      const int64_t gy = ry1 + j;
      auto* out = static_cast<TRGB*>(Dest->ScanLine(int32_t(j)));
      auto* outAlpha = static_cast<uint8_t*>(destAlpha->ScanLine(int32_t(j)));
      const bool in1 = gy >= p1.y && gy < p1.y + p1.h;
      const bool in2 = gy >= p2.y && gy < p2.y + p2.h;
      const TRGB* c1row = in1 ? rows1.colours(int32_t(gy - p1.y)) : nullptr;
      const uint8_t* a1row = in1 ? rows1.alphas(int32_t(gy - p1.y)) : nullptr;
      const TRGB* c2row = in2 ? rows2.colours(int32_t(gy - p2.y)) : nullptr;
      const uint8_t* a2row = in2 ? rows2.alphas(int32_t(gy - p2.y)) : nullptr;
      const bool maskRow = mask && gy >= my && gy < my + maskH;
      const uint8_t* mrow = maskRow ? static_cast<const uint8_t*>(mask->ScanLine(int32_t(gy - my))) : nullptr;
      // A row outside a layer gets an empty span, which keeps the null row pointers above from
      // being read.
      const int64_t b1 = in1 ? first1 : 0, e1 = in1 ? end1 : 0;
      const int64_t b2 = in2 ? first2 : 0, e2 = in2 ? end2 : 0;
      const int64_t bM = mrow ? firstM : 0, eM = mrow ? endM : 0;

      for (int64_t i = 0; i < rw; ++i) {
        const bool cover1 = i >= b1 && i < e1;
        const bool cover2 = i >= b2 && i < e2;
        // The upper layer's alpha limit before opacity: its own alpha, the
        // transparency and, with a mask, the mask (0 outside it).
        double limit2 = 0;
        if (cover2) {
          // Limits combine by minimum, not by product: alpha 200, transparency 128 and mask 90
          // give 90.
          limit2 = std::min<double>(a2row[i + off2], t2);
          if (mask) limit2 = i >= bM && i < eM ? std::min<double>(limit2, mrow[i + offM]) : 0;
        }
        if (cover1 && cover2) {
          const TRGB c1 = c1row[i + off1];
          TRGB c2 = c2row[i + off2];
          const double a1 = lowerWeight[a1row[i + off1]];
          const double a2 = limit2 / 255 * o2;
          if (operation != vxlNormal) {
            // Starts as the lower colour and comes back as the blend result, which then takes the
            // upper colour's place in the mix. Where the upper layer stands alone, its operation
            // has no effect.
            TRGB blended = c1;
            VXBlendPixel(&c2, &blended, operation, int32_t(j));
            c2 = blended;
          }
          // The lower layer shows through what the upper leaves open. With a2 = 0.5 and a1 = 0.5,
          // k is 0.25 and a is 0.75; red 200 over 100 gives (100 + 25) / 0.75, rounded to 167, and
          // alpha 191. Dividing by a keeps the stored colour independent of its alpha.
          const double k = (1 - a2) * a1;
          const double a = a2 + k;
          // Guards the division when both layers are fully transparent here.
          if (a != 0) {
            out[i].r = roundByte((c2.r * a2 + c1.r * k) / a);
            out[i].g = roundByte((c2.g * a2 + c1.g * k) / a);
            out[i].b = roundByte((c2.b * a2 + c1.b * k) / a);
          } else {
            out[i] = c2;
          }
          outAlpha[i] = roundByte(a * 255);
        } else if (cover1) {
          out[i] = c1row[i + off1];
          outAlpha[i] = lowerAlone[a1row[i + off1]];
        } else if (cover2) {
          out[i] = c2row[i + off2];
          // Truncates, whereas the overlap rounds: a limit of 101 at opacity 0.5 gives 50.
          outAlpha[i] = clampByte(Trunc(limit2 * o2));
        } else {
          // Reached only without cropping, as a cropped output is exactly the lower layer's area.
          out[i] = background;
          outAlpha[i] = 0;
        }
      }
    }
  };

  const int32_t rows = int32_t(rh);
  const int32_t threads = parallel ? std::clamp(VXGetThreadCount(int32_t(rw), rows), 1, rows) : 1;
  if (threads <= 1) {
    mergeRows(0, rows);
  } else {
    TVXThreadPool pool;
    // The band is captured by value because the loop variable ends with each pass. mergeRows is
    // captured by reference along with the locals it uses, so the work has to be joined before
    // this function returns.
    for (const RowBand& band : splitRowsIntoBands(rows, threads))
      pool.Add(std::make_unique<FunctionExecutor>(true, [&mergeRows, band] { mergeRows(band.First, band.Count); }));
    pool.Join();
  }
  // Comes after all bands have finished, when the alpha rows are complete.
  destAlpha->SyncFull();
}

}  // namespace varnexa
