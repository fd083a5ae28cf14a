// Modal prompts over Qt's own (not the desktop's native) dialogs, so they
// behave the same under every platform plugin, the offscreen one included.

#include "platform/widgets/prompts_p.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa::detail {

namespace {

QColor qColorOf(int32_t Color) {
  // After ColorToRGB the lowest byte is red, the next green and the third blue, so 0x0000FF is
  // pure red.
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(Color));
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// Packs the channels in the order qColorOf reads them and drops alpha: red 255, green 128, blue 0
// gives 0x0080FF.
int32_t tColorOf(const QColor& Color) {
  return static_cast<int32_t>(uint32_t(Color.red()) | (uint32_t(Color.green()) << 8) |
                              (uint32_t(Color.blue()) << 16));
}

// The monitor the pack's windows are placed on: the active window's, else
// the primary one.
QRect placementMonitor() {
  QScreen* screen = nullptr;
  if (QWidget* active = QApplication::activeWindow()) screen = active->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // geometry() is the whole screen, including what panels cover. An empty rectangle means there is
  // no screen, and placeWithinMonitor then applies no limits.
  return screen ? screen->geometry() : QRect();
}

// Moves the window's outer rectangle to (X, Y), pulled back so that it does
// not pass the monitor's right or bottom edge; the left and top edges are not
// checked, so a window larger than the monitor ends at a negative position.
void placeWithinMonitor(QWidget* Window, int32_t X, int32_t Y) {
  const QRect monitor = placementMonitor();
  const QRect frame = Window->frameGeometry();
  // 64-bit, so that a position near the int32_t limits plus the frame's size cannot overflow.
  int64_t x = X, y = Y;
  if (!monitor.isEmpty()) {
    // One past the last pixel, which QRect::right() is not. On a monitor from 0 to 1920, a frame
    // 400 wide asked for at 1700 would end at 2100 and so moves to 1520.
    const int64_t right = int64_t{monitor.left()} + monitor.width();
    const int64_t bottom = int64_t{monitor.top()} + monitor.height();
    if (x + frame.width() > right) x = right - frame.width();
    if (y + frame.height() > bottom) y = bottom - frame.height();
  }
  Window->move(int(x), int(y));
}

// Places the dialog when its window is shown.
class PlaceOnShow : public QObject {
public:
  // The window becomes the parent and deletes this object, which is why callers create it with new
  // and keep no pointer.
  PlaceOnShow(QWidget* Window, int32_t X, int32_t Y) : QObject(Window), fX(X), fY(Y) {
    Window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The position is worked out at Show and not before exec(), because by then the dialog has
    // settled its size and the limits can be checked against it.
    if (Event->type() == QEvent::Show && Watched->isWidgetType())
      placeWithinMonitor(static_cast<QWidget*>(Watched), fX, fY);
    // The event goes on to the dialog, which still has to handle its own showing.
    return false;
  }

private:
  int32_t fX, fY;
};

// The "|"-separated filter as Qt's name filters, one per entry: the
// description followed by its patterns in parentheses, where Qt reads them.
QStringList nameFiltersOf(const std::string& Filter) {
  // "Text|*.txt; *.log|All|*" becomes "Text (*.txt *.log)" and "All (*)". An empty filter splits
  // into a single empty part and gives no entries.
  const QStringList parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs; a last description without patterns is left out.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace

bool promptForFont(TFont& Font, bool Place, int32_t X, int32_t Y) {
  ensureGuiApplication();
  QFont start(QString::fromStdString(Font.Name()));
  // QFont takes only positive point sizes, so otherwise its default size stays.
  if (Font.Size() > 0) start.setPointSize(Font.Size());
  const TFontStyles style = Font.Style();
  start.setBold(style.Contains(fsBold));
  start.setItalic(style.Contains(fsItalic));
  start.setUnderline(style.Contains(fsUnderline));
  start.setStrikeOut(style.Contains(fsStrikeOut));
  QFontDialog dialog(start, QApplication::activeWindow());
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (Place) new PlaceOnShow(&dialog, X, Y);
  // Font is written only after this point, so a cancelled dialog leaves it as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  const QFont chosen = dialog.selectedFont();
  Font.SetName(chosen.family().toStdString());
  // pointSize() is -1 for a font measured in pixels; the old size is kept then.
  if (chosen.pointSize() > 0) Font.SetSize(chosen.pointSize());
  // Built from an empty set, so that a style switched off in the dialog also goes from Font.
  TFontStyles chosenStyle;
  if (chosen.bold()) chosenStyle.Include(fsBold);
  if (chosen.italic()) chosenStyle.Include(fsItalic);
  if (chosen.underline()) chosenStyle.Include(fsUnderline);
  if (chosen.strikeOut()) chosenStyle.Include(fsStrikeOut);
  Font.SetStyle(chosenStyle);
  return true;
}

bool promptForFiles(const FileDialogRequest& Request, std::vector<std::string>& Files, int32_t& FilterIndex) {
  ensureGuiApplication();
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Request.Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option turns the question off, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (Request.ShowHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (!Request.Title.empty()) dialog.setWindowTitle(QString::fromStdString(Request.Title));
  if (!Request.InitialDir.empty()) dialog.setDirectory(QString::fromStdString(Request.InitialDir));
  const QStringList filters = nameFiltersOf(Request.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1. A value out of range leaves the dialog's own choice of filter.
    if (Request.FilterIndex >= 1 && Request.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[Request.FilterIndex - 1]);
  }
  // Comes after setDirectory, so that a bare file name is taken within that directory.
  if (!Request.FileName.empty()) dialog.selectFile(QString::fromStdString(Request.FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Files is replaced only once the dialog is confirmed; until then the caller's list stays.
  Files.clear();
  for (const QString& file : dialog.selectedFiles()) Files.push_back(file.toStdString());
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  // Back to counting from 1: the second filter is found at 1 and reported as 2. With no filters
  // nothing is found, and the request's own index is handed back.
  FilterIndex = chosen >= 0 ? int32_t(chosen + 1) : Request.FilterIndex;
  return !Files.empty();
}

bool promptForColor(int32_t& Color, std::array<int32_t, 16>& CustomColors, bool Place, int32_t X, int32_t Y) {
  ensureGuiApplication();
  // Qt keeps one set of custom colours for the whole application, so the caller's sixteen are
  // loaded before each run.
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qColorOf(CustomColors[size_t(i)]));
  QColorDialog dialog(qColorOf(Color), QApplication::activeWindow());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (Place) new PlaceOnShow(&dialog, X, Y);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  // Read back even when the dialog was cancelled: custom colours edited there are kept, while
  // Color changes only on confirmation.
  for (int i = 0; i < 16; ++i) CustomColors[size_t(i)] = tColorOf(QColorDialog::customColor(i));
  if (confirmed) Color = tColorOf(dialog.selectedColor());
  return confirmed;
}

void messageBox(const std::string& Text, const std::string& Caption, bool Error) {
  QMessageBox box(Error ? QMessageBox::Critical : QMessageBox::Information,
                  Caption.empty() ? QGuiApplication::applicationDisplayName() : QString::fromStdString(Caption),
                  QString::fromStdString(Text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool confirmBox(const std::string& Text, const std::string& Caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(Caption), QString::fromStdString(Text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  // No is the default button and also what Escape or closing the box answers, so only a deliberate
  // Yes returns true.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// Value supplies the starting text and receives the result. Cancelling leaves it alone, while
// confirming an empty field answers true with an empty Value.
bool inputBox(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  ensureGuiApplication();
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(Caption));
  dialog.setLabelText(QString::fromStdString(Prompt));
  dialog.setTextValue(QString::fromStdString(Value));
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.textValue().toStdString();
  return true;
}

}  // namespace varnexa::detail
