#pragma once
// Sets a bitmap's row access (whether file-backed rows are read before they
// are handed out, or written back after) for the life of the scope, and puts
// the previous access back, also when an exception passes.

#include "bitmap/base_bitmap.h"

namespace varnexa {

class TVXAccessScope {
public:
  TVXAccessScope(TVXBaseBitmap& Bitmap, TVXDataAccess Access) : fBitmap(Bitmap), fSaved(Bitmap.Access()) {
    Bitmap.SetAccess(Access);
  }
  ~TVXAccessScope() { fBitmap.SetAccess(fSaved); }
  TVXAccessScope(const TVXAccessScope&) = delete;
  TVXAccessScope& operator=(const TVXAccessScope&) = delete;

private:
  TVXBaseBitmap& fBitmap;
  TVXDataAccess fSaved;
};

}  // namespace varnexa
