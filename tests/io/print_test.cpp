// Printing the current image: pages written through the PDF-file printer
// and checked with poppler's pdfinfo and pdftoppm, and previews drawn into
// platform bitmaps.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/printer.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::ReferenceImage;
using testing::TempFolder;

constexpr TColor Red = 0x0000FF;

// A printer of its own, made current for the test: 4 x 6 inch paper at 50
// dots per inch, writing a PDF file.
class PrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    fPrinter.SetPaperSize(4, 6);
    fPrinter.SetResolution(50);
    fPrinter.SetOutputFileName(fFolder.path("out.pdf"));
    fPrevious = SetPrinter(&fPrinter);
    ASSERT_TRUE(fImage.Allocate(100, 50, Red, 255));
    fIO = TVarnexaIO::CreateFromBitmap(&fImage);
  }
  void TearDown() override { SetPrinter(fPrevious == &fPrinter ? nullptr : fPrevious); }

  std::string pdfInfo(const std::string& Key) {
    std::string out;
    EXPECT_TRUE(testing::runProgram({"pdfinfo", fPrinter.OutputFileName()}, &out));
    const size_t at = out.find(Key + ":");
    if (at == std::string::npos) return {};
    size_t from = out.find_first_not_of(' ', at + Key.size() + 1);
    return out.substr(from, out.find('\n', from) - from);
  }
  // Page Page (1-based) of the output at 50 dpi, as pdftoppm draws it.
  ReferenceImage page(int Page) {
    const std::string base = fFolder.path("page");
    const std::string n = std::to_string(Page);
    EXPECT_TRUE(testing::runProgram({"pdftoppm", "-r", "50", "-f", n, "-l", n, "-singlefile",
                                     fPrinter.OutputFileName(), base}));
    return testing::readPnm(testing::readFile(base + ".ppm"));
  }
  static bool isRed(const ReferenceImage& Image, int x, int y) {
    const uint8_t* p = Image.at(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }
  static bool isWhite(const ReferenceImage& Image, int x, int y) {
    const uint8_t* p = Image.at(x, y);
    return p[0] > 230 && p[1] > 230 && p[2] > 230;
  }

  TempFolder fFolder{"vxprint"};
  TPrinter fPrinter;
  TPrinter* fPrevious = nullptr;
  TVXBitmap fImage;
  std::unique_ptr<TVarnexaIO> fIO;
};

TEST_F(PrintTest, PrinterCanvasReportsThePagesDevice) {
  HDC dc = fPrinter.Canvas()->Handle();
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 50);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 50);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 300);
  fPrinter.SetOrientation(poLandscape);
  EXPECT_EQ(GetDeviceCaps(fPrinter.Canvas()->Handle(), HORZRES), 300);
}

TEST_F(PrintTest, PrinterRefusesMisuse) {
  EXPECT_THROW(fPrinter.NewPage(), EPrinter);
  EXPECT_THROW(fPrinter.EndDoc(), EPrinter);
  EXPECT_THROW(fPrinter.SetResolution(0), EPrinter);
  EXPECT_THROW(fPrinter.SetPaperSize(-1, 5), EPrinter);
  TPrinter noFile;
  EXPECT_THROW(noFile.BeginDoc(), EPrinter);
  fPrinter.SetOutputFileName(fFolder.path("missing/dir/out.pdf"));
  EXPECT_THROW(fPrinter.BeginDoc(), EPrinter);
  EXPECT_FALSE(fPrinter.Printing());
}

// A print file replaces a file of its name only when the document is whole:
// an aborted job and one the disk refuses leave the old file as it was.
TEST_F(PrintTest, AnAbortedOrFailedJobKeepsTheFileThatWasThere) {
  const std::string file = fPrinter.OutputFileName();
  ASSERT_TRUE(testing::writeFile(file, std::string("the earlier document")));
  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, false, false, "", 5, 0);
  fPrinter.Abort();
  EXPECT_EQ(testing::readText(file), "the earlier document");

  const int status = testing::runWithFileSizeLimit(200, [&] {
    try {
      fPrinter.BeginDoc();
      fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, false, false, "", 5, 0);
      fPrinter.EndDoc();
      return 1;
    } catch (const std::exception&) {
      return 0;
    }
  });
  EXPECT_EQ(status, 0) << "1: the job reported success, 255: no limit";
  EXPECT_EQ(testing::readText(file), "the earlier document");
  EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{"out.pdf"});

  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, false, false, "", 5, 0);
  fPrinter.EndDoc();
  EXPECT_EQ(pdfInfo("Pages"), "1");
}

// Normal size at the image's resolution: 100 x 50 pixels at 50 dpi are 2 x 1
// inches, placed at the top-left margin of one inch.
TEST_F(PrintTest, NormalSizeLiesAtTheMarginsWithItsPhysicalSize) {
  fIO->Params()->SetDpiX(50);
  fIO->Params()->SetDpiY(50);
  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, false, false, "", 5, 0);
  fPrinter.EndDoc();
  EXPECT_EQ(pdfInfo("Pages"), "1");
  EXPECT_EQ(pdfInfo("Page size").substr(0, 13), "288 x 432 pts");
  const ReferenceImage p = page(1);
  ASSERT_EQ(p.Width, 200);
  ASSERT_EQ(p.Height, 300);
  EXPECT_TRUE(isRed(p, 52, 52));
  EXPECT_TRUE(isRed(p, 147, 97));
  EXPECT_TRUE(isWhite(p, 47, 52));
  EXPECT_TRUE(isWhite(p, 153, 75));
  EXPECT_TRUE(isWhite(p, 100, 103));
}

// Fit to page centres the image in the printable area: 2 x 4 inches inside
// one-inch margins, so 2 x 1 inches centred vertically (2.5 .. 3.5).
TEST_F(PrintTest, FitToPageFillsThePrintableWidthCentred) {
  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpCenter, vxhpCenter, vxsFitToPage, 0, 0, 1.0, false, false, "", 5, 0);
  fPrinter.EndDoc();
  const ReferenceImage p = page(1);
  ASSERT_EQ(p.Width, 200);
  EXPECT_TRUE(isRed(p, 52, 128));
  EXPECT_TRUE(isRed(p, 147, 172));
  EXPECT_TRUE(isWhite(p, 100, 122));
  EXPECT_TRUE(isWhite(p, 100, 178));
}

// Two pages across for a 2 x 1 tiling: a new printer page before the second
// tile, each holding its half of the image.
TEST_F(PrintTest, MultiplePagesTileTheImageOverPrinterPages) {
  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 0, 0, 0, 0, vxvpTop, vxhpLeft, vxsMultiplePages, 2, 1, 1.0, false, false, "", 5, 0);
  fPrinter.EndDoc();
  EXPECT_EQ(pdfInfo("Pages"), "2");
  for (int n : {1, 2}) {
    const ReferenceImage p = page(n);
    ASSERT_EQ(p.Width, 200) << n;
    EXPECT_TRUE(isRed(p, 5, 5)) << n;
    EXPECT_TRUE(isRed(p, 195, 195)) << n;
    EXPECT_TRUE(isWhite(p, 100, 205)) << n;
  }
}

// The preview shows the page scaled into the bitmap, the heading without its
// page marker, and a dotted frame on the margins.
TEST_F(PrintTest, PreviewDrawsTheChosenTileAndTheMarginFrame) {
  TBitmap preview;
  std::string heading;
  fIO->OnPrintPage = [&](TObject*, int32_t, bool Thumbs, int32_t, int32_t, double, double, std::string& Heading,
                         TFont*) {
    EXPECT_FALSE(Thumbs);
    heading = Heading;
  };
  fIO->PreviewPrintImage(&preview, 205, 305, nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsFitToPage, 0, 0, 1.0, false,
                         false, "Page###One", 5, 0, -1);
  EXPECT_EQ(heading, "PageOne");
  ASSERT_EQ(preview.Width(), 200);
  ASSERT_EQ(preview.Height(), 300);
  int framed = 0;
  for (int y = 150; y < 250; ++y) framed += preview.Canvas()->Pixels(50, y) == TColor(0xC0C0C0);
  EXPECT_GT(framed, 30);
  EXPECT_EQ(preview.Canvas()->Pixels(49, 200), TColor(0xFFFFFF));
  EXPECT_EQ(preview.Canvas()->Pixels(5, 5), TColor(0xFFFFFF));
  EXPECT_EQ(preview.Canvas()->Pixels(100, 90), Red);
}

TEST_F(PrintTest, SubsamplingFilterOnlyWhenPrintedSmaller) {
  TempFolder logs("vxprintlog");
  TVarnexaIO::SetPrintLogFile(logs.path("trace.txt"));
  fIO->SetPrintingFilterOnSubsampling(rfLanczos3);
  TBitmap canvasBitmap(400, 400);
  fIO->PrintImagePosEx(&fImage, canvasBitmap.Canvas(), 100, 100, 0, 0, 0.5, 0.25, 1.0);
  fIO->PrintImagePosEx(&fImage, canvasBitmap.Canvas(), 100, 100, 0, 0, 2, 1, 1.0);
  TVarnexaIO::SetPrintLogFile("");
  const std::string trace = testing::readText(logs.path("trace.txt"));
  const size_t with = trace.find("calling RenderToCanvas with subsampling filter");
  const size_t without = trace.find("calling RenderToCanvas without subsampling filter");
  ASSERT_NE(with, std::string::npos);
  ASSERT_NE(without, std::string::npos);
  EXPECT_LT(with, without);
}

// One filled-rectangle mark of Colour over Bounds, loaded into Params.
void addFilledRectangleMark(TIOParams& Params, const TRect& Bounds, TRGB Colour) {
  std::vector<uint8_t> block;
  const auto le32 = [&block](int32_t v) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
  };
  le32(0);
  le32(1);
  le32(5);
  le32(164);
  const size_t attributes = block.size();
  block.resize(attributes + 164, 0);
  block[attributes] = 6;
  TVXImagingAnnot* annot = Params.ImagingAnnot();
  annot->LoadFromStandardBuffer(block.data(), static_cast<int32_t>(block.size()));
  ASSERT_GT(annot->ObjectsCount(), 0);
  OIAN_MARK_ATTRIBUTES& a = annot->GetObject(annot->ObjectsCount() - 1)->attrib;
  a.lrBounds = Bounds;
  a.rgbColor1 = TRGBQuad{Colour.b, Colour.g, Colour.r, 0};
}

// The imaging annotations go on the printed image only when asked for. They
// are drawn by the viewer module (its tests print them): without it, asking
// for them raises before anything reaches the page. An own block of vector
// objects needs the vector-object module (its tests print them) and says so
// too.
TEST_F(PrintTest, AnnotationsArePrintedWhenAsked) {
  fIO->Params()->SetDpiX(50);
  fIO->Params()->SetDpiY(50);
  addFilledRectangleMark(*fIO->Params(), TRect{10, 10, 40, 40}, TRGB{255, 0, 0});
  const auto vectorOnly = TVarnexaIO::CreateFromBitmap(&fImage);
  const std::string vector = std::string("VARNEXAANNOT") + "VXV objects";
  vectorOnly->Params()->VarnexaAnnot()->LoadFromBuffer(vector.data(), static_cast<int32_t>(vector.size()));
  TBitmap preview;
  try {
    vectorOnly->PreviewPrintImage(&preview, 205, 305, nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0,
                                  true, false, "", 5, 0, -1);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ("Vector-object annotations need a TVarnexaVect", e.what());
  }

  fPrinter.BeginDoc();
  fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, false, false, "", 5, 0);
  try {
    fIO->PrintImage(nullptr, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, true, false, "", 5, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ("Imaging annotations need the viewer module", e.what());
  }
  fPrinter.EndDoc();
  ASSERT_EQ(pdfInfo("Pages"), "1");
  // The page holds the image from (50, 50), one image pixel per page pixel.
  EXPECT_TRUE(isRed(page(1), 75, 75));
  EXPECT_EQ(fImage.GetPixels_vx24RGB(25, 25), (TRGB{0, 0, 255}));
}

TEST(FitTextToWidth, ShortensWholeCharactersAndEndsWithDots) {
  TBitmap surface(200, 50);
  TCanvas* canvas = surface.Canvas();
  const std::string text = "Heading \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 over the page";
  EXPECT_EQ(VXFitTextToWidth(canvas, text, canvas->TextWidth(text)), text);
  for (int32_t width : {canvas->TextWidth(text) - 1, canvas->TextWidth("Heading \xC3\xA9\xC3\xA9..."), 1}) {
    const std::string fitted = VXFitTextToWidth(canvas, text, width);
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    if (fitted != "...") {
      EXPECT_LE(canvas->TextWidth(fitted), width);
      // The part kept is a whole prefix, never half of a two-byte character.
      const std::string kept = fitted.substr(0, fitted.size() - 3);
      EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
      EXPECT_NE(static_cast<unsigned char>(kept.back()), 0xC3);
    }
  }
}

}  // namespace
}  // namespace varnexa
