// Whole-list editing of the stand-alone container, built on the container's
// public operations so that entries, parameter sets and notification stay
// in step.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <unordered_map>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/dir_content.h"
#include "foundation/file_routines.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "mio/multi_params.h"
#include "mio/update_lock_p.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "procfront/proc_component.h"
#include "procfront/transition_engine.h"

namespace varnexa {

namespace {

std::string lowerText(std::string s) {
  // std::tolower is undefined for negative values other than EOF, so where char is signed a byte
  // above 127 has to pass through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

TVXMultiBitmap::TVXMultiBitmap(int32_t ImageWidth, int32_t ImageHeight, int32_t PageCount,
                               TVXPixelFormat ImagePixelFormat) {
  // A PageCount of zero or less runs no pass and leaves the list empty.
  for (int32_t i = 0; i < PageCount; ++i) AppendImage(ImageWidth, ImageHeight, ImagePixelFormat);
  // Comes last, so that the pages just appended do not count as edits of a new container.
  SetModified(false);
}

// A null MBitmap is accepted: Assign returns at once and the container starts empty.
TVXMultiBitmap::TVXMultiBitmap(TVXCustomMultiBitmap* MBitmap) {
  Assign(MBitmap, true);
  SetModified(false);
}

// ---- copying in -----------------------------------------------------------------------------

void TVXMultiBitmap::Assign(TObject* Source, bool CopyParams) {
  if (!Source || Source == this) return;
  // The destructor puts the caller's ParamsEnabled setting back on each way out, including an
  // exception from one of the appends below. Without it a failed copy would leave the container
  // with the value of CopyParams.
  struct ParamsRestore {
    TVXCustomMultiBitmap& owner;
    bool saved;
    ~ParamsRestore() { owner.SetParamsEnabled(saved); }
  } restore{*this, ParamsEnabled()};
  SetParamsEnabled(CopyParams);
  // The source kinds are tried in turn, and a branch clears the list only after its cast has
  // matched. An unrecognized source therefore raises with the present images still in place.
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(Source)) {
    Clear();
    AppendImage(bitmap);
  } else if (auto* platform = dynamic_cast<TBitmap*>(Source)) {
    Clear();
    AppendImage(platform);
  } else if (auto* multi = dynamic_cast<TVXCustomMultiBitmap*>(Source)) {
    Clear();
    AppendImage(multi);
  } else if (auto* view = dynamic_cast<IVXMultiImageView*>(Source)) {
    // The view's images are those of its own container.
    TVXCustomMultiBitmap* images = view->VXMBitmap();
    // When the view shows this very container, Clear would destroy the images that are about to be
    // copied.
    if (images == this) return;
    Clear();
    if (images != nullptr) AppendImage(images);
  } else if (auto* images = dynamic_cast<TCustomImageList*>(Source)) {
    // The platform image list hands out its images but not their masks, so
    // the images come without alpha.
    Clear();
    for (int32_t i = 0; i < images->Count(); ++i) {
      TBitmap image;
      // An image the list does not hand out is skipped without a placeholder, so later ones move
      // up: if number 1 of 0, 1 and 2 fails, number 2 becomes page 1.
      if (images->GetBitmap(i, &image)) AppendImage(&image);
    }
  } else {
    throw EVXException("Unrecognized source");
  }
}

// ---- reordering ------------------------------------------------------------------------------

void TVXMultiBitmap::MoveImage(int32_t idx, int32_t destination) {
  // A bad idx or a negative destination is ignored without an error, unlike in SwapImages. A
  // destination past the end is allowed and means the last position.
  if (!validIndex(idx) || destination < 0 || idx == destination) return;
  auto& list = imageInfoList();
  auto moved = std::move(list[static_cast<size_t>(idx)]);
  list.erase(list.begin() + idx);
  // The entry is already out of the list here, so destination is its final position. With A B C D,
  // moving 0 to 2 leaves B C D and then gives B C A D; a destination of 4 or more appends.
  if (destination >= static_cast<int32_t>(list.size()) + 1) list.push_back(std::move(moved));
  else list.insert(list.begin() + destination, std::move(moved));
  // Operation 3 does the same erase and insert on the parameter slots, so each set travels with
  // its image. The two calculations have to stay alike.
  ParamsList()->UpdateEx(3, idx, destination);
  // Passes -1 instead of an index because the images between the two positions have shifted as
  // well.
  DoChanged(-1);
}

void TVXMultiBitmap::SwapImages(int32_t idx1, int32_t idx2) {
  // Both indexes are checked before anything is exchanged, so a bad one leaves the order as it
  // was.
  if (!validIndex(idx1)) throw EListError("List index out of bounds (" + std::to_string(idx1) + ")");
  if (!validIndex(idx2)) throw EListError("List index out of bounds (" + std::to_string(idx2) + ")");
  auto& list = imageInfoList();
  std::swap(list[static_cast<size_t>(idx1)], list[static_cast<size_t>(idx2)]);
  // Operation 4 raises EListError for an index that has no slot, so the exchange relies on the
  // parameter list covering both images.
  ParamsList()->UpdateEx(4, idx1, idx2);
  DoChanged(-1);
}

// ---- cells and rectangles --------------------------------------------------------------------------

int32_t TVXMultiBitmap::AppendSplit(TVXBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount) {
  int32_t n = 0;
  if (!SourceGrid || cellWidth < 1 || cellHeight < 1) return 0;
  const int32_t width = SourceGrid->Width();
  const int32_t height = SourceGrid->Height();
  // Cells are taken row by row from the top left. The counters are 64 bits wide because adding a
  // large cell size to a 32-bit position could overflow. A source 250 wide and 100 high with cells
  // of 100 x 100 gives x = 0, 100 and 200, hence three pages; the last asks for columns 200 to 299
  // and is as wide as the others.
  for (int64_t y = 0; y < height; y += cellHeight) {
    for (int64_t x = 0; x < width; x += cellWidth) {
      // The page is appended empty and filled by SetImageRect, which returns nothing; the page is
      // counted in either case.
      const int32_t idx = AppendImage();
      SetImageRect(idx, SourceGrid, static_cast<int32_t>(x), static_cast<int32_t>(y),
                   static_cast<int32_t>(x + cellWidth - 1), static_cast<int32_t>(y + cellHeight - 1));
      ++n;
      // A maxCount of zero or less sets no limit.
      if (maxCount > 0 && n == maxCount) return n;
    }
  }
  return n;
}

void TVXMultiBitmap::SetImageRect(int32_t idx, TVXBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!srcImage) return;
  // Both corners belong to the rectangle, so columns 10 to 19 make a width of 10. The 64-bit
  // arithmetic keeps extreme corners from overflowing before the range test below.
  const int64_t width = int64_t{x2} - x1 + 1;
  const int64_t height = int64_t{y2} - y1 + 1;
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return;
  TVXBitmap cell;
  if (!cell.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), srcImage->PixelFormat())) return;
  srcImage->CopyRectTo(&cell, x1, y1, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height), true);
  // The cut-out goes through SetImage, so this overload leaves the handling of idx and of the
  // entry's former image to that method.
  SetImage(idx, static_cast<TVXBaseBitmap*>(&cell));
}

void TVXMultiBitmap::SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!validIndex(idx) || !srcImage) return;
  BeforeImageAccess(idx);
  // Corners past the right or bottom edge are pulled back to the last pixel: in a bitmap 100 wide,
  // columns 90 to 119 become 90 to 99. A bitmap without width or height yields -1 here and is
  // turned away by the test below.
  x1 = std::min(x1, srcImage->Width() - 1);
  x2 = std::min(x2, srcImage->Width() - 1);
  y1 = std::min(y1, srcImage->Height() - 1);
  y2 = std::min(y2, srcImage->Height() - 1);
  // The rows are copied from the platform bitmap as they lie: a rectangle
  // that starts outside it, or is empty, is not taken.
  if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1) return;
  TVXImageInfo* e = GetImageInfo(idx);
  // The former image is deleted first, since the entry holds just one handle and overwriting it
  // would lose the old image. The handle is cleared so that the entry does not point at a deleted
  // image should the add below raise.
  if (e->Image) {
    imageList()->Delete(e->Image);
    e->Image = nullptr;
  }
  e->Image = imageList()->AddBitmapRect(srcImage, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  // The original size recorded is that of the whole source bitmap, not of the rectangle cut from
  // it.
  imageList()->SetImageOriginalWidth(e->Image, srcImage->Width());
  imageList()->SetImageOriginalHeight(e->Image, srcImage->Height());
  DoChanged(idx);
}

// ---- removing pages ------------------------------------------------------------------------------

int32_t TVXMultiBitmap::RemoveBlankPages(double Tolerance, bool Complete, bool LeftToRight) {
  TVarnexaProc proc(nullptr);
  int32_t removed = 0;
  // Walking left to right starts at the first page, otherwise at the last. Count is read again on
  // each pass because deletions shorten the list.
  int32_t i = LeftToRight ? 0 : Count() - 1;
  while (LeftToRight ? i < Count() : i >= 0) {
    // Stays at -1 when the page yields no bitmap. Then 1 - p is 1.01, so such a page goes only
    // with a Tolerance of at least that much.
    double share = -1;
    if (TVXBitmap* b = GetTVXBitmap(i)) {
      TRGB colour;
      try {
        proc.SetAttachedVXBitmap(b);
        share = proc.GetDominantColor(colour);
      } catch (...) {
        // The processor is detached before the bitmap is released, here and on the normal path, so
        // that it does not keep a pointer to a bitmap already given back.
        proc.SetAttachedVXBitmap(nullptr);
        ReleaseBitmap(i, false);
        throw;
      }
      proc.SetAttachedVXBitmap(nullptr);
      ReleaseBitmap(i, false);
    }
    const double p = share / 100.0;
    // A page is blank when the part not covered by its dominant colour is within Tolerance. With a
    // share of 95, p is 0.95 and 0.05 remains, so a Tolerance of 0.1 removes the page and 0.01
    // keeps it.
    if (Tolerance >= 1.0 - p) {
      DeleteImage(i);
      ++removed;
      // Going forward, the next page slides into position i and the index must stay. Going
      // backward, that page has been examined already, so the index steps down.
      if (!LeftToRight) --i;
    } else {
      // Without Complete the first page that is kept ends the search, so only the unbroken run of
      // blank pages at the starting end is removed.
      if (!Complete) break;
      i += LeftToRight ? 1 : -1;
    }
  }
  return removed;
}

int32_t TVXMultiBitmap::RemoveDuplicates() {
  std::set<std::string> seen;
  int32_t removed = 0;
  int32_t i = 0;
  while (i < Count()) {
    const std::string h = GetImageHash(i);
    // An empty hash identifies nothing, so such pages are kept and never compared with each other.
    if (h.empty()) {
      ++i;
    } else if (seen.count(h) != 0) {
      // The first page with a given hash stays and later ones go. The index does not advance,
      // because the following page now stands at i.
      DeleteImage(i);
      ++removed;
    } else {
      seen.insert(h);
      ++i;
    }
  }
  return removed;
}

// ---- transition frames ---------------------------------------------------------------------------

void TVXMultiBitmap::InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing,
                                            TVXTransitionTiming Timing) {
  if (iFrameCount < 1) return;
  // Idx equal to Count is valid and places the frames after the last image.
  if (Idx < 0 || Idx > Count()) throw EVXException("Invalid Index");
  if (Idx == 0 && Effect == vxttPanZoom) throw EVXException("Invalid index for vxttPanZoom");
  TVarnexaProc proc(nullptr);
  TVXBitmap start;
  TVXBitmap end;
  TVXBitmap frame;
  bool fromBlank = false;
  bool toBlank = false;
  const TColor fill = BackgroundColor == TColor(-1) ? proc.Background() : BackgroundColor;
  // A blank end of iWidth x iHeight, or of Like's size when either is
  // negative.
  const auto blank = [&](TVXBitmap& Blank, TVXBitmap& Like) {
    const bool own = iWidth >= 0 && iHeight >= 0;
    if (own) detail::checkTransitionFrameSize(iWidth, iHeight);
    if (!Blank.Allocate(own ? iWidth : Like.Width(), own ? iHeight : Like.Height(), vx24RGB))
      throw EVXException("Transition image cannot be had");
    Blank.Fill(static_cast<double>(fill));
  };
  // The two ends are copied out before any frame is inserted, so the insertions below cannot shift
  // or alter them.
  if (Idx == 0) {
    CopyToVXBitmap(0, &end);
    blank(start, end);
    fromBlank = true;
  } else if (Idx == Count()) {
    CopyToVXBitmap(Idx - 1, &start);
    blank(end, start);
    toBlank = true;
  } else {
    CopyToVXBitmap(Idx - 1, &start);
    CopyToVXBitmap(Idx, &end);
  }
  // For pan-zoom the flags no longer tell which end is blank; they only make the progress run from
  // 0 to 100 % inclusive.
  if (Effect == vxttPanZoom) fromBlank = toBlank = true;
  proc.PrepareTransitionBitmaps(&start, &end, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                                bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
  // Between two images the frames lie strictly inside 0..100 %; from a blank
  // start they begin at 0 %, towards a blank end they finish at 100 %. A
  // single pan-zoom frame has no steps to spread: it shows the start.
  const int32_t n = std::max(1, iFrameCount + 1 - (fromBlank ? 1 : 0) - (toBlank ? 1 : 0));
  const float step = 100.0f / static_cast<float>(n);
  for (int32_t k = 1; k <= iFrameCount; ++k) {
    const float progress = static_cast<float>(fromBlank ? k - 1 : k) * step;
    proc.CreateTransitionBitmap(progress, &frame);
    InsertImage(Idx, &frame);
    // Moving on with each insertion keeps the frames in order and pushes the image that followed
    // further back.
    ++Idx;
  }
}

void TVXMultiBitmap::InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter) {
  InsertTransitionFrames(Idx, iFrameCount, Effect, TRect{}, TRect{}, true, iWidth, iHeight, false, BackgroundColor,
                         ResamplingFilter, 255, vxttLinear);
}

void TVXMultiBitmap::InsertTransitionFramesEx(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                              const TRect& StartRect, const TRect& EndRect,
                                              bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                              bool bStretchSmall, TColor BackgroundColor,
                                              TResampleFilter ResamplingFilter, int32_t Smoothing,
                                              TVXTransitionTiming Timing) {
  InsertTransitionFrames(Idx, iFrameCount, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                         bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
}

// ---- filling from files -------------------------------------------------------------------------

void TVXMultiBitmap::FillFromList(TStrings* ssFiles, const std::string& Directory) {
  if (!ssFiles) return;
  // Held until the method returns or an exception leaves it, so the lock spans the whole batch of
  // appends.
  detail::UpdateLock lock(*this);
  const int32_t count = ssFiles->Count();
  const std::string folder = VXIncludeTrailingPathDelimiter(Directory);
  for (int32_t i = 0; i < count; ++i) {
    DoProgress(i, count);
    AppendImage(folder + ssFiles->Strings(i));
  }
}

void TVXMultiBitmap::FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowUnknownFormats,
                                       const std::string& ExcludeExtensions, bool DetectFileFormat,
                                       const std::string& FilterMask, bool bGetHiddenFiles) {
  detail::UpdateLock lock(*this);
  TStringList excluded;
  TStringList filter;
  excluded.SetCommaText(lowerText(ExcludeExtensions));
  filter.SetCommaText(lowerText(FilterMask));
  auto listed = [](TStringList& List, const std::string& Ext) {
    for (int32_t i = 0; i < List.Count(); ++i)
      if (lowerText(List.Strings(i)) == Ext) return true;
    return false;
  };
  const std::string folder = VXIncludeTrailingPathDelimiter(Directory);
  TVXDirContent listing(folder + "*.*", false);
  std::string name;
  int32_t appended = 0;
  while (listing.GetItem(name, true, false, bGetHiddenFiles)) {
    const std::string full = folder + name;
    const std::string ext = VXExtractFileExtLower(name, false);
    // The tests run in this order because || stops at the first success: with AllowUnknownFormats
    // neither the detection nor the known-file test is run for the file.
    const bool known = AllowUnknownFormats || (DetectFileFormat && VXDetectFileFormat(full, 0) != 0) ||
                       VXIsKnownImageFile(full, false);
    // Exclusion is tested before the filter, so an extension named in both lists is left out. An
    // empty filter accepts the rest.
    if (!known || listed(excluded, ext)) continue;
    if (filter.Count() > 0 && !listed(filter, ext)) continue;
    // Tested after the filters, so rejected files do not use up the limit. A Limit of 0 appends
    // nothing, and a negative one means no limit.
    if (Limit > -1 && appended >= Limit) break;
    const int32_t idx = AppendImage(full);
    ++appended;
    if (TVXImageInfo* e = GetImageInfo(idx)) {
      e->FileSize = listing.FileSizeBytes();
      e->CreateDate = listing.CreateDate();
      e->EditDate = listing.EditDate();
    }
  }
}

}  // namespace varnexa
