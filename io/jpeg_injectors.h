#pragma once
// The JPEG codec's metadata rewriting (EXIF and IPTC segments replaced
// without decoding), lent to the front end: the codec lies above this
// module, so its descriptor installs the routines here when it registers.

#include "foundation/definitions.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXIPTCInfoList;

namespace detail {

struct JpegInjectors {
  bool (*exif)(TStream* In, TStream* Out, TIOParams& Params, TProgressRec& Progress) = nullptr;
  bool (*iptc)(TStream* In, TStream* Out, TVXIPTCInfoList* IPTC, TProgressRec& Progress) = nullptr;
};

// Installs (or, with empty members, removes) the routines.
void installJpegInjectors(const JpegInjectors& Injectors) noexcept;
const JpegInjectors& jpegInjectors() noexcept;

}  // namespace detail
}  // namespace varnexa
