/*
 * Draws a document page by page into one shared 24-bit raster and hands each finished page to an
 * output, which is either a PDF file or a job opened through the installed backend hooks. Starting
 * a document opens the output before the printer counts as printing. Each page is then blanked,
 * drawn on by the caller, copied out top row first and blanked again for the next. Ending finishes
 * the output and aborting cancels it. Settings that shape the page can change only between
 * documents, so the raster size stays fixed while one is open.
 */
#include "platform/gui/printer.h"

#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa {

// The raster is kept from one document to the next. The output is set only while a document is
// open.
struct TPrinter::Device {
  TBitmap page;
  std::unique_ptr<PrinterOutput> output;
};

namespace {

// Null until SetPrinter stores a printer, and then not owned. Printer falls back to its own object
// while this is null.
TPrinter*& currentPrinter() {
  static TPrinter* current = nullptr;
  return current;
}

// A function-local static is built on first use, so hooks can be installed even while other static
// objects are still being initialised.
PrinterBackendHooks& backendSlot() noexcept {
  static PrinterBackendHooks hooks;
  return hooks;
}

const char* const kPdfPrinterName = "PDF file";

// The bytes of the print file, into a save stream: the file of that name is
// replaced only when the whole document has been written.
class SaveFileDevice final : public QIODevice {
public:
  explicit SaveFileDevice(const std::string& FileName) : fFile(FileName) { open(QIODevice::WriteOnly); }
  void Commit() { fFile.Commit(); }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Qt calls this while the PDF is being generated, so an exception is turned into -1 here and
  // remembered in fFailed for Finish to check.
  qint64 writeData(const char* Data, qint64 Size) override {
    try {
      fFile.WriteBuffer(Data, Size);
      return Size;
    } catch (const std::exception&) {
      fFailed = true;
      return -1;
    }
  }

public:
  bool Failed() const noexcept { return fFailed; }

private:
  TSaveFileStream fFile;
  bool fFailed = false;
};

// The PDF-file printer: each page raster becomes one page of the file.
class PdfFileOutput : public PrinterOutput {
public:
  PdfFileOutput(const std::string& FileName, const PrintJobSettings& Settings) {
    try {
      fDevice = std::make_unique<SaveFileDevice>(FileName);
    } catch (const std::exception& Error) {
      throw EPrinter("Cannot write the print file " + FileName + ": " + Error.what());
    }
    fWriter = std::make_unique<QPdfWriter>(fDevice.get());
    fWriter->setResolution(Settings.Resolution);
    fWriter->setTitle(QString::fromStdString(Settings.Title));
    fWriter->setCreator(QStringLiteral("Varnexa"));
    QPageLayout layout(QPageSize(QSizeF(Settings.PaperWidth, Settings.PaperHeight), QPageSize::Inch),
                       Settings.Orientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0));
    // The layout must be in place before the painter begins, because begin opens the first page.
    // The margins are zero because the raster covers the whole paper.
    fWriter->setPageLayout(layout);
    if (!fPainter.begin(fWriter.get())) throw EPrinter("Cannot write the print file " + FileName);
  }
  ~PdfFileOutput() override {
    if (fPainter.isActive()) fPainter.end();
  }

  void AddPage(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t RowBytes) override {
    // The painter has already opened page one, so the first call sees 0 and adds none; the second
    // sees 1 and starts a new page.
    if (fPages++ > 0) fWriter->newPage();
    // QImage wraps the caller's rows without copying them. The row length is passed because packed
    // rows need not be multiples of four bytes: 2481 pixels take 7443.
    const QImage image(Pixels, Width, Height, qsizetype(RowBytes), QImage::Format_BGR888);
    const QRect target = fPainter.viewport();
    fPainter.drawImage(QRect(0, 0, target.width(), target.height()), image);
  }
  // The document goes in place only once it is whole.
  bool Finish() override {
    // Ending the painter writes the tail of the PDF through fDevice, so the failure flag is tested
    // after it and Commit comes last.
    if (!fPainter.end() || fDevice->Failed()) return false;
    try {
      fDevice->Commit();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  // Nothing of the job reaches the disk; a file of that name stays as it was.
  void Cancel() override {
    // Taken down from user to used: the painter draws on the writer, and the writer writes to the
    // device. Commit is never called on this path.
    fPainter.end();
    fWriter.reset();
    fDevice.reset();
  }

private:
  // Members are destroyed in reverse order, so the painter goes before the writer and the writer
  // before the device. Keep this order.
  std::unique_ptr<SaveFileDevice> fDevice;
  std::unique_ptr<QPdfWriter> fWriter;
  QPainter fPainter;
  int32_t fPages = 0;
};

}  // namespace

void installPrinterBackend(const PrinterBackendHooks& Hooks) noexcept { backendSlot() = Hooks; }
const PrinterBackendHooks& printerBackend() noexcept { return backendSlot(); }

TPrinter::TPrinter() : fDevice(std::make_unique<Device>()) {}

TPrinter::~TPrinter() {
  if (fPrinting) Abort();
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names{kPdfPrinterName};
  if (printerBackend().PrinterNames != nullptr) {
    // Skipping empty names shifts the later ones: a backend list of "A", "", "B" gives B index 2
    // here.
    for (std::string& name : printerBackend().PrinterNames())
      if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

int32_t TPrinter::DefaultPrinterIndex() const {
  if (printerBackend().DefaultPrinterName == nullptr) return 0;
  const std::string name = printerBackend().DefaultPrinterName();
  if (name.empty()) return 0;
  const std::vector<std::string> names = Printers();
  // Starts at 1 so that a system printer that shares the PDF printer's name is still found under
  // its own index.
  for (size_t i = 1; i < names.size(); ++i)
    if (names[i] == name) return int32_t(i);
  return 0;
}

std::string TPrinter::PrinterName() const { return fPrinterIndex == 0 ? std::string(kPdfPrinterName) : fPrinterName; }

void TPrinter::SetCopies(int32_t Value) {
  requireIdle("copies");
  if (Value < 1 || Value > 999) throw EPrinter("Number of copies out of range");
  fCopies = Value;
}

void TPrinter::requireIdle(const char* What) const {
  if (fPrinting) throw EPrinter(std::string("Cannot change the ") + What + " while printing");
}

void TPrinter::SetPrinterIndex(int32_t Value) {
  requireIdle("printer");
  if (Value == -1) Value = DefaultPrinterIndex();
  const std::vector<std::string> names = Printers();
  // Checked before anything is stored, so a refused index leaves the old selection in place.
  if (Value < 0 || Value >= int32_t(names.size())) throw EPrinter("Printer selected is not valid");
  fPrinterIndex = Value;
  fPrinterName = Value == 0 ? std::string() : names[size_t(Value)];
  if (Value > 0) takeDefaultPaper();
}

// Keeps the present paper when the backend gives none or one out of range. The shorter side
// becomes the width, so 11 by 8.5 is stored as 8.5 by 11.
void TPrinter::takeDefaultPaper() {
  double w = 0, h = 0;
  if (printerBackend().DefaultPaper != nullptr && printerBackend().DefaultPaper(fPrinterName, w, h) && w >= 0.1 &&
      w <= 200 && h >= 0.1 && h <= 200) {
    fPaperWidth = std::min(w, h);
    fPaperHeight = std::max(w, h);
  }
}

void TPrinter::ResetDevice() {
  requireIdle("printer");
  if (fPrinterIndex == 0) return;
  const std::vector<std::string> names = Printers();
  // Searches by name because the list is read afresh and the index may have moved. Printers always
  // has its first entry, so begin() + 1 is valid.
  const auto found = std::find(names.begin() + 1, names.end(), fPrinterName);
  if (found == names.end()) throw EPrinter("Printer selected is not valid");
  fPrinterIndex = int32_t(found - names.begin());
  takeDefaultPaper();
}

void TPrinter::SetOutputFileName(const std::string& Value) {
  requireIdle("output file");
  fOutputFileName = Value;
}

void TPrinter::SetPaperSize(double WidthInches, double HeightInches) {
  requireIdle("paper size");
  // Written as negated range tests so that NaN, which fails every comparison, is refused too.
  if (!(WidthInches >= 0.1 && WidthInches <= 200) || !(HeightInches >= 0.1 && HeightInches <= 200))
    throw EPrinter("Paper size out of range");
  fPaperWidth = WidthInches;
  fPaperHeight = HeightInches;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  requireIdle("orientation");
  fOrientation = Value;
}

void TPrinter::SetResolution(int32_t Value) {
  requireIdle("resolution");
  if (Value < 1 || Value > 1200) throw EPrinter("Printer resolution out of range");
  fResolution = Value;
}

// The stored paper is portrait, so landscape swaps the sides: 8.27 inches at 300 dpi gives 2481
// pixels, and landscape takes 11.69 for 3507.
int32_t TPrinter::PageWidth() const noexcept {
  const double w = fOrientation == poPortrait ? fPaperWidth : fPaperHeight;
  return int32_t(std::lround(w * fResolution));
}

int32_t TPrinter::PageHeight() const noexcept {
  const double h = fOrientation == poPortrait ? fPaperHeight : fPaperWidth;
  return int32_t(std::lround(h * fResolution));
}

void TPrinter::preparePage() {
  TBitmap& page = fDevice->page;
  if (page.PixelFormat() != pf24bit) page.SetPixelFormat(pf24bit);
  if (page.Width() != PageWidth() || page.Height() != PageHeight()) page.SetSize(PageWidth(), PageHeight());
  const int64_t rowBytes = page.RowBytes();
  // All bytes 0xFF make white paper.
  for (int32_t y = 0; y < page.Height(); ++y) std::memset(page.ScanLine(y), 0xFF, size_t(rowBytes));
  TCanvas* canvas = page.Canvas();
  canvas->Refresh();
  if (detail::DeviceContext* dc = detail::asDc(canvas->Handle())) {
    dc->hasDeviceFacts = true;
    dc->factsWidth = page.Width();
    dc->factsHeight = page.Height();
    dc->factsDpiX = fResolution;
    dc->factsDpiY = fResolution;
  }
}

TCanvas* TPrinter::Canvas() {
  TBitmap& page = fDevice->page;
  // Prepares the page only when its size or format no longer fits, so repeated calls within a
  // document do not wipe what has been drawn.
  if (page.Width() != PageWidth() || page.Height() != PageHeight() || page.PixelFormat() != pf24bit)
    preparePage();
  return page.Canvas();
}

void TPrinter::BeginDoc() {
  if (fPrinting) throw EPrinter("Printing in progress");
  PrintJobSettings settings;
  settings.PrinterName = fPrinterName;
  settings.Title = Title;
  settings.PaperWidth = fPaperWidth;
  settings.PaperHeight = fPaperHeight;
  settings.Orientation = fOrientation;
  settings.Resolution = fResolution;
  settings.Copies = fCopies;
  std::unique_ptr<PrinterOutput> output;
  if (fPrinterIndex == 0) {
    if (fOutputFileName.empty()) throw EPrinter("No output file for the printer");
    output = std::make_unique<PdfFileOutput>(fOutputFileName, settings);
  } else {
    if (printerBackend().OpenJob != nullptr) output = printerBackend().OpenJob(settings);
    if (!output) throw EPrinter("Cannot start printing on " + fPrinterName);
  }
  // Nothing in the printer changes before this point, so a failure to open the output leaves it
  // idle.
  fDevice->output = std::move(output);
  fPrinting = true;
  fAborted = false;
  fPageNumber = 1;
  preparePage();
}

// Copies the raster into tightly packed rows, leaving out any row padding. A4 at 300 dpi needs
// 2481 * 3 * 3507 bytes, about 26 MB, for each page.
void TPrinter::emitPage() {
  TBitmap& page = fDevice->page;
  // The platform bitmap keeps its rows bottom-up: the output gets them top
  // row first.
  std::vector<uint8_t> rows(size_t(page.Width()) * 3 * size_t(page.Height()));
  for (int32_t y = 0; y < page.Height(); ++y)
    std::memcpy(rows.data() + size_t(y) * size_t(page.Width()) * 3, page.ScanLine(y), size_t(page.Width()) * 3);
  fDevice->output->AddPage(rows.data(), page.Width(), page.Height(), int64_t(page.Width()) * 3);
}

void TPrinter::NewPage() {
  if (!fPrinting) throw EPrinter("Printer is not currently printing");
  // The page must go out before preparePage blanks the same raster. If this throws, the document
  // stays open with its page number unchanged.
  emitPage();
  ++fPageNumber;
  preparePage();
}

void TPrinter::EndDoc() {
  if (!fPrinting) throw EPrinter("Printer is not currently printing");
  try {
    emitPage();
  } catch (...) {
    // A last page that cannot be delivered drops the whole document, and the caller still gets the
    // original exception.
    Abort();
    throw;
  }
  fPrinting = false;
  // The output moves to a local and the printing flag is already cleared, so the printer is idle
  // and the output freed even when Finish fails.
  const std::unique_ptr<PrinterOutput> output = std::move(fDevice->output);
  if (!output->Finish())
    throw EPrinter(fPrinterIndex == 0 ? "Cannot write the print file " + fOutputFileName
                                      : "Cannot complete the print job on " + fPrinterName);
}

// Does nothing outside a document, so it can be called at any time.
void TPrinter::Abort() {
  if (!fPrinting) return;
  fPrinting = false;
  fAborted = true;
  fDevice->output->Cancel();
  fDevice->output.reset();
}

TPrinter* Printer() {
  if (TPrinter* current = currentPrinter()) return current;
  static TPrinter own;
  return &own;
}

TPrinter* SetPrinter(TPrinter* Value) {
  // Read before the slot changes. Printer never returns null, so the result can be passed back
  // later to restore it.
  TPrinter* previous = Printer();
  currentPrinter() = Value;
  return previous;
}

}  // namespace varnexa
