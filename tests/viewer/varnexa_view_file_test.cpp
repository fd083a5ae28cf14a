// A file made and decoded by ImageMagick, loaded through the view's
// input/output component and shown zoomed: the window shows ImageMagick's
// pixels.

#include <gtest/gtest.h>

#include <string>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "procfront/proc_unit.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

TEST(ViewFile, LoadedImageShowsWhatImageMagickDecodes) {
  installIoServices();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  testing::TempFolder folder("vxview");
  const std::string file = folder.path("plasma.png");
  ASSERT_TRUE(testing::runImageMagick({"-seed", "7", "-size", "37x23", "plasma:fractal", "-depth", "8", file}));
  const testing::ReferenceImage ref = testing::decodeWithImageMagick(file);
  ASSERT_EQ(ref.Width, 37);

  testing::ViewOnForm f(50, 40);
  f.view->SetScrollBars(ssNone);
  f.show();
  int changes = 0;
  f.view->OnImageChangeEx = [&](TObject*, int32_t Source) { changes += Source == 0; };
  ASSERT_TRUE(f.view->IO()->LoadFromFile(file));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.view->ImageSet());
  f.view->SetZoom(200);
  f.view->SetViewXY(10, 6);
  f.repaintNow();
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  ASSERT_EQ(xSrc, 5);
  ASSERT_EQ(ySrc, 3);
  int mismatches = 0;
  for (int32_t y = yDst; y < yDst + dy; ++y)
    for (int32_t x = xDst; x < xDst + dx; ++x) {
      const uint8_t* want = ref.at(xSrc + (x - xDst) / 2, ySrc + (y - yDst) / 2);
      const TRGB shown = f.windowPixel(x, y);
      if (shown.r != want[0] || shown.g != want[1] || shown.b != want[2]) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  unregisterBuiltinFormats();
  VXFreeFormatRegistry();
}

}  // namespace
}  // namespace varnexa
