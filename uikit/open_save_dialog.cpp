// The open and save dialogs: a form holding the toolkit's non-native file
// browser (embedded as a widget) and the preview panel to its right.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "bitmap/bitmap.h"
#include "foundation/dialog_filters.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/file_prompts.h"
#include "io/file_type_filters.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "io/varnexa_io.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/vxopensavedlg.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The panel's width and the preview's rectangle at 96 dots per inch; the
// taller and larger preview sizes add to them.
constexpr int kPanelWidth = 250;
constexpr int kPreviewWidth = 233;
constexpr int kPreviewHeight = 217;
// Both sizes other than the default add this height; kLargeExtra widens vxspLarge alone.
constexpr int kTallExtra = 120;
constexpr int kLargeExtra = 160;
constexpr int kPicLabelWidth = 227;
constexpr int kPicLabelHeight = 23;
// The picture panel's height below the preview: the progress bar and the
// three picture labels.
constexpr int kPictureExtra = 20 + 3 * kPicLabelHeight + 4;
constexpr int kInfoHeight = 44;

QString dialogQText(const std::string& Text) { return QString::fromStdString(Text); }

// The "|"-separated filter as the browser's name filters, one per entry.
QStringList nameFiltersOf(const std::string& Filter) {
  // Descriptions and pattern lists alternate, so the loop goes in steps of two and drops a last
  // part without a partner. "Bitmaps|*.bmp; *.dib" becomes "Bitmaps (*.bmp *.dib)". The order is
  // kept, so entry n of the list is filter index n + 1.
  const QStringList parts = dialogQText(Filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

// Bytes as the panel shows them.
std::string sizeText(int64_t Bytes) {
  // Kilobytes are cut to whole numbers and megabytes shown with one decimal: 1536 bytes give "1
  // KB", 1572864 give "1.5 MB".
  char text[64];
  if (Bytes < 1024)
    std::snprintf(text, sizeof text, "%" PRId64 " bytes", Bytes);
  else if (Bytes < int64_t{1024} * 1024)
    std::snprintf(text, sizeof text, "%" PRId64 " KB", Bytes / 1024);
  else
    std::snprintf(text, sizeof text, "%.1f MB", double(Bytes) / (1024.0 * 1024.0));
  return text;
}

// Frames of a multi-frame file get a thumbnail while they are few enough
// to load at once; later frames are listed by number only.
constexpr int32_t kThumbnailFrames = 64;
constexpr int kThumbnailSize = 64;

// Frame Index of FileName as a thumbnail; a null icon when it cannot be
// read.
QIcon frameThumbnail(const std::string& FileName, int32_t Index) {
  try {
    // A front end of its own does the loading, so the image and parameters of the dialog's preview
    // stay untouched. The frame has to be set before the load.
    TVarnexaIO io(nullptr);
    io.Params()->SetImageIndex(Index);
    if (!io.LoadFromFile(FileName) || io.Aborting()) return QIcon();
    TVXBitmap* frame = io.VXBitmap();
    if (frame == nullptr || frame->Width() < 1 || frame->Height() < 1) return QIcon();
    // The copy loop below reads three bytes per pixel, so a frame in another format is converted
    // first, and one that cannot be converted gets no icon.
    if (frame->PixelFormat() != vx24RGB && !frame->SetPixelFormat(vx24RGB)) return QIcon();
    const int width = frame->Width(), height = frame->Height();
    QImage image(width, height, QImage::Format_RGB888);
    // Both sides are addressed row by row, because QImage pads its rows to a multiple of four
    // bytes and the pixels do not form one unbroken block.
    for (int y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint8_t*>(frame->GetScanLine(y));
      uchar* out = image.scanLine(y);
      for (int x = 0; x < width; ++x) {
        // Stored blue, green, red.
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
    // The proportions are kept inside the square: a frame of 640 x 480 becomes 64 x 48. Smaller
    // frames are enlarged.
    return QIcon(QPixmap::fromImage(
        image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } catch (const std::exception&) {
    return QIcon();
  }
}

// The browser embedded in the form: accepting or rejecting it reports to
// the form instead of hiding it, so that a refused name keeps it open.
class EmbeddedFileDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;
  std::function<void(int)> finished;

protected:
  // The base class is not called, since its done() would hide the browser. Whether the window
  // closes is decided by the function runOwn() sets.
  void done(int Result) override {
    if (finished) finished(Result);
  }
};

}  // namespace

// The dialog's window while Execute runs.
// The toolkit's widgets among them belong to the form (the buttons and the
// zoom list) or to the picture panel's window (the frames view and the
// progress bar), and go with those windows.
struct TOpenVarnexaDialog::Panel {
  // The form is the one thing owned here. The plain pointers below lead to widgets with Qt
  // parents, which delete them.
  std::unique_ptr<TForm> form;
  EmbeddedFileDialog* browser = nullptr;
  // Stays null unless the combo box style is asked for and the browser's edit box was found in its
  // grid.
  QComboBox* nameCombo = nullptr;
  QPushButton* advancedButton = nullptr;
  QComboBox* zoomCombo = nullptr;
  QPushButton* previewButton = nullptr;
  QPushButton* playButton = nullptr;
  QListWidget* framesView = nullptr;
  QProgressBar* progressBar = nullptr;
  // In the order of the dialog's filter string; fFilterIndex is the position in this list plus
  // one.
  QStringList filters;
};

// ---- TVXCommonDialog ----------------------------------------------------------------------------

TVXCommonDialog::TVXCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
TVXCommonDialog::~TVXCommonDialog() = default;

// ---- TOpenVarnexaDialog ---------------------------------------------------------------------------

TOpenVarnexaDialog::TOpenVarnexaDialog(TComponent* AOwner)
    : TVXCommonDialog(AOwner), fHistoryList(std::make_unique<TStringList>()) {
  // Made without a parent and owned by the dialog, since these controls are lent to a new form at
  // each run and taken back afterwards.
  auto makePanel = [](const char* Name) {
    auto panel = std::make_unique<TPanel>(nullptr);
    panel->SetName(Name);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    return panel;
  };
  auto makeLabel = [](TPanel* Parent, const char* Name) {
    auto label = std::make_unique<TLabel>(nullptr);
    label->SetName(Name);
    label->SetAutoSize(false);
    label->SetCaption("");
    label->SetParent(Parent);
    return label;
  };
  fInfoPanel = makePanel("InfoPanel");
  fInfoLabels[0] = makeLabel(fInfoPanel.get(), "InfoLabel1");
  fInfoLabels[1] = makeLabel(fInfoPanel.get(), "InfoLabel2");
  fPreviewCheck = std::make_unique<TCheckBox>(nullptr);
  fPreviewCheck->SetName("PreviewCheck");
  // Set before the handler is attached, so no click can reach previewSwitched() while fPreview
  // does not exist yet.
  fPreviewCheck->SetChecked(true);
  fPreviewCheck->OnClick = [this](TObject*) { previewSwitched(); };
  fPicturePanel = makePanel("PicturePanel");
  fPicLabels[0] = makeLabel(fPicturePanel.get(), "PicLabel1");
  fPicLabels[1] = makeLabel(fPicturePanel.get(), "PicLabel2");
  fPicLabels[2] = makeLabel(fPicturePanel.get(), "PicLabel3");
  fPreview = std::make_unique<TVarnexaView>(nullptr);
  fPreview->SetBackgroundStyle(vxbsChessboard);
  fPreview->SetZoomFilter(VXGetGlobalSettings()->DefaultPreviewsZoomFilter);
  fPreview->SetParent(fPicturePanel.get());
  // Has to come after all the controls are made, as it places every one of them.
  layoutPanel(0, 0);
  // While this constructor runs, the call ends in this class's DefaultFilter(). The save dialog's
  // constructor therefore calls refilter() again to get its own list.
  refilter();
}

TOpenVarnexaDialog::~TOpenVarnexaDialog() {
  // The window goes first, then the handler that captures this, then the labels and the view, and
  // only after them the panels that are their parents.
  fPanel.reset();
  fPreviewCheck->OnClick = nullptr;
  fPreview.reset();
  for (auto& label : fPicLabels) label.reset();
  for (auto& label : fInfoLabels) label.reset();
  fPicturePanel.reset();
  fInfoPanel.reset();
  fPreviewCheck.reset();
}

void TOpenVarnexaDialog::SetHistoryList(TStrings* Value) {
  // Given its own list, the method would otherwise clear the strings it is about to copy. The
  // strings are copied into the dialog's list; null just empties it.
  if (Value == fHistoryList.get()) return;
  fHistoryList->Clear();
  if (Value != nullptr) fHistoryList->AddStrings(Value);
}

// The panel's own controls at the preview size in use, the panel's column
// starting at Left, Top on the dialog's window (as laid out left to right;
// mirrored on a window laid out right to left).
void TOpenVarnexaDialog::layoutPanel(int32_t Left, int32_t Top) {
  using detail::placeControl;
  // For vxspLarge the preview becomes 233 + 160 = 393 wide and 217 + 120 = 337 high. runOwn()
  // repeats these sums for the toolkit's widgets, so both places have to change together.
  const int extraH = fPreviewSize != vxspDefault ? kTallExtra : 0;
  const int extraW = fPreviewSize == vxspLarge ? kLargeExtra : 0;
  const int pw = kPreviewWidth + extraW, ph = kPreviewHeight + extraH;
  placeControl(fPreviewCheck.get(), Left + 8, Top + 8, 120, 22);
  // Below the preview come 20 for the progress bar, three labels of 23 and 4 to spare: 217 + 93 =
  // 310 at the default size. The info panel thus starts 344 below Top.
  placeControl(fPicturePanel.get(), Left, Top + 34, kPanelWidth + extraW, ph + kPictureExtra);
  placeControl(fPreview.get(), 8, 0, pw, ph);
  for (int i = 0; i < 3; ++i)
    placeControl(fPicLabels[i].get(), 8, ph + 20 + kPicLabelHeight * i, kPicLabelWidth + extraW, kPicLabelHeight);
  placeControl(fInfoPanel.get(), Left, Top + 34 + ph + kPictureExtra, kPanelWidth + extraW, kInfoHeight);
  placeControl(fInfoLabels[0].get(), 8, 2, kPicLabelWidth + extraW, 20);
  placeControl(fInfoLabels[1].get(), 8, 22, kPicLabelWidth + extraW, 20);
}

void TOpenVarnexaDialog::refilter() {
  // With fAutoSetFilter off, the filter the application has set is left alone. The setters that
  // influence the default list call this to keep fFilter up to date.
  if (fAutoSetFilter) fFilter = DefaultFilter();
}

std::string TOpenVarnexaDialog::DefaultFilter() {
  return VXBuildDialogFilter(false, fShowFormats, fAutoSetFilterFileType, fExtendedFilters, 0);
}

void TOpenVarnexaDialog::SetAutoSetFilterFileType(int32_t Value) {
  fAutoSetFilterFileType = Value;
  refilter();
}

void TOpenVarnexaDialog::SetShowFormats(TVXShowFormats Value) {
  fShowFormats = Value;
  refilter();
}

void TOpenVarnexaDialog::SetExtendedFilters(const std::string& Value) {
  fExtendedFilters = Value;
  refilter();
}

void TOpenVarnexaDialog::SetAlwaysAnimate(bool Value) noexcept {
  fAlwaysAnimate = Value;
  // Works one way: switching animation on also switches the frame list on, while switching it off
  // leaves that as it is.
  if (Value) fShowAllFrames = true;
}

void TOpenVarnexaDialog::SetPreviewBorderStyle(TVXDBorderStyle Value) {
  fPreviewBorderStyle = Value;
  // Indexed by the value of the border style, so the order has to match the enumeration. A value
  // beyond vxpsSoftShadow takes the first entry.
  static constexpr TVXBackgroundStyle styles[] = {vxbsChessboard, vxbsCropped, vxbsCropShadow, vxbsSoftShadow};
  fPreview->SetBackgroundStyle(styles[Value <= vxpsSoftShadow ? Value : 0]);
}

void TOpenVarnexaDialog::SetPreviewSize(TVXPreviewSize Value) {
  fPreviewSize = Value;
  // With the window open its resize handler lays out everything, the toolkit's widgets included.
  // Otherwise just the panel's own controls are placed again, where they were: the 34 that
  // layoutPanel() added to the top is taken off first.
  if (fPanel && fPanel->form && fPanel->form->OnResize) fPanel->form->OnResize(fPanel->form.get());
  else layoutPanel(fPicturePanel->Left(), fPicturePanel->Top() - 34);
}

TResampleFilter TOpenVarnexaDialog::ZoomFilter() const { return fPreview->ZoomFilter(); }
void TOpenVarnexaDialog::SetZoomFilter(TResampleFilter Value) { fPreview->SetZoomFilter(Value); }

std::string TOpenVarnexaDialog::PictureInfo() const { return fPictureInfo; }
std::string TOpenVarnexaDialog::FileInfo() const { return fFileInfo; }
int32_t TOpenVarnexaDialog::ListedFrames() const { return fFrameCount > 1 ? fFrameCount : 0; }

bool TOpenVarnexaDialog::Execute() {
  // The plain prompts serve when the modern dialog is chosen or the extended one is not wanted;
  // otherwise the form with the embedded browser and the panel is run.
  if (fModernDialog || !ExtendedDialog()) return runPlain();
  return runOwn();
}

bool TOpenVarnexaDialog::runPlain() {
  refilter();
  // The chosen name arrives in a local and reaches fFileName and fFiles only after a confirmation.
  std::string result;
  bool confirmed;
  if (IsSaveDialog()) {
    confirmed = VXPromptToSave(fFilter, fTitle, fInitialDir, fFileName, fFilterIndex, fFilterDefault, fOptions,
                               result);
  } else {
    TStringList files;
    confirmed = VXPromptToOpen(fFilter, fTitle, fInitialDir, fFileName, fFilterIndex, fFilterDefault, fOptions,
                               &files, result);
    if (confirmed) {
      fFiles.clear();
      for (int32_t i = 0; i < files.Count(); ++i) fFiles.push_back(files.Strings(i));
    }
  }
  if (!confirmed) return false;
  fFileName = result;
  // Saving yields one name, so the list of files is made to hold just that one.
  if (IsSaveDialog()) fFiles = {result};
  return true;
}

bool TOpenVarnexaDialog::runOwn() {
  refilter();
  fPanel = std::make_unique<Panel>();
  // The handlers below capture this reference. It stays valid because fPanel owns the object until
  // the end of the run, and the connections go with the browser inside it.
  Panel& p = *fPanel;
  p.form = std::make_unique<TForm>(nullptr);
  TForm& form = *p.form;
  form.SetName(IsSaveDialog() ? "SaveVarnexaDialog" : "OpenVarnexaDialog");
  form.SetPosition(poScreenCenter);
  form.SetCaption(!fTitle.empty() ? fTitle : VXGetMsgWord(IsSaveDialog() ? VXMSG_SAVE : VXMsg_OpenFile));
  // The language's direction, for the browser (the toolkit mirrors it) and
  // the panel, which the dialog keeps from one run to the next.
  const TBiDiMode direction = detail::languageBiDiMode();
  form.SetBiDiMode(direction);
  for (TControl* control : std::initializer_list<TControl*>{fPreviewCheck.get(), fPicturePanel.get(), fInfoPanel.get()})
    detail::setBiDiModeWithin(control, direction);
  fForm = &form;
  auto* host = static_cast<QWidget*>(detail::controlWidget(&form));

  // The browser.
  p.browser = new EmbeddedFileDialog(host);
  QFileDialog& browser = *p.browser;
  browser.setObjectName(QStringLiteral("FileBrowser"));
  // Without the dialog window flag the browser is an ordinary child of the form instead of a
  // window of its own.
  browser.setWindowFlags(Qt::Widget);
  // A native dialog could not be embedded, nor would it have the child widgets that are looked up
  // further down.
  browser.setOption(QFileDialog::DontUseNativeDialog);
  browser.setSizeGripEnabled(false);
  if (IsSaveDialog()) {
    browser.setAcceptMode(QFileDialog::AcceptSave);
    browser.setFileMode(QFileDialog::AnyFile);
    // The browser asks about overwriting by itself unless told not to, so the option is passed on
    // inverted.
    browser.setOption(QFileDialog::DontConfirmOverwrite, !fOptions.Contains(ofOverwritePrompt));
  } else {
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    browser.setFileMode(fOptions.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
  }
  if (fOptions.Contains(ofForceShowHidden)) browser.setFilter(browser.filter() | QDir::Hidden);
  if (FileView() == vxdvDetails) browser.setViewMode(QFileDialog::Detail);
  else if (FileView() != vxdvDefault) browser.setViewMode(QFileDialog::List);
  // The drop-down name box: the browser's own edit box goes into a combo box
  // of the history entries, so the browser goes on reading and completing
  // the name in it.
  auto* nameEdit = browser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (fFileEditStyle == fsComboBox && nameEdit != nullptr) {
    auto* grid = qobject_cast<QGridLayout*>(browser.layout());
    const int at = grid != nullptr ? grid->indexOf(nameEdit) : -1;
    if (at >= 0) {
      int row = 0, column = 0, rows = 1, columns = 1;
      // The cell is noted before the edit box is removed, since the combo box has to go into the
      // same rows and columns.
      grid->getItemPosition(at, &row, &column, &rows, &columns);
      grid->removeWidget(nameEdit);
      p.nameCombo = new QComboBox(&browser);
      p.nameCombo->setObjectName(QStringLiteral("FileNameCombo"));
      p.nameCombo->setEditable(true);
      p.nameCombo->setInsertPolicy(QComboBox::NoInsert);
      p.nameCombo->setSizePolicy(nameEdit->sizePolicy());
      // Filling the list must not reach the browser as typing: it would
      // select the first entry's file and keep it selected.
      const QSignalBlocker quiet(nameEdit);
      p.nameCombo->setLineEdit(nameEdit);
      for (int32_t i = 0; i < fHistoryList->Count(); ++i) p.nameCombo->addItem(dialogQText(fHistoryList->Strings(i)));
      // Adding to an empty combo box makes its first entry current, so the selection and the text
      // are cleared again to start with no name.
      p.nameCombo->setCurrentIndex(-1);
      nameEdit->clear();
      grid->addWidget(p.nameCombo, row, column, rows, columns);
    }
  }
  std::string startDir = fInitialDir;
  // An explicit initial folder has precedence over the one in the file name. "/pics/a.bmp" gives
  // "/pics"; a bare name gives nothing, and the browser keeps its own folder.
  if (startDir.empty() && !fFileName.empty()) startDir = std::filesystem::path(fFileName).parent_path().string();
  if (!startDir.empty()) browser.setDirectory(dialogQText(startDir));
  p.filters = nameFiltersOf(fFilter);
  int32_t startIndex = fFilterIndex;
  if (fFilterDefault >= 0) startIndex = VXFilterIndexOfFileType(fFilter, fFilterDefault, IsSaveDialog());
  // Filter indices count from 1. One out of range, such as 7 with five entries, falls back to the
  // first.
  if (startIndex < 1 || startIndex > p.filters.size()) startIndex = 1;
  fFilterIndex = startIndex;
  auto applyDefaultExt = [this, &p]() {
    std::string ext;
    VXFilterExtension(fFilter, fFilterIndex, ext);
    // An entry for all files names no usable extension, so the dialog's default takes its place.
    // The suffix is passed without its dot: ".bmp" becomes "bmp".
    if (ext.empty() || ext == ".*") ext = fDefaultExt;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    p.browser->setDefaultSuffix(dialogQText(ext));
  };
  if (!p.filters.isEmpty()) {
    browser.setNameFilters(p.filters);
    // Done before the signals are connected, so choosing the starting entry does not raise
    // OnTypeChange.
    browser.selectNameFilter(p.filters[startIndex - 1]);
  }
  if (IsSaveDialog()) applyDefaultExt();
  else if (!fDefaultExt.empty()) browser.setDefaultSuffix(dialogQText(fDefaultExt));
  // The folder has been dealt with above, so the name alone is selected.
  if (!fFileName.empty()) browser.selectFile(dialogQText(std::filesystem::path(fFileName).filename().string()));

  // The panel: its own controls go onto the form, the toolkit's beside them.
  const bool withPanel = ShowsPreview() || ShowsAdvanced();
  fPreviewCheck->SetCaption(VXGetMsgWord(VXMSG_PREVIEW));
  fPreviewCheck->SetVisible(withPanel && ShowsPreview());
  fPicturePanel->SetVisible(withPanel && ShowsPreview());
  fInfoPanel->SetVisible(withPanel);
  fPreviewCheck->SetParent(&form);
  fPicturePanel->SetParent(&form);
  fInfoPanel->SetParent(&form);
  fPreview->SetVisible(ShowsPreview() && fPreviewCheck->Checked());
  fPreview->Blank();
  // The frames view has not been made yet, so at this point the call just empties the texts and
  // labels left from the last run.
  clearInfo();
  auto* pictureHost = static_cast<QWidget*>(detail::controlWidget(fPicturePanel.get()));
  p.zoomCombo = new QComboBox(host);
  p.zoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
  // The item's data is the zoom in percent, and 0 stands for fitting the image; the activated
  // handler below tells the two apart by it.
  p.zoomCombo->addItem(dialogQText(VXGetMsgWord(VXMSG_FIT)), 0);
  for (int zoom : {25, 50, 75, 100, 125, 150, 175, 200, 300, 400})
    p.zoomCombo->addItem(QString::number(zoom) + QLatin1Char('%'), zoom);
  p.zoomCombo->setVisible(withPanel && ShowsPreview());
  p.previewButton = new QPushButton(QStringLiteral("[ ]"), host);
  p.previewButton->setObjectName(QStringLiteral("PreviewButton"));
  p.previewButton->setToolTip(dialogQText(VXGetMsgWord(VXMSG_PREVIEW)));
  p.previewButton->setVisible(withPanel && ShowsPreview());
  p.playButton = new QPushButton(QStringLiteral(">"), host);
  p.playButton->setObjectName(QStringLiteral("PlayButton"));
  p.playButton->setToolTip(dialogQText(VXGetMsgWord(VXMSG_ANIMATE)));
  p.playButton->setEnabled(false);
  p.playButton->setVisible(withPanel && ShowsPreview());
  p.advancedButton = new QPushButton(dialogQText(VXGetMsgWord(VXMSG_ADVANCED) + "..."), host);
  p.advancedButton->setObjectName(QStringLiteral("AdvancedButton"));
  p.advancedButton->setVisible(withPanel && ShowsAdvanced());
  p.framesView = new QListWidget(pictureHost);
  p.framesView->setObjectName(QStringLiteral("FramesView"));
  p.framesView->setViewMode(QListView::IconMode);
  p.framesView->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  p.framesView->setResizeMode(QListView::Adjust);
  p.framesView->setVisible(false);
  p.progressBar = new QProgressBar(pictureHost);
  p.progressBar->setObjectName(QStringLiteral("ProgressBar"));
  p.progressBar->setVisible(false);

  // Layout: the browser on the left, the panel on the right; mirrored right
  // to left.
  form.OnResize = [this, &p, withPanel](TObject*) {
    const int extraH = fPreviewSize != vxspDefault ? kTallExtra : 0;
    const int extraW = fPreviewSize == vxspLarge ? kLargeExtra : 0;
    const int panelW = withPanel ? kPanelWidth + extraW : 0;
    const int w = p.form->ClientWidth(), h = p.form->ClientHeight();
    const bool mirrored = p.form->UseRightToLeftAlignment();
    auto place = [mirrored](QWidget* Widget, int ContainerWidth, int Left, int Top, int Width, int Height) {
      Widget->setGeometry(detail::mirroredLeft(mirrored, ContainerWidth, Left, Width), Top, Width, Height);
    };
    // With a form 870 wide and a panel of 250, the browser gets 620 and the panel starts there.
    // The browser never becomes narrower than 100.
    place(p.browser, w, 0, 0, std::max(100, w - panelW), h);
    if (!withPanel) return;
    const int x = w - panelW;
    const int pw = kPreviewWidth + extraW, ph = kPreviewHeight + extraH;
    layoutPanel(x, 0);
    place(p.zoomCombo, w, x + 132, 8, 70, 22);
    place(p.previewButton, w, x + 206, 8, 22, 22);
    place(p.playButton, w, x + 230, 8, 18, 22);
    // The frames view and the progress bar are children of the picture panel, so they are mirrored
    // within its width and not within the form's.
    const int pictureW = fPicturePanel->ClientWidth();
    place(p.framesView, pictureW, 8, 0, pw, ph);
    place(p.progressBar, pictureW, 8, ph + 2, pw, 12);
    // Just below the info panel; at the default size that is 34 + 217 + 93 + 44 + 4 = 392 from the
    // top.
    place(p.advancedButton, w, x + 8, 34 + ph + kPictureExtra + kInfoHeight + 4, 120, 26);
  };
  form.SetClientSize(620 + (withPanel ? kPanelWidth : 0) + (fPreviewSize == vxspLarge ? kLargeExtra : 0),
                     460 + (fPreviewSize != vxspDefault ? kTallExtra : 0));
  // Called directly, so that the first layout does not depend on whether setting the size has
  // raised the event.
  form.OnResize(&form);

  // Notifications of the browser.
  // A typed name counts from the folder shown; a list of quoted names
  // previews nothing.
  auto previewTyped = [this, &p](const QString& Text) {
    const QString typed = Text.trimmed();
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('"'))) return;
    // Cleaning resolves the dots in a relative name: "../a.bmp" typed in "/pics" previews
    // "/a.bmp".
    PreviewFile(QDir::cleanPath(p.browser->directory().absoluteFilePath(typed)).toStdString());
  };
  // The browser serves as the context of these connections, so they end with it. Picking a file
  // may also change the name box and report the file twice; PreviewFile() skips a name it has just
  // handled.
  QObject::connect(p.browser, &QFileDialog::currentChanged, p.browser,
                   [this](const QString& Path) { PreviewFile(Path.toStdString()); });
  if (nameEdit != nullptr)
    QObject::connect(nameEdit, &QLineEdit::textChanged, p.browser, [previewTyped](const QString& Text) { previewTyped(Text); });
  QObject::connect(p.browser, &QFileDialog::directoryEntered, p.browser, [this](const QString&) {
    if (OnFolderChange) OnFolderChange(this);
  });
  QObject::connect(p.browser, &QFileDialog::filterSelected, p.browser, [this, &p, applyDefaultExt](const QString& F) {
    const qsizetype index = p.filters.indexOf(F);
    // An unknown entry, or the one already in use, is ignored, so OnTypeChange runs only for a
    // real change.
    if (index < 0 || int32_t(index + 1) == fFilterIndex) return;
    fFilterIndex = int32_t(index + 1);
    if (IsSaveDialog()) applyDefaultExt();
    if (OnTypeChange) OnTypeChange(this);
  });
  QObject::connect(p.zoomCombo, &QComboBox::activated, p.browser, [this, &p](int Index) {
    const int zoom = p.zoomCombo->itemData(Index).toInt();
    if (zoom == 0) fPreview->Fit(false);
    else fPreview->SetZoom(zoom);
  });
  QObject::connect(p.framesView, &QListWidget::currentRowChanged, p.browser, [this](int Row) {
    // Emptying the list reports row -1, which must not become a frame index.
    if (Row >= 0) fSelectedFrame = Row;
  });
  QObject::connect(p.advancedButton, &QPushButton::clicked, p.browser, [this]() { AdvancedClick(); });
  QObject::connect(p.playButton, &QPushButton::clicked, p.browser, [this, &p]() {
    const bool play = !fPreview->Playing();
    fPreview->SetPlaying(play);
    // The list covers the same rectangle as the preview, so it has to be hidden while the
    // animation plays and comes back when it stops.
    p.framesView->setVisible(!play && fShowAllFrames && fFrameCount > 1);
  });
  QObject::connect(p.previewButton, &QPushButton::clicked, p.browser, [this]() { showFullPreview(); });
  p.browser->finished = [this, &p, &form](int Result) {
    if (Result != QDialog::Accepted) {
      form.SetModalResult(mrCancel);
      return;
    }
    const QStringList chosen = p.browser->selectedFiles();
    // Without a chosen file no modal result is set, and the window stays open.
    if (chosen.isEmpty()) return;
    const qsizetype index = p.filters.indexOf(p.browser->selectedNameFilter());
    // Taken once more from the browser, because acceptChosen() derives a missing extension from
    // this index.
    if (index >= 0) fFilterIndex = int32_t(index + 1);
    std::vector<std::string> names;
    for (const QString& name : chosen) names.push_back(name.toStdString());
    // When acceptChosen() refuses, the modal result stays unset and the user can choose again.
    if (acceptChosen(names)) form.SetModalResult(mrOk);
  };

  fSelectedFrame = 0;
  fSelected.clear();
  // Forgetting the last previewed name lets the same file be loaded again in this run, as the
  // preview was blanked above.
  fPreviewed.clear();
  // The panel's controls leave the window before it goes, so that they
  // outlive it with the dialog.
  auto releasePanel = [this, &p]() {
    fPreview->SetPlaying(false);
    fPreview->Blank();
    // These go with the picture panel's window.
    p.framesView = nullptr;
    p.progressBar = nullptr;
    fPreviewCheck->SetParent(nullptr);
    fPicturePanel->SetParent(nullptr);
    fInfoPanel->SetParent(nullptr);
    fForm = nullptr;
  };
  // The handlers run when the window is fully built but not yet shown, so controls they add meet a
  // finished layout.
  if (OnCreateCustomControls) OnCreateCustomControls(this);
  if (OnShow) OnShow(this);
  TModalResult result = mrCancel;
  try {
    result = form.ShowModal();
  } catch (...) {
    // The same release as on the normal path. Without it the form would be destroyed while the
    // dialog's own controls were still on it.
    releasePanel();
    fPanel.reset();
    throw;
  }
  releasePanel();
  clearInfo();
  if (OnClose) OnClose(this);
  if (OnDestroyCustomControls) OnDestroyCustomControls(this);
  fPanel.reset();
  return result == mrOk;
}

bool TOpenVarnexaDialog::acceptChosen(const std::vector<std::string>& Chosen) {
  // Chosen must not be empty, since front() is taken below; runOwn() returns before the call when
  // nothing was chosen.
  fFiles = Chosen;
  // A saved name without an extension takes the one of the entry in use.
  if (IsSaveDialog()) {
    std::string ext;
    VXFilterExtension(fFilter, fFilterIndex, ext);
    // Brought to the form with a leading dot, so "bmp" and ".bmp" as default give the same result;
    // with neither source the extension stays empty.
    if (ext.empty() || ext == ".*") ext = fDefaultExt.empty() || fDefaultExt[0] == '.' ? fDefaultExt : "." + fDefaultExt;
    // "photo" with ".jpg" becomes "photo.jpg", while "photo.v2" already counts as having an
    // extension and is kept.
    for (std::string& name : fFiles)
      if (!ext.empty() && std::filesystem::path(name).extension().empty()) name += ext;
  }
  fFileName = fFiles.front();
  bool canClose = true;
  // The handler sees the new name and files already in place. They remain so when it refuses,
  // though the window then stays open.
  if (OnCanClose) OnCanClose(this, canClose);
  return canClose;
}

void TOpenVarnexaDialog::clearInfo() {
  fPictureInfo.clear();
  fFileInfo.clear();
  fFrameCount = 0;
  for (auto& label : fPicLabels) label->SetCaption("");
  for (auto& label : fInfoLabels) label->SetCaption("");
  // Also called with no window open or after the run has released the panel; then just the texts
  // and labels are cleared.
  if (Panel* p = fPanel.get(); p != nullptr && p->framesView != nullptr) {
    p->framesView->clear();
    p->framesView->setVisible(false);
    p->playButton->setEnabled(false);
  }
}

void TOpenVarnexaDialog::previewSwitched() {
  const bool on = fPreviewCheck->Checked();
  fPreview->SetVisible(on);
  // PreviewFile() returns early for the name it handled last, so that name has to be forgotten
  // before the same file can be shown again.
  fPreviewed.clear();
  if (on) {
    // fSelected is kept up to date even while the preview is off, so switching it on shows the
    // file selected meanwhile.
    PreviewFile(fSelected);
    return;
  }
  fPreview->SetPlaying(false);
  fPreview->Blank();
  clearInfo();
}

void TOpenVarnexaDialog::PreviewFile(const std::string& FileName) {
  // Loading can raise further selection notices through the handlers it calls; those that arrive
  // while a preview is in progress are dropped.
  if (fInSelectionChange) return;
  fSelected = FileName;
  if (!fPreviewCheck->Checked() || FileName == fPreviewed) return;
  // Whatever happens below, also when it raises, the selection is free
  // again afterwards and the cursor is what it was.
  struct PreviewGuard {
    bool& busy;
    TCursor cursor = Screen()->Cursor();
    bool done = false;
    explicit PreviewGuard(bool& Busy) : busy(Busy) { busy = true; }
    // The normal end: the cursor back and the selection free, before the
    // handler that follows runs (what it sets then stays).
    void finish() {
      // Runs twice on the normal path, once by the explicit call and once from the destructor; the
      // flag keeps the second run from undoing what the last handler set.
      if (done) return;
      done = true;
      Screen()->SetCursor(cursor);
      busy = false;
    }
    ~PreviewGuard() { finish(); }
    PreviewGuard(const PreviewGuard&) = delete;
    PreviewGuard& operator=(const PreviewGuard&) = delete;
  } guard(fInSelectionChange);
  // Noted before the load, so a file that fails is not tried again at each further notice of the
  // same name.
  fPreviewed = FileName;
  fPreview->SetPlaying(false);
  clearInfo();
  Panel* p = fPanel.get();
  std::error_code ec;
  // The overload with an error code does not raise, so an unreadable path simply counts as no
  // file.
  const bool isFile = !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
  fPreview->Blank();
  // Folders and empty names end here with a blank preview and empty labels; OnSelectionChange is
  // not called for them.
  if (!isFile) return;
  Screen()->SetCursor(crHourGlass);
  TVarnexaIO* io = fPreview->IO();
  TIOParams* params = io->Params();
  // The preview's front end is reused from file to file, so settings of the previous one are reset
  // before the limits are put in.
  params->SetDefaultParams();
  // Nothing larger than the screen is decoded for the preview; the EXIF
  // thumbnail serves in place of the image only when asked for.
  params->OptimizeLoadingParams(Screen()->Width(), Screen()->Height(), fGetExifThumbnail);
  params->SetJPEG_GetExifThumbnail(fGetExifThumbnail);
  params->RAW_GetExifThumbnail = fGetExifThumbnail;
  bool loaded = false;
  int32_t frames = 1;
  // A file that cannot be read (damaged, hostile, vanished meanwhile) leaves
  // the preview blank and the dialog usable.
  try {
    const int32_t fileType = VXDetectFileFormat(FileName, 0);
    if (fileType != 0) {
      try {
        // Counting has its own handler: when it fails, the file counts as one frame and is still
        // loaded.
        frames = std::max(1, VXFileImageCount(FileName));
      } catch (const std::exception&) {
        frames = 1;
      }
      io->SetAutoAdjustDPI(fAutoAdjustDPI);
      io->SetFilteredAdjustDPI(fFilteredAdjustDPI);
      if (OnPreviewFile) OnPreviewFile(this, fPreview.get(), FileName, false);
      // A handler may have put an image of its own into the preview; the file is then not loaded
      // over it.
      if (fPreview->IsEmpty2()) loaded = io->LoadFromFile(FileName);
      else loaded = true;
      // A load that was aborted is treated like one that failed, so no partial image is described.
      if (loaded && io->Aborting()) loaded = false;
    }
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) {
    fPreview->Blank();
  } else {
    fPreview->Fit(false);
    const std::string typeName = [&] {
      TVXFileFormatInfo* info = VXFormatInfoOfType(params->FileType);
      return info != nullptr ? info->FullName : std::string();
    }();
    // The file's own size, also when a reduced image or the thumbnail was
    // loaded.
    const int32_t width = params->OriginalWidth > 0 ? params->OriginalWidth : params->Width;
    const int32_t height = params->OriginalHeight > 0 ? params->OriginalHeight : params->Height;
    // Three lines, one for each picture label after the split below. The depth is bits per sample
    // times samples: 8 and 3 give 24.
    fPictureInfo = std::to_string(width) + " x " + std::to_string(height) + " " + VXGetMsgWord(VXMSG_PIXELS) + "\n" +
                   std::to_string(params->BitsPerSample * params->SamplesPerPixel) + " " + VXGetMsgWord(VXMSG_BIT) +
                   "\n" + typeName;
    // The error code is looked at when the text is put together: a file that has vanished since is
    // shown with a size of 0.
    const int64_t onDisk = static_cast<int64_t>(std::filesystem::file_size(FileName, ec));
    TVXBitmap* image = fPreview->GetVXBitmap();
    const int64_t inMemory = image != nullptr ? image->RowLen() * image->Height() : 0;
    fFrameCount = frames;
    fFileInfo = std::to_string(frames) + " " + VXGetMsgWord(VXMSG_FRAMES) + "\n" + VXGetMsgWord(VXMSG_FILE) + " " +
                sizeText(ec ? 0 : onDisk) + "  " + VXGetMsgWord(VXMSG_MEM) + " " + sizeText(inMemory);
  }
  const QStringList lines = dialogQText(fPictureInfo).split(QLatin1Char('\n'));
  for (int i = 0; i < 3 && i < lines.size(); ++i) fPicLabels[i]->SetCaption(lines[i].toStdString());
  const QStringList info = dialogQText(fFileInfo).split(QLatin1Char('\n'));
  for (int i = 0; i < 2 && i < info.size(); ++i) fInfoLabels[i]->SetCaption(info[i].toStdString());
  // After the panel has been released the widgets are gone though the structure still exists;
  // treating it as absent lets the tests below check p alone.
  if (p != nullptr && p->framesView == nullptr) p = nullptr;
  if (p != nullptr && loaded && frames > 1) {
    p->playButton->setEnabled(true);
    if (fShowAllFrames) {
      for (int32_t i = 0; i < frames; ++i) {
        // Given the view as parent, the item adds itself to it. There is one item per frame, in
        // order, so the row number is the frame index fSelectedFrame takes.
        auto* item = new QListWidgetItem(QString::number(i + 1), p->framesView);
        if (i < kThumbnailFrames) item->setIcon(frameThumbnail(FileName, i));
      }
      // Hidden from the start when the preview is to animate. Otherwise it is raised, since it
      // shares its place with the preview and has to lie on top.
      p->framesView->setVisible(!fAlwaysAnimate);
      p->framesView->raise();
      p->framesView->setCurrentRow(0);
    }
    if (fAlwaysAnimate) fPreview->SetPlaying(true);
  }
  if (p != nullptr) p->progressBar->setVisible(false);
  fSelectedFrame = 0;
  guard.finish();
  // Reached for files that failed to load as well, with the information then empty.
  if (OnSelectionChange) OnSelectionChange(this);
}

// The file is loaded anew, because the small preview may hold a reduced image or the thumbnail.
// The frame is the one picked in the frames view.
void TOpenVarnexaDialog::showFullPreview() {
  if (fPreviewed.empty() || fPreview->IsEmpty2()) return;
  TVXBitmap* shown = fPreview->GetVXBitmap();
  if (shown == nullptr) return;
  TForm window(nullptr);
  window.SetCaption(std::filesystem::path(fPreviewed).filename().string());
  window.SetPosition(poScreenCenter);
  TVarnexaView view(nullptr);
  view.SetParent(&window);
  view.SetAlign(alClient);
  view.SetBackgroundStyle(vxbsChessboard);
  view.SetZoomFilter(fPreview->ZoomFilter());
  view.IO()->Params()->SetImageIndex(fSelectedFrame);
  bool loaded = false;
  try {
    loaded = view.IO()->LoadFromFile(fPreviewed) && !view.IO()->Aborting();
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) return;
  // As large as the image, but never larger than the screen.
  int width = view.GetVXBitmap()->Width(), height = view.GetVXBitmap()->Height();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    width = std::min(width, area.width());
    height = std::min(height, area.height());
  }
  // Screen limit first, then a minimum of 64 each way. On an area of 1920 x 1040, an image of 8000
  // x 6000 gets the whole area and one of 10 x 10 gets 64 x 64.
  window.SetClientSize(std::max(width, 64), std::max(height, 64));
  // Fitting comes after the window has its size, as the zoom depends on it.
  view.Fit(false);
  window.ShowModal();
  view.SetParent(nullptr);
}

// ---- TSaveVarnexaDialog ---------------------------------------------------------------------------

TSaveVarnexaDialog::TSaveVarnexaDialog(TComponent* AOwner) : TOpenVarnexaDialog(AOwner) { refilter(); }

// Detaching withdraws the free notification, so the attached component does not later notify a
// dialog that no longer exists.
TSaveVarnexaDialog::~TSaveVarnexaDialog() { SetAttachedVarnexaIO(nullptr); }

// Accepts a front end itself or a view that contains one. For a multi-image front end, or nothing
// attached, the result is null, and callers test for the former separately.
TVarnexaIO* TSaveVarnexaDialog::attachedIO() const {
  if (auto* io = dynamic_cast<TVarnexaIO*>(fAttached)) return io;
  if (auto* view = dynamic_cast<TVarnexaView*>(fAttached)) return view->IO();
  return nullptr;
}

bool TSaveVarnexaDialog::attachedIsMulti() const { return dynamic_cast<TVarnexaMIO*>(fAttached) != nullptr; }

std::string TSaveVarnexaDialog::DefaultFilter() {
  TVXShowFormats kinds = ShowFormats();
  // Narrows the list to formats holding several images; any other kind the application has set
  // passes through unchanged.
  if (fAutoMultiOnly && attachedIsMulti()) {
    if (kinds == vxsfImagesAndVideos) kinds = vxsfMultiImagesAndVideos;
    else if (kinds == vxsfImagesOnly) kinds = vxsfMultiImagesOnly;
  }
  return VXBuildDialogFilter(true, kinds, AutoSetFilterFileType(), ExtendedFilters(), 0);
}

void TSaveVarnexaDialog::SetAutoMultiOnly(bool Value) {
  fAutoMultiOnly = Value;
  refilter();
}

void TSaveVarnexaDialog::SetAttachedVarnexaIO(TComponent* Value) {
  if (fAttached == Value) return;
  // The old component is released before the new one is registered. The filter follows, as
  // DefaultFilter() depends on whether a multi-image front end is attached.
  if (fAttached != nullptr) fAttached->RemoveFreeNotification(this);
  fAttached = Value;
  if (fAttached != nullptr) fAttached->FreeNotification(this);
  refilter();
}

void TSaveVarnexaDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TOpenVarnexaDialog::Notification(AComponent, Operation);
  // The attached component is being destroyed, so the pointer is dropped without calling into it.
  if (Operation == opRemove && AComponent == fAttached) fAttached = nullptr;
}

bool TSaveVarnexaDialog::Execute() {
  // The parameters as they were, so that a cancel undoes what the advanced
  // button changed: the front end's set, or every image's of a multi-image
  // front end.
  std::vector<std::unique_ptr<TIOParams>> saved;
  // Collected anew for the restore instead of keeping pointers through the dialog, during which
  // handlers may change the attached component or its images.
  auto current = [this]() {
    std::vector<TIOParams*> sets;
    if (TVarnexaIO* io = attachedIO()) sets.push_back(io->Params());
    else if (auto* mio = dynamic_cast<TVarnexaMIO*>(fAttached))
      for (int32_t i = 0; i < mio->ParamsCount(); ++i) sets.push_back(mio->Params(i));
    return sets;
  };
  for (TIOParams* params : current()) {
    saved.push_back(std::make_unique<TIOParams>(nullptr));
    saved.back()->Assign(params);
  }
  const bool confirmed = TOpenVarnexaDialog::Execute();
  if (!confirmed) {
    const std::vector<TIOParams*> sets = current();
    // Saved and present sets are matched by position, up to the shorter of the two, so a changed
    // number of images does not run past either end.
    for (size_t i = 0; i < sets.size() && i < saved.size(); ++i) sets[i]->Assign(saved[i].get());
  }
  return confirmed;
}

void TSaveVarnexaDialog::AdvancedClick() {
  if (fAttached == nullptr) return;
  int32_t fileType = 0;
  std::string typed;
  if (fPanel && fPanel->browser) {
    const QStringList names = fPanel->browser->selectedFiles();
    if (!names.isEmpty()) typed = names.first().toStdString();
  }
  const std::string ext = std::filesystem::path(typed).extension().string();
  if (!ext.empty())
    if (TVXFileFormatInfo* info = VXFormatInfoOfExtension(ext)) fileType = info->FileType;
  // The extension of the name decides first and the filter entry only when that gives no known
  // format: "photo.png" gets the PNG page even while a TIFF entry is selected.
  if (fileType == 0) {
    std::string filterExt;
    VXFilterExtension(Filter(), FilterIndex(), filterExt);
    if (TVXFileFormatInfo* info = VXFormatInfoOfExtension(filterExt)) fileType = info->FileType;
  }
  TVXFileFormatInfo* info = VXFormatInfoOfType(fileType);
  // Without a known format there is no page to show, and the parameters stay untouched.
  if (info == nullptr) return;
  if (TVarnexaIO* io = attachedIO()) {
    // The type is set before the parameter dialog opens. Cancelling the save dialog later restores
    // it, as Execute() has saved the whole set.
    io->Params()->FileType = fileType;
    (void)io->DoPreviews(info->DialogPage);
  } else if (auto* mio = dynamic_cast<TVarnexaMIO*>(fAttached)) {
    for (int32_t i = 0; i < mio->ParamsCount(); ++i) mio->Params(i)->FileType = fileType;
    // All images, whose compression then follows the first one's.
    (void)mio->DoPreviews(-7, info->DialogPage);
  }
}

}  // namespace varnexa
