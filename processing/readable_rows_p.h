#pragma once
// Random access to the rows of a bitmap for cores that read a pixel
// anywhere while they write elsewhere. A memory bitmap's rows are used in
// place; a file-backed or virtual bitmap keeps only one ScanLine row valid
// at a time, so its rows are copied first. Private to the processing
// library.

#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"

namespace varnexa::detail {

class ReadableRows {
public:
  // The rows of Bitmap; with Copy they are always copied, so that the
  // bitmap may be written while the table is read. False (and an empty
  // table) when a row cannot be had.
  bool read(TVXBitmap& Bitmap, bool Copy) {
    fRows.clear();
    fCopy.clear();
    const int32_t height = Bitmap.Height();
    const int64_t rowLen = Bitmap.RowLen();
    if (height <= 0 || rowLen <= 0) return false;
    fRows.resize(static_cast<size_t>(height));
    if (!Copy && !Bitmap.IsVirtual() && Bitmap.Location() == vxMemory) {
      for (int32_t y = 0; y < height; ++y) {
        fRows[static_cast<size_t>(y)] = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
        if (fRows[static_cast<size_t>(y)] == nullptr) return fail();
      }
      return true;
    }
    fCopy.resize(static_cast<size_t>(height) * static_cast<size_t>(rowLen));
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* target = fCopy.data() + static_cast<size_t>(y) * static_cast<size_t>(rowLen);
      const void* row = Bitmap.GetRow(y);
      if (row == nullptr) return fail();
      std::memcpy(target, row, static_cast<size_t>(rowLen));
      Bitmap.FreeRow(y);
      fRows[static_cast<size_t>(y)] = target;
    }
    return true;
  }

  const uint8_t* row(int32_t y) const noexcept { return fRows[static_cast<size_t>(y)]; }

private:
  bool fail() {
    fRows.clear();
    fCopy.clear();
    return false;
  }

  std::vector<const uint8_t*> fRows;
  std::vector<uint8_t> fCopy;
};

}  // namespace varnexa::detail
