// RenderToTVXBitmap: clips the two rectangles, resamples through the
// processing module when a zoom filter is asked for, builds the coordinate
// tables and hands the span to the row renderer of the source's format
// (bitmap_render_rows.cpp).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/bitmap_render_p.h"
#include "bitmap/render_services.h"
#include "bitmap/virtual_bitmaps.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Draws a rectangle of one image, scaled, onto a 24-bit image. When a filter is wanted and the
// clipped sizes differ, RenderToTVXBitmap resamples into a temporary bitmap and then calls itself
// on that bitmap at 1:1 with rfNone, so filtered drawing ends in the plain path too. The plain
// path gets its span and steps from renderBounds, uses or builds the coordinate tables, and picks
// an opaque or blended row renderer. The engines sit in one shared object that
// installRenderServices must fill before a render can use them; a null entry means the engine is
// absent.
RenderServices& installedRenderServices() noexcept {
  static RenderServices services;
  return services;
}

// A step of one source pixel per destination pixel in 14-bit fixed point; enlarging 100 pixels to
// 200 gives 8192.
constexpr int32_t kUnitStep = 16384;
constexpr int64_t kNoUpdateLimit = 2147483646;

// The destination span and the 14-bit steps for clipped rectangles.
struct SpanBounds {
  // The end columns and rows are inclusive, so the default end of -1 makes an untouched span
  // empty.
  int32_t ux1 = 0, uy1 = 0, ux2 = -1, uy2 = -1;
  int32_t xStep = kUnitStep, yStep = kUnitStep;
  bool empty() const noexcept { return ux2 < ux1 || uy2 < uy1; }
};

// Intersects the destination rectangle, the update rectangle and the bitmap. UpdRect's Right and
// Bottom count as the last column and row to draw, not as one past them. The steps are set even
// when the span comes back empty, and the caller reads them in that case too.
SpanBounds renderBounds(int32_t dw, int32_t dh, const TRect* UpdRect, int64_t xDst, int64_t yDst, int64_t dxDst,
                    int64_t dyDst, int64_t dxSrc, int64_t dySrc) {
  SpanBounds b;
  b.yStep = static_cast<int32_t>(Trunc(double(dySrc) / double(dyDst) * kUnitStep));
  b.xStep = static_cast<int32_t>(Trunc(double(dxSrc) / double(dxDst) * kUnitStep));
  // Summed in 64 bits, so a far position plus a large size cannot overflow.
  const int64_t lastCol = std::min<int64_t>(xDst + dxDst - 1, int64_t{dw} - 1);
  const int64_t lastRow = std::min<int64_t>(yDst + dyDst - 1, int64_t{dh} - 1);
  int64_t x1 = -kNoUpdateLimit, y1 = -kNoUpdateLimit, x2 = kNoUpdateLimit, y2 = kNoUpdateLimit;
  if (UpdRect != nullptr) {
    x1 = UpdRect->Left;
    y1 = UpdRect->Top;
    x2 = UpdRect->Right;
    y2 = UpdRect->Bottom;
  }
  x1 = std::clamp<int64_t>(std::max(x1, xDst), 0, int64_t{dw} - 1);
  y1 = std::clamp<int64_t>(std::max(y1, yDst), 0, int64_t{dh} - 1);
  x2 = std::clamp<int64_t>(std::min(x2, lastCol), 0, int64_t{dw} - 1);
  y2 = std::clamp<int64_t>(std::min(y2, lastRow), 0, int64_t{dh} - 1);
  // The clamps above pull outside coordinates onto the border, so a rectangle lying wholly outside
  // the bitmap is recognised by its unclamped last column and row.
  if (x2 < x1 || y2 < y1 || lastCol < xDst || lastRow < yDst) return b;
  b.ux1 = static_cast<int32_t>(x1);
  b.uy1 = static_cast<int32_t>(y1);
  b.ux2 = static_cast<int32_t>(x2);
  b.uy2 = static_cast<int32_t>(y2);
  return b;
}

// Destination index Origin + i maps to source Trunc(i x Zoom + SrcOrigin),
// held to the source.
std::vector<int32_t> buildTable(int32_t Count, double Zoom, int32_t SrcOrigin, int32_t SrcSize) {
  // With Zoom 0.5 and SrcOrigin 10 the first four entries are 10, 10, 11, 11: enlarging repeats
  // source pixels.
  std::vector<int32_t> table(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i)
    table[size_t(i)] =
        static_cast<int32_t>(std::clamp<int64_t>(Trunc(i * Zoom + SrcOrigin), 0, int64_t{SrcSize} - 1));
  return table;
}

// A caller's table covers destination indices from 0 on: the span's end is
// lowered past entries it lacks or that name pixels beyond the source, and
// every entry left must lie inside the source.
void fitCallerTable(const std::vector<int32_t>& Table, int32_t Origin, int32_t First, int32_t& Last,
                    int32_t SrcSize) {
  // With Origin 20, a table of 100 entries and Last 149, the index is 129, so Last drops to 119,
  // whose index is 99. If no entry fits, Last ends at First - 1 and the span becomes empty without
  // an exception.
  while (Last >= First) {
    const int64_t index = int64_t{Last} - Origin;
    if (index < int64_t(Table.size()) && Table[size_t(index)] < SrcSize) break;
    --Last;
  }
  // The loop above stops at the first usable entry from the end, so a bad value further in, or a
  // negative one, is found here.
  for (int64_t x = First; x <= Last; ++x) {
    const int32_t v = Table[size_t(x - Origin)];
    if (v < 0 || v >= SrcSize) throw EVXException("Render table does not fit the source");
  }
}

bool sizesDiffer(int32_t dxDst, int32_t dyDst, int32_t dxSrc, int32_t dySrc) noexcept {
  return dxDst != dxSrc || dyDst != dySrc;
}

}  // namespace

// Replaces the whole set of engines. renderServices returns a reference to the same object, so the
// next render sees the change.
void installRenderServices(const RenderServices& Services) noexcept { installedRenderServices() = Services; }

const RenderServices& renderServices() noexcept { return installedRenderServices(); }

// XLUT and YLUT go both ways: filled tables are used for the mapping, empty ones are built here
// and handed back when FreeTables is false. Entry 0 belongs to the first column or row of the
// destination rectangle after clipping, so a table can be reused only while the rectangles and
// both image sizes stay the same.
void TVXBitmap::RenderToTVXBitmap(TVXBitmap* Dest, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT,
                                  const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                  int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                  bool SolidBackground, int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                                  TVXRenderOperation RenderOperation, double Opacity) {
  AccessScope access(*this, TVXDataAccess{vxdRead});
  // Negative sizes draw nothing, as empty ones do.
  if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
  // Tested after the sizes, so an empty rectangle returns quietly even with a null Dest.
  if (Dest == nullptr || Dest->GetPixelFormat() != vx24RGB) throw EVXException("Dest bitmap must be vx24RGB");
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  if (width <= 0 || height <= 0) return;
  const int32_t dw = Dest->GetWidth();
  const int32_t dh = Dest->GetHeight();
  if (yDst > dh - 1 || xDst > dw - 1) return;

  // Clipping in 64 bits: the rectangles may lie anywhere.
  int64_t xd = xDst, yd = yDst, dxd = dxDst, dyd = dyDst;
  int64_t xs = xSrc, ys = ySrc, dxs = dxSrc, dys = dySrc;
  // The scale comes from the sizes as asked for, before clipping; taken from the clipped sizes it
  // would shift with the rounding of the cuts. Both are above zero here, so the divisions further
  // down are defined.
  const double zy = double(dySrc) / double(dyDst);
  const double zx = double(dxSrc) / double(dxDst);
  // What is cut from one rectangle is cut from the other in scale. For yDst -10, dyDst 100 and
  // dySrc 50, zy is 0.5: ten destination rows and five source rows go, leaving 90 and 45.
  if (yd < 0) {
    const int64_t d = -yd, s = Round(double(d) * zy);
    yd = 0, dyd -= d, ys += s, dys -= s;
  }
  if (xd < 0) {
    const int64_t d = -xd, s = Round(double(d) * zx);
    xd = 0, dxd -= d, xs += s, dxs -= s;
  }
  // Trunc takes away no more source than the excess covers, so a partly covered source row stays
  // in.
  if (yd + dyd > dh) {
    const int64_t excess = yd + dyd - dh;
    dyd = dh - yd, dys -= Trunc(double(excess) * zy);
  }
  if (xd + dxd > dw) {
    const int64_t excess = xd + dxd - dw;
    dxd = dw - xd, dxs -= Trunc(double(excess) * zx);
  }
  // Now the source is held to the image and the destination follows, divided by the scale: five
  // missing source rows at zy 0.5 move the top down by ten. The bottom edge yd + dyd stays put, so
  // this cannot push the rectangle back out of Dest.
  if (ys < 0) {
    const int64_t d = -ys, s = Round(double(d) / zy);
    ys = 0, dys -= d, yd += s, dyd -= s;
  }
  if (xs < 0) {
    const int64_t d = -xs, s = Round(double(d) / zx);
    xs = 0, dxs -= d, xd += s, dxd -= s;
  }
  if (ys + dys > height) {
    const int64_t excess = ys + dys - height;
    dys = height - ys, dyd -= Trunc(double(excess) / zy);
  }
  if (xs + dxs > width) {
    const int64_t excess = xs + dxs - width;
    dxs = width - xs, dxd -= Trunc(double(excess) / zx);
  }
  // Back to 32 bits. A size that clipping drove below zero becomes 0 here and ends the render at
  // the test below.
  xDst = static_cast<int32_t>(std::clamp<int64_t>(xd, 0, dw - 1));
  yDst = static_cast<int32_t>(std::clamp<int64_t>(yd, 0, dh - 1));
  dxDst = static_cast<int32_t>(std::clamp<int64_t>(dxd, 0, dw));
  dyDst = static_cast<int32_t>(std::clamp<int64_t>(dyd, 0, dh));
  xSrc = static_cast<int32_t>(std::clamp<int64_t>(xs, 0, width - 1));
  ySrc = static_cast<int32_t>(std::clamp<int64_t>(ys, 0, height - 1));
  dxSrc = static_cast<int32_t>(std::clamp<int64_t>(dxs, 0, width));
  dySrc = static_cast<int32_t>(std::clamp<int64_t>(dys, 0, height));
  if (dxDst == 0 || dyDst == 0 || dxSrc == 0 || dySrc == 0) return;

  const TVXPixelFormat format = GetPixelFormat();
  const RenderServices& services = renderServices();
  // Without the processing module's engines the nearest pixels are drawn.
  if (Filter != rfNone && sizesDiffer(dxDst, dyDst, dxSrc, dySrc) && services.ResampleEx != nullptr) {
    const bool alphaInUse = EnableAlpha && HasAlphaChannel();
    const bool projection = Filter == rfProjectBW || Filter == rfProjectWB;
    // Left empty so that the nested renders build tables of their own.
    std::vector<int32_t> noX, noY;
    // A 1-bit image that does not grow in width is reduced straight to 24-bit at the final size,
    // unless alpha or a projection filter needs the longer way below.
    if (dxDst <= dxSrc && format == vx1g && !alphaInUse && !projection && services.StretchRect != nullptr) {
      TVXBitmap reduced;
      reduced.SetLocation(vxMemory);
      if (!reduced.Allocate(dxDst, dyDst, vx24RGB)) return;
      // The corners passed are inclusive, hence the -1.
      services.StretchRect(this, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, &reduced);
      // The tables of this call belong to this image, not to the reduced one.
      reduced.RenderToTVXBitmap(Dest, noX, noY, UpdRect, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, EnableAlpha,
                                SolidBackground, Transparency, rfNone, true, RenderOperation, Opacity);
      return;
    }
    // No update rectangle here: the temporary bitmap covers the whole visible destination, and
    // UpdRect is applied by the engine call and the last render.
    const SpanBounds span = renderBounds(dw, dh, nullptr, xDst, yDst, dxDst, dyDst, dxSrc, dySrc);
    if (span.empty()) return;
    const auto srcAt = [](int32_t d, int32_t origin, double zoom, int32_t s0, int32_t size) {
      return static_cast<int32_t>(std::clamp<int64_t>(Trunc((d - origin) * zoom + s0), 0, size));
    };
    // Finds the source pixels behind the span's first and last columns. With zx 2, xSrc 10 and a
    // span from 0 to 49 at xDst 0 they are 10 and 108.
    const int32_t sx1 = srcAt(span.ux1, xDst, zx, xSrc, width), sx2 = srcAt(span.ux2, xDst, zx, xSrc, width);
    const int32_t sy1 = srcAt(span.uy1, yDst, zy, ySrc, height), sy2 = srcAt(span.uy2, yDst, zy, ySrc, height);
    const int32_t tw = span.ux2 - span.ux1 + 1, th = span.uy2 - span.uy1 + 1;
    TVXVirtualClippedBitmap clipped(this, TRect{sx1, sy1, sx2, sy2}, false);
    if (clipped.GetWidth() <= 0 || clipped.GetHeight() <= 0) return;
    // The engines count from the corner of the resampled bitmap, so the update rectangle is
    // shifted: Left 50 with span.ux1 20 becomes 30.
    TRect local{0, 0, -1, -1};
    if (UpdRect != nullptr)
      local = TRect{UpdRect->Left - span.ux1, UpdRect->Top - span.uy1, UpdRect->Right - span.ux1,
                    UpdRect->Bottom - span.uy1};
    const TRect* localRect = UpdRect != nullptr ? &local : nullptr;

    TVXBitmap resampled;
    resampled.SetLocation(vxMemory);
    if (format == vx1g) {
      if (services.Resample1BitEx == nullptr) return;
      TVXBitmap bits;
      bits.SetLocation(vxMemory);
      if (!bits.Allocate(clipped.GetWidth(), clipped.GetHeight(), vx1g)) return;
      CopyRectTo(&bits, sx1, sy1, 0, 0, clipped.GetWidth(), clipped.GetHeight(), false);
      // Projection filters keep two colours; the other filters produce intermediate shades, which
      // need 24 bits.
      if (!resampled.Allocate(tw, th, projection ? vx1g : vx24RGB)) return;
      services.Resample1BitEx(&bits, &resampled, Filter);
    } else {
      if (!resampled.Allocate(tw, th, format)) return;
      // The resampled pixels of a palette image are still indices and mean nothing without the
      // same palette.
      if (format == vx8p) CopyPaletteTo(&resampled);
      TVXBitmap* srcAlpha = HasAlphaChannel() ? clipped.GetAlphaChannel() : nullptr;
      services.ResampleEx(&clipped, &resampled, srcAlpha, Filter, localRect);
    }
    if (alphaInUse && services.ResampleByFilter != nullptr) {
      TVXBitmap* target = resampled.GetAlphaChannel();
      if (target != nullptr) {
        services.ResampleByFilter(clipped.GetAlphaChannel(), target, Filter, localRect);
        // The last render ignores an alpha channel marked full, so the mark has to follow the
        // source's channel.
        target->SetFull(GetAlphaChannelOpt()->Full());
      }
    }
    // The last render reads these settings from the bitmap it is called on, so without the copies
    // the image would lose its channel offset, contrast and black and white values.
    resampled.fChannelOffset = fChannelOffset;
    resampled.fEnableChannelOffset = fEnableChannelOffset;
    resampled.fContrast = fContrast;
    resampled.fBlackValue = fBlackValue;
    resampled.fWhiteValue = fWhiteValue;
    resampled.RenderToTVXBitmap(Dest, noX, noY, UpdRect, span.ux1, span.uy1, tw, th, 0, 0, tw, th, EnableAlpha,
                                SolidBackground, Transparency, rfNone, true, RenderOperation, Opacity);
    return;
  }

  // From here on the nearest pixels are drawn, limited to UpdRect.
  SpanBounds b = renderBounds(dw, dh, UpdRect, xDst, yDst, dxDst, dyDst, dxSrc, dySrc);
  const bool callerY = !YLUT.empty();
  const bool callerX = !XLUT.empty();
  if (!b.empty() && callerY) fitCallerTable(YLUT, yDst, b.uy1, b.uy2, height);
  if (!b.empty() && callerX) fitCallerTable(XLUT, xDst, b.ux1, b.ux2, width);

  TVXBitmap* alpha = GetAlphaChannelOpt();
  // An alpha channel of another size than the image is not read.
  const bool useAlpha = EnableAlpha && alpha != nullptr && !alpha->Full() && alpha->GetWidth() == width &&
                        alpha->GetHeight() == height && alpha->GetPixelFormat() == vx8g;
  // Anything that mixes with the pixels already in Dest selects the blended renderers.
  const bool opaque = Transparency >= 255 && Opacity >= 1.0 && !useAlpha;
  // When 24-bit pixels go over one to one and unchanged, the renderer gets no tables and has to
  // work from the origins and steps. Tables given by the caller are not passed on either.
  const bool noTables = b.xStep == kUnitStep && b.yStep == kUnitStep && format == vx24RGB && !IsVirtual() &&
                        opaque && !fEnableChannelOffset && fContrast == 0 && RenderOperation == vxlNormal &&
                        fWhiteValue - fBlackValue == 0;
  std::vector<int32_t> ownX, ownY;
  const std::vector<int32_t>* xTable = &XLUT;
  const std::vector<int32_t>* yTable = &YLUT;
  if (!noTables && !b.empty()) {
    if (!callerX) {
      // Built for the full clipped width, not just the updated part, so the table can serve later
      // updates of the same rectangle.
      ownX = buildTable(dxDst, zx, xSrc, width);
      xTable = &ownX;
    }
    if (!callerY) {
      ownY = buildTable(dyDst, zy, ySrc, height);
      yTable = &ownY;
    }
  }

  if (!b.empty()) {
    detail::RenderRowsArgs args;
    args.Dest = Dest;
    if (!noTables) {
      // Moves the pointers so that entry 0 belongs to the first drawn column and row: with ux1 50
      // and xDst 20 the table starts 30 entries in.
      args.XLUT = xTable->data() + (b.ux1 - xDst);
      args.YLUT = yTable->data() + (b.uy1 - yDst);
    }
    args.xSrc = xSrc;
    args.ySrc = ySrc;
    args.xDst = xDst;
    args.yDst = yDst;
    args.ux1 = b.ux1;
    args.uy1 = b.uy1;
    args.ux2 = b.ux2;
    args.uy2 = b.uy2;
    args.xStep = b.xStep;
    args.yStep = b.yStep;
    args.SolidBackground = SolidBackground;
    args.Transparency = Transparency;
    args.UseAlpha = useAlpha;
    args.Opacity = Opacity;
    args.RenderOperation = RenderOperation;
    // A failing renderer stops the render; what it drew stays.
    try {
      switch (format) {
        case vx24RGB:
          opaque ? RenderRows_vx24RGB(args) : RenderRowsBlended_vx24RGB(args);
          break;
        case vx32RGB:
          opaque ? RenderRows_vx32RGB(args) : RenderRowsBlended_vx32RGB(args);
          break;
        case vx1g:
          opaque ? RenderRows_vx1g(args) : RenderRowsBlended_vx1g(args);
          break;
        case vx8g:
          opaque ? RenderRows_vx8g(args) : RenderRowsBlended_vx8g(args);
          break;
        case vx8p:
          opaque ? RenderRows_vx8p(args) : RenderRowsBlended_vx8p(args);
          break;
        case vx16g:
          opaque ? RenderRows_vx16g(args) : RenderRowsBlended_vx16g(args);
          break;
        case vx32f:
          opaque ? RenderRows_vx32f(args) : RenderRowsBlended_vx32f(args);
          break;
        case vxCMYK:
          opaque ? RenderRows_vxCMYK(args) : RenderRowsBlended_vxCMYK(args);
          break;
        case vxCIELab:
          opaque ? RenderRows_vxCIELab(args) : RenderRowsBlended_vxCIELab(args);
          break;
        case vx48RGB:
          opaque ? RenderRows_vx48RGB(args) : RenderRowsBlended_vx48RGB(args);
          break;
        case vxnull:
          break;
      }
    } catch (...) {
    }
  }

  // Only tables built in this call are moved out; the caller's own stay as they were, and empty
  // ones stay empty if none were needed.
  if (!FreeTables) {
    if (!ownX.empty()) XLUT = std::move(ownX);
    if (!ownY.empty()) YLUT = std::move(ownY);
  }
  // Reached even when the span was empty or a renderer threw, since part of Dest may have been
  // drawn.
  Dest->Changed();
}

}  // namespace varnexa
