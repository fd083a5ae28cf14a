// The wizard's road end to end: BMP and portable-pixmap pages loaded through
// the front end, made black and white with the ordered dither, and written
// page by page into one PDF and one PostScript document with every page
// compression. The documents are checked by independent readers: qpdf,
// poppler's image extraction and Ghostscript.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "formats/builtin_formats.h"
#include "foundation/hash_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "procfront/bilevel.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

class DocumentRoadTest : public AllFormatsTest {
protected:
  // The image of page N of a PDF document as poppler's pdfimages extracts
  // it, decoded.
  ReferenceImage pdfPageImage(const std::string& Document, int32_t Page) {
    const std::string prefix = path("page-" + std::to_string(Page));
    EXPECT_TRUE(runProgram({"pdfimages", "-f", std::to_string(Page), "-l", std::to_string(Page), Document, prefix}));
    for (const char* ext : {".pbm", ".pgm", ".ppm"})
      if (std::filesystem::exists(prefix + "-000" + ext)) return decodeWithImageMagick(prefix + "-000" + ext);
    ADD_FAILURE() << "pdfimages extracted nothing from page " << Page;
    return {};
  }

  // Page N of a PostScript or PDF document rendered by Ghostscript at 72 dpi
  // on media of Width x Height points, so one point is one pixel.
  ReferenceImage renderedPage(const std::string& Document, int32_t Page, int32_t Width, int32_t Height) {
    const std::string out = path("render-" + std::to_string(Page) + ".ppm");
    EXPECT_TRUE(runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE", "-dFIXEDMEDIA",
                            "-dDEVICEWIDTHPOINTS=" + std::to_string(Width),
                            "-dDEVICEHEIGHTPOINTS=" + std::to_string(Height),
                            "-dFirstPage=" + std::to_string(Page), "-dLastPage=" + std::to_string(Page),
                            "-sDEVICE=ppmraw", "-r72", "-sOutputFile=" + out, Document}));
    return decodeWithImageMagick(out);
  }
};

struct Source {
  const char* Name;
  const char* Generator;  // ImageMagick's description of the picture
  const char* Size;
};

TEST_F(DocumentRoadTest, BmpAndPnmPagesBecomeOneBitPagesOfPdfAndPostScriptDocuments) {
  const std::vector<Source> sources{{"photo.bmp", "gradient:white-black", "72x40"},
                                    {"scan.ppm", "radial-gradient:white-navy", "45x61"}};
  for (const Source& s : sources)
    ASSERT_TRUE(runImageMagick({"-size", s.Size, s.Generator, "-rotate", "30", "-resize", std::string(s.Size) + "!",
                                path(s.Name)}));

  struct Compression {
    TIOPDFCompression Pdf;
    TIOPSCompression Ps;
  };
  const std::vector<Compression> compressions{{ioPDF_UNCOMPRESSED, ioPS_RLE}, {ioPDF_RLE, ioPS_RLE},
                                              {ioPDF_G4FAX, ioPS_G4FAX},      {ioPDF_G3FAX2D, ioPS_G3FAX2D},
                                              {ioPDF_LZW, ioPS_G4FAX},        {ioPDF_JPEG, ioPS_JPEG}};

  TVXBitmap page;
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&page);
  TIOParams& params = *io->Params();
  params.PDF_PaperWidth = 0;  // each page takes its image's size
  params.PDF_PaperHeight = 0;
  params.PDF_PageMargin = 0;
  params.PS_Title = "Road";
  const std::string pdf = path("road.pdf");
  const std::string ps = path("road.ps");
  io->CreatePDFFile(pdf);
  io->CreatePSFile(ps);

  std::vector<std::unique_ptr<TVXBitmap>> pages;
  for (const Compression& c : compressions)
    for (const Source& s : sources) {
      ASSERT_TRUE(io->LoadFromFile(path(s.Name))) << s.Name;
      TProgressRec progress{};
      VXConvertToBWOrdered(&page, progress);
      ASSERT_EQ(page.PixelFormat(), vx1g);
      params.PDF_Compression = c.Pdf;
      params.PS_Compression = c.Ps;
      params.PS_PaperWidth = page.Width();
      params.PS_PaperHeight = page.Height();
      io->SaveToPDF();
      ASSERT_FALSE(io->Aborting());
      io->SaveToPS();
      ASSERT_FALSE(io->Aborting());
      // A one-bit page keeps the caller's compression choice.
      EXPECT_EQ(params.PDF_Compression, c.Pdf);
      pages.push_back(std::make_unique<TVXBitmap>());
      pages.back()->Assign(&page);
    }
  io->ClosePDFFile();
  io->ClosePSFile();

  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", pdf}, &output)) << output;
  output.clear();
  ASSERT_TRUE(runProgram({"pdfinfo", pdf}, &output)) << output;
  const size_t at = output.find("Pages:");
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_EQ(std::stoul(output.substr(at + 6)), pages.size()) << output;

  for (size_t i = 0; i < pages.size(); ++i) {
    const auto number = static_cast<int32_t>(i + 1);
    EXPECT_TRUE(samePixels(*pages[i], pdfPageImage(pdf, number))) << "PDF page " << number;
    EXPECT_TRUE(samePixels(*pages[i], renderedPage(ps, number, pages[i]->Width(), pages[i]->Height())))
        << "PostScript page " << number;
  }
}

TEST_F(DocumentRoadTest, GreyPageIsConvertedInPlaceAndDocumentsWithoutPagesStayValid) {
  TVXBitmap page;
  ASSERT_TRUE(page.Allocate(20, 10, vx8g));
  page.Fill(128);
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&page);
  const std::string pdf = path("grey.pdf");
  io->CreatePDFFile(pdf);
  io->SaveToPDF();
  EXPECT_EQ(page.PixelFormat(), vx24RGB);
  io->ClosePDFFile();
  io->ClosePDFFile();  // nothing open: nothing happens
  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", pdf}, &output)) << output;

  const std::string empty = path("empty.pdf");
  io->CreatePDFFile(empty);
  io->ClosePDFFile();
  output.clear();
  EXPECT_TRUE(runProgram({"qpdf", "--check", empty}, &output)) << output;

  const std::string emptyPs = path("empty.ps");
  io->CreatePSFile(emptyPs);
  io->ClosePSFile();
  const std::vector<uint8_t> bytes = readFile(emptyPs);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("%%Pages: 0     "), std::string::npos);
  EXPECT_NE(text.find("%%Trailer"), std::string::npos);
}

// A 24-bit page with alpha, JPEG-coded, one page at a time and as a
// one-page document: the image, its alpha and the parameters other than the
// sample layout stay as they were, and the page shows the image over white
// once (its colours used to be blended over white before the soft mask
// applied the alpha again).
TEST_F(DocumentRoadTest, AJpegPageWithAlphaLeavesTheImageAndShowsItOnce) {
  TVXBitmap page;
  ASSERT_TRUE(page.Allocate(30, 20, vx24RGB));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      static_cast<TRGB*>(page.ScanLine(y))[x] = TRGB{90, uint8_t(y * 12), uint8_t(x * 8)};
      static_cast<uint8_t*>(page.AlphaChannel()->ScanLine(y))[x] = static_cast<uint8_t>(x * 8);
    }
  const std::string pixels = page.GetHash(CALG_MD5);
  const std::string alpha = page.AlphaChannel()->GetHash(CALG_MD5);
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&page);
  TIOParams& params = *io->Params();
  params.PDF_PaperWidth = 0;  // the page takes the image's size
  params.PDF_PaperHeight = 0;
  params.PDF_PageMargin = 0;
  params.PDF_Compression = ioPDF_JPEG;
  params.JPEG_Quality = 100;
  params.JPEG_CromaSubsampling = ioJPEG_NONE;
  const TIOJPEGColorspace space = params.JPEG_ColorSpace;

  struct Road {
    const char* Name;
    std::function<void(const std::string&)> Save;
  };
  const Road roads[] = {
      {"page by page",
       [&](const std::string& File) {
         io->CreatePDFFile(File);
         io->SaveToPDF();
         ASSERT_FALSE(io->Aborting());
         io->ClosePDFFile();
       }},
      {"one-page document", [&](const std::string& File) { io->SaveToFilePDF(File); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.Name);
    const std::string file = path("alpha.pdf");
    road.Save(file);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(page.PixelFormat(), vx24RGB);
    EXPECT_EQ(page.GetHash(CALG_MD5), pixels);
    ASSERT_TRUE(page.HasAlphaChannel());
    EXPECT_EQ(page.AlphaChannel()->GetHash(CALG_MD5), alpha);
    EXPECT_EQ(params.PDF_Compression, ioPDF_JPEG);
    EXPECT_EQ(params.JPEG_Quality, 100);
    EXPECT_EQ(params.JPEG_CromaSubsampling, ioJPEG_NONE);
    EXPECT_EQ(params.JPEG_ColorSpace, space);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    std::string output;
    EXPECT_TRUE(runProgram({"qpdf", "--check", file}, &output)) << output;
    EXPECT_TRUE(samePixelsOverWhite(page, renderedPage(file, 1, 30, 20), 6));
  }
}

TEST_F(DocumentRoadTest, DocumentsThatCannotBeCreatedLeaveNothingOpen) {
  TVXBitmap page;
  ASSERT_TRUE(page.Allocate(8, 8, vx1g));
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&page);
  const std::string bad = path("missing-folder/doc.pdf");
  EXPECT_THROW(io->CreatePDFFile(bad), Exception);
  EXPECT_FALSE(io->PDFFileOpen());
  EXPECT_THROW(io->CreatePSFile(path("missing-folder/doc.ps")), Exception);
  EXPECT_FALSE(io->PSFileOpen());
  EXPECT_THROW(io->SaveToPDF(), Exception);
  EXPECT_THROW(io->SaveToFilePDF(bad), Exception);
}

TEST_F(DocumentRoadTest, SaveToFileChoosesTheDocumentWritersByExtension) {
  TVXBitmap page;
  ASSERT_TRUE(page.Allocate(30, 20, vx24RGB));
  page.Fill(0x336699);
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&page);
  io->Params()->PS_PaperWidth = 30;
  io->Params()->PS_PaperHeight = 20;
  io->SaveToFile(path("one.pdf"));
  EXPECT_EQ(io->Params()->FileType, ioPDF);
  io->SaveToFile(path("one.ps"));
  EXPECT_EQ(io->Params()->FileType, ioPS);
  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", path("one.pdf")}, &output)) << output;
  EXPECT_TRUE(samePixels(page, renderedPage(path("one.ps"), 1, 30, 20)));
  EXPECT_TRUE(samePixels(page, pdfPageImage(path("one.pdf"), 1)));
}

}  // namespace
}  // namespace varnexa::testing
