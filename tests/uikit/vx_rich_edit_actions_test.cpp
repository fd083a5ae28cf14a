// The rich-text editor actions that open dialogs or follow the mouse: the
// print prompt printing the document on the PDF-file printer (its pages
// read back with poppler's pdfinfo and pdftoppm), Save on a modified
// editor without a file name, Redo after Undo, and the font-size step from
// the half of the button under the mouse (Shift: the font dialog).

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFontDialog>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/printer.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"
#include "tests/support/window_system_input.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxRichEdit.h"

namespace varnexa {
namespace {

using testing::processPending;
using testing::TempFolder;

std::unique_ptr<TVXRichEdit> vraEditor(const std::string& Text) {
  auto edit = std::make_unique<TVXRichEdit>(nullptr);
  edit->SetBounds(0, 0, 300, 200);
  edit->HandleNeeded();
  edit->SetText(Text);
  return edit;
}

// The PDF-file printer as the current printer, on a small low-resolution
// page.
class VraPrint : public ::testing::Test {
protected:
  void SetUp() override {
    printer.SetPaperSize(4, 3);
    printer.SetResolution(60);
    printer.SetOutputFileName(pdf);
    previous = SetPrinter(&printer);
  }
  void TearDown() override { SetPrinter(previous == &printer ? nullptr : previous); }

  std::string pdfInfo(const std::string& Field) {
    std::string out;
    EXPECT_TRUE(testing::runProgram({"pdfinfo", pdf}, &out));
    const size_t at = out.find(Field + ":");
    if (at == std::string::npos) return {};
    size_t start = at + Field.size() + 1;
    while (start < out.size() && out[start] == ' ') ++start;
    return out.substr(start, out.find('\n', start) - start);
  }
  testing::ReferenceImage page(int Page) {
    const std::string base = folder.path("page");
    EXPECT_TRUE(testing::runProgram({"pdftoppm", "-r", "60", "-f", std::to_string(Page), "-l",
                                     std::to_string(Page), "-singlefile", pdf, base}));
    return testing::readPnm(testing::readFile(base + ".ppm"));
  }
  // Pixels of Image in rows [Top, Bottom) that are dark, and that are red.
  static std::pair<int, int> ink(const testing::ReferenceImage& Image, int32_t Top, int32_t Bottom) {
    int dark = 0, red = 0;
    for (int32_t y = std::max(0, Top); y < std::min(Bottom, Image.Height); ++y)
      for (int32_t x = 0; x < Image.Width; ++x) {
        const uint8_t* p = Image.at(x, y);
        if (p[0] + p[1] + p[2] < 450) ++dark;
        if (p[0] > 150 && p[1] < 110 && p[2] < 110) ++red;
      }
    return {dark, red};
  }

  TempFolder folder{"vxrichprint"};
  std::string pdf = folder.path("printed.pdf");
  TPrinter printer;
  TPrinter* previous = nullptr;
};

TEST_F(VraPrint, ThePromptPrintsTheDocumentOverItsPages) {
  // A red first line, then enough lines for more than one page.
  std::string text = "Red heading";
  for (int i = 1; i <= 20; ++i) text += "\r\nLine " + std::to_string(i);
  auto edit = vraEditor(text);
  edit->SetSelection(0, 11, false);
  edit->SelAttributes()->SetColor(clRed);
  edit->SelAttributes()->SetSize(20);
  TVXRichEditPromptToPrint action(nullptr);
  action.SetPrintTitle("Printed notes");
  bool seen = false;
  testing::answerModalDialog<QDialog>([](QDialog& Dialog) { Dialog.accept(); }, seen);
  action.ExecuteTarget(edit.get());
  ASSERT_TRUE(seen);
  const int pages = std::atoi(pdfInfo("Pages").c_str());
  EXPECT_GE(pages, 2);
  EXPECT_EQ(pdfInfo("Title"), "Printed notes");
  const testing::ReferenceImage first = page(1), last = page(pages);
  ASSERT_GT(first.Height, 0);
  // The heading sits at the top of the first page, in red; the last page
  // starts with text and ends blank.
  EXPECT_GT(ink(first, 0, first.Height / 8).second, 10);
  EXPECT_GT(ink(first, first.Height / 8, first.Height).first, 50);
  EXPECT_EQ(ink(first, first.Height / 8, first.Height).second, 0);
  EXPECT_GT(ink(last, 0, last.Height / 4).first, 10);
  EXPECT_EQ(ink(last, last.Height * 3 / 4, last.Height).first, 0);
}

TEST_F(VraPrint, ACancelledPromptPrintsNothingAndAnyRichEditPrints) {
  auto edit = vraEditor("Never printed");
  TVXRichEditPromptToPrint action(nullptr);
  bool seen = false;
  testing::answerModalDialog<QDialog>([](QDialog& Dialog) { Dialog.reject(); }, seen);
  action.ExecuteTarget(edit.get());
  EXPECT_TRUE(seen);
  EXPECT_FALSE(std::filesystem::exists(pdf));

  // The platform's rich edit prints through the same prompt.
  TRichEdit platform(nullptr);
  platform.SetBounds(0, 0, 300, 200);
  platform.SetText("Platform text");
  testing::answerModalDialog<QDialog>([](QDialog& Dialog) { Dialog.accept(); }, seen);
  action.ExecuteTarget(&platform);
  EXPECT_TRUE(seen);
  EXPECT_EQ(pdfInfo("Pages"), "1");
  const testing::ReferenceImage first = page(1);
  EXPECT_GT(ink(first, 0, first.Height / 4).first, 10);
}

// A large page is drawn in bands: the text runs on over their seams.
TEST_F(VraPrint, ALargePageIsPrintedWhole) {
  printer.SetPaperSize(8.27, 11.69);
  printer.SetResolution(300);
  std::string text = "Line 1";
  for (int i = 2; i <= 45; ++i) text += "\r\nLine " + std::to_string(i);
  auto edit = vraEditor(text);
  edit->Print("Large");
  ASSERT_EQ(pdfInfo("Pages"), "1");
  const testing::ReferenceImage first = page(1);
  ASSERT_GT(first.Height, 0);
  // The lines run on past the first band's end (16 MB of page rows, 5.6
  // inches here) with no stretch of a fifth of an inch left blank (a line
  // is about a seventh of an inch high).
  const double perInch = first.Height / 11.69;
  int32_t last = 0;
  for (int32_t y = 0; y < first.Height; ++y)
    if (ink(first, y, y + 1).first > 0) last = y;
  EXPECT_GT(last, int32_t(perInch * 5.9));
  const int32_t window = int32_t(perInch * 0.2);
  for (int32_t y = 0; y + window < last; y += window / 2) {
    SCOPED_TRACE(y);
    EXPECT_GT(ink(first, y, y + window).first, 0);
  }
}

TEST_F(VraPrint, APrinterThatCannotStartPrintsNothing) {
  auto edit = vraEditor("Text");
  printer.SetOutputFileName("");
  EXPECT_THROW(edit->Print("No file"), EPrinter);
  EXPECT_FALSE(printer.Printing());
  printer.SetOutputFileName(folder.path("no/such/folder/out.pdf"));
  EXPECT_THROW(edit->Print("No folder"), EPrinter);
  EXPECT_FALSE(printer.Printing());
  // The printer is usable again afterwards.
  printer.SetOutputFileName(pdf);
  edit->Print("Works");
  EXPECT_EQ(pdfInfo("Title"), "Works");
}

// The save prompt through the widget half's file dialog, answered with
// Answer (empty: cancelled); counts the prompts.
struct VraSavePrompt {
  explicit VraSavePrompt(std::string Answer) {
    saved = widgetHalfHooks();
    answer() = std::move(Answer);
    asked() = 0;
    WidgetHalfHooks hooks = saved;
    hooks.PromptForFiles = [](const FileDialogRequest& Request, std::vector<std::string>& Files, int32_t& Index) {
      ++asked();
      EXPECT_TRUE(Request.Save);
      if (answer().empty()) return false;
      Files = {answer()};
      Index = 1;
      return true;
    };
    installWidgetHalfHooks(hooks);
  }
  ~VraSavePrompt() { installWidgetHalfHooks(saved); }
  static std::string& answer() {
    static std::string a;
    return a;
  }
  static int& asked() {
    static int n = 0;
    return n;
  }
  WidgetHalfHooks saved;
};

TEST(VXRichEditActions, SaveOfAModifiedEditorWithoutANameOpensThePrompt) {
  TempFolder folder("vxrichsave");
  auto edit = vraEditor("To be saved");
  edit->SetModified(true);
  TVXRichEditSave save(nullptr);
  save.UpdateTarget(edit.get());
  EXPECT_TRUE(save.Enabled());
  {
    VraSavePrompt prompt("");
    save.ExecuteTarget(edit.get());
    EXPECT_EQ(VraSavePrompt::asked(), 1);
    EXPECT_TRUE(edit->Modified());
  }
  {
    VraSavePrompt prompt(folder.path("saved.rtf"));
    save.ExecuteTarget(edit.get());
    EXPECT_EQ(VraSavePrompt::asked(), 1);
  }
  EXPECT_EQ(edit->Filename(), folder.path("saved.rtf"));
  EXPECT_FALSE(edit->Modified());
  save.UpdateTarget(edit.get());
  EXPECT_FALSE(save.Enabled());
  // With a name, Save writes there without asking.
  edit->SetSelection(0, 0, false);
  edit->SetSelText("Now ");
  {
    VraSavePrompt prompt("");
    save.ExecuteTarget(edit.get());
    EXPECT_EQ(VraSavePrompt::asked(), 0);
  }
  auto loaded = vraEditor("");
  ASSERT_TRUE(loaded->OpenFromFile(folder.path("saved.rtf")));
  EXPECT_EQ(loaded->Text(), "Now To be saved");
}

TEST(VXRichEditActions, RedoTakesBackWhatUndoTook) {
  auto edit = vraEditor("abc");
  edit->ClearUndo();
  edit->SetSelection(3, 3, false);
  edit->SetSelText("def");
  TVXRichEditUndo undo(nullptr);
  TVXRichEditRedo redo(nullptr);
  redo.UpdateTarget(edit.get());
  EXPECT_FALSE(redo.Enabled());
  undo.ExecuteTarget(edit.get());
  EXPECT_EQ(edit->Text(), "abc");
  redo.UpdateTarget(edit.get());
  EXPECT_TRUE(redo.Enabled());
  redo.ExecuteTarget(edit.get());
  EXPECT_EQ(edit->Text(), "abcdef");
  redo.UpdateTarget(edit.get());
  EXPECT_FALSE(redo.Enabled());
  undo.UpdateTarget(edit.get());
  EXPECT_TRUE(undo.Enabled());
}

TEST(VXRichEditActions, FontSizeStepsByTheHalfOfTheButtonUnderTheMouse) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(100, 100, 240, 120);
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 60, 30);
  form->Show();
  processPending();
  const auto pointAt = [&](int32_t Y) {
    const TPoint screen = button->ClientToScreen(TPoint{20, Y});
    QCursor::setPos(screen.X, screen.Y);
    processPending();
  };
  struct Step {
    const char* name;
    int32_t y;
    int32_t before, after;
  };
  const std::vector<Step> steps = {
      {"upper half", 5, 12, 13}, {"lower half", 25, 12, 11}, {"lower half at 1 point", 25, 1, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    auto edit = vraEditor("Sized text");
    edit->SetSelection(0, 5, false);
    edit->SelAttributes()->SetSize(s.before);
    TVXRichEditFontSize size(nullptr);
    size.SetActionComponent(button);
    pointAt(s.y);
    size.ExecuteTarget(edit.get());
    EXPECT_EQ(edit->SelAttributes()->Size(), s.after);
    size.SetActionComponent(nullptr);
  }
  // With Shift held the font dialog opens instead; cancelled, nothing
  // changes.
  auto edit = vraEditor("Sized text");
  edit->SetSelection(0, 5, false);
  edit->SelAttributes()->SetSize(12);
  TVXRichEditFontSize size(nullptr);
  size.SetActionComponent(button);
  pointAt(5);
  QWidget* window = static_cast<QWidget*>(detail::controlWidget(form.get()));
  testing::systemKeyState(window, Qt::Key_Shift, true, Qt::ShiftModifier);
  bool seen = false;
  testing::answerModalDialog<QFontDialog>([](QFontDialog& Dialog) { Dialog.reject(); }, seen);
  size.ExecuteTarget(edit.get());
  testing::systemKeyState(window, Qt::Key_Shift, false, Qt::NoModifier);
  EXPECT_TRUE(seen);
  EXPECT_EQ(edit->SelAttributes()->Size(), 12);
  size.SetActionComponent(nullptr);
}

}  // namespace
}  // namespace varnexa
