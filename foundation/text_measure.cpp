#include "foundation/text_measure.h"

#include <vector>

#include "platform/gui/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

TSize extentOf(TCanvas* canvas, std::string_view text) {
  TSize size;
  if (canvas == nullptr) return size;
  if (!GetTextExtentPoint32(canvas->Handle(), text, &size)) return {};
  return size;
}

// Byte offsets of the code points of text, and its length as the last entry,
// so that cuts never split a character.
std::vector<std::size_t> codePointStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    detail::utf8Next(text, pos);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

int32_t VXTextWidth(TCanvas* Canvas, std::string_view Text) { return extentOf(Canvas, Text).cx; }

int32_t VXTextHeight(TCanvas* Canvas, std::string_view Text) { return extentOf(Canvas, Text).cy; }

void VXShortenTextToWidth(const std::string& Text, int32_t Mode, TCanvas* Canvas, int32_t MaxWidth,
                          std::string& Result) {
  if (Canvas == nullptr) throw EArgumentException("VXShortenTextToWidth needs a canvas");
  Result = Text;
  if (Mode != 0 && Mode != 1) return;

  const std::vector<std::size_t> starts = codePointStarts(Text);
  const std::size_t length = starts.size() - 1;
  for (std::size_t i = 1;;) {
    if (detail::utf8Length(Result) < 2 || Canvas->TextWidth(Result) <= MaxWidth) return;
    ++i;
    std::string trial;
    if (Mode == 0) {
      // The first length - i characters.
      if (i >= length) return;
      trial = TrimRight(std::string_view(Text).substr(0, starts[length - i]));
    } else {
      // From the i-th character (1-based) on.
      if (i > length) return;
      trial = TrimLeft(std::string_view(Text).substr(starts[i - 1]));
    }
    if (trial.empty()) return;
    Result = Mode == 0 ? trial + "..." : "..." + trial;
  }
}

}  // namespace varnexa
