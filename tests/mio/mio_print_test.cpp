// Printing the list: contact sheets on the PDF-file printer (pages counted
// by pdfinfo, cells read back through pdftoppm), into bitmaps and into
// numbered image files, and one image per printer page; their shadows, and
// the images an attached view's selection picks.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "fake_multi_view.h"
#include "foundation/definitions.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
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

int brightness(const uint8_t* Px) { return (Px[0] + Px[1] + Px[2]) / 3; }

// Yellow thumbnails, so the paper, the picture and a grey shadow part.
constexpr TRGB kYellow{60, 210, 250};
bool isYellow(const uint8_t* Px) { return Px[0] > 220 && Px[1] > 180 && Px[2] < 110; }

// A yellow 40 x 30 picture, transparent within 6 pixels of its edges: the
// opaque part never reaches the edges of the cell it is fitted into.
std::unique_ptr<TVXBitmap> framedYellow() {
  std::unique_ptr<TVXBitmap> b = plainImage(40, 30, kYellow);
  b->AlphaChannel()->Fill(0.0);
  for (int32_t y = 6; y < 24; ++y)
    for (int32_t x = 6; x < 34; ++x) b->SetAlpha(x, y, 255);
  b->AlphaChannel()->SetFull(false);
  return b;
}

// Each cell of a 3 x 2 sheet on 3 x 2 inch paper is one inch square; the
// samples lie 4 pixels outside the picture's edges through the cell's centre.
TEST_F(MIOPrintTest, ShadowFallsRightAndBelowEachThumbnail) {
  usePrinter();
  for (int i = 0; i < 2; ++i) fList.AppendImage(framedYellow().get());
  for (bool shadow : {false, true}) {
    SCOPED_TRACE(shadow ? "with shadow" : "without shadow");
    fPrinter.BeginDoc();
    fIO->PrintImages(3, 2, 0, 0, false, 0, 0, 0, 0, false, false, shadow, 0, "", 5, 0);
    fPrinter.EndDoc();
    ASSERT_TRUE(runProgram({"pdftoppm", "-r", "100", "-singlefile", fPrinter.OutputFileName(), path("s")}));
    const ReferenceImage page = readPnm(readFile(path("s.ppm")));
    ASSERT_EQ(page.Width, 300);
    for (int cell = 0; cell < 2; ++cell) {
      SCOPED_TRACE(cell);
      const int cx = 50 + 100 * cell, cy = 50;
      int left = -1, right = -1, top = -1, bottom = -1;
      for (int x = cx - 50; x < cx + 50; ++x)
        if (isYellow(page.at(x, cy))) {
          if (left < 0) left = x;
          right = x;
        }
      for (int y = cy - 50; y < cy + 50; ++y)
        if (isYellow(page.at(cx, y))) {
          if (top < 0) top = y;
          bottom = y;
        }
      ASSERT_TRUE(left > cx - 50 && top > cy - 50 && right < cx + 45 && bottom < cy + 45);
      const int before = brightness(page.at(left - 4, cy)), after = brightness(page.at(right + 4, cy));
      const int above = brightness(page.at(cx, top - 4)), below = brightness(page.at(cx, bottom + 4));
      if (shadow) {
        EXPECT_LT(after + 25, before);
        EXPECT_LT(below + 25, above);
      } else {
        EXPECT_GT(after, 245);
        EXPECT_GT(below, 245);
      }
    }
  }
}

// The grown thumbnail is flattened onto the sheet's background colour: its
// corner away from the shadow shows that colour, not black or white.
TEST_F(MIOPrintTest, ShadowedThumbnailLiesOnTheBackgroundColour) {
  fList.AppendImage(plainImage(40, 30, kYellow).get());
  TVXBitmap sheet;
  const TColor background = 0x80FF80;
  fIO->PrintImagesToBitmap(&sheet, 100, 100, 1, 1, 0, 0, false, 0, 0, false, false, true, background, 0, "", 5, 0, 0);
  ASSERT_EQ(sheet.Width(), 100);
  // The 40 x 30 picture grew by 21 pixels each way and fills the cell's
  // width: it starts about 8 rows down.
  const TRGB corner = static_cast<const TRGB*>(sheet.GetScanLine(11))[1];
  EXPECT_NEAR(corner.r, 0x80, 2);
  EXPECT_NEAR(corner.g, 0xFF, 2);
  EXPECT_NEAR(corner.b, 0x80, 2);
  const TRGB picture = static_cast<const TRGB*>(sheet.GetScanLine(50))[50];
  EXPECT_NEAR(picture.r, kYellow.r, 3);
}

// Five images in a view; its selection picks what is printed.
class MIOPrintViewTest : public MIOPrintTest {
protected:
  void SetUp() override {
    MIOPrintTest::SetUp();
    for (int32_t i = 0; i < 5; ++i) fView.VXMBitmap()->AppendImage(plainImage(40, 30, colourOf(i)).get());
    fViewIO.SetAttachedMView(&fView);
  }
  // The image each page of the printed document shows at (50, 50).
  std::vector<int> pageImages() {
    std::vector<int> images;
    const int pages = pdfPages();
    for (int p = 1; p <= pages; ++p) {
      const std::string n = std::to_string(p);
      EXPECT_TRUE(runProgram(
          {"pdftoppm", "-r", "100", "-f", n, "-l", n, "-singlefile", fPrinter.OutputFileName(), path("v")}));
      const ReferenceImage page = readPnm(readFile(path("v.ppm")));
      images.push_back(page.Width > 50 ? cellImage(page.at(50, 50)[0], page.at(50, 50)[2]) : -2);
    }
    return images;
  }

  FakeMultiView fView;
  TVarnexaMIO fViewIO{nullptr};
};

TEST_F(MIOPrintViewTest, CurrentImagesAreWhatTheViewMarks) {
  usePrinter();
  struct Case {
    const char* name;
    bool attached;
    TVXMDisplayMode mode;
    std::vector<int> images;
  };
  const Case cases[] = {
      {"selection, in index order", true, mdGrid, {1, 3}},
      {"single display: the frame shown", true, mdSingle, {2}},
      {"no view: the first image", false, mdGrid, {0}},
  };
  fView.multiSelected = {3, 1};
  fView.visibleFrame = 2;
  TVarnexaMIO plain(nullptr);
  plain.SetVXMBitmap(fView.VXMBitmap());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fView.displayMode = c.mode;
    fPrinter.BeginDoc();
    (c.attached ? fViewIO : plain)
        .PrintImage(-9, nullptr, 0, 0, 0, 0, vxvpTop, vxhpLeft, vxsFitToPage, 0, 0, 1.0, false, "", 5, 0);
    fPrinter.EndDoc();
    EXPECT_EQ(pageImages(), c.images);
  }
}

TEST_F(MIOPrintViewTest, SheetsOfTheSelectionFollowItsOrder) {
  fView.multiSelected = {4, 0, 2};
  EXPECT_EQ(fViewIO.PrintImagesToBitmap(nullptr, 200, 100, 2, 1, 0, 0, true, 0, 0, false, false, false, 0xFFFFFF, 0,
                                        "", 5, 0, 0),
            2);
  EXPECT_EQ(fViewIO.PrintImagesToBitmap(nullptr, 200, 100, 2, 1, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0,
                                        "", 5, 0, 0),
            3);
  struct Case {
    int32_t page;
    std::vector<int> cells;
  };
  for (const Case& c : {Case{0, {4, 0}}, Case{1, {2, -1}}}) {
    SCOPED_TRACE(c.page);
    TVXBitmap sheet;
    fViewIO.PrintImagesToBitmap(&sheet, 200, 100, 2, 1, 0, 0, true, 0, 0, false, false, false, 0xFFFFFF, 0, "", 5, 0,
                                c.page);
    std::vector<int> cells;
    for (int cell = 0; cell < 2; ++cell) {
      const TRGB p = static_cast<const TRGB*>(sheet.GetScanLine(50))[50 + 100 * cell];
      cells.push_back(cellImage(p.r, p.b));
    }
    EXPECT_EQ(cells, c.cells);
  }
  // The printer takes the same images: one to a page.
  usePrinter();
  fPrinter.BeginDoc();
  fViewIO.PrintImages(1, 1, 0, 0, true, 0, 0, 0, 0, false, false, false, 0, "", 5, 0);
  fPrinter.EndDoc();
  EXPECT_EQ(pageImages(), (std::vector<int>{4, 0, 2}));
}

}  // namespace
}  // namespace varnexa::testing
