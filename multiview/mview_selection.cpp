// The grid's selection: selecting one image (alone, joining or leaving a
// multiple selection), ranges, batches, the keyboard navigation, and the
// check boxes and thumbnail buttons with their placement in a cell.
//
// The selection is the multi-selection list (selection order) with the
// selected image, when there is one, in it. Without EnableMultiSelect the
// list holds the selected image alone. Every image that leaves the list
// raises OnImageDeselect and every image that joins it OnImageSelect (a
// batch too, image by image); OnSelectionChanged follows once per change,
// for a batch at its end. Handlers may free the grid: every step after an
// event first makes sure the grid still lives.
//
// Keyboard navigation (KeyInteract): mkiMoveSelected moves with the arrows,
// Home/End and Page Up/Down through the shown images in their grid order
// (Left/Right follow the columns' direction); the ends hold, nothing wraps.
// A page is the number of whole rows the client area shows. Shift extends
// the range from the anchor, Ctrl makes the image join the selection
// (both need EnableMultiSelect). mkiLetterNavigation moves to the next image
// after the selected one, wrapping around, whose shown text (the bottom,
// top or info row, else the file name) starts with the typed character.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/system_info.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/system_metrics.h"
#include "platform/gui/window.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Counts, sizes and margins of check boxes and buttons are kept within these.
constexpr int32_t kSelMaxButtons = 256;
// The limits also bound the arithmetic: a row of 256 buttons, each 4096 wide with 4096 spacing,
// spans 2097152 pixels before DPI scaling, which fits easily in int32_t.
constexpr int32_t kSelMaxSize = 4096;

// Bytes from 0x80 up pass through unchanged, so the parts of a multi-byte UTF-8 character keep
// their values and can be compared byte by byte.
char selLowerAscii(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// Whether Text starts with Prefix, ASCII letters compared without case.
bool selStartsWithIgnoringCase(const std::string& Text, const std::string& Prefix) {
  // An empty prefix matches nothing rather than everything, and the length test keeps Text[i] in
  // range in the loop below.
  if (Prefix.empty() || Text.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (selLowerAscii(Text[i]) != selLowerAscii(Prefix[i])) return false;
  return true;
}

// UTF-8 of one UTF-16 unit; empty for a surrogate half.
std::string selUtf8Of(char16_t C) {
  // Examples: U+00E9 takes the two-byte branch and gives C3 A9, U+20AC takes the three-byte branch
  // and gives E2 82 AC. A surrogate half fits no branch, so the string stays empty and the letter
  // search gives up on it.
  const uint32_t c = C;
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0xD800 || c > 0xDFFF) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// vxcpAutomatic counts as left because PlaceInCell treats it as top left. The grid's own callers
// resolve it first through checkboxPosition or thumbButtonPosition.
bool selIsLeft(TVXMCheckboxPos Pos) {
  return Pos == vxcpTopLeft || Pos == vxcpBottomLeft || Pos == vxcpCenterLeft || Pos == vxcpAutomatic;
}

// In these styles the automatic positions are centred vertically, check box left and buttons
// right; in the others both sit at the top of the cell.
bool selIsWideStyle(TVXMStyle Style) {
  return Style == vxmsFlatAndWide || Style == vxmsColumns || Style == vxmsFilenames;
}

// The default check-box picture: a framed white square, with a tick when
// checked, at the platform's menu-check size.
std::unique_ptr<TBitmap> selDefaultCheckbox(bool Checked) {
  // The clamp keeps the bitmap usable whatever the system reports, zero included, and leaves room
  // for the tick, whose points are fractions of the size.
  const int32_t w = std::clamp(GetSystemMetrics(SM_CXMENUCHECK), 8, 64);
  const int32_t h = std::clamp(GetSystemMetrics(SM_CYMENUCHECK), 8, 64);
  auto bmp = std::make_unique<TBitmap>(w, h);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(TColor(0xFFFFFF));
  c->Pen()->SetColor(TColor(0x707070));
  c->Pen()->SetWidth(1);
  c->Rectangle(0, 0, w, h);
  if (Checked) {
    c->Pen()->SetColor(TColor(0x202020));
    c->Pen()->SetWidth(2);
    // For an 18 by 18 box the tick runs through (4,9), (8,13) and (14,4): down to the low point,
    // then up to the right.
    c->Polyline({TPoint{w * 2 / 9, h / 2}, TPoint{w * 4 / 9, h * 3 / 4}, TPoint{w * 7 / 9, h / 4}});
  }
  return bmp;
}

}  // namespace

// ---- state questions ---------------------------------------------------------------------------

bool TVXCustomMView::multiSelectEnabled() {
  // The property belongs to TVarnexaMView, so another descendant of this class counts as single
  // selection. The same holds while the base class is being constructed or destroyed, when the
  // cast gives null.
  const auto* published = dynamic_cast<const TVarnexaMView*>(this);
  return published != nullptr && published->EnableMultiSelect();
}

bool TVXCustomMView::playing() {
  const auto* published = dynamic_cast<const TVarnexaMView*>(this);
  return published != nullptr && published->Playing();
}

// The list holds no ordering that could be searched faster, so this is a linear scan. Code that
// adds to the list asks here first to keep an index from being entered twice.
bool TVXCustomMView::listedAsSelected(int32_t idx) const noexcept {
  return std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), idx) != fMultiSelectedImages.end();
}

// Without a handler, or with one that leaves allow alone, the change goes ahead. The handler is
// copied to a local so that it survives being replaced, or the grid being freed, during its own
// call; callers must test their alive flag afterwards.
bool TVXCustomMView::selectionChangingAllowed(int32_t idx) {
  if (!OnSelectionChanging) return true;
  bool allow = true;
  const TVXSelectionChangingEvent handler = OnSelectionChanging;
  handler(this, idx, allow);
  return allow;
}

void TVXCustomMView::selectionChangedNotify() {
  // Callers may call this after a change without looking at the batch count: inside a batch it
  // stays silent, and EndSelectImages raises the event once the count is back at zero.
  if (fSelectBatchCount > 0 || fDestroying || !OnSelectionChanged) return;
  const TNotifyEvent handler = OnSelectionChanged;
  handler(this);
}

// ---- selecting one image -----------------------------------------------------------------------

void TVXCustomMView::SelectInternal(int32_t idx, bool Invalidate) {
  // fSelectionChangedFlag is how this method reports its result. It is cleared before the first
  // early return, so a caller that finds the grid alive can read it whichever way the method
  // ended.
  fSelectionChangedFlag = false;
  if (playing()) return;
  // The local copy of the shared pointer keeps the flag itself readable after the grid is gone;
  // reading fAlive through this at that point would touch freed memory.
  const std::shared_ptr<bool> alive = fAlive;
  HideTextEditor(true);
  if (!*alive) return;
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered) return;
  const bool repaint = Invalidate && fVisibleSelection;
  const bool batch = fSelectBatchCount > 0;
  const bool multi = multiSelectEnabled();
  // Selecting the image that already is the whole selection changes nothing.
  if ((!multi || !fMultiSelecting) && !batch && fSelectedImage == idx && fMultiSelectedImages.size() == 1 &&
      fMultiSelectedImages.front() == idx) {
    return;
  }
  // This runs while fSelectedImage still names the old image; the index is overwritten further
  // down.
  if (fSelectedImage != idx) giveBackLentImage();
  const int32_t previous = fSelectedImage;
  bool joined = false;
  if (multi && fMultiSelecting) {
    // A batch only adds, so it never toggles. With vxmoLeaveOneSelected the last listed image is
    // not removed either: the code falls through, finds it listed and leaves the list as it is.
    // Otherwise, with {2,5} listed, selecting 5 leaves {2}.
    if (!batch && listedAsSelected(idx) &&
        !(fMultiSelectionOptions.Contains(vxmoLeaveOneSelected) && fMultiSelectedImages.size() <= 1)) {
      // A toggle: the image leaves the selection.
      fMultiSelectedImages.erase(std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), idx));
      fSelectionChangedFlag = true;
      if (repaint) InvalidateImage(idx);
      if (!fKeepSelectedOnToggle) fSelectedImage = -1;
      DoImageDeselect(idx);
      if (!*alive || !fKeepSelectedOnToggle) return;
      if (!validIndex(idx) || entry(idx)->Filtered) return;
    }
  } else {
    // Everything else leaves the selection.
    std::vector<int32_t> leaving = std::move(fMultiSelectedImages);
    fMultiSelectedImages.clear();
    fMultiSelectUnsorted = false;
    if (previous >= 0 && std::find(leaving.begin(), leaving.end(), previous) == leaving.end())
      leaving.push_back(previous);
    // An image that was already listed stays without events. With {3,7} listed, selecting 7 raises
    // OnImageDeselect for 3, puts 7 back, and leaves joined false, so no OnImageSelect follows for
    // 7.
    const bool wasListed = std::find(leaving.begin(), leaving.end(), idx) != leaving.end();
    fSelectedImage = -1;
    fSelectionChangedFlag = true;
    for (int32_t s : leaving) {
      if (s == idx) continue;
      if (repaint) InvalidateImage(s);
      DoImageDeselect(s);
      if (!*alive) return;
    }
    if (wasListed) {
      fMultiSelectedImages.push_back(idx);
    }
    // A handler may have hidden or removed the image meanwhile.
    if (!validIndex(idx) || entry(idx)->Filtered) return;
  }
  if (!listedAsSelected(idx)) {
    fMultiSelectedImages.push_back(idx);
    // The list follows the order of selection, not of index, so two or more entries may be out of
    // index order.
    fMultiSelectUnsorted = fMultiSelectedImages.size() > 1;
    fSelectionChangedFlag = true;
    joined = true;
  }
  if (batch) {
    // The batch names the selected image at its end.
    fSelectedImage = -1;
    if (joined) {
      if (repaint) InvalidateImage(idx);
      DoImageSelect(idx);
    }
    return;
  }
  if (repaint) InvalidateImage(idx);
  fSelectedImage = idx;
  // An image that was already the selected one may only have been missing from the list; then the
  // active image and the change event are left alone. OnImageSelect comes last, when list,
  // selected index and active image already agree.
  if (previous != idx) {
    fSelectionChangedFlag = true;
    fImageList->SetActiveImage(idx);
    CallBitmapChangeEvents(vxctImageChange);
    if (!*alive) return;
  }
  if (joined) DoImageSelect(idx);
}

void TVXCustomMView::SetSelectedImage(int32_t Value) { SetSelectedImageEx(Value, false); }

void TVXCustomMView::SetSelectedImageEx(int32_t idx, bool Invalidate) {
  if (playing()) return;
  const std::shared_ptr<bool> alive = fAlive;
  if (idx < 0) {
    // No image: the selection empties.
    if (fSelectedImage < 0 && fMultiSelectedImages.empty()) return;
    // DeselectAll raises the events of the images but neither updates the view nor raises
    // OnSelectionChanged, so both follow here. With Invalidate the image areas are already marked
    // for repainting and the update is skipped.
    DeselectAll(Invalidate);
    if (!*alive) return;
    if (fSelectBatchCount == 0 && !Invalidate) UpdateEx(false, false);
    if (*alive) selectionChangedNotify();
    return;
  }
  // While MultiSelecting is on, the same index must go through, since selecting a listed image
  // again means toggling it off.
  if (!fMultiSelecting && idx == fSelectedImage) return;
  if (!validIndex(idx)) return;
  if (Invalidate && fVisibleSelection) InvalidateImage(fSelectedImage);
  SelectInternal(idx, Invalidate);
  if (!*alive) return;
  // The flag is copied before the view is updated, because another selection started from there
  // would reset it.
  const bool changed = fSelectionChangedFlag;
  // The anchor is where a later Shift range starts. It moves to the image even when this call
  // toggled it off, but not to one that a handler has removed or hidden meanwhile.
  if (validIndex(idx) && !entry(idx)->Filtered) fSelectionAnchor = idx;
  if (fSelectBatchCount == 0) {
    if (Invalidate)
      InvalidateImage(idx);
    else
      UpdateEx(false, fSelectedImageAlwaysVisible);
    if (!*alive) return;
  }
  if (changed) selectionChangedNotify();
}

void TVXCustomMView::DeselectAll(bool Invalidate) {
  const std::shared_ptr<bool> alive = fAlive;
  HideTextEditor(true);
  if (!*alive) return;
  giveBackLentImage();
  // As in SelectInternal, the selection is already empty when the first event is raised. The
  // selected image is added when the list lacks it, so that it gets its OnImageDeselect too.
  std::vector<int32_t> leaving = std::move(fMultiSelectedImages);
  fMultiSelectedImages.clear();
  fMultiSelectUnsorted = false;
  if (fSelectedImage >= 0 && std::find(leaving.begin(), leaving.end(), fSelectedImage) == leaving.end())
    leaving.push_back(fSelectedImage);
  fSelectedImage = -1;
  // The flag is set here but never cleared, so a caller that wants to read it, such as Deselect,
  // must clear it beforehand.
  if (!leaving.empty()) fSelectionChangedFlag = true;
  for (int32_t s : leaving) {
    if (Invalidate) InvalidateImage(s);
    DoImageDeselect(s);
    if (!*alive) return;
  }
}

void TVXCustomMView::Deselect() {
  const std::shared_ptr<bool> alive = fAlive;
  fSelectionChangedFlag = false;
  DeselectAll(false);
  if (!*alive) return;
  const bool changed = fSelectionChangedFlag;
  UpdateEx(false, false);
  if (*alive && changed) selectionChangedNotify();
}

void TVXCustomMView::SelectImage(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered || listedAsSelected(idx) || playing()) return;
  const std::shared_ptr<bool> alive = fAlive;
  // A batch of one with MultiSelecting on: the image joins the list.
  const bool saved = fMultiSelecting;
  // The raised count makes SelectInternal add the image and leave fSelectedImage at -1, and it
  // keeps the inner OnSelectionChanged silent. MultiSelecting also carries the index past the
  // early return in SetSelectedImageEx. The steps that a batch postpones are done below.
  ++fSelectBatchCount;
  fMultiSelecting = true;
  try {
    SetSelectedImageEx(idx, false);
  } catch (...) {
    // The count and the saved mode are members of the grid, so they can be restored only while it
    // lives. Left raised, the count would silence OnSelectionChanged from then on.
    if (*alive) {
      --fSelectBatchCount;
      fMultiSelecting = saved;
    }
    throw;
  }
  if (!*alive) return;
  --fSelectBatchCount;
  fMultiSelecting = saved;
  // A handler may have removed the image or taken it off the list again; it must not become the
  // selected image then.
  if (!validIndex(idx) || !listedAsSelected(idx)) return;
  fSelectedImage = idx;
  fImageList->SetActiveImage(idx);
  CallBitmapChangeEvents(vxctImageChange);
  if (!*alive) return;
  UpdateEx(false, false);
  if (*alive) selectionChangedNotify();
}

void TVXCustomMView::UnselectImage(int32_t idx) {
  if (!validIndex(idx) || (!listedAsSelected(idx) && idx != fSelectedImage)) return;
  const std::shared_ptr<bool> alive = fAlive;
  // No other listed image takes over: fSelectedImage stays -1 while the list may still hold
  // images. List and index are both updated before OnImageDeselect is raised.
  if (idx == fSelectedImage) {
    giveBackLentImage();
    ClearImageCache(idx);
    fSelectedImage = -1;
  }
  const auto it = std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), idx);
  if (it != fMultiSelectedImages.end()) fMultiSelectedImages.erase(it);
  DoImageDeselect(idx);
  if (!*alive) return;
  UpdateEx(false, false);
  if (*alive) selectionChangedNotify();
}

void TVXCustomMView::ToggleSelectImage(int32_t idx) {
  if (IsSelected(idx))
    UnselectImage(idx);
  else
    SelectImage(idx);
}

// ---- batches and ranges ----------------------------------------------------------------------------

void TVXCustomMView::BeginSelectImages() {
  // Only the outermost call empties the selection; a nested one just counts. DeselectAll runs
  // before the count goes up, and an early return after it leaves the freed grid untouched.
  if (fSelectBatchCount == 0) {
    const std::shared_ptr<bool> alive = fAlive;
    DeselectAll(false);
    if (!*alive) return;
  }
  ++fSelectBatchCount;
  fMultiSelecting = true;
}

void TVXCustomMView::EndSelectImages() {
  if (fSelectBatchCount <= 0) return;
  // With two nested batches the count goes 2, 1, 0, and only the step to 0 finishes the selection.
  // A call without a matching begin was turned away above.
  if (--fSelectBatchCount > 0) return;
  fMultiSelecting = false;
  const std::shared_ptr<bool> alive = fAlive;
  if (!fMultiSelectedImages.empty()) {
    // SelectInternal kept the selected image at -1 during the batch. The image that joined last
    // now takes the role: a list of {4,1,9} selects 9. OnSelectionChanged follows even when the
    // batch is empty.
    fSelectedImage = fMultiSelectedImages.back();
    fImageList->SetActiveImage(fSelectedImage);
    CallBitmapChangeEvents(vxctImageChange);
    if (!*alive) return;
  }
  UpdateEx(false, false);
  if (*alive) selectionChangedNotify();
}

void TVXCustomMView::selectRange(int32_t From, int32_t To, bool KeepOthers) {
  fSelectionChangedFlag = false;
  const TVXImageInfo* toInfo = entry(To);
  if (toInfo == nullptr || toInfo->Filtered || playing()) return;
  const TVXImageInfo* fromInfo = entry(From);
  // Without a usable start the range shrinks to the target image alone, so the call behaves like
  // selecting one image.
  if (fromInfo == nullptr || fromInfo->Filtered) {
    From = To;
    fromInfo = toInfo;
  }
  const std::shared_ptr<bool> alive = fAlive;
  HideTextEditor(true);
  if (!*alive) return;
  const int32_t count = GetImageCount();
  std::vector<char> wanted(size_t(count), 0);
  std::vector<int32_t> order;
  // The option picks a rectangle of the grid instead of a run of indexes. From row 0, column 1 to
  // row 2, column 3 it takes rows 0 to 2 and columns 1 to 3, up to nine images.
  if (fMultiSelectionOptions.Contains(vxmoRegionOnShift)) {
    const int32_t r1 = std::min(fromInfo->Row, toInfo->Row), r2 = std::max(fromInfo->Row, toInfo->Row);
    const int32_t c1 = std::min(fromInfo->Col, toInfo->Col), c2 = std::max(fromInfo->Col, toInfo->Col);
    for (int32_t i = 0; i < count; ++i) {
      const TVXImageInfo* info = entry(i);
      if (!info->Filtered && info->Row >= r1 && info->Row <= r2 && info->Col >= c1 && info->Col <= c2) {
        wanted[size_t(i)] = 1;
        if (i != To) order.push_back(i);
      }
    }
  } else {
    // The run is walked upwards whichever end comes first. From 6 to 3 the order is 4, 5, 6, and
    // the target 3 is left out because it joins separately at the end.
    for (int32_t i = std::min(From, To); i <= std::max(From, To); ++i) {
      if (entry(i)->Filtered) continue;
      wanted[size_t(i)] = 1;
      if (i != To) order.push_back(i);
    }
  }
  wanted[size_t(To)] = 1;
  if (fSelectedImage != To) giveBackLentImage();
  const bool repaint = fVisibleSelection;
  // Images inside the range keep their place in the list and get no event. With {2,3,8} listed and
  // a range of 3 to 5, images 2 and 8 leave and 3 stays. The bounds tests protect the lookup in
  // wanted.
  if (!KeepOthers) {
    std::vector<int32_t> leaving;
    std::vector<int32_t> staying;
    for (int32_t s : fMultiSelectedImages)
      (s >= 0 && s < count && wanted[size_t(s)] ? staying : leaving).push_back(s);
    if (fSelectedImage >= 0 && !(fSelectedImage < count && wanted[size_t(fSelectedImage)]) &&
        std::find(leaving.begin(), leaving.end(), fSelectedImage) == leaving.end()) {
      leaving.push_back(fSelectedImage);
    }
    fMultiSelectedImages = std::move(staying);
    // Cleared before the events, so that handlers do not find a selected image that is no longer
    // in the list.
    if (fSelectedImage >= 0 && !listedAsSelected(fSelectedImage)) fSelectedImage = -1;
    for (int32_t s : leaving) {
      fSelectionChangedFlag = true;
      if (repaint) InvalidateImage(s);
      DoImageDeselect(s);
      if (!*alive) return;
    }
  }
  // Joining, the far end last.
  for (int32_t i : order) {
    // The handlers run between the steps, so an index collected earlier may be gone or listed by
    // now; it is checked again each time round.
    if (!validIndex(i) || listedAsSelected(i)) continue;
    fMultiSelectedImages.push_back(i);
    fSelectionChangedFlag = true;
    if (repaint) InvalidateImage(i);
    DoImageSelect(i);
    if (!*alive) return;
  }
  if (!validIndex(To) || entry(To)->Filtered) return;
  const bool joined = !listedAsSelected(To);
  // An already listed target is taken out and appended again, which makes the selected image the
  // last entry of the list without raising OnImageSelect for it a second time.
  if (!joined) fMultiSelectedImages.erase(std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), To));
  fMultiSelectedImages.push_back(To);
  fMultiSelectUnsorted = true;
  if (repaint) InvalidateImage(To);
  const int32_t previous = fSelectedImage;
  fSelectedImage = To;
  if (previous != To) {
    fSelectionChangedFlag = true;
    fImageList->SetActiveImage(To);
    CallBitmapChangeEvents(vxctImageChange);
    if (!*alive) return;
  }
  if (joined) {
    fSelectionChangedFlag = true;
    DoImageSelect(To);
  }
}

int32_t TVXCustomMView::SelectedFilenames(TStrings* Dest) {
  if (Dest == nullptr) return 0;
  Dest->Clear();
  std::vector<int32_t> selected = fMultiSelectedImages;
  // A selected image that is not in the list is still reported. The result counts the names really
  // added, as invalid indexes are skipped; Dest is emptied even when nothing is selected.
  if (selected.empty() && validIndex(fSelectedImage)) selected.push_back(fSelectedImage);
  int32_t added = 0;
  for (int32_t s : selected) {
    if (!validIndex(s)) continue;
    Dest->Add(ImageFileName(s));
    ++added;
  }
  return added;
}

// ---- keyboard navigation ------------------------------------------------------------------------------

int32_t TVXCustomMView::seekTarget(TVXSeek pos) {
  // Movement is computed on positions within the shown images, so hidden ones are stepped over.
  // With images 0, 2, 5 and 6 shown, image 5 has position 2, and one step to the right in a
  // left-to-right grid gives image 6.
  std::vector<int32_t> shown;
  for (int32_t i = 0; i < GetImageCount(); ++i)
    if (!entry(i)->Filtered) shown.push_back(i);
  if (shown.empty()) return -1;
  const int32_t n = int32_t(shown.size());
  const int32_t current = fDisplayMode == mdSingle ? fVisibleFrame : fSelectedImage;
  const auto at = std::lower_bound(shown.begin(), shown.end(), current);
  // Without a current image among the shown ones there is nothing to move from: iskLast gives the
  // last image, every other request the first.
  if (current < 0 || at == shown.end() || *at != current) return pos == iskLast ? shown.back() : shown.front();
  const int32_t ord = int32_t(at - shown.begin());
  const int32_t cols = fDisplayMode == mdSingle ? 1 : std::max(1, CalcGridWidth());
  const bool rtl = fDisplayMode == mdGrid && IsRightToLeftLayout();
  int64_t target = ord;
  switch (pos) {
    case iskLeft: target = ord + (rtl ? 1 : -1); break;
    case iskRight: target = ord + (rtl ? -1 : 1); break;
    case iskPrior: target = ord - 1; break;
    case iskNext: target = ord + 1; break;
    case iskUp: target = int64_t(ord) - cols; break;
    case iskDown:
      target = int64_t(ord) + cols;
      // The last row may be short: down from above it goes to its end.
      if (target >= n && ord / cols < (n - 1) / cols) target = n - 1;
      break;
    case iskFirst: target = 0; break;
    case iskLast: target = n - 1; break;
    case iskPagUp:
    case iskPagDown: {
      const int32_t outer = ThumbSizeInfo(itsOuter).Y;
      // A page holds at least one row, even in a window lower than a cell. With a client height of
      // 700, cells 200 high and 4 columns, it moves 3 * 4 = 12 positions, clamped to the first or
      // last image.
      const int64_t rows = fDisplayMode == mdSingle || outer <= 0 ? 1 : std::max(1, ClientHeight() / outer);
      target = std::clamp<int64_t>(int64_t(ord) + (pos == iskPagUp ? -1 : 1) * rows * cols, 0, n - 1);
      break;
    }
  }
  // An arrow step beyond either end stays on the current image instead of wrapping or being
  // clamped.
  if (target < 0 || target >= n) target = ord;
  return shown[size_t(target)];
}

bool TVXCustomMView::keyMoveSelection(int32_t idx, TShiftState Shift) {
  if (!validIndex(idx) || entry(idx)->Filtered || playing()) return false;
  const bool multi = multiSelectEnabled();
  const bool extend = multi && Shift.Contains(ssShift);
  const bool join = multi && (Shift.Contains(ssCtrl) || fMultiSelectionOptions.Contains(vxmoForceCTRLKey));
  // The image already is the whole selection, so there is nothing to do. With several images
  // listed the move goes on, since it may reduce the selection to this one.
  if (idx == fSelectedImage && !extend && fMultiSelectedImages.size() <= 1) return false;
  const std::shared_ptr<bool> alive = fAlive;
  // False is returned when the change is refused or the grid is gone. From here on the result is
  // true even if a later handler frees the grid, so callers must not take the result as a sign
  // that it still lives.
  if (!selectionChangingAllowed(idx) || !*alive) return false;
  if (fDisplayMode == mdSingle) {
    SetVisibleFrame(idx);
    if (!*alive) return true;
  }
  bool changed = false;
  if (extend) {
    // The anchor is left where it is, so repeated Shift moves stretch and shrink the same range.
    // With anchor 3, going to 6 and back to 5 leaves 3 to 5 selected. An invalid anchor falls back
    // to image 0.
    selectRange(validIndex(fSelectionAnchor) ? fSelectionAnchor : 0, idx, join);
    changed = fSelectionChangedFlag;
  } else if (join && listedAsSelected(idx)) {
    // Already selected: it becomes the selected image.
    if (idx != fSelectedImage) {
      giveBackLentImage();
      // SelectInternal would toggle a listed image off, so this case moves it to the end of the
      // list itself. The set of selected images stays the same and no select or deselect event is
      // raised.
      fMultiSelectedImages.erase(std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), idx));
      fMultiSelectedImages.push_back(idx);
      fMultiSelectUnsorted = true;
      fSelectedImage = idx;
      fImageList->SetActiveImage(idx);
      CallBitmapChangeEvents(vxctImageChange);
      if (!*alive) return true;
      changed = true;
    }
    fSelectionAnchor = idx;
  } else {
    const bool saved = fMultiSelecting;
    // MultiSelecting is set for this one call: with join the image is added, without it the others
    // leave. The earlier value comes back afterwards, provided the grid survived.
    fMultiSelecting = join;
    SelectInternal(idx, true);
    if (!*alive) return true;
    fMultiSelecting = saved;
    changed = fSelectionChangedFlag;
    fSelectionAnchor = idx;
  }
  UpdateEx(false, fSelectedImageAlwaysVisible);
  if (!*alive) return true;
  if (changed) selectionChangedNotify();
  return true;
}

bool TVXCustomMView::SelectSeek(TVXSeek pos) { return keyMoveSelection(seekTarget(pos), TShiftState()); }

std::string TVXCustomMView::navigationText(int32_t idx) {
  const std::shared_ptr<bool> alive = fAlive;
  // The first row with text decides. Fetching the text may run handlers, so both the grid and the
  // index are checked after each request, before the entry is read.
  for (TVXMTextPos position : {vxmtpBottom, vxmtpTop, vxmtpInfo}) {
    std::string text = GetDisplayText(idx, position, true, false);
    if (!*alive || !validIndex(idx)) return std::string();
    if (!text.empty()) return text;
  }
  const std::string& name = entry(idx)->FileName;
  return name.empty() ? std::string() : GetFileDisplayName(name, entry(idx)->ItemKind >= 2);
}

bool TVXCustomMView::SelectSeek(char16_t C) {
  const std::string prefix = selUtf8Of(C);
  if (prefix.empty()) return false;
  std::vector<int32_t> shown;
  for (int32_t i = 0; i < GetImageCount(); ++i)
    if (!entry(i)->Filtered) shown.push_back(i);
  if (shown.empty()) return false;
  const int32_t n = int32_t(shown.size());
  // The search starts behind the selected image and tries that one last. With 1, 4 and 6 shown and
  // 4 selected, start is 2 and the order is 6, 1, 4. With nothing selected (-1) it starts at the
  // first image.
  const auto at = std::upper_bound(shown.begin(), shown.end(), fSelectedImage);
  const int32_t start = int32_t(at - shown.begin());
  const std::shared_ptr<bool> alive = fAlive;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = shown[size_t((start + k) % n)];
    const std::string text = navigationText(i);
    if (!*alive) return false;
    if (!validIndex(i)) return false;
    if (selStartsWithIgnoringCase(text, prefix)) return keyMoveSelection(i, TShiftState());
  }
  return false;
}

bool TVXCustomMView::keyboardNavigation(uint16_t Key, TShiftState Shift) {
  // False tells the caller that the key was not used. While the text editor is open, the arrows
  // and Home/End therefore do not move the selection.
  if (!fKeyInteract.Contains(mkiMoveSelected) || TextEditorShowing()) return false;
  TVXSeek pos;
  switch (Key) {
    case VK_LEFT: pos = iskLeft; break;
    case VK_RIGHT: pos = iskRight; break;
    case VK_UP: pos = iskUp; break;
    case VK_DOWN: pos = iskDown; break;
    case VK_HOME: pos = iskFirst; break;
    case VK_END: pos = iskLast; break;
    case VK_PRIOR: pos = iskPagUp; break;
    case VK_NEXT: pos = iskPagDown; break;
    default: return false;
  }
  return keyMoveSelection(seekTarget(pos), Shift);
}

void TVXCustomMView::KeyPress(char16_t& Key) {
  const std::shared_ptr<bool> alive = fAlive;
  // Key is passed by reference, so the tests below see what the inherited handling left in it; a
  // key set to 0 there starts no search.
  TVXView::KeyPress(Key);
  if (!*alive) return;
  // Control characters and the space bar are not letters to look for.
  if (Key > 0x20 && Key != 0x7F && fKeyInteract.Contains(mkiLetterNavigation) && !TextEditorShowing())
    (void)SelectSeek(Key);
}

// ---- check boxes ---------------------------------------------------------------------------------------

bool TVXCustomMView::GetChecked(int32_t index) {
  const TVXImageInfo* info = entry(index);
  // A hidden image reports unchecked but keeps its mark, which shows again once the image is no
  // longer filtered.
  return info != nullptr && info->Checked && !info->Filtered;
}

void TVXCustomMView::SetChecked(int32_t index, bool v) {
  TVXImageInfo* info = entry(index);
  if (info == nullptr || info->Checked == v) return;
  info->Checked = v;
  TRect cell;
  // The mark is already stored at this point; only the repaint is skipped when painting is locked,
  // there is no window yet, or the cell has no rectangle.
  if (fLockPaintCount > 0 || fDestroying || !HandleAllocated() || !cellRectOf(index, cell)) return;
  const TRect box = CheckboxRect(cell, v);
  if (box.Right > box.Left && box.Bottom > box.Top)
    InvalidateRect(Handle(), &box, false);
  else
    InvalidateImage(index);
}

int32_t TVXCustomMView::CheckedCount() {
  int32_t n = 0;
  for (int32_t i = 0; i < GetImageCount(); ++i)
    if (GetChecked(i)) ++n;
  return n;
}

void TVXCustomMView::CheckAll() {
  // Locking keeps SetChecked from invalidating one box after another; a single repaint follows.
  // Hidden images are not checked here, whereas UncheckAll clears their marks too.
  LockPaint();
  for (int32_t i = 0; i < GetImageCount(); ++i)
    if (!entry(i)->Filtered) SetChecked(i, true);
  (void)NPUnlockPaint();
  repaintIfUnlocked();
}

void TVXCustomMView::UncheckAll() {
  LockPaint();
  for (int32_t i = 0; i < GetImageCount(); ++i) SetChecked(i, false);
  (void)NPUnlockPaint();
  repaintIfUnlocked();
}

void TVXCustomMView::SetCheckboxParams(int32_t iHorzMargin, int32_t iVertMargin, TBitmap* CustomCheckedImage,
                                       TBitmap* CustomUncheckedImage) {
  fCheckboxHorzMargin = std::clamp(iHorzMargin, 0, kSelMaxSize);
  fCheckboxVertMargin = std::clamp(iVertMargin, 0, kSelMaxSize);
  // The slot gets a bitmap of its own, so the caller keeps ownership of Source. A null Source
  // leaves the slot empty, and CheckboxImage draws the default picture when it is next asked for.
  auto take = [](std::unique_ptr<TBitmap>& Slot, bool& Custom, TBitmap* Source) {
    Slot.reset();
    Custom = Source != nullptr;
    if (Source == nullptr) return;
    Slot = std::make_unique<TBitmap>();
    Slot->Assign(Source);
  };
  take(fCheckedImage, fCheckedImageCustom, CustomCheckedImage);
  take(fUncheckedImage, fUncheckedImageCustom, CustomUncheckedImage);
  repaintIfUnlocked();
}

void TVXCustomMView::dropDefaultCheckboxImages() {
  // Only the drawn defaults go; CheckboxImage makes them anew at the system's current size.
  // Pictures supplied by the application stay.
  if (!fCheckedImageCustom) fCheckedImage.reset();
  if (!fUncheckedImageCustom) fUncheckedImage.reset();
}

// The default picture is made on first use. The grid owns the result, and the pointer is good only
// until the slot is reset by SetCheckboxParams or dropDefaultCheckboxImages.
TBitmap* TVXCustomMView::CheckboxImage(bool Checked) {
  std::unique_ptr<TBitmap>& slot = Checked ? fCheckedImage : fUncheckedImage;
  if (!slot) {
    slot = selDefaultCheckbox(Checked);
    (Checked ? fCheckedImageCustom : fUncheckedImageCustom) = false;
  }
  return slot.get();
}

TVXMCheckboxPos TVXCustomMView::checkboxPosition() const noexcept {
  if (fCheckboxPos != vxcpAutomatic) return fCheckboxPos;
  return selIsWideStyle(fStyle) ? vxcpCenterLeft : vxcpTopLeft;
}

TRect TVXCustomMView::PlaceInCell(const TRect& Cell, int32_t W, int32_t H, int32_t HMargin, int32_t VMargin,
                                  TVXMCheckboxPos Pos) {
  // In a cell from (100,50) to (300,250), a 16 by 16 box with margins of 4 at the bottom right
  // starts at (280,230). Centred on the right it starts at (280,142), as the vertical margin is
  // ignored there.
  const int32_t x = selIsLeft(Pos) ? Cell.Left + HMargin : Cell.Right - W - HMargin;
  int32_t y;
  switch (Pos) {
    case vxcpBottomLeft:
    case vxcpBottomRight: y = Cell.Bottom - H - VMargin; break;
    case vxcpCenterLeft:
    case vxcpCenterRight: y = Cell.Top + (Cell.Bottom - Cell.Top - H) / 2; break;
    default: y = Cell.Top + VMargin; break;
  }
  return TRect{x, y, x + W, y + H};
}

TRect TVXCustomMView::CheckboxRect(const TRect& Cell, bool Checked) {
  if (fCheckboxes == vxcbNone) return TRect{0, 0, 0, 0};
  const TBitmap* picture = CheckboxImage(Checked);
  const double dpi = GetDPIZoomFactor();
  // Margins grow with the DPI factor and are cut to whole pixels, so 5 at a factor of 1.5 gives 7.
  // The picture keeps its own size.
  const auto hm = int32_t(Trunc(dpi * fCheckboxHorzMargin));
  const auto vm = int32_t(Trunc(dpi * fCheckboxVertMargin));
  return PlaceInCell(Cell, picture->Width(), picture->Height(), hm, vm, checkboxPosition());
}

bool TVXCustomMView::cellRectOf(int32_t idx, TRect& Cell) {
  TRect r;
  if (!cellClientRect(idx, r)) return false;
  // cellClientRect gives right and bottom as the last pixel inside the cell, while the placement
  // code counts them as excluded, hence the added 1.
  Cell = TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
  return true;
}

int32_t TVXCustomMView::CheckboxAtPos(int32_t x, int32_t y) {
  if (fCheckboxes == vxcbNone) return -1;
  const int32_t idx = ImageAtPosEx(x, y, true, true);
  TRect cell;
  if (idx < 0 || !cellRectOf(idx, cell)) return -1;
  // The rectangle is taken for the image's current state, because the checked and unchecked
  // pictures may differ in size.
  const TRect box = CheckboxRect(cell, GetChecked(idx));
  return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom ? idx : -1;
}

void TVXCustomMView::ClickCheckbox(int32_t x, int32_t y) {
  const int32_t idx = CheckboxAtPos(x, y);
  if (idx < 0) return;
  bool checked = !GetChecked(idx);
  // The handler runs before the new state is stored. It may also remove the image; SetChecked does
  // nothing for an index without an entry.
  if (OnCheckboxClick) {
    const std::shared_ptr<bool> alive = fAlive;
    const TVXCheckboxClickEvent handler = OnCheckboxClick;
    handler(this, idx, checked);
    if (!*alive) return;
  }
  SetChecked(idx, checked);
}

// ---- thumbnail buttons ------------------------------------------------------------------------------------

void TVXCustomMView::AddThumbButtons(int32_t Count, int32_t Width, int32_t Height, TVXGetButtonEvent GetButtonEvent,
                                     TVXButtonClickEvent ButtonClickEvent, TVXMCheckboxPos Position, bool AlignVert,
                                     int32_t HMargin, int32_t VMargin, int32_t Spacing) {
  fGetButtonEvent = std::move(GetButtonEvent);
  fButtonClickEvent = std::move(ButtonClickEvent);
  // Both handlers are required. A count of 0 switches the buttons off throughout: none are shown,
  // hit or given a rectangle.
  fThumbButtonCount = fGetButtonEvent && fButtonClickEvent ? std::clamp(Count, 0, kSelMaxButtons) : 0;
  fThumbButtonWidth = std::clamp(Width, 0, kSelMaxSize);
  fThumbButtonHeight = std::clamp(Height, 0, kSelMaxSize);
  fThumbButtonPos = Position;
  fThumbButtonAlignVert = AlignVert;
  // Unlike sizes, margins and spacing may be negative, which moves buttons beyond the cell's edge
  // or lets them overlap.
  fThumbButtonHMargin = std::clamp(HMargin, -kSelMaxSize, kSelMaxSize);
  fThumbButtonVMargin = std::clamp(VMargin, -kSelMaxSize, kSelMaxSize);
  fThumbButtonSpacing = std::clamp(Spacing, -kSelMaxSize, kSelMaxSize);
  repaintIfUnlocked();
}

TVXMCheckboxPos TVXCustomMView::thumbButtonPosition() const noexcept {
  if (fThumbButtonPos != vxcpAutomatic) return fThumbButtonPos;
  return selIsWideStyle(fStyle) ? vxcpCenterRight : vxcpTopRight;
}

bool TVXCustomMView::ThumbButtonsShown(const TRect& Cell) {
  if (fThumbButtonCount <= 0) return false;
  const double dpi = GetDPIZoomFactor();
  const double per = double(fThumbButtonWidth) + fThumbButtonSpacing;
  // A row needs the width of all its buttons, a column that of one. Three buttons of 24 with
  // spacing 4 need 84 at factor 1: a cell 120 wide allows 75 percent, or 90, and shows them; one
  // 100 wide allows 75 and does not.
  const double extent = Round(dpi * (fThumbButtonAlignVert ? per : per * fThumbButtonCount));
  const int32_t percent = fStyle == vxmsFlatAndWide || fStyle == vxmsFilenames ? 30 : fStyle == vxmsColumns ? 20 : 75;
  return extent <= MulDiv(Cell.Right - Cell.Left, percent, 100);
}

TRect TVXCustomMView::ThumbButtonRect(const TRect& Cell, int32_t ButtonIndex) {
  if (ButtonIndex < 0 || ButtonIndex >= fThumbButtonCount) return TRect{0, 0, 0, 0};
  const double dpi = GetDPIZoomFactor();
  const auto w = int32_t(Trunc(dpi * fThumbButtonWidth));
  const auto h = int32_t(Trunc(dpi * fThumbButtonHeight));
  const auto hm = int32_t(Trunc(dpi * fThumbButtonHMargin));
  const auto vm = int32_t(Trunc(dpi * fThumbButtonVMargin));
  const auto sp = int32_t(Trunc(dpi * fThumbButtonSpacing));
  const TVXMCheckboxPos pos = thumbButtonPosition();
  TRect r = PlaceInCell(Cell, w, h, hm, vm, pos);
  // The first button is the outermost: the others follow inwards.
  if (!fThumbButtonAlignVert) {
    // With a width of 24 and spacing 4 at factor 1, button 2 lies 56 pixels to the left of the
    // first at a right-hand position, and 56 to the right of it at a left-hand one.
    const int32_t step = (selIsLeft(pos) ? 1 : -1) * ButtonIndex * (w + sp);
    r.Left += step;
    r.Right += step;
  } else {
    // A column at the bottom grows upwards. Top and centred columns grow downwards, so a centred
    // one has its first button in the middle of the cell, not the whole column.
    const bool bottom = pos == vxcpBottomLeft || pos == vxcpBottomRight;
    const int32_t step = (bottom ? -1 : 1) * ButtonIndex * (h + sp);
    r.Top += step;
    r.Bottom += step;
  }
  return r;
}

int32_t TVXCustomMView::ButtonAtPos(int32_t x, int32_t y, int32_t& ButtonIndex) {
  ButtonIndex = -1;
  if (fThumbButtonCount <= 0) return -1;
  const int32_t idx = ImageAtPosEx(x, y, true, true);
  TRect cell;
  // Cells too narrow to show their buttons do not react to clicks on them either. Where buttons
  // overlap, the loop below lets the lowest index win.
  if (idx < 0 || !cellRectOf(idx, cell) || !ThumbButtonsShown(cell)) return -1;
  for (int32_t b = 0; b < fThumbButtonCount; ++b) {
    const TRect r = ThumbButtonRect(cell, b);
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
      ButtonIndex = b;
      return idx;
    }
  }
  return -1;
}

void TVXCustomMView::ClickButton(int32_t x, int32_t y) {
  int32_t button = -1;
  const int32_t idx = ButtonAtPos(x, y, button);
  if (idx < 0 || !fButtonClickEvent) return;
  // The copy keeps the handler intact if it replaces itself or frees the grid. Nothing of the grid
  // is used after the call, so no alive test is needed.
  const TVXButtonClickEvent handler = fButtonClickEvent;
  handler(this, idx, button);
}

// ---- hints -------------------------------------------------------------------------------------------------

TVXHintSource TVXCustomMView::hintSourceAt(int32_t x, int32_t y, int32_t idx, int32_t& ButtonIdx, TRect& Area) {
  ButtonIdx = -1;
  TRect cell;
  if (!validIndex(idx) || !cellRectOf(idx, cell)) return vxhsControl;
  // Area starts as the whole cell and is narrowed when a check box or button is hit. The check box
  // is tested first and wins where the two overlap; for vxhsControl Area is left as the caller
  // passed it.
  Area = cell;
  // The layer grid answers for check boxes and buttons only to OnGetHint.
  if (ClassName() == "TVarnexaLayerMView" && !OnGetHint) return vxhsThumbnail;
  if (CheckboxAtPos(x, y) == idx) {
    Area = CheckboxRect(cell, GetChecked(idx));
    return vxhsCheckbox;
  }
  int32_t button = -1;
  if (ButtonAtPos(x, y, button) == idx && button >= 0) {
    ButtonIdx = button;
    Area = ThumbButtonRect(cell, button);
    return vxhsButton;
  }
  return vxhsThumbnail;
}

}  // namespace varnexa
