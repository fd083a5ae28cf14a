#pragma once
// The base of animated presentations of a thumbnail grid's images.
//
// Every image is a rectangle turned in 3-D and seen in perspective, drawn
// into the quadrilateral the projection gives (processing/projection.h).
// Each image keeps a record of where it started its current move, where the
// move leads and where it was drawn last; DrawImage advances one image along
// an eased curve over AnimDuration milliseconds and draws it. A change of
// layout (a new current image, an inserted or deleted image, a new view
// size) restarts every move from where the images were drawn last, so a
// move under way glides on instead of jumping.
//
// Where each image is meant to be (the end values), the order of drawing,
// the scroll bar and the captions are a descendant's business: Display is
// abstract. The host supplies the images through the three events.
//
// Times come from the millisecond tick counter; a descendant may answer
// tickCount() from another clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TCriticalSection;
class TFont;
class TPen;
class TVXBitmap;

// One image's move: "start" holds the values at the beginning of the move,
// "end" those it leads to, "last" those drawn last. A new record is all
// zeros. Times are tick counts in milliseconds; alpha is 0..255; angles are
// degrees about the horizontal (X) and vertical (Y) axes; centres are view
// pixels; width and height are the size of the unturned image.
class VARNEXA_API TVXAnimationImageInfo {
public:
  uint32_t startTime = 0;
  uint32_t endTime = 0;
  int32_t startAlpha = 0, endAlpha = 0, lastAlpha = 0;
  double startAngleX = 0, endAngleX = 0, lastAngleX = 0;
  double startAngleY = 0, endAngleY = 0, lastAngleY = 0;
  int32_t startCenterX = 0, endCenterX = 0, lastCenterX = 0;
  int32_t startCenterY = 0, endCenterY = 0, lastCenterY = 0;
  int32_t startWidth = 0, endWidth = 0, lastWidth = 0;
  int32_t startHeight = 0, endHeight = 0, lastHeight = 0;
  // Where the image was projected last: corner 0 its top-left, 1 top-right,
  // 2 bottom-right, 3 bottom-left.
  TVXQuadCoords lastCoords;
};

// Asks the host for an image's size and caption; isVisible tells whether
// the image will be shown. For descendants: the base never fires it.
using TVXAnimationGetImageInfoEvent = std::function<void(TObject* Sender, int32_t imageIndex, bool isVisible,
                                                         int32_t& imageWidth, int32_t& imageHeight,
                                                         std::string& text)>;
// Supplies the bitmap of an image (nullptr: none) and a caption, which the
// base ignores. The bitmap stays the host's; it comes back through the
// release event.
using TVXAnimationGetImageEvent =
    std::function<void(TObject* Sender, int32_t imageIndex, TVXBitmap*& image, std::string& text)>;
using TVXAnimationReleaseImageEvent = std::function<void(TObject* Sender, int32_t imageIndex, TVXBitmap*& image)>;

class VARNEXA_API TVXAnimation : public TObject {
public:
  TVXAnimation();
  ~TVXAnimation() override;
  TVXAnimation(const TVXAnimation&) = delete;
  TVXAnimation& operator=(const TVXAnimation&) = delete;

  // Stores the three events, then starts every image from the origin.
  void SetupEvents(TVXAnimationGetImageEvent getImage, TVXAnimationReleaseImageEvent releaseImage,
                   TVXAnimationGetImageInfoEvent getImageInfo);

  // ---- the images ----
  int32_t ImageCount() const noexcept { return static_cast<int32_t>(m_images.size()); }
  // n new records (a negative n counts as 0), CurrentImage 0 whatever n is,
  // and every image starts from the origin.
  void SetImageCount(int32_t n);
  // The record of image idx; nullptr outside the list.
  TVXAnimationImageInfo* Images(int32_t idx) const noexcept;
  // A new record at imageIndex (held to 0..ImageCount), which becomes
  // current and grows from the origin while the others glide on.
  void InsertImage(int32_t imageIndex);
  // Drops the record of imageIndex; an index outside the list does nothing.
  void DeleteImage(int32_t imageIndex);

  // ---- properties ----
  int32_t CurrentImage() const noexcept { return m_currentImage; }
  // A new value is held to 0..ImageCount - 1 (-1 without images) and
  // restarts the animation.
  void SetCurrentImage(int32_t v);
  int32_t ViewWidth() const noexcept { return m_viewWidth; }
  int32_t ViewHeight() const noexcept { return m_viewHeight; }
  int32_t Depth() const noexcept { return m_depth; }
  // A new value above 0 restarts the animation; others are ignored.
  void SetViewWidth(int32_t v);
  void SetViewHeight(int32_t v);
  void SetDepth(int32_t v);
  uint32_t AnimDuration() const noexcept { return m_animDuration; }
  void SetAnimDuration(uint32_t v) noexcept { m_animDuration = v; }
  bool NeedRefresh() const noexcept { return m_needRefresh; }
  void SetNeedRefresh(bool v) noexcept { m_needRefresh = v; }
  // These set NeedRefresh when they change.
  bool ShowBorder() const noexcept { return m_showBorder; }
  void SetShowBorder(bool v);
  int32_t ShadowAlphaMin() const noexcept { return m_shadowAlphaMin; }
  void SetShadowAlphaMin(int32_t v);
  int32_t ShadowAlphaMax() const noexcept { return m_shadowAlphaMax; }
  void SetShadowAlphaMax(int32_t v);
  bool ShowScrollbar() const noexcept { return m_showScrollbar; }
  void SetShowScrollbar(bool v);
  bool ShowText() const noexcept { return m_showText; }
  void SetShowText(bool v);
  // The pen of the border: solid, pmCopy, white, 2 pixels.
  TPen* BorderPen() const noexcept { return m_borderPen.get(); }
  // Arial, bold, height 18, white. Setting copies the attributes of f
  // (nullptr copies nothing) and sets NeedRefresh.
  TFont* Font() const noexcept { return fFont.get(); }
  void SetFont(TFont* f);
  TResampleFilter LastFrameZoomFilter() const noexcept { return m_lastFrameZoomFilter; }
  void SetLastFrameZoomFilter(TResampleFilter v) noexcept { m_lastFrameZoomFilter = v; }
  TResampleFilter FramesZoomFilter() const noexcept { return m_FramesZoomFilter; }
  void SetFramesZoomFilter(TResampleFilter v) noexcept { m_FramesZoomFilter = v; }

  // ---- moves ----
  // StartImagesFromLast, then UpdateImageTimes: every image moves anew from
  // where it was drawn last, for a whole AnimDuration.
  void RestartAnimation();

  // ---- hit tests ----
  // The image whose last quadrilateral holds the point (even-odd rule):
  // the current image first, then those below it downward, then those
  // above it upward; -1 for none.
  int32_t FindImageAt(int32_t X, int32_t Y) const;
  // Inside the scroll bar's (slider's) last rectangle, all four edges
  // included (x..x + width, y..y + height).
  bool IsInsideScrollbar(int32_t X, int32_t Y) const noexcept;
  bool IsInsideScrollbarSlider(int32_t X, int32_t Y) const noexcept;
  // Makes the image under slider position X current; nothing without
  // images or with a bar of zero width.
  void MoveScrollbarSliderTo(int32_t X);

  // ---- the overridable steps ----
  // Whether a corner of quad lies in 0..ViewWidth - 1 x 0..ViewHeight - 1.
  virtual bool IsQuadVisible(const TVXQuadCoords& quad) const;
  // Images first..last (held to the list) start from a point at the
  // view's top-left corner, fully opaque; sets NeedRefresh.
  virtual void ResetImages(int32_t first, int32_t last);
  // Every image starts now from its last values; sets NeedRefresh.
  virtual void StartImagesFromLast();
  // Every image's move ends AnimDuration after it started; sets NeedRefresh.
  virtual void UpdateImageTimes();
  // Advances image idx to the current time and draws it into dest (when
  // its quadrilateral is in view and it has a size), with the border when
  // ShowBorder. True while the image is still on its way. Raises
  // EVXException "GetImageEvent not assigned" when it must ask for the
  // image and no handler is set. An index outside the list does nothing
  // (false).
  virtual bool DrawImage(TVXBitmap* dest, int32_t idx);
  // Assigns the end values, draws the images, the scroll bar and the
  // captions into dest: the descendant's.
  virtual void Display(TVXBitmap* dest) = 0;

protected:
  // The millisecond tick count that moves are timed by.
  virtual uint32_t tickCount() const;
  // The eased progress of a move at linear progress t (0..1).
  static double easedProgress(double t) noexcept;

  TVXAnimationGetImageInfoEvent m_getImageInfo;
  TVXAnimationGetImageEvent m_getImage;
  TVXAnimationReleaseImageEvent m_releaseImage;
  std::vector<std::unique_ptr<TVXAnimationImageInfo>> m_images;
  int32_t m_currentImage = 0;
  int32_t m_viewWidth = 0;
  int32_t m_viewHeight = 0;
  uint32_t m_animDuration = 800;
  int32_t m_depth = 500;
  bool m_needRefresh = false;
  bool m_showBorder = false;
  std::unique_ptr<TPen> m_borderPen;
  int32_t m_shadowAlphaMin = 0;
  int32_t m_shadowAlphaMax = 40;
  // Written by the descendant where it paints its scroll bar.
  TVXRectangle m_lastScrollbarSlideRect;
  TVXRectangle m_lastScrollbarBoundRect;
  bool m_showScrollbar = true;
  bool m_showText = true;
  TResampleFilter m_lastFrameZoomFilter = rfFastLinear;
  TResampleFilter m_FramesZoomFilter = rfNone;
  std::unique_ptr<TCriticalSection> m_canvasCriticalSection;
  std::unique_ptr<TFont> fFont;

private:
  void drawBorder(TVXBitmap* dest, const TVXQuadCoords& quad);
};

}  // namespace varnexa
