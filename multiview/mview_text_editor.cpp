// The grid's in-place text editor: a one-line edit box laid over a text row
// of a cell, where that row is drawn. Enter applies the text, Escape drops
// it, and leaving the box applies it; the closing is posted to the grid, so
// that the box is never freed inside its own key or focus handling.

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "multiview/varnexa_mview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/widgets/choice_controls.h"

namespace varnexa {

namespace {

// A gap above this already holds its text row (the layout's rule).
constexpr int32_t kTedGapHoldsText = 12;

}  // namespace

TRect TVXCustomMView::GetTextRect(int32_t idx, TVXMTextPos Position) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered) return TRect{0, 0, -1, -1};
  // The row heights are measured first when the layout has not yet.
  (void)ThumbSizeInfo(itsImage);
  measureTextHeights();
  const TPoint cell = ThumbSizeInfo(itsCell);
  const int32_t x = info->X - fViewX, y = info->Y - fViewY;
  const int32_t rowHeight = Position == vxmtpTop      ? fTopTextHeight
                            : Position == vxmtpBottom ? fBottomTextHeight
                                                      : fInfoTextHeight;
  const int32_t h = std::max(1, rowHeight);
  const int32_t block = CalcTextBlockWidth();
  int32_t left = 0, top = 0, width = 0;
  if (block == 0) {
    // The rows inside the thumbnail box: the top row under the cell's top,
    // the bottom row over its bottom, the info row over the bottom gap.
    left = x + 1 + fTextMargin;
    width = cell.X - 2 * fTextMargin - 2;
    switch (Position) {
      case vxmtpTop: top = y + fTextMargin; break;
      case vxmtpBottom: top = y + cell.Y - h - 1 - fTextMargin; break;
      case vxmtpInfo: {
        int32_t bottomGap = ResolveGap(fBottomGap, false);
        if (fShowText && fBottomGap <= kTedGapHoldsText) bottomGap += std::max(0, fBottomTextHeight);
        top = y + cell.Y - bottomGap - h;
        break;
      }
    }
  } else {
    // The text block right of the image box.
    left = x + (cell.X - block) + fTextMargin;
    width = block - 2 * fTextMargin;
    if (fStyle == vxmsColumns) {
      // The columns run left to right in the order of the positions, each
      // as wide as its text-column width, cut at the end of the block.
      int32_t offset = 0;
      for (int32_t p = 0; p < int32_t(Position); ++p) offset += GetTextColumnWidths(TVXMTextPos(p));
      left += offset;
      width = std::min(GetTextColumnWidths(Position), width - offset);
      top = y + (cell.Y - h) / 2;
    } else {
      // Three rows (top, info, bottom) centred in thirds of the block.
      const int32_t third = (cell.Y - 2 * fTextMargin) / 3;
      const int32_t row = Position == vxmtpTop ? 0 : Position == vxmtpInfo ? 1 : 2;
      top = y + fTextMargin + third * row + (third - h) / 2;
    }
  }
  width = std::max(0, width);
  return TRect{left, top, left + width - 1, top + h - 1};
}

void TVXCustomMView::ShowTextEditor(int32_t idx, TVXMTextPos Position) {
  const std::shared_ptr<bool> alive = fAlive;
  if (fTextEditor) {
    HideTextEditor(true);
    if (!*alive) return;
  }
  if (fReadOnly || !fShowText || fDestroying || !HandleAllocated()) return;
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered) return;
  const TVXVarnexaMViewDefaultText kind = Position == vxmtpTop      ? fDefaultTopText
                                          : Position == vxmtpBottom ? fDefaultBottomText
                                                                    : fDefaultInfoText;
  if (kind == vxdtNone) return;
  const TRect r = GetTextRect(idx, Position);
  if (r.Right < r.Left || r.Bottom < r.Top) return;
  TFont* font = Position == vxmtpTop      ? fTopTextFont.get()
                : Position == vxmtpBottom ? fBottomTextFont.get()
                                          : fInfoTextFont.get();
  const uint64_t serial = info->Serial;
  const std::string text = GetDisplayText(idx, Position, false, true);
  if (!*alive) return;

  auto edit = std::make_shared<TEdit>(nullptr);
  edit->Font()->Assign(font);
  edit->SetText(text);
  edit->SetBounds(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
  const uint32_t generation = ++fEditGeneration;
  const HWND window = Handle();
  edit->OnKeyDown = [window, generation](TObject*, uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    (void)PostMessage(window, kMsgTextEditorDone, Key == VK_RETURN ? 1 : 0, LPARAM(generation));
    Key = 0;
  };
  edit->OnExit = [window, generation](TObject*) {
    (void)PostMessage(window, kMsgTextEditorDone, 1, LPARAM(generation));
  };
  fTextEditor = edit;
  fEditSerial = serial;
  fEditPosition = Position;
  fEditIndexHint = idx;
  edit->SetParent(this);
  edit->Show();
  if (CanFocus()) edit->SetFocus();
  edit->SelectAll();
}

bool TVXCustomMView::ShowTextEditor(bool AtCursor) {
  static constexpr std::array<TVXMTextPos, 3> order{vxmtpBottom, vxmtpTop, vxmtpInfo};
  const std::shared_ptr<bool> alive = fAlive;
  if (!AtCursor) {
    if (!validIndex(fSelectedImage)) return false;
    for (const TVXMTextPos position : order) {
      const TVXVarnexaMViewDefaultText kind = position == vxmtpTop      ? fDefaultTopText
                                              : position == vxmtpBottom ? fDefaultBottomText
                                                                        : fDefaultInfoText;
      if (kind == vxdtNone) continue;
      ShowTextEditor(fSelectedImage, position);
      return *alive && TextEditorShowing();
    }
    return false;
  }
  TPoint pt{0, 0};
  if (!HandleAllocated() || !GetCursorPos(pt)) return false;
  pt = ScreenToClient(pt);
  const int32_t idx = ImageAtPos(pt.X, pt.Y, true);
  if (idx < 0) return false;
  for (const TVXMTextPos position : order) {
    const TRect r = GetTextRect(idx, position);
    if (pt.X < r.Left || pt.X > r.Right || pt.Y < r.Top || pt.Y > r.Bottom) continue;
    ShowTextEditor(idx, position);
    return *alive && TextEditorShowing();
  }
  return false;
}

void TVXCustomMView::HideTextEditor(bool EnactChanges) {
  if (!fTextEditor) return;
  // Taken out first: whatever runs below sees no editor.
  std::shared_ptr<TEdit> edit = std::move(fTextEditor);
  fTextEditor.reset();
  std::string text = edit->Text();
  const uint64_t serial = fEditSerial;
  const TVXMTextPos position = fEditPosition;
  const int32_t hint = fEditIndexHint;
  fEditIndexHint = -1;
  edit->OnKeyDown = nullptr;
  edit->OnExit = nullptr;
  const bool hadFocus = !fDestroying && edit->HandleAllocated() && edit->Focused();
  edit->Hide();
  edit->SetParent(nullptr);
  edit.reset();
  if (!EnactChanges || fDestroying) {
    if (hadFocus && CanFocus()) SetFocus();
    return;
  }
  const std::shared_ptr<bool> alive = fAlive;
  if (hadFocus && CanFocus()) SetFocus();
  // The entry is followed by its serial: the list may have changed since
  // the editor opened.
  auto find = [&]() -> int32_t {
    if (validIndex(hint) && entry(hint)->Serial == serial) return hint;
    for (int32_t i = 0; i < GetImageCount(); ++i)
      if (entry(i)->Serial == serial) return i;
    return -1;
  };
  int32_t idx = find();
  if (idx < 0) return;
  bool allow = true;
  DoEditText(idx, position, text, allow);
  if (!*alive || !allow) return;
  idx = find();
  if (idx >= 0) (void)SetDisplayText(idx, position, text);
}

}  // namespace varnexa
