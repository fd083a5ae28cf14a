#pragma once
// What the multi-image print form and the contact-sheet form share: the
// left pane listing the images (the choice of all or the selected ones above
// a thumbnail grid), the splitter beside it, the popup menu that zooms the
// preview, the preview's delay timer, and the front end that prints exactly
// the images chosen. Also what every print form's preview shares: its paging
// buttons.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mio/multi_bitmap.h"

namespace varnexa {

class TComboBox;
class TForm;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TTimer;
class TVarnexaMIO;
class TVarnexaMView;
class TVarnexaView;

namespace detail {

class MultiPrintPane {
public:
  // The controls on Form; Changed runs when the choice of images changed,
  // Resized when the splitter moved.
  MultiPrintPane(TForm* Form, TVarnexaView* Preview, std::function<void()> Changed, std::function<void()> Resized);
  ~MultiPrintPane();

  // Lists the images of MIO in the grid, selected as the front end's
  // attached grid has them (every image without one).
  void fill(TVarnexaMIO* MIO);
  // Whether only the images selected in the grid are printed.
  bool selectedOnly() const;
  void setSelectedOnly(bool Value);
  // The images printed, in their order: the selected ones, or all.
  std::vector<int32_t> printedImages() const;
  // The front end to print from: MIO itself for all images, else one over
  // copies of the selected images (with their parameters and texts), kept
  // while the selection stays the same.
  TVarnexaMIO* source(TVarnexaMIO* MIO);
  // Places the pane at the left of the client area from Top down (mirrored
  // right to left) and the preview beside it.
  void place(int32_t Top);
  // Words of the current language into the selector and the menu.
  void updateLanguage();

  TPanel* pnlLeft = nullptr;
  TPanel* pnlPrintSelector = nullptr;
  TComboBox* cmbPrintSelector = nullptr;
  TVarnexaMView* VarnexaMView1 = nullptr;
  TPanel* Splitter1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Add1 = nullptr;
  TMenuItem* Delete1 = nullptr;
  TTimer* tmrUpdatePreview = nullptr;
  // The width of the left pane.
  int32_t leftWidth = 190;

private:
  TForm* fForm;
  TVarnexaView* fPreview;
  std::function<void()> fResized;
  int32_t fDragFrom = -1;
  int32_t fDragWidth = 0;
  // The copies printed for a selection, and which images they are.
  TVXMultiBitmap fSelection;
  std::unique_ptr<TVarnexaMIO> fSelectionIO;
  std::vector<int32_t> fSelectionImages;
};

// Form's copies of Pane's controls (the form's fields of the same names).
template <class Form>
void takePaneControls(Form& F, const MultiPrintPane& Pane) {
  F.pnlLeft = Pane.pnlLeft;
  F.pnlPrintSelector = Pane.pnlPrintSelector;
  F.cmbPrintSelector = Pane.cmbPrintSelector;
  F.VarnexaMView1 = Pane.VarnexaMView1;
  F.Splitter1 = Pane.Splitter1;
  F.PopupMenu1 = Pane.PopupMenu1;
  F.Add1 = Pane.Add1;
  F.Delete1 = Pane.Delete1;
  F.tmrUpdatePreview = Pane.tmrUpdatePreview;
}

// Whether any image of MIO has a file name or a text to print under it.
bool anyImageText(TVarnexaMIO* MIO);

// The preview's previous and next buttons, shown while there is more than
// one page (PageCount): each is enabled while there is a page that way from
// Page, and a click on one hands SetPage the page one before or after.
void showPageButtons(TVarnexaView* Preview, std::function<int32_t()> Page, std::function<int32_t()> PageCount,
                     std::function<void(int32_t)> SetPage);

}  // namespace detail
}  // namespace varnexa
