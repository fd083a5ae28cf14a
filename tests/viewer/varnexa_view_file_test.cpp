// A file made and decoded by ImageMagick, loaded through the view's
// input/output component and shown zoomed: the window shows ImageMagick's
// pixels. The view's image also goes into a TIFF page through its component.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

// Loads, plays and saves images through the input/output component of a view on a form, and
// compares the results with pixels obtained outside the view. ImageMagick makes the files that are
// loaded and decodes the references, while rsvg-convert renders the saved SVG. Each test first
// installs the services, fills the format registry and registers the built-in formats, and at its
// end undoes the last two in reverse order.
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
  // Set before the load so that its notification is seen. The comparison adds 1 for Source 0 and 0
  // for other sources.
  f.view->OnImageChangeEx = [&](TObject*, int32_t Source) { changes += Source == 0; };
  ASSERT_TRUE(f.view->IO()->LoadFromFile(file));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.view->ImageSet());
  f.view->SetZoom(200);
  // At 200 % the 37 by 23 image is 74 by 46, so 6 is the whole vertical range in a view 40 high.
  // Position (10, 6) starts the drawing at bitmap column 10 / 2 = 5 and row 6 / 2 = 3.
  f.view->SetViewXY(10, 6);
  f.repaintNow();
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  ASSERT_EQ(xSrc, 5);
  ASSERT_EQ(ySrc, 3);
  int mismatches = 0;
  for (int32_t y = yDst; y < yDst + dy; ++y)
    for (int32_t x = xDst; x < xDst + dx; ++x) {
      // A bitmap pixel covers two by two window pixels, so x = xDst + 3 reads column 5 + 3 / 2 =
      // 6. The reference has red at index 0, while TRGB has blue first, hence the comparison by
      // field name.
      const uint8_t* want = ref.at(xSrc + (x - xDst) / 2, ySrc + (y - yDst) / 2);
      const TRGB shown = f.windowPixel(x, y);
      if (shown.r != want[0] || shown.g != want[1] || shown.b != want[2]) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  unregisterBuiltinFormats();
  VXFreeFormatRegistry();
}

// The view's SVG output: the layers as an independent renderer draws them,
// and a front end over a bare bitmap writing its one image.
// The frames an animation playing in the view takes from its component's
// cache are dropped whenever playing starts or stops: a file that went is
// then read again, and fails.
TEST(ViewFile, PlayingChangesDropTheCachedGifFrames) {
  installIoServices();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  testing::TempFolder folder("vxviewgif");
  const std::string file = folder.path("anim.gif");
  ASSERT_TRUE(testing::runImageMagick({"-size", "9x5", "xc:red", "xc:blue", "-loop", "0", file}));

  testing::ViewOnForm f(20, 20);
  TVarnexaIO* io = f.view->IO();
  // Playing must start before the first load, since starting it later would drop the frames that
  // load caches.
  f.view->SetPlaying(true);
  ASSERT_EQ(io->LoadFromFileGIF(file), 2);
  // With the file gone, the next load can succeed only from the cached frames.
  ASSERT_TRUE(std::filesystem::remove(file));
  // Index 1 is the blue frame, so a load that ignored the index would show red.
  io->Params()->SetImageIndex(1);
  ASSERT_EQ(io->LoadFromFileGIF(file), 2);
  EXPECT_EQ(static_cast<TRGB*>(f.view->VXBitmap()->GetScanLine(0))[0], (TRGB{255, 0, 0}));  // blue
  f.view->SetPlaying(false);
  f.view->SetPlaying(true);
  io->Params()->SetImageIndex(0);
  EXPECT_ANY_THROW((void)io->LoadFromFileGIF(file));
  f.view->SetPlaying(false);
  unregisterBuiltinFormats();
  VXFreeFormatRegistry();
}

TEST(ViewFile, SvgOfTheViewRendersItsImage) {
  installIoServices();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  testing::TempFolder folder("vxviewsvg");
  testing::ViewOnForm f(60, 40);
  f.setPattern(24, 16);
  // PNG is lossless, which lets the rendered SVG be compared pixel for pixel with the pattern.
  f.view->IO()->Params()->SVG_ImageCompression = ioPNG;
  const std::string svg = folder.path("view.svg");
  f.view->IO()->SaveToFileSVG(svg);
  EXPECT_FALSE(f.view->IO()->Aborting());
  EXPECT_EQ(f.view->IO()->Params()->FileType, ioSVG);
  std::string output;
  ASSERT_TRUE(testing::runProgram({"rsvg-convert", "-o", folder.path("view.png"), svg}, &output)) << output;
  const testing::ReferenceImage img = testing::decodeWithImageMagick(folder.path("view.png"));
  ASSERT_EQ(img.Width, 24);
  ASSERT_EQ(img.Height, 16);
  int mismatches = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const TRGB want = testing::patternPixel(x, y);
      const uint8_t* got = img.at(x, y);
      if (got[0] != want.r || got[1] != want.g || got[2] != want.b) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);

  TVXBitmap bare;
  testing::fillPattern(&bare, 8, 4);
  // The component works on the bitmap without a view. The bitmap is declared first and so outlives
  // it.
  const auto io = TVarnexaIO::CreateFromBitmap(&bare);
  io->Params()->SVG_ImageCompression = ioPNG;
  TMemoryStream stream;
  io->SaveToStreamSVG(&stream);
  EXPECT_FALSE(io->Aborting());
  // The length is passed because the stream's memory need not end in a zero byte.
  const std::string text(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("<image"), std::string::npos);
  // A null stream is reported through Aborting, not by an exception. This comes last because it
  // turns the flag on.
  io->SaveToStreamSVG(nullptr);
  EXPECT_TRUE(io->Aborting());
  unregisterBuiltinFormats();
  VXFreeFormatRegistry();
}

TEST(ViewFile, ViewImageBecomesATiffPage) {
  installIoServices();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  testing::TempFolder folder("vxview");
  const std::string file = folder.path("small.png");
  ASSERT_TRUE(testing::runImageMagick({"-size", "13x7", "xc:orange", "-depth", "8", file}));
  testing::ViewOnForm f(50, 40);
  ASSERT_TRUE(f.view->IO()->LoadFromFile(file));
  TVXTIFFHandler pages;
  // In a handler without pages, index -1 yields page 0, which is read below.
  ASSERT_TRUE(pages.InsertPageAsImage(f.view, -1));
  ASSERT_EQ(pages.GetPagesCount(), 1);
  // Tag 256 is ImageWidth in the TIFF standard, so it must hold the 13 pixels of the loaded file.
  EXPECT_EQ(pages.GetInteger(0, pages.FindTag(0, 256), 0), 13);
  // The processing component is no source for a page: the call returns false.
  EXPECT_FALSE(pages.InsertPageAsImage(f.view->Proc(), 0));
  unregisterBuiltinFormats();
  VXFreeFormatRegistry();
}

}  // namespace
}  // namespace varnexa
