// CRW files from outside bytes: the CIFF heap walk to the preview record,
// then the preview's decode through the registered JPEG codec; either the
// bitmap is filled or Aborting is set.

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/crw_preview.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
    return true;
  }();
  (void)registered;
  TBytesStream stream(std::vector<uint8_t>(data, data + size));
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXExtractCRWJpeg(&bitmap, &stream, params, progress);
  return 0;
}
