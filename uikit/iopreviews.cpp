// The save-parameters preview form: two viewers (the front end's image and
// the result of encoding it), a page of options per format and the sizes.
// The option controls are the toolkit's own widgets on the form's window.

#include "uikit/iopreviews.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/ui/dialog_background_p.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/dialog_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

QString qText(const std::string& Text) { return QString::fromStdString(Text); }
QString word(TMsgLanguageWords Id) { return qText(VXGetMsgWord(Id)); }
QString labelWord(TMsgLanguageWords Id) { return word(Id) + QLatin1Char(':'); }

// The file type each page writes.
constexpr std::array<int32_t, pageNone> kPageFileType = {ioJPEG, ioTIFF, ioGIF, ioBMP, ioPCX, ioPNG,
                                                         ioTGA,  ioJ2K,  ioJPEG, ioTIFF, ioGIF};
// The page-set member of each page.
constexpr std::array<TPreviewParam, pageNone> kPageMember = {ppJPEG, ppTIFF, ppGIF,  ppBMP,  ppPCX, ppPNG,
                                                             ppTGA,  ppJ2000, ppJPEG, ppTIFF, ppGIF};
// Object names of the pages, indexed by IOPreviewsPage like the two tables above, so the three
// must keep the order of that enumeration.
const char* const kPageNames[pageNone] = {"TabSheetJPEG1", "TabSheetTIFF1", "TabSheetGIF1", "TabSheetBMP1",
                                          "TabSheetPCX1",  "TabSheetPNG1",  "TabSheetTGA1", "TabSheetJ20001",
                                          "TabSheetJPEG2", "TabSheetTIFF2", "TabSheetGIF2"};

// The bits per sample and samples per pixel that one entry of a colour list stands for. The tables
// below are indexed by the list's current position, so their rows must follow the item order given
// in buildControls.
struct BitsSamples {
  int32_t bits, samples;
};
constexpr BitsSamples kBMPColors[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}, {8, 3}};
constexpr BitsSamples kPCXColors[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
// Serves the TGA page too, whose colour list has the same three entries.
constexpr BitsSamples kPNGColors[] = {{1, 1}, {8, 1}, {8, 3}};
constexpr BitsSamples kTIFFColors[] = {{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}};
constexpr BitsSamples kTIFFSimpleColors[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};

// An index outside the table, such as the -1 of a combo box without a selection, yields the last
// row, which is the one with three samples in the tables here.
template <class T, size_t N>
BitsSamples pick(const T (&Table)[N], int32_t Index) {
  return Table[Index >= 0 && size_t(Index) < N ? size_t(Index) : N - 1];
}

// Bytes with thousands separators.
std::string groupedNumber(int64_t Value) {
  // Negating in unsigned arithmetic keeps the most negative int64_t defined, where a signed
  // negation would overflow.
  const uint64_t magnitude = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
  const std::string digits = std::to_string(magnitude);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + 1);
  if (Value < 0) text += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 (six left) and one before the 5 (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// From Threshold on the size is given in whole kilobytes, rounded down: with a threshold of 1024,
// 1000 reads "1,000 bytes" and 2047 reads "1 KB".
std::string bytesText(int64_t Bytes, int64_t Threshold) {
  if (Bytes < Threshold) return groupedNumber(Bytes) + " bytes";
  return groupedNumber(Bytes / 1024) + " KB";
}

// Below 10 MB the size stays in bytes or KB, so 10485759 reads "10,239 KB" and one byte more reads
// "10.0 MB". From 1 GB it switches to gigabytes with two decimals.
std::string compressedText(int64_t Bytes) {
  char text[64];
  if (Bytes < int64_t{10} * 1024 * 1024) return bytesText(Bytes, 1024);
  if (Bytes < int64_t{1024} * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MB", double(Bytes) / (1024.0 * 1024.0));
    return text;
  }
  std::snprintf(text, sizeof text, "%.2f GB", double(Bytes) / (1024.0 * 1024.0 * 1024.0));
  return text;
}

// How a control shows its word: a caption ("Quality:"), a position caption
// ("Horz. Position (inch):"), the word alone, a group box title
// (" Advanced ") or a check box's text.
enum TextKind : uint8_t { textLabel, textInchLabel, textPlain, textGroup, textCheck };

// Tells the form when what its window holds asks for other sizes (a font
// changed, a page's controls changed).
class LayoutWatch : public QObject {
public:
  // Parent owns the watch as a QObject child; Changed is called from the event filter, so what it
  // captures must outlive the watch.
  LayoutWatch(QObject* Parent, std::function<void()> Changed) : QObject(Parent), fChanged(std::move(Changed)) {}

protected:
  // The event is observed, not consumed: the base class result is returned, and Watched still
  // handles its own event.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::LayoutRequest || Event->type() == QEvent::FontChange) fChanged();
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void()> fChanged;
};

// A design size at the form's resolution.
int scaled(int Value, double Scale) { return int(std::lround(Value * Scale)); }

// Shows or hides a control of a page together with its caption.
void showWithCaption(QWidget* Control, bool Show) {
  // The caption is found through its buddy link among the direct children of the control's parent,
  // so a control placed without a buddy label is shown or hidden alone.
  Control->setVisible(Show);
  for (QLabel* label : Control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == Control) label->setVisible(Show);
}

// Stores Value when it differs and raises Changed. Changed is not cleared here, so one flag can
// gather the outcome of a whole page of fields.
template <class T>
void take(T& Field, const T& Value, bool& Changed) {
  if (!(Field == Value)) {
    Field = Value;
    Changed = true;
  }
}

}  // namespace

// The widgets of the form and what is needed to fill, measure and rearrange them. The pointers do
// not own: the widgets belong to their parents in the widget tree, and the colour buttons to the
// form.
struct TfIOPreviews::Controls {
  QWidget* host = nullptr;
  QLabel* lblSource = nullptr;
  QLabel* lblPreview = nullptr;
  QProgressBar* pbrPreview = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnPreview = nullptr;
  QPushButton* btnApply = nullptr;
  QCheckBox* chkLockPreview = nullptr;
  // Delays the recomputing while the preview is locked, so that a burst of edits leads to one
  // encoding.
  QTimer* tmrApplyAct = nullptr;
  QTabWidget* PageControl1 = nullptr;
  // Indexed by IOPreviewsPage, not by tab position: pages that choosePages leaves out of the page
  // control keep their entry here.
  std::array<QWidget*, pageNone> pages{};
  // The value labels of the sizes. Each page has its own pair, because a widget can sit in one
  // page at a time.
  std::array<QLabel*, pageNone> originalSize{};
  std::array<QLabel*, pageNone> compressedSize{};
  // The controls' texts, set in the current language.
  struct Text {
    QWidget* widget;
    TMsgLanguageWords id;
    TextKind kind;
  };
  // Filled while the controls are built and walked by UpdateLanguage, so a control whose text is
  // missing here would stay blank or untranslated.
  std::vector<Text> texts;
  // The top row of each page, kept so that choosePages can move the page's size box to the right
  // end of it.
  std::array<QHBoxLayout*, pageNone> columns{};
  std::array<QWidget*, pageNone> sizeBox{};
  QGroupBox* grpJPEGAdvanced = nullptr;
  QGroupBox* grpTIFFDocumentInfo = nullptr;
  QGroupBox* grpGIFAdvanced = nullptr;
  QGroupBox* grpPNGAdvanced = nullptr;
  // What the page control asked for when the form was last laid out.
  QSize pagesHint;
  // Owned by the form's window; gone with it if the window goes first.
  QPointer<LayoutWatch> layoutWatch;

  // The size the page control asks for with the pages it holds. Controls
  // not yet shown measure themselves in the style only once polished; a
  // layout keeps the sizes it measured until told, and the nested ones of a
  // page are not told when a control inside them is hidden or changes its
  // least size.
  QSize measurePages() {
    // Polishing applies the style and its font, on which the size hints depend, so it has to come
    // before the measuring.
    PageControl1->ensurePolished();
    for (QWidget* page : pages) {
      page->ensurePolished();
      // The nested layouts cache their hints; without this, hiding a control or changing a minimum
      // width would leave the old size in the answer.
      for (QLayout* nested : page->findChildren<QLayout*>()) nested->invalidate();
    }
    return PageControl1->sizeHint();
  }
  // JPEG
  QSpinBox* edtJPEGQuality = nullptr;
  QSlider* trkJPEGQuality = nullptr;
  QComboBox* cmbJPEGDCTMethod = nullptr;
  QSpinBox* edtJPEGSmooth = nullptr;
  QComboBox* cmbJPEGPhotometric = nullptr;
  QCheckBox* chkJPEGOptimalHuffman = nullptr;
  QCheckBox* chkJPEGProgressive = nullptr;
  // The simplified JPEG page has its own pair of quality controls; both pages read and write the
  // same JPEG_Quality field.
  QSpinBox* edtJPEGQuality2 = nullptr;
  QSlider* trkJPEGQuality2 = nullptr;
  // TIFF
  QComboBox* cmbTIFFCompression = nullptr;
  QSpinBox* edtTIFFImageIndex = nullptr;
  QComboBox* cmbTIFFPhotometric = nullptr;
  QComboBox* cmbTIFFColors = nullptr;
  QSpinBox* edtTIFFXPos = nullptr;
  QSpinBox* edtTIFFYPos = nullptr;
  QLineEdit* edtTIFFName = nullptr;
  QLineEdit* edtTIFFDescription = nullptr;
  QLineEdit* edtTIFFPageName = nullptr;
  QSpinBox* edtTIFFPageNumber = nullptr;
  QSpinBox* edtTIFFPageCount = nullptr;
  // The controls of the simplified TIFF page; they share the compression and colour fields with
  // the full page.
  QComboBox* cmbTIFFCompression2 = nullptr;
  QComboBox* cmbTIFFColors2 = nullptr;
  // GIF
  QSpinBox* edtGIFImageIndex = nullptr;
  QComboBox* cmbGIFColors = nullptr;
  QCheckBox* chkGIFTransparent = nullptr;
  TVXColorButton* btnGIFTransparentColor = nullptr;
  TVXColorButton* btnGIFBackground = nullptr;
  QCheckBox* chkGIFInterlaced = nullptr;
  QSpinBox* edtGIFDelayTime = nullptr;
  QSpinBox* edtGIFXPos = nullptr;
  QSpinBox* edtGIFYPos = nullptr;
  QComboBox* cmbGIFColors2 = nullptr;
  // BMP, PCX
  QComboBox* cmbBMPCompression = nullptr;
  QComboBox* cmbBMPColors = nullptr;
  QComboBox* cmbPCXCompression = nullptr;
  QComboBox* cmbPCXColors = nullptr;
  // PNG
  QComboBox* cmbPNGColors = nullptr;
  QComboBox* cmbPNGFilter = nullptr;
  QComboBox* cmbPNGCompression = nullptr;
  QCheckBox* chkPNGInterlaced = nullptr;
  TVXColorButton* btnPNGBackground = nullptr;
  // TGA
  QComboBox* cmbTGAColors = nullptr;
  QCheckBox* chkTGACompression = nullptr;
  TVXColorButton* btnTGABackground = nullptr;
  QLineEdit* edtTGAName = nullptr;
  QLineEdit* edtTGADescription = nullptr;
  // JPEG 2000
  QSpinBox* edtJ2000Rate = nullptr;
  QSlider* trkJ2000Rate = nullptr;
  QComboBox* cmbJ2000Photometric = nullptr;
};

// Builds the viewers first, then the controls, then their texts. The pages to show are chosen
// later, once the caller has set Params and the page set.
TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner) {
  SetName("fIOPreviews");
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSizeable);
  Image1 = detail::makeDialogBackground(this);
  // Created without an owner, so the unique_ptr alone decides when a viewer is destroyed;
  // SetParent further down just places it in the form's window.
  fSource = std::make_unique<TVarnexaView>(nullptr);
  fPreview = std::make_unique<TVarnexaView>(nullptr);
  fSource->SetName("vxnSource");
  fPreview->SetName("vxnPreview");
  for (TVarnexaView* view : {fSource.get(), fPreview.get()}) {
    view->SetParent(this);
    view->SetZoomFilter(VXGetGlobalSettings()->DefaultPreviewsZoomFilter);
    view->SetBackgroundStyle(vxbsChessboard);
    view->IO()->SetPreviewFont(VXGetDialogFont(this));
  }
  // The result follows the source's zoom and position.
  fSource->OnViewChange = [this](TObject*, int32_t) {
    // A preview without an image has nothing to follow, which is the state before the first result
    // and after a failed one.
    if (fPreview == nullptr || fPreview->IsEmpty2()) return;
    // Zoom and position are set inside one paint lock, so the preview does not show the new zoom
    // at the old position in between.
    fPreview->LockPaint();
    fPreview->SetZoom(fSource->Zoom());
    fPreview->SetViewXY(fSource->ViewX(), fSource->ViewY());
    fPreview->UnlockPaint();
  };
  // buildControls dereferences fControls, so the structure has to exist before the call.
  fControls = std::make_unique<Controls>();
  buildControls();
  SetClientSize(540, 470);
  // Assigned once the controls exist, because layout() measures and places them.
  OnResize = [this](TObject*) { layout(); };
  // Comes last because it writes into the controls, and the controls are built without their
  // translated texts.
  UpdateLanguage();
}

TfIOPreviews::~TfIOPreviews() {
  // The watch calls back into this form and its controls, so it goes before them. If the window
  // has already deleted it, the QPointer is null and the delete does nothing.
  delete fControls->layoutWatch;
  // The viewers go before the form's window they sit in.
  fSource->SetExternalBitmap(nullptr);
  // The source goes first: its OnViewChange handler works on the preview, and the preview's own
  // handler list does not reach back to the source here.
  fSource.reset();
  fPreview.reset();
}

// Builds the eleven pages with local lambdas that share a cursor: the current page's row of
// columns, the column, the grid and the grid row. The calls therefore depend on their order, and a
// control lands wherever the previous calls left the cursor.
void TfIOPreviews::buildControls() {
  Controls& c = *fControls;
  // The form's own native widget; everything placed beside the page control becomes its child.
  c.host = static_cast<QWidget*>(detail::controlWidget(this));
  QWidget* host = c.host;
  c.lblSource = new QLabel(host);
  c.lblPreview = new QLabel(host);
  c.pbrPreview = new QProgressBar(host);
  c.pbrPreview->setObjectName(QStringLiteral("pbrPreview"));
  c.pbrPreview->setRange(0, 100);
  c.pbrPreview->setVisible(false);
  c.pbrPreview->setTextVisible(false);
  auto button = [host](const char* Name) {
    auto* b = new QPushButton(host);
    b->setObjectName(QLatin1String(Name));
    return b;
  };
  c.btnOK = button("btnOK");
  c.btnCancel = button("btnCancel");
  c.btnPreview = button("btnPreview");
  c.btnApply = button("btnApply");
  // Apply starts disabled and hidden: SetApplyButtonVisible shows it, and the first real change on
  // a page enables it.
  c.btnApply->setEnabled(false);
  c.btnApply->setVisible(false);
  c.chkLockPreview = new QCheckBox(host);
  c.chkLockPreview->setObjectName(QStringLiteral("chkLockPreview"));
  c.tmrApplyAct = new QTimer(host);
  // Single shot with a 750 ms delay: controlChanged restarts it at each edit, so the encoding
  // starts when the user has paused that long.
  c.tmrApplyAct->setSingleShot(true);
  c.tmrApplyAct->setInterval(750);
  c.PageControl1 = new QTabWidget(host);
  c.PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Lays out again just when the pages ask for another size than at the last layout. Without that
  // comparison the requests which a layout itself causes could start the next one; fLayingOut
  // keeps it quiet while the form is being resized from within.
  c.layoutWatch = new LayoutWatch(host, [this]() {
    if (!fLayingOut && fPagesChosen && fControls->measurePages() != fControls->pagesHint) layout();
  });
  host->installEventFilter(c.layoutWatch);

  // Page building: a page is a row of columns; a column stacks grids of
  // caption and control rows and group boxes, packed to the top. A caption
  // is the buddy label of its control, so hiding a control can take its
  // caption along.
  QHBoxLayout* columns = nullptr;
  // The cursor of the page building: where the next column, grid and row go.
  QVBoxLayout* column = nullptr;
  QGridLayout* grid = nullptr;
  int row = 0;
  IOPreviewsPage current = pageJPEG;
  // Starts a fresh grid under what the current column holds. Column 1, the controls, takes the
  // spare width; column 0, the captions, keeps its own.
  auto newGrid = [&]() {
    grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    row = 0;
  };
  // The closing stretch takes the spare height, which packs the rows to the top. Clearing column
  // makes a second call harmless to the layout.
  auto closeColumn = [&]() {
    if (column != nullptr) column->addStretch(1);
    column = nullptr;
  };
  // Ends the column in progress and opens the next one to its right, with an empty grid ready for
  // rows.
  auto newColumn = [&]() {
    closeColumn();
    column = new QVBoxLayout;
    columns->addLayout(column);
    newGrid();
  };
  // The columns sit at the left; what follows the closing stretch sits at
  // the right.
  bool pageClosed = true;
  // May be called twice for a page: sizes(true) closes it early so that its box lands after the
  // stretch, and the next newPage closes it again. pageClosed prevents a second stretch, which
  // would push the box away from the right edge.
  auto closePage = [&]() {
    closeColumn();
    if (!pageClosed) columns->addStretch(1);
    pageClosed = true;
  };
  // Closes the previous page before the cursor moves on, then opens this one with a first column,
  // so rows can be added at once.
  auto newPage = [&](IOPreviewsPage Page) {
    closePage();
    pageClosed = false;
    current = Page;
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(kPageNames[Page]));
    columns = new QHBoxLayout(page);
    c.columns[Page] = columns;
    c.pages[Page] = page;
    // Every page belongs to the page control from the start; the first
    // activation picks the ones shown.
    c.PageControl1->addTab(page, QString());
    newColumn();
  };
  // Registers a widget with its word. The text itself is set by UpdateLanguage, which also lets
  // the language change later.
  auto text = [&](QWidget* Widget, TMsgLanguageWords Id, TextKind Kind) { c.texts.push_back({Widget, Id, Kind}); };
  // Puts the caption in column 0 and leaves the row where it is, so that the control which follows
  // shares it; place() then moves on.
  auto caption = [&](TMsgLanguageWords Id, TextKind Kind = textLabel) {
    auto* l = new QLabel;
    grid->addWidget(l, row, 0);
    text(l, Id, Kind);
    return l;
  };
  // Control in the control column of the current row, spanning the columns
  // to the right unless Span says otherwise.
  auto place = [&](QWidget* Control, QLabel* Caption, int Span = -1) {
    // A column span of -1 means up to the right edge of the grid. A row that needs further widgets
    // beside the control passes 1 instead.
    grid->addWidget(Control, row++, 1, 1, Span);
    if (Caption != nullptr) Caption->setBuddy(Control);
  };
  // Moves the cursor into the new group box: rows added from here on land inside it, until a new
  // column or grid is begun.
  auto group = [&](TMsgLanguageWords Id, const char* Name) {
    auto* box = new QGroupBox;
    box->setObjectName(QLatin1String(Name));
    column->addWidget(box);
    text(box, Id, textGroup);
    grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    row = 0;
    return box;
  };
  // The position of an item is its value: ApplyParameters and readPage translate between item
  // index and field, so Items must keep the order those two expect.
  auto combo = [&](TMsgLanguageWords Id, const char* Name, std::initializer_list<const char*> Items) {
    QLabel* l = caption(Id);
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(Name));
    // Measured on its items whenever asked, shown or not, so a page's size
    // is known before the page is first shown.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* item : Items) box->addItem(QLatin1String(item));
    place(box, l);
    // Connected after the items are added, so filling the list does not count as a change by the
    // user.
    QObject::connect(box, &QComboBox::currentIndexChanged, host, [this](int) { controlChanged(); });
    return box;
  };
  // Makes the box without placing it, for spin() and for the page count that shares a row with the
  // page number. The range is set before the signal is connected.
  auto spinBox = [&](const char* Name, int Min, int Max) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(Name));
    box->setRange(Min, Max);
    QObject::connect(box, &QSpinBox::valueChanged, host, [this](int) { controlChanged(); });
    return box;
  };
  auto spin = [&](TMsgLanguageWords Id, const char* Name, int Min, int Max, int Span = -1,
                  TextKind Kind = textLabel) {
    QLabel* l = caption(Id, Kind);
    QSpinBox* box = spinBox(Name, Min, Max);
    place(box, l, Span);
    return box;
  };
  // A box spanning the whole row ends it. With another Span the row stays open for the control
  // that follows, as with the transparent colour's button on the GIF page.
  auto check = [&](TMsgLanguageWords Id, const char* Name, int Span = -1) {
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(Name));
    grid->addWidget(box, row, 0, 1, Span);
    if (Span == -1) ++row;
    text(box, Id, textCheck);
    QObject::connect(box, &QCheckBox::toggled, host, [this](bool) { controlChanged(); });
    return box;
  };
  // A colour button (owned by the form, its window placed in the page).
  auto colorButton = [&](const char* Name, QLabel* Caption) {
    auto* b = new TVXColorButton(this);
    b->SetName(Name);
    b->SetParent(this);
    auto* w = static_cast<QWidget*>(detail::controlWidget(b));
    w->setObjectName(QLatin1String(Name));
    // The layout must not stretch the button's window, so it is held at the size the button chose
    // for itself.
    w->setFixedSize(b->Width(), b->Height());
    grid->addWidget(w, row++, 1, 1, -1, Qt::AlignLeft | Qt::AlignVCenter);
    if (Caption != nullptr) Caption->setBuddy(w);
    b->OnChange = [this](TObject*) { controlChanged(); };
    return b;
  };
  auto edit = [&](TMsgLanguageWords Id, const char* Name) {
    QLabel* l = caption(Id);
    auto* box = new QLineEdit;
    box->setObjectName(QLatin1String(Name));
    place(box, l);
    QObject::connect(box, &QLineEdit::textChanged, host, [this](const QString&) { controlChanged(); });
    return box;
  };
  // An edit box and, under it, a track bar kept in step.
  auto slider = [&](TMsgLanguageWords Id, const char* EditName, const char* TrackName, int Max, int Step,
                    QSpinBox*& Edit, QSlider*& Track) {
    // Edit and Track refer to fields of Controls. The spin box carries the connection to
    // controlChanged; the track bar reaches it through the spin box, so one move is reported once.
    Edit = spin(Id, EditName, 0, Max);
    Track = new QSlider(Qt::Horizontal);
    Track->setObjectName(QLatin1String(TrackName));
    Track->setRange(0, Max);
    Track->setPageStep(Step);
    Track->setTickInterval(Step);
    Track->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(Track, row++, 0, 1, -1);
    // Plain local copies of the pointers, captured by value, because the handlers outlive this
    // call and its reference parameters.
    QSpinBox* e = Edit;
    QSlider* t = Track;
    // The two handlers set each other's control; comparing first ends the exchange once both show
    // the same number.
    QObject::connect(t, &QSlider::valueChanged, host, [e](int v) {
      if (e->value() != v) e->setValue(v);
    });
    QObject::connect(e, &QSpinBox::valueChanged, host, [t](int v) {
      if (t->value() != v) t->setValue(v);
    });
  };
  // The two size captions with their values, under what the current column
  // holds, or in a column of their own at the right of the page.
  auto sizes = [&](bool AtRight) {
    // The box is one widget, so choosePages can move captions and values together to the right of
    // the page.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("pnlSizes"));
    // As wide as its texts on every page, so the columns line up from page
    // to page.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* sizeGrid = new QGridLayout(box);
    sizeGrid->setContentsMargins(0, 0, 0, 0);
    int sizeRow = 0;
    auto pair = [&](TMsgLanguageWords Id, const char* Name) {
      auto* l = new QLabel;
      text(l, Id, textLabel);
      // Three dashes stand for a size not yet known; ApplyParameters fills the original size and
      // ComputeResult the compressed one.
      auto* value = new QLabel(QStringLiteral("---"));
      value->setObjectName(QLatin1String(Name));
      l->setBuddy(value);
      sizeGrid->addWidget(l, sizeRow, 0);
      sizeGrid->addWidget(value, sizeRow++, 1);
      return value;
    };
    c.originalSize[current] = pair(VXMSG_ORIGINALSIZE, "lblOriginalSizeValue");
    c.compressedSize[current] = pair(VXMSG_COMPRESSEDSIZE, "lblCompressedSizeValue");
    c.sizeBox[current] = box;
    // The page is closed first so that the stretch lies between the columns and this box. In the
    // other case a new grid is begun, so that later rows go below the box and not into the grid
    // above it.
    if (AtRight) {
      closePage();
      columns->addWidget(box, 0, Qt::AlignTop);
    } else {
      column->addWidget(box);
      newGrid();
    }
  };

  newPage(pageJPEG);
  slider(VXMSG_QUALITY, "edtJPEGQuality", "trkJPEGQuality", 100, 5, c.edtJPEGQuality, c.trkJPEGQuality);
  sizes(false);
  newColumn();
  c.grpJPEGAdvanced = group(VXMSG_ADVANCED, "grpJPEGAdvanced");
  // For the DCT method and the photometric list the item index is cast to and from the
  // enumeration, so item and enumerator order have to agree.
  c.cmbJPEGDCTMethod = combo(VXMSG_DCTMETHOD, "cmbJPEGDCTMethod", {"ISlow", "IFast", "Float"});
  c.edtJPEGSmooth = spin(VXMSG_SMOOTHINGFACTOR, "edtJPEGSmooth", 0, 100);
  c.cmbJPEGPhotometric =
      combo(VXMSG_PHOTOMETRIC, "cmbJPEGPhotometric", {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
  c.chkJPEGOptimalHuffman = check(VXMSG_OPTIMALHUFFMAN, "chkJPEGOptimalHuffman");
  c.chkJPEGProgressive = check(VXMSG_PROGRESSIVE, "chkJPEGProgressive");

  // Shared by both TIFF pages. The LZW entry at index 5 is removed by choosePages when there is no
  // compressor; the index tables in ApplyParameters and readPage and the count of 9 tested there
  // all follow this list.
  const std::initializer_list<const char*> tiffCompressions = {"Uncompressed", "CCITT1D", "G3Fax1D", "G3Fax2D",
                                                               "G4Fax",        "LZW",     "JPEG",    "Packbits",
                                                               "ZIP"};
  newPage(pageTIFF);
  c.cmbTIFFCompression = combo(VXMSG_COMPRESSION, "cmbTIFFCompression", tiffCompressions);
  c.edtTIFFImageIndex = spin(VXMSG_IMAGEINDEX, "edtTIFFImageIndex", 0, 1000);
  // The item index is cast to and from TIOTIFFPhotometInterpret, so the order here is that of the
  // enumeration.
  c.cmbTIFFPhotometric = combo(VXMSG_PHOTOMETRIC, "cmbTIFFPhotometric",
                               {"WhiteIsZero/Gray", "BlackIsZero/Gray", "RGB", "RGBPalette", "TransPMask", "CMYK",
                                "YCbCr", "CIELab"});
  // Follows kTIFFColors row by row: "65,536" is one sample of 16 bits, "16M" three of 8.
  c.cmbTIFFColors = combo(VXMSG_COLORS, "cmbTIFFColors", {"B/W", "16", "256", "65,536", "16M"});
  sizes(false);
  newColumn();
  c.grpTIFFDocumentInfo = group(VXMSG_SCANNDEDDOCUMENTINFO, "grpTIFFDocumentInfo");
  c.edtTIFFXPos = spin(VXMSG_HORIZPOSITION, "edtTIFFXPos", 0, 1000000, -1, textInchLabel);
  c.edtTIFFYPos = spin(VXMSG_VERTPOSITION, "edtTIFFYPos", 0, 1000000, -1, textInchLabel);
  c.edtTIFFName = edit(VXMSG_NAME, "edtTIFFName");
  c.edtTIFFDescription = edit(VXMSG_DESCRIPTION, "edtTIFFDescription");
  c.edtTIFFPageName = edit(VXMSG_PAGENAME, "edtTIFFPageName");
  // Page number "of" page count, on one row.
  c.edtTIFFPageNumber = spin(VXMSG_PAGENUMBER, "edtTIFFPageNumber", 0, 65535, 1);
  // spin() has already moved to the next row; stepping back puts "of" and the page count in
  // columns 2 and 3 beside the page number, which is why that one spans a single column.
  --row;
  {
    auto* of = new QLabel;
    text(of, VXMSG_OF, textPlain);
    c.edtTIFFPageCount = spinBox("edtTIFFPageCount", 0, 65535);
    // The page count has no caption of its own; "of" serves as its buddy label and so is hidden or
    // shown with it.
    of->setBuddy(c.edtTIFFPageCount);
    grid->addWidget(of, row, 2);
    grid->addWidget(c.edtTIFFPageCount, row++, 3);
  }

  newPage(pageGIF);
  c.edtGIFImageIndex = spin(VXMSG_IMAGEINDEX, "edtGIFImageIndex", 0, 1000);
  // Item n stands for n + 1 bits per sample: "B/W" is 1 bit, "16" is 4 and "256" is 8.
  c.cmbGIFColors = combo(VXMSG_COLORS, "cmbGIFColors", {"B/W", "4", "8", "16", "32", "64", "128", "256"});
  // The transparent colour's button shares the check box's row.
  c.chkGIFTransparent = check(VXMSG_TRANSPARENT, "chkGIFTransparent", 1);
  c.btnGIFTransparentColor = colorButton("btnGIFTransparentColor", nullptr);
  c.chkGIFInterlaced = check(VXMSG_INTERLACED, "chkGIFInterlaced");
  c.btnGIFBackground = colorButton("btnGIFBackground", caption(VXMSG_BACKGROUND));
  newColumn();
  c.grpGIFAdvanced = group(VXMSG_ADVANCED, "grpGIFAdvanced");
  c.edtGIFDelayTime = spin(VXMSG_DELAYTIME, "edtGIFDelayTime", 0, 65535, 1);
  {
    auto* unit = new QLabel(QStringLiteral("1/100 s"));
    unit->setObjectName(QStringLiteral("lblGIFDelayUnit"));
    unit->setBuddy(c.edtGIFDelayTime);
    // The delay's row has already been advanced past, so the unit goes into row - 1, right of the
    // box.
    grid->addWidget(unit, row - 1, 2);
  }
  c.edtGIFXPos = spin(VXMSG_HORIZPOSITION, "edtGIFXPos", 0, 65535);
  c.edtGIFYPos = spin(VXMSG_VERTPOSITION, "edtGIFYPos", 0, 65535);
  // The cursor is still in the second column, so the sizes go under the Advanced group here and
  // not under the first column.
  sizes(false);

  newPage(pageBMP);
  c.cmbBMPCompression = combo(VXMSG_COMPRESSION, "cmbBMPCompression", {"Uncompressed", "RLE"});
  c.cmbBMPColors = combo(VXMSG_COLORS, "cmbBMPColors", {"B/W", "16", "256", "16M", "16M (32bit)"});
  sizes(false);

  newPage(pagePCX);
  c.cmbPCXCompression = combo(VXMSG_COMPRESSION, "cmbPCXCompression", {"Uncompressed", "RLE"});
  // Follows kPCXColors; the first three entries are also what paletteIndex in ResetParameters
  // yields for one sample.
  c.cmbPCXColors = combo(VXMSG_COLORS, "cmbPCXColors", {"B/W", "16", "256", "16M"});
  sizes(false);

  newPage(pagePNG);
  c.cmbPNGColors = combo(VXMSG_COLORS, "cmbPNGColors", {"B/W", "256", "16M"});
  c.btnPNGBackground = colorButton("btnPNGBackground", caption(VXMSG_BACKGROUND));
  sizes(false);
  newColumn();
  c.grpPNGAdvanced = group(VXMSG_ADVANCED, "grpPNGAdvanced");
  c.cmbPNGFilter = combo(VXMSG_FILTER, "cmbPNGFilter", {"None", "Sub", "Paeth"});
  // The item index is the compression level itself, 0 for "None" up to 9 for "Max".
  c.cmbPNGCompression =
      combo(VXMSG_COMPRESSION, "cmbPNGCompression", {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"});
  c.chkPNGInterlaced = check(VXMSG_INTERLACED, "chkPNGInterlaced");

  newPage(pageTGA);
  c.cmbTGAColors = combo(VXMSG_COLORS, "cmbTGAColors", {"B/W", "256", "16M"});
  c.btnTGABackground = colorButton("btnTGABackground", caption(VXMSG_BACKGROUND));
  c.chkTGACompression = check(VXMSG_COMPRESSION, "chkTGACompression");
  sizes(false);
  newColumn();
  c.edtTGAName = edit(VXMSG_NAME, "edtTGAName");
  c.edtTGADescription = edit(VXMSG_DESCRIPTION, "edtTGADescription");

  newPage(pageJ2000);
  // The rate is edited in thousandths: 1000 on the control means 1.0 and 75 means 0.075. A page
  // step of 50 is thus 0.05.
  slider(VXMSG_RATE, "edtJ2000Rate", "trkJ2000Rate", 1000, 50, c.edtJ2000Rate, c.trkJ2000Rate);
  // One arrow key press moves the rate by 10 thousandths, that is 0.01.
  c.trkJ2000Rate->setSingleStep(10);
  c.cmbJ2000Photometric = combo(VXMSG_PHOTOMETRIC, "cmbJ2000Photometric", {"GrayScale", "RGB", "YCbCr"});
  sizes(false);

  // The simplified pages for JPEG, TIFF and GIF are pages of their own, with fewer controls and
  // the sizes at the right. The other formats reuse the full page, reduced by choosePages.
  newPage(pageJPEGSimple);
  slider(VXMSG_QUALITY, "edtJPEGQuality2", "trkJPEGQuality2", 100, 5, c.edtJPEGQuality2, c.trkJPEGQuality2);
  sizes(true);

  newPage(pageTIFFSimple);
  c.cmbTIFFCompression2 = combo(VXMSG_COMPRESSION, "cmbTIFFCompression2", tiffCompressions);
  c.cmbTIFFColors2 = combo(VXMSG_COLORS, "cmbTIFFColors2", {"2", "16", "256", "16M"});
  sizes(true);

  newPage(pageGIFSimple);
  c.cmbGIFColors2 = combo(VXMSG_COLORS, "cmbGIFColors2", {"B/W", "4", "8", "16", "32", "64", "128", "256"});
  sizes(true);
  closePage();

  // The colour buttons offer the result's palette: the GIF buttons compute the
  // result first when it has none yet; PNG and TGA offer one only when it
  // exists. The count never exceeds the entries the colour map holds.
  auto offerPalette = [this](bool ComputeFirst, PRGBROW& Palette, int32_t& NumCol) {
    TIOParams& result = *fPreview->IO()->Params();
    // Computing loads the encoded image into the preview, after which its colour map can be
    // offered.
    if (ComputeFirst && result.ColorMap() == nullptr) ComputeResult();
    // Without a colour map Palette and NumCol are left as the button passed them in.
    if (result.ColorMap() == nullptr) return;
    // The GIF page takes the depth chosen on the page, the others that of the result. Depths of 1
    // to 8 bits give 2 to 256 entries, for example 4 bits 16; other depths, such as 24, ask for
    // 256 and are then cut to the map's count.
    const int32_t bits = ComputeFirst ? GIF_BitsPerSample : result.BitsPerSample * result.SamplesPerPixel;
    const int32_t wanted = bits >= 1 && bits <= 8 ? (1 << bits) : 256;
    Palette = result.ColorMap();
    NumCol = std::min(wanted, result.ColorMapCount());
  };
  // The lambdas copy offerPalette, which holds just this form's pointer, so they stay usable after
  // buildControls returns.
  for (TVXColorButton* b : {c.btnGIFTransparentColor, c.btnGIFBackground})
    b->OnGetPalette = [offerPalette](TObject*, PRGBROW& Palette, int32_t& NumCol) {
      offerPalette(true, Palette, NumCol);
    };
  for (TVXColorButton* b : {c.btnPNGBackground, c.btnTGABackground})
    b->OnGetPalette = [offerPalette](TObject*, PRGBROW& Palette, int32_t& NumCol) {
      offerPalette(false, Palette, NumCol);
    };

  // The values are written before the modal result is set, so a caller that sees mrOk finds Params
  // up to date.
  QObject::connect(c.btnOK, &QPushButton::clicked, host, [this]() {
    WriteParameters();
    SetModalResult(mrOk);
  });
  // Cancel writes nothing, but it does not take back what Apply has already written into Params.
  QObject::connect(c.btnCancel, &QPushButton::clicked, host, [this]() { SetModalResult(mrCancel); });
  QObject::connect(c.btnPreview, &QPushButton::clicked, host, [this]() { ComputeResult(); });
  QObject::connect(c.btnApply, &QPushButton::clicked, host, [this]() {
    WriteParameters();
    // Everything shown has now been written, so the button waits for the next change.
    fControls->btnApply->setEnabled(false);
  });
  // A locked preview follows the edits by itself, so the Preview button is disabled meanwhile.
  // While fWriteBack is off, ticking the box does no more than that.
  QObject::connect(c.chkLockPreview, &QCheckBox::toggled, host, [this](bool On) {
    fControls->btnPreview->setEnabled(!On);
    if (On && fWriteBack) ComputeResult();
  });
  QObject::connect(c.tmrApplyAct, &QTimer::timeout, host, [this]() { ComputeResult(); });
  // Adding and removing tabs also changes the current one. Until fActivated is set those signals
  // are ignored, since the pages are still being put together.
  QObject::connect(c.PageControl1, &QTabWidget::currentChanged, host, [this](int) {
    if (fActivated) pageChanged();
  });
}

// Can be called again when the language changes: it sets the form's own captions, the tab texts
// and then the registered words in one pass.
void TfIOPreviews::UpdateLanguage() {
  Controls& c = *fControls;
  // A language written right to left lays the form out from the right.
  const TBiDiMode direction = detail::languageBiDiMode();
  if (direction != BiDiMode()) {
    SetBiDiMode(direction);
    // A form not yet shown is laid out by DoShow, so the new direction needs a layout here just
    // when it is visible.
    if (Visible()) layout();
  }
  SetCaption(VXGetMsgWord(VXMSG_PARAMETERSPREVIEW));
  c.lblSource->setText(labelWord(VXMSG_SOURCE));
  c.lblPreview->setText(labelWord(VXMSG_RESULT));
  c.btnOK->setText(word(VXMSG_OK));
  c.btnCancel->setText(word(VXMSG_CANCEL));
  c.btnPreview->setText(word(VXMSG_PREVIEW));
  c.btnApply->setText(word(VXMSG_APPLY));
  c.chkLockPreview->setText(word(VXMSG_LOCKPREVIEW));
  // Indexed by IOPreviewsPage; these are format names and are not translated.
  static const char* const tabs[pageNone] = {"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000",
                                             "JPEG", "TIFF", "GIF"};
  for (int page = 0; page < pageNone; ++page) {
    QWidget* sheet = c.pages[size_t(page)];
    // The title is kept on the page itself, because a page may be outside the page control at the
    // moment; choosePages takes the tab text from there when it adds the page.
    sheet->setWindowTitle(QLatin1String(tabs[page]));
    const int tab = c.PageControl1->indexOf(sheet);
    if (tab >= 0) c.PageControl1->setTabText(tab, sheet->windowTitle());
  }
  for (const Controls::Text& t : c.texts) {
    // The kind recorded by text() tells the widget's class, which the casts rely on: a kind that
    // does not fit its widget would cast to the wrong type.
    switch (t.kind) {
      case textLabel: static_cast<QLabel*>(t.widget)->setText(labelWord(t.id)); break;
      case textInchLabel:
        static_cast<QLabel*>(t.widget)->setText(word(t.id) + QStringLiteral(" (") + word(VXMSG_INCH) +
                                                QStringLiteral("):"));
        break;
      case textPlain: static_cast<QLabel*>(t.widget)->setText(word(t.id)); break;
      case textGroup:
        static_cast<QGroupBox*>(t.widget)->setTitle(QLatin1Char(' ') + word(t.id) + QLatin1Char(' '));
        break;
      case textCheck: static_cast<QCheckBox*>(t.widget)->setText(word(t.id)); break;
    }
  }
  c.btnGIFTransparentColor->SetHint(VXGetMsgWord(VXMSG_TRANSPARENTCOLOR));
}

// Affects visibility alone; whether the button can be pressed follows from the changes made on the
// page.
void TfIOPreviews::SetApplyButtonVisible(bool Value) { fControls->btnApply->setVisible(Value); }

// Sets the pages to offer and tells whether there is something to show. With ppAUTO the page of
// Params' file type is added, so Params must be set before this call. An empty set, or ppAUTO with
// no known format, returns false.
bool TfIOPreviews::SetPreviewParams(TPreviewParams pp) {
  PreviewParams = pp;
  if (pp.Contains(ppAUTO) && Params != nullptr) {
    switch (Params->FileType) {
      case ioTIFF: PreviewParams.Include(ppTIFF); break;
      case ioGIF: PreviewParams.Include(ppGIF); break;
      case ioJPEG: PreviewParams.Include(ppJPEG); break;
      case ioPCX: PreviewParams.Include(ppPCX); break;
      case ioBMP: PreviewParams.Include(ppBMP); break;
      case ioPNG: PreviewParams.Include(ppPNG); break;
      case ioTGA: PreviewParams.Include(ppTGA); break;
      // Both JPEG 2000 file types share one page.
      case ioJP2:
      case ioJ2K: PreviewParams.Include(ppJ2000); break;
      default: break;
    }
  }
  // ppAUTO alone names no page, so it counts as nothing to show.
  return !(PreviewParams == TPreviewParams{ppAUTO}) && !PreviewParams.Empty();
}

// Asks the global settings each time it is called. The compression list is trimmed on the answer
// once, in choosePages, and the index tables use it again later, so the answer should stay the
// same while the form is in use.
bool TfIOPreviews::lzwAvailable() const { return VXGetGlobalSettings()->DefTIFF_LZWCOMPFUNC != nullptr; }

// Compares widgets and not tab positions, because with some pages left out tab 0 may hold a page
// other than the first enumerator. Without a current page the result is pageNone, which callers
// must test before indexing a table.
IOPreviewsPage TfIOPreviews::ActivePage() const {
  QWidget* page = fControls->PageControl1->currentWidget();
  for (int i = 0; i < pageNone; ++i)
    if (fControls->pages[size_t(i)] == page && page != nullptr) return IOPreviewsPage(i);
  return pageNone;
}

// Loads the form's fields from Params for the formats of all pages and touches no control;
// ApplyParameters shows them afterwards. Without Params the fields keep their values.
void TfIOPreviews::ResetParameters() {
  if (Params == nullptr) return;
  const TIOParams& p = *Params;
  JPEG_Quality = p.JPEG_Quality;
  JPEG_Photometric = int32_t(p.JPEG_ColorSpace);
  JPEG_DCTMethod = p.JPEG_DCTMethod;
  JPEG_OptimalHuffman = p.JPEG_OptimalHuffman;
  JPEG_Smooth = p.JPEG_Smooth;
  JPEG_Progressive = p.JPEG_Progressive;
  J2000_Rate = p.J2000_Rate;
  J2000_ColorSpace = p.J2000_ColorSpace;
  TIFF_Compression = p.TIFF_Compression;
  TIFF_ImageIndex = p.TIFF_ImageIndex();
  TIFF_PhotometInterpret = p.TIFF_PhotometInterpret;
  TIFF_XPos = p.TIFF_XPos;
  TIFF_YPos = p.TIFF_YPos;
  TIFF_DocumentName = p.TIFF_DocumentName;
  TIFF_ImageDescription = p.TIFF_ImageDescription;
  TIFF_PageName = p.TIFF_PageName;
  TIFF_PageNumber = p.TIFF_PageNumber;
  TIFF_PageCount = p.TIFF_PageCount;
  // TIFF and GIF each take their own copy of the general depth, so a choice made on one page does
  // not alter the other's field.
  TIFF_BitsPerSample = p.BitsPerSample;
  TIFF_SamplesPerPixel = p.SamplesPerPixel;
  TIFF_LZWDecompFunc = p.TIFF_LZWDecompFunc;
  TIFF_LZWCompFunc = p.TIFF_LZWCompFunc;
  GIF_ImageIndex = p.GIF_ImageIndex();
  GIF_XPos = p.GIF_XPos;
  GIF_YPos = p.GIF_YPos;
  GIF_DelayTime = p.GIF_DelayTime;
  GIF_FlagTranspColor = p.GIF_FlagTranspColor;
  GIF_TranspColor = p.GIF_TranspColor;
  GIF_Interlaced = p.GIF_Interlaced;
  GIF_Background = p.GIF_Background;
  GIF_BitsPerSample = p.BitsPerSample;
  GIF_LZWDecompFunc = p.GIF_LZWDecompFunc;
  GIF_LZWCompFunc = p.GIF_LZWCompFunc;
  BMP_Compression = p.BMP_Compression;
  PCX_Compression = p.PCX_Compression;
  const int32_t bits = p.BitsPerSample, samples = p.SamplesPerPixel;
  // Turns a depth into a position in the colour list. One sample gives 0 for 1 bit, 1 for 4 bits
  // and 2 otherwise; several samples give 3, the "16M" entry.
  auto paletteIndex = [&](bool ForBMP) {
    if (samples == 1) return bits == 1 ? 0 : bits == 4 ? 1 : 2;
    if (ForBMP && bits != 5 && bits != 8) return 3;
    return 3;
  };
  BMP_BitsPerPixel = paletteIndex(true);
  PCX_BitsPerPixel = paletteIndex(false);
  // The PNG list has no 16-colour entry, so one sample of 4 bits is shown as "256" (index 1);
  // several samples give index 2.
  PNG_Colors = samples == 1 ? (bits == 1 ? 0 : 1) : 2;
  TGA_Colors = PNG_Colors;
  PNG_Interlaced = p.PNG_Interlaced;
  PNG_Background = p.PNG_Background;
  PNG_Filter = p.PNG_Filter;
  PNG_Compression = p.PNG_Compression;
  TGA_Background = p.TGA_Background;
  TGA_Compressed = p.TGA_Compressed;
  TGA_Name = p.TGA_ImageName;
  TGA_Description = p.TGA_Descriptor;
}

// Shows the fields on the active page and leaves the controls of other pages alone. It is run
// again when another page becomes active.
void TfIOPreviews::ApplyParameters() {
  Controls& c = *fControls;
  const bool writeBack = fWriteBack;
  // Setting a control emits its change signal. With fWriteBack off controlChanged ignores it;
  // otherwise the first control set would read back the page while the rest still hold old values.
  fWriteBack = false;
  const bool lzw = lzwAvailable();
  // Maps a compression to its list position. Without the LZW entry the later ones move up by one:
  // JPEG from 6 to 5, Packbits from 7 to 6, ZIP from 8 to 7.
  auto tiffCompressionIndex = [lzw](TIOTIFFCompression Compression) {
    switch (Compression) {
      case ioTIFF_CCITT1D: return 1;
      case ioTIFF_G3FAX1D: return 2;
      case ioTIFF_G3FAX2D: return 3;
      case ioTIFF_G4FAX: return 4;
      case ioTIFF_LZW: return lzw ? 5 : 6;
      // Both JPEG variants show as the one JPEG entry, which readPage reads back as ioTIFF_JPEG.
      case ioTIFF_OLDJPEG:
      case ioTIFF_JPEG: return lzw ? 6 : 5;
      case ioTIFF_PACKBITS: return lzw ? 7 : 6;
      case ioTIFF_ZIP: return lzw ? 8 : 7;
      // Uncompressed and the values without an entry of their own select the first item.
      default: return 0;
    }
  };
  switch (ActivePage()) {
    case pageJPEG:
      c.edtJPEGQuality->setValue(JPEG_Quality);
      c.cmbJPEGDCTMethod->setCurrentIndex(int(JPEG_DCTMethod));
      c.edtJPEGSmooth->setValue(JPEG_Smooth);
      c.cmbJPEGPhotometric->setCurrentIndex(JPEG_Photometric);
      c.chkJPEGOptimalHuffman->setChecked(JPEG_OptimalHuffman);
      c.chkJPEGProgressive->setChecked(JPEG_Progressive);
      break;
    case pageJPEGSimple: c.edtJPEGQuality2->setValue(JPEG_Quality); break;
    case pageTIFF: {
      c.cmbTIFFCompression->setCurrentIndex(tiffCompressionIndex(TIFF_Compression));
      c.edtTIFFImageIndex->setValue(TIFF_ImageIndex);
      c.cmbTIFFPhotometric->setCurrentIndex(int(TIFF_PhotometInterpret));
      int colors;
      // A first guess from the depth alone; the photometric interpretation below can override it.
      if (TIFF_SamplesPerPixel > 1) colors = 4;
      else if (TIFF_BitsPerSample == 1) colors = 0;
      else if (TIFF_BitsPerSample >= 2 && TIFF_BitsPerSample <= 4) colors = 1;
      else if (TIFF_BitsPerSample == 16) colors = 3;
      else colors = 2;
      // CMYK, YCbCr and CIELab images show as "16M" whatever their depth. Grey ones show as "B/W"
      // at 1 bit and "256" otherwise. For the rest the guess stands, except that "B/W" becomes
      // "16M"; a palette image of 4 bits thus stays at "16".
      if (TIFF_PhotometInterpret == ioTIFF_CMYK || TIFF_PhotometInterpret == ioTIFF_YCBCR ||
          TIFF_PhotometInterpret == ioTIFF_CIELAB)
        colors = 4;
      else if (TIFF_PhotometInterpret == ioTIFF_WHITEISZERO || TIFF_PhotometInterpret == ioTIFF_BLACKISZERO)
        colors = TIFF_BitsPerSample == 1 ? 0 : 2;
      else if (colors == 0)
        colors = 4;
      c.cmbTIFFColors->setCurrentIndex(colors);
      c.edtTIFFXPos->setValue(TIFF_XPos);
      c.edtTIFFYPos->setValue(TIFF_YPos);
      c.edtTIFFName->setText(qText(TIFF_DocumentName));
      c.edtTIFFDescription->setText(qText(TIFF_ImageDescription));
      c.edtTIFFPageName->setText(qText(TIFF_PageName));
      c.edtTIFFPageNumber->setValue(TIFF_PageNumber);
      c.edtTIFFPageCount->setValue(TIFF_PageCount);
      break;
    }
    case pageTIFFSimple: {
      c.cmbTIFFCompression2->setCurrentIndex(tiffCompressionIndex(TIFF_Compression));
      int colors = 3;
      // The simplified list has no 65,536 entry, so one sample of 1 bit gives 0, up to 4 bits 1, 8
      // bits 2, and other depths 3.
      if (TIFF_SamplesPerPixel == 1)
        colors = TIFF_BitsPerSample == 1 ? 0 : TIFF_BitsPerSample <= 4 ? 1 : TIFF_BitsPerSample == 8 ? 2 : 3;
      c.cmbTIFFColors2->setCurrentIndex(colors);
      break;
    }
    case pageGIF:
      c.edtGIFImageIndex->setValue(GIF_ImageIndex);
      // The inverse of the + 1 in readPage: 8 bits select item 7, "256". The clamp keeps a depth
      // outside 1 to 8 within the list.
      c.cmbGIFColors->setCurrentIndex(std::clamp(GIF_BitsPerSample - 1, 0, 7));
      c.chkGIFTransparent->setChecked(GIF_FlagTranspColor);
      // Params holds the colour as an RGB record and the button as a TColor; readPage converts
      // back with VXColorToRGB.
      c.btnGIFTransparentColor->SetSelectedColor(VXSwapRedBlue(GIF_TranspColor));
      c.btnGIFBackground->SetSelectedColor(VXSwapRedBlue(GIF_Background));
      c.chkGIFInterlaced->setChecked(GIF_Interlaced);
      c.edtGIFDelayTime->setValue(GIF_DelayTime);
      c.edtGIFXPos->setValue(GIF_XPos);
      c.edtGIFYPos->setValue(GIF_YPos);
      break;
    case pageGIFSimple: c.cmbGIFColors2->setCurrentIndex(std::clamp(GIF_BitsPerSample - 1, 0, 7)); break;
    case pageBMP:
      c.cmbBMPCompression->setCurrentIndex(int(BMP_Compression));
      c.cmbBMPColors->setCurrentIndex(BMP_BitsPerPixel);
      break;
    case pagePCX:
      c.cmbPCXCompression->setCurrentIndex(int(PCX_Compression));
      c.cmbPCXColors->setCurrentIndex(PCX_BitsPerPixel);
      break;
    case pagePNG:
      c.cmbPNGColors->setCurrentIndex(PNG_Colors);
      // The list ends at Paeth, so a filter beyond it shows as "None".
      c.cmbPNGFilter->setCurrentIndex(PNG_Filter <= ioPNG_FILTER_PAETH ? int(PNG_Filter) : 0);
      c.cmbPNGCompression->setCurrentIndex(std::clamp(PNG_Compression, 0, 9));
      c.chkPNGInterlaced->setChecked(PNG_Interlaced);
      c.btnPNGBackground->SetSelectedColor(VXSwapRedBlue(PNG_Background));
      break;
    case pageTGA:
      c.cmbTGAColors->setCurrentIndex(TGA_Colors);
      c.chkTGACompression->setChecked(TGA_Compressed);
      c.btnTGABackground->SetSelectedColor(VXSwapRedBlue(TGA_Background));
      c.edtTGAName->setText(qText(TGA_Name));
      c.edtTGADescription->setText(qText(TGA_Description));
      break;
    case pageJ2000:
      // Rounded and not cut off, because a fraction times 1000 may come out just under the whole
      // number.
      c.edtJ2000Rate->setValue(int(std::lround(J2000_Rate * 1000)));
      c.cmbJ2000Photometric->setCurrentIndex(int(J2000_ColorSpace));
      break;
    case pageNone: break;
  }
  const IOPreviewsPage page = ActivePage();
  TVXBitmap* source = fSource->GetVXBitmap();
  // The uncompressed size is the row length times the height. Below 102400 it is shown in bytes:
  // 3000 by 1000 makes 3,000,000 and reads "2,929 KB".
  if (page != pageNone && source != nullptr && c.originalSize[page] != nullptr)
    c.originalSize[page]->setText(qText(bytesText(source->RowLen() * source->Height(), 102400)));
  // The previous state is restored and not simply switched on, because Activate calls this before
  // edits are to count.
  fWriteBack = writeBack;
}

// Reads the controls of Page into the fields and returns whether a field changed. This is the
// reverse of ApplyParameters, so a control added to one of them has to be added to the other.
bool TfIOPreviews::readPage(IOPreviewsPage Page) {
  Controls& c = *fControls;
  bool changed = false;
  const bool lzw = lzwAvailable();
  // The reverse of tiffCompressionIndex. The table must match the list as choosePages left it:
  // nine entries with LZW, eight without. An index outside it means uncompressed.
  auto tiffCompressionOf = [lzw](int Index) {
    static constexpr TIOTIFFCompression withLZW[] = {ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D,
                                                     ioTIFF_G3FAX2D,      ioTIFF_G4FAX,   ioTIFF_LZW,
                                                     ioTIFF_JPEG,         ioTIFF_PACKBITS, ioTIFF_ZIP};
    static constexpr TIOTIFFCompression withoutLZW[] = {ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D,
                                                        ioTIFF_G3FAX2D,      ioTIFF_G4FAX,   ioTIFF_JPEG,
                                                        ioTIFF_PACKBITS,     ioTIFF_ZIP};
    if (lzw) return Index >= 0 && Index < 9 ? withLZW[Index] : ioTIFF_UNCOMPRESSED;
    return Index >= 0 && Index < 8 ? withoutLZW[Index] : ioTIFF_UNCOMPRESSED;
  };
  switch (Page) {
    case pageJPEG:
      take(JPEG_Quality, c.edtJPEGQuality->value(), changed);
      // A combo box without a selection reports -1; raising it to 0 makes that the first
      // enumerator instead of an invalid one.
      take(JPEG_DCTMethod, TIOJPEGDctMethod(std::max(0, c.cmbJPEGDCTMethod->currentIndex())), changed);
      take(JPEG_Smooth, c.edtJPEGSmooth->value(), changed);
      take(JPEG_Photometric, std::max(0, c.cmbJPEGPhotometric->currentIndex()), changed);
      take(JPEG_OptimalHuffman, c.chkJPEGOptimalHuffman->isChecked(), changed);
      take(JPEG_Progressive, c.chkJPEGProgressive->isChecked(), changed);
      break;
    case pageJPEGSimple: take(JPEG_Quality, c.edtJPEGQuality2->value(), changed); break;
    case pageTIFF: {
      take(TIFF_Compression, tiffCompressionOf(c.cmbTIFFCompression->currentIndex()), changed);
      take(TIFF_ImageIndex, c.edtTIFFImageIndex->value(), changed);
      take(TIFF_PhotometInterpret, TIOTIFFPhotometInterpret(std::max(0, c.cmbTIFFPhotometric->currentIndex())),
           changed);
      // One list position sets two fields. Here a missing selection gives the last row, 8 bits and
      // 3 samples, and not the first.
      const BitsSamples bs = pick(kTIFFColors, c.cmbTIFFColors->currentIndex());
      take(TIFF_BitsPerSample, bs.bits, changed);
      take(TIFF_SamplesPerPixel, bs.samples, changed);
      take(TIFF_XPos, c.edtTIFFXPos->value(), changed);
      take(TIFF_YPos, c.edtTIFFYPos->value(), changed);
      take(TIFF_DocumentName, c.edtTIFFName->text().toStdString(), changed);
      take(TIFF_ImageDescription, c.edtTIFFDescription->text().toStdString(), changed);
      take(TIFF_PageName, c.edtTIFFPageName->text().toStdString(), changed);
      take(TIFF_PageNumber, c.edtTIFFPageNumber->value(), changed);
      take(TIFF_PageCount, c.edtTIFFPageCount->value(), changed);
      break;
    }
    case pageTIFFSimple: {
      take(TIFF_Compression, tiffCompressionOf(c.cmbTIFFCompression2->currentIndex()), changed);
      const BitsSamples bs = pick(kTIFFSimpleColors, c.cmbTIFFColors2->currentIndex());
      take(TIFF_BitsPerSample, bs.bits, changed);
      take(TIFF_SamplesPerPixel, bs.samples, changed);
      break;
    }
    case pageGIF:
      take(GIF_ImageIndex, c.edtGIFImageIndex->value(), changed);
      // Item 0 is 1 bit and item 7 is 8 bits. Without a selection the result is 1 bit.
      take(GIF_BitsPerSample, std::max(0, c.cmbGIFColors->currentIndex()) + 1, changed);
      take(GIF_FlagTranspColor, c.chkGIFTransparent->isChecked(), changed);
      take(GIF_TranspColor, VXColorToRGB(c.btnGIFTransparentColor->SelectedColor()), changed);
      take(GIF_Background, VXColorToRGB(c.btnGIFBackground->SelectedColor()), changed);
      take(GIF_Interlaced, c.chkGIFInterlaced->isChecked(), changed);
      take(GIF_DelayTime, c.edtGIFDelayTime->value(), changed);
      take(GIF_XPos, c.edtGIFXPos->value(), changed);
      take(GIF_YPos, c.edtGIFYPos->value(), changed);
      break;
    case pageGIFSimple: take(GIF_BitsPerSample, std::max(0, c.cmbGIFColors2->currentIndex()) + 1, changed); break;
    case pageBMP:
      take(BMP_Compression, TIOBMPCompression(std::max(0, c.cmbBMPCompression->currentIndex())), changed);
      take(BMP_BitsPerPixel, std::max(0, c.cmbBMPColors->currentIndex()), changed);
      break;
    case pagePCX:
      take(PCX_Compression, TIOPCXCompression(std::max(0, c.cmbPCXCompression->currentIndex())), changed);
      take(PCX_BitsPerPixel, std::max(0, c.cmbPCXColors->currentIndex()), changed);
      break;
    case pagePNG:
      take(PNG_Colors, std::max(0, c.cmbPNGColors->currentIndex()), changed);
      take(PNG_Filter, TIOPNGFilter(std::max(0, c.cmbPNGFilter->currentIndex())), changed);
      take(PNG_Compression, std::max(0, c.cmbPNGCompression->currentIndex()), changed);
      take(PNG_Interlaced, c.chkPNGInterlaced->isChecked(), changed);
      take(PNG_Background, VXColorToRGB(c.btnPNGBackground->SelectedColor()), changed);
      break;
    case pageTGA:
      take(TGA_Colors, std::max(0, c.cmbTGAColors->currentIndex()), changed);
      take(TGA_Compressed, c.chkTGACompression->isChecked(), changed);
      take(TGA_Background, VXColorToRGB(c.btnTGABackground->SelectedColor()), changed);
      take(TGA_Name, c.edtTGAName->text().toStdString(), changed);
      take(TGA_Description, c.edtTGADescription->text().toStdString(), changed);
      break;
    case pageJ2000:
      // The control works in thousandths, so a finer rate taken from Params is rounded here:
      // 0.0703 shows as 70 and is read back as 0.07, which counts as a change.
      take(J2000_Rate, c.edtJ2000Rate->value() / 1000.0, changed);
      take(J2000_ColorSpace, TIOJ2000ColorSpace(std::max(0, c.cmbJ2000Photometric->currentIndex())), changed);
      break;
    case pageNone: break;
  }
  return changed;
}

// Common handler for the edits on the pages. It ignores what the form sets itself, and signals
// that leave the fields as they were.
void TfIOPreviews::controlChanged() {
  if (!fWriteBack) return;
  if (!readPage(ActivePage())) return;
  // Starting a running timer begins its 750 ms anew, so the result is computed after the last edit
  // of a series.
  if (fControls->chkLockPreview->isChecked()) fControls->tmrApplyAct->start();
  fControls->btnApply->setEnabled(true);
}

// Copies the fields of one page into Target and leaves the other settings there untouched. It
// serves both Params, when the user accepts, and the encoder's own set in ComputeResult.
void TfIOPreviews::writeInto(TIOParams& Target, IOPreviewsPage Page) const {
  // pageNone is the size of the page tables, so it must be turned away before the lookup below.
  if (Page == pageNone) return;
  Target.FileType = kPageFileType[Page];
  switch (Page) {
    case pageJPEG:
    case pageJPEGSimple:
      Target.JPEG_Quality = JPEG_Quality;
      // The simplified page shows the quality alone, so the other JPEG settings of Target stay as
      // they were.
      if (Page == pageJPEG) {
        // The field is a plain integer; the clamp makes sure that the cast yields one of the known
        // colour spaces.
        Target.JPEG_ColorSpace = TIOJPEGColorspace(std::clamp(JPEG_Photometric, 0, int32_t(ioJPEG_YCbCrK)));
        Target.JPEG_DCTMethod = JPEG_DCTMethod;
        Target.JPEG_OptimalHuffman = JPEG_OptimalHuffman;
        Target.JPEG_Smooth = JPEG_Smooth;
        Target.JPEG_Progressive = JPEG_Progressive;
      }
      break;
    case pageTIFF:
    case pageTIFFSimple:
      Target.TIFF_Compression = TIFF_Compression;
      Target.BitsPerSample = TIFF_BitsPerSample;
      Target.SamplesPerPixel = TIFF_SamplesPerPixel;
      // The simplified page has controls for compression and colours; image index, positions and
      // document texts in Target are kept.
      if (Page == pageTIFF) {
        Target.SetImageIndex(TIFF_ImageIndex);
        Target.TIFF_PhotometInterpret = TIFF_PhotometInterpret;
        Target.TIFF_XPos = TIFF_XPos;
        Target.TIFF_YPos = TIFF_YPos;
        Target.TIFF_DocumentName = TIFF_DocumentName;
        Target.TIFF_ImageDescription = TIFF_ImageDescription;
        Target.TIFF_PageName = TIFF_PageName;
        Target.TIFF_PageNumber = TIFF_PageNumber;
        Target.TIFF_PageCount = TIFF_PageCount;
      }
      break;
    case pageGIF:
    case pageGIFSimple:
      Target.BitsPerSample = GIF_BitsPerSample;
      // GIF pixels are palette indexes, so there is one sample however many bits it has.
      Target.SamplesPerPixel = 1;
      if (Page == pageGIF) {
        Target.SetImageIndex(GIF_ImageIndex);
        Target.GIF_XPos = GIF_XPos;
        Target.GIF_YPos = GIF_YPos;
        Target.GIF_DelayTime = GIF_DelayTime;
        Target.GIF_FlagTranspColor = GIF_FlagTranspColor;
        Target.GIF_TranspColor = GIF_TranspColor;
        Target.GIF_Interlaced = GIF_Interlaced;
        Target.GIF_Background = GIF_Background;
      }
      break;
    case pageBMP: {
      Target.BMP_Compression = BMP_Compression;
      // The field holds a list position, not a number of bits, despite its name: position 1 gives
      // 4 bits and 1 sample.
      const BitsSamples bs = pick(kBMPColors, BMP_BitsPerPixel);
      Target.BitsPerSample = bs.bits;
      Target.SamplesPerPixel = bs.samples;
      break;
    }
    case pagePCX: {
      Target.PCX_Compression = PCX_Compression;
      const BitsSamples bs = pick(kPCXColors, PCX_BitsPerPixel);
      Target.BitsPerSample = bs.bits;
      Target.SamplesPerPixel = bs.samples;
      break;
    }
    case pagePNG: {
      Target.PNG_Interlaced = PNG_Interlaced;
      Target.PNG_Background = PNG_Background;
      Target.PNG_Filter = PNG_Filter;
      Target.PNG_Compression = PNG_Compression;
      const BitsSamples bs = pick(kPNGColors, PNG_Colors);
      Target.BitsPerSample = bs.bits;
      Target.SamplesPerPixel = bs.samples;
      break;
    }
    case pageTGA: {
      Target.TGA_Compressed = TGA_Compressed;
      Target.TGA_Background = TGA_Background;
      Target.TGA_ImageName = TGA_Name;
      Target.TGA_Descriptor = TGA_Description;
      const BitsSamples bs = pick(kPNGColors, TGA_Colors);
      Target.BitsPerSample = bs.bits;
      Target.SamplesPerPixel = bs.samples;
      break;
    }
    case pageJ2000:
      Target.J2000_Rate = J2000_Rate;
      Target.J2000_ColorSpace = J2000_ColorSpace;
      Target.BitsPerSample = 8;
      // The page has no colour depth list, so the depth follows from the colour space: one sample
      // of 8 bits for grey, otherwise three.
      Target.SamplesPerPixel = J2000_ColorSpace == ioJ2000_GRAYLEV ? 1 : 3;
      break;
    case pageNone: break;
  }
}

// Brings the fields up to date with the active page and then writes that page into Params. What is
// on other pages is not written, and without an active page Params stays as it is.
void TfIOPreviews::WriteParameters() {
  if (Params == nullptr) return;
  readPage(ActivePage());
  writeInto(*Params, ActivePage());
}

// Encodes the source in memory with the settings of the active page, loads the result into the
// preview and shows its size. Params is copied, not changed, so a preview commits nothing.
void TfIOPreviews::ComputeResult() {
  Controls& c = *fControls;
  const IOPreviewsPage page = ActivePage();
  TVXBitmap* source = fSource->GetVXBitmap();
  if (page == pageNone || source == nullptr || Params == nullptr || source->Width() == 0) return;
  // A result is about to be made, so a pending timer would just repeat the work.
  c.tmrApplyAct->stop();
  // A failed run replaces the caption with a message; this brings back the normal one before the
  // next attempt.
  SetCaption(VXGetMsgWord(VXMSG_PARAMETERSPREVIEW));
  // The encoder works on a copy: a save may convert its image, and the
  // source is the front end's own image.
  TVXBitmap image(source);
  std::unique_ptr<TVarnexaIO> encoder = TVarnexaIO::CreateFromBitmap(&image);
  // The caller's settings come first as a base, then the page's fields go over them. The other way
  // round the edits would be lost.
  encoder->Params()->Assign(Params);
  writeInto(*encoder->Params(), page);
  const int32_t fileType = kPageFileType[page];
  TMemoryStream encoded;
  bool shown = false;
  // -1 marks that no size is known, which shows as three dashes; 0 or more is a real size.
  fCompressedSize = -1;
  // Encoding fills the first half of the bar, decoding the second.
  auto progress = [this](TObject*, int32_t Percent) {
    // With a divisor of 2, 80 percent gives 40 while encoding (offset 0) and 90 while decoding
    // (offset 50).
    fControls->pbrPreview->setVisible(true);
    fControls->pbrPreview->setValue(int(Percent / fProgressDivisor + fProgressOffset));
  };
  fProgressOffset = 0;
  fProgressDivisor = 2;
  encoder->OnProgress = progress;
  // The first progress report of the loading moves the offset to the second half. The handler is
  // removed again below, so other loads into the preview do not drive the bar.
  fPreview->IO()->OnProgress = [this, progress](TObject* Sender, int32_t Percent) {
    fProgressOffset = 50;
    progress(Sender, Percent);
  };
  try {
    encoder->SaveToStream(&encoded, fileType);
    if (!encoder->Aborting()) {
      fCompressedSize = encoded.Size();
      // Writing leaves the position at the end of the stream, so loading would find nothing
      // without going back to the start.
      encoded.SetPosition(0);
      shown = fPreview->IO()->LoadFromStream(&encoded, fileType) && !fPreview->IO()->Aborting();
    }
  } catch (const std::exception&) {
    // When encoding worked and the loading threw, fCompressedSize keeps its value, so the size is
    // still shown although the image is not.
    shown = false;
  }
  fPreview->IO()->OnProgress = nullptr;
  c.pbrPreview->setVisible(false);
  const QString sizeText = fCompressedSize >= 0 ? qText(compressedText(fCompressedSize)) : QStringLiteral("---");
  // Matched by file type and not by page, so the full and the simplified page of a format show the
  // same size.
  for (int i = 0; i < pageNone; ++i)
    if (kPageFileType[size_t(i)] == fileType && c.compressedSize[size_t(i)] != nullptr)
      c.compressedSize[size_t(i)]->setText(sizeText);
  if (!shown) {
    // An earlier result must not stay visible beside settings it does not belong to.
    fPreview->Blank();
    SetCaption("Result cannot be shown but parameters may be entered");
  } else {
    // The loaded image starts with the viewer's own zoom, so the source's is applied to keep the
    // two comparable.
    fPreview->SetZoom(fSource->Zoom());
  }
}

// The text as shown on the active page, empty without one; the test comes first because pageNone
// is no valid index.
std::string TfIOPreviews::OriginalSizeText() const {
  const IOPreviewsPage page = ActivePage();
  return page == pageNone ? std::string() : fControls->originalSize[page]->text().toStdString();
}

std::string TfIOPreviews::CompressedSizeText() const {
  const IOPreviewsPage page = ActivePage();
  return page == pageNone ? std::string() : fControls->compressedSize[page]->text().toStdString();
}

// Reloads the fields from Params, so edits on the page just left that were not applied are
// dropped. The new page then shows the settings as Params holds them.
void TfIOPreviews::pageChanged() {
  fWriteBack = true;
  ResetParameters();
  ApplyParameters();
  if (fControls->chkLockPreview->isChecked()) ComputeResult();
  // The page matches Params again, so there is nothing to apply yet.
  fControls->btnApply->setEnabled(false);
}

// Decides once which pages the form offers, called from DoShow and Activate, whichever comes
// first. Changes to Params, PreviewParams or Simplified after that no longer alter the set of
// pages.
void TfIOPreviews::choosePages() {
  if (fPagesChosen) return;
  Controls& c = *fControls;
  // Hidden while its tabs are replaced. Taking out a tab does not delete the page, so the pages
  // can be added again below.
  c.PageControl1->setVisible(false);
  while (c.PageControl1->count() > 0) c.PageControl1->removeTab(0);
  TVXFileFormatInfo* info = Params != nullptr ? VXFormatInfoOfType(Params->FileType) : nullptr;
  // The order of the tabs. The simplified set has pages of its own for JPEG, TIFF and GIF and uses
  // the full ones for the other formats.
  static constexpr IOPreviewsPage simplifiedOrder[] = {pageJPEGSimple, pageTIFFSimple, pageGIFSimple, pageBMP,
                                                       pagePCX,        pagePNG,        pageTGA,       pageJ2000};
  static constexpr IOPreviewsPage fullOrder[] = {pageJPEG, pageTIFF, pageGIF, pageBMP,
                                                 pagePCX,  pagePNG,  pageTGA, pageJ2000};
  QWidget* active = nullptr;
  for (IOPreviewsPage page : Simplified ? simplifiedOrder : fullOrder) {
    const TPreviewParam member = kPageMember[page];
    // A page is offered when its member is in the set; ppALL stands for every member.
    if (!PreviewParams.Contains(ppALL) && !PreviewParams.Contains(member)) continue;
    c.PageControl1->addTab(c.pages[page], c.pages[page]->windowTitle());
    // The page that fits the format of Params is opened first. If several fit, the last one wins;
    // if none does, active stays null and the page control's own choice stands.
    if (info != nullptr && info->DialogPage.Contains(member)) active = c.pages[page];
  }
  // The simplified set leaves out the PNG page's background and advanced
  // choices, the TGA page's background, name and description and the
  // JPEG 2000 page's photometric list, each with its caption; the size
  // captions of the pages it shares with the full set go to the right, where
  // the simplified pages of their own have them.
  for (QWidget* w : {static_cast<QWidget*>(detail::controlWidget(c.btnPNGBackground)),
                     static_cast<QWidget*>(c.grpPNGAdvanced),
                     static_cast<QWidget*>(detail::controlWidget(c.btnTGABackground)),
                     static_cast<QWidget*>(c.edtTGAName), static_cast<QWidget*>(c.edtTGADescription),
                     static_cast<QWidget*>(c.cmbJ2000Photometric)})
    showWithCaption(w, !Simplified);
  if (Simplified)
    for (IOPreviewsPage page : {pageBMP, pagePCX, pagePNG, pageTGA, pageJ2000}) {
      QWidget* box = c.sizeBox[page];
      // A box already in the page's top row needs no moving. One still under a column belongs to
      // that column's layout, so it is not found there.
      if (c.columns[page]->indexOf(box) >= 0) continue;
      c.columns[page]->removeWidget(box);  // from the column it sat under
      c.columns[page]->addWidget(box, 0, Qt::AlignTop);
    }
  // The compression list drops its LZW entry without an LZW compressor.
  if (!lzwAvailable())
    for (QComboBox* box : {c.cmbTIFFCompression, c.cmbTIFFCompression2})
      if (box->count() == 9) box->removeItem(5);
  if (active != nullptr) c.PageControl1->setCurrentWidget(active);
  c.PageControl1->setVisible(true);
  // Also tells layout() and the layout watch that the pages may now be measured.
  fPagesChosen = true;
}

// Runs once, at the first showing. The order matters: pages, layout, fields, controls, and then
// the first result, which needs an active page.
void TfIOPreviews::Activate() {
  if (fActivated) return;
  Controls& c = *fControls;
  c.chkLockPreview->setChecked(DefaultLockPreview);
  // Set directly as well, because the check box sends no signal when its state does not change.
  c.btnPreview->setEnabled(!DefaultLockPreview);
  choosePages();
  // From here on a change of tab is the user's and reloads the page, and layout() fits the source
  // image.
  fActivated = true;
  // The pages chosen decide how much room the page control needs.
  layout();
  ResetParameters();
  ApplyParameters();
  fSource->Fit(false);
  // The controls now hold their starting values, so changes from this point on are read back into
  // the fields.
  fWriteBack = true;
  ComputeResult();
}

void TfIOPreviews::DoShow() {
  TForm::DoShow();
  // The pages shown decide the room the form needs.
  choosePages();
  // Never smaller than the design, nor than the size the user left it at;
  // layout() grows it further when the pages need more room.
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const double scale = VXGetDPIScale(this);
  // The stored size is kept at the design's resolution and scaled here: a width of 540 at a scale
  // of 1.5 gives 810.
  SetClientSize(std::max(scaled(540, scale), scaled(settings->IOPreviewsDialogWidth, scale)),
                std::max(scaled(Simplified ? 390 : 470, scale), scaled(settings->IOPreviewsDialogHeight, scale)));
  // Called directly because setting a size the form already has need not raise OnResize.
  layout();
  Activate();
}

// Places everything by hand: the buttons in a column at one side, and beside it, from the bottom
// up, the check box, the pages, the progress bar and the two viewers, which take the height left
// over.
void TfIOPreviews::layout() {
  // Growing the form below raises OnResize, which calls this again; the flag turns that inner call
  // away.
  if (fLayingOut) return;
  Controls& c = *fControls;
  const double scale = VXGetDPIScale(this);
  const int m = scaled(8, scale), g = m;
  // The size values get room for the longest text they can show, so filling
  // them in never pushes a page wider than it was laid out.
  for (std::array<QLabel*, pageNone>* values : {&c.originalSize, &c.compressedSize})
    for (QLabel* value : *values)
      value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999 KB")));
  // Track bars long enough to pick a value with.
  for (QSlider* track : {c.trkJPEGQuality, c.trkJPEGQuality2, c.trkJ2000Rate})
    track->setMinimumWidth(track->fontMetrics().averageCharWidth() * 24);
  // Buttons, captions and the check box as tall as their font asks.
  int buttonWidth = scaled(88, scale), buttonHeight = scaled(26, scale);
  // The four buttons share one size, the largest that a text among them needs but at least 88 by
  // 26 at the design's resolution.
  for (QPushButton* b : {c.btnOK, c.btnCancel, c.btnPreview, c.btnApply}) {
    const QSize hint = b->sizeHint();
    buttonWidth = std::max(buttonWidth, hint.width());
    buttonHeight = std::max(buttonHeight, hint.height());
  }
  const int buttonGap = scaled(6, scale);
  const int checkHeight = c.chkLockPreview->sizeHint().height();
  const int captionHeight = std::max(c.lblSource->sizeHint().height(), c.lblPreview->sizeHint().height());
  const int barHeight = scaled(12, scale);
  // With a gap of 8 and captions 16 high the viewers start at 8 + 16 + 2 = 26; the buttons start
  // at the same height.
  const int viewTop = g + captionHeight + g / 4;
  // The page control: the design's height, or what its tallest page needs.
  // (Measured only once the form is about to show: controls measured
  // before their final font keep some of what they measured then.)
  const QSize pagesHint = fPagesChosen ? c.measurePages() : QSize(0, 0);
  // Remembered for the layout watch, which compares later measurements with it.
  c.pagesHint = pagesHint;
  const int pageHeight = std::max(scaled(Simplified ? 130 : 220, scale), pagesHint.height());

  // Once the pages are chosen, the form grows to what they, the buttons and
  // viewers of the design's size need.
  const int minWidth = std::max(scaled(540, scale), pagesHint.width() + 3 * m + buttonWidth);
  const int minViewHeight = scaled(140, scale);
  // The larger of the design's height, the stacked parts and the button column. With 16 for
  // captions, 20 for the check box and pages 220 high, the stack needs 442, so the design's 470
  // decides.
  const int minHeight =
      std::max({scaled(Simplified ? 390 : 470, scale),
                viewTop + minViewHeight + g / 2 + barHeight + g / 2 + pageHeight + g + checkHeight + g,
                viewTop + 4 * (buttonHeight + buttonGap) + g});
  // The form is enlarged where it is too small and keeps a larger size the user gave it. Before
  // the pages are chosen there is no measured need to meet.
  if (fPagesChosen && (ClientWidth() < minWidth || ClientHeight() < minHeight)) {
    fLayingOut = true;
    SetClientSize(std::max(ClientWidth(), minWidth), std::max(ClientHeight(), minHeight));
    fLayingOut = false;
  }
  // Read after the form may have grown, since the positions below depend on the final size.
  const int w = ClientWidth(), h = ClientHeight();
  // Right to left the design is mirrored: the buttons at the left, the
  // original at the right.
  const bool mirrored = UseRightToLeftAlignment();
  // Positions are worked out as for left to right and passed through this when they are set, so
  // the formulas need no second version.
  auto x = [&](int Left, int Width) { return detail::mirroredLeft(mirrored, w, Left, Width); };

  const int buttonsLeft = w - m - buttonWidth;
  int buttonTop = viewTop;
  for (QPushButton* b : {c.btnOK, c.btnCancel, c.btnPreview, c.btnApply}) {
    b->setGeometry(x(buttonsLeft, buttonWidth), buttonTop, buttonWidth, buttonHeight);
    buttonTop += buttonHeight + buttonGap;
  }
  // For a width of 540, margins of 8 and buttons 88 wide, the buttons start at 444 and the pages
  // are 428 wide.
  const int pageWidth = std::max(scaled(100, scale), buttonsLeft - 2 * m);
  // From here the parts are stacked upwards, so extra height of the form goes to the viewers and
  // not to the pages.
  const int checkTop = h - g - checkHeight;
  c.chkLockPreview->setGeometry(x(m, pageWidth), checkTop, pageWidth, checkHeight);
  const int pageTop = checkTop - g - pageHeight;
  c.PageControl1->setGeometry(x(m, pageWidth), pageTop, pageWidth, pageHeight);
  const int barTop = pageTop - g / 2 - barHeight;
  c.pbrPreview->setGeometry(x(m, pageWidth), barTop, pageWidth, barHeight);
  // Two equal halves with a margin between: 428 gives viewers of 210, the first at 8 and the
  // second at 226. The second is placed from the right edge, so an odd pixel widens the gap.
  const int viewWidth = (pageWidth - m) / 2;
  // At least 20 high at the design's resolution, so a very low form does not give the viewers a
  // negative height.
  const int viewHeight = std::max(scaled(20, scale), barTop - g / 2 - viewTop);
  c.lblSource->setGeometry(x(m, viewWidth), g, viewWidth, captionHeight);
  fSource->SetBounds(x(m, viewWidth), viewTop, viewWidth, viewHeight);
  const int previewLeft = m + pageWidth - viewWidth;
  c.lblPreview->setGeometry(x(previewLeft, viewWidth), g, viewWidth, captionHeight);
  fPreview->SetBounds(x(previewLeft, viewWidth), viewTop, viewWidth, viewHeight);
  // The viewers have new sizes, so the source is fitted again and the preview takes over its zoom.
  // Before activation this is left to Activate.
  if (fActivated) {
    fSource->Fit(false);
    fPreview->SetZoom(fSource->Zoom());
  }
  detail::paintDialogBackground(Image1);
  // The size the user leaves, at the design's resolution.
  if (Visible()) {
    // Divided by the scale so that the stored size holds on a screen of another resolution: 810 at
    // a scale of 1.5 is stored as 540. DoShow multiplies it again.
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    settings->IOPreviewsDialogWidth = int32_t(std::lround(w / scale));
    settings->IOPreviewsDialogHeight = int32_t(std::lround(h / scale));
  }
}

}  // namespace varnexa
