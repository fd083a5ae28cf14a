#pragma once
// A plain list of UTF-16 strings, as the wide-character file dialogs hand
// their chosen files back.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXWideStrings : public TObject {
public:
  TVXWideStrings() = default;

  void Clear() { fStrings.clear(); }
  // Each entry is a copy ending at its first zero character, as the list
  // keeps zero-terminated copies. The new index.
  int32_t Add(std::u16string_view S);
  // EListError "List index out of bounds (%d)" outside 0..Count-1.
  std::u16string GetString(int32_t idx) const;
  void SetString(int32_t idx, std::u16string_view S);

  int32_t Count() const noexcept { return static_cast<int32_t>(fStrings.size()); }

private:
  void checkIndex(int32_t idx) const;

  std::vector<std::u16string> fStrings;
};

}  // namespace varnexa
