// The open and save dialogs with preview, run as a user meets them: a timer
// waits for the dialog, types a name or picks an entry and confirms.

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <filesystem>

#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/file_type_filters.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/tools.h"
#include "platform/gui/screen.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/std_controls.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/iopreviews.h"
#include "uikit/vxopensavedlg.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::answerPackFileDialog;
using testing::typeName;
using testing::widgetOf;

// Caption and mask alternate, separated by bars, so this is two entries. Filter indexes count from
// 1: BMP is 1 and PNG is 2.
const std::string kTwoFormats = "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png";

// The caption of the panel's label Name inside Panel.
std::string osdLabel(TPanel* Panel, const std::string& Name) {
  // A missing label is reported as a failure besides returning an empty string, because several
  // tests expect an empty caption and would otherwise pass on a misspelt name.
  for (int32_t i = 0; i < Panel->ControlCount(); ++i)
    if (Panel->Controls(i)->Name() == Name) return Panel->Controls(i)->Caption();
  ADD_FAILURE() << "no label " << Name;
  return "";
}

// The size of the image the preview shows, 0 x 0 when blank.
std::pair<int32_t, int32_t> osdShownSize(TOpenVarnexaDialog& Dialog) {
  // Emptiness is asked first, so a blank preview gives 0 x 0 whatever bitmap the viewer may hold.
  if (Dialog.PreviewViewer()->IsEmpty2()) return {0, 0};
  TVXBitmap* shown = Dialog.PreviewViewer()->GetVXBitmap();
  return {shown->Width(), shown->Height()};
}

// A Width x Height JPEG of one colour; a thumbnail given is stored as its
// EXIF thumbnail.
void osdWriteJpeg(const std::string& File, int32_t Width, int32_t Height, TRGB Colour, TVXBitmap* Thumbnail = nullptr) {
  // The function returns void because the ASSERT macros leave with a plain return. Such a failure
  // ends only this helper, not the test that called it.
  TVarnexaIO io(nullptr);
  TVXBitmap* image = io.VXBitmap();
  ASSERT_TRUE(image->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) image->SetPixels_vx24RGB(x, y, Colour);
  if (Thumbnail != nullptr) {
    // The parameters take ownership of the thumbnail through a unique_ptr, so they are given a
    // copy and the caller keeps its own bitmap.
    auto copy = std::make_unique<TVXBitmap>();
    copy->Assign(Thumbnail);
    io.Params()->EXIF_HasEXIFData = true;
    io.Params()->SetEXIF_Bitmap(std::move(copy));
  }
  // The result of the save is read from Aborting afterwards, so a failed write shows up here and
  // not later as a puzzling preview.
  io.SaveToFile(File, ioJPEG);
  ASSERT_FALSE(io.Aborting());
}

// Each test gets a fresh folder with a 40 x 30 PNG and a 12 x 9 BMP. The sizes differ in both
// directions, so the size shown is enough to tell which file is previewed.
class OpenSaveDialog : public ::testing::Test {
protected:
  void SetUp() override {
    testing::writeImage(folder.path("a.png"), 40, 30, ioPNG);
    testing::writeImage(folder.path("b.bmp"), 12, 9, ioBMP);
  }
  testing::TempFolder folder{"vxdlg"};
};

TEST_F(OpenSaveDialog, OpenReturnsTheTypedNameAndTheFilterInUse) {
  TOpenVarnexaDialog dialog(nullptr);
  // The filter is set by hand here, so the automatic one is switched off first; the indexes below
  // count the entries of kTwoFormats.
  dialog.SetAutoSetFilter(false);
  dialog.SetFilter(kTwoFormats);
  dialog.SetInitialDir(folder.path());
  dialog.SetFilterIndex(1);
  bool seen = false;
  answerPackFileDialog(
      [](QFileDialog& browser) {
        // The list of name filters counts from 0, so at(1) is the PNG entry. The dialog counts
        // from 1 and must report 2 after starting at 1, which shows that the user's change was
        // read back.
        browser.selectNameFilter(browser.nameFilters().at(1));
        typeName(browser, QStringLiteral("a.png"));
        static_cast<QDialog&>(browser).accept();
      },
      seen);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(seen);
  EXPECT_EQ(dialog.FileName(), folder.path("a.png"));
  EXPECT_EQ(dialog.FilterIndex(), 2);
}

TEST_F(OpenSaveDialog, FrontEndOpenAndCancel) {
  TVarnexaIO io(nullptr);
  bool seen = false;
  // An answer is armed before each call that opens a dialog, since that call does not return until
  // the dialog is closed. Cancelling gives an empty name.
  answerPackFileDialog([](QFileDialog& browser) { browser.reject(); }, seen);
  EXPECT_EQ(io.ExecuteOpenDialog(folder.path(), "", false, 1, "", "", kTwoFormats, -1, -1, vxsfImagesOnly), "");
  EXPECT_TRUE(seen);

  answerPackFileDialog(
      [](QFileDialog& browser) {
        typeName(browser, QStringLiteral("b.bmp"));
        static_cast<QDialog&>(browser).accept();
      },
      seen);
  EXPECT_EQ(io.ExecuteOpenDialog(folder.path(), "", false, 1, "", "Pick", "", -1, -1, vxsfImagesOnly),
            folder.path("b.bmp"));
  EXPECT_TRUE(seen);
  // A file with a single image leaves the front end on its first image, index 0.
  EXPECT_EQ(io.Params()->ImageIndex(), 0);
}

// A selection shows the file in the preview and its properties; a damaged
// file or a name that is not a file leaves the preview blank.
TEST_F(OpenSaveDialog, SelectionUpdatesThePreview) {
  // The length is given because the literal contains zero bytes: built from the pointer alone, the
  // string would stop after 8 bytes instead of 20. The file then ends inside its IHDR chunk, so no
  // size can be read from it.
  folder.write("damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff\xff\xff", 20));
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetInitialDir(folder.path());
  struct Case {
    QString name;
    int32_t width, height;
  };
  // Good and bad names alternate, so each blank result follows a shown picture and proves that the
  // old preview and its labels were cleared.
  const Case cases[] = {{"a.png", 40, 30}, {"damaged.png", 0, 0}, {"b.bmp", 12, 9}, {"missing.png", 0, 0}};
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name.toStdString());
          // The checks follow directly on the typing, so the preview has to be up to date by the
          // time typeName returns.
          typeName(browser, c.name);
          TVXBitmap* shown = dialog.PreviewViewer()->GetVXBitmap();
          const int32_t width = dialog.PreviewViewer()->IsEmpty2() ? 0 : shown->Width();
          const int32_t height = dialog.PreviewViewer()->IsEmpty2() ? 0 : shown->Height();
          EXPECT_EQ(width, c.width);
          EXPECT_EQ(height, c.height);
          const std::string label = osdLabel(dialog.PicturePanel(), "PicLabel1");
          if (c.width > 0) {
            const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_NE(dialog.PictureInfo().find(size), std::string::npos);
            EXPECT_NE(label.find(size), std::string::npos);
            EXPECT_NE(dialog.FileInfo().find("1 "), std::string::npos);
          } else {
            EXPECT_EQ(dialog.PictureInfo(), "");
            EXPECT_EQ(label, "");
          }
        }
        // The handler has to close the dialog itself, or Execute would not return. Rejecting it is
        // what makes Execute give false below.
        browser.reject();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen);
}

// The frames of a multi-frame file are listed; the picked one is what the
// front end loads next.
TEST_F(OpenSaveDialog, MultiFrameFileListsItsFrames) {
  const std::string file = folder.path("sizes.ico");
  // The three canvases become the frames in this order, each with its own size, so the width
  // loaded at the end identifies the frame.
  ASSERT_TRUE(testing::runImageMagick(
      {"-size", "16x16", "xc:red", "-size", "32x32", "xc:green", "-size", "48x48", "xc:blue", file}));
  TVarnexaIO io(nullptr);
  bool seen = false;
  int listed = -1;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        typeName(browser, QStringLiteral("sizes.ico"));
        // The search starts at the window, not at the browser, because the frame list belongs to
        // the pack's dialog around the embedded file browser.
        auto* frames = browser.window()->findChild<QListWidget*>(QStringLiteral("FramesView"));
        ASSERT_NE(frames, nullptr);
        listed = frames->count();
        for (int i = 0; i < frames->count(); ++i) EXPECT_FALSE(frames->item(i)->icon().isNull()) << i;
        // Rows count from 0, so row 2 is the 48 x 48 frame. It must be picked after the name is
        // typed, as typing is what fills the list.
        frames->setCurrentRow(2);
        static_cast<QDialog&>(browser).accept();
      },
      seen);
  EXPECT_EQ(io.ExecuteOpenDialog(folder.path(), "", false, 1, "", "", "", -1, -1, vxsfImagesOnly), file);
  EXPECT_TRUE(seen);
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(io.Params()->ImageIndex(), 2);
  // Loading with no index given shows that the pick was stored in the parameters: a width of 48
  // can only come from the third frame.
  ASSERT_TRUE(io.LoadFromFile(file));
  EXPECT_EQ(io.VXBitmap()->Width(), 48);
}

// A saved name without an extension takes the one of the filter entry.
TEST_F(OpenSaveDialog, SaveAddsTheExtensionOfTheChosenEntry) {
  TVarnexaIO io(nullptr);
  struct Case {
    int32_t filterIndex;
    QString typed;
    std::string expected;
  };
  // The same typed name gets .png with entry 2 and .bmp with entry 1. The last case has an
  // extension already, which is kept although the PNG entry is chosen.
  const Case cases[] = {{2, "out", "out.png"}, {1, "out", "out.bmp"}, {2, "kept.bmp", "kept.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    bool seen = false;
    answerPackFileDialog(
        [&c](QFileDialog& browser) {
          typeName(browser, c.typed);
          static_cast<QDialog&>(browser).accept();
        },
        seen);
    EXPECT_EQ(io.ExecuteSaveDialog(folder.path(), "", false, c.filterIndex, "", "", kTwoFormats, -1, -1,
                                   vxsfImagesOnly, true),
              folder.path(c.expected));
    EXPECT_TRUE(seen);
  }
}

// The advanced button edits the front end's parameters for the typed
// name's format (on the simplified page, the front end's default);
// cancelling the save dialog puts them back.
TEST_F(OpenSaveDialog, AdvancedChangesDoNotSurviveACancel) {
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.VXBitmap()->Allocate(32, 24, vx24RGB));
  io.Params()->JPEG_Quality = 80;
  int32_t qualityInside = -1;
  bool formSeen = false;
  // The event passes the parameters form as it comes up. The edits are put on a 50 ms timer, so
  // they run after this handler has returned and not inside it.
  io.OnIOPreview = [&formSeen](TObject*, TObject* PreviewForm) {
    auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
    ASSERT_NE(form, nullptr);
    QTimer::singleShot(50, [form, &formSeen] {
      formSeen = true;
      // The form object is not itself a Qt widget, so its native widget is fetched first and the
      // controls are found in that by object name.
      auto* host = static_cast<QWidget*>(detail::controlWidget(form));
      host->findChild<QSpinBox*>(QStringLiteral("edtJPEGQuality2"))->setValue(35);
      host->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
  };
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        typeName(browser, QStringLiteral("photo.jpg"));
        // click runs the button's action before it returns, including the whole life of the
        // parameters form. The quality read next is therefore the accepted 35, taken before the
        // save dialog is cancelled.
        browser.window()->findChild<QPushButton*>(QStringLiteral("AdvancedButton"))->click();
        qualityInside = io.Params()->JPEG_Quality;
        browser.reject();
      },
      seen);
  EXPECT_EQ(io.ExecuteSaveDialog(folder.path(), "", false, 1, "", "", "", -1, -1, vxsfImagesOnly, true), "");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(formSeen);
  EXPECT_EQ(qualityInside, 35);
  // The value goes from 80 to 35 and back to 80: the form's OK is undone by the cancel of the
  // dialog that opened it.
  EXPECT_EQ(io.Params()->JPEG_Quality, 80);
}

// With UseWindowsOpenSaveDialogs the plain platform dialog runs, offering
// the filter the registry builds.
TEST_F(OpenSaveDialog, PlatformDialogsOnRequest) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The setting is global, so the old value is kept and put back right after the call, before any
  // check, or later tests would run with platform dialogs.
  const bool saved = settings->UseWindowsOpenSaveDialogs;
  settings->UseWindowsOpenSaveDialogs = true;
  TVarnexaIO io(nullptr);
  bool seen = false;
  // It starts as true, so the check below fails if the handler did not run at all.
  bool embedded = true;
  QStringList offered;
  testing::answerModalDialog<QFileDialog>(
      [&](QFileDialog& dialog) {
        // The object name FileBrowser marks the browser embedded in the pack's own dialog; the
        // plain dialog must not carry it.
        embedded = dialog.objectName() == QStringLiteral("FileBrowser");
        offered = dialog.nameFilters();
        typeName(dialog, QStringLiteral("a.png"));
        static_cast<QDialog&>(dialog).accept();
      },
      seen);
  const std::string result = io.ExecuteOpenDialog(folder.path(), "", false, 1, "", "", "", -1, -1, vxsfImagesOnly);
  settings->UseWindowsOpenSaveDialogs = saved;
  EXPECT_TRUE(seen);
  EXPECT_FALSE(embedded);
  EXPECT_EQ(result, folder.path("a.png"));
  const std::string filter = VXBuildDialogFilter(false, vxsfImagesOnly, -1, "", 0);
  // Each entry of the filter string is a caption and a mask, so the number of pieces is halved. A
  // string of two entries splits into four pieces and gives 2.
  EXPECT_EQ(offered.size(), QString::fromStdString(filter).split(QLatin1Char('|')).size() / 2);
}


// The name box drops down the history list only as a combo box; an entry
// chosen there (here a file of another folder) is previewed and returned.
TEST_F(OpenSaveDialog, HistoryListIsOfferedByTheComboBoxStyle) {
  std::filesystem::create_directories(folder.path("older"));
  testing::writeImage(folder.path("older/c.png"), 21, 13, ioPNG);
  TStringList history;
  history.Add(folder.path("b.bmp"));
  history.Add(folder.path("older/c.png"));
  struct Case {
    TFileEditStyle style;
    bool offered;
  };
  // Both styles are given the same history, so only the style can account for the combo box being
  // there or not.
  for (const Case c : {Case{fsEdit, false}, Case{fsComboBox, true}}) {
    SCOPED_TRACE(int(c.style));
    TOpenVarnexaDialog dialog(nullptr);
    dialog.SetInitialDir(folder.path());
    dialog.SetFileEditStyle(c.style);
    dialog.SetHistoryList(&history);
    QStringList items;
    bool found = false;
    std::pair<int32_t, int32_t> shown;
    bool seen = false;
    answerPackFileDialog(
        [&](QFileDialog& browser) {
          auto* combo = browser.findChild<QComboBox*>(QStringLiteral("FileNameCombo"));
          // A combo box counts as offered only when it exists and can be seen.
          found = combo != nullptr && combo->isVisible();
          if (combo != nullptr) {
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            // Index 1 is the second history entry, older/c.png. Its size of 21 x 13 matches
            // neither file of the initial folder, so the preview read next cannot come from there.
            combo->setCurrentIndex(1);
            shown = osdShownSize(dialog);
            static_cast<QDialog&>(browser).accept();
          } else {
            // Without a combo box there is nothing to pick, but the dialog must still be closed
            // for Execute to return.
            browser.reject();
          }
        },
        seen);
    const bool confirmed = dialog.Execute();
    EXPECT_TRUE(seen);
    EXPECT_EQ(found, c.offered);
    // In the plain edit style the dialog was rejected, so the items, the preview and the name have
    // nothing to be compared with.
    if (!c.offered) continue;
    EXPECT_EQ(items, QStringList({QString::fromStdString(folder.path("b.bmp")),
                                  QString::fromStdString(folder.path("older/c.png"))}));
    EXPECT_EQ(shown, std::make_pair(21, 13));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName(), folder.path("older/c.png"));
  }
  // The dialog keeps a copy of the list.
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetHistoryList(&history);
  // The caller's list is emptied after it was handed over; the dialog must still hold both
  // entries.
  history.Clear();
  ASSERT_EQ(dialog.HistoryList()->Count(), 2);
  EXPECT_EQ(dialog.HistoryList()->Strings(0), folder.path("b.bmp"));
}

// The panel's controls outlive the window: on it while the dialog runs,
// showing the chosen file; off it, still there, afterwards.
TEST_F(OpenSaveDialog, PublicPanelsShowTheChosenFile) {
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetInitialDir(folder.path());
  // The panels and the check box exist as soon as the dialog object does, before Execute, so a
  // program can reach them early.
  ASSERT_NE(dialog.PicturePanel(), nullptr);
  ASSERT_NE(dialog.InfoPanel(), nullptr);
  ASSERT_NE(dialog.PreviewCheckBox(), nullptr);
  EXPECT_EQ(dialog.PicturePanel()->Name(), "PicturePanel");
  EXPECT_EQ(dialog.InfoPanel()->Name(), "InfoPanel");
  EXPECT_EQ(dialog.PreviewCheckBox()->Name(), "PreviewCheck");
  EXPECT_TRUE(dialog.PreviewCheckBox()->Checked());
  bool onForm = false, showing = false;
  std::string pic1, pic3, info1, info2, checkCaption;
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        TForm* form = dialog.DialogForm();
        // While the dialog runs, the panels and the check box sit directly on its form and the
        // viewer on the picture panel. This has to be read in the handler, as the parents are null
        // again after Execute.
        onForm = form != nullptr && dialog.PicturePanel()->Parent() == form && dialog.InfoPanel()->Parent() == form &&
                 dialog.PreviewCheckBox()->Parent() == form &&
                 dialog.PreviewViewer()->Parent() == dialog.PicturePanel();
        showing = dialog.PicturePanel()->Showing() && dialog.InfoPanel()->Showing() &&
                  widgetOf(dialog.PreviewCheckBox())->isVisible();
        typeName(browser, QStringLiteral("a.png"));
        pic1 = osdLabel(dialog.PicturePanel(), "PicLabel1");
        pic3 = osdLabel(dialog.PicturePanel(), "PicLabel3");
        info1 = osdLabel(dialog.InfoPanel(), "InfoLabel1");
        info2 = osdLabel(dialog.InfoPanel(), "InfoLabel2");
        checkCaption = dialog.PreviewCheckBox()->Caption();
        browser.reject();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen);
  EXPECT_TRUE(onForm);
  EXPECT_TRUE(showing);
  // The words come from the same table that the dialog reads, so the test does not depend on the
  // language in use.
  EXPECT_EQ(pic1, "40 x 30 " + VXGetMsgWord(VXMSG_PIXELS));
  EXPECT_EQ(pic3, VXFormatInfoOfType(ioPNG)->FullName);
  EXPECT_EQ(info1, "1 " + VXGetMsgWord(VXMSG_FRAMES));
  // rfind with position 0 tests only the start of the string, so a result of 0 means that the text
  // begins with the word.
  EXPECT_EQ(info2.rfind(VXGetMsgWord(VXMSG_FILE) + " ", 0), 0u) << info2;
  EXPECT_NE(info2.find(VXGetMsgWord(VXMSG_MEM) + " "), std::string::npos) << info2;
  EXPECT_EQ(checkCaption, VXGetMsgWord(VXMSG_PREVIEW));
  EXPECT_EQ(dialog.PicturePanel()->Parent(), nullptr);
  EXPECT_EQ(dialog.InfoPanel()->Parent(), nullptr);
  EXPECT_EQ(dialog.PreviewCheckBox()->Parent(), nullptr);
  // The label object is still there, but its text is cleared, so a later run does not start with
  // the details of the old file.
  EXPECT_EQ(osdLabel(dialog.PicturePanel(), "PicLabel1"), "");
}

// Unticking the check box blanks the preview and stops previewing;
// ticking it again previews what is selected then.
TEST_F(OpenSaveDialog, PreviewCheckBoxSwitchesThePreview) {
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetInitialDir(folder.path());
  struct Step {
    const char* typed;  // nullptr: click the check box
    std::pair<int32_t, int32_t> shown;
    bool labelled;
  };
  // The preview starts switched on. The first click blanks a.png, b.bmp is typed while it is off
  // and stays blank, and the second click shows 12 x 9. Seeing 40 x 30 there would mean the old
  // file had been remembered.
  const Step steps[] = {{"a.png", {40, 30}, true},
                        {nullptr, {0, 0}, false},
                        {"b.bmp", {0, 0}, false},
                        {nullptr, {12, 9}, true}};
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        auto* box = static_cast<QCheckBox*>(widgetOf(dialog.PreviewCheckBox()));
        for (const Step& step : steps) {
          SCOPED_TRACE(step.typed != nullptr ? step.typed : "click");
          if (step.typed != nullptr) typeName(browser, QString::fromLatin1(step.typed));
          else box->click();
          EXPECT_EQ(osdShownSize(dialog), step.shown);
          // Besides being blank, the viewer itself is hidden whenever the box is unticked.
          EXPECT_EQ(dialog.PreviewViewer()->Visible(), dialog.PreviewCheckBox()->Checked());
          EXPECT_EQ(osdLabel(dialog.PicturePanel(), "PicLabel1").empty(), !step.labelled);
          EXPECT_EQ(osdLabel(dialog.InfoPanel(), "InfoLabel1").empty(), !step.labelled);
        }
        browser.reject();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen);
}

// A JPEG that embeds an EXIF thumbnail previews as the thumbnail only when
// GetExifThumbnail asks for it; the labels give the file's own size.
TEST_F(OpenSaveDialog, ExifThumbnailServesThePreviewOnRequest) {
  // The members are given in the order blue, green, red, so red is {0, 0, 255}.
  const TRGB red{0, 0, 255}, blue{255, 0, 0};
  TVXBitmap thumbnail;
  ASSERT_TRUE(thumbnail.Allocate(40, 30, vx24RGB));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) thumbnail.SetPixels_vx24RGB(x, y, blue);
  // The photo is red at 160 x 120 and its thumbnail blue at 40 x 30, so size and colour both tell
  // which of the two is shown.
  osdWriteJpeg(folder.path("photo.jpg"), 160, 120, red, &thumbnail);
  struct Case {
    bool useThumbnail;
    std::pair<int32_t, int32_t> shown;
    TRGB colour;
  };
  for (const Case& c : {Case{false, {160, 120}, red}, Case{true, {40, 30}, blue}}) {
    SCOPED_TRACE(c.useThumbnail);
    TOpenVarnexaDialog dialog(nullptr);
    dialog.SetInitialDir(folder.path());
    dialog.SetGetExifThumbnail(c.useThumbnail);
    std::pair<int32_t, int32_t> shown;
    // The colour starts as zeros, so a preview that stays blank also fails the comparison of the
    // channel expected at 255.
    TRGB centre{};
    std::string label;
    bool seen = false;
    answerPackFileDialog(
        [&](QFileDialog& browser) {
          typeName(browser, QStringLiteral("photo.jpg"));
          shown = osdShownSize(dialog);
          if (shown.first > 0) {
            TVXBitmap* image = dialog.PreviewViewer()->GetVXBitmap();
            // The middle pixel is sampled, (80, 60) for the full photo and (20, 15) for the
            // thumbnail, well away from the edges.
            centre = image->GetPixels_vx24RGB(shown.first / 2, shown.second / 2);
          }
          label = osdLabel(dialog.PicturePanel(), "PicLabel1");
          browser.reject();
        },
        seen);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, c.shown);
    // JPEG is lossy: near the colour, not equal to it.
    EXPECT_NEAR(centre.r, c.colour.r, 12);
    EXPECT_NEAR(centre.g, c.colour.g, 12);
    EXPECT_NEAR(centre.b, c.colour.b, 12);
    EXPECT_EQ(label.rfind("160 x 120 ", 0), 0u) << label;
  }
}

// A JPEG much larger than the screen is decoded reduced for the preview,
// to no less than the screen's size; the labels keep the file's size.
TEST_F(OpenSaveDialog, LargePreviewIsLimitedToTheScreen) {
  // The image is sized from the actual screen, so the test holds at any resolution. On 1920 x 1080
  // it is 3856 x 2176: halved it is 1928 x 1088 and still covers the screen, while a quarter, 964
  // x 544, would not.
  const int32_t screenW = Screen()->Width(), screenH = Screen()->Height();
  ASSERT_GT(screenW, 0);
  ASSERT_GT(screenH, 0);
  // Twice the screen and a little more: the reduction by two is the
  // largest that keeps the screen covered.
  const int32_t width = 2 * screenW + 16, height = 2 * screenH + 16;
  osdWriteJpeg(folder.path("large.jpg"), width, height, TRGB{40, 160, 90});
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetInitialDir(folder.path());
  std::pair<int32_t, int32_t> shown;
  std::string label;
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        typeName(browser, QStringLiteral("large.jpg"));
        shown = osdShownSize(dialog);
        label = osdLabel(dialog.PicturePanel(), "PicLabel1");
        browser.reject();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen);
  // Half of 2 x W + 16 is W + 8, and likewise for the height. An unreduced decode or a stronger
  // reduction would give another size.
  EXPECT_EQ(shown, std::make_pair(screenW + 8, screenH + 8));
  EXPECT_EQ(label.rfind(std::to_string(width) + " x " + std::to_string(height) + " ", 0), 0u) << label;
}

// With a multi-image front end attached, AutoMultiOnly narrows the save
// filter to the formats that hold several images; a single-image front end
// keeps every writable format.
TEST_F(OpenSaveDialog, AutoMultiOnlyNarrowsTheSaveFilter) {
  TVarnexaIO single(nullptr);
  TVarnexaMIO multi(nullptr);
  // The expected strings come from the registry's own builder, so adding a format does not break
  // the test.
  const std::string all = VXBuildDialogFilter(true, vxsfImagesOnly, -1, "", 0);
  const std::string multiOnly = VXBuildDialogFilter(true, vxsfMultiImagesOnly, -1, "", 0);
  const std::string allMedia = VXBuildDialogFilter(true, vxsfImagesAndVideos, -1, "", 0);
  const std::string multiMedia = VXBuildDialogFilter(true, vxsfMultiImagesAndVideos, -1, "", 0);
  // If the two filters were equal, the cases below could not show any narrowing.
  ASSERT_NE(all, multiOnly);
  struct Case {
    TComponent* attached;
    bool autoMultiOnly;
    TVXShowFormats kinds;
    // The cases refer to the four strings above without copying them, so those must stay alive as
    // long as the table.
    const std::string& expected;
  };
  // Narrowing needs both a multi-image front end and the switch. Images become multi-images, and
  // images with videos become multi-images with videos; without either condition the filter
  // follows the kinds asked for.
  const Case cases[] = {
      {&multi, true, vxsfImagesOnly, multiOnly},   {&multi, true, vxsfImagesAndVideos, multiMedia},
      {&multi, false, vxsfImagesOnly, all},        {&single, true, vxsfImagesOnly, all},
      {nullptr, true, vxsfImagesAndVideos, allMedia},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.attached == &multi ? "multi" : c.attached ? "single" : "none") << " "
                                      << c.autoMultiOnly << " " << int(c.kinds));
    TSaveVarnexaDialog dialog(nullptr);
    dialog.SetShowFormats(c.kinds);
    dialog.SetAttachedVarnexaIO(c.attached);
    dialog.SetAutoMultiOnly(c.autoMultiOnly);
    // The filter is read without running the dialog, so the setters alone must have brought it up
    // to date.
    EXPECT_EQ(dialog.Filter(), c.expected);
    EXPECT_EQ(dialog.DefaultFilter(), c.expected);
  }
  // The setter refilters at once, and the component's removal forgets it.
  TSaveVarnexaDialog dialog(nullptr);
  dialog.SetShowFormats(vxsfImagesOnly);
  {
    // This front end lives only to the end of the block, while the dialog outlives it. Its
    // destruction must clear the dialog's pointer, or the dialog would be left pointing at a
    // destroyed object.
    TVarnexaMIO going(nullptr);
    dialog.SetAttachedVarnexaIO(&going);
    EXPECT_EQ(dialog.Filter(), multiOnly);
    dialog.SetAutoMultiOnly(false);
    EXPECT_EQ(dialog.Filter(), all);
    // The switch is on again when the front end goes, so the removal happens while the filter
    // depends on it.
    dialog.SetAutoMultiOnly(true);
  }
  EXPECT_EQ(dialog.AttachedVarnexaIO(), nullptr);
}

// An empty Title gives the word table's caption, in the language shown.
TEST_F(OpenSaveDialog, CaptionComesFromTheWordTable) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The language is global, so it is saved here and restored after the last case.
  const TMsgLanguage language = settings->MsgLanguage();
  // The French words are set by the test itself, so the expected captions do not depend on the
  // texts that come with the library.
  VXSetCustomWord(msFrench, VXMsg_OpenFile, "Ouvrir un fichier");
  VXSetCustomWord(msFrench, VXMSG_SAVE, "Enregistrer");
  struct Case {
    TMsgLanguage language;
    bool save;
    std::string title;
    std::string expected;
  };
  // The last case has a title of its own, which must win over the word table.
  const Case cases[] = {{msEnglish, false, "", "Open File"},
                        {msEnglish, true, "", "Save"},
                        {msFrench, false, "", "Ouvrir un fichier"},
                        {msFrench, true, "", "Enregistrer"},
                        {msFrench, false, "Pick a picture", "Pick a picture"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The language is switched before the dialog is built and run, so the caption is looked up in
    // the language of the case.
    settings->SetMsgLanguage(c.language);
    // Both kinds are held through the open dialog's type, so the rest of the loop is the same for
    // them and the save dialog has to supply its own caption.
    std::unique_ptr<TOpenVarnexaDialog> dialog =
        c.save ? std::make_unique<TSaveVarnexaDialog>(nullptr) : std::make_unique<TOpenVarnexaDialog>(nullptr);
    dialog->SetInitialDir(folder.path());
    dialog->SetTitle(c.title);
    std::string caption;
    bool seen = false;
    answerPackFileDialog(
        [&](QFileDialog& browser) {
          // The caption is read while the window is up. A missing form gives an empty string,
          // which no case expects.
          caption = dialog->DialogForm() != nullptr ? dialog->DialogForm()->Caption() : "";
          browser.reject();
        },
        seen);
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(caption, c.expected);
  }
  settings->SetMsgLanguage(language);
}

}  // namespace
}  // namespace varnexa
