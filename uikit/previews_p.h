#pragma once
// What the previews dialog's sources share: the page table.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/word_ids.h"
#include "procfront/proc_component.h"
#include "uikit/previews.h"

namespace varnexa::detail {

struct PreviewsPageInfo {
  const char* name;
  const char* designCaption;
  TMsgLanguageWords captionWord;
  TPreviewEffect member;
  // The undo caption: the first word, then "/" and the second when there is one.
  TMsgLanguageWords undoWord;
  TMsgLanguageWords undoWord2;
  bool hasUndoWord2;
};

// Indexed by page number.
extern const std::array<PreviewsPageInfo, kPreviewsPageCount> kPreviewsPages;
// The page numbers in the page control's order.
extern const std::array<TPreviewsPage, kPreviewsPageCount> kPreviewsPageOrder;

// The undo caption of a page in the current language.
std::string previewsUndoCaption(int32_t Page);

}  // namespace varnexa::detail
