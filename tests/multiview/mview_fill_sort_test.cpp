// Filling the grid from folders, lists, volumes and multi-page files;
// moving, sorting and filtering entries; per-entry loads and saves; blank
// and duplicate pages; morphing; and a large folder loaded while the grid
// scrolls.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"
#include "tests/widgets/widget_test_support.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;
using testing::TempFolder;

// A picture of Width x Height made from Seed, written to Folder/Name.
std::string fstPicture(const TempFolder& Folder, const std::string& Name, int32_t Width, int32_t Height,
                       int32_t Format, uint32_t Seed = 1) {
  // The picture is 24-bit RGB without alpha. Different seeds give the files different content, so
  // a picture loaded under the wrong name can be told apart.
  auto image = testing::patternImage(Width, Height, vx24RGB, false, Seed);
  const std::string path = Folder.path(Name);
  testing::saveWithPack(*image, path, Format);
  return path;
}

// Base names of the grid's entries.
std::vector<std::string> fstNames(TVarnexaMView* View) {
  // Only the last path component is kept, so the expected names need not contain the temporary
  // folder, which differs from run to run.
  std::vector<std::string> names;
  for (int32_t i = 0; i < View->ImageCount(); ++i)
    names.push_back(std::filesystem::path(View->ImageFileName(i)).filename().string());
  return names;
}

// For fills whose order is not under test. A set drops duplicates, so an entry added twice goes
// unnoticed here unless the caller also compares ImageCount.
std::set<std::string> fstNameSet(TVarnexaMView* View) {
  const auto names = fstNames(View);
  return {names.begin(), names.end()};
}

// The info texts of the entries in order: the labels the sort tests give.
std::string fstLabels(TVarnexaMView* View) {
  // One letter per entry makes a whole order comparable as a single string: "FDACB" means F is at
  // index 0 and B at index 4.
  std::string labels;
  for (int32_t i = 0; i < View->ImageCount(); ++i) labels += View->ImageInfoText(i);
  return labels;
}

// The grid with its protected selection list within reach: the selection
// handling that fills it from the mouse is not part of these tests.
class FstGrid : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  // Indexes selected in this order, the last one the selected image.
  void selectMany(const std::vector<int32_t>& Indexes) {
    // The selected image is set first and the list assigned afterwards, so whatever
    // SetSelectedImage leaves in the list is replaced by exactly these indexes, in this order. An
    // empty list selects -1, that is, nothing.
    SetSelectedImage(Indexes.empty() ? -1 : Indexes.back());
    fMultiSelectedImages = Indexes;
  }
};

// A grid on its own form, for tests that need selectMany. The form is passed to the grid as its
// owner, so view is a plain pointer that must not be used once form is gone.
struct FstGridOnForm {
  explicit FstGridOnForm(int32_t Width = 400, int32_t Height = 300) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    // The form is 60 pixels larger than the grid in both directions, so the grid keeps the
    // requested size inside it.
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new FstGrid(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
  }
  std::unique_ptr<TForm> form;
  FstGrid* view = nullptr;
};

class MViewFillSort : public testing::MViewFormatsTest {};

// ---- filling from a folder --------------------------------------------------------------------------

// A folder of mixed content: three image formats, a video, a text file, a
// hidden picture, a folder, names with odd characters and one with a
// control character, which is never used to build a path.
struct FstMixedFolder {
  TempFolder folder{"mvfill"};
  FstMixedFolder() {
    fstPicture(folder, "a.png", 30, 20, ioPNG, 1);
    fstPicture(folder, "b.jpg", 32, 24, ioJPEG, 2);
    fstPicture(folder, "c.bmp", 10, 12, ioBMP, 3);
    fstPicture(folder, ".hidden.png", 8, 8, ioPNG, 4);
    fstPicture(folder, "odd name; #1 \xC3\xBC'.png", 14, 9, ioPNG, 5);
    fstPicture(folder, "a..b.png", 11, 7, ioPNG, 6);
    fstPicture(folder, "ctrl\x01.png", 5, 5, ioPNG, 7);
    // The length is given explicitly because the literal contains zero bytes: without it the
    // string would end after "RIFF" and the file would be 4 bytes long instead of 12.
    folder.write("clip.avi", std::string("RIFF\0\0\0\0AVI ", 12));
    folder.write("notes.txt", "not a picture");
    std::filesystem::create_directory(folder.path("sub"));
  }
};

TEST_F(MViewFillSort, FillFromDirectoryChoosesByTypeMaskHiddenAndFolders) {
  FstMixedFolder mixed;
  // What a plain image fill must find. The hidden picture, the video, the text file and the
  // subfolder are left out, and the name with the control character appears in no expected set,
  // not even for vxfAllFiles.
  const std::set<std::string> images{"a.png", "b.jpg", "c.bmp", "odd name; #1 \xC3\xBC'.png", "a..b.png"};
  struct Case {
    TVXFolderFileTypes types;
    const char* mask;
    bool hidden, folders;
    std::set<std::string> extra;     // beyond the images
    std::set<std::string> expected;  // instead of images + extra when not empty
  };
  // The custom masks show the accepted forms: "jpg; *.BMP" mixes a bare extension with a wildcard,
  // has a space after the separator and ignores case, so it finds b.jpg and c.bmp. "*" takes the
  // same files as vxfAllFiles.
  const Case cases[] = {
      {vxfAllImages, "", false, false, {}, {}},
      {vxfAllImagesAndVideos, "", false, false, {"clip.avi"}, {}},
      {vxfAllFiles, "", false, false, {"clip.avi", "notes.txt"}, {}},
      {vxfCustom, "jpg; *.BMP", false, false, {}, {"b.jpg", "c.bmp"}},
      {vxfCustom, "*", false, false, {"clip.avi", "notes.txt"}, {}},
      {vxfAllImages, "", true, false, {".hidden.png"}, {}},
      {vxfAllImages, "", false, true, {"sub"}, {}},
  };
  for (const Case& c : cases) {
    // A new grid for each case, so entries of an earlier fill cannot satisfy a later one.
    MViewOnForm f(300, 200);
    f.view->FillFromDirectory(mixed.folder.path(), c.types, c.mask, true, vxdtNone, vxdtNone, vxdtNone, c.hidden,
                              c.folders);
    std::set<std::string> expected = c.expected;
    // An empty expected set means images plus extra, so this table cannot describe a fill that
    // should find nothing; the next test has such cases.
    if (expected.empty()) {
      expected = images;
      expected.insert(c.extra.begin(), c.extra.end());
    }
    EXPECT_EQ(fstNameSet(f.view), expected) << int(c.types) << " " << c.mask;
    // The set comparison above would hide an entry listed twice; the count does not.
    EXPECT_EQ(f.view->ImageCount(), int32_t(expected.size()));
    if (c.folders) {
      // The folder comes first, as a folder entry.
      EXPECT_EQ(fstNames(f.view).front(), "sub");
      EXPECT_EQ(f.view->ImageType(0), vxftFolder);
    }
  }

  // Loaded at once: every picture is its own file's, the odd names too; the
  // listing's size is kept.
  MViewOnForm f(300, 200);
  f.view->FillFromDirectory(mixed.folder.path(), vxfAllImages, "", false, vxdtNone, vxdtNone, vxdtNone, false, false);
  const std::map<std::string, TPoint> sizes{{"a.png", {30, 20}}, {"b.jpg", {32, 24}}, {"c.bmp", {10, 12}},
                                            {"odd name; #1 \xC3\xBC'.png", {14, 9}}, {"a..b.png", {11, 7}}};
  // The five sizes all differ, so an entry that received another file's picture fails here. An
  // unexpected name makes sizes.at throw, which also fails the test.
  for (int32_t i = 0; i < f.view->ImageCount(); ++i) {
    const std::string name = fstNames(f.view)[size_t(i)];
    EXPECT_EQ(f.view->ImageWidth(i), sizes.at(name).X) << name;
    EXPECT_EQ(f.view->ImageHeight(i), sizes.at(name).Y) << name;
    EXPECT_EQ(f.view->ImageFileSize(i), int64_t(std::filesystem::file_size(f.view->ImageFileName(i)))) << name;
  }
  // A folder that does not exist fills nothing.
  f.view->FillFromDirectory(mixed.folder.path("none"), vxfAllFiles, "", true, vxdtNone, vxdtNone, vxdtNone, true,
                            true);
  // The five entries of the previous fill are still there: a folder that cannot be read neither
  // adds entries nor clears the grid.
  EXPECT_EQ(f.view->ImageCount(), 5);
}

TEST_F(MViewFillSort, GeneralFillLimitsExcludesDetectsAndFiltersByName) {
  FstMixedFolder mixed;
  // A PNG under a name no format claims.
  fstPicture(mixed.folder, "data.xyz", 6, 6, ioPNG, 9);
  // The columns are the arguments of the longer FillFromDirectory overload. A limit of -1 means no
  // limit, while 0 lets nothing in.
  struct Case {
    int32_t limit;
    bool unknown;
    const char* exclude;
    bool detect;
    const char* mask;
    const char* nameFilter;
    std::set<std::string> expected;
  };
  // With detect set, data.xyz is found by its content although its extension is unknown. The name
  // filter "#1" has no wildcard and matches anywhere in the name, whereas "a*" must match from the
  // start. In the last row the same extension is both wanted and excluded, and the exclusion wins.
  const Case cases[] = {
      {-1, false, "png", false, "", "", {"b.jpg", "c.bmp"}},
      {-1, false, "", true, "", "", {"a.png", "b.jpg", "c.bmp", "odd name; #1 \xC3\xBC'.png", "a..b.png", "data.xyz"}},
      {-1, false, "", false, "", "a*", {"a.png", "a..b.png"}},
      {-1, false, "", false, "", "#1", {"odd name; #1 \xC3\xBC'.png"}},
      {-1, true, "jpg,bmp,png", false, "", "", {"clip.avi", "notes.txt", "data.xyz"}},
      {0, true, "", false, "", "", {}},
      {-1, false, "jpg", false, "jpg", "", {}},
  };
  for (const Case& c : cases) {
    // The grid is created inside the loop, so the rows that expect nothing start from an empty
    // grid rather than from the entries of the row before.
    MViewOnForm f(300, 200);
    f.view->FillFromDirectory(mixed.folder.path(), c.limit, c.unknown, c.exclude, c.detect, c.mask, false, true,
                              vxdtNone, vxdtNone, vxdtNone, false, false, c.nameFilter);
    EXPECT_EQ(fstNameSet(f.view), c.expected) << c.exclude << "|" << c.mask << "|" << c.nameFilter;
  }
  MViewOnForm f(300, 200);
  f.view->FillFromDirectory(mixed.folder.path(), 2, false, "", false, "", false, true, vxdtNone, vxdtNone, vxdtNone,
                            false, true, "");
  // The limit counts files; the folder comes on top.
  EXPECT_EQ(f.view->ImageCount(), 3);
}

TEST_F(MViewFillSort, OnImageAddSeesEachCandidateAndMayRefuseIt) {
  FstMixedFolder mixed;
  MViewOnForm f(300, 200);
  struct Seen {
    int32_t idx;
    bool folder, hidden;
    int64_t size;
    TDateTime edited;
  };
  // The handler records what it was told under the base name; the checks after the fill compare
  // the records with the files and with the finished grid.
  std::map<std::string, Seen> seen;
  f.view->OnImageAdd = [&](TObject*, int32_t idx, const std::string& Name, bool IsFolder, bool IsHidden,
                           int64_t Size, TDateTime, TDateTime Edited, bool& Allow) {
    const std::string base = std::filesystem::path(Name).filename().string();
    seen[base] = Seen{idx, IsFolder, IsHidden, Size, Edited};
    // Only b.jpg is refused. It must still show up in the records, because the event comes before
    // the decision, but it must get no entry.
    Allow = base != "b.jpg";
  };
  f.view->FillFromDirectory(mixed.folder.path(), vxfAllImages, "", true, vxdtNone, vxdtNone, vxdtNone, true, true);
  EXPECT_EQ(seen.count("b.jpg"), 1u);
  EXPECT_EQ(f.view->FilenameToIndex(mixed.folder.path("b.jpg")), -1);
  EXPECT_TRUE(seen.at("sub").folder);
  EXPECT_TRUE(seen.at(".hidden.png").hidden);
  EXPECT_FALSE(seen.at("a.png").hidden);
  EXPECT_EQ(seen.at("a.png").size, int64_t(std::filesystem::file_size(mixed.folder.path("a.png"))));
  // The exact time depends on when the folder was written, so it is only checked that a date was
  // passed at all.
  EXPECT_GT(seen.at("a.png").edited, 0.0);
  // Each candidate is told the index it gets.
  const int32_t a = f.view->FilenameToIndex(mixed.folder.path("a.png"));
  ASSERT_GE(a, 0);
  // The index announced before the entry existed must be the one it has after the whole fill, so a
  // handler may keep it for later use.
  EXPECT_EQ(seen.at("a.png").idx, a);
  EXPECT_EQ(f.view->ImageCount(), 6);  // sub, a, c, odd, a..b, .hidden
}

TEST_F(MViewFillSort, FillFromListAndDrives) {
  FstMixedFolder mixed;
  MViewOnForm f(300, 200);
  // Relative names are completed with the folder argument, while b.jpg is given with its full path
  // and is taken as it is.
  TStringList names;
  names.Add("a.png");
  names.Add("c.bmp");
  names.Add("missing.png");
  names.Add(mixed.folder.path("b.jpg"));
  f.view->FillFromList(&names, mixed.folder.path(), true, vxdtNone, vxdtNone, vxdtNone, true);
  ASSERT_EQ(f.view->ImageCount(), 4);
  EXPECT_EQ(f.view->ImageFileName(0), mixed.folder.path("a.png"));
  EXPECT_EQ(f.view->ImageFileName(3), mixed.folder.path("b.jpg"));
  EXPECT_EQ(f.view->ImageFileSize(1), int64_t(std::filesystem::file_size(mixed.folder.path("c.bmp"))));
  // A listed file that does not exist keeps its place in the grid, so the indexes still match the
  // list; its size of -1 shows that the file was not found.
  EXPECT_EQ(f.view->ImageFileSize(2), -1);
  EXPECT_EQ(f.view->VXMBitmap()->GetImageInfo(0)->Image, nullptr);  // on demand: nothing loaded yet

  MViewOnForm d(300, 200);
  ASSERT_TRUE(d.view->FillWithDrives());
  // The drives are those of the machine running the test, so only the root at index 0 and
  // properties that hold for each entry are checked, not a count.
  ASSERT_GT(d.view->ImageCount(), 0);
  EXPECT_EQ(d.view->FilenameToIndex("/"), 0);
  for (int32_t i = 0; i < d.view->ImageCount(); ++i) {
    EXPECT_EQ(d.view->ImageType(i), vxftFolder);
    EXPECT_TRUE(std::filesystem::is_directory(d.view->ImageFileName(i))) << d.view->ImageFileName(i);
  }
}

TEST_F(MViewFillSort, PagesOfAMultiImageFileLoadOnDemand) {
  TempFolder folder("mvfill");
  TVXMultiBitmap pages;
  const TPoint sizes[] = {{20, 10}, {15, 25}, {8, 9}};
  // Each page has its own size, and its width serves as seed, so pages loaded in the wrong order
  // are noticed below.
  for (const TPoint& s : sizes) {
    auto page = testing::patternImage(s.X, s.Y, vx24RGB, false, uint32_t(s.X));
    pages.AppendImage(page.get());
  }
  const std::string file = folder.path("pages.tif");
  ASSERT_TRUE(pages.Write(file, ioTIFF, nullptr));

  MViewOnForm f(300, 200);
  // An unrelated entry that shows what the second argument of LoadFromFileOnDemand does: with true
  // the three pages are appended (1 + 3 = 4), with false they replace what was there (3).
  f.view->AppendImage(4, 4, vx24RGB);
  f.view->LoadFromFileOnDemand(file, true);
  ASSERT_EQ(f.view->ImageCount(), 4);
  f.view->LoadFromFileOnDemand(file, false);
  ASSERT_EQ(f.view->ImageCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    // A page is named by its file, "::" and its index counted from 0, for example "pages.tif::2"
    // for the third. That name is how an entry remembers which page to load.
    EXPECT_EQ(f.view->ImageFileName(i), file + "::" + std::to_string(i));
    TVXBitmap page;
    // The fill itself was on demand, so asking for the pixels must bring in the right page.
    f.view->CopyToVXBitmap(i, &page, false);
    EXPECT_EQ(page.Width(), sizes[i].X) << i;
    EXPECT_EQ(page.Height(), sizes[i].Y) << i;
  }
  // What is not a picture file fills nothing.
  f.view->LoadFromFileOnDemand(folder.write("x.txt", "text"), false);
  // The grid held three pages before this call. Without appending, the old entries go even when
  // the new file yields none.
  EXPECT_EQ(f.view->ImageCount(), 0);
}

// ---- sorting, moving, filtering -------------------------------------------------------------------------

// Entries labelled A.. (info text) with names, sizes, dates and a folder.
void fstSortEntries(TVarnexaMView* View) {
  struct Entry {
    const char* label;
    const char* name;
    const char* top;
    int64_t size;
    double edited;
    int32_t w, h;
  };
  // The values are chosen so that the keys give different orders. As text "img10" comes before
  // "img9", as a number after it; "IMG2" moves to the front only when case counts; "Alpha" and
  // "alpha" tie when it does not.
  const Entry entries[] = {
      {"A", "/x/img10.png", "beta", 300, 3.0, 10, 10}, {"B", "/x/img9.png", "Alpha", 100, 1.0, 30, 5},
      {"C", "/x/IMG2.png", "gamma", 200, 2.0, 4, 4},   {"D", "/x/b.jpg", "alpha", 50, 5.0, 12, 12},
  };
  // Updates are held back while the entries are built and released once at the end; each
  // LockUpdate needs its UnlockUpdate.
  View->LockUpdate();
  for (const Entry& e : entries) {
    auto image = testing::patternImage(e.w, e.h, vx24RGB, false, 1);
    const int32_t idx = View->AppendImage(image.get());
    View->SetImageFileName(idx, e.name);
    View->SetImageInfoText(idx, e.label);
    View->SetImageTopText(idx, e.top);
    View->SetImageFileSize(idx, e.size);
    View->SetImageEditDate(idx, e.edited);
    View->SetImageCreateDate(idx, e.edited);
  }
  // The folder entry has no picture, size or date. It is appended last, so a sort that puts it
  // first has really moved it.
  const int32_t folder = View->AppendImage();
  View->SetImageFileName(folder, "/x/zzz");
  View->SetImageInfoText(folder, "F");
  // This kind, not the name, makes the entry a folder. Without it "/x/zzz" would sort after the
  // pictures by name, instead of ahead of them as the expected orders require.
  View->VXMBitmap()->GetImageInfo(folder)->ItemKind = 2;
  (void)View->UnlockUpdate();
}

TEST_F(MViewFillSort, SortOrdersByEveryKeyAndKeepsTheSelectionOnItsImage) {
  struct Case {
    TVXVarnexaMViewSortBy key;
    TVXMSortOptions options;
    const char* order;
  };
  const TVXMSortOptions none;
  const TVXMSortOptions natural{vxsNaturalSorting};
  const TVXMSortOptions caseSensitive{vxsCaseSensitive};
  const TVXMSortOptions descending{vxsDescending};
  // F leads in each real sort, descending ones included, because folders are grouped ahead of the
  // pictures. Equal keys have a defined order too: by extension the three PNG entries follow their
  // names (A, C, B). Image size compares areas: C 16, A 100, D 144, B 150. vxsbNone and vxsbCustom
  // without a comparison change nothing.
  const Case cases[] = {
      {vxsbFilenameWithoutPath, none, "FDACB"},     {vxsbFilenameWithoutPath, natural, "FDCBA"},
      {vxsbFilenameWithoutPath, caseSensitive, "FCDAB"}, {vxsbFilenameWithoutPath, descending, "FBCAD"},
      {vxsbFilename, none, "FDACB"},                  {vxsbFileExtension, none, "FDACB"},
      {vxsbTopText, none, "FBDAC"},                   {vxsbTopText, caseSensitive, "FBDAC"},
      {vxsbFileSize, none, "FDBCA"},                  {vxsbEditDate, descending, "FDACB"},
      {vxsbCreateDate, none, "FBCAD"},                {vxsbImageSize, none, "FCADB"},
      {vxsbNone, none, "ABCDF"},                      {vxsbCustom, none, "ABCDF"},
  };
  for (const Case& c : cases) {
    MViewOnForm f(300, 200);
    fstSortEntries(f.view);
    f.view->SetSelectedImage(2);  // C
    f.view->Sort(c.key, c.options);
    EXPECT_EQ(fstLabels(f.view), c.order) << int(c.key);
    // The selection is tied to the picture, not to the index: C was selected at index 2 and must
    // be selected wherever it went.
    EXPECT_EQ(f.view->ImageInfoText(f.view->SelectedImage()), "C") << int(c.key);
    TVXVarnexaMViewSortBy key = vxsbNone;
    // The start values are the opposite of what a sort without options reports, so a probe that
    // writes nothing is noticed.
    bool ascending = false, sensitive = true;
    f.view->ProbeLastSort(key, ascending, sensitive);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(ascending, !c.options.Contains(vxsDescending));
    EXPECT_EQ(sensitive, c.options.Contains(vxsCaseSensitive));
  }
  // Entries keep their data through a sort.
  MViewOnForm f(300, 200);
  fstSortEntries(f.view);
  // This overload takes ascending and case sensitivity as flags. Descending by area gives B 150, D
  // 144, A 100, C 16, so D is at index 2, where its width, name and top text are checked.
  f.view->Sort(vxsbImageSize, false, false);
  EXPECT_EQ(fstLabels(f.view), "FBDAC");
  EXPECT_EQ(f.view->ImageWidth(2), 12);
  EXPECT_EQ(f.view->ImageFileName(2), "/x/b.jpg");
  EXPECT_EQ(f.view->ImageTopText(2), "alpha");
}

// Compares indexes rather than contents: a higher index counts as smaller, so the list comes out
// reversed.
int32_t fstReverse(int32_t A, int32_t B) { return B - A; }

TEST_F(MViewFillSort, SortByTheCallersComparison) {
  MViewOnForm f(300, 200);
  fstSortEntries(f.view);
  // Indexes 0 to 4 become 4 to 0, which gives "FDCBA". F is first here because of its index; the
  // next sort puts it last, so folders get no precedence when the caller compares.
  f.view->Sort(&fstReverse);
  EXPECT_EQ(fstLabels(f.view), "FDCBA");
  TVXVarnexaMViewSortBy key = vxsbNone;
  bool ascending = false, sensitive = false;
  f.view->ProbeLastSort(key, ascending, sensitive);
  EXPECT_EQ(key, vxsbCustom);
  // By label, through a bound comparison.
  f.view->Sort(TVXVarnexaMViewSortCompareEx([&](int32_t A, int32_t B) {
    return f.view->ImageInfoText(A).compare(f.view->ImageInfoText(B));
  }));
  EXPECT_EQ(fstLabels(f.view), "ABCDF");
  // A comparison that contradicts itself still leaves every entry once.
  uint32_t state = 7;
  // The answers are pseudo-random values of -1, 0 or 1 that ignore both arguments, with a fixed
  // seed so that a run can be repeated. The sorting method must tolerate this: std::sort, for one,
  // has undefined behaviour with an inconsistent comparison.
  f.view->Sort(TVXVarnexaMViewSortCompareEx([&](int32_t, int32_t) {
    state = state * 1103515245u + 12345u;
    return int32_t((state >> 16) % 3) - 1;
  }));
  std::string labels = fstLabels(f.view);
  // The resulting order is arbitrary, so the labels are sorted first; what counts is that no entry
  // was lost or doubled.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, "ABCDF");
}

TEST_F(MViewFillSort, MovesKeepDataAndSelection) {
  FstGridOnForm g;
  fstSortEntries(g.view);  // A B C D F
  g.view->SetSelectedImage(1);
  // The target is the index the entry has afterwards. A is taken out of "ABCDF", leaving "BCDF",
  // and lands at index 3: "BCDAF".
  g.view->MoveImage(0, 3);
  EXPECT_EQ(fstLabels(g.view), "BCDAF");
  EXPECT_EQ(g.view->ImageInfoText(g.view->SelectedImage()), "B");
  EXPECT_EQ(g.view->ImageFileName(3), "/x/img10.png");
  EXPECT_EQ(g.view->ImageWidth(3), 10);
  g.view->MoveImage(4, 99);  // past the end: stays last
  EXPECT_EQ(fstLabels(g.view), "BCDAF");
  g.view->MoveImage(4, 0);
  EXPECT_EQ(fstLabels(g.view), "FBCDA");
  // A source index outside the list, below or above, moves nothing.
  g.view->MoveImage(-1, 0);
  g.view->MoveImage(9, 0);
  EXPECT_EQ(fstLabels(g.view), "FBCDA");

  // D then B selected (B last), moved in front of F: in selection order, or
  // in display order.
  struct Case {
    int32_t before;
    bool displayOrder;
    const char* order;
  };
  // Starting from F A B C D, the target is the entry to insert before, counted before the move.
  // With 3 the images go in front of C: "FADBC". With -1 they go to the end. With 4 the target D
  // is itself being moved, and the pair still ends up after C: "FACBD".
  const Case cases[] = {{0, false, "DBFAC"}, {0, true, "BDFAC"}, {-1, false, "FACDB"},
                        {3, false, "FADBC"}, {4, true, "FACBD"}};
  for (const Case& c : cases) {
    FstGridOnForm h;
    fstSortEntries(h.view);
    h.view->MoveImage(4, 0);  // F A B C D
    h.view->selectMany({4, 2});
    h.view->MoveSelectedImagesTo(c.before, c.displayOrder);
    EXPECT_EQ(fstLabels(h.view), c.order) << c.before << c.displayOrder;
    // Selected image and selection list still name the same pictures, with D first in the list,
    // even when displayOrder placed B ahead of it in the grid.
    EXPECT_EQ(h.view->ImageInfoText(h.view->SelectedImage()), "B");
    ASSERT_EQ(h.view->MultiSelectedImagesCount(), 2);
    EXPECT_EQ(h.view->ImageInfoText(h.view->MultiSelectedImages(0)), "D");
  }
}

TEST_F(MViewFillSort, FilenameFilterHidesEntriesAndOnFilterDecidesLast) {
  MViewOnForm f(300, 200);
  fstSortEntries(f.view);  // img10.png img9.png IMG2.png b.jpg zzz(folder)
  f.view->SetSelectedImage(3);  // b.jpg
  f.view->SetFilenameFilter("*.PNG");
  // One digit per entry, 1 for hidden, so a filter's effect on all five entries is compared at
  // once.
  const auto hidden = [&] {
    std::string h;
    for (int32_t i = 0; i < f.view->ImageCount(); ++i) h += f.view->ImageFiltered(i) ? "1" : "0";
    return h;
  };
  // Case is ignored, so IMG2.png stays. The folder stays as well, although its name does not match
  // the pattern.
  EXPECT_EQ(hidden(), "00010");
  EXPECT_EQ(f.view->UnfilteredCount(), 4);
  // A hidden entry keeps its index and its data but has no row in the layout.
  EXPECT_EQ(f.view->GetImageRow(3), -1);
  // The selected image was hidden: the next shown one is selected.
  EXPECT_EQ(f.view->SelectedImage(), 4);
  struct Case {
    const char* filter;
    const char* hidden;
  };
  // "img?.png" hides img10.png because "?" stands for exactly one character. "img1" has no
  // wildcard and matches as part of a name. Several patterns may be separated by a semicolon or a
  // comma, with spaces around them.
  const Case cases[] = {{"img?.png", "10010"}, {"img1", "01110"}, {"*.jpg;img9*", "10100"},
                        {"*", "00000"},        {"", "00000"},      {"IMG2.PNG , b.*", "11000"}};
  for (const Case& c : cases) {
    f.view->SetFilenameFilter(c.filter);
    EXPECT_EQ(hidden(), c.hidden) << c.filter;
  }
  f.view->SetFilenameFilter("");
  EXPECT_EQ(f.view->UnfilteredCount(), 5);
  // OnFilter has the last word; while it is set the list counts as filtered.
  f.view->OnFilter = [](TObject*, int32_t Index, const std::string&, bool& Show) { Show = Index % 2 == 0; };
  f.view->SetFilenameFilter("*.png");
  // Index 1, img9.png, passes the name filter and is still hidden, because the handler shows even
  // indexes only. That leaves 0, 2 and 4, hence the count of 3.
  EXPECT_EQ(hidden(), "01010");
  EXPECT_EQ(f.view->UnfilteredCount(), 3);
  // A "?" stands for one character, also one of several bytes.
  EXPECT_TRUE(TVXCustomMView::FilenameMatchesFilter("/a/\xC3\xBC.png", "?.png"));
  // The two bytes C3 BC are one character in UTF-8, so matching byte by byte would wrongly accept
  // two question marks.
  EXPECT_FALSE(TVXCustomMView::FilenameMatchesFilter("/a/\xC3\xBC.png", "??.png"));
  // Only the last path component is compared: the folder ends in ".png", the file "x" does not.
  EXPECT_FALSE(TVXCustomMView::FilenameMatchesFilter("/dir.png/x", "*.png"));
}

// ---- per-entry files ---------------------------------------------------------------------------------------

TEST_F(MViewFillSort, EntriesLoadAndSaveFilesAndStreams) {
  TempFolder folder("mvfill");
  auto picture = testing::patternImage(40, 30, vx24RGB, false, 11);
  const std::string png = folder.path("p.png");
  testing::saveWithPack(*picture, png, ioPNG);
  TVXMultiBitmap pages;
  auto second = testing::patternImage(9, 7, vx24RGB, false, 12);
  pages.AppendImage(picture.get());
  pages.AppendImage(second.get());
  const std::string tif = folder.path("two.tif");
  ASSERT_TRUE(pages.Write(tif, ioTIFF, nullptr));

  MViewOnForm f(300, 200);
  const int32_t idx = f.view->AppendImage();
  // The last two arguments are page and format; a format of 0 leaves it to the loader to recognise
  // the file.
  ASSERT_TRUE(f.view->SetImageFromFile(idx, png, 0, 0));
  EXPECT_EQ(f.view->ImageFileName(idx), png);
  TVXBitmap back;
  f.view->CopyToVXBitmap(idx, &back, false);
  EXPECT_TRUE(testing::samePixels(back, *picture));
  // Page 1 of a TIFF, by its format.
  ASSERT_TRUE(f.view->SetImageFromFile(idx, tif, 1, ioTIFF));
  f.view->CopyToVXBitmap(idx, &back, false);
  EXPECT_TRUE(testing::samePixels(back, *second));

  // Failures leave the entry as it was.
  EXPECT_FALSE(f.view->SetImageFromFile(idx, folder.path("missing.png"), 0, 0));
  EXPECT_FALSE(f.view->SetImageFromFile(idx, tif, 5, 0));
  // The only entry so far is idx, so idx + 1 is out of range and must be refused rather than
  // appended.
  EXPECT_FALSE(f.view->SetImageFromFile(idx + 1, png, 0, 0));
  // Builds a damaged PNG: the first third of the file, so the beginning is intact and the picture
  // data breaks off. A copy count of 0 means the whole source stream.
  TMemoryStream cut;
  {
    TFileStream whole(png, fmOpenRead);
    cut.CopyFrom(&whole, 0);
  }
  cut.SetSize(cut.Size() / 3);
  // Copying leaves the position at the end, so without the rewind the load would fail for lack of
  // data and not because the file is cut.
  cut.SetPosition(0);
  EXPECT_FALSE(f.view->SetImageFromStream(idx, &cut, 0, 0));
  // After four failed loads the entry must still hold the TIFF's second page, loaded before them.
  f.view->CopyToVXBitmap(idx, &back, false);
  EXPECT_TRUE(testing::samePixels(back, *second));

  // A stream round trip through BMP.
  TMemoryStream stream;
  ASSERT_TRUE(f.view->GetImageToStream(idx, &stream, ioBMP));
  stream.SetPosition(0);
  const int32_t other = f.view->AppendImage();
  ASSERT_TRUE(f.view->SetImageFromStream(other, &stream, 0, 0));
  f.view->CopyToVXBitmap(other, &back, false);
  EXPECT_TRUE(testing::samePixels(back, *second));

  // A file round trip; a save that cannot be done leaves the old file.
  const std::string saved = folder.path("saved.png");
  ASSERT_TRUE(f.view->GetImageToFile(other, saved));
  TVXBitmap reread;
  {
    // The saved file is read back with a separate reader instead of through the grid, so an error
    // that grid loading and saving share cannot cancel itself out.
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&reread);
    ASSERT_TRUE(io.LoadFromFileAuto(saved));
    // The bitmap belongs to the test, so it is detached before io goes out of scope.
    io.SetAttachedVXBitmap(nullptr);
  }
  EXPECT_TRUE(testing::samePixels(reread, *second));
  const std::string keep = folder.write("keep.wmf", "old content");
  EXPECT_FALSE(f.view->GetImageToFile(other, keep));
  EXPECT_EQ(testing::readText(keep), "old content");
  const int32_t empty = f.view->AppendImage();
  // An entry without a picture has nothing to save, and index 99 does not exist; both report
  // failure.
  EXPECT_FALSE(f.view->GetImageToFile(empty, saved));
  EXPECT_FALSE(f.view->GetImageToFile(99, saved));

  // With thumbnails stored, the entry keeps the reduction and the original
  // size; a save gives the whole picture again from its file.
  MViewOnForm t(300, 200);
  t.view->SetStoreType(vxtThumb);
  t.view->SetThumbWidth(20);
  t.view->SetThumbHeight(60);  // room for the text rows
  const int32_t thumb = t.view->AppendImage();
  ASSERT_TRUE(t.view->SetImageFromFile(thumb, png, 0, 0));
  // If the text rows took up the whole height there would be no room for a picture, and the size
  // checks below would say nothing about reduction.
  ASSERT_GT(t.view->ThumbSizeInfo(itsImage).Y, 0);
  EXPECT_LE(t.view->ImageWidth(thumb), 20);
  EXPECT_EQ(t.view->ImageOriginalWidth(thumb), 40);
  EXPECT_EQ(t.view->ImageOriginalHeight(thumb), 30);
  TMemoryStream full;
  // The entry itself holds at most 20 pixels in width, so the 40 x 30 result has to come from
  // p.png, which must therefore still exist under the entry's file name.
  ASSERT_TRUE(t.view->GetImageToStream(thumb, &full, ioPNG));
  full.SetPosition(0);
  TVXBitmap whole;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&whole);
  ASSERT_TRUE(io.LoadFromStream(&full, ioPNG));
  io.SetAttachedVXBitmap(nullptr);
  EXPECT_TRUE(testing::samePixels(whole, *picture));
}

TEST_F(MViewFillSort, BlankPagesAndDuplicatesGo) {
  const auto white = [] {
    auto b = std::make_unique<TVXBitmap>();
    // EXPECT rather than ASSERT: an ASSERT leaves the function with a plain return, which does not
    // compile in a lambda that returns a value.
    EXPECT_TRUE(b->Allocate(20, 20, vx24RGB));
    b->Fill(TRGBA{255, 255, 255, 255});
    return b;
  };
  auto blank = white();
  auto almost = white();  // one dark pixel in 400: 99.75 % white
  // At 3 bytes per pixel, byte 9 is the first byte of pixel 3 in that line. One changed channel is
  // enough to make the pixel count as not white.
  static_cast<uint8_t*>(almost->ScanLine(3))[9] = 0;
  auto picture = testing::patternImage(20, 20, vx24RGB, false, 5);
  auto other = testing::patternImage(20, 20, vx24RGB, false, 6);
  const auto fill = [&](TVarnexaMView* View) {
    // blank, almost, picture, blank, other, picture, blank
    for (TVXBitmap* b : {blank.get(), almost.get(), picture.get(), blank.get(), other.get(), picture.get(),
                         blank.get()})
      View->AppendImage(b);
    // The label is the original index as one digit, so the string left after a removal shows which
    // pages survived. This works for up to ten entries.
    for (int32_t i = 0; i < View->ImageCount(); ++i) View->SetImageInfoText(i, std::string(1, char('0' + i)));
  };
  struct Case {
    double tolerance;
    bool complete, leftToRight;
    int32_t removed;
    const char* left;
  };
  // The tolerance is a share of the pixels: 0.01 allows 4 of 400, so the page with one dark pixel
  // goes too, at 0.0 it stays. With complete set, all pages are examined; otherwise removal starts
  // at one end and stops at the first page that is not blank, so from the right only page 6 goes.
  const Case cases[] = {{0.0, true, true, 3, "1245"},   {0.01, true, true, 4, "245"},
                        {0.0, false, true, 1, "123456"}, {0.01, false, true, 2, "23456"},
                        {0.0, false, false, 1, "012345"}};
  for (const Case& c : cases) {
    MViewOnForm f(300, 200);
    fill(f.view);
    f.view->SetSelectedImage(4);
    EXPECT_EQ(f.view->RemoveBlankPages(c.tolerance, c.complete, c.leftToRight), c.removed);
    EXPECT_EQ(fstLabels(f.view), c.left);
    // Entry 4 survives in each case while its index shifts, so the selection must move along with
    // the removals before it.
    EXPECT_EQ(f.view->ImageInfoText(f.view->SelectedImage()), "4");
  }
  MViewOnForm f(300, 200);
  fill(f.view);
  // Of equal pictures the first stays: 3 and 6 repeat 0, and 5 repeats 2. A second pass finds
  // nothing more.
  EXPECT_EQ(f.view->RemoveDuplicates(), 3);
  EXPECT_EQ(fstLabels(f.view), "0124");
  EXPECT_EQ(f.view->RemoveDuplicates(), 0);
}

TEST_F(MViewFillSort, MorphGlidesFromOneViewerToTheOther) {
  MViewOnForm f(300, 200);
  // Both viewers are created with the form as owner, so the test does not delete them.
  auto* source = new TVarnexaView(f.form.get());
  auto* target = new TVarnexaView(f.form.get());
  ASSERT_TRUE(source->VXBitmap()->Allocate(40, 20, vx24RGB));
  source->VXBitmap()->Fill(VXMakeRGBA(200, 0, 0, 255));
  ASSERT_TRUE(target->VXBitmap()->Allocate(20, 40, vx24RGB));
  target->VXBitmap()->Fill(VXMakeRGBA(0, 0, 100, 255));
  f.view->CreateMorphingSequence(source, target, 3);
  ASSERT_EQ(f.view->ImageCount(), 3);
  // The first frame equals the source and the last the target. The middle one lies halfway in size
  // and colour: (40 + 20) / 2 = 30 pixels, red 200 / 2 = 100, blue 100 / 2 = 50.
  const TPoint sizes[] = {{40, 20}, {30, 30}, {20, 40}};
  const int32_t reds[] = {200, 100, 0}, blues[] = {0, 50, 100};
  for (int32_t i = 0; i < 3; ++i) {
    TVXBitmap frame;
    f.view->CopyToVXBitmap(i, &frame, false);
    ASSERT_EQ(frame.Width(), sizes[i].X) << i;
    ASSERT_EQ(frame.Height(), sizes[i].Y) << i;
    // Blue, green, red bytes.
    const auto* p = static_cast<const uint8_t*>(frame.ScanLine(frame.Height() / 2)) + 3 * (frame.Width() / 2);
    // One level of difference is allowed for rounding when colours are blended.
    EXPECT_NEAR(p[2], reds[i], 1) << i;
    EXPECT_NEAR(p[0], blues[i], 1) << i;
  }
  // A missing viewer or a frame count of 0 leaves the existing sequence untouched.
  f.view->CreateMorphingSequence(source, nullptr, 3);
  f.view->CreateMorphingSequence(source, target, 0);
  EXPECT_EQ(f.view->ImageCount(), 3);
}

// ---- a large folder ------------------------------------------------------------------------------------

// 2,000 files of three formats filled from their folder and loaded on demand
// while the grid scrolls through them: every visible cell gets its own
// file's thumbnail, entries come and go while jobs run, and the grid is
// destroyed in the middle of loading.
TEST_F(MViewFillSort, TwoThousandFilesLoadWhileTheGridScrolls) {
  TempFolder folder("mvfill_many");
  constexpr int32_t kFiles = 2000;
  const int32_t formats[] = {ioPNG, ioJPEG, ioBMP};
  const char* exts[] = {".png", ".jpg", ".bmp"};
  // The size is derived from the file number, so a thumbnail can be checked against its name
  // without opening the file. Number 95 gives 8 + 15 = 23 by 8 + 2 = 10. Sizes repeat only after
  // 40 * 30 = 1200 files, so entries near each other always differ.
  const auto sizeOf = [](int32_t N) { return TPoint{8 + N % 40, 8 + N / 40 % 30}; };
  for (int32_t n = 0; n < kFiles; ++n) {
    const TPoint s = sizeOf(n);
    fstPicture(folder, "f" + std::to_string(n) + exts[n % 3], s.X, s.Y, formats[n % 3], uint32_t(n));
  }
  // Reverses the naming above: "f123.jpg" has the stem "f123", and dropping the first letter
  // leaves 123.
  const auto numberOf = [](const std::string& Path) {
    const std::string name = std::filesystem::path(Path).stem().string();
    return std::stoi(name.substr(1));
  };

  MViewOnForm f(400, 300);
  f.view->SetScrollBars(ssVertical);
  f.view->SetStoreType(vxtThumb);
  f.view->SetThumbWidth(24);
  f.view->SetThumbHeight(24);
  f.view->SetThreadPoolSize(4);
  f.form->Show();
  f.view->FillFromDirectory(folder.path(), vxfAllImages, "", true, vxdtNone, vxdtNone, vxdtNone, false, false);
  ASSERT_EQ(f.view->ImageCount(), kFiles);

  // Repeats painting and event handling until each visible entry has a picture, which a width of 0
  // says it has not. Handling events gives results from the loading threads a chance to arrive.
  // After 30 seconds it gives up and returns false, so a lost job fails the test instead of
  // hanging it.
  const auto paintUntilShown = [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      f.view->Invalidate();
      (void)testing::widgetOf(f.view)->grab();
      testing::processPending();
      bool ready = true;
      for (int32_t i = 0; i < f.view->ImageCount() && ready; ++i)
        if (f.view->IsVisible(i) && f.view->ImageWidth(i) == 0) ready = false;
      if (ready) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  const auto checkVisible = [&] {
    int32_t seen = 0;
    for (int32_t i = 0; i < f.view->ImageCount(); ++i) {
      if (!f.view->IsVisible(i)) continue;
      ++seen;
      const TPoint s = sizeOf(numberOf(f.view->ImageFileName(i)));
      // The stored picture is a thumbnail of at most 24 x 24, so the original size is compared; it
      // must belong to the file named by the same entry.
      EXPECT_EQ(f.view->ImageOriginalWidth(i), s.X) << f.view->ImageFileName(i);
      EXPECT_EQ(f.view->ImageOriginalHeight(i), s.Y) << f.view->ImageFileName(i);
    }
    // Without this the check would pass when no entry is visible.
    EXPECT_GT(seen, 0);
  };
  // At least 1, because a client height of 0 would keep the scroll loop from advancing.
  const int32_t page = std::max(1, f.view->ClientHeight());
  int32_t step = 0;
  for (int32_t y = 0; y <= f.view->MaximumViewY(); y += page, ++step) {
    f.view->SetViewY(y);
    // On steps 1, 4, 7 and so on the view is painted but not waited for, so jobs are probably
    // still open when indexes shift. One entry is deleted near the end and one inserted near the
    // start, which keeps the total at 2,000.
    if (step % 3 == 1) {
      // Scrolled past while loading: entries come and go meanwhile.
      f.view->Invalidate();
      (void)testing::widgetOf(f.view)->grab();
      f.view->DeleteImage(f.view->ImageCount() - 1 - step);
      f.view->InsertImage(step, folder.path("f" + std::to_string(step) + exts[step % 3]), true, vxdtNone,
                          vxdtNone, vxdtNone, false);
      continue;
    }
    ASSERT_TRUE(paintUntilShown()) << "view at " << y;
    checkVisible();
  }
  EXPECT_EQ(f.view->ImageCount(), kFiles);
  EXPECT_GT(step, 10);  // many views were shown

  // Sorted by name while images load, then shown again: still each its own.
  f.view->SetViewY(0);
  f.view->Invalidate();
  (void)testing::widgetOf(f.view)->grab();
  f.view->Sort(vxsbFilenameWithoutPath, TVXMSortOptions{vxsNaturalSorting});
  // Less or equal, because the files inserted while scrolling can be in the grid twice.
  for (int32_t i = 1; i < f.view->ImageCount(); ++i)
    ASSERT_LE(numberOf(f.view->ImageFileName(i - 1)), numberOf(f.view->ImageFileName(i))) << i;
  ASSERT_TRUE(paintUntilShown());
  checkVisible();

  // Destroyed while loading (ASan watches the jobs that were running).
  f.view->SetViewY(f.view->MaximumViewY() / 2);
  f.view->Invalidate();
  (void)testing::widgetOf(f.view)->grab();
  // Destroys the form and the grid with it; f.view must not be used after this.
  f.form.reset();
}

}  // namespace
}  // namespace varnexa
