// The grid's display texts: default kinds and text macros against entries
// with known files, the dictionary prefix, OnGetText and OnGetTextEx, the
// thumbnail hint, and the column header's captions, boundaries, clicks and
// boundary drags.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dictionary.h"
#include "foundation/shell_routines.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/cursors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::TempFolder;

// The grid with its header steps and entries within reach, recording the
// header clicks.
class TextsView : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  using TVXCustomMView::columnHeaderMouseDown;
  using TVXCustomMView::columnHeaderMouseMove;
  using TVXCustomMView::columnHeaderMouseUp;
  using TVXCustomMView::entry;
  using TVXCustomMView::headerColumnWidth;
  using TVXCustomMView::headerDragWidths;
  using TVXCustomMView::layoutColumnHeader;
  void DoColumnHeaderClick(TVXMTextPos Col) override { clicks.push_back(Col); }
  std::vector<TVXMTextPos> clicks;
};

// A grid on a form (the offscreen platform) with no scroll bars.
struct TextsOnForm {
  TextsOnForm(int32_t Width, int32_t Height) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new TextsView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
  }
  std::unique_ptr<TForm> form;
  TextsView* view = nullptr;  // owned by the form
};

// A file of Size bytes last written at noon UTC on Day (the same local day
// in every time zone within 11 hours of UTC).
std::string dtxWriteFile(const TempFolder& Folder, const std::string& Name, size_t Size,
                         std::chrono::sys_days Day) {
  const std::string path = Folder.write(Name, std::string(Size, 'x'));
  const auto target = std::chrono::sys_seconds(Day) + std::chrono::hours(12);
  const auto moment = std::chrono::file_clock::now() + (target - std::chrono::system_clock::now());
  std::filesystem::last_write_time(path, std::chrono::time_point_cast<std::chrono::file_clock::duration>(moment));
  return path;
}

using namespace std::chrono_literals;

TEST(MViewDisplayTexts, DefaultKindsAndMacrosOfAKnownFile) {
  TempFolder folder("vxdtx");
  const std::string path = dtxWriteFile(folder, "photo.jpg", 1536, std::chrono::sys_days(2021y / 3 / 4));
  TextsOnForm f(400, 300);
  TextsView& v = *f.view;
  const int32_t idx = v.AppendImage(path, true, vxdtNone, vxdtNone, vxdtNone, false);
  // The original size is kept with the stored thumbnail.
  v.SetImage(idx, 4, 3, vx24RGB);
  v.SetImageOriginalWidth(idx, 640);
  v.SetImageOriginalHeight(idx, 480);
  // The file's size and dates are read once, on first use; the creation
  // date is set after that.
  ASSERT_EQ(v.ImageFileSize(idx), 1536);
  v.SetImageCreateDate(idx, EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0));

  struct Case {
    TVXVarnexaMViewDefaultText kind;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {vxdtNone, ""},
      {vxdtFilename, "photo.jpg"},
      {vxdtFilenameNoExt, "photo"},
      {vxdtFilePath, folder.path() + "/"},
      {vxdtImageDimensions, "640 x 480"},
      {vxdtImageDimAndSize, "640 x 480, 1 KB"},
      {vxdtFileSize, "1 KB"},
      {vxdtFileCreateDate, "01/02/2020"},
      {vxdtFileCreateDateTime, "01/02/2020 03:04:05"},
      {vxdtFileCreateDateAndSize, "01/02/2020, 1 KB"},
      {vxdtFileEditDate, "03/04/2021"},
      {vxdtFileEditDateAndSize, "03/04/2021, 1 KB"},
      {vxdtFileType, v.ImageFileType(idx)},
      {vxdtFileExt, "JPG"},
      {vxdtLayerName, ""},
      {vxdtLayerSizeAndPos, ""},
      {vxdtCustom, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(v.BuildDefaultText(idx, c.kind), c.expected);
    const std::string macro = TVXCustomMView::TextMacroOf(c.kind);
    const bool hasMacro = c.kind >= vxdtFilename && c.kind <= vxdtFileExt;
    EXPECT_EQ(!macro.empty(), hasMacro);
    if (!hasMacro) continue;
    EXPECT_EQ(TVXCustomMView::ParseTextMacro(macro), c.kind);
    // The macro as a stored text, in any letter case, shows the kind's text.
    std::string lower = macro;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(v.GetDisplayText(lower, idx, vxdtNone), c.expected);
    v.SetImageTopText(idx, macro);
    EXPECT_EQ(v.GetDisplayText(idx, vxmtpTop, false, false), c.expected);
  }
  // The edit date and time come from the file itself.
  EXPECT_EQ(v.BuildDefaultText(idx, vxdtFileEditDateTime).substr(0, 10), "03/04/2021");

  // Only a whole text is a macro.
  EXPECT_EQ(TVXCustomMView::ParseTextMacro("Name: $VXM_FILENAME$"), vxdtNone);
  EXPECT_EQ(TVXCustomMView::ParseTextMacro("$VXM_FILENAME$ "), vxdtNone);
  EXPECT_EQ(v.GetDisplayText("Name: $VXM_FILENAME$", idx, vxdtFileSize), "Name: $VXM_FILENAME$");
  // An empty text falls back to the default kind.
  EXPECT_EQ(v.GetDisplayText("", idx, vxdtFileSize), "1 KB");
  v.SetDefaultBottomText(vxdtFilenameNoExt);
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpBottom, true, false), "photo");
}

TEST(MViewDisplayTexts, SizeTextsAndMissingDates) {
  TextsOnForm f(400, 300);
  TextsView& v = *f.view;
  const int32_t idx = v.AppendImage(4, 3, vx24RGB);
  v.SetImageOriginalWidth(idx, 640);
  v.SetImageOriginalHeight(idx, 480);
  // Below 1.0: the entry has no date (and the file is not asked again).
  v.SetImageCreateDate(idx, 0.5);
  v.SetImageEditDate(idx, 0.5);
  struct Case {
    int64_t size;
    std::string dimAndSize;
  };
  const std::vector<Case> cases = {
      {1536, "640 x 480, 1 KB"},        {15728640, "640 x 480, 15 MB"}, {1610612736, "640 x 480, 1.5 GB"},
      {1023, "640 x 480, 1,023 bytes"}, {10485759, "640 x 480, 10,239 KB"},
      {11010048, "640 x 480, 10.5 MB"}, {-1, "640 x 480"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    v.SetImageFileSize(idx, c.size);
    EXPECT_EQ(v.BuildDefaultText(idx, vxdtImageDimAndSize), c.dimAndSize);
    EXPECT_EQ(v.BuildDefaultText(idx, vxdtFileCreateDate), "");
    const std::string size = v.BuildDefaultText(idx, vxdtFileSize);
    EXPECT_EQ(v.BuildDefaultText(idx, vxdtFileCreateDateAndSize), size);
    EXPECT_EQ(v.BuildDefaultText(idx, vxdtFileEditDateAndSize), size);
  }
  // Without dimensions the size stands alone; folders show no size at all.
  v.SetImageOriginalWidth(idx, 0);
  v.SetImageFileSize(idx, 1536);
  EXPECT_EQ(v.BuildDefaultText(idx, vxdtImageDimAndSize), "1 KB");
  v.entry(idx)->ItemKind = 2;
  v.SetImageFileName(idx, "/srv/pictures");
  v.entry(idx)->ItemKind = 2;
  EXPECT_EQ(v.BuildDefaultText(idx, vxdtImageDimAndSize), "");
  EXPECT_EQ(v.BuildDefaultText(idx, vxdtFileSize), "");
  // Texts of an index outside the list are empty.
  EXPECT_EQ(v.BuildDefaultText(99, vxdtFilename), "");
  EXPECT_EQ(v.GetDisplayText(99, vxmtpTop, true, false), "");
}

TEST(MViewDisplayTexts, FileDisplayNames) {
  TextsOnForm f(200, 200);
  TextsView& v = *f.view;
  EXPECT_EQ(v.GetFileDisplayName("/a/holiday.jpg.lnk", false), "holiday.jpg");
  EXPECT_EQ(v.GetFileDisplayName("/a/holiday.jpg.LNK", false), "holiday.jpg");
  // The first ".lnk" is not at the end: the name stays.
  EXPECT_EQ(v.GetFileDisplayName("/a/a.lnk.b.lnk", false), "a.lnk.b.lnk");
  EXPECT_EQ(TVXCustomMView::StripShortcutExtension(".lnk"), "");
  std::string pc;
  VXGetThisPCDisplayName(pc);
  EXPECT_EQ(v.GetFileDisplayName("vxf_drives_folder", false), pc);
  // A name without a last element is shown as it is.
  EXPECT_EQ(v.GetFileDisplayName("/a/b/", false), "/a/b/");
  EXPECT_EQ(v.GetFileDisplayName("", false), "");

  const int32_t idx = v.AppendImage("/a/holiday.jpg.lnk", true, vxdtFilename, vxdtNone, vxdtFileExt, false);
  // Inserting records the display name and the macro of the other kinds.
  EXPECT_EQ(v.ImageTopText(idx), "holiday.jpg");
  EXPECT_EQ(v.ImageBottomText(idx), "$VXM_FILEEXT$");
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpBottom, true, false), "JPG");
  EXPECT_EQ(v.BuildDefaultText(idx, vxdtFilenameNoExt), "holiday");
}

TEST(MViewDisplayTexts, DictionaryPrefix) {
  TextsOnForm f(200, 200);
  TextsView& v = *f.view;
  const int32_t idx = v.AppendImage();
  v.SetImageFileSize(idx, 2048);
  TVXDictionary* dict = v.VXMBitmap()->GetImageDictionary(idx);
  ASSERT_NE(dict, nullptr);
  dict->Insert("Author", "Ann");
  auto nested = std::make_unique<TVXDictionary>();
  nested->Insert("Camera", "X100");
  dict->Insert("exif", std::unique_ptr<TObject>(nested.release()));

  EXPECT_EQ(v.GetDisplayText("$VXM_IMAGEDICT$\"Author\"", idx, vxdtNone), "Ann");
  EXPECT_EQ(v.GetDisplayText("$vxm_imagedict$Author", idx, vxdtNone), "Ann");
  // Nested dictionaries are searched.
  EXPECT_EQ(v.GetDisplayText("$VXM_IMAGEDICT$Camera", idx, vxdtNone), "X100");
  // An unknown key shows nothing, or the row's default text.
  EXPECT_EQ(v.GetDisplayText("$VXM_IMAGEDICT$\"Nobody\"", idx, vxdtNone), "");
  v.SetDefaultInfoText(vxdtFileSize);
  v.SetImageInfoText(idx, "$VXM_IMAGEDICT$\"Nobody\"");
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpInfo, true, false), "2 KB");
  // An entry outside the list has no dictionary.
  EXPECT_EQ(v.GetDisplayText("$VXM_IMAGEDICT$Author", 42, vxdtNone), "");
}

TEST(MViewDisplayTexts, OnGetTextAndSetDisplayText) {
  TextsOnForm f(200, 200);
  TextsView& v = *f.view;
  const int32_t idx = v.AppendImage("/pics/cat.png", true, vxdtNone, vxdtNone, vxdtNone, false);
  v.SetDefaultTopText(vxdtFilename);
  std::string answer = "$VXM_FILENAMENOEXT$";
  std::vector<int32_t> asked;
  v.OnGetText = [&](TObject*, int32_t Index, TVXMTextPos Position, std::string& Text) {
    asked.push_back(Index);
    EXPECT_EQ(Position, vxmtpTop);
    EXPECT_EQ(Text, "cat.png");
    Text = answer;
  };
  // A macro the event answers is expanded; an emptied text stays empty.
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpTop, true, false), "cat");
  answer = "";
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpTop, true, false), "");
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpTop, false, false), "cat.png");
  EXPECT_EQ(asked, (std::vector<int32_t>{idx, idx}));
  v.OnGetText = nullptr;

  // Only a custom row takes an edited text.
  v.SetImageTopText(idx, "kept");
  EXPECT_FALSE(v.SetDisplayText(idx, vxmtpTop, "edited"));
  EXPECT_EQ(v.ImageTopText(idx), "kept");
  v.SetDefaultBottomText(vxdtCustom);
  EXPECT_TRUE(v.SetDisplayText(idx, vxmtpBottom, "edited"));
  EXPECT_EQ(v.GetDisplayText(idx, vxmtpBottom, true, false), "edited");
  EXPECT_FALSE(v.SetDisplayText(7, vxmtpBottom, "nowhere"));

  // A position outside the three rows.
  EXPECT_THROW(v.GetPositionDefaultText(static_cast<TVXMTextPos>(3)), EVXException);
  EXPECT_THROW((void)v.GetDisplayText(idx, static_cast<TVXMTextPos>(3), true, false), EVXException);
}

TEST(MViewDisplayTexts, ThumbnailHints) {
  TempFolder folder("vxdth");
  const std::string path = dtxWriteFile(folder, "sea.png", 3000, std::chrono::sys_days(2022y / 5 / 6));
  TextsOnForm f(200, 200);
  TextsView& v = *f.view;
  const int32_t file = v.AppendImage(path, true, vxdtNone, vxdtNone, vxdtNone, false);
  v.SetImage(file, 4, 2, vx24RGB);
  v.SetImageOriginalWidth(file, 32);
  v.SetImageOriginalHeight(file, 16);
  ASSERT_EQ(v.ImageFileSize(file), 3000);
  v.SetImageCreateDate(file, EncodeDate(2022, 5, 1));
  const auto word = [](TMsgLanguageWords W) { return VXGetMsgWord(W) + ": "; };
  std::string expected = word(VXMSG_FILE) + "sea.png\r\n" + word(VXMSG_Folder) + folder.path() + "/\r\n" +
                         word(VXMSG_Dimensions) + "32 x 16\r\n";
  if (!v.ImageFileType(file).empty()) expected += word(VXMSG_Type) + v.ImageFileType(file) + "\r\n";
  expected += word(VXMSG_SIZE) + "2 KB\r\n" + word(VXMSG_DateCreated) + "05/01/2022\r\n" +
              word(VXMSG_DateModified) + "05/06/2022";
  EXPECT_EQ(v.GetThumbnailHintText(file), expected);
  // The window's hint asks the same.
  std::string hint;
  v.GetThumbnailHint(&v, vxhsThumbnail, file, -1, hint);
  EXPECT_EQ(hint, expected);

  // A folder: its name and dates.
  const int32_t dir = v.AppendImage(folder.path(), true, vxdtNone, vxdtNone, vxdtNone, false);
  v.entry(dir)->ItemKind = 2;
  v.SetImageCreateDate(dir, EncodeDate(2019, 7, 8));
  v.SetImageEditDate(dir, EncodeDate(2019, 7, 9));
  EXPECT_EQ(v.GetThumbnailHintText(dir), word(VXMSG_Folder) + folder.path() + "\r\n" + word(VXMSG_DateCreated) +
                                             "07/08/2019\r\n" + word(VXMSG_DateModified) + "07/09/2019");

  // Without a file name: the shown texts top, info, bottom, empty ones left
  // out and OnGetText asked.
  const int32_t plain = v.AppendImage();
  v.SetImageTopText(plain, "top");
  v.SetImageBottomText(plain, "bottom");
  EXPECT_EQ(v.GetThumbnailHintText(plain), "top\r\nbottom");
  EXPECT_EQ(v.GetThumbnailHintText(55), "");
  v.OnGetText = [](TObject*, int32_t, TVXMTextPos Position, std::string& Text) {
    if (Position == vxmtpInfo) Text = "info";
  };
  EXPECT_EQ(v.GetThumbnailHintText(plain), "top\r\ninfo\r\nbottom");
}

TEST(MViewDisplayTexts, DefaultTextCaptions) {
  const struct {
    TVXVarnexaMViewDefaultText kind;
    TMsgLanguageWords word;
  } cases[] = {
      {vxdtNone, VXMsg_Caption},           {vxdtCustom, VXMsg_Caption},
      {vxdtFilenameNoExt, VXMsg_Filename}, {vxdtFilePath, VXMSG_Folder},
      {vxdtImageDimAndSize, VXMsg_Properties}, {vxdtLayerSize, VXMSG_SIZE},
      {vxdtFileCreateDateAndSize, VXMSG_DateCreated}, {vxdtFileEditDateTime, VXMSG_DateModified},
      {vxdtLayerKind, VXMSG_Type},         {vxdtLayerNameInfo, VXMSG_NAME},
      {vxdtLayerDescription, VXMSG_DESCRIPTION}, {vxdtLayerSizeAndPos, VXMSG_POSITION},
      // Taken modulo 128.
      {static_cast<TVXVarnexaMViewDefaultText>(128 + vxdtFilePath), VXMSG_Folder},
  };
  for (const auto& c : cases) EXPECT_EQ(TVXCustomMView::VXGetDefaultTextCaption(c.kind), VXGetMsgWord(c.word));
}

// A grid in the columns style with known column edges.
struct HeaderGrid {
  HeaderGrid() : f(600, 300) {
    v().SetTextMargin(2);
    v().SetStyle(vxmsColumns);
    v().SetDefaultTopText(vxdtFilename);
    v().SetDefaultInfoText(vxdtFileSize);
    v().SetDefaultBottomText(vxdtFileEditDate);
    for (int i = 0; i < 3; ++i) v().AppendImage();
  }
  TextsView& v() { return *f.view; }
  TextsOnForm f;
};

TEST(MViewDisplayTexts, ColumnHeaderCaptionsAndBoundaries) {
  HeaderGrid g;
  TextsView& v = g.v();
  const int32_t height = v.CalcHeaderHeight();
  ASSERT_GT(height, 0);
  const int32_t cell = v.ThumbSizeInfo(itsCell).X;
  const int32_t left = cell - v.CalcTextBlockWidth();
  const int32_t wt = v.headerColumnWidth(vxmtpTop), wb = v.headerColumnWidth(vxmtpBottom);
  ASSERT_GT(wt, 10);

  std::vector<int32_t> indexes;
  v.OnGetText = [&](TObject*, int32_t Index, TVXMTextPos, std::string&) { indexes.push_back(Index); };
  const auto columns = v.layoutColumnHeader(nullptr);
  EXPECT_EQ(indexes, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(columns[vxmtpTop].Caption, VXGetMsgWord(VXMsg_Filename));
  EXPECT_EQ(columns[vxmtpInfo].Caption, VXGetMsgWord(VXMSG_SIZE));
  EXPECT_EQ(columns[vxmtpBottom].Caption, VXGetMsgWord(VXMSG_DateModified));
  // The first column keeps a margin on both sides, the others on the right.
  EXPECT_EQ(columns[vxmtpTop].Rect, (TRect{left + 2, 0, left + wt - 2, height}));
  EXPECT_EQ(columns[vxmtpBottom].Rect, (TRect{left + wt, 0, left + wt + wb - 2, height}));
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpInfo), cell - 2);

  // Hovering: within 4 pixels of an edge, inside the header band.
  const int32_t edge = v.ColumnHeaderRight(vxmtpBottom);
  const struct {
    int32_t x, y, boundary;
  } hovers[] = {{edge, 1, vxmtpBottom}, {edge - 4, 1, vxmtpBottom}, {edge + 4, 1, vxmtpBottom},
                {edge + 5, 1, -1},      {edge, height, -1},          {v.ColumnHeaderRight(vxmtpTop) + 1, 0, vxmtpTop}};
  for (const auto& h : hovers) {
    SCOPED_TRACE(h.x);
    EXPECT_FALSE(v.columnHeaderMouseMove(h.x, h.y));
    EXPECT_EQ(v.ColumnHeaderBoundary(), h.boundary);
    EXPECT_EQ(v.Cursor(), h.boundary >= 0 ? crHSplit : crDefault);
  }
  // Beyond the cell's width the info boundary counts only with a fixed
  // text block width.
  v.columnHeaderMouseMove(cell + 1, 1);
  EXPECT_EQ(v.ColumnHeaderBoundary(), -1);
  v.SetTextBlockWidth(v.CalcTextBlockWidth());
  v.PaintColumnHeader(nullptr);
  v.columnHeaderMouseMove(v.ThumbSizeInfo(itsCell).X + 1, 1);
  EXPECT_EQ(v.ColumnHeaderBoundary(), vxmtpInfo);
}

TEST(MViewDisplayTexts, ColumnHeaderClicksAndEmptiedCaptions) {
  HeaderGrid g;
  TextsView& v = g.v();
  v.PaintColumnHeader(nullptr);
  const int32_t top = v.ColumnHeaderRight(vxmtpTop);
  const int32_t bottom = v.ColumnHeaderRight(vxmtpBottom);
  v.columnHeaderMouseMove(top - 20, 1);
  EXPECT_TRUE(v.columnHeaderMouseUp(top - 20, 1));
  v.columnHeaderMouseMove(bottom - 20, 1);
  EXPECT_TRUE(v.columnHeaderMouseUp(bottom - 20, 1));
  // Below the header band a release is not the header's.
  EXPECT_FALSE(v.columnHeaderMouseUp(top - 20, v.CalcHeaderHeight() + 3));
  EXPECT_EQ(v.clicks, (std::vector<TVXMTextPos>{vxmtpTop, vxmtpBottom}));

  // A caption OnGetText empties is not laid out, and a click at its place
  // goes to the next column to the right.
  v.clicks.clear();
  v.OnGetText = [](TObject*, int32_t Index, TVXMTextPos Position, std::string& Text) {
    if (Index == -1 && Position == vxmtpTop) Text.clear();
  };
  const auto columns = v.layoutColumnHeader(nullptr);
  EXPECT_FALSE(columns[vxmtpTop].Drawn);
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpTop), 0);
  v.columnHeaderMouseMove(top - 20, 1);
  EXPECT_TRUE(v.columnHeaderMouseUp(top - 20, 1));
  EXPECT_EQ(v.clicks, (std::vector<TVXMTextPos>{vxmtpBottom}));
  // The info column is laid out first now, with the double margin.
  EXPECT_EQ(columns[vxmtpInfo].Rect.Left,
            v.ThumbSizeInfo(itsCell).X - v.headerColumnWidth(vxmtpInfo) + v.TextMargin());

  // OnGetTextEx sees the info font and may rename or hide a caption.
  v.OnGetText = nullptr;
  v.InfoTextFont()->SetSize(17);
  v.OnGetTextEx = [](TObject*, int32_t Index, TVXMTextPos Position, std::string& Text, TFont* Font, TBrushStyle&,
                     TColor&, TVXMTruncSide&) {
    EXPECT_EQ(Index, -1);
    EXPECT_EQ(Font->Size(), 17);
    if (Position == vxmtpBottom) Text.clear();
    if (Position == vxmtpInfo) Text = "Bytes";
  };
  const auto renamed = v.layoutColumnHeader(nullptr);
  EXPECT_EQ(renamed[vxmtpInfo].Caption, "Bytes");
  EXPECT_FALSE(renamed[vxmtpBottom].Drawn);
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpBottom), bottom);
}

TEST(MViewDisplayTexts, ColumnWithoutRoomKeepsItsBoundaryInPlace) {
  HeaderGrid g;
  TextsView& v = g.v();
  const int32_t wt = v.headerColumnWidth(vxmtpTop), wb = v.headerColumnWidth(vxmtpBottom);
  // A margin as wide as a column leaves no room for any caption.
  v.SetTextMargin(std::max({wt, wb, v.headerColumnWidth(vxmtpInfo)}));
  const auto columns = v.layoutColumnHeader(nullptr);
  const int32_t left = v.ThumbSizeInfo(itsCell).X - v.CalcTextBlockWidth();
  for (TVXMTextPos p : {vxmtpTop, vxmtpBottom, vxmtpInfo}) EXPECT_FALSE(columns[p].Drawn);
  // Each boundary stays at its column's place, so each can still be
  // grabbed and dragged open again.
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpTop), left);
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpBottom), left + wt);
  EXPECT_EQ(v.ColumnHeaderRight(vxmtpInfo), left + wt + wb);
  v.columnHeaderMouseMove(left + wt + 1, 1);
  EXPECT_EQ(v.ColumnHeaderBoundary(), vxmtpBottom);
}

TEST(MViewDisplayTexts, ColumnHeaderShortensCaptionsOnTheCanvas) {
  HeaderGrid g;
  TextsView& v = g.v();
  v.OnGetText = [](TObject*, int32_t Index, TVXMTextPos, std::string& Text) {
    if (Index == -1) Text = std::string(200, 'W');
  };
  TBitmap band;
  band.SetSize(v.ClientWidth(), v.CalcHeaderHeight());
  const auto columns = v.layoutColumnHeader(band.Canvas());
  for (TVXMTextPos p : {vxmtpTop, vxmtpBottom, vxmtpInfo}) {
    SCOPED_TRACE(int(p));
    ASSERT_TRUE(columns[p].Drawn);
    EXPECT_LT(columns[p].Caption.size(), 200u);
    EXPECT_EQ(columns[p].Caption.substr(columns[p].Caption.size() - 3), "...");
  }
}

TEST(MViewDisplayTexts, DraggingAColumnBoundary) {
  HeaderGrid g;
  TextsView& v = g.v();
  v.PaintColumnHeader(nullptr);
  const int32_t wt = v.headerColumnWidth(vxmtpTop), wb = v.headerColumnWidth(vxmtpBottom);
  const int32_t edge = v.ColumnHeaderRight(vxmtpBottom);
  int32_t widths[3];

  // Not on a boundary: the press is not the header's.
  v.columnHeaderMouseMove(edge + 30, 1);
  EXPECT_FALSE(v.columnHeaderMouseDown(edge + 30, 1));
  EXPECT_FALSE(v.ColumnHeaderDragging());

  v.columnHeaderMouseMove(edge + 2, 1);
  ASSERT_TRUE(v.columnHeaderMouseDown(edge + 2, 1));
  EXPECT_TRUE(v.ColumnHeaderDragging());
  // Left of the column fixed, right of it automatic.
  v.headerDragWidths(edge + 22, widths);
  EXPECT_EQ(widths[vxmtpTop], wt);
  EXPECT_EQ(widths[vxmtpBottom], wb + 20);
  EXPECT_EQ(widths[vxmtpInfo], -1);
  // Never negative, never past the room the client leaves.
  v.headerDragWidths(edge - 10 * wb, widths);
  EXPECT_EQ(widths[vxmtpBottom], 0);
  v.headerDragWidths(edge + 100000, widths);
  EXPECT_LT(widths[vxmtpBottom], v.ClientWidth() - wt);
  EXPECT_GT(widths[vxmtpBottom], wb);
  EXPECT_TRUE(v.columnHeaderMouseMove(edge + 40, 1));
  // The drag writes the text-column widths: the block grows with it.
  EXPECT_EQ(v.TextColumnWidths(vxmtpTop), wt);
  EXPECT_EQ(v.TextColumnWidths(vxmtpBottom), wb + 38);
  // The release ends the drag and clicks nothing.
  EXPECT_TRUE(v.columnHeaderMouseUp(edge + 40, 1));
  EXPECT_FALSE(v.ColumnHeaderDragging());
  EXPECT_TRUE(v.clicks.empty());

  // Dragging the top boundary makes both others automatic.
  v.columnHeaderMouseMove(v.ColumnHeaderRight(vxmtpTop), 1);
  ASSERT_TRUE(v.columnHeaderMouseDown(v.ColumnHeaderRight(vxmtpTop), 1));
  v.headerDragWidths(v.ColumnHeaderRight(vxmtpTop) - 5, widths);
  EXPECT_EQ(widths[vxmtpTop], wt - 5);
  EXPECT_EQ(widths[vxmtpBottom], -1);
  EXPECT_EQ(widths[vxmtpInfo], -1);
  v.columnHeaderMouseUp(0, 1);
}

}  // namespace
}  // namespace varnexa
