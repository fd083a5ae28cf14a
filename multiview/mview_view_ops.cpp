// The grid's navigation and view operations: seeking, centring and placing
// a cell, its visibility, the thumbnail-size step of the wheel, one cell's
// refresh; the display-cache operations; the display mode, grid width,
// shown frame (with transitions) and playing; the styles and text columns;
// dragging and copying the selection; the selection helpers.
//
// The thumbnail-size step takes the values 0 .. 10, standing for the
// thumbnail widths 32, 48, 64, 80, 100, 128, 160, 200, 256, 320 and 400
// pixels (the height keeps the thumbnail's proportion; an automatic height
// stays automatic). Reading it answers the step whose width lies nearest to
// the thumbnail width.
//
// Playing shows each frame for its ImageDelayTime (a delay of 0 or less:
// 100 ms) divided by PlaySpeed (0 or less counts as 1), at least 10 ms; the
// delay counts from the start of the frame's transition. OnPlayFrame is
// asked before each frame after the first; a frame it skips is not shown.
// When every frame is skipped, or the last was shown without PlayLoop,
// playing stops.
//
// The styles' settings (AutoAdjustStyle applies spacing, appearance and grid
// width on every style change; SetStyleEx each part by its flag):
//   style        borders (h, v)  gaps (up, bottom, left, right)  cell border  internal border  top font  GridWidth
//   Flat         4, 4            0, 0, 0, -1                     1            no               regular   automatic
//   ACD          8, 8            4, 4, 4, 4                      1            yes              regular   automatic
//   FlatAndWide  4, 4            2, 2, 2, 2                      1            no               bold      automatic
//   Columns      0, 1            1, 1, 1, 1                      0            no               regular   1
//   Filenames    2, 2            1, 1, 1, 1                      0            no               regular   automatic

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/virtual_image_list.h"
#include "foundation/file_routines.h"
#include "multiview/mview_caches.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/graphics.h"
#include "platform/gui/canvas.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "procfront/transition_engine.h"

namespace varnexa {

namespace {

constexpr int32_t kOpsStepWidths[] = {32, 48, 64, 80, 100, 128, 160, 200, 256, 320, 400};
constexpr int32_t kOpsStepCount = int32_t(sizeof(kOpsStepWidths) / sizeof(kOpsStepWidths[0]));
// The delay of a frame that names none, and the shortest timer.
constexpr double kOpsDefaultFrameDelay = 100.0;
constexpr double kOpsShortestFrameDelay = 10.0;
// Widths, sizes and counts are kept within these.
constexpr int32_t kOpsMaxSize = 65536;
constexpr int64_t kOpsMaxCells = int64_t(1) << 20;

bool opsSameTextIgnoringCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  }
  return true;
}

struct OpsStyleSpacing {
  int32_t horiz, vert, upper, bottom, left, right;
};

OpsStyleSpacing opsStyleSpacing(TVXMStyle Style) {
  switch (Style) {
    case vxmsACD: return {8, 8, 4, 4, 4, 4};
    case vxmsFlatAndWide: return {4, 4, 2, 2, 2, 2};
    case vxmsColumns: return {0, 1, 1, 1, 1, 1};
    case vxmsFilenames: return {2, 2, 1, 1, 1, 1};
    case vxmsFlat: break;
  }
  return {4, 4, 0, 0, 0, -1};
}

}  // namespace

// ---- cells ------------------------------------------------------------------------------------

bool TVXCustomMView::cellClientRect(int32_t idx, TRect& Rect) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered || info->Row < 0) return false;
  if (fDisplayMode == mdSingle && idx != fVisibleFrame) return false;
  const TPoint cell = ThumbSizeInfo(itsCell);
  const int32_t left = info->X - fViewX, top = info->Y - fViewY;
  Rect = TRect{left, top, left + cell.X - 1, top + cell.Y - 1};
  return cell.X > 0 && cell.Y > 0;
}

int32_t TVXCustomMView::GetImageVisibility(int32_t idx) {
  TRect r;
  if (!cellClientRect(idx, r)) return 0;
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  if (r.Right < 0 || r.Bottom < 0 || r.Left >= cw || r.Top >= ch) return 0;
  return r.Left >= 0 && r.Top >= 0 && r.Right < cw && r.Bottom < ch ? 2 : 1;
}

void TVXCustomMView::InvalidateImage(int32_t idx) {
  TRect r;
  if (fLockPaintCount > 0 || fDestroying || !HandleAllocated() || !cellClientRect(idx, r)) return;
  const TRect area{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
  InvalidateRect(Handle(), &area, false);
}

void TVXCustomMView::UpdateImage(int32_t idx) {
  ClearImageCache(idx);
  InvalidateImage(idx);
}

// ---- navigation -------------------------------------------------------------------------------

int32_t TVXCustomMView::Seek(TVXIOSeekDestination Destination) {
  const int32_t count = ImageCount();
  auto shown = [&](int32_t i) { return validIndex(i) && !entry(i)->Filtered; };
  auto firstFrom = [&](int32_t from, int32_t step) {
    for (int32_t i = from; i >= 0 && i < count; i += step)
      if (shown(i)) return i;
    return -1;
  };
  const int32_t current = fDisplayMode == mdSingle ? fVisibleFrame : fSelectedImage;
  int32_t target = -1;
  switch (Destination) {
    case vxioSeekFirst: target = firstFrom(0, 1); break;
    case vxioSeekLast: target = firstFrom(count - 1, -1); break;
    case vxioSeekPrior:
      target = current < 0 ? firstFrom(0, 1) : firstFrom(std::min(current, count) - 1, -1);
      // At the first image the selection stays.
      if (target < 0) target = shown(current) ? current : firstFrom(0, 1);
      break;
    case vxioSeekNext:
      target = current < 0 ? firstFrom(0, 1) : firstFrom(current + 1, 1);
      if (target < 0) target = shown(current) ? current : firstFrom(count - 1, -1);
      break;
  }
  if (target < 0) return -1;
  const std::shared_ptr<bool> alive = fAlive;
  if (fDisplayMode == mdSingle) {
    SetVisibleFrame(target);
    if (!*alive) return target;
  }
  if (target != fSelectedImage) {
    SetSelectedImage(target);
    if (!*alive) return target;
  }
  if (fDisplayMode != mdSingle && GetImageVisibility(target) != 2) {
    // Brought into view by the least scroll.
    const TPoint cell = ThumbSizeInfo(itsCell);
    const TVXImageInfo* info = entry(target);
    int32_t vx = fViewX, vy = fViewY;
    if (info->X + cell.X > vx + ClientWidth()) vx = info->X + cell.X - ClientWidth();
    if (info->X < vx) vx = info->X;
    if (info->Y + cell.Y > vy + ClientHeight()) vy = info->Y + cell.Y - ClientHeight();
    if (info->Y < vy) vy = info->Y;
    SetViewXY(vx, vy);
  }
  return target;
}

void TVXCustomMView::DisplayImageAt(int32_t idx, int32_t x, int32_t y) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered) return;
  SetViewXY(int32_t(std::clamp<int64_t>(int64_t(info->X) - x, 0, INT32_MAX)),
            int32_t(std::clamp<int64_t>(int64_t(info->Y) - y, 0, INT32_MAX)));
}

void TVXCustomMView::CenterSelected() {
  const TPoint cell = ThumbSizeInfo(itsCell);
  DisplayImageAt(fSelectedImage, (ClientWidth() - cell.X) / 2, (ClientHeight() - cell.Y) / 2);
}

void TVXCustomMView::CenterFrame() {
  const TPoint cell = ThumbSizeInfo(itsCell);
  DisplayImageAt(fVisibleFrame, (ClientWidth() - cell.X) / 2, (ClientHeight() - cell.Y) / 2);
}

// ---- the thumbnail-size step ---------------------------------------------------------------------

int32_t TVXCustomMView::getThumbSizeStep() {
  const int32_t width = fThumbWidth > 0 ? fThumbWidth : effectiveThumbWidth();
  int32_t best = 0;
  for (int32_t i = 1; i < kOpsStepCount; ++i)
    if (std::abs(kOpsStepWidths[i] - width) < std::abs(kOpsStepWidths[best] - width)) best = i;
  return best;
}

void TVXCustomMView::setThumbSizeStep(int32_t Value) {
  Value = std::clamp(Value, 0, kOpsStepCount - 1);
  const int32_t width = kOpsStepWidths[Value];
  int32_t height = fThumbHeight;
  if (fThumbHeight > 0) {
    const int32_t oldWidth = fThumbWidth > 0 ? fThumbWidth : effectiveThumbWidth();
    if (oldWidth > 0)
      height = int32_t(std::clamp<int64_t>(Round(double(width) * fThumbHeight / oldWidth), 1, kOpsMaxSize));
  }
  if (width == fThumbWidth && height == fThumbHeight) return;
  SetThumbnailSize(width, height, false);
}

// ---- display cache ----------------------------------------------------------------------------

void TVXCustomMView::ClearImageCache(int32_t idx) {
  // The loader reads whether an entry has a cached image under its lock.
  TCriticalSectionLock lock(loaderLock());
  dropDisplayCache(idx);
}

void* TVXCustomMView::FindImageInCache(int32_t idx, const std::string& sFilename) {
  if (!fEnableImageCaching) return nullptr;
  const TVXImageInfo* own = entry(idx);
  if (own != nullptr && own->CacheImage != nullptr) return own->CacheImage;
  if (fImageCacheReusage == vxcrNone || sFilename.empty() || fImageList == nullptr) return nullptr;
  // Strict reuse wants the file as it is now to be the file the other
  // entry's image was made from.
  int64_t size = 0;
  TDateTime created = 0, modified = 0;
  if (fImageCacheReusage == vxcrStrict && !VXGetFileInfo(sFilename, size, created, modified)) return nullptr;
  for (int32_t i = 0; i < fImageList->Count(); ++i) {
    if (i == idx) continue;
    TVXImageInfo* info = entry(i);
    if (info->CacheImage == nullptr) continue;
    if (fImageCacheReusage == vxcrLoose) {
      if (opsSameTextIgnoringCase(info->FileName, sFilename)) return info->CacheImage;
    } else if (info->FileName == sFilename) {
      // The entry's size and dates are read once, when first asked for;
      // after that they are what its image was made from.
      if (info->FileSize == 0 && info->EditDate == 0) readFileInfo(*info);
      if (info->FileSize == size && info->EditDate == modified) return info->CacheImage;
    }
  }
  return nullptr;
}

int32_t TVXCustomMView::VisibleCellCount() {
  const TPoint outer = ThumbSizeInfo(itsOuter);
  if (outer.X <= 0 || outer.Y <= 0) return 1;
  const int64_t cols = (int64_t(std::max(0, ClientWidth())) + outer.X - 1) / outer.X;
  const int64_t rows = (int64_t(std::max(0, ClientHeight())) + outer.Y - 1) / outer.Y;
  return int32_t(std::clamp<int64_t>(cols * rows, 1, kOpsMaxCells));
}

void TVXCustomMView::RaiseImageCacheLimit() {
  if (!fDisplayCache || ImageCacheSize() < 100) return;
  fDisplayCache->MaxImagesInMemory = std::max(fDisplayCache->MaxImagesInMemory, VisibleCellCount());
}

// ---- display mode, grid width, shown frame ------------------------------------------------------

void TVXCustomMView::SetDisplayMode(TVXMDisplayMode Value) {
  if (fShowThumbnailHint) SetHint(std::string());
  if (auto* published = dynamic_cast<TVarnexaMView*>(this); published && published->Playing()) {
    fPlayRecordedMode = Value;
    return;
  }
  if (Value == fDisplayMode) return;
  fDisplayMode = Value;
  UpdateEx(true, false);
}

void TVXCustomMView::SetShowThumbnailHint(bool Value) {
  fShowThumbnailHint = Value;
  // The platform asks for hints only of a control that shows them.
  if (Value) SetShowHint(true);
}

void TVXCustomMView::SetVisibleFrame(int32_t Value) {
  if (!validIndex(Value)) return;
  // A transition still running ends first: it holds the painting locked.
  if (Value != fVisibleFrame && fTransitionEffects && fTransitionEffects->Running()) {
    const std::shared_ptr<bool> alive = fAlive;
    fTransitionEffects->Stop();
    if (!*alive) return;
  }
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  const bool transition = published != nullptr && published->TransitionEffect() != vxttNone &&
                          fDisplayMode == mdSingle && Value != fVisibleFrame && fTransitionEffects &&
                          HandleAllocated() && fLockPaintCount == 0 && !fDestroying && cw > 1 && ch > 1;
  if (!transition) {
    fVisibleFrame = Value;
    if (fDisplayMode == mdSingle) repaintIfUnlocked();
    return;
  }
  TVXTransitionEffects& engine = *fTransitionEffects;
  engine.SetSizes(cw, ch);
  const TRect client{0, 0, cw, ch};
  const std::shared_ptr<bool> alive = fAlive;
  // The pictures are the grid as it shows now and as it will show.
  PaintToCanvas(engine.SourceShot()->Canvas(), client);
  if (!*alive) return;
  fVisibleFrame = Value;
  PaintToCanvas(engine.TargetShot()->Canvas(), client);
  if (!*alive) return;
  engine.SetTransition(published->TransitionEffect());
  engine.SetDuration(std::max(1, published->TransitionDuration()));
  engine.SetBackground(Background());
  engine.Run(true);
}

// ---- playing ------------------------------------------------------------------------------------

void TVarnexaMView::SetPlaying(bool Value) {
  if (Value == fPlaying) return;
  if (!Value) {
    fPlaying = false;
    stopPlayTimer();
    if (fPlayRecordedMode != DisplayMode() && !Destroying()) {
      fDisplayMode = fPlayRecordedMode;
      UpdateEx(true, false);
    }
    return;
  }
  int32_t start = fVisibleFrame;
  if (!validIndex(start) || entry(start)->Filtered) {
    start = -1;
    for (int32_t i = 0; i < ImageCount() && start < 0; ++i)
      if (!entry(i)->Filtered) start = i;
  }
  if (start < 0) return;
  fPlayRecordedMode = DisplayMode();
  fPlaying = true;
  fVisibleFrame = start;
  if (fDisplayMode != mdSingle) {
    fDisplayMode = mdSingle;
    UpdateEx(true, false);
  } else {
    repaintIfUnlocked();
  }
  startPlayTimer();
}

void TVXCustomMView::startPlayTimer() {
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  if (published == nullptr || !published->Playing() || !HandleAllocated() || fDestroying) return;
  double delay = ImageDelayTime(fVisibleFrame);
  if (!(delay > 0) || !std::isfinite(delay)) delay = kOpsDefaultFrameDelay;
  double speed = published->PlaySpeed();
  if (!(speed > 0) || !std::isfinite(speed)) speed = 1.0;
  const double ms = std::clamp(delay / speed, kOpsShortestFrameDelay, double(INT32_MAX));
  fPlayTimerRunning = SetTimer(Handle(), kPlayTimerID, uint32_t(ms)) != 0;
}

void TVXCustomMView::stopPlayTimer() {
  if (fPlayTimerRunning && HandleAllocated()) (void)KillTimer(Handle(), kPlayTimerID);
  fPlayTimerRunning = false;
}

void TVXCustomMView::playNextFrame() {
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  // Each frame's timer runs once; the next frame starts its own.
  stopPlayTimer();
  if (published == nullptr || !published->Playing()) return;
  const std::shared_ptr<bool> alive = fAlive;
  int32_t next = fVisibleFrame;
  for (int32_t tried = 0; tried < ImageCount(); ++tried) {
    ++next;
    if (next >= ImageCount()) {
      if (!published->PlayLoop()) break;
      next = 0;
    }
    if (entry(next)->Filtered) continue;
    bool show = true;
    if (published->OnPlayFrame) {
      const TVXPlayFrameEvent handler = published->OnPlayFrame;
      handler(this, next, show);
      if (!*alive || !published->Playing()) return;
      if (!validIndex(next)) break;
    }
    if (!show) continue;
    SetVisibleFrame(next);
    if (!*alive) return;
    startPlayTimer();
    return;
  }
  published->SetPlaying(false);
}

// ---- styles ----------------------------------------------------------------------------------------

void TVXCustomMView::applyStyleSpacing(TVXMStyle Value) {
  const OpsStyleSpacing s = opsStyleSpacing(Value);
  fHorizBorder = s.horiz;
  fVertBorder = s.vert;
  fUpperGap = s.upper;
  fBottomGap = s.bottom;
  fLeftGap = s.left;
  fRightGap = s.right;
  if (fIconCache) fIconCache->Clear();
}

void TVXCustomMView::applyStyleAppearance(TVXMStyle Value) {
  const bool lined = Value == vxmsColumns || Value == vxmsFilenames;
  fThumbnailsBorderWidth = lined ? 0 : 1;
  fThumbnailsInternalBorder = Value == vxmsACD;
}

void TVXCustomMView::applyStyleFonts(TVXMStyle Value) {
  TFontStyles bold;
  bold.Include(fsBold);
  fTopTextFont->SetStyle(Value == vxmsFlatAndWide ? bold : TFontStyles());
  fBottomTextFont->SetStyle(TFontStyles());
  fInfoTextFont->SetStyle(TFontStyles());
  // The styled fonts are the grid's own now: the parent's font no longer
  // replaces them.
  fParentFont = false;
}

void TVXCustomMView::applyStyleGrid(TVXMStyle Value) {
  fGridWidth = Value == vxmsColumns ? 1 : -1;
  fActualColumns = fGridWidth;
}

void TVXCustomMView::SetStyle(TVXMStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  if (fAutoAdjustStyle) {
    applyStyleSpacing(Value);
    applyStyleAppearance(Value);
    applyStyleGrid(Value);
  }
  UpdateEx(true, false);
}

void TVXCustomMView::SetStyleEx(TVXMStyle aStyle, TVXVarnexaMViewDefaultText TopText,
                                TVXVarnexaMViewDefaultText InfoText, TVXVarnexaMViewDefaultText BottomText,
                                double iThumbZoom, bool bAdjustSpacing, bool bAdjustStyle, bool bAdjustFont,
                                bool bAdjustGrid) {
  LockPaint();
  try {
    fStyle = aStyle;
    fDefaultTopText = TopText;
    fDefaultInfoText = InfoText;
    fDefaultBottomText = BottomText;
    if (iThumbZoom > 0 && std::isfinite(iThumbZoom)) {
      fZoom = std::min(iThumbZoom, 100000.0);
      ResetThumbCache();
    }
    if (bAdjustSpacing) applyStyleSpacing(aStyle);
    if (bAdjustStyle) applyStyleAppearance(aStyle);
    if (bAdjustFont) applyStyleFonts(aStyle);
    if (bAdjustGrid) applyStyleGrid(aStyle);
  } catch (...) {
    (void)NPUnlockPaint();
    throw;
  }
  (void)NPUnlockPaint();
  UpdateEx(true, false);
}

void TVXCustomMView::SetModernStyling(bool bAutoGridWidth, int32_t iThumbWidth, int32_t iThumbHeight,
                                      bool bSoftShadow, bool DarkColors) {
  LockPaint();
  try {
    if (bAutoGridWidth) {
      fGridWidth = -1;
      fActualColumns = -1;
    }
    if (iThumbWidth > 0 && iThumbHeight > 0) SetThumbnailSize(iThumbWidth, iThumbHeight, false);
    fSoftShadow->Enabled = bSoftShadow;
    fThumbnailsBorderCurved = true;
    fThumbnailsBorderWidth = 0;
    fThumbnailsInternalBorder = false;
    // Colours as 0x00BBGGRR.
    const TColor text = DarkColors ? TColor(0xF0F0F0) : clWindowText;
    SetBackground(DarkColors ? TColor(0x1E1E1E) : clWindow);
    fThumbnailsBackground = DarkColors ? TColor(0x2D2D2D) : TColor(0xFFFFFF);
    fThumbnailsBackgroundSelected = DarkColors ? TColor(0x6B4A2E) : TColor(0xFCEADA);
    fThumbnailsBackgroundHover = DarkColors ? TColor(0x3C3C3C) : TColor(0xFFF3E5);
    fThumbnailsBorderColor = DarkColors ? TColor(0x3C3C3C) : TColor(0xE0E0E0);
    fSelectionColor = DarkColors ? TColor(0xD7A05A) : TColor(0xCEA27D);
    fTopTextFont->SetColor(text);
    fBottomTextFont->SetColor(text);
    fInfoTextFont->SetColor(text);
    // As with the styles' fonts: the coloured fonts stay the grid's own.
    fParentFont = false;
  } catch (...) {
    (void)NPUnlockPaint();
    throw;
  }
  (void)NPUnlockPaint();
  UpdateEx(true, false);
}

int32_t TVXCustomMView::GetTextColumnWidths(TVXMTextPos Col) {
  const int32_t stored = Col <= vxmtpInfo ? fTextColumnWidths[Col] : -1;
  if (stored >= 0) return stored;
  const double v = effectiveThumbWidth() * (fZoom * GetDPIZoomFactor() / 100.0);
  return v > 0 ? int32_t(std::min<double>(Trunc(v), kOpsMaxSize)) : 0;
}

void TVXCustomMView::SetTextColumnWidths(TVXMTextPos Col, int32_t Value) {
  if (Col > vxmtpInfo) return;
  // Below 0: automatic (stored as -1).
  Value = Value < 0 ? -1 : std::min(Value, kOpsMaxSize);
  if (Value == fTextColumnWidths[Col]) return;
  fTextColumnWidths[Col] = Value;
  UpdateEx(true, false);
}

// ---- dragging and the selection --------------------------------------------------------------------

void TVXCustomMView::VXBeginDrag(bool Immediate, int32_t Threshold) {
  if (fMultiSelectedImages.empty() && !validIndex(fSelectedImage)) return;
  BeginDrag(Immediate, Threshold);
}

// Ended from code the drag drops nothing.
void TVXCustomMView::VXEndDrag() { EndDrag(false); }

void TVXCustomMView::CopySelection(TVXCustomMView* SourceMView) {
  if (SourceMView == nullptr || SourceMView == this) return;
  const int32_t count = ImageCount();
  std::vector<int32_t> list;
  auto takes = [&](int32_t idx) {
    return idx >= 0 && idx < count && !entry(idx)->Filtered && std::find(list.begin(), list.end(), idx) == list.end();
  };
  for (int32_t idx : SourceMView->fMultiSelectedImages)
    if (takes(idx)) list.push_back(idx);
  // The selected image comes last: the batch's end makes it the selected one.
  const int32_t selected = SourceMView->fSelectedImage;
  if (selected >= 0 && selected < count && !entry(selected)->Filtered) {
    list.erase(std::remove(list.begin(), list.end(), selected), list.end());
    list.push_back(selected);
  }
  // A grid without multiple selection takes the selected image alone.
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  if ((published == nullptr || !published->EnableMultiSelect()) && list.size() > 1)
    list.erase(list.begin(), list.end() - 1);
  const std::shared_ptr<bool> alive = fAlive;
  BeginSelectImages();
  if (!*alive) return;
  for (int32_t idx : list) {
    if (!validIndex(idx) || listedAsSelected(idx)) continue;
    fMultiSelectedImages.push_back(idx);
    DoImageSelect(idx);
    if (!*alive) return;
  }
  fMultiSelectUnsorted = !std::is_sorted(fMultiSelectedImages.begin(), fMultiSelectedImages.end());
  EndSelectImages();
}

void TVXCustomMView::SelectAll() {
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  if (published == nullptr || !published->EnableMultiSelect()) return;
  const std::shared_ptr<bool> alive = fAlive;
  // The selected image stays the selected one: it joins last.
  const int32_t keep = validIndex(fSelectedImage) && !entry(fSelectedImage)->Filtered ? fSelectedImage : -1;
  BeginSelectImages();
  if (!*alive) return;
  for (int32_t i = 0; i < ImageCount(); ++i) {
    if (i == keep || entry(i)->Filtered || listedAsSelected(i)) continue;
    fMultiSelectedImages.push_back(i);
    DoImageSelect(i);
    if (!*alive) return;
  }
  if (validIndex(keep) && !listedAsSelected(keep)) {
    fMultiSelectedImages.push_back(keep);
    DoImageSelect(keep);
    if (!*alive) return;
  }
  fMultiSelectUnsorted = !std::is_sorted(fMultiSelectedImages.begin(), fMultiSelectedImages.end());
  EndSelectImages();
}

void TVXCustomMView::MultiSelectSortList() {
  std::sort(fMultiSelectedImages.begin(), fMultiSelectedImages.end());
  fMultiSelectUnsorted = false;
}

int32_t TVXCustomMView::GetMultiSelectedImages(int32_t index) {
  if (fMultiSelectUnsorted && !fMultiSelectionOptions.Contains(vxmoDontSortMultiSelection)) MultiSelectSortList();
  if (index < 0 || index >= int32_t(fMultiSelectedImages.size())) return -1;
  return fMultiSelectedImages[size_t(index)];
}

std::vector<int32_t> TVXCustomMView::MultiSelectedImagesList() {
  if (fMultiSelectUnsorted && !fMultiSelectionOptions.Contains(vxmoDontSortMultiSelection)) MultiSelectSortList();
  return fMultiSelectedImages;
}

}  // namespace varnexa
