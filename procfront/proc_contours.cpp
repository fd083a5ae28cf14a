// TVarnexaProc's measures of scanned pages: the skew of text lines (a Hough
// transform, then a finer search over turned copies), the orientation of
// the text, and the rectangles of the separate objects of a page. The
// component prepares the working images; the measuring itself is in
// processing/skew_detection.h and processing/contours.h.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "processing/contours.h"
#include "processing/edge_detection.h"
#include "processing/skew_detection.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"
#include "procfront/resample_filter.h"
#include "procfront/rotation.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace {

// A working image of the skew detection may be at most this wide or high.
constexpr int64_t kMaxSkewSide = 32768;
// A fine search of more steps per direction than this is refused.
constexpr double kMaxFineSteps = 3600;
// The Shen-Castan settings the skew detection's edge maps are made with.
constexpr double kSkewEdgeRatio = 0.99;
constexpr double kSkewEdgeSmooth = 0.9;
constexpr int32_t kSkewEdgeWindow = 7;

const TVXPixelFormatSet& skewFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx24RGB};
  return formats;
}

const TVXPixelFormatSet& everyFormat() {
  static const TVXPixelFormatSet formats;
  return formats;
}

TResampleFilter defaultFilter() { return VXGetGlobalSettings()->DefaultResampleFilter; }

// The analysed rectangle (x2, y2 exclusive) of Scope as a bitmap of its
// own when it is not the whole analysis bitmap; nullptr when it is, and
// Empty set when nothing of it lies on the bitmap.
std::unique_ptr<TVXBitmap> croppedArea(detail::AnalysisScope& Scope, bool& Empty) {
  TVXBitmap& image = *Scope.bitmap;
  const int32_t x1 = std::max(Scope.x1, 0), y1 = std::max(Scope.y1, 0);
  const int32_t x2 = std::min(Scope.x2, image.Width()), y2 = std::min(Scope.y2, image.Height());
  Empty = image.IsEmpty() || x1 >= x2 || y1 >= y2;
  if (Empty || (x1 == 0 && y1 == 0 && x2 == image.Width() && y2 == image.Height())) return nullptr;
  return std::make_unique<TVXBitmap>(&image, TRect{x1, y1, x2 - 1, y2 - 1});
}

// The Shen-Castan map of a vx24RGB Source with the skew settings, its edges
// turned into black pixels. The detector frames its map with a set first
// column and last row; as ink those would be a line across the page that
// outvotes every line of text, so the frame is left white.
std::unique_ptr<TVXBitmap> edgeInk(TVXBitmap& Source) {
  auto map = std::make_unique<TVXBitmap>();
  TProgressRec silent;
  VXEdgeDetectShenCastan(&Source, map.get(), kSkewEdgeWindow, kSkewEdgeRatio, kSkewEdgeSmooth, 0, true, silent);
  if (map->PixelFormat() != vx1g || map->IsEmpty()) return map;
  const int32_t width = map->Width(), height = map->Height();
  const int32_t bytes = (width + 7) / 8;
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(map->ScanLine(y));
    if (row == nullptr) continue;
    if (y == height - 1) {
      std::fill(row, row + bytes, uint8_t{0xFF});
      continue;
    }
    for (int32_t b = 0; b < bytes; ++b) row[b] = static_cast<uint8_t>(~row[b]);
    row[0] |= 0x80;
  }
  return map;
}

// A vx24RGB copy of a vx1g image.
std::unique_ptr<TVXBitmap> expandedToRGB(TVXBitmap& Source) {
  auto copy = std::make_unique<TVXBitmap>(&Source);
  if (!copy->SetPixelFormat(vx24RGB)) return nullptr;
  return copy;
}

// Both forms of the object separation; the rectangles are in the analysis
// bitmap's coordinates.
std::optional<std::vector<TRect>> separateObjects(TVarnexaProc& Proc, int32_t Quality, bool MergeCommonAreas,
                                                  bool UseBackground, const TRGB& Begin, const TRGB& End) {
  std::vector<TRect> rects;
  {
    detail::AnalysisScope scope(Proc, everyFormat());
    if (!scope.ready()) return std::nullopt;
    bool empty = false;
    std::unique_ptr<TVXBitmap> area = croppedArea(scope, empty);
    if (!empty) {
      rects = VXSeparateObjects(area ? area.get() : scope.bitmap, Quality, MergeCommonAreas, UseBackground, Begin,
                                End);
      if (area) {
        const int32_t dx = std::max(scope.x1, 0), dy = std::max(scope.y1, 0);
        for (TRect& r : rects) r = TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
      }
    }
  }
  Proc.DoFinishWork();
  return rects;
}

}  // namespace

double TVarnexaProc::SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect) {
  double result = 0;
  {
    detail::AnalysisScope scope(*this, skewFormats());
    if (!scope.ready()) return 0;
    bool empty = false;
    std::unique_ptr<TVXBitmap> area = croppedArea(scope, empty);
    TVXBitmap* image = area ? area.get() : scope.bitmap;
    if (!empty) {
      const int32_t width = image->Width(), height = image->Height();
      const bool oneBit = image->PixelFormat() == vx1g;
      std::unique_ptr<TVXBitmap> work;
      bool refused = false;
      if (ResampleWidth > 0 && ResampleWidth != width) {
        const int64_t newHeight = int64_t{height} * ResampleWidth / width;
        if (ResampleWidth > kMaxSkewSide || newHeight > kMaxSkewSide || newHeight < 1) {
          refused = true;
        } else {
          const auto h = static_cast<int32_t>(newHeight);
          if (oneBit && EdgeDetect) {
            work = std::make_unique<TVXBitmap>(ResampleWidth, h, vx24RGB);
            _Resample1BitEx(image, work.get(), defaultFilter());
          } else if (oneBit) {
            work = std::make_unique<TVXBitmap>(ResampleWidth, h, vx1g);
            _VXBmpStretchEx(image, work.get(), TVXProgressEvent(), nullptr);
          } else {
            work = std::make_unique<TVXBitmap>(ResampleWidth, h, image->PixelFormat());
            _ResampleEx(image, work.get(), nullptr, defaultFilter(), TVXProgressEvent(), nullptr, nullptr);
          }
          if (EdgeDetect) work = edgeInk(*work);
        }
      } else if (!oneBit) {
        // A colour page is always measured on its edges.
        work = edgeInk(*image);
      } else if (EdgeDetect) {
        if (std::unique_ptr<TVXBitmap> rgb = expandedToRGB(*image)) work = edgeInk(*rgb);
        else refused = true;
      }
      if (!refused) result = VXSkewDetectHough(work ? work.get() : image, AngleRange, Precision, OnProgress, this);
    }
  }
  DoFinishWork();
  return result;
}

double TVarnexaProc::SkewDetectionFine(double StartingAngle, double resolution, int32_t range, bool maxQuality) {
  double result = StartingAngle;
  {
    detail::AnalysisScope scope(*this, skewFormats());
    if (!scope.ready()) return StartingAngle;
    bool empty = false;
    std::unique_ptr<TVXBitmap> area = croppedArea(scope, empty);
    TVXBitmap* image = area ? area.get() : scope.bitmap;
    const double limit = range / 2.0;
    if (empty || image->Width() <= 1 || image->Height() <= 1) {
      result = 0;
    } else if (std::isfinite(StartingAngle) && std::isfinite(resolution) && resolution > 0 &&
               limit / resolution <= kMaxFineSteps) {
      std::unique_ptr<TVXBitmap> reduced;
      if (!maxQuality) {
        const int32_t width = image->Width(), height = image->Height();
        const int32_t nw = std::max(width / 8, 256);
        const auto nh = static_cast<int32_t>(std::trunc(static_cast<double>(height) / width * nw));
        reduced = std::make_unique<TVXBitmap>(nw, std::max(nh, 1), vx24RGB);
        if (image->PixelFormat() == vx1g)
          _Resample1BitEx(image, reduced.get(), defaultFilter());
        else
          _ResampleEx(image, reduced.get(), nullptr, defaultFilter(), TVXProgressEvent(), nullptr, nullptr);
      }
      TVXBitmap& source = reduced ? *reduced : *image;
      double bestScore = 0, bestOffset = 0;
      auto evaluate = [&](double Offset) {
        TVXBitmap turned(&source);
        VXRotateFast(&turned, false, nullptr, StartingAngle + Offset, TRGB{0, 0, 0}, TVXProgressEvent());
        const double score = VXRowProfileSharpness(&turned);
        if (score > bestScore) {
          bestScore = score;
          bestOffset = Offset;
        }
      };
      for (int32_t k = 0;; ++k) {
        const double a = -k * resolution;
        if (!(std::fabs(a) < limit)) break;
        evaluate(a);
        if (OnProgress) OnProgress(this, static_cast<int32_t>(std::trunc(std::fabs(a) / range * 100)));
      }
      for (int32_t k = 1;; ++k) {
        const double a = k * resolution;
        if (!(std::fabs(a) < limit)) break;
        evaluate(a);
        if (OnProgress) OnProgress(this, static_cast<int32_t>(std::trunc((std::fabs(a) + limit) / range * 100)));
      }
      result = StartingAngle + bestOffset;
    }
  }
  DoFinishWork();
  return result;
}

int32_t TVarnexaProc::CalcOrientation() {
  if (!detail::prepareAnalysedImage(*this, everyFormat())) return 0;
  const int32_t result = VXCalcOrientation(fWorkingBitmap, OnProgress, this);
  DoFinishWork();
  return result;
}

std::optional<std::vector<TRect>> TVarnexaProc::SeparateObjects(int32_t Quality, bool MergeCommonAreas) {
  return separateObjects(*this, Quality, MergeCommonAreas, false, TRGB{}, TRGB{});
}

std::optional<std::vector<TRect>> TVarnexaProc::SeparateObjects(int32_t Quality, bool MergeCommonAreas,
                                                                const TRGB& BackgroundColorBegin,
                                                                const TRGB& BackgroundColorEnd) {
  return separateObjects(*this, Quality, MergeCommonAreas, true, BackgroundColorBegin, BackgroundColorEnd);
}

}  // namespace varnexa
