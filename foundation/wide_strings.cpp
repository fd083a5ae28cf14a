/*
 * Stores strings as owned copies. Add and SetString cut their text through the same helper, and
 * GetString and SetString check the index before touching the vector, so a refused call leaves the
 * list unchanged.
 */
#include "foundation/wide_strings.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace {

// Without a zero character find returns npos, and substr then keeps the whole text.
std::u16string terminatedCopy(std::u16string_view s) { return std::u16string(s.substr(0, s.find(u'\0'))); }

}  // namespace

void TVXWideStrings::checkIndex(int32_t idx) const {
  if (idx < 0 || idx >= Count()) throw EListError("List index out of bounds (" + IntToStr(idx) + ")");
}

int32_t TVXWideStrings::Add(std::u16string_view S) {
  if (Count() >= MaxListSize) throw EListError("List capacity out of bounds (" + IntToStr(Count()) + ")");
  fStrings.push_back(terminatedCopy(S));
  return Count() - 1;
}

std::u16string TVXWideStrings::GetString(int32_t idx) const {
  checkIndex(idx);
  return fStrings[static_cast<std::size_t>(idx)];
}

void TVXWideStrings::SetString(int32_t idx, std::u16string_view S) {
  checkIndex(idx);
  fStrings[static_cast<std::size_t>(idx)] = terminatedCopy(S);
}

}  // namespace varnexa
