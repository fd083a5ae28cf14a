// The module's start installs the pack's row colour converter, which new
// settings objects and the codecs use, and starts the download library,
// which the module's end shuts down.

#include <gtest/gtest.h>

#include <array>

#include "bitmap/cmyk_conversion.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/url_download.h"
#include "io/url_download_p.h"
#include "io_fixture.h"

namespace varnexa::testing {
namespace {

class IOUnit : public IOParamsTest {};

TEST_F(IOUnit, StartInstallsTheRowConverterAndEndRemovesIt) {
  ioUnitInit();
  EXPECT_EQ(VXGetGlobalSettings()->ConvertColorFunction, &VXDefaultConvertColor);

  // A CMYK row comes out as the pack's CMYK conversion gives it, with or
  // without a parameter set.
  const std::array<TCMYK, 3> cmyk{TCMYK{255, 255, 255, 255}, TCMYK{0, 255, 255, 255}, TCMYK{128, 64, 200, 90}};
  std::array<TRGB, 3> expected{};
  VXCMYKRowToRGB(cmyk.data(), expected.data(), 3);
  TIOParams params(nullptr);
  for (TIOParams* p : {static_cast<TIOParams*>(nullptr), &params}) {
    std::array<TCMYK, 3> in = cmyk;
    std::array<TRGB, 3> out{};
    VXGetGlobalSettings()->ConvertColorFunction(in.data(), vxcmsCMYK, out.data(), vxcmsBGR, 3, p);
    EXPECT_EQ(out, expected) << (p ? "with" : "without") << " parameters";
  }
  // Converting created no profile in the set.
  EXPECT_FALSE(params.ContainsInfo().Contains(vxrICC));

  ioUnitFinal();
  EXPECT_EQ(VXGetGlobalSettings()->ConvertColorFunction, nullptr);
  installIoServices();
}

TEST_F(IOUnit, TheFirstDownloadStartsTheDownloadLibraryAndTheEndFreesIt) {
  // The start leaves the library alone: programs that never download do
  // not pay for it.
  ioUnitFinal();
  ioUnitInit();
  EXPECT_FALSE(detail::downloadLibraryLoaded());
  // An address that cannot be reached fails, it does not crash; the library
  // is started on the way.
  TMemoryStream stream;
  std::string extension;
  EXPECT_FALSE(VXDownloadURL("http://127.0.0.1:1/image.png", &stream, "", "", "", nullptr, nullptr, nullptr,
                             extension));
  EXPECT_TRUE(detail::downloadLibraryLoaded());
  ioUnitFinal();
  EXPECT_FALSE(detail::downloadLibraryLoaded());
  installIoServices();
}

}  // namespace
}  // namespace varnexa::testing
