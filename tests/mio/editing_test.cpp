// Whole-list editing of the stand-alone container: constructors, copying
// in, reordering, cutting grids, removing blank pages and duplicates, and
// filling from files.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "mio/multi_params.h"
#include "multi_fixture.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "tests/support/pattern_images.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Checks operations that treat a container as a whole: filling it from other objects or from
// files, rearranging it, cutting images into it and dropping entries by content. Images are given
// distinct widths or tags, so that a plain vector of numbers shows which ones remain and in what
// order. Page numbers in the parameter sets are compared in the same way, to prove that the sets
// travel with their images. The table-driven tests build a fresh container for each case, so no
// case depends on the one before.
class EditingTest : public MultiBitmapTest {};

// Images told apart by their width: image i of a list is i + 1 pixels wide.
void appendWidths(TVXCustomMultiBitmap& M, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    M.AppendImage(i + 1, 2, vx8g);
    // Index i is the image just appended only if the container was empty at the start, so pass an
    // empty one.
    M.GetParams(i)->TIFF_PageNumber = i + 1;
  }
}

std::vector<int32_t> pageNumbers(TVXCustomMultiBitmap& M) {
  std::vector<int32_t> result;
  for (int32_t i = 0; i < M.Count(); ++i) result.push_back(M.GetParams(i)->TIFF_PageNumber);
  return result;
}

TEST_F(EditingTest, ConstructorsFillTheContainerUnmodified) {
  TVXMultiBitmap pages(100, 100, 3, vx24RGB);
  ASSERT_EQ(pages.Count(), 3);
  // Appending images marks a container as modified, so the filling constructors must end with the
  // flag cleared.
  EXPECT_FALSE(pages.Modified());
  for (int32_t i = 0; i < 3; ++i) {
    TVXBitmap* b = pages.GetTVXBitmap(i);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsAllBlack());
    EXPECT_EQ(b->Width(), 100);
    pages.ReleaseBitmap(i, false);
  }
  // A zero or negative count gives an empty container, not an exception.
  EXPECT_EQ(TVXMultiBitmap(10, 10, 0, vx8g).Count(), 0);
  EXPECT_EQ(TVXMultiBitmap(10, 10, -4, vx8g).Count(), 0);

  pages.GetParams(1)->TIFF_PageName = "second";
  TVXMultiBitmap copy(&pages);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_FALSE(copy.Modified());
  EXPECT_EQ(copy.GetParams(1)->TIFF_PageName, "second");
}

TEST_F(EditingTest, AssignTakesEachKindOfSource) {
  TVXMultiBitmap m;
  appendWidths(m, 2);
  // A null source is ignored rather than treated as an empty one, so both images stay.
  m.Assign(nullptr, true);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{1, 2}));

  auto image = patternImage(6, 4, vx24RGB, true, 3);
  m.Assign(image.get(), true);
  ASSERT_EQ(m.Count(), 1);
  TVXBitmap copy;
  m.CopyToVXBitmap(0, &copy);
  EXPECT_TRUE(sameImage(copy, *image));

  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(5, 3);
  m.Assign(&platform, true);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{5}));

  TVXMultiBitmap source;
  appendWidths(source, 3);
  source.GetParams(2)->TIFF_PageName = "third";
  m.Assign(&source, true);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(m.GetParams(2)->TIFF_PageName, "third");
  // False copies the images without their parameter sets, so the page name is empty. Parameters
  // must still be enabled afterwards.
  m.Assign(&source, false);
  EXPECT_EQ(m.GetParams(2)->TIFF_PageName, "");
  EXPECT_TRUE(m.ParamsEnabled());

  TImageList icons;
  icons.SetWidth(6);
  icons.SetHeight(5);
  // The 5 x 3 bitmap is added twice to a list of 6 x 5 cells. The images take the size of the
  // cells, which is why the expected widths are 6.
  icons.Add(&platform, nullptr);
  icons.Add(&platform, nullptr);
  m.Assign(&icons, true);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{6, 6}));

  m.Assign(&source, true);
  TStringList other;
  try {
    // The flag is false on purpose: a failing call must also leave parameters enabled. The three
    // images must survive, so the source has to be rejected before the old content is cleared.
    m.Assign(&other, false);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_EQ(e.Message(), "Unrecognized source");
  }
  EXPECT_TRUE(m.ParamsEnabled());
  EXPECT_EQ(m.Count(), 3);
}

TEST_F(EditingTest, MovingAndSwappingCarryTheParameterSets) {
  struct Case {
    const char* what;
    int32_t from, to;
    std::vector<int32_t> expected;
  };
  // Each order starts from 1, 2, 3, and the target is the place the image ends up in: 0 to 1 gives
  // 2, 1, 3. A target past the end is clamped to the last place, so 0 to 99 gives 2, 3, 1. A
  // missing source or a negative target leaves the order alone without throwing.
  const Case moves[] = {
      {"first past the end", 0, 99, {2, 3, 1}},
      {"last to the front", 2, 0, {3, 1, 2}},
      {"first to the middle", 0, 1, {2, 1, 3}},
      {"onto itself", 1, 1, {1, 2, 3}},
      {"from outside", 3, 0, {1, 2, 3}},
      {"to a negative place", 1, -1, {1, 2, 3}},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.what);
    TVXMultiBitmap m;
    appendWidths(m, 3);
    m.MoveImage(c.from, c.to);
    EXPECT_EQ(widths(m), c.expected);
    EXPECT_EQ(pageNumbers(m), c.expected);
  }
  TVXMultiBitmap m;
  appendWidths(m, 3);
  ChangeLog log;
  log.attach(m);
  m.SwapImages(0, 2);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(pageNumbers(m), (std::vector<int32_t>{3, 2, 1}));
  // A swap sends one notification for the list, not one for each image.
  EXPECT_EQ(log.indexes, (std::vector<int32_t>{-1}));
  // Unlike MoveImage, a swap throws on a bad index. Both indexes must be checked before anything
  // moves, as the unchanged order below confirms.
  EXPECT_THROW(m.SwapImages(0, 3), EListError);
  EXPECT_THROW(m.SwapImages(-1, 0), EListError);
  EXPECT_EQ(widths(m), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(EditingTest, AGridIsCutIntoFullSizeCellsRowByRow) {
  auto grid = patternImage(100, 50, vx24RGB, false, 5);
  TVXMultiBitmap m;
  // Partial columns count: 100 / 30 rounds up to 4 columns and 50 / 25 gives 2 rows, so 8 cells.
  // The last argument of 0 sets no limit.
  EXPECT_EQ(m.AppendSplit(grid.get(), 30, 25, 0), 8);
  ASSERT_EQ(m.Count(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(m.GetImageWidth(i), 30);
    EXPECT_EQ(m.GetImageHeight(i), 25);
  }
  // Cell 3 is the last of the first row: columns 90 to 119, of which 90 to
  // 99 lie in the grid.
  TVXBitmap cell;
  m.CopyToVXBitmap(3, &cell);
  for (int32_t y = 0; y < 25; y += 6)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(cell.GetPixels_vx24RGB(x, y), grid->GetPixels_vx24RGB(90 + x, y));
  // With 4 columns, cell 5 is column 1 of row 1 and starts at (30, 25), so its pixel (7, 3) is
  // (37, 28) in the grid.
  m.CopyToVXBitmap(5, &cell);
  EXPECT_EQ(cell.GetPixels_vx24RGB(7, 3), grid->GetPixels_vx24RGB(37, 28));

  TVXMultiBitmap few;
  EXPECT_EQ(few.AppendSplit(grid.get(), 30, 25, 3), 3);
  EXPECT_EQ(few.Count(), 3);
  // A cell size of zero or less appends nothing and returns 0.
  EXPECT_EQ(few.AppendSplit(grid.get(), 0, 25, 0), 0);
  EXPECT_EQ(few.AppendSplit(grid.get(), 30, -1, 0), 0);
  EXPECT_EQ(few.Count(), 3);
}

TEST_F(EditingTest, RectanglesOfPlatformBitmapsAreLimitedToTheBitmap) {
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(10, 8);
  for (int32_t y = 0; y < 8; ++y) {
    auto* row = static_cast<uint8_t*>(platform.ScanLine(y));
    // A row is 10 pixels of 3 bytes. The values run from 0 to 7 * 30 + 29 = 239, so none repeats
    // and a rectangle read from the wrong place shows up.
    for (int32_t x = 0; x < 30; ++x) row[x] = static_cast<uint8_t>(y * 30 + x);
  }
  TVXMultiBitmap m;
  m.AppendImage();
  // The 50 x 50 rectangle at (2, 3) is cut to what the 10 x 8 bitmap has left: 10 - 2 = 8 wide and
  // 8 - 3 = 5 high. The original width stays that of the whole bitmap.
  m.SetImageRect(0, &platform, 2, 3, 50, 50);
  ASSERT_EQ(m.GetImageWidth(0), 8);
  EXPECT_EQ(m.GetImageHeight(0), 5);
  EXPECT_EQ(m.GetImageOriginalWidth(0), 10);
  TVXBitmap copy;
  m.CopyToVXBitmap(0, &copy);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const auto* expected = static_cast<const uint8_t*>(platform.ScanLine(y + 3)) + (x + 2) * 3;
      EXPECT_EQ(copy.GetPixels_vx24RGB(x, y), (TRGB{expected[0], expected[1], expected[2]}));
    }
  // A rectangle that starts outside the bitmap takes nothing.
  m.SetImageRect(0, &platform, -2, 0, 4, 4);
  EXPECT_EQ(m.GetImageWidth(0), 8);
}

TEST_F(EditingTest, BlankPagesGoFromTheChosenEndOrEverywhere) {
  // Pages blank, blank, text, blank: "text" has a dark band over a fifth
  // of its area.
  auto makePages = [](TVXMultiBitmap& m) {
    for (int32_t i = 0; i < 4; ++i) {
      auto page = plainImage(20, 20, TRGB{255, 255, 255});
      // The corners are inclusive, so the band covers rows 0 to 3: 80 of 400 pixels, a share of
      // 0.2. The tolerances in the table lie on both sides of it.
      if (i == 2) page->FillRect(0, 0, 19, 3, 0.0);
      m.AppendImage(page.get());
      // The pages are all the same size, so the tag remembers where each one started.
      m.SetImageTag(i, i);
    }
  };
  struct Case {
    double tolerance;
    bool complete, leftToRight;
    int32_t removed;
    std::vector<int32_t> left;
  };
  // Without the complete flag, removal stops at the first page that is not blank: from the left
  // pages 0 and 1 go, from the right only page 3. With it, all three blank pages go from either
  // end. Only 0.25 exceeds the band's 0.2 and takes the text page too.
  const Case cases[] = {
      {0.1, false, true, 2, {2, 3}},
      {0.1, true, true, 3, {2}},
      {0.1, false, false, 1, {0, 1, 2}},
      {0.1, true, false, 3, {2}},
      {0.0, true, true, 3, {2}},
      {0.25, true, true, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tolerance " + std::to_string(c.tolerance) + (c.complete ? " complete" : "") +
                 (c.leftToRight ? " left to right" : " right to left"));
    TVXMultiBitmap m;
    makePages(m);
    EXPECT_EQ(m.RemoveBlankPages(c.tolerance, c.complete, c.leftToRight), c.removed);
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < m.Count(); ++i) tags.push_back(m.GetImageTag(i));
    EXPECT_EQ(tags, c.left);
  }
  // An entry without image counts as blank only for a tolerance of 1.01.
  TVXMultiBitmap empty;
  empty.AppendImage();
  EXPECT_EQ(empty.RemoveBlankPages(1.0, true, true), 0);
  EXPECT_EQ(empty.RemoveBlankPages(1.01, true, true), 1);
}

TEST_F(EditingTest, DuplicatesAfterTheFirstGo) {
  auto a = patternImage(4, 4, vx24RGB, false, 1);
  auto b = patternImage(4, 4, vx24RGB, false, 2);
  TVXMultiBitmap m;
  for (TVXBitmap* image : {a.get(), b.get(), a.get(), a.get()}) m.AppendImage(image);
  m.InsertImage(1);  // no image: kept
  // The list is now a, empty, b, a, a. Indexes 3 and 4 repeat index 0 and go, leaving a, empty, b.
  EXPECT_EQ(m.RemoveDuplicates(), 2);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.IndexOf(a.get()), 0);
  EXPECT_EQ(m.GetImageInfo(1)->Image, nullptr);
  EXPECT_EQ(m.IndexOf(b.get()), 2);
}

TEST_F(EditingTest, FoldersAreFilteredByKindExtensionAndLimit) {
  imageMagickPng("a.png", 3, 2);
  ASSERT_TRUE(runImageMagick({"-size", "4x2", "xc:gray", path("b.jpg")}));
  ASSERT_TRUE(runImageMagick({"-size", "5x2", "xc:gray", path("c.JPG")}));
  // BMP content under an extension that does not tell the format, so it is found only by content
  // or when unknown files are allowed.
  ASSERT_TRUE(runImageMagick({"-size", "6x2", "xc:gray", "bmp:" + path("d.dat")}));
  ASSERT_TRUE(writeFile(path("notes.txt"), std::string("not an image")));
  struct Case {
    const char* what;
    int32_t limit;
    bool allowUnknown, detect;
    const char* exclude;
    const char* filter;
    std::vector<int32_t> widths;  // sorted; 0 for an entry without image
  };
  // Extensions match whatever their case, and an exclusion wins over the filter. Allowing unknown
  // files also lets in notes.txt, which gives the entry of width 0; detection by content leaves it
  // out.
  const Case cases[] = {
      {"known extensions", -1, false, false, "", "", {3, 4, 5}},
      {"limit 0", 0, false, false, "", "", {}},
      {"limit 2", 2, false, false, "", "", {0, 0}},
      {"only jpg", -1, false, false, "", "jpg", {4, 5}},
      {"jpg excluded and only jpg", -1, false, false, "JPG", "jpg", {}},
      {"png and jpg excluded", -1, false, false, "png,jpg", "", {}},
      {"by content", -1, false, true, "", "", {3, 4, 5, 6}},
      {"anything", -1, true, false, "", "", {0, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVXMultiBitmap m;
    m.FillFromDirectory(path(""), c.limit, c.allowUnknown, c.exclude, c.detect, c.filter, false);
    std::vector<int32_t> found = widths(m);
    std::sort(found.begin(), found.end());
    // Which two files come first depends on the order of the directory, so only their number is
    // checked.
    if (c.limit == 2) {
      EXPECT_EQ(found.size(), 2u);
      continue;
    }
    EXPECT_EQ(found, c.widths);
    for (int32_t i = 0; i < m.Count(); ++i) {
      if (m.GetImageWidth(i) == 0) continue;
      EXPECT_GT(m.GetImageInfo(i)->FileSize, 0);
      EXPECT_GT(m.GetImageInfo(i)->EditDate, 0);
    }
  }
}

TEST_F(EditingTest, AListOfFilesIsAppendedInOrder) {
  imageMagickPng("one.png", 3, 3);
  imageMagickPng("two.png", 5, 3);
  TStringList names;
  names.Add("two.png");
  names.Add("missing.png");
  names.Add("one.png");
  TVXMultiBitmap m;
  std::vector<int32_t> progress;
  m.OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  m.FillFromList(&names, path(""));
  EXPECT_EQ(widths(m), (std::vector<int32_t>{5, 0, 3}));
  // The missing file keeps its place as an empty entry and counts towards progress: 0, 1 and 2 of
  // 3 give 0, 33 and 66 in whole percent.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 33, 66}));
  EXPECT_EQ(m.LockUpdateCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
