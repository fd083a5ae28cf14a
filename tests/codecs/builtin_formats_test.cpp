// The formats' start-up fills every built-in codec slot of the front end and
// its end empties them.

#include <gtest/gtest.h>

#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/builtin_codecs.h"

namespace varnexa::testing {
namespace {

TEST(BuiltinFormats, StartFillsEverySlotAndEndEmptiesThem) {
  const TVXBuiltinCodecs saved = VXGetBuiltinCodecs();
  VXSetBuiltinCodecs(TVXBuiltinCodecs{});
  VXRegisterBuiltinCodecs();
  const TVXBuiltinCodecs& c = VXGetBuiltinCodecs();
  const bool all = c.VXReadBMPStream && c.VXWriteBMPStream && c.VXIsPXMStream && c.VXReadPXMStream &&
                   c.VXWritePXMStream && c.VXReadWBMPStream && c.VXWriteWBMPStream && c.VXIsTGAStream &&
                   c.VXReadTGAStream && c.VXWriteTGAStream && c.VXReadPCXStream && c.VXWritePCXStream &&
                   c.VXIsDCXStream && c.VXDCXPageCount && c.VXReadDCXStream && c.VXWriteDCXStream &&
                   c.VXReadBMPRAWStream && c.VXWriteBMPRAWStream;
  EXPECT_TRUE(all);
  const auto* settings = VXGetGlobalSettings();
  EXPECT_TRUE(settings->DefGIF_LZWDECOMPFUNC && settings->DefGIF_LZWCOMPFUNC && settings->DefTIFF_LZWDECOMPFUNC &&
              settings->DefTIFF_LZWCOMPFUNC);
  VXUnregisterBuiltinCodecs();
  const TVXBuiltinCodecs& e = VXGetBuiltinCodecs();
  EXPECT_FALSE(e.VXReadBMPStream || e.VXReadPXMStream || e.VXReadTGAStream || e.VXReadPCXStream ||
               e.VXReadBMPRAWStream);
  VXSetBuiltinCodecs(saved);
}

}  // namespace
}  // namespace varnexa::testing
