#include "platform/gui/printer.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi_objects_p.h"

namespace varnexa {

struct TPrinter::Device {
  TBitmap page;
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
};

namespace {

TPrinter*& currentPrinter() {
  static TPrinter* current = nullptr;
  return current;
}

}  // namespace

TPrinter::TPrinter() : fDevice(std::make_unique<Device>()) {}

TPrinter::~TPrinter() {
  if (fPrinting) Abort();
}

std::vector<std::string> TPrinter::Printers() const { return {"PDF file"}; }

void TPrinter::requireIdle(const char* What) const {
  if (fPrinting) throw EPrinter(std::string("Cannot change the ") + What + " while printing");
}

void TPrinter::SetPrinterIndex(int32_t Value) {
  requireIdle("printer");
  if (Value < 0 || Value >= int32_t(Printers().size())) throw EPrinter("Printer selected is not valid");
  fPrinterIndex = Value;
}

void TPrinter::SetOutputFileName(const std::string& Value) {
  requireIdle("output file");
  fOutputFileName = Value;
}

void TPrinter::SetPaperSize(double WidthInches, double HeightInches) {
  requireIdle("paper size");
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
  if (page.Width() != PageWidth() || page.Height() != PageHeight() || page.PixelFormat() != pf24bit)
    preparePage();
  return page.Canvas();
}

void TPrinter::BeginDoc() {
  if (fPrinting) throw EPrinter("Printing in progress");
  if (fOutputFileName.empty()) throw EPrinter("No output file for the printer");
  auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(fOutputFileName));
  writer->setResolution(fResolution);
  writer->setTitle(QString::fromStdString(Title));
  writer->setCreator(QStringLiteral("Varnexa"));
  QPageLayout layout(QPageSize(QSizeF(fPaperWidth, fPaperHeight), QPageSize::Inch),
                     fOrientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                     QMarginsF(0, 0, 0, 0));
  writer->setPageLayout(layout);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(writer.get())) throw EPrinter("Cannot write the print file " + fOutputFileName);
  fDevice->writer = std::move(writer);
  fDevice->painter = std::move(painter);
  fPrinting = true;
  fAborted = false;
  fPageNumber = 1;
  preparePage();
}

void TPrinter::emitPage() {
  TBitmap& page = fDevice->page;
  QImage image(page.Width(), page.Height(), QImage::Format_BGR888);
  for (int32_t y = 0; y < page.Height(); ++y)
    std::memcpy(image.scanLine(y), page.ScanLine(y), size_t(page.Width()) * 3);
  const QRect target = fDevice->painter->viewport();
  fDevice->painter->drawImage(QRect(0, 0, target.width(), target.height()), image);
}

void TPrinter::NewPage() {
  if (!fPrinting) throw EPrinter("Printer is not currently printing");
  emitPage();
  fDevice->writer->newPage();
  ++fPageNumber;
  preparePage();
}

void TPrinter::EndDoc() {
  if (!fPrinting) throw EPrinter("Printer is not currently printing");
  emitPage();
  fPrinting = false;
  const bool ok = fDevice->painter->end();
  fDevice->painter.reset();
  fDevice->writer.reset();
  if (!ok) throw EPrinter("Cannot write the print file " + fOutputFileName);
}

void TPrinter::Abort() {
  if (!fPrinting) return;
  fPrinting = false;
  fAborted = true;
  fDevice->painter->end();
  fDevice->painter.reset();
  fDevice->writer.reset();
  std::remove(fOutputFileName.c_str());
}

TPrinter* Printer() {
  if (TPrinter* current = currentPrinter()) return current;
  static TPrinter own;
  return &own;
}

TPrinter* SetPrinter(TPrinter* Value) {
  TPrinter* previous = Printer();
  currentPrinter() = Value;
  return previous;
}

}  // namespace varnexa
