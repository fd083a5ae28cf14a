#pragma once
// The printer: a page canvas at the printer's resolution, started and ended
// by the caller (BeginDoc, NewPage, EndDoc). Every page is drawn into a
// raster of the printable page and handed to the output device when the page
// ends. Printer 0 writes a PDF file (OutputFileName; a document without an
// output file name cannot start); the system's printers follow it when the
// widget half has installed its printing backend (PrinterBackendHooks).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TCanvas;

class VARNEXA_API EPrinter : public Exception {
public:
  using Exception::Exception;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// One print job as the output device receives it.
struct VARNEXA_API PrintJobSettings {
  std::string PrinterName;
  std::string Title;
  double PaperWidth = 8.27;  // inches, portrait
  double PaperHeight = 11.69;
  TPrinterOrientation Orientation = poPortrait;
  int32_t Resolution = 300;
  int32_t Copies = 1;
};

// Where the pages of a job go. AddPage receives the page raster (24-bit
// rows, blue-green-red, top row first, RowBytes apart).
class VARNEXA_API PrinterOutput {
public:
  virtual ~PrinterOutput() = default;
  virtual void AddPage(const uint8_t* Pixels, int32_t Width, int32_t Height, int64_t RowBytes) = 0;
  // Closes the job; false when it could not be completed.
  [[nodiscard]] virtual bool Finish() = 0;
  // Drops the job.
  virtual void Cancel() = 0;
};

// The system's printers, reached through the widget half (the drawing layer
// loads no printing library). Without them only the PDF-file printer exists.
struct VARNEXA_API PrinterBackendHooks {
  // The names of the installed printers, and the default one ("" when none).
  std::vector<std::string> (*PrinterNames)() = nullptr;
  std::string (*DefaultPrinterName)() = nullptr;
  // The printer's default paper in inches, portrait; false when it is unknown.
  bool (*DefaultPaper)(const std::string& Name, double& WidthInches, double& HeightInches) = nullptr;
  // Starts a job on the named printer; nullptr (or an EPrinter) when it
  // cannot start.
  std::unique_ptr<PrinterOutput> (*OpenJob)(const PrintJobSettings& Settings) = nullptr;
};

// Replaces the installed backend (PrinterBackendHooks{} removes it).
VARNEXA_INTERNAL_API void installPrinterBackend(const PrinterBackendHooks& Hooks) noexcept;
VARNEXA_API const PrinterBackendHooks& printerBackend() noexcept;

class VARNEXA_API TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The names of the printers to choose from; the PDF-file printer is
  // always the first, the system's printers follow.
  std::vector<std::string> Printers() const;
  int32_t PrinterIndex() const noexcept { return fPrinterIndex; }
  // -1 selects the system's default printer (the PDF-file printer when there
  // is none). Choosing a system printer takes its default paper. EPrinter
  // for an index outside Printers or while printing.
  void SetPrinterIndex(int32_t Value);
  // The index in Printers of the system's default printer; 0 without one.
  int32_t DefaultPrinterIndex() const;
  // The name of the selected printer.
  std::string PrinterName() const;
  // Selects the current printer again with its default paper, keeping the
  // copies, the orientation and the title. EPrinter when the printer has
  // gone (it is no longer among Printers) or while printing.
  void ResetDevice();

  // Copies of every page the printer makes (1 .. 999); the PDF-file printer
  // writes each page once. EPrinter while printing or outside that range.
  int32_t Copies() const noexcept { return fCopies; }
  void SetCopies(int32_t Value);

  // Where the PDF-file printer writes.
  const std::string& OutputFileName() const noexcept { return fOutputFileName; }
  void SetOutputFileName(const std::string& Value);

  // The paper in inches, portrait (default: A4). EPrinter while printing or
  // for sizes outside 0.1 .. 200 inches.
  double PaperWidth() const noexcept { return fPaperWidth; }
  double PaperHeight() const noexcept { return fPaperHeight; }
  void SetPaperSize(double WidthInches, double HeightInches);
  TPrinterOrientation Orientation() const noexcept { return fOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  // Dots per inch in both directions (default 300). EPrinter while printing
  // or outside 1 .. 1200.
  int32_t Resolution() const noexcept { return fResolution; }
  void SetResolution(int32_t Value);

  // The printable page in device pixels (the paper as oriented).
  int32_t PageWidth() const noexcept;
  int32_t PageHeight() const noexcept;

  // The canvas of the current page. Its device answers the printer's
  // resolution and page size (GetDeviceCaps HORZRES, VERTRES, LOGPIXELSX,
  // LOGPIXELSY), also between documents, for measuring.
  TCanvas* Canvas();

  // The document name written into the output.
  std::string Title;

  // Starts a document with a blank first page. EPrinter when already
  // printing or the output cannot be opened.
  void BeginDoc();
  // Ends the current page and starts a blank one. EPrinter outside a document.
  void NewPage();
  // Ends the last page and closes the output. EPrinter outside a document.
  void EndDoc();
  // Drops the document; the output file is removed.
  void Abort();
  bool Printing() const noexcept { return fPrinting; }
  bool Aborted() const noexcept { return fAborted; }
  // 1 for the first page of a document.
  int32_t PageNumber() const noexcept { return fPageNumber; }

private:
  struct Device;
  void requireIdle(const char* What) const;
  void preparePage();
  void emitPage();
  void takeDefaultPaper();

  std::string fOutputFileName;
  std::string fPrinterName;  // the system printer chosen; "" for the PDF file
  int32_t fPrinterIndex = 0;
  int32_t fCopies = 1;
  double fPaperWidth = 8.27;
  double fPaperHeight = 11.69;
  TPrinterOrientation fOrientation = poPortrait;
  int32_t fResolution = 300;
  bool fPrinting = false;
  bool fAborted = false;
  int32_t fPageNumber = 0;
  std::unique_ptr<Device> fDevice;
};

// The process's current printer, created on first use.
VARNEXA_API TPrinter* Printer();
// Makes Value the current printer and returns the previous one; the caller
// keeps owning both. nullptr returns to the process's own printer.
VARNEXA_API TPrinter* SetPrinter(TPrinter* Value);

}  // namespace varnexa
