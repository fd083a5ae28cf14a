// The open and save dialogs: a form holding the toolkit's non-native file
// browser (embedded as a widget) and the preview panel to its right.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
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
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/dialog_controls.h"
#include "uikit/vxopensavedlg.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The panel's width and the preview's rectangle at 96 dots per inch; the
// taller and larger preview sizes add to them.
constexpr int kPanelWidth = 250;
constexpr int kPreviewWidth = 233;
constexpr int kPreviewHeight = 217;
constexpr int kTallExtra = 120;
constexpr int kLargeExtra = 160;

QString qText(const std::string& Text) { return QString::fromStdString(Text); }

// The "|"-separated filter as the browser's name filters, one per entry.
QStringList nameFiltersOf(const std::string& Filter) {
  const QStringList parts = qText(Filter).split(QLatin1Char('|'));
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
    TVarnexaIO io(nullptr);
    io.Params()->SetImageIndex(Index);
    if (!io.LoadFromFile(FileName) || io.Aborting()) return QIcon();
    TVXBitmap* frame = io.VXBitmap();
    if (frame == nullptr || frame->Width() < 1 || frame->Height() < 1) return QIcon();
    if (frame->PixelFormat() != vx24RGB && !frame->SetPixelFormat(vx24RGB)) return QIcon();
    const int width = frame->Width(), height = frame->Height();
    QImage image(width, height, QImage::Format_RGB888);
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
  void done(int Result) override {
    if (finished) finished(Result);
  }
};

}  // namespace

// The dialog's window while Execute runs.
struct TOpenVarnexaDialog::Panel {
  std::unique_ptr<TForm> form;
  EmbeddedFileDialog* browser = nullptr;
  QWidget* panel = nullptr;
  QLabel* infoLabel1 = nullptr;
  QLabel* infoLabel2 = nullptr;
  QPushButton* advancedButton = nullptr;
  QCheckBox* previewCheck = nullptr;
  QLabel* picLabels[3] = {nullptr, nullptr, nullptr};
  QComboBox* zoomCombo = nullptr;
  QPushButton* previewButton = nullptr;
  QPushButton* playButton = nullptr;
  QListWidget* framesView = nullptr;
  QProgressBar* progressBar = nullptr;
  QStringList filters;
};

// ---- TVXCommonDialog ----------------------------------------------------------------------------

TVXCommonDialog::TVXCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
TVXCommonDialog::~TVXCommonDialog() = default;

// ---- TOpenVarnexaDialog ---------------------------------------------------------------------------

TOpenVarnexaDialog::TOpenVarnexaDialog(TComponent* AOwner) : TVXCommonDialog(AOwner) {
  fPreview = std::make_unique<TVarnexaView>(nullptr);
  fPreview->SetBackgroundStyle(vxbsChessboard);
  fPreview->SetZoomFilter(VXGetGlobalSettings()->DefaultPreviewsZoomFilter);
  refilter();
}

TOpenVarnexaDialog::~TOpenVarnexaDialog() {
  fPanel.reset();
  fPreview.reset();
}

void TOpenVarnexaDialog::refilter() {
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
  if (Value) fShowAllFrames = true;
}

void TOpenVarnexaDialog::SetPreviewBorderStyle(TVXDBorderStyle Value) {
  fPreviewBorderStyle = Value;
  static constexpr TVXBackgroundStyle styles[] = {vxbsChessboard, vxbsCropped, vxbsCropShadow, vxbsSoftShadow};
  fPreview->SetBackgroundStyle(styles[Value <= vxpsSoftShadow ? Value : 0]);
}

void TOpenVarnexaDialog::SetPreviewSize(TVXPreviewSize Value) {
  fPreviewSize = Value;
  if (fPanel && fPanel->form && fPanel->form->OnResize) fPanel->form->OnResize(fPanel->form.get());
}

TResampleFilter TOpenVarnexaDialog::ZoomFilter() const { return fPreview->ZoomFilter(); }
void TOpenVarnexaDialog::SetZoomFilter(TResampleFilter Value) { fPreview->SetZoomFilter(Value); }

std::string TOpenVarnexaDialog::PictureInfo() const { return fPictureInfo; }
std::string TOpenVarnexaDialog::FileInfo() const { return fFileInfo; }
int32_t TOpenVarnexaDialog::ListedFrames() const { return fFrameCount > 1 ? fFrameCount : 0; }

bool TOpenVarnexaDialog::Execute() {
  if (fModernDialog || !ExtendedDialog()) return runPlain();
  return runOwn();
}

bool TOpenVarnexaDialog::runPlain() {
  refilter();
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
  if (IsSaveDialog()) fFiles = {result};
  return true;
}

bool TOpenVarnexaDialog::runOwn() {
  refilter();
  fPanel = std::make_unique<Panel>();
  Panel& p = *fPanel;
  p.form = std::make_unique<TForm>(nullptr);
  TForm& form = *p.form;
  form.SetName(IsSaveDialog() ? "SaveVarnexaDialog" : "OpenVarnexaDialog");
  form.SetPosition(poScreenCenter);
  form.SetCaption(!fTitle.empty() ? fTitle : (IsSaveDialog() ? VXGetMsgWord(VXMSG_SAVE) : std::string("Open")));
  fForm = &form;
  auto* host = static_cast<QWidget*>(detail::controlWidget(&form));

  // The browser.
  p.browser = new EmbeddedFileDialog(host);
  QFileDialog& browser = *p.browser;
  browser.setObjectName(QStringLiteral("FileBrowser"));
  browser.setWindowFlags(Qt::Widget);
  browser.setOption(QFileDialog::DontUseNativeDialog);
  browser.setSizeGripEnabled(false);
  if (IsSaveDialog()) {
    browser.setAcceptMode(QFileDialog::AcceptSave);
    browser.setFileMode(QFileDialog::AnyFile);
    browser.setOption(QFileDialog::DontConfirmOverwrite, !fOptions.Contains(ofOverwritePrompt));
  } else {
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    browser.setFileMode(fOptions.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
  }
  if (fOptions.Contains(ofForceShowHidden)) browser.setFilter(browser.filter() | QDir::Hidden);
  if (FileView() == vxdvDetails) browser.setViewMode(QFileDialog::Detail);
  else if (FileView() != vxdvDefault) browser.setViewMode(QFileDialog::List);
  std::string startDir = fInitialDir;
  if (startDir.empty() && !fFileName.empty()) startDir = std::filesystem::path(fFileName).parent_path().string();
  if (!startDir.empty()) browser.setDirectory(qText(startDir));
  p.filters = nameFiltersOf(fFilter);
  int32_t startIndex = fFilterIndex;
  if (fFilterDefault >= 0) startIndex = VXFilterIndexOfFileType(fFilter, fFilterDefault, IsSaveDialog());
  if (startIndex < 1 || startIndex > p.filters.size()) startIndex = 1;
  fFilterIndex = startIndex;
  auto applyDefaultExt = [this, &p]() {
    std::string ext;
    VXFilterExtension(fFilter, fFilterIndex, ext);
    if (ext.empty() || ext == ".*") ext = fDefaultExt;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    p.browser->setDefaultSuffix(qText(ext));
  };
  if (!p.filters.isEmpty()) {
    browser.setNameFilters(p.filters);
    browser.selectNameFilter(p.filters[startIndex - 1]);
  }
  if (IsSaveDialog()) applyDefaultExt();
  else if (!fDefaultExt.empty()) browser.setDefaultSuffix(qText(fDefaultExt));
  if (!fFileName.empty()) browser.selectFile(qText(std::filesystem::path(fFileName).filename().string()));

  // The panel.
  const bool withPanel = ShowsPreview() || ShowsAdvanced();
  p.panel = new QWidget(host);
  p.panel->setObjectName(QStringLiteral("PreviewPanel"));
  p.panel->setVisible(withPanel);
  auto label = [&p](const char* Name) {
    auto* l = new QLabel(p.panel);
    l->setObjectName(QLatin1String(Name));
    return l;
  };
  p.infoLabel1 = label("InfoLabel1");
  p.infoLabel2 = label("InfoLabel2");
  for (int i = 0; i < 3; ++i) p.picLabels[i] = label(i == 0 ? "PicLabel1" : i == 1 ? "PicLabel2" : "PicLabel3");
  p.previewCheck = new QCheckBox(qText(VXGetMsgWord(VXMSG_PREVIEW)), p.panel);
  p.previewCheck->setObjectName(QStringLiteral("PreviewCheck"));
  p.previewCheck->setChecked(true);
  p.previewCheck->setVisible(ShowsPreview());
  p.zoomCombo = new QComboBox(p.panel);
  p.zoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
  p.zoomCombo->addItem(qText(VXGetMsgWord(VXMSG_FIT)), 0);
  for (int zoom : {25, 50, 75, 100, 125, 150, 175, 200, 300, 400})
    p.zoomCombo->addItem(QString::number(zoom) + QLatin1Char('%'), zoom);
  p.zoomCombo->setVisible(ShowsPreview());
  p.previewButton = new QPushButton(QStringLiteral("[ ]"), p.panel);
  p.previewButton->setObjectName(QStringLiteral("PreviewButton"));
  p.previewButton->setToolTip(qText(VXGetMsgWord(VXMSG_PREVIEW)));
  p.previewButton->setVisible(ShowsPreview());
  p.playButton = new QPushButton(QStringLiteral(">"), p.panel);
  p.playButton->setObjectName(QStringLiteral("PlayButton"));
  p.playButton->setToolTip(qText(VXGetMsgWord(VXMSG_ANIMATE)));
  p.playButton->setEnabled(false);
  p.playButton->setVisible(ShowsPreview());
  p.advancedButton = new QPushButton(qText(VXGetMsgWord(VXMSG_ADVANCED) + "..."), p.panel);
  p.advancedButton->setObjectName(QStringLiteral("AdvancedButton"));
  p.advancedButton->setVisible(ShowsAdvanced());
  p.framesView = new QListWidget(host);
  p.framesView->setObjectName(QStringLiteral("FramesView"));
  p.framesView->setViewMode(QListView::IconMode);
  p.framesView->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  p.framesView->setResizeMode(QListView::Adjust);
  p.framesView->setVisible(false);
  p.progressBar = new QProgressBar(p.panel);
  p.progressBar->setObjectName(QStringLiteral("ProgressBar"));
  p.progressBar->setVisible(false);
  fPreview->SetParent(&form);
  fPreview->SetVisible(ShowsPreview());
  fPreview->Blank();

  // Layout: the browser on the left, the panel on the right.
  form.OnResize = [this, &p, withPanel](TObject*) {
    const int extraH = fPreviewSize != vxspDefault ? kTallExtra : 0;
    const int extraW = fPreviewSize == vxspLarge ? kLargeExtra : 0;
    const int panelW = withPanel ? kPanelWidth + extraW : 0;
    const int w = p.form->ClientWidth(), h = p.form->ClientHeight();
    p.browser->setGeometry(0, 0, std::max(100, w - panelW), h);
    if (!withPanel) return;
    const int x = w - panelW;
    p.panel->setGeometry(x, 0, panelW, h);
    const int pw = kPreviewWidth + extraW, ph = kPreviewHeight + extraH;
    p.previewCheck->setGeometry(8, 8, 120, 22);
    p.zoomCombo->setGeometry(132, 8, 70, 22);
    p.previewButton->setGeometry(206, 8, 22, 22);
    p.playButton->setGeometry(230, 8, 18, 22);
    fPreview->SetBounds(x + 8, 36, pw, ph);
    p.framesView->setGeometry(x + 8, 36, pw, ph);
    p.progressBar->setGeometry(8, 38 + ph, pw, 12);
    for (int i = 0; i < 3; ++i) p.picLabels[i]->setGeometry(8, 56 + ph + 23 * i, pw - 6, 23);
    p.infoLabel1->setGeometry(8, 130 + ph, pw - 6, 20);
    p.infoLabel2->setGeometry(8, 150 + ph, pw - 6, 20);
    p.advancedButton->setGeometry(8, 176 + ph, 120, 26);
  };
  form.SetClientSize(620 + (withPanel ? kPanelWidth : 0) + (fPreviewSize == vxspLarge ? kLargeExtra : 0),
                     460 + (fPreviewSize != vxspDefault ? kTallExtra : 0));
  form.OnResize(&form);

  // Notifications of the browser.
  // A typed name counts from the folder shown; a list of quoted names
  // previews nothing.
  auto previewTyped = [this, &p](const QString& Text) {
    const QString typed = Text.trimmed();
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('"'))) return;
    PreviewFile(QDir::cleanPath(p.browser->directory().absoluteFilePath(typed)).toStdString());
  };
  QObject::connect(p.browser, &QFileDialog::currentChanged, p.panel,
                   [this](const QString& Path) { PreviewFile(Path.toStdString()); });
  if (auto* edit = browser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    QObject::connect(edit, &QLineEdit::textChanged, p.panel, [previewTyped](const QString& Text) { previewTyped(Text); });
  QObject::connect(p.browser, &QFileDialog::directoryEntered, p.panel, [this](const QString&) {
    if (OnFolderChange) OnFolderChange(this);
  });
  QObject::connect(p.browser, &QFileDialog::filterSelected, p.panel, [this, &p, applyDefaultExt](const QString& F) {
    const qsizetype index = p.filters.indexOf(F);
    if (index < 0 || int32_t(index + 1) == fFilterIndex) return;
    fFilterIndex = int32_t(index + 1);
    if (IsSaveDialog()) applyDefaultExt();
    if (OnTypeChange) OnTypeChange(this);
  });
  QObject::connect(p.previewCheck, &QCheckBox::toggled, p.panel, [this](bool On) {
    fPreview->SetVisible(On);
    const std::string current = fPreviewed;
    fPreviewed.clear();
    if (On) PreviewFile(current);
  });
  QObject::connect(p.zoomCombo, &QComboBox::activated, p.panel, [this, &p](int Index) {
    const int zoom = p.zoomCombo->itemData(Index).toInt();
    if (zoom == 0) fPreview->Fit(false);
    else fPreview->SetZoom(zoom);
  });
  QObject::connect(p.framesView, &QListWidget::currentRowChanged, p.panel, [this](int Row) {
    if (Row >= 0) fSelectedFrame = Row;
  });
  QObject::connect(p.advancedButton, &QPushButton::clicked, p.panel, [this]() { AdvancedClick(); });
  QObject::connect(p.playButton, &QPushButton::clicked, p.panel, [this, &p]() {
    const bool play = !fPreview->Playing();
    fPreview->SetPlaying(play);
    p.framesView->setVisible(!play && fShowAllFrames && fFrameCount > 1);
  });
  QObject::connect(p.previewButton, &QPushButton::clicked, p.panel, [this]() { showFullPreview(); });
  p.browser->finished = [this, &p, &form](int Result) {
    if (Result != QDialog::Accepted) {
      form.SetModalResult(mrCancel);
      return;
    }
    const QStringList chosen = p.browser->selectedFiles();
    if (chosen.isEmpty()) return;
    fFiles.clear();
    for (const QString& name : chosen) fFiles.push_back(name.toStdString());
    const qsizetype index = p.filters.indexOf(p.browser->selectedNameFilter());
    if (index >= 0) fFilterIndex = int32_t(index + 1);
    // A saved name without an extension takes the one of the entry in use.
    if (IsSaveDialog()) {
      std::string ext;
      VXFilterExtension(fFilter, fFilterIndex, ext);
      if (ext.empty() || ext == ".*") ext = fDefaultExt.empty() || fDefaultExt[0] == '.' ? fDefaultExt : "." + fDefaultExt;
      for (std::string& name : fFiles)
        if (!ext.empty() && std::filesystem::path(name).extension().empty()) name += ext;
    }
    fFileName = fFiles.front();
    bool canClose = true;
    if (OnCanClose) OnCanClose(this, canClose);
    if (canClose) form.SetModalResult(mrOk);
  };

  fSelectedFrame = 0;
  fPreviewed.clear();
  if (OnCreateCustomControls) OnCreateCustomControls(this);
  if (OnShow) OnShow(this);
  TModalResult result = mrCancel;
  try {
    result = form.ShowModal();
  } catch (...) {
    fForm = nullptr;
    fPreview->SetParent(nullptr);
    fPanel.reset();
    throw;
  }
  fPreview->Blank();
  fPreview->SetParent(nullptr);
  fForm = nullptr;
  if (OnClose) OnClose(this);
  if (OnDestroyCustomControls) OnDestroyCustomControls(this);
  fPanel.reset();
  return result == mrOk;
}

void TOpenVarnexaDialog::PreviewFile(const std::string& FileName) {
  if (fInSelectionChange || FileName == fPreviewed) return;
  if (fPanel && fPanel->previewCheck && !fPanel->previewCheck->isChecked()) return;
  fInSelectionChange = true;
  fPreviewed = FileName;
  fPictureInfo.clear();
  fFileInfo.clear();
  fFrameCount = 0;
  Panel* p = fPanel.get();
  if (p) {
    for (QLabel* l : p->picLabels) l->clear();
    p->infoLabel1->clear();
    p->infoLabel2->clear();
    p->framesView->clear();
    p->framesView->setVisible(false);
    p->playButton->setEnabled(false);
  }
  std::error_code ec;
  const bool isFile = !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
  fPreview->Blank();
  if (!isFile) {
    fInSelectionChange = false;
    return;
  }
  TVarnexaIO* io = fPreview->IO();
  io->Params()->SetDefaultParams();
  bool loaded = false;
  int32_t frames = 1;
  // A file that cannot be read (damaged, hostile, vanished meanwhile) leaves
  // the preview blank and the dialog usable.
  try {
    const int32_t fileType = VXDetectFileFormat(FileName, 0);
    if (fileType != 0) {
      try {
        frames = std::max(1, VXFileImageCount(FileName));
      } catch (const std::exception&) {
        frames = 1;
      }
      io->SetAutoAdjustDPI(fAutoAdjustDPI);
      io->SetFilteredAdjustDPI(fFilteredAdjustDPI);
      if (OnPreviewFile) OnPreviewFile(this, fPreview.get(), FileName, false);
      if (fPreview->IsEmpty2()) loaded = io->LoadFromFile(FileName);
      else loaded = true;
      if (loaded && io->Aborting()) loaded = false;
    }
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) {
    fPreview->Blank();
  } else {
    fPreview->Fit(false);
    TIOParams* params = io->Params();
    const std::string typeName = [&] {
      TVXFileFormatInfo* info = VXFormatInfoOfType(params->FileType);
      return info != nullptr ? info->FullName : std::string();
    }();
    fPictureInfo = std::to_string(params->Width) + " x " + std::to_string(params->Height) + " " +
                   VXGetMsgWord(VXMSG_PIXELS) + "\n" + std::to_string(params->BitsPerSample * params->SamplesPerPixel) +
                   " " + VXGetMsgWord(VXMSG_BIT) + "\n" + typeName;
    const int64_t onDisk = static_cast<int64_t>(std::filesystem::file_size(FileName, ec));
    TVXBitmap* image = fPreview->GetVXBitmap();
    const int64_t inMemory = image != nullptr ? image->RowLen() * image->Height() : 0;
    fFrameCount = frames;
    fFileInfo = std::to_string(frames) + " " + VXGetMsgWord(VXMSG_FRAMES) + "\n" + VXGetMsgWord(VXMSG_FILE) + " " +
                sizeText(ec ? 0 : onDisk) + "  " + VXGetMsgWord(VXMSG_MEM) + " " + sizeText(inMemory);
  }
  if (p) {
    const QStringList lines = qText(fPictureInfo).split(QLatin1Char('\n'));
    for (int i = 0; i < 3 && i < lines.size(); ++i) p->picLabels[i]->setText(lines[i]);
    const QStringList info = qText(fFileInfo).split(QLatin1Char('\n'));
    if (!info.isEmpty()) p->infoLabel1->setText(info[0]);
    if (info.size() > 1) p->infoLabel2->setText(info[1]);
    if (loaded && frames > 1) {
      p->playButton->setEnabled(true);
      if (fShowAllFrames) {
        for (int32_t i = 0; i < frames; ++i) {
          auto* item = new QListWidgetItem(QString::number(i + 1), p->framesView);
          if (i < kThumbnailFrames) item->setIcon(frameThumbnail(FileName, i));
        }
        p->framesView->setVisible(!fAlwaysAnimate);
        p->framesView->raise();
        p->framesView->setCurrentRow(0);
      }
      if (fAlwaysAnimate) fPreview->SetPlaying(true);
    }
  }
  fSelectedFrame = 0;
  fInSelectionChange = false;
  if (OnSelectionChange) OnSelectionChange(this);
}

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
  window.SetClientSize(std::max(width, 64), std::max(height, 64));
  view.Fit(false);
  window.ShowModal();
  view.SetParent(nullptr);
}

// ---- TSaveVarnexaDialog ---------------------------------------------------------------------------

TSaveVarnexaDialog::TSaveVarnexaDialog(TComponent* AOwner) : TOpenVarnexaDialog(AOwner) { refilter(); }

TSaveVarnexaDialog::~TSaveVarnexaDialog() { SetAttachedVarnexaIO(nullptr); }

std::string TSaveVarnexaDialog::DefaultFilter() {
  // AutoMultiOnly narrows the kinds for a multi-image front end only; the
  // front ends that attach here hold one image.
  return VXBuildDialogFilter(true, ShowFormats(), AutoSetFilterFileType(), ExtendedFilters(), 0);
}

void TSaveVarnexaDialog::SetAutoMultiOnly(bool Value) {
  fAutoMultiOnly = Value;
  refilter();
}

void TSaveVarnexaDialog::SetAttachedVarnexaIO(TVarnexaIO* Value) {
  if (fAttached == Value) return;
  if (fAttached != nullptr) fAttached->RemoveFreeNotification(this);
  fAttached = Value;
  if (fAttached != nullptr) fAttached->FreeNotification(this);
  refilter();
}

void TSaveVarnexaDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TOpenVarnexaDialog::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fAttached) fAttached = nullptr;
}

bool TSaveVarnexaDialog::Execute() {
  if (fAttached == nullptr) return TOpenVarnexaDialog::Execute();
  TIOParams saved(nullptr);
  saved.Assign(fAttached->Params());
  const bool confirmed = TOpenVarnexaDialog::Execute();
  if (!confirmed && fAttached != nullptr) fAttached->Params()->Assign(&saved);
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
  if (fileType == 0) {
    std::string filterExt;
    VXFilterExtension(Filter(), FilterIndex(), filterExt);
    if (TVXFileFormatInfo* info = VXFormatInfoOfExtension(filterExt)) fileType = info->FileType;
  }
  TVXFileFormatInfo* info = VXFormatInfoOfType(fileType);
  if (info == nullptr) return;
  fAttached->Params()->FileType = fileType;
  (void)fAttached->DoPreviews(info->DialogPage);
}

}  // namespace varnexa
