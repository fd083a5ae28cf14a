#pragma once
// Driving the wizard's controls through their toolkit widgets, closing the
// modal boxes it opens, and reading the documents it writes with qpdf,
// poppler's tools and Ghostscript.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QRadioButton>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

// The toolkit widget behind a windowed control.
template <class Widget>
Widget* widgetOf(TWinControl* Control) {
  auto* widget = dynamic_cast<Widget*>(Control->Handle());
  EXPECT_NE(widget, nullptr) << Control->Name();
  return widget;
}

inline void activate(TCustomForm* Form) {
  QWidget* window = widgetOf<QWidget>(Form);
  window->activateWindow();
  QApplication::setActiveWindow(window);
  processPending();
}

// A click as the user makes it: the toolkit button reports it, and what the
// handler raises goes to the application's exception handling.
inline void click(TButton* Button) {
  if (auto* widget = widgetOf<QAbstractButton>(Button)) widget->click();
  processPending();
}

inline void clickRadio(TRadioGroup* Group, int32_t Index) {
  const QList<QRadioButton*> buttons =
      widgetOf<QWidget>(Group)->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_LT(Index, buttons.size());
  buttons[Index]->click();
  processPending();
}

// Replaces the edit's text as typing does.
inline void typeInto(TEdit* Edit, const std::string& Text) {
  QLineEdit* line = widgetOf<QLineEdit>(Edit);
  line->selectAll();
  line->insert(QString::fromStdString(Text));
  processPending();
  EXPECT_EQ(Edit->Text(), Text);
}

inline std::vector<std::string> itemsOf(TComboBox* Combo) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < Combo->Items()->Count(); ++i) items.push_back(Combo->Items()->Strings(i));
  return items;
}

// The one tab of Pages shown, which must be its current page; -2 when more
// than one is shown, -3 when the one shown is not the current page.
template <class PageControl>
int32_t shownWizardPage(PageControl& Pages) {
  int32_t shown = -1;
  for (int32_t i = 0; i < Pages.PageCount(); ++i) {
    if (!Pages.Pages(i)->TabVisible()) continue;
    if (shown >= 0) return -2;
    shown = i;
  }
  return shown == Pages.ActivePageIndex() ? shown : -3;
}

// Closes the next modal message box once it is shown, keeping its text; the
// timer returned watches until a box came.
inline QTimer* closeMessageBoxSoon(std::string* Text) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      *Text = box->text().toStdString();
      timer->stop();
      timer->deleteLater();
      box->accept();
      return;
    }
  });
  timer->start();
  return timer;
}

// Answers the next modal question box once it is shown, with its Yes button
// or its No button, keeping its text. The timer returned goes on watching
// until a box came; a test that expects none deletes it.
inline QTimer* answerQuestionSoon(bool Yes, std::string* Text) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Yes, Text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      *Text = box->text().toStdString();
      timer->stop();
      timer->deleteLater();
      if (QAbstractButton* button = box->button(Yes ? QMessageBox::Yes : QMessageBox::No)) button->click();
      else box->reject();
      return;
    }
  });
  timer->start();
  return timer;
}

// Answers the next open dialog as a user does: types File (empty: cancels)
// into its file-name box and confirms. Seen tells whether it appeared.
inline void answerOpenDialogSoon(const std::string& File, bool* Seen) {
  *Seen = false;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, File, Seen] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      auto* browser = top->findChild<QFileDialog*>();
      if (!browser || !browser->isVisible()) continue;
      *Seen = true;
      timer->stop();
      timer->deleteLater();
      if (File.empty()) {
        browser->reject();
        return;
      }
      auto* name = browser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name) name->setText(QString::fromStdString(File));
      static_cast<QDialog*>(browser)->accept();
      return;
    }
  });
  timer->start();
}

// Environment variables set for a scope and put back as they were after it.
// A test suite that starts the pack and the application object as the
// program does, and ends the pack after its last test.
class PackSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    VXPackInitialize();
    Application()->Initialize();
    Application()->SetTitle("Paginor Demo");
  }
  static void TearDownTestSuite() { VXPackFinalize(); }
};

class ScopedEnvironment {
public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : fSaved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& Name, const std::string& Value) {
    if (!fSaved.contains(Name)) {
      const char* old = std::getenv(Name.c_str());
      fSaved[Name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(Name.c_str(), Value.c_str(), 1);
  }

private:
  std::map<std::string, std::optional<std::string>> fSaved;
};

// SANE's configuration for the wizard's front end: libsane takes the folder
// named by SANE_CONFIG_DIR once per program, and reads what is in it each
// time it starts. So every test writes its configuration into the same
// folder: DllConf names the backends ("" for none), TestConf configures the
// test backend's virtual scanners.
inline void configureSane(const std::string& DllConf, const std::string& TestConf = "") {
  static const TempFolder folder("vxwizsane");
  folder.write("dll.conf", DllConf);
  folder.write("test.conf", TestConf);
  ::setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
}

inline bool fileExists(const std::string& File) {
  struct stat info {};
  return ::stat(File.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline bool qpdfAccepts(const std::string& Pdf) {
  std::string output;
  const bool ok = runProgram({"qpdf", "--check", Pdf}, &output);
  EXPECT_TRUE(ok) << output;
  return ok;
}

inline int qpdfPageCount(const std::string& Pdf) {
  std::string output;
  if (!runProgram({"qpdf", "--show-npages", Pdf}, &output)) return -1;
  return std::stoi(output);
}

// Column Column of every image row of pdfimages -list (its two header rows
// skipped), in page order.
inline std::vector<std::string> pdfImageColumn(const std::string& Pdf, size_t Column) {
  std::string output;
  EXPECT_TRUE(runProgram({"pdfimages", "-list", Pdf}, &output)) << output;
  std::vector<std::string> values;
  std::istringstream lines(output);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    if (row++ < 2) continue;
    std::istringstream fields(line);
    std::vector<std::string> columns;
    for (std::string f; fields >> f;) columns.push_back(f);
    if (columns.size() > Column) values.push_back(columns[Column]);
  }
  return values;
}

// The enc column of pdfimages -list, page by page.
inline std::vector<std::string> pdfImageEncodings(const std::string& Pdf) { return pdfImageColumn(Pdf, 8); }

// The bits per component column of pdfimages -list.
inline std::vector<int> pdfImageBits(const std::string& Pdf) {
  std::vector<int> bits;
  for (const std::string& v : pdfImageColumn(Pdf, 7)) bits.push_back(std::stoi(v));
  return bits;
}

// The K values of the fax-coded images in a document's text, sorted.
inline std::vector<int> faxK(const std::string& Text) {
  std::vector<int> values;
  const std::regex k("/K\\s+(-?\\d+)");
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), k); it != std::sregex_iterator(); ++it)
    values.push_back(std::stoi((*it)[1]));
  std::sort(values.begin(), values.end());
  return values;
}

// "W x H" of the first page, in whole points, as pdfinfo reports it.
inline std::string pdfPageSize(const std::string& Pdf) {
  std::string output;
  EXPECT_TRUE(runProgram({"pdfinfo", Pdf}, &output)) << output;
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+)"))) return {};
  return std::to_string(int(std::stod(m[1]) + 0.5)) + " x " + std::to_string(int(std::stod(m[2]) + 0.5));
}

// The pages Ghostscript renders of a PostScript file; -1 when it fails.
inline int ghostscriptPageCount(const std::string& Ps) {
  std::string output;
  if (!runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", Ps}, &output)) {
    ADD_FAILURE() << output;
    return -1;
  }
  int pages = 0;
  for (size_t at = output.find("%%BoundingBox"); at != std::string::npos; at = output.find("%%BoundingBox", at + 1))
    ++pages;
  return pages;
}

}  // namespace varnexa::testing
