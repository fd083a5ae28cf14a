/*
 * Drives the save and open prompts through Qt file dialogs and checks both what each dialog showed
 * and what the prompt gave back. A test first arms an answer with answerFileDialog, then calls a
 * prompt; while its dialog is up, the armed callback fills a Shown record, may type a name, and
 * accepts or rejects. Arming must come before the prompt call, and the record must outlive it. The
 * fixture supplies a temporary folder with three files, so the open dialogs have existing names to
 * accept.
 */
#include "io/file_prompts.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <string>

#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"

#include "tests/support/modal_dialogs.h"

namespace varnexa {
namespace {

// Prompts count entries from 1 while Qt's filter list counts from 0, so a test passing index 2
// (JPEG) expects nameFilters.value(1).
const std::string twoEntries = "Bitmap (*.bmp)|*.bmp|JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg";

// What the dialog showed when it came up.
struct Shown {
  bool seen = false;
  QString directory;
  QString nameFilter;
  QString typedName;
  QStringList nameFilters;
  QString title;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
};

// Once the next file dialog is on screen, records what it shows, types Text
// into its name box and confirms (or cancels).
void answerFileDialog(Shown& What, const QString& Text, bool Confirm) {
  // What is captured by reference because the callback runs after this function has returned; Text
  // and Confirm are copied since the parameters are gone by then.
  testing::answerModalDialog<QFileDialog>(
      [&What, Text, Confirm](QFileDialog& dialog) {
        What.directory = dialog.directory().absolutePath();
        What.nameFilter = dialog.selectedNameFilter();
        What.nameFilters = dialog.nameFilters();
        What.title = dialog.windowTitle();
        What.mode = dialog.fileMode();
        What.acceptMode = dialog.acceptMode();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit) {
          // Read before setText, so this holds the name the prompt proposed and not the test's
          // answer.
          What.typedName = edit->text();
          // A null string keeps the proposed name, whereas an empty but non-null one would clear
          // the box.
          if (!Text.isNull()) edit->setText(Text);
        }
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
        // virtual, it still runs the file dialog's version.
        if (Confirm)
          static_cast<QDialog&>(dialog).accept();  // the file dialog checks the typed names
        else
          dialog.reject();
      },
      What.seen);
}

class FilePrompts : public ::testing::Test {
protected:
  void SetUp() override {
    // A program that shows windows has the application object, and with it
    // the widget half's dialogs.
    Application()->Initialize();
    ASSERT_TRUE(fFolder.isValid());
    fDir = fFolder.path().toStdString();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      QFile file(fFolder.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
  }
  std::string path(const char* Name) const { return fDir + "/" + Name; }

  QTemporaryDir fFolder;
  std::string fDir;
};

TEST_F(FilePrompts, SaveAppendsTheChosenEntrysExtension) {
  Shown shown;
  answerFileDialog(shown, QStringLiteral("photo"), true);
  std::string result = "stale";
  EXPECT_TRUE(VXPromptToSave(twoEntries, "Save as", fDir, "", 2, -1, TOpenOptions{}, result));
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.acceptMode, QFileDialog::AcceptSave);
  EXPECT_EQ(shown.title, QStringLiteral("Save as"));
  EXPECT_EQ(shown.nameFilters, (QStringList{QStringLiteral("Bitmap (*.bmp) (*.bmp)"),
                                            QStringLiteral("JPEG Image (*.jpg;*.jpeg) (*.jpg *.jpeg)")}));
  EXPECT_EQ(shown.nameFilter, shown.nameFilters.value(1));
  EXPECT_EQ(shown.directory.toStdString(), fDir);
  // Entry 2 lists *.jpg before *.jpeg, so the typed "photo" becomes "photo.jpg".
  EXPECT_EQ(result, path("photo.jpg"));
}

TEST_F(FilePrompts, SaveProposesTheGivenNameInItsFolderAndKeepsATypedExtension) {
  Shown shown;
  answerFileDialog(shown, QStringLiteral("other.png"), true);
  std::string result;
  // The given name overrides both "/nowhere" and index 2: its path selects the folder and its bmp
  // extension selects entry 1.
  EXPECT_TRUE(VXPromptToSave(twoEntries, "", "/nowhere", path("picture.bmp"), 2, -1, TOpenOptions{}, result));
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.directory.toStdString(), fDir);
  EXPECT_EQ(shown.typedName, QStringLiteral("picture.bmp"));
  EXPECT_EQ(shown.nameFilter, shown.nameFilters.value(0)) << "the given name's extension picks the entry";
  EXPECT_EQ(result, path("other.png"));
}

TEST_F(FilePrompts, SaveTakesTheEntryOfTheFileType) {
  const bool hadRegistry = VXGetGlobalSettings()->FileFormats != nullptr;
  VXFillFormatRegistry();
  Shown shown;
  answerFileDialog(shown, QStringLiteral("scan"), true);
  std::string result;
  EXPECT_TRUE(VXPromptToSave("PNG (*.png)|*.png|" + twoEntries, "", fDir, "", 1, ioJPEG, TOpenOptions{}, result));
  // Comes before the ASSERT below, which would leave the test early, and frees only a registry
  // that was not there beforehand.
  if (!hadRegistry) VXFreeFormatRegistry();
  ASSERT_TRUE(shown.seen);
  // The file type outranks the passed index 1: with PNG put in front, JPEG is the third entry, at
  // position 2 in Qt's list.
  EXPECT_EQ(shown.nameFilter, shown.nameFilters.value(2));
  EXPECT_EQ(result, path("scan.jpg"));
}

TEST_F(FilePrompts, OpenJoinsSeveralChosenNames) {
  Shown shown;
  answerFileDialog(shown, QStringLiteral("\"a.jpg\" \"b.jpg\" \"c.jpg\""), true);
  std::string result;
  EXPECT_TRUE(VXPromptToOpenEx(twoEntries, "Open", true, fDir, "", 2, -1, nullptr, result));
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(shown.nameFilter, shown.nameFilters.value(1));
  EXPECT_EQ(result, path("a.jpg") + "|" + path("b.jpg") + "|" + path("c.jpg"));
}

TEST_F(FilePrompts, OpenFillsTheListAndReturnsTheFirstName) {
  Shown shown;
  answerFileDialog(shown, QStringLiteral("\"b.jpg\" \"c.jpg\""), true);
  TStringList list;
  // This entry must be gone afterwards: the prompt replaces the list's contents, giving a count of
  // 2 and not 3.
  list.Add("left over");
  std::string result;
  EXPECT_TRUE(VXPromptToOpenEx(twoEntries, "", true, fDir, "", 1, -1, &list, result));
  ASSERT_TRUE(shown.seen);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(0), path("b.jpg"));
  EXPECT_EQ(list.Strings(1), path("c.jpg"));
  // With a list supplied, the result holds just the first name; without one, the names are joined
  // by '|'.
  EXPECT_EQ(result, path("b.jpg"));
}

TEST_F(FilePrompts, OpenOneFileStartingAtTheGivenName) {
  Shown shown;
  answerFileDialog(shown, QString(), true);
  std::string result;
  EXPECT_TRUE(VXPromptToOpen(twoEntries, "", "", path("c.jpg"), 1, -1, TOpenOptions{}, nullptr, result));
  ASSERT_TRUE(shown.seen);
  EXPECT_EQ(shown.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(shown.directory.toStdString(), fDir);
  EXPECT_EQ(result, path("c.jpg"));
}

TEST_F(FilePrompts, CancelledDialogsAnswerFalseWithAnEmptyResult) {
  Shown shown;
  // The typed file exists, so a false answer can only come from the cancel.
  answerFileDialog(shown, QStringLiteral("a.jpg"), false);
  std::string result = "stale";
  EXPECT_FALSE(VXPromptToOpen(twoEntries, "", fDir, "", 1, -1, TOpenOptions{}, nullptr, result));
  EXPECT_TRUE(shown.seen);
  EXPECT_EQ(result, "");

  Shown saveShown;
  answerFileDialog(saveShown, QStringLiteral("new"), false);
  result = "stale";
  EXPECT_FALSE(VXPromptToSave(twoEntries, "", fDir, "", 1, -1, TOpenOptions{}, result));
  EXPECT_TRUE(saveShown.seen);
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace varnexa
