// The table of codec entry points the codec libraries fill at start-up.

#include "io/builtin_codecs.h"

namespace varnexa {

namespace {

TVXBuiltinCodecs& installedCodecs() noexcept {
  static TVXBuiltinCodecs codecs;
  return codecs;
}

}  // namespace

const TVXBuiltinCodecs& VXGetBuiltinCodecs() noexcept { return installedCodecs(); }

void VXSetBuiltinCodecs(const TVXBuiltinCodecs& Codecs) noexcept { installedCodecs() = Codecs; }

}  // namespace varnexa
