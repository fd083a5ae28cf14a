// JPEG files from outside bytes through the marker rewriters (EXIF and IPTC
// injection) and the lossless transform: each ends with a result or the
// abort flag, never reading or writing out of bounds or looping.

#include <cstdint>
#include <cstdlib>

#include "codecs/jpeg/jpeg_transform.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/iptc_info.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    installIoServices();
    return true;
  }();
  (void)installed;

  TMemoryStream input;
  if (size > 0) input.WriteBuffer(data, static_cast<int64_t>(size));

  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);

  TIOParams params(nullptr);
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "Fuzz";
  input.SetPosition(0);
  TMemoryStream exifOut;
  (void)VXInjectJPEGEXIF(&input, &exifOut, params, progress);

  TVXIPTCInfoList iptc;
  iptc.AddStringItem(2, 5, "Fuzz");
  input.SetPosition(0);
  TMemoryStream iptcOut;
  (void)VXInjectJPEGIPTC(&input, &iptcOut, &iptc, progress);

  // The last byte picks the operation, so the corpus's files try each.
  const int32_t transform = size > 0 ? data[size - 1] % 9 : 0;
  input.SetPosition(0);
  TMemoryStream transformed;
  aborting = false;
  VXJpegLosslessTransformStream(&input, &transformed, progress, transform, (size & 1) != 0,
                                static_cast<int32_t>(size % 3), TRect{8, 8, 23, 23}, false);
  return 0;
}
