// Page images: every coding cross-checked by extracting the images with
// poppler's pdfimages and comparing pixels, the drawing text, soft masks,
// page sizes, layers, and failures that must leave the document whole.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "coders/lzw/lzw_codecs.h"
#include "docwriters/pdf_document.h"
#include "foundation/hash_stream.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "tests/docwriters/pdf_save_time.h"

namespace varnexa {
namespace {

using testing::CodecTest;
using testing::kPdfSaveTime;
using testing::runProgram;

// Builds a one-bit test pattern in which a set bit is white. Three conditions are combined by
// inequality, so each one flips the result of the others. At (0, 0) the block says white, the
// diagonal flips it to black and the noise term flips it back to white; at (9, 0) the next block
// begins and the pixel is black.
std::unique_ptr<TVXBitmap> oneBitImage(int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<TVXBitmap>(Width, Height, vx1g);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    // The loop below only ever sets bits, so the row must start cleared. The byte count is rounded
    // up: 45 pixels take 6 bytes.
    std::memset(row, 0, static_cast<size_t>((Width + 7) / 8));
    for (int32_t x = 0; x < Width; ++x) {
      // Blocks, a diagonal and noise: long runs and short ones.
      const bool white = (((x / 9 + y / 5) % 2 == 0) != (x == y)) != ((x * 7 + y * 13) % 11 == 0);
      // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
      if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return bitmap;
}

// Builds a 24-bit gradient in which the three channels differ almost everywhere, so swapped
// channels or shifted rows show up in a comparison. Values past 255 wrap in the cast; in the 100
// pixel wide image blue does so from x = 43, where 258 becomes 2.
std::unique_ptr<TVXBitmap> rgbImage(int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      row[x * 3] = static_cast<uint8_t>(x * 6);          // blue
      row[x * 3 + 1] = static_cast<uint8_t>(y * 9);      // green
      row[x * 3 + 2] = static_cast<uint8_t>(200 - x - y);  // red
    }
  }
  return bitmap;
}

// The data of the first image stream whose dictionary holds Marker.
std::string imageData(const std::string& Text, const std::string& Marker) {
  // An empty result means that the marker or the length was not found, so callers check the size
  // or emptiness before they index into the data.
  const size_t at = Text.find(Marker);
  if (at == std::string::npos) return {};
  // Going back from the marker to the object header lets the length be found even where it stands
  // before the marker. The 400 characters added to the cut cover entries that follow it.
  const size_t dictStart = Text.rfind(" 0 obj\n", at);
  std::smatch m;
  const std::string dict = Text.substr(dictStart, at - dictStart + 400);
  if (!std::regex_search(dict, m, std::regex("/Length (\\d+)\n"))) return {};
  // The searched text is 10 characters long, so this is the first data byte. A nested dictionary
  // such as /DecodeParms also closes with >> but is not followed by the stream keyword, so it is
  // passed over. The data is cut by its length and not by searching for its end, since coded bytes
  // may hold any sequence.
  const size_t start = Text.find(">>\nstream\n", at) + 10;
  return Text.substr(start, std::stoul(m[1]));
}

// The helpers share one file, doc.pdf in the test's folder: save() writes it, and listImages() and
// extractFirst() read whatever was saved last. A test must therefore call save() before either of
// them.
class PdfPageImages : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    // The LZW cases need an encoder, so the coders are installed before a test creates its
    // parameters.
    installLzwCoders();
  }

  // Saves, checks the document with qpdf and returns its text.
  std::string save(TVXPaginor& Paginor) {
    const std::string file = path("doc.pdf");
    // The fixed time keeps the written document independent of the clock.
    Paginor.SaveToFile(file, "", "", "", "", "", "", kPdfSaveTime);
    std::string output;
    EXPECT_TRUE(runProgram({"qpdf", "--check", file}, &output)) << output;
    // A document that qpdf accepts but warns about fails the test too.
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    const auto bytes = testing::readFile(file);
    return std::string(bytes.begin(), bytes.end());
  }
  // pdfimages -list: one line per image after the two header lines.
  std::vector<std::string> listImages() {
    std::string output;
    EXPECT_TRUE(runProgram({"pdfimages", "-list", path("doc.pdf")}, &output)) << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    // The counter runs over all lines, so the column titles and the rule below them are dropped by
    // position, not by content.
    for (int i = 0; std::getline(in, line); ++i)
      if (i >= 2 && !line.empty()) lines.push_back(line);
    return lines;
  }
  // The first image extracted by pdfimages, decoded by ImageMagick.
  testing::ReferenceImage extractFirst() {
    // pdfimages picks the extension from the kind of image, so each one is tried in turn. The
    // first file that exists wins, even one left by an earlier extraction; tests that extract
    // repeatedly delete theirs first.
    EXPECT_TRUE(runProgram({"pdfimages", path("doc.pdf"), path("img")}));
    for (const char* ext : {".pbm", ".pgm", ".ppm"})
      if (std::filesystem::exists(path(std::string("img-000") + ext)))
        return testing::decodeWithImageMagick(path(std::string("img-000") + ext));
    ADD_FAILURE() << "pdfimages extracted nothing";
    return {};
  }
};

// One row of a coding table: the compression asked for and the traces it must leave in the
// document and in poppler's listing.
struct CodingCase {
  TIOPDFCompression Compression;
  const char* Filter;  // nullptr: no filter
  const char* Encoding;  // pdfimages' "enc" column
};

TEST_F(PdfPageImages, OneBitPagesInEveryCoding) {
  // In the CCITT parameters a K of -1 means pure two-dimensional Group 4 coding and a positive K
  // mixed one- and two-dimensional rows. The JPEG row expects the same /K 1 as the G3 row, because
  // a one-bit page asked for as JPEG is coded that way instead.
  const CodingCase cases[] = {
      {ioPDF_UNCOMPRESSED, nullptr, "image"},
      {ioPDF_RLE, "/Filter [/RunLengthDecode ]\n", "image"},
      {ioPDF_G4FAX, "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 45\n/Rows 30\n"
                    "/EndOfLine false\n/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n",
       "ccitt"},
      {ioPDF_G3FAX2D, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n", "ccitt"},
      {ioPDF_JPEG, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n", "ccitt"},
      {ioPDF_LZW, "/Filter /LZWDecode\n", "image"},
  };
  auto bitmap = oneBitImage(45, 30);
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Compression));
    // Without this, a failed extraction could be hidden by the previous case's file.
    std::filesystem::remove(path("img-000.pbm"));
    TVXPaginor paginor;
    TIOParams params(nullptr);
    params.PDF_Compression = c.Compression;
    // With automatic paper and the default margin the page is as large as the image, which the
    // /MediaBox check below relies on.
    params.SetPDF_PaperSize(vxpAuto);
    bool aborting = false;
    testing::NullProgress progress(aborting);
    ASSERT_EQ(paginor.AddPageWithImage(bitmap.get(), params, progress), 0);
    EXPECT_FALSE(aborting);
    // One-bit pages cannot be JPEG; the caller's choice stays for later pages.
    EXPECT_EQ(params.PDF_Compression, c.Compression);
    // The call writes the sample layout it used back into the parameters.
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    const std::string text = save(paginor);
    const std::string dictHead = "/Subtype /Image\n/Length ";
    const size_t dict = text.find(dictHead);
    ASSERT_NE(dict, std::string::npos);
    // Steps over the length value, which differs by coding, to the start of the next dictionary
    // line. The filter must stand exactly there; without one, /ColorSpace follows at once.
    const size_t afterLength = text.find('\n', dict + dictHead.size()) + 1;
    if (c.Filter != nullptr)
      EXPECT_EQ(text.compare(afterLength, std::strlen(c.Filter), c.Filter), 0) << text.substr(afterLength, 200);
    else
      EXPECT_EQ(text.compare(afterLength, 12, "/ColorSpace "), 0);
    // The closing >> directly after the height also shows that no further entry, such as a soft
    // mask, was written.
    EXPECT_NE(text.find("/ColorSpace /DeviceGray\n/BitsPerComponent 1\n/Width 45\n/Height 30\n>>"),
              std::string::npos);
    EXPECT_NE(text.find("/MediaBox [0 0 45 30 ]"), std::string::npos);
    const auto list = listImages();
    ASSERT_EQ(list.size(), 1u);
    // The columns matched are type, width, height, colour, components, bits per component and
    // encoding.
    EXPECT_TRUE(std::regex_search(list[0], std::regex(std::string("image +45 +30 +gray +1 +1 +") + c.Encoding)))
        << list[0];
    // All these one-bit codings are lossless, so the pixels must match exactly.
    EXPECT_TRUE(testing::samePixels(*bitmap, extractFirst()));
  }
}

// The closing end-of-line of G3 two-dimensional data used to lose the bits
// that did not fill a byte: the data must end in a whole EOL code.
TEST_F(PdfPageImages, G3DataEndsWithACompleteEndOfLine) {
  // The widths cover rows that end inside a byte (45 and 13) and rows of whole bytes (64).
  for (const int32_t width : {45, 13, 64}) {
    auto bitmap = oneBitImage(width, 7);
    TVXPaginor paginor;
    paginor.AddPage(100, 100);
    paginor.AddImage(0, 0, 0, 0, bitmap.get(), 0, 1, ioPDF_G3FAX2D);
    const std::string data = imageData(save(paginor), "/K 1");
    ASSERT_FALSE(data.empty());
    std::string bits;
    // Unpacks each byte from its highest bit down, the order in which the fax codes were packed.
    for (const char c : data)
      for (int b = 7; b >= 0; --b) bits += ((static_cast<uint8_t>(c) >> b) & 1) ? '1' : '0';
    // An end-of-line code is eleven zeros and a one, so the last set bit of the data must be its
    // end. At most seven zero bits may follow to fill the byte.
    const size_t lastOne = bits.find_last_of('1');
    EXPECT_LT(bits.size() - 1 - lastOne, 8u) << "more than padding after the last code";
    // Guards the subtraction below, which would wrap around on an unsigned position smaller than
    // 11.
    ASSERT_GE(lastOne, 11u);
    EXPECT_EQ(bits.substr(lastOne - 11, 12), "000000000001") << width;
    // It starts with an EOL and the tag bit of a one-dimensional row.
    EXPECT_EQ(bits.substr(0, 13), "0000000000011");
  }
}

TEST_F(PdfPageImages, RGBPagesInEveryCoding) {
  // Run-length and fax codings are not applied to 24-bit pages: those rows expect the same
  // unfiltered data as the uncompressed one. Only LZW leaves a filter.
  const CodingCase cases[] = {
      {ioPDF_UNCOMPRESSED, nullptr, "image"},
      {ioPDF_RLE, nullptr, "image"},
      {ioPDF_G4FAX, nullptr, "image"},
      {ioPDF_G3FAX2D, nullptr, "image"},
      {ioPDF_LZW, "/Filter /LZWDecode\n", "image"},
  };
  auto bitmap = rgbImage(37, 23);
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Compression));
    std::filesystem::remove(path("img-000.ppm"));
    TVXPaginor paginor;
    TIOParams params(nullptr);
    params.PDF_Compression = c.Compression;
    ASSERT_EQ(paginor.AddPageWithImage(bitmap.get(), params), 0);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    const std::string text = save(paginor);
    // The search covers the whole document, so a case without a filter also requires the page's
    // own content stream to be written plain.
    EXPECT_EQ(text.find("/Filter") != std::string::npos, c.Filter != nullptr);
    EXPECT_NE(text.find("/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Width 37\n/Height 23\n>>"),
              std::string::npos);
    const auto list = listImages();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(std::regex_search(list[0], std::regex("image +37 +23 +rgb +3 +8 +image"))) << list[0];
    EXPECT_TRUE(testing::samePixels(*bitmap, extractFirst()));
    if (c.Filter == nullptr) {
      // Blue, the first stored byte, is the third byte of a PDF pixel.
      const std::string data = imageData(text, "/DeviceRGB");
      // The samples are packed without row padding: 37 x 23 x 3 is 2553 bytes.
      ASSERT_EQ(data.size(), 37u * 23u * 3u);
      const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(0));
      // Offset 3 is the second pixel of the top row. Its blue is 1 * 6 = 6 and its red 200 - 1 - 0
      // = 199, so the two checks would catch a missing swap.
      EXPECT_EQ(static_cast<uint8_t>(data[3 + 2]), row[3]);
      EXPECT_EQ(static_cast<uint8_t>(data[3]), row[5]);
    }
  }
}

TEST_F(PdfPageImages, RGBPageAsJPEG) {
  auto bitmap = rgbImage(40, 24);
  TVXPaginor paginor;
  TIOParams params(nullptr);
  params.PDF_Compression = ioPDF_JPEG;
  params.JPEG_Quality = 95;
  ASSERT_EQ(paginor.AddPageWithImage(bitmap.get(), params), 0);
  const std::string text = save(paginor);
  EXPECT_NE(text.find("/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n"), std::string::npos);
  const auto list = listImages();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(std::regex_search(list[0], std::regex("image +40 +24 +rgb +3 +8 +jpeg"))) << list[0];
  const auto reference = extractFirst();
  // The sizes must agree before the pixels can be compared one by one.
  ASSERT_EQ(reference.Width, 40);
  ASSERT_EQ(reference.Height, 24);
  // JPEG is lossy, so only the mean difference is bounded.
  EXPECT_LT(testing::pixelDifference(*bitmap, reference).Mean, 4.0);
}

TEST_F(PdfPageImages, SoftMaskOfAnRGBImage) {
  auto bitmap = rgbImage(20, 10);
  // Asking for the alpha channel creates it if the image has none. The ramp peaks at 19 * 12 + 9 =
  // 237, so it never wraps.
  TVXBitmap* alpha = bitmap->AlphaChannel();
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) static_cast<uint8_t*>(alpha->ScanLine(y))[x] = static_cast<uint8_t>(x * 12 + y);
  TVXPaginor paginor;
  paginor.AddPage(vxpA6);
  paginor.AddImage(5, 5, -1, 50, bitmap.get(), 0, 1, ioPDF_UNCOMPRESSED);
  // The mask is counted as an image of its own, which is why the picture itself is named lm1 below
  // and not lm0.
  EXPECT_EQ(paginor.ImageCount(), 2);
  const std::string text = save(paginor);
  // The mask is written before the image that refers to it: object 6, one byte per pixel, 20 x 10
  // = 200 bytes. The image is object 7 and points back to it through /SMask.
  EXPECT_NE(text.find("6 0 obj\n<< /Length 200\n/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceGray\n"
                      "/BitsPerComponent 8\n/Width 20\n/Height 10\n>>"),
            std::string::npos);
  EXPECT_NE(text.find("/Width 20\n/Height 10\n/SMask 6 0 R\n>>"), std::string::npos);
  // Only the image is listed as a page resource; the mask is reached through the image.
  EXPECT_NE(text.find("/XObject << /lm1 7 0 R\n>>"), std::string::npos);
  EXPECT_NE(text.find("/lm1 Do"), std::string::npos);
  // -1 keeps the aspect from the height: 100 x 50.
  EXPECT_NE(text.find("100.00 0. 0. 50.00 0. 0. cm"), std::string::npos);
  const auto list = listImages();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(std::regex_search(list[1], std::regex("smask +20 +10 +gray +1 +8"))) << list[1];
}

TEST_F(PdfPageImages, OneBitImageWithAlphaHasNoSoftMask) {
  auto bitmap = oneBitImage(16, 8);
  // Called only for its effect of creating the channel, as the next line confirms.
  bitmap->AlphaChannel();
  ASSERT_TRUE(bitmap->HasAlphaChannel());
  TVXPaginor paginor;
  paginor.AddPage(vxpA6);
  paginor.AddImage(0, 0, 0, 0, bitmap.get(), 0, 1, ioPDF_UNCOMPRESSED);
  EXPECT_EQ(paginor.ImageCount(), 1);
  EXPECT_EQ(save(paginor).find("/SMask"), std::string::npos);
}

TEST_F(PdfPageImages, DrawingTextAndPageSizes) {
  auto wide = rgbImage(100, 40);
  TVXPaginor paginor;
  TIOParams params(nullptr);
  params.SetPDF_PaperSize(vxpA4);
  paginor.AddPageWithImage(wide.get(), params);
  // Enlarged by 5.95 and placed at the top of the page.
  const auto& first = paginor.GetPageContent(0)->Content();
  // The image is drawn as a unit square: moved to its centre, scaled, then shifted back by half a
  // unit. On A4, 595 x 842, the factor is 595 / 100 = 5.95, the height 40 * 5.95 = 238 and the
  // centre 842 - 238 / 2 = 723.
  EXPECT_EQ(std::string(first.begin(), first.end()),
            "\nq\n1. 0. 0. 1. 297.50 723.00 cm\n595.00 0. 0. 238.00 0. 0. cm\n1. 0. 0. 1. -0.50 -0.50 cm"
            "\n/GSF255 gs\n/lm0 Do\nQ");

  // Automatic paper with a margin: the image's size plus the margins.
  params.SetPDF_PaperSize(vxpAuto);
  params.PDF_PageMargin = 10;
  EXPECT_EQ(paginor.AddPageWithImage(wide.get(), params), 1);
  EXPECT_EQ(paginor.PageSize(1).X, 120);
  EXPECT_EQ(paginor.PageSize(1).Y, 60);

  // Rotation and opacity.
  paginor.AddImage(0, 0, 10, 10, wide.get(), 90, 0.5, ioPDF_UNCOMPRESSED);
  const auto& content = paginor.GetPageContent(1)->Content();
  const std::string text(content.begin(), content.end());
  EXPECT_NE(text.find("\n1. 0. 0. 1. 5.00 55.00 cm\n0.00 1.00 -1.00 0.00 0 0 cm\n10.00 0. 0. 10.00 0. 0. cm"
                      "\n1. 0. 0. 1. -0.50 -0.50 cm\n/GSF127 gs\n/lm2 Do\nQ"),
            std::string::npos)
      << text;
  save(paginor);
}

TEST_F(PdfPageImages, OtherFormatsAreCodedAsRGB) {
  TVXBitmap gray(12, 6, vx8g);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 12; ++x) static_cast<uint8_t*>(gray.ScanLine(y))[x] = static_cast<uint8_t>(x * 20);
  TVXPaginor paginor;
  TIOParams params(nullptr);
  ASSERT_EQ(paginor.AddPageWithImage(&gray, params), 0);
  // The conversion to RGB must happen in a copy, not in the caller's bitmap.
  EXPECT_EQ(gray.PixelFormat(), vx8g);
  EXPECT_NE(save(paginor).find("/DeviceRGB"), std::string::npos);
  EXPECT_TRUE(testing::samePixels(gray, extractFirst()));
}

TEST_F(PdfPageImages, BadInputLeavesTheDocumentWhole) {
  TVXPaginor paginor;
  TIOParams params(nullptr);
  auto bitmap = oneBitImage(8, 8);
  EXPECT_THROW(paginor.AddImage(0, 0, 0, 0, bitmap.get(), 0, 1, ioPDF_UNCOMPRESSED), EVXException);  // no page
  EXPECT_THROW(paginor.AddPageWithImage(nullptr, params), EVXException);
  EXPECT_EQ(paginor.GetPageCount(), 0);
  paginor.AddPage(vxpA4);
  EXPECT_THROW(paginor.AddImage(std::nan(""), 0, 0, 0, bitmap.get(), 0, 1, ioPDF_UNCOMPRESSED), EVXException);
  // LZW without an installed encoder.
  params.PDF_Compression = ioPDF_LZW;
  params.TIFF_LZWCompFunc = nullptr;
  EXPECT_THROW(paginor.AddPageWithImage(bitmap.get(), params), EVXException);
  // A failure while coding must come before the page is added, so the count is still that of the
  // one page added above.
  EXPECT_EQ(paginor.GetPageCount(), 1);
  EXPECT_EQ(paginor.ImageCount(), 0);
  // Three objects exist before any page, and the page adds two. A higher count would mean that the
  // refused images left objects behind.
  EXPECT_EQ(paginor.ObjectCount(), 5);
  // An image without pixels.
  TVXBitmap empty;
  params.PDF_Compression = ioPDF_G4FAX;
  // An empty image is not an error: the page is still added, and the saved document must pass
  // qpdf.
  EXPECT_EQ(paginor.AddPageWithImage(&empty, params), 1);
  save(paginor);
}

// A smooth 24 x 16 image (JPEG at full quality keeps it closely) in Format,
// with an alpha ramp across it when WithAlpha.
std::unique_ptr<TVXBitmap> pageImage(TVXPixelFormat Format, bool WithAlpha) {
  std::unique_ptr<TVXBitmap> image;
  if (Format == vx1g) {
    image = oneBitImage(24, 16);
  } else if (Format == vx8g || Format == vx8p) {
    image = std::make_unique<TVXBitmap>(24, 16, Format);
    // Only four palette entries are set, and x / 6 over 24 columns uses exactly the indexes 0 to
    // 3.
    if (Format == vx8p)
      for (int32_t i = 0; i < 4; ++i) image->SetPalette(i, TRGB{uint8_t(60 * i), uint8_t(200 - 40 * i), 90});
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        static_cast<uint8_t*>(image->ScanLine(y))[x] = static_cast<uint8_t>(Format == vx8p ? x / 6 : x * 10 + y * 3);
  } else {
    // The remaining formats start from a 24-bit image and are converted, so a 48-bit image holds
    // the same colours.
    image = std::make_unique<TVXBitmap>(24, 16, vx24RGB);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        static_cast<TRGB*>(image->ScanLine(y))[x] = TRGB{128, uint8_t(y * 15), uint8_t(x * 10)};
    EXPECT_TRUE(image->SetPixelFormat(Format));
  }
  // The ramp goes from 0 at the left to 23 * 11 = 253 at the right.
  if (WithAlpha)
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) static_cast<uint8_t*>(image->AlphaChannel()->ScanLine(y))[x] = uint8_t(x * 11);
  return image;
}

// The caller's image is coded as it is, or converted once into a copy; the
// caller keeps its pixels, its format and its alpha, and of the parameters
// only the sample layout is written. The page shows the image over white
// exactly once: a JPEG-coded image with alpha used to be blended over white
// by the JPEG writer before its soft mask applied the alpha again.
TEST_F(PdfPageImages, TheCallersImageStaysAsItWasAndThePageShowsIt) {
  const TIOParams defaults(nullptr);
  for (const TVXPixelFormat format : {vx1g, vx8g, vx8p, vx24RGB, vx48RGB})
    for (const bool withAlpha : {false, true})
      for (const TIOPDFCompression compression : {ioPDF_UNCOMPRESSED, ioPDF_JPEG}) {
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << (withAlpha ? " with alpha" : "")
                                          << ", compression " << int(compression));
        std::unique_ptr<TVXBitmap> image = pageImage(format, withAlpha);
        const std::string pixels = image->GetHash(CALG_MD5);
        // The channel is touched only when the image should have one, because asking for it would
        // create it and make the HasAlphaChannel check below fail.
        const std::string alpha = withAlpha ? image->AlphaChannel()->GetHash(CALG_MD5) : "";
        TIOParams params(nullptr);
        params.PDF_PaperWidth = 0;  // the page takes the image's size
        params.PDF_PaperHeight = 0;
        params.PDF_PageMargin = 0;
        params.PDF_Compression = compression;
        // Full quality without chroma subsampling keeps the JPEG loss within the small tolerance
        // used below.
        params.JPEG_Quality = 100;
        params.JPEG_CromaSubsampling = ioJPEG_NONE;
        TVXPaginor paginor;
        ASSERT_EQ(paginor.AddPageWithImage(image.get(), params), 0);

        EXPECT_EQ(image->PixelFormat(), format);
        EXPECT_EQ(image->GetHash(CALG_MD5), pixels);
        ASSERT_EQ(image->HasAlphaChannel(), withAlpha);
        if (withAlpha) {
          EXPECT_EQ(image->AlphaChannel()->GetHash(CALG_MD5), alpha);
        }
        EXPECT_EQ(params.PDF_Compression, compression);
        EXPECT_EQ(params.JPEG_Quality, 100);
        EXPECT_EQ(params.JPEG_CromaSubsampling, ioJPEG_NONE);
        EXPECT_EQ(params.JPEG_ColorSpace, defaults.JPEG_ColorSpace);
        // Every format but one-bit is coded as 8-bit RGB, the 48-bit one included.
        EXPECT_EQ(params.BitsPerSample, format == vx1g ? 1 : 8);
        EXPECT_EQ(params.SamplesPerPixel, format == vx1g ? 1 : 3);

        save(paginor);
        // Ghostscript at 72 dpi without interpolation: one pixel per point.
        ASSERT_TRUE(runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE", "-sDEVICE=ppmraw",
                                "-r72", "-sOutputFile=" + path("page.ppm"), path("doc.pdf")}));
        // One-bit pages are coded without loss whatever the compression.
        const int32_t tolerance = compression == ioPDF_JPEG && format != vx1g ? 6 : 1;
        EXPECT_TRUE(testing::samePixelsOverWhite(*image, testing::decodeWithImageMagick(path("page.ppm")), tolerance));
      }
}

// The coded data goes to a stream that takes only a few bytes.
class ShortCodingPaginor : public TVXPaginor {
protected:
  // Replaces the stream the coded data is collected in, so that the coder runs into a failed
  // write.
  std::unique_ptr<TMemoryStream> NewCodingStream() override { return std::make_unique<testing::ShortStream>(10); }
};

// A CCITT page whose data could not be written in full used to be added
// anyway, cut short.
TEST_F(PdfPageImages, ShortCCITTWriteAddsNothing) {
  auto bitmap = oneBitImage(45, 30);
  for (const TIOPDFCompression compression : {ioPDF_G4FAX, ioPDF_G3FAX2D}) {
    ShortCodingPaginor paginor;
    TIOParams params(nullptr);
    params.PDF_Compression = compression;
    bool aborting = false;
    testing::NullProgress progress(aborting);
    // The failure is reported through the result and the abort flag, not by an exception.
    EXPECT_EQ(paginor.AddPageWithImage(bitmap.get(), params, progress), -1);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(paginor.GetPageCount(), 0);
    EXPECT_EQ(paginor.ImageCount(), 0);
    // The same three objects as in a new document: the failed page used up no object number.
    EXPECT_EQ(paginor.ObjectCount(), 3);
    EXPECT_EQ(paginor.CurrentPage(), -1);

    // On a page of its own the image is left out and the page stays empty.
    paginor.AddPage(vxpA6);
    // The flag is still set from the failed page and must be cleared for the next call to be
    // judged by itself.
    aborting = false;
    paginor.AddImage(0, 0, 0, 0, bitmap.get(), 0, 1, params, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(paginor.ImageCount(), 0);
    // Drawing text without its image would refer to a resource that the page does not have.
    EXPECT_TRUE(paginor.GetPageContent(0)->Content().empty());
    const std::string text = save(paginor);
    // The page is object 5, directly after the three first objects and its content, so the
    // failures left no gap in the numbering.
    EXPECT_NE(text.find("/Kids [5 0 R ]\n/Count 1"), std::string::npos);
    EXPECT_NE(text.find("/XObject << >>"), std::string::npos);
  }
}

// Records that it was drawn in a shared log and leaves a line in the page content. The line starts
// with %, a comment in PDF, so it draws nothing. It writes to the current page, which must
// therefore exist before the layers are drawn.
class FakeLayer : public IVXPDFLayer {
public:
  FakeLayer(bool Visible, bool Mask, std::vector<int>& Log, int Id) : fVisible(Visible), fMask(Mask), fLog(Log), fId(Id) {}
  bool Visible() const override { return fVisible; }
  bool IsMask() const override { return fMask; }
  void AddToPDF(TVXPaginor& Paginor) override {
    fLog.push_back(fId);
    Paginor.AppendToPage(Paginor.CurrentPage(), "\n% layer " + std::to_string(fId));
  }

private:
  bool fVisible;
  bool fMask;
  // Held by reference, so the log must outlive the layers.
  std::vector<int>& fLog;
  int fId;
};

TEST_F(PdfPageImages, LayersDrawInOrderSkippingHiddenAndMasks) {
  std::vector<int> log;
  FakeLayer a(true, false, log, 0), hidden(false, false, log, 1), mask(true, true, log, 2), b(true, false, log, 3);
  // The list mixes two drawable layers with a hidden one, a visible mask and a null entry, which
  // must be skipped without a crash.
  const std::vector<IVXPDFLayer*> layers{&a, &hidden, nullptr, &mask, &b};
  TVXPaginor paginor;
  TIOParams params(nullptr);
  params.SetPDF_PaperSize(vxpLetter);
  std::vector<int> percents;
  bool aborting = false;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, [&](TObject*, int32_t per) { percents.push_back(per); });
  EXPECT_EQ(paginor.AddPageWithLayers(layers, params, progress), 0);
  EXPECT_EQ(log, (std::vector<int>{0, 3}));
  // Exactly two reports are expected, and no closing 100.
  EXPECT_EQ(percents, (std::vector<int>{0, 67}));
  // Letter paper is 8.5 inches wide, 612 points at 72 to the inch.
  EXPECT_EQ(paginor.PageSize(0).X, 612);
  const auto& content = paginor.GetPageContent(0)->Content();
  // Comparing the whole content shows that the paginor adds nothing of its own around the layers.
  EXPECT_EQ(std::string(content.begin(), content.end()), "\n% layer 0\n% layer 3");
}

}  // namespace
}  // namespace varnexa
