#pragma once
// The printer: a page canvas at the printer's resolution, started and ended
// by the caller (BeginDoc, NewPage, EndDoc). Every page is drawn into a
// raster of the printable page and handed to the output device when the page
// ends. The output device here is a PDF file (OutputFileName); a document
// without an output file name cannot start.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace varnexa {

class TCanvas;

class EPrinter : public Exception {
public:
  using Exception::Exception;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The names of the printers to choose from; the PDF-file printer is
  // always the first.
  std::vector<std::string> Printers() const;
  int32_t PrinterIndex() const noexcept { return fPrinterIndex; }
  // EPrinter for an index outside Printers or while printing.
  void SetPrinterIndex(int32_t Value);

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

  std::string fOutputFileName;
  int32_t fPrinterIndex = 0;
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
TPrinter* Printer();
// Makes Value the current printer and returns the previous one; the caller
// keeps owning both. nullptr returns to the process's own printer.
TPrinter* SetPrinter(TPrinter* Value);

}  // namespace varnexa
