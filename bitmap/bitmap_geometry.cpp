// The bitmap's own geometry operations: canvas size with alignment, crops,
// region moves, flips, resampling and rectangles. Flips, the alpha bounds and
// resampling come from the processing module through the installed geometry
// services; the rotations live in bitmap_rotate.cpp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

GeometryServices& installedGeometry() {
  static GeometryServices services;
  return services;
}

[[noreturn]] void bitmapGeometryMissingService(const char* Operation, const char* Service) {
  throw EVXException(std::string(Operation) + " needs the image processing module (" + Service + " is not installed)");
}

// A size worked out in 64 bits, refused when it does not fit an Integer.
int32_t checkedSize(int64_t Value, const char* What) {
  if (Value < 0 || Value > std::numeric_limits<int32_t>::max())
    throw EVXException("Invalid " + std::string(What) + " " + std::to_string(Value));
  return static_cast<int32_t>(Value);
}

// A scratch bitmap of this size and format; the storage rules pick memory or
// a temporary file as for any image.
std::unique_ptr<TVXBitmap> newScratch(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto scratch = std::make_unique<TVXBitmap>();
  if (!scratch->Allocate(Width, Height, Format)) throw EOutOfMemory("Out of memory");
  return scratch;
}

// Shrink and grow steps of Resize, for the image and for its alpha channel.
void shrinkStep(TVXBitmap& Bitmap, int32_t NewWidth, int32_t NewHeight, double Value, TVXHAlign HorizAlign,
                TVXVAlign VertAlign) {
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  if (NewWidth < width) {
    int32_t first = 0;
    if (HorizAlign == vxhCenter)
      first = (width - NewWidth) / 2;
    else if (HorizAlign == vxhRight)
      first = width - NewWidth;
    if (first > 0) Bitmap.MoveRegion(first, 0, first + NewWidth - 1, height - 1, 0, 0, Value, true);
  }
  if (NewHeight < height) {
    int32_t first = 0;
    if (VertAlign == vxvCenter)
      first = (height - NewHeight) / 2;
    else if (VertAlign == vxvBottom)
      first = height - NewHeight;
    if (first > 0) Bitmap.MoveRegion(0, first, width - 1, first + NewHeight - 1, 0, 0, Value, true);
  }
}

void growStep(TVXBitmap& Bitmap, int32_t OldWidth, int32_t OldHeight, double Value, TVXHAlign HorizAlign,
              TVXVAlign VertAlign) {
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  if (OldWidth < width) {
    Bitmap.FillRect(OldWidth, 0, width - 1, height - 1, Value);
    int32_t offset = 0;
    if (HorizAlign == vxhCenter)
      offset = (width - OldWidth) / 2;
    else if (HorizAlign == vxhRight)
      offset = width - OldWidth;
    if (offset > 0) Bitmap.MoveRegion(0, 0, OldWidth - 1, OldHeight - 1, offset, 0, Value, true);
  }
  if (OldHeight < height) {
    Bitmap.FillRect(0, OldHeight, width - 1, height - 1, Value);
    int32_t offset = 0;
    if (VertAlign == vxvCenter)
      offset = (height - OldHeight) / 2;
    else if (VertAlign == vxvBottom)
      offset = height - OldHeight;
    if (offset > 0) Bitmap.MoveRegion(0, 0, width - 1, OldHeight - 1, 0, offset, Value, true);
  }
}

}  // namespace

void installGeometryServices(const GeometryServices& Services) noexcept { installedGeometry() = Services; }

const GeometryServices& geometryServices() noexcept { return installedGeometry(); }

// ---- canvas size ------------------------------------------------------------------

void TVXBitmap::Resize(int32_t NewWidth, int32_t NewHeight, double BackgroundValue, int32_t FillAlpha,
                       TVXHAlign HorizAlign, TVXVAlign VertAlign) {
  if (NewWidth < 0 || NewHeight < 0) throw EVXException(Format("Invalid image size %d x %d", {NewWidth, NewHeight}));
  if (IsVirtual()) {
    SetWidth(NewWidth);
    SetHeight(NewHeight);
    return;
  }
  const int32_t oldWidth = GetWidth();
  const int32_t oldHeight = GetHeight();
  if (NewWidth == oldWidth && NewHeight == oldHeight) return;

  shrinkStep(*this, NewWidth, NewHeight, BackgroundValue, HorizAlign, VertAlign);
  if (TVXBitmap* alpha = GetAlphaChannelOpt())
    shrinkStep(*alpha, NewWidth, NewHeight, FillAlpha, HorizAlign, VertAlign);

  if (!SetWidth(NewWidth) || !SetHeight(NewHeight))
    throw EOutOfMemory(Format("Not enough memory for an image of %d x %d", {NewWidth, NewHeight}));

  growStep(*this, oldWidth, oldHeight, BackgroundValue, HorizAlign, VertAlign);
  if (TVXBitmap* alpha = GetAlphaChannelOpt()) growStep(*alpha, oldWidth, oldHeight, FillAlpha, HorizAlign, VertAlign);
}

void TVXBitmap::Resize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, double BackgroundValue,
                       int32_t FillAlpha) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  // Removing more than there is leaves nothing of that side.
  const auto sized = [](int64_t Value, const char* What) { return checkedSize(std::max<int64_t>(Value, 0), What); };
  if (width <= -static_cast<int64_t>(AddLeft) || height <= -static_cast<int64_t>(AddTop)) {
    const int32_t newWidth = sized(int64_t{width} + AddLeft + AddRight, "image width");
    const int32_t newHeight = sized(int64_t{height} + AddTop + AddBottom, "image height");
    Clear();
    Resize(newWidth, newHeight, BackgroundValue, FillAlpha, vxhLeft, vxvTop);
    return;
  }
  if (AddLeft != 0 || AddTop != 0)
    Resize(sized(int64_t{width} + AddLeft, "image width"), sized(int64_t{height} + AddTop, "image height"),
           BackgroundValue, FillAlpha, vxhRight, vxvBottom);
  if (AddRight != 0 || AddBottom != 0)
    Resize(sized(int64_t{GetWidth()} + AddRight, "image width"),
           sized(int64_t{GetHeight()} + AddBottom, "image height"), BackgroundValue, FillAlpha, vxhLeft, vxvTop);
}

// ---- crops -------------------------------------------------------------------------

void TVXBitmap::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  if ((x1 == 0 && y1 == 0 && x2 == width - 1 && y2 == height - 1) || x1 > x2 || y2 < y1) return;
  const TVXPixelFormat format = GetPixelFormat();
  if (format == vxnull) return;
  const int32_t cropWidth = checkedSize(int64_t{x2} - x1 + 1, "crop width");
  const int32_t cropHeight = checkedSize(int64_t{y2} - y1 + 1, "crop height");

  std::unique_ptr<TVXBitmap> cropped = newScratch(cropWidth, cropHeight, format);
  if (FillColor != clNone) cropped->Fill(static_cast<double>(FillColor));
  if (format == vx8p) CopyPaletteTo(cropped.get());

  // Only the part of the rectangle inside the image is copied: a rectangle
  // lying wholly outside copies nothing.
  const int32_t srcX = std::max(x1, 0);
  const int32_t srcY = std::max(y1, 0);
  const int64_t copyWidth = std::min<int64_t>(x2, int64_t{width} - 1) - srcX + 1;
  const int64_t copyHeight = std::min<int64_t>(y2, int64_t{height} - 1) - srcY + 1;
  const bool overlaps = copyWidth > 0 && copyHeight > 0;
  const auto dstX = static_cast<int32_t>(int64_t{srcX} - x1);
  const auto dstY = static_cast<int32_t>(int64_t{srcY} - y1);
  if (overlaps)
    CopyRectTo(cropped.get(), srcX, srcY, dstX, dstY, static_cast<int32_t>(copyWidth), static_cast<int32_t>(copyHeight),
               false);
  // AssignImage takes the scratch bitmap's colour profile too: keep ours.
  cropped->ColorProfile()->Assign(ColorProfile());
  AssignImage(cropped.get());

  if (TVXBitmap* alpha = GetAlphaChannelOpt()) {
    // Created fully opaque, so whatever lies outside the image is opaque.
    TVXBitmap* croppedAlpha = cropped->GetAlphaChannel();
    if (!croppedAlpha || croppedAlpha->IsEmpty()) throw EOutOfMemory("Out of memory");
    if (overlaps)
      alpha->CopyRectTo(croppedAlpha, srcX, srcY, dstX, dstY, static_cast<int32_t>(copyWidth),
                        static_cast<int32_t>(copyHeight), false);
    alpha->AssignImage(croppedAlpha);
  }
}

void TVXBitmap::Crop(const TRect& Rect, TColor FillColor) {
  Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FillColor);
}

bool TVXBitmap::CropAlpha() {
  const GeometryServices& services = geometryServices();
  if (!services.CalcNonTransparentRect) bitmapGeometryMissingService("CropAlpha", "CalcNonTransparentRect");
  const TRect r = services.CalcNonTransparentRect(this);
  if (r.Right < 0 || r.Bottom < 0) return false;
  Crop(r.Left, r.Top, r.Right, r.Bottom, clNone);
  return true;
}

// ---- region moves ------------------------------------------------------------------------

void TVXBitmap::MoveRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DstX, int32_t DstY,
                           double BackgroundValue, bool FillSource) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const TVXPixelFormat format = GetPixelFormat();
  // Only the part of the region inside the image has pixels to move; the
  // destination follows a corner moved inwards.
  const int64_t left = std::max(x1, 0);
  const int64_t top = std::max(y1, 0);
  const int64_t right = std::min<int64_t>(x2, int64_t{width} - 1);
  const int64_t bottom = std::min<int64_t>(y2, int64_t{height} - 1);
  if (IsEmpty() || format == vxnull || right < left || bottom < top) return;
  const int64_t destX = int64_t{DstX} + (left - x1);
  const int64_t destY = int64_t{DstY} + (top - y1);
  const auto regionWidth = static_cast<int32_t>(right - left + 1);
  const auto regionHeight = static_cast<int32_t>(bottom - top + 1);

  std::unique_ptr<TVXBitmap> region = newScratch(regionWidth, regionHeight, format);
  CopyRectTo(region.get(), static_cast<int32_t>(left), static_cast<int32_t>(top), 0, 0, regionWidth, regionHeight,
             false);
  if (FillSource)
    FillRect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
             static_cast<int32_t>(bottom), BackgroundValue);
  // A destination far outside the image receives nothing.
  if (destX >= width || destY >= height || destX + regionWidth <= 0 || destY + regionHeight <= 0) return;
  region->CopyRectTo(this, 0, 0, static_cast<int32_t>(destX), static_cast<int32_t>(destY), regionWidth, regionHeight,
                     false);
}

// ---- flips and resampling ------------------------------------------------------------------

void TVXBitmap::Flip(TFlipDir Dir) {
  if (Dir != fdHorizontal && Dir != fdVertical) return;
  const GeometryServices& services = geometryServices();
  if (!services.FlipBitmap) bitmapGeometryMissingService("Flip", "FlipBitmap");
  services.FlipBitmap(this, Dir);
  Changed();
}

void TVXBitmap::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType, bool MaintainAspectRatio,
                         bool ShrinkOnly) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  if (IsEmpty() || (NewWidth == width && NewHeight == height)) return;
  const GeometryServices& services = geometryServices();
  if (!services.CalcResampleSize) bitmapGeometryMissingService("Resample", "CalcResampleSize");
  if (!services.ResampleInPlace) bitmapGeometryMissingService("Resample", "ResampleInPlace");
  int32_t targetWidth = NewWidth;
  int32_t targetHeight = NewHeight;
  services.CalcResampleSize(targetWidth, targetHeight, width, height, MaintainAspectRatio);
  if (targetWidth < 1 || targetHeight < 1)
    throw EVXException(Format("Invalid resample size %d x %d", {targetWidth, targetHeight}));
  if (!ShrinkOnly || (width > targetWidth && height > targetHeight))
    services.ResampleInPlace(this, FilterType, targetWidth, targetHeight, OnProgress, this);
  Changed();
}

void TVXBitmap::Resample(double ScaleBy, TResampleFilter FilterType) {
  if (IsEmpty() || ScaleBy == 0) return;
  if (!std::isfinite(ScaleBy) || ScaleBy < 0) throw EVXException("Invalid resample scale");
  const double newWidth = GetWidth() * ScaleBy;
  const double newHeight = GetHeight() * ScaleBy;
  constexpr double limit = std::numeric_limits<int32_t>::max();
  if (newWidth > limit || newHeight > limit) throw EVXException("Invalid resample scale");
  Resample(static_cast<int32_t>(Round(newWidth)), static_cast<int32_t>(Round(newHeight)), FilterType, false, false);
}

// ---- rectangles --------------------------------------------------------------------------------

// Once the bitmap's drawing canvas exists (VXCanvas) the rectangle is drawn
// through it: antialiased, the pen centred on the outline. Before that, solid
// pen and brush are blended straight onto the pixels of vx24RGB, vx32RGB
// (fourth byte kept), vx8g (the colour's grey level) and vx8p (the palette
// entry nearest the blended colour) images, without antialiasing and without
// moving the image to platform-bitmap storage; other formats are left alone.
// As the canvas's Rectangle does, the corners are ordered and the rectangle
// covers X1 .. X2 - 1 by Y1 .. Y2 - 1; the pen lies inside that edge,
// PenWidth pixels wide (at least one), over the brush.
void TVXBitmap::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor PenColor, int32_t PenWidth,
                          int32_t PenTransparency, TColor BrushColor, int32_t BrushTransparency) {
  TVXCanvas* canvas = GetVXCanvas();
  if (canvas == nullptr) return;
  if (PenColor == clNone) {
    canvas->Pen()->SetStyle(psClear);
  } else {
    canvas->Pen()->SetColor(PenColor);
    canvas->Pen()->SetStyle(psSolid);
  }
  canvas->Pen()->SetWidth(static_cast<float>(PenWidth));
  canvas->Pen()->SetTransparency(PenTransparency);
  if (BrushColor == clNone) {
    canvas->Brush()->SetStyle(bsClear);
  } else {
    canvas->Brush()->SetColor(BrushColor);
    canvas->Brush()->SetStyle(bsSolid);
  }
  canvas->Brush()->SetTransparency(BrushTransparency);
  canvas->Rectangle(X1, Y1, X2, Y2);
  canvas->Flush();
  Changed();
}

}  // namespace varnexa
