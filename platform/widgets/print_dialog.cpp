// The print dialog over the toolkit's print dialog: the printer object's
// settings go into a toolkit printer for the dialog and come back from it.

#include "platform/widgets/print_dialog.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/printer.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TPrintDialog::Execute() {
  // The dialog is a widget, and the toolkit needs its application object before any widget is
  // made.
  detail::ensureGuiApplication();
  TPrinter* printer = Printer();
  QPrinter settings(QPrinter::HighResolution);
  // Index 0 stands for output to a PDF file; other indexes name a real printer.
  if (printer->PrinterIndex() == 0) {
    settings.setOutputFormat(QPrinter::PdfFormat);
    settings.setOutputFileName(QString::fromStdString(printer->OutputFileName()));
  } else {
    settings.setPrinterName(QString::fromStdString(printer->PrinterName()));
  }
  settings.setCopyCount(printer->Copies());
  settings.setPageOrientation(printer->Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  settings.setDocName(QString::fromStdString(printer->Title));
  QPrintDialog dialog(&settings, QApplication::activeWindow());
  // The dialog has changed only the local settings so far, so cancelling leaves the printer object
  // as it was.
  if (dialog.exec() != QDialog::Accepted) return false;

  int32_t index = 0;
  if (settings.outputFormat() != QPrinter::PdfFormat) {
    const std::vector<std::string> names = printer->Printers();
    // Entry 0 is skipped because it is the PDF output, so the list must have at least that entry.
    // The index is still counted from the list's start: the first real printer is 1. An unknown
    // name returns false before anything is written back.
    const auto found = std::find(names.begin() + 1, names.end(), settings.printerName().toStdString());
    if (found == names.end()) return false;
    index = int32_t(found - names.begin());
  }
  if (index != printer->PrinterIndex()) printer->SetPrinterIndex(index);
  if (index == 0) printer->SetOutputFileName(settings.outputFileName().toStdString());
  // Keeps the count from 1 to 999, so 0 would become 1.
  printer->SetCopies(std::clamp(settings.copyCount(), 1, 999));
  printer->SetOrientation(settings.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
  return true;
}

}  // namespace varnexa
