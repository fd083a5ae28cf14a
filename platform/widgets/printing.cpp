// The system's printers over the toolkit's print support: their names, the
// default one, their default paper, and print jobs that take the printer
// object's page rasters. Installed into the drawing layer when the widget
// half is loaded.

#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/printer.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/printing_p.h"

namespace varnexa {
namespace {

std::vector<std::string> printerNames() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  return names;
}

std::string defaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

// Both sizes stay untouched when the answer is false, that is for a name the system does not know
// or a printer without a valid default page size. On success they are in inches, the unit the
// job's paper is set up in.
bool defaultPaper(const std::string& Name, double& WidthInches, double& HeightInches) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(Name));
  if (info.isNull()) return false;
  const QPageSize size = info.defaultPageSize();
  if (!size.isValid()) return false;
  const QSizeF inches = size.size(QPageSize::Inch);
  WidthInches = inches.width();
  HeightInches = inches.height();
  return true;
}

// A job on a system printer: each raster fills the paper, no margins of the
// device's own (the printer object's page is the whole sheet).
class SystemPrinterOutput : public PrinterOutput {
public:
  // Everything that shapes the job is set before the painter begins, since Qt does not accept most
  // of these settings once the printer is active.
  explicit SystemPrinterOutput(const PrintJobSettings& Settings) : fPrinter(QPrinter::HighResolution) {
    fPrinter.setPrinterName(QString::fromStdString(Settings.PrinterName));
    fPrinter.setOutputFormat(QPrinter::NativeFormat);
    fPrinter.setDocName(QString::fromStdString(Settings.Title));
    fPrinter.setResolution(Settings.Resolution);
    fPrinter.setCopyCount(Settings.Copies);
    fPrinter.setFullPage(true);
    // The paper size goes in unrotated and QPageLayout turns it for landscape: 8.5 by 11 gives a
    // page 11 wide and 8.5 high.
    fPrinter.setPageLayout(QPageLayout(QPageSize(QSizeF(Settings.PaperWidth, Settings.PaperHeight), QPageSize::Inch),
                                       Settings.Orientation == poPortrait ? QPageLayout::Portrait
                                                                          : QPageLayout::Landscape,
                                       QMarginsF(0, 0, 0, 0)));
    if (!fPrinter.isValid() || !fPainter.begin(&fPrinter))
      throw EPrinter("Cannot start printing on " + Settings.PrinterName);
  }
  // The painter is still active only when neither Finish nor Cancel has ended it, so a job dropped
  // halfway, by an exception for instance, is aborted rather than sent out with the pages it has.
  ~SystemPrinterOutput() override {
    if (fPainter.isActive()) {
      fPrinter.abort();
      fPainter.end();
    }
  }

  void AddPage(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t RowBytes) override {
    // Beginning the painter has already opened the first page, so newPage is asked for from the
    // second raster on.
    if (fPages++ > 0 && !fPrinter.newPage()) throw EPrinter("Cannot start a new page on " + fName());
    // The image borrows Pixels without copying, so they must stay valid during the call. Each
    // pixel is three bytes, blue first, and RowBytes may be larger than Width * 3.
    const QImage image(Pixels, Width, Height, qsizetype(RowBytes), QImage::Format_BGR888);
    const QRect target = fPainter.viewport();
    fPainter.drawImage(QRect(0, 0, target.width(), target.height()), image);
  }
  // The state is read only after end() has closed the job, because closing can itself fail.
  bool Finish() override { return fPainter.end() && fPrinter.printerState() != QPrinter::Error; }
  void Cancel() override {
    // Aborting comes first: end() on its own would complete the job.
    fPrinter.abort();
    fPainter.end();
  }

private:
  std::string fName() const { return fPrinter.printerName().toStdString(); }

  // Declared before the painter, so it is destroyed after it: the device has to outlive the
  // painter that draws on it.
  QPrinter fPrinter;
  QPainter fPainter;
  int32_t fPages = 0;
};

// QPrinter needs the application object, hence the first line. A job that cannot start comes out
// as the constructor's EPrinter, not as a null pointer.
std::unique_ptr<PrinterOutput> openJob(const PrintJobSettings& Settings) {
  detail::ensureGuiApplication();
  return std::make_unique<SystemPrinterOutput>(Settings);
}

}  // namespace

void detail::installSystemPrinters() noexcept {
  PrinterBackendHooks hooks;
  hooks.PrinterNames = printerNames;
  hooks.DefaultPrinterName = defaultPrinterName;
  hooks.DefaultPaper = defaultPaper;
  hooks.OpenJob = openJob;
  installPrinterBackend(hooks);
}

}  // namespace varnexa
