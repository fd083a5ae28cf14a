// The open and save dialogs with preview, run as a user meets them: a timer
// waits for the dialog, types a name or picks an entry and confirms.

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <filesystem>

#include "foundation/vxsettings.h"
#include "io/file_type_filters.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/tools.h"
#include "platform/widgets/dialog_controls.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/iopreviews.h"
#include "uikit/vxopensavedlg.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::answerPackFileDialog;
using testing::typeName;

const std::string kTwoFormats = "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png";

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
  dialog.SetAutoSetFilter(false);
  dialog.SetFilter(kTwoFormats);
  dialog.SetInitialDir(folder.path());
  dialog.SetFilterIndex(1);
  bool seen = false;
  answerPackFileDialog(
      [](QFileDialog& browser) {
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
  EXPECT_EQ(io.Params()->ImageIndex(), 0);
}

// A selection shows the file in the preview and its properties; a damaged
// file or a name that is not a file leaves the preview blank.
TEST_F(OpenSaveDialog, SelectionUpdatesThePreview) {
  folder.write("damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff\xff\xff", 20));
  TOpenVarnexaDialog dialog(nullptr);
  dialog.SetInitialDir(folder.path());
  struct Case {
    QString name;
    int32_t width, height;
  };
  const Case cases[] = {{"a.png", 40, 30}, {"damaged.png", 0, 0}, {"b.bmp", 12, 9}, {"missing.png", 0, 0}};
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name.toStdString());
          typeName(browser, c.name);
          TVXBitmap* shown = dialog.PreviewViewer()->GetVXBitmap();
          const int32_t width = dialog.PreviewViewer()->IsEmpty2() ? 0 : shown->Width();
          const int32_t height = dialog.PreviewViewer()->IsEmpty2() ? 0 : shown->Height();
          EXPECT_EQ(width, c.width);
          EXPECT_EQ(height, c.height);
          auto* label = browser.window()->findChild<QLabel*>(QStringLiteral("PicLabel1"));
          ASSERT_NE(label, nullptr);
          if (c.width > 0) {
            const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_NE(dialog.PictureInfo().find(size), std::string::npos);
            EXPECT_NE(label->text().toStdString().find(size), std::string::npos);
            EXPECT_NE(dialog.FileInfo().find("1 "), std::string::npos);
          } else {
            EXPECT_EQ(dialog.PictureInfo(), "");
            EXPECT_TRUE(label->text().isEmpty());
          }
        }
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
  ASSERT_TRUE(testing::runImageMagick(
      {"-size", "16x16", "xc:red", "-size", "32x32", "xc:green", "-size", "48x48", "xc:blue", file}));
  TVarnexaIO io(nullptr);
  bool seen = false;
  int listed = -1;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        typeName(browser, QStringLiteral("sizes.ico"));
        auto* frames = browser.window()->findChild<QListWidget*>(QStringLiteral("FramesView"));
        ASSERT_NE(frames, nullptr);
        listed = frames->count();
        for (int i = 0; i < frames->count(); ++i) EXPECT_FALSE(frames->item(i)->icon().isNull()) << i;
        frames->setCurrentRow(2);
        static_cast<QDialog&>(browser).accept();
      },
      seen);
  EXPECT_EQ(io.ExecuteOpenDialog(folder.path(), "", false, 1, "", "", "", -1, -1, vxsfImagesOnly), file);
  EXPECT_TRUE(seen);
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(io.Params()->ImageIndex(), 2);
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
  io.OnIOPreview = [&formSeen](TObject*, TObject* PreviewForm) {
    auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
    ASSERT_NE(form, nullptr);
    QTimer::singleShot(50, [form, &formSeen] {
      formSeen = true;
      auto* host = static_cast<QWidget*>(detail::controlWidget(form));
      host->findChild<QSpinBox*>(QStringLiteral("edtJPEGQuality2"))->setValue(35);
      host->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
  };
  bool seen = false;
  answerPackFileDialog(
      [&](QFileDialog& browser) {
        typeName(browser, QStringLiteral("photo.jpg"));
        browser.window()->findChild<QPushButton*>(QStringLiteral("AdvancedButton"))->click();
        qualityInside = io.Params()->JPEG_Quality;
        browser.reject();
      },
      seen);
  EXPECT_EQ(io.ExecuteSaveDialog(folder.path(), "", false, 1, "", "", "", -1, -1, vxsfImagesOnly, true), "");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(formSeen);
  EXPECT_EQ(qualityInside, 35);
  EXPECT_EQ(io.Params()->JPEG_Quality, 80);
}

// With UseWindowsOpenSaveDialogs the plain platform dialog runs, offering
// the filter the registry builds.
TEST_F(OpenSaveDialog, PlatformDialogsOnRequest) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const bool saved = settings->UseWindowsOpenSaveDialogs;
  settings->UseWindowsOpenSaveDialogs = true;
  TVarnexaIO io(nullptr);
  bool seen = false;
  bool embedded = true;
  QStringList offered;
  testing::answerModalDialog<QFileDialog>(
      [&](QFileDialog& dialog) {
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
  EXPECT_EQ(offered.size(), QString::fromStdString(filter).split(QLatin1Char('|')).size() / 2);
}

}  // namespace
}  // namespace varnexa
