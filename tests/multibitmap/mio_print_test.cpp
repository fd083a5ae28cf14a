// Printing the list: contact sheets on the PDF-file printer (pages counted
// by pdfinfo, cells read back through pdftoppm), into bitmaps and into
// numbered image files, and one image per printer page.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "multibitmap/multi_bitmap.h"
#include "platform/gui/printer.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Image i is dark with red = 20 * i + 10, so a cell tells which image it shows.
TRGB colourOf(int32_t i) { return TRGB{40, 0, uint8_t(20 * i + 10)}; }

class MIOPrintTest : public MultiBitmapTest {
protected:
  void fill(int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) fList.AppendImage(plainImage(40, 30, colourOf(i)).get());
  }
  void usePrinter() {
    fPrinter.SetPaperSize(3, 2);
    fPrinter.SetResolution(100);
    fPrinter.SetOutputFileName(path("sheet.pdf"));
    fPrevious = SetPrinter(&fPrinter);
  }
  void TearDown() override {
    if (fPrevious != nullptr) SetPrinter(fPrevious == &fPrinter ? nullptr : fPrevious);
    MultiBitmapTest::TearDown();
  }
  int pdfPages() {
    std::string out;
    EXPECT_TRUE(runProgram({"pdfinfo", fPrinter.OutputFileName()}, &out));
    const size_t at = out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 6));
  }
  // The image a sheet cell shows, from the red of its centre; -1 for paper.
  static int cellImage(uint8_t Red, uint8_t Blue) {
    if (Red > 240 && Blue > 240) return -1;
    return Red / 20;
  }

  TVXMultiBitmap fList;
  std::unique_ptr<TVarnexaMIO> fIO = TVarnexaMIO::CreateFromVXMBitmap(&fList);
  TPrinter fPrinter;
  TPrinter* fPrevious = nullptr;
};

// 3 x 2 cells on 3 x 2 inch paper without margins: each cell is one inch
// square, its centre at (50 + 100 c, 50 + 100 r) at 100 dpi.
TEST_F(MIOPrintTest, PrinterSheetsBreakPagesOnlyWhileImagesRemain) {
  usePrinter();
  struct Case {
    int images;
    int pages;
  };
  for (const Case& c : {Case{10, 2}, Case{12, 2}, Case{3, 1}}) {
    fList.Clear();
    fill(c.images);
    fPrinter.BeginDoc();
    fIO->PrintImages(3, 2, 0, 0, false, 0, 0, 0, 0, false, false, false, 0, "", 5, 0);
    fPrinter.EndDoc();
    EXPECT_EQ(pdfPages(), c.pages) << c.images;
  }
  // The last run: three images on one page, the second row empty.
  ASSERT_TRUE(runProgram({"pdftoppm", "-r", "100", "-singlefile", fPrinter.OutputFileName(), path("p")}));
  const ReferenceImage page = readPnm(readFile(path("p.ppm")));
  ASSERT_EQ(page.Width, 300);
  for (int cell = 0; cell < 6; ++cell) {
    const uint8_t* px = page.at(50 + 100 * (cell % 3), 50 + 100 * (cell / 3));
    EXPECT_EQ(cellImage(px[0], px[2]), cell < 3 ? cell : -1) << cell;
  }
}

TEST_F(MIOPrintTest, BitmapSheetShowsTheChosenPage) {
  fill(10);
  EXPECT_EQ(fIO->PrintImagesToBitmap(nullptr, 300, 200, 3, 2, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0, "",
                                     5, 0, 0),
            2);
  TVXBitmap sheet;
  EXPECT_EQ(fIO->PrintImagesToBitmap(&sheet, 300, 200, 3, 2, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0, "",
                                     5, 0, 1),
            2);
  ASSERT_EQ(sheet.Width(), 300);
  ASSERT_EQ(sheet.Height(), 200);
  // Page 1 holds images 6 to 9; the last two cells stay background.
  for (int cell = 0; cell < 6; ++cell) {
    const TRGB p = static_cast<const TRGB*>(sheet.GetScanLine(50 + 100 * (cell / 3)))[50 + 100 * (cell % 3)];
    EXPECT_EQ(cellImage(p.r, p.b), cell < 4 ? 6 + cell : -1) << cell;
  }
  // A landscape image in a square cell fills the cell's width, centred
  // vertically: 100 x 75 pixels from y = 12.
  const TRGB above = static_cast<const TRGB*>(sheet.GetScanLine(10))[50];
  const TRGB inside = static_cast<const TRGB*>(sheet.GetScanLine(14))[50];
  EXPECT_EQ(above.r, 255);
  EXPECT_EQ(cellImage(inside.r, inside.b), 6);
}

TEST_F(MIOPrintTest, FileSheetsAreNumberedBeforeTheExtension) {
  fill(13);
  fIO->PrintImagesToFile(path("sheet.png"), 90, 300, 200, 3, 2, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0,
                         "", 5, 0, -1);
  EXPECT_TRUE(std::filesystem::exists(path("sheet.png")));
  EXPECT_TRUE(std::filesystem::exists(path("sheet_2.png")));
  ASSERT_TRUE(std::filesystem::exists(path("sheet_3.png")));
  EXPECT_FALSE(std::filesystem::exists(path("sheet_4.png")));
  const ReferenceImage third = decodeWithImageMagick(path("sheet_3.png"));
  ASSERT_EQ(third.Width, 300);
  EXPECT_EQ(cellImage(third.at(50, 50)[0], third.at(50, 50)[2]), 12);
  EXPECT_EQ(cellImage(third.at(150, 50)[0], third.at(150, 50)[2]), -1);
  EXPECT_THROW(fIO->PrintImagesToFile(path("missing/sheet.png"), 90, 300, 200, 3, 2, 0, 0, false, 0, 0, false, false,
                                      false, 0xFFFFFF, 0, "", 5, 0, 0),
               EVXException);
}

TEST_F(MIOPrintTest, HeadingMarkerBecomesThePageNumber) {
  fill(1);
  std::vector<std::string> headings;
  fIO->OnPrintPage = [&](TObject*, int32_t, bool Thumbs, int32_t, int32_t, double, double, std::string& Heading,
                         TFont*) {
    EXPECT_TRUE(Thumbs);
    headings.push_back(Heading);
  };
  TVXBitmap sheet;
  for (int page : {0, 2})
    fIO->PrintImagesToBitmap(&sheet, 300, 200, 3, 2, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0,
                             "Sheet ### end", 5, 0, page);
  EXPECT_EQ(headings, (std::vector<std::string>{"Sheet  end", "Sheet  Page 3 end"}));
}

TEST_F(MIOPrintTest, EveryImageOnItsOwnPrinterPage) {
  usePrinter();
  fill(3);
  fPrinter.BeginDoc();
  fIO->PrintImage(-7, nullptr, 0, 0, 0, 0, vxvpCenter, vxhpCenter, vxsFitToPage, 0, 0, 1.0, false, "", 5, 0);
  fPrinter.EndDoc();
  EXPECT_EQ(pdfPages(), 3);
}

TEST_F(MIOPrintTest, RefusesAnEmptyLayout) {
  fill(2);
  EXPECT_THROW(fIO->PrintImagesToBitmap(nullptr, 300, 200, 0, 2, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF,
                                        0, "", 5, 0, 0),
               EVXException);
}

}  // namespace
}  // namespace varnexa::testing
