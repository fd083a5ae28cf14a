#pragma once
// Sets a bitmap's row access (whether file-backed rows are read before they
// are handed out, or written back after) for the life of the scope, and puts
// the previous access back, also when an exception passes.

#include "bitmap/base_bitmap.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API AccessScope {
public:
  AccessScope(TVXBaseBitmap& Bitmap, TVXDataAccess Access) : fBitmap(Bitmap), fSaved(Bitmap.Access()) {
    Bitmap.SetAccess(Access);
  }
  ~AccessScope() { fBitmap.SetAccess(fSaved); }
  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

private:
  TVXBaseBitmap& fBitmap;
  TVXDataAccess fSaved;
};

}  // namespace varnexa
