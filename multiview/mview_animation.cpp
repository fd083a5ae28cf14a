// The animation base: the per-image moves, their timing and easing, the
// projection and drawing of one image, the border and the hit tests.

#include "multiview/mview_animation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/definitions.h"
#include "foundation/polygon_geometry.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "processing/projection.h"
#include "procfront/resample_front.h"

namespace varnexa {

namespace {

// start + (end - start) x e, cut toward zero; the arithmetic is done in
// double so that far-apart values cannot overflow.
int32_t vanLerpTrunc(int32_t start, int32_t end, double e) noexcept {
  // Cutting toward zero works the same on both sides of 0: from 10 to 15 at e = 0.5 gives 12.5 and
  // so 12, from 0 to -5 gives -2.5 and so -2.
  const double v = start + (static_cast<double>(end) - start) * e;
  const int64_t t = Trunc(v);
  return static_cast<int32_t>(
      std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The host gets its image back however the drawing ends.
class VanImageLoan {
public:
  // Release and Image are held by reference, so both must outlive the loan.
  VanImageLoan(const TVXAnimationReleaseImageEvent& Release, TObject* Sender, int32_t Index, TVXBitmap*& Image)
      : fRelease(Release), fSender(Sender), fIndex(Index), fImage(Image) {}
  ~VanImageLoan() {
    if (fRelease) fRelease(fSender, fIndex, fImage);
  }
  // A copy would hand the same image back twice.
  VanImageLoan(const VanImageLoan&) = delete;
  VanImageLoan& operator=(const VanImageLoan&) = delete;

private:
  const TVXAnimationReleaseImageEvent& fRelease;
  TObject* fSender;
  int32_t fIndex;
  TVXBitmap*& fImage;
};

}  // namespace

TVXAnimation::TVXAnimation()
    : m_borderPen(std::make_unique<TPen>()),
      m_canvasCriticalSection(std::make_unique<TCriticalSection>()),
      fFont(std::make_unique<TFont>()) {
  m_borderPen->SetStyle(psSolid);
  m_borderPen->SetMode(pmCopy);
  m_borderPen->SetColor(clWhite);
  m_borderPen->SetWidth(2);
  fFont->SetCharset(DEFAULT_CHARSET);
  fFont->SetColor(clWhite);
  fFont->SetHeight(18);
  fFont->SetName("Arial");
  fFont->SetStyle(TFontStyles{fsBold});
}

TVXAnimation::~TVXAnimation() = default;

void TVXAnimation::SetupEvents(TVXAnimationGetImageEvent getImage, TVXAnimationReleaseImageEvent releaseImage,
                               TVXAnimationGetImageInfoEvent getImageInfo) {
  m_getImage = std::move(getImage);
  m_releaseImage = std::move(releaseImage);
  m_getImageInfo = std::move(getImageInfo);
  // The start times must be set first, because UpdateImageTimes derives each end time from them.
  ResetImages(0, ImageCount() - 1);
  UpdateImageTimes();
}

// ---- the images ---------------------------------------------------------------------

void TVXAnimation::SetImageCount(int32_t n) {
  m_images.clear();
  n = std::max(n, 0);
  m_images.reserve(static_cast<size_t>(n));
  // Each record has its own heap block, so inserting or deleting other images moves only the
  // pointers. An address got from Images() holds until that record is deleted or the count is set
  // anew.
  for (int32_t i = 0; i < n; ++i) m_images.push_back(std::make_unique<TVXAnimationImageInfo>());
  m_currentImage = 0;
  ResetImages(0, n - 1);
  UpdateImageTimes();
}

TVXAnimationImageInfo* TVXAnimation::Images(int32_t idx) const noexcept {
  if (idx < 0 || idx >= ImageCount()) return nullptr;
  return m_images[static_cast<size_t>(idx)].get();
}

void TVXAnimation::InsertImage(int32_t imageIndex) {
  // An index past the end appends: with 3 images, 9 becomes 3.
  imageIndex = std::clamp(imageIndex, 0, ImageCount());
  m_images.insert(m_images.begin() + imageIndex, std::make_unique<TVXAnimationImageInfo>());
  m_currentImage = imageIndex;
  ResetImages(imageIndex, imageIndex);
  RestartAnimation();
}

void TVXAnimation::DeleteImage(int32_t imageIndex) {
  if (imageIndex < 0 || imageIndex >= ImageCount()) return;
  m_images.erase(m_images.begin() + imageIndex);
  // Deleting the only image leaves -1 here, for which Images() answers null.
  m_currentImage = std::min(m_currentImage, ImageCount() - 1);
  RestartAnimation();
}

// ---- properties ---------------------------------------------------------------------

void TVXAnimation::SetCurrentImage(int32_t v) {
  if (v == m_currentImage) return;
  // The lower bound is applied first, so an empty list gives -1, as DeleteImage does.
  m_currentImage = std::min(std::max(0, v), ImageCount() - 1);
  RestartAnimation();
}

void TVXAnimation::SetViewWidth(int32_t v) {
  // Zero and negative sizes are ignored and the former one stays. A real change restarts the move
  // from where the images were last placed.
  if (v == m_viewWidth || v <= 0) return;
  m_viewWidth = v;
  RestartAnimation();
}

void TVXAnimation::SetViewHeight(int32_t v) {
  if (v == m_viewHeight || v <= 0) return;
  m_viewHeight = v;
  RestartAnimation();
}

void TVXAnimation::SetDepth(int32_t v) {
  if (v == m_depth || v <= 0) return;
  m_depth = v;
  RestartAnimation();
}

void TVXAnimation::SetShowBorder(bool v) {
  if (v == m_showBorder) return;
  m_showBorder = v;
  // The border does not affect where images stand, so a repaint is enough and the move goes on
  // undisturbed. The shadow, scrollbar and text setters follow the same rule.
  m_needRefresh = true;
}

void TVXAnimation::SetShadowAlphaMin(int32_t v) {
  if (v == m_shadowAlphaMin) return;
  m_shadowAlphaMin = v;
  m_needRefresh = true;
}

void TVXAnimation::SetShadowAlphaMax(int32_t v) {
  if (v == m_shadowAlphaMax) return;
  m_shadowAlphaMax = v;
  m_needRefresh = true;
}

void TVXAnimation::SetShowScrollbar(bool v) {
  if (v == m_showScrollbar) return;
  m_showScrollbar = v;
  m_needRefresh = true;
}

void TVXAnimation::SetShowText(bool v) {
  if (v == m_showText) return;
  m_showText = v;
  m_needRefresh = true;
}

void TVXAnimation::SetFont(TFont* f) {
  // The contents are copied and the caller keeps its font. Null or the animation's own font copies
  // nothing but still asks for a repaint.
  if (f != nullptr && f != fFont.get()) fFont->Assign(f);
  m_needRefresh = true;
}

// ---- moves --------------------------------------------------------------------------

uint32_t TVXAnimation::tickCount() const { return GetTickCount(); }

double TVXAnimation::easedProgress(double t) noexcept {
  // The cubic Bezier curve with control values 0, 0.1, 1, 1: a slow start
  // and a smooth arrival; exactly 1 at t = 1.
  const double u = 1.0 - t;
  // Halfway in time, t = 0.5, gives 0.375 + 0.125 + 0.0375 = 0.5375.
  return 3.0 * t * t * u + t * t * t + 0.3 * t * u * u;
}

// Both bounds are inclusive and clipped to the list; an empty list arrives as 0 to -1 and the loop
// does not run. End times are left alone, so UpdateImageTimes has to follow.
void TVXAnimation::ResetImages(int32_t first, int32_t last) {
  const uint32_t now = tickCount();
  first = std::max(first, 0);
  last = std::min(last, ImageCount() - 1);
  for (int32_t i = first; i <= last; ++i) {
    TVXAnimationImageInfo& r = *m_images[static_cast<size_t>(i)];
    r.startTime = now;
    r.startAlpha = 255;
    r.startAngleX = 0;
    r.startAngleY = 0;
    r.startCenterX = 0;
    r.startCenterY = 0;
    r.startWidth = 0;
    r.startHeight = 0;
  }
  m_needRefresh = true;
}

void TVXAnimation::StartImagesFromLast() {
  // One reading of the clock for all images keeps them in step.
  const uint32_t now = tickCount();
  for (const auto& p : m_images) {
    TVXAnimationImageInfo& r = *p;
    r.startTime = now;
    // The last values are those DrawImage stored most recently, so a move interrupted halfway
    // continues from there without a jump.
    r.startAlpha = r.lastAlpha;
    r.startAngleX = r.lastAngleX;
    r.startAngleY = r.lastAngleY;
    r.startCenterX = r.lastCenterX;
    r.startCenterY = r.lastCenterY;
    r.startWidth = r.lastWidth;
    r.startHeight = r.lastHeight;
  }
  m_needRefresh = true;
}

// Example of a wrap: a start of 4294967290 with a duration of 500 ends at 494, and 494 -
// 4294967290 in unsigned 32-bit arithmetic is 500 again.
void TVXAnimation::UpdateImageTimes() {
  // Tick counts wrap, and so does the end time with them.
  for (const auto& p : m_images) p->endTime = p->startTime + m_animDuration;
  m_needRefresh = true;
}

void TVXAnimation::RestartAnimation() {
  StartImagesFromLast();
  UpdateImageTimes();
}

bool TVXAnimation::IsQuadVisible(const TVXQuadCoords& quad) const {
  const auto inside = [this](int32_t x, int32_t y) {
    return x >= 0 && x < m_viewWidth && y >= 0 && y < m_viewHeight;
  };
  return inside(quad.x0, quad.y0) || inside(quad.x1, quad.y1) || inside(quad.x2, quad.y2) ||
         inside(quad.x3, quad.y3);
}

// Answers whether the image is still on its way, not whether anything was drawn. A null dest only
// advances the move and the stored coordinates.
bool TVXAnimation::DrawImage(TVXBitmap* dest, int32_t idx) {
  TVXAnimationImageInfo* info = Images(idx);
  if (info == nullptr) return false;
  TVXAnimationImageInfo& r = *info;

  // Differences of tick counts are taken unsigned, so a wrap of the counter
  // does no harm.
  double t = 1.0;
  const uint32_t span = r.endTime - r.startTime;
  // A zero span would divide by zero; t stays 1 and the image is at its end values at once.
  if (span != 0) {
    const uint32_t elapsed = tickCount() - r.startTime;
    t = std::clamp(static_cast<double>(elapsed) / static_cast<double>(span), 0.0, 1.0);
  }
  // With a span of 400 and 100 elapsed, t = 0.25 and e is about 0.198, so a width going from 0 to
  // 200 is now 39.
  const double e = easedProgress(t);
  // Copying the end values makes the interpolation below exact. For the angles, start + (end -
  // start) can miss the end by a rounding error, and since they are compared with ==, the image
  // could then count as moving for good.
  if (e >= 1.0) {
    // Arrived: the image rests at its end values until they change.
    r.startAlpha = r.endAlpha;
    r.startAngleX = r.endAngleX;
    r.startAngleY = r.endAngleY;
    r.startCenterX = r.endCenterX;
    r.startCenterY = r.endCenterY;
    r.startWidth = r.endWidth;
    r.startHeight = r.endHeight;
  }
  const int32_t alpha = vanLerpTrunc(r.startAlpha, r.endAlpha, e);
  const int32_t centerX = vanLerpTrunc(r.startCenterX, r.endCenterX, e);
  const int32_t centerY = vanLerpTrunc(r.startCenterY, r.endCenterY, e);
  const int32_t width = vanLerpTrunc(r.startWidth, r.endWidth, e);
  const int32_t height = vanLerpTrunc(r.startHeight, r.endHeight, e);
  const double angleX = r.startAngleX + (r.endAngleX - r.startAngleX) * e;
  const double angleY = r.startAngleY + (r.endAngleY - r.startAngleY) * e;
  // Judged by the truncated values, not by time: a width going from 101 to 100 already reads 100
  // soon after the start and no longer counts as moving.
  const bool moving = !(alpha == r.endAlpha && centerX == r.endCenterX && centerY == r.endCenterY &&
                        width == r.endWidth && height == r.endHeight && angleX == r.endAngleX &&
                        angleY == r.endAngleY);
  // Stored before any early return, so images outside the view keep advancing too and a restart
  // picks them up at the right place.
  r.lastAlpha = alpha;
  r.lastCenterX = centerX;
  r.lastCenterY = centerY;
  r.lastWidth = width;
  r.lastHeight = height;
  r.lastAngleX = angleX;
  r.lastAngleY = angleY;

  // This call has no bitmaps and serves to bring lastCoords up to date, which the visibility test
  // below and FindImageAt read. At zero width or height the former coordinates stay.
  if (width != 0 && height != 0) {
    VXDrawRotated3D(nullptr, nullptr, centerX, centerY, width, height, 0, 0, m_depth, angleX, angleY,
                    m_shadowAlphaMin, m_shadowAlphaMax, r.lastCoords, 0, true, alpha);
  }
  // Tested before the host is asked for the image, so hidden ones are never requested.
  if (dest == nullptr || width <= 0 || height <= 0 || !IsQuadVisible(r.lastCoords)) return moving;

  if (!m_getImage) throw EVXException("GetImageEvent not assigned");
  // The handler may change the list and free the record: what the drawing
  // needs is taken now.
  TVXQuadCoords quad = r.lastCoords;
  TVXBitmap* image = nullptr;
  std::string text;
  m_getImage(this, idx, image, text);
  // No loan exists yet, so a null image is not passed to the release handler.
  if (image == nullptr) return moving;
  {
    // The block ends the loan before the border is drawn; the border needs only the corners, not
    // the image.
    const VanImageLoan loan(m_releaseImage, this, idx, image);
    if (!image->IsEmpty()) {
      // Scaling and conversion work on this temporary, so the host's image keeps its size and
      // pixel format.
      TVXBitmap temp;
      (void)temp.SetLocation(vxMemory);
      if (temp.Allocate(width, height, image->PixelFormat())) {
        // Frames in motion and the resting frame have separate filters, so the two can differ in
        // speed and quality.
        VXResampleInto(image, &temp, moving ? m_FramesZoomFilter : m_lastFrameZoomFilter, {}, nullptr);
        if (temp.PixelFormat() != vx24RGB) (void)temp.SetPixelFormat(vx24RGB);
        VXDrawRotated3D(&temp, dest, centerX, centerY, width, height, 0, 0, m_depth, angleX, angleY,
                        m_shadowAlphaMin, m_shadowAlphaMax, quad, 1, true, alpha);
      }
    }
  }
  // Also reached when the image was empty or the temporary could not be allocated; quad then still
  // holds the corners copied from lastCoords.
  if (m_showBorder) drawBorder(dest, quad);
  return moving;
}

void TVXAnimation::drawBorder(TVXBitmap* dest, const TVXQuadCoords& quad) {
  // Held until the function returns, so fetching the canvas and drawing on it are one step for
  // other holders of this lock.
  TCriticalSectionLock lock(*m_canvasCriticalSection);
  TCanvas* canvas = dest->GetCanvas();
  if (canvas == nullptr) return;
  TVXCanvas vx(canvas, true, true);
  TVXPen* pen = vx.Pen();
  pen->SetStyle(m_borderPen->Style());
  pen->SetMode(m_borderPen->Mode());
  pen->SetColor(m_borderPen->Color());
  pen->SetWidth(static_cast<float>(m_borderPen->Width()));
  vx.Brush()->SetStyle(bsClear);
  // A polyline does not close itself, so the first corner is repeated as the fifth point.
  vx.Polyline({TPoint{quad.x0, quad.y0}, TPoint{quad.x1, quad.y1}, TPoint{quad.x2, quad.y2},
               TPoint{quad.x3, quad.y3}, TPoint{quad.x0, quad.y0}});
}

// ---- hit tests ----------------------------------------------------------------------

int32_t TVXAnimation::FindImageAt(int32_t X, int32_t Y) const {
  const auto contains = [&](int32_t i) {
    const TVXAnimationImageInfo* r = Images(i);
    // Covers a current image of -1 or one past the end, so the search needs no check of its own.
    if (r == nullptr) return false;
    // These are the corners of the latest DrawImage, so a hit is judged by where the image was
    // last placed, not by where it is heading.
    const TVXQuadCoords& q = r->lastCoords;
    const std::array<TPoint, 4> polygon{TPoint{q.x0, q.y0}, TPoint{q.x1, q.y1}, TPoint{q.x2, q.y2},
                                        TPoint{q.x3, q.y3}};
    return VXPointInPolygon(X, Y, polygon);
  };
  // Where quadrilaterals overlap, the current image wins, then the nearest
  // one below it.
  if (contains(m_currentImage)) return m_currentImage;
  // With 5 images and image 2 current, the order of tests is 2, 1, 0, 3, 4.
  for (int32_t i = std::min(m_currentImage, ImageCount()) - 1; i >= 0; --i)
    if (contains(i)) return i;
  for (int32_t i = std::max(m_currentImage + 1, 0); i < ImageCount(); ++i)
    if (contains(i)) return i;
  return -1;
}

namespace {
bool vanInsideRect(const TVXRectangle& r, int32_t X, int32_t Y) noexcept {
  // All four edges count as inside: x = 10 with width 100 accepts 10 to 110. The sums are 64-bit
  // so that a large x plus width cannot overflow.
  return X >= r.x && int64_t{X} <= int64_t{r.x} + r.width && Y >= r.y && int64_t{Y} <= int64_t{r.y} + r.height;
}
}  // namespace

bool TVXAnimation::IsInsideScrollbar(int32_t X, int32_t Y) const noexcept {
  return vanInsideRect(m_lastScrollbarBoundRect, X, Y);
}

bool TVXAnimation::IsInsideScrollbarSlider(int32_t X, int32_t Y) const noexcept {
  return vanInsideRect(m_lastScrollbarSlideRect, X, Y);
}

void TVXAnimation::MoveScrollbarSliderTo(int32_t X) {
  const int32_t count = ImageCount();
  // Both values end up as divisors below, so an empty list or a bar without width leaves the
  // current image as it is.
  if (count == 0 || m_lastScrollbarBoundRect.width == 0) return;
  // Half the slider's width is taken off so that X means its centre. With a bar at 100, 400 wide,
  // 8 images and a slider 50 wide, X = 275 gives (275 - 100 - 25) / 50 = 3.
  const double perImage = static_cast<double>(m_lastScrollbarBoundRect.width) / count;
  const double pos =
      (static_cast<double>(X) - m_lastScrollbarBoundRect.x - m_lastScrollbarSlideRect.width / 2.0) / perImage;
  const int64_t v = Round(pos);
  // This clamp only makes the narrowing to 32 bits well defined; SetCurrentImage then limits the
  // index to the list and restarts the move if it changed.
  SetCurrentImage(static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

}  // namespace varnexa
