// The image pane of the multi-image print forms.

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/cursors.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "uikit/form_building_p.h"
#include "uikit/multi_print_pane_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa::detail {

namespace {

// The narrowest the pane and the preview beside it may become.
constexpr int32_t mppMinWidth = 80;
// place() takes this width off the client area between the pane and the preview, so the two never
// lie under the splitter.
constexpr int32_t mppSplitterWidth = 5;
constexpr int32_t mppSelectorHeight = 32;

}  // namespace

// Builds the controls and wires their events; nothing is positioned until place() runs. The form
// and the preview are kept as plain pointers and the handlers capture this, so the pane must stay
// alive while its controls can still raise events.
MultiPrintPane::MultiPrintPane(TForm* Form, TVarnexaView* Preview, std::function<void()> Changed,
                               std::function<void()> Resized)
    : fForm(Form), fPreview(Preview), fResized(std::move(Resized)) {
  pnlLeft = makeControl<TPanel>(Form, "pnlLeft");
  pnlLeft->SetBevelOuter(bvNone);
  pnlPrintSelector = makeControl<TPanel>(pnlLeft, "pnlPrintSelector");
  pnlPrintSelector->SetBevelOuter(bvNone);
  cmbPrintSelector = makeControl<TComboBox>(pnlPrintSelector, "cmbPrintSelector");
  cmbPrintSelector->SetStyle(csDropDownList);
  // These entries stand until updateLanguage() replaces them. Their order is fixed: selectedOnly()
  // and setSelectedOnly() take index 0 as all images and index 1 as the selected ones.
  cmbPrintSelector->Items()->Add("Print All");
  cmbPrintSelector->Items()->Add("Print Selected");
  cmbPrintSelector->SetItemIndex(0);
  VarnexaMView1 = makeControl<TVarnexaMView>(pnlLeft, "VarnexaMView1");
  VarnexaMView1->SetStyle(vxmsFlat);
  VarnexaMView1->SetBorderStyle(bsNone);
  VarnexaMView1->SetStoreType(vxtThumb);
  VarnexaMView1->SetThumbWidth(110);
  VarnexaMView1->SetThumbHeight(90);
  VarnexaMView1->SetEnableMultiSelect(true);
  Splitter1 = makeControl<TPanel>(Form, "Splitter1");
  Splitter1->SetBevelOuter(bvNone);
  Splitter1->SetCursor(crHSplit);

  PopupMenu1 = new TPopupMenu(Form);
  PopupMenu1->SetName("PopupMenu1");
  auto add1 = std::make_unique<TMenuItem>(nullptr);
  add1->SetName("Add1");
  add1->OnClick = [this](TObject*) { fPreview->ZoomIn(); };
  // The plain pointer is taken before the item is handed to the menu, because updateLanguage()
  // still has to reach it to set the caption.
  Add1 = add1.get();
  PopupMenu1->Items()->Add(std::move(add1));
  auto delete1 = std::make_unique<TMenuItem>(nullptr);
  delete1->SetName("Delete1");
  delete1->OnClick = [this](TObject*) { fPreview->ZoomOut(); };
  Delete1 = delete1.get();
  PopupMenu1->Items()->Add(std::move(delete1));
  Preview->SetPopupMenu(PopupMenu1);

  tmrUpdatePreview = new TTimer(Form);
  tmrUpdatePreview->SetName("tmrUpdatePreview");
  tmrUpdatePreview->SetEnabled(false);
  tmrUpdatePreview->SetInterval(750);

  // The callback is captured by value, once for the selector and once for the grid, since the
  // constructor's parameter is gone when the events arrive.
  cmbPrintSelector->OnChange = [Changed](TObject*) { Changed(); };
  VarnexaMView1->OnSelectionChanged = [Changed](TObject*) { Changed(); };

  // The splitter is dragged with the left button: the pane follows the
  // pointer (the other way round right to left).
  Splitter1->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t) {
    if (Button != mbLeft) return;
    // X counts from the splitter's own edge. Adding Left turns it into a position on the form,
    // which stays comparable while the splitter itself moves during the drag.
    fDragFrom = Splitter1->Left() + X;
    fDragWidth = leftWidth;
  };
  Splitter1->OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t) {
    // A negative fDragFrom means that no drag is under way; releasing the button puts it back to
    // -1.
    if (fDragFrom < 0) return;
    const int32_t moved = Splitter1->Left() + X - fDragFrom;
    // The width is worked out from the start of the drag, so rounding or clamping in between does
    // not add up. Pressed at 192 with a width of 190 and now at 232, the pane becomes 230 wide, or
    // 150 right to left.
    const int32_t width = fDragWidth + (fForm->UseRightToLeftAlignment() ? -moved : moved);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: a client width of 100 gives 20, raised to 80.
    leftWidth = std::clamp(width, mppMinWidth, std::max(fForm->ClientWidth() - mppMinWidth, mppMinWidth));
    // Only leftWidth has changed so far; the owner's callback has to lead to place() for the new
    // width to show.
    if (fResized) fResized();
  };
  Splitter1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { fDragFrom = -1; };
}

// Defined here, where TVarnexaMIO is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
MultiPrintPane::~MultiPrintPane() = default;

void MultiPrintPane::updateLanguage() {
  // Read before the list is cleared, as the choice goes with the entries. With nothing chosen (-1)
  // the first entry is taken.
  const int32_t chosen = cmbPrintSelector->ItemIndex();
  cmbPrintSelector->Items()->Clear();
  cmbPrintSelector->Items()->Add(VXGetMsgWord(VXMSG_PRINTALL));
  cmbPrintSelector->Items()->Add(VXGetMsgWord(VXMSG_PRINTSELECTED));
  cmbPrintSelector->SetItemIndex(std::max(chosen, 0));
  Add1->SetCaption(VXGetMsgWord(VXMsg_ZoomIn));
  Delete1->SetCaption(VXGetMsgWord(VXMsg_ZoomOut));
}

void MultiPrintPane::fill(TVarnexaMIO* MIO) {
  // Clearing comes before the null check, so that a missing front end or list leaves an empty grid
  // instead of the former images.
  VarnexaMView1->Clear();
  TVXCustomMultiBitmap* list = MIO != nullptr ? MIO->VXMBitmap() : nullptr;
  if (list == nullptr) return;
  VarnexaMView1->SetMultiSelecting(false);
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVXBitmap* image = list->GetTVXBitmap(i);
    if (image == nullptr) {
      // An image that cannot be fetched still gets an entry. Grid index and list index thus stay
      // equal, which printedImages() and source() rely on.
      VarnexaMView1->AppendImage();
      continue;
    }
    try {
      VarnexaMView1->AppendImage(image);
    } catch (...) {
      // A bitmap fetched from the list has to be given back on both paths, so a failing append
      // releases it before the exception goes on.
      list->ReleaseBitmap(i, false);
      throw;
    }
    list->ReleaseBitmap(i, false);
    VarnexaMView1->SetImageFileName(i, list->GetImageFileName(i));
  }
  // The images the application's grid has selected are the ones "selected"
  // prints; without a grid every image is.
  std::vector<int32_t> selected;
  if (IVXMultiImageView* view = MIO->AttachedMView()) {
    for (int32_t k = 0; k < view->MultiSelectedImagesCount(); ++k) selected.push_back(view->MultiSelectedImages(k));
  } else {
    for (int32_t i = 0; i < list->Count(); ++i) selected.push_back(i);
  }
  VarnexaMView1->DeselectAll(false);
  VarnexaMView1->SetMultiSelecting(true);
  // The indices may come from another grid, so those outside this one are skipped.
  for (int32_t idx : selected)
    if (idx >= 0 && idx < VarnexaMView1->ImageCount()) VarnexaMView1->SetSelectedImageEx(idx, false);
  VarnexaMView1->Update();
}

bool MultiPrintPane::selectedOnly() const { return cmbPrintSelector->ItemIndex() == 1; }

void MultiPrintPane::setSelectedOnly(bool Value) { cmbPrintSelector->SetItemIndex(Value ? 1 : 0); }

std::vector<int32_t> MultiPrintPane::printedImages() const {
  std::vector<int32_t> images;
  if (selectedOnly()) {
    images = VarnexaMView1->MultiSelectedImagesList();
    // Ascending order makes the images print in list order whatever order they were picked in, and
    // lets source() recognise an unchanged selection by comparing the two vectors.
    std::sort(images.begin(), images.end());
  } else {
    for (int32_t i = 0; i < VarnexaMView1->ImageCount(); ++i) images.push_back(i);
  }
  return images;
}

// The result is either MIO itself or a front end the pane owns. The latter lasts until a call with
// another selection rebuilds it, so callers must not delete it or hold on to it.
TVarnexaMIO* MultiPrintPane::source(TVarnexaMIO* MIO) {
  if (!selectedOnly() || MIO == nullptr) return MIO;
  TVXCustomMultiBitmap* list = MIO->VXMBitmap();
  if (list == nullptr) return MIO;
  const std::vector<int32_t> images = printedImages();
  if (fSelectionIO && images == fSelectionImages) return fSelectionIO.get();
  // The front end goes before the bitmaps it was built over. If copying raises later on, it is
  // still null, so the next call starts afresh instead of returning half a selection.
  fSelectionIO.reset();
  fSelection.Clear();
  fSelectionImages.clear();
  for (int32_t idx : images) {
    if (idx >= list->Count()) continue;
    TVXBitmap* image = list->GetTVXBitmap(idx);
    if (image == nullptr) continue;
    int32_t k = -1;
    try {
      // k is the place among the copies, not in the list: for images 2 and 5 it is 0 and then 1.
      k = fSelection.AppendImage(image);
    } catch (...) {
      list->ReleaseBitmap(idx, false);
      throw;
    }
    list->ReleaseBitmap(idx, false);
    // What the sheets write beside a thumbnail and the resolution the page
    // layout reads come along with the pixels.
    TVXImageInfo* from = list->GetImageInfo(idx);
    TVXImageInfo* to = fSelection.GetImageInfo(k);
    if (from != nullptr && to != nullptr) {
      to->FileName = from->FileName;
      to->TopText = from->TopText;
      to->InfoText = from->InfoText;
      to->BottomText = from->BottomText;
      to->Background = from->Background;
    }
    if (TIOParams* params = MIO->Params(idx)) fSelection.GetParams(k)->Assign(params);
    fSelectionImages.push_back(idx);
  }
  // The front end is built over the address of fSelection, which therefore has to stay where it is
  // while this object exists.
  fSelectionIO = TVarnexaMIO::CreateFromVXMBitmap(&fSelection);
  fSelectionIO->SetPrintingMaintainAR(MIO->PrintingMaintainAR());
  fSelectionIO->SetPrintingFilterOnSubsampling(MIO->PrintingFilterOnSubsampling());
  fSelectionIO->OnPrintPage = MIO->OnPrintPage;
  // (The key is the grid's selection, so an unavailable image is not
  // copied again at each preview.)
  fSelectionImages = images;
  return fSelectionIO.get();
}

void MultiPrintPane::place(int32_t Top) {
  const int32_t w = fForm->ClientWidth();
  const int32_t h = std::max(fForm->ClientHeight() - Top, 1);
  // The stored width itself is corrected, so a shrunken form also limits the next drag. With a
  // client width of 400 the pane gets at most 400 - 5 - 80 = 315; at 120 the minimum of 80 wins.
  leftWidth = std::clamp(leftWidth, mppMinWidth, std::max(w - mppSplitterWidth - mppMinWidth, mppMinWidth));
  placeControl(pnlLeft, 0, Top, leftWidth, h);
  placeControl(pnlPrintSelector, 0, 0, leftWidth, mppSelectorHeight);
  placeControl(cmbPrintSelector, 4, 4, std::max(leftWidth - 8, 1), 24);
  placeControl(VarnexaMView1, 0, mppSelectorHeight, leftWidth, std::max(h - mppSelectorHeight, 1));
  placeControl(Splitter1, leftWidth, Top, mppSplitterWidth, h);
  // The preview takes what is left: 600 wide with a pane of 190 puts it at 195 with a width of
  // 405.
  const int32_t previewLeft = leftWidth + mppSplitterWidth;
  placeControl(fPreview, previewLeft, Top, std::max(w - previewLeft, 1), h);
}

// Stops at the first image with a text. Images without info are passed over, and a missing front
// end or list counts as no text.
bool anyImageText(TVarnexaMIO* MIO) {
  if (TVXCustomMultiBitmap* list = MIO != nullptr ? MIO->VXMBitmap() : nullptr)
    for (int32_t i = 0; i < list->Count(); ++i)
      if (TVXImageInfo* info = list->GetImageInfo(i))
        if (!info->FileName.empty() || !info->TopText.empty() || !info->BottomText.empty() || !info->InfoText.empty())
          return true;
  return false;
}

void showPageButtons(TVarnexaView* Preview, std::function<int32_t()> Page, std::function<int32_t()> PageCount,
                     std::function<void(int32_t)> SetPage) {
  // Decided once, at the time of the call, so the function has to be called again when the number
  // of pages changes between one and several.
  const bool paged = PageCount() > 1;
  Preview->SetShowButtons(paged ? TVXVButtons{vxbtPrevious, vxbtNext} : TVXVButtons{});
  if (!paged) return;
  // Page is copied here because the state handler below needs it too; that one, being the last
  // user, may take it by move.
  Preview->SetOnButtonClick([Page, SetPage = std::move(SetPage)](TObject*, TVXVButton Button, TMouseButton,
                                                                   TShiftState, bool& Handled) {
    if (Button != vxbtPrevious && Button != vxbtNext) return;
    Handled = true;
    // The range is kept by the state handler, which enables a button only where a page exists.
    // From page 2, Previous asks for 1 and Next for 3.
    SetPage(Page() + (Button == vxbtNext ? 1 : -1));
  });
  Preview->SetOnButtonState(
      [Page = std::move(Page), PageCount = std::move(PageCount)](TObject*, TVXVButton Button, bool& Visible,
                                                                 bool& Enabled) {
        (void)Visible;
        // Pages count from 0: with three pages, Previous is enabled on 1 and 2, and Next on 0 and
        // 1.
        if (Button == vxbtPrevious) Enabled = Page() > 0;
        if (Button == vxbtNext) Enabled = Page() < PageCount() - 1;
      });
}

}  // namespace varnexa::detail
