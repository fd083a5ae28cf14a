// Printing the images of the list: one image per printer page through the
// single-image page layout, and contact sheets of thumbnails for the
// printer, previews, bitmaps and image files.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_format.h"
#include "procfront/proc_component.h"

namespace varnexa {
namespace {

// Cut toward zero; values beyond the 32-bit range (or not numbers, from an
// empty page or image) are held to it rather than overflowing.
int32_t truncTo(double v) {
  // Only a NaN differs from itself. It has to be caught first, because clamp would let it through
  // and its conversion to an integer is undefined.
  if (!(v == v)) return 0;
  // Clamping comes before the conversion, which is undefined outside the 32-bit range: 2.9 gives
  // 2, -2.9 gives -2 and 1e12 gives 2147483647.
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Nearest integer (halves to even), held to the 32-bit range like truncTo.
int32_t roundTo(double v) { return truncTo(std::nearbyint(v)); }

// The image's bitmap, given back to the container when the holder goes.
class HeldImage {
public:
  HeldImage(TVXCustomMultiBitmap* Container, int32_t Index)
      : fContainer(Container), fIndex(Index), fBitmap(Container->GetTVXBitmap(Index)) {}
  ~HeldImage() {
    // A null bitmap was never obtained, so there is nothing to give back.
    if (fBitmap != nullptr) fContainer->ReleaseBitmap(fIndex, false);
  }
  // A copy would release the same index a second time.
  HeldImage(const HeldImage&) = delete;
  HeldImage& operator=(const HeldImage&) = delete;
  TVXBitmap* get() const noexcept { return fBitmap; }

private:
  TVXCustomMultiBitmap* fContainer;
  int32_t fIndex;
  TVXBitmap* fBitmap;
};

}  // namespace

// Created on first use and owned by this object; callers must not delete the pointer, and later
// calls return the same one.
TIOPrintPreviewParams* TVarnexaMIO::PrintPreviewParams() {
  if (!fPrintPreviewParams) fPrintPreviewParams = std::make_unique<TIOPrintPreviewParams>();
  return fPrintPreviewParams.get();
}

void TVarnexaMIO::PrintImagePos(int32_t ImageIndex, TCanvas* PrtCanvas, double x, double y, double Width,
                                double Height, double GammaCorrection, bool PrintAnnotations) {
  if (VXMBitmap() == nullptr) return;
  // Declared before io, so io is destroyed first and does not outlive its hold on the bitmap.
  HeldImage image(VXMBitmap(), ImageIndex);
  if (image.get() == nullptr) throw EVXException("Cannot access image");
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(image.get());
  if (TIOParams* params = Params(ImageIndex)) {
    // Without annotations only the resolution is taken over from the page's parameters, and the
    // rest of io's parameters keep their defaults.
    if (PrintAnnotations) io->Params()->Assign(params);
    io->Params()->SetDpiX(params->DpiX());
    io->Params()->SetDpiY(params->DpiY());
  }
  io->SetPrintingMaintainAR(fPrintingMaintainAR);
  io->SetPrintingFilterOnSubsampling(fPrintingFilterOnSubsampling);
  io->PrintImagePos(PrtCanvas, x, y, Width, Height, GammaCorrection, PrintAnnotations, false);
}

// First collects the indexes to print, then prints them one per page, each through its own
// temporary TVarnexaIO. ImageIndex is a plain index, -7 for every image or -9 for those the view
// marks.
void TVarnexaMIO::PrintImage(int32_t ImageIndex, TCanvas* PrtCanvas, double MarginLeft, double MarginTop,
                             double MarginRight, double MarginBottom, TVXVerticalPos VerticalPos,
                             TVXHorizontalPos HorizontalPos, TVXSize Size, double SpecWidth, double SpecHeight,
                             double GammaCorrection, bool PrintAnnotations, const std::string& Heading,
                             int32_t HeadingHeight, TColor HeadingColor) {
  if (VXMBitmap() == nullptr) return;
  std::vector<int32_t> images;
  if (ImageIndex == -7) {
    for (int32_t i = 0; i < VXMBitmap()->Count(); ++i) images.push_back(i);
  } else if (ImageIndex == -9) {
    // The images the view marks: the frame it shows, or its selection in
    // index order; without a view the first image.
    if (fMView == nullptr) {
      if (VXMBitmap()->Count() > 0) images.push_back(0);
    } else if (fMView->DisplayMode() == mdSingle) {
      images.push_back(fMView->VisibleFrame());
    } else {
      for (int32_t i = 0; i < VXMBitmap()->Count(); ++i)
        if (fMView->IsSelected(i)) images.push_back(i);
    }
  } else {
    images.push_back(ImageIndex);
  }
  bool first = true;
  for (int32_t idx : images) {
    // The first image goes on the page that is already open, so three images ask for two new
    // pages. NewPage acts on Printer(), so with several images PrtCanvas has to be the canvas of
    // that printer, or they are drawn over one another.
    if (!first) Printer()->NewPage();
    first = false;
    // The holder lives for one pass, so only one image is held at a time.
    HeldImage image(VXMBitmap(), idx);
    if (image.get() == nullptr) throw EVXException("Cannot access image");
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(image.get());
    if (TIOParams* params = Params(idx)) {
      if (PrintAnnotations) io->Params()->Assign(params);
      io->Params()->SetDpiX(params->DpiX());
      io->Params()->SetDpiY(params->DpiY());
    }
    io->OnPrintPage = OnPrintPage;
    // This is the index in the list, not a count of printed pages: printing image 5 alone passes
    // 5.
    io->SetPrintPageIndex(idx);
    io->SetPrintingMaintainAR(fPrintingMaintainAR);
    io->SetPrintingFilterOnSubsampling(fPrintingFilterOnSubsampling);
    io->PrintImage(PrtCanvas, MarginLeft, MarginTop, MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size,
                   SpecWidth, SpecHeight, GammaCorrection, PrintAnnotations, false, Heading, HeadingHeight,
                   HeadingColor);
  }
}

// Lays the images out in a grid of equal cells. Page size, margins and gaps are in inches,
// multiplied by DpiX and DpiY to give pixels; a caller passing a resolution of 1 can therefore
// give them in pixels. PageNo counts from zero and selects the first image. The background is not
// painted here, so callers fill it beforehand.
void TVarnexaMIO::RenderContactSheet(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth,
                                     double PageHeight, bool OnlyOnePage, int32_t Columns, int32_t Rows,
                                     double HorizSpace, double VertSpace, bool PrintSelected, double MarginLeft,
                                     double MarginTop, double MarginRight, double MarginBottom, bool DrawBox,
                                     bool DrawText, bool DrawShadow, TColor BoxColor, TColor BackgroundColor,
                                     const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor,
                                     int32_t PageNo) {
  fAborting = false;
  // All four values are divisors further down. DoFinishWork is called on this exit as on every
  // other.
  if (Columns < 1 || Rows < 1 || DpiX <= 0 || DpiY <= 0) {
    DoFinishWork();
    throw EVXException("Invalid contact sheet layout");
  }
  // Both io and proc are bound to this bitmap, so each image assigned to it can be given its
  // shadow and be drawn without new helpers.
  TVXBitmap work;
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&work);
  std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(&work);
  double headingSpace = 0;

  // Captures PageNo by reference, so a call after PageNo is raised heads the new page. It also
  // sets headingSpace, which places the rows below the heading.
  auto drawHeading = [&] {
    headingSpace = 0;
    std::string s = Heading;
    const std::string marker = "###";
    // On the first page the marker is simply removed; on later ones it is replaced by a space and
    // the page text, where PageNo 1 is shown as 2.
    const std::string page =
        PageNo == 0 ? std::string() : " " + Format(VXGetMsgWord(VXMsg_PageX), {TVarRec(PageNo + 1)});
    // The search goes on behind the inserted text, so a page text that held the marker itself
    // could not loop forever.
    for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + page.size()))
      s.replace(at, marker.size(), page);
    if (!s.empty()) {
      Canvas->Font()->SetStyle(TFontStyles{fsBold});
      // HeadingHeight is a percentage of the page height: 2 on an 11 inch page at 600 DPI gives
      // 132 pixels.
      Canvas->Font()->SetHeight(roundTo((DpiY * PageHeight * HeadingHeight / 100.0)));
      Canvas->Font()->SetColor(HeadingColor);
    }
    // Called for an empty heading too, and before the text is fitted and measured, so that changes
    // a handler makes to the font are taken into account.
    if (OnPrintPage) OnPrintPage(this, PageNo, true, DpiX, DpiY, PageWidth, PageHeight, s, Canvas->Font());
    if (!s.empty()) {
      const double avail = PageWidth - MarginLeft - MarginRight;
      s = VXFitTextToWidth(Canvas, s, roundTo((DpiX * avail)));
      const TSize extent = Canvas->TextExtent(s);
      headingSpace = double(extent.cy) / DpiY + HorizSpace;
      // Centred between the side margins. With 7.5 inches available, a left margin of 0.5 and a
      // text 1500 pixels wide at 300 DPI, x is ((7.5 - 5) / 2 + 0.5) * 300 = 525.
      Canvas->TextOut(truncTo(((avail - double(extent.cx) / DpiX) / 2 + MarginLeft) * DpiX), truncTo(DpiY * MarginTop),
                      s);
    }
  };

  try {
    drawHeading();
    // N columns have N - 1 gaps. A page 8 inches wide with margins of 0.5, three columns and gaps
    // of 0.5 leaves (8 - (1 + 1)) / 3 = 2 inches for each cell.
    const double cellW = (PageWidth - (MarginLeft + MarginRight + (Columns - 1) * HorizSpace)) / Columns;
    // Has to follow drawHeading, which sets headingSpace. The cell height is worked out once and
    // kept for all pages of this call.
    const double cellH =
        (PageHeight - (MarginTop + headingSpace + MarginBottom + (Rows - 1) * VertSpace)) / Rows;
    // Page 2 of a sheet with 3 columns and 4 rows starts at image 24.
    const int32_t first = PageNo > 0 ? PageNo * Columns * Rows : 0;
    // With PrintSelected and a view, the view's selection in its order.
    const std::vector<int32_t> images = savedImages(PrintSelected);
    const auto count = static_cast<int32_t>(images.size());
    // A page past the last image gives zero rather than a negative count, and only the heading is
    // drawn. With 30 images and first at 24, six are left.
    int32_t n = std::max(0, count - first);
    if (OnlyOnePage && Columns * Rows < n) n = Columns * Rows;
    int32_t remaining = n;
    int32_t col = 0, row = 0;
    for (int32_t k = first; k < first + n; ++k) {
      {
        const int32_t idx = images[static_cast<size_t>(k)];
        // The enclosing block ends the hold before the page changes and before OnProgress is
        // called.
        HeldImage image(VXMBitmap(), idx);
        if (image.get() == nullptr) throw EVXException("Cannot access image");
        // The shadow is added to work, not to the bitmap held from the container.
        work.Assign(image.get());
        if (DrawShadow) {
          // The thumbnail grows by the shadow, which falls right and below
          // it; both are then flattened onto the background.
          if (!work.SetPixelFormat(vx24RGB)) throw EVXException("Cannot convert the image for its shadow");
          proc->AddSoftShadow(3.0, 3, 3, true, clBlack, 100, 128);
          work.RemoveAlphaChannel(true, BackgroundColor);
        }
        // Column 2 with cells of 2 inches, gaps of 0.5 and a left margin of 0.5 starts at 2 * 2.5
        // + 0.5 = 5.5 inches.
        const double cellX = col * (cellW + HorizSpace) + MarginLeft;
        const double cellY = row * (cellH + VertSpace) + MarginTop + headingSpace;
        // These stay zero for texts that are missing or switched off, which leaves their height to
        // the image.
        double topH = 0, bottomH = 0, infoH = 0;
        if (DrawText) {
          TVXImageInfo* info = VXMBitmap()->GetImageInfo(idx);
          // Draws one line centred in the cell and records its height for the image placement
          // below. Where is 0 for the top edge, 1 for the bottom edge and anything else for the
          // line just above the bottom text.
          auto drawText = [&](const std::string& Text, int Where) {
            if (Text.empty()) return;
            const std::string s = VXFitTextToWidth(Canvas, Text, roundTo((DpiX * cellW)));
            const TSize extent = Canvas->TextExtent(s);
            const double th = double(extent.cy) / DpiY;
            const int32_t x = truncTo(((cellW - double(extent.cx) / DpiX) / 2 + cellX) * DpiX);
            int32_t y = 0;
            if (Where == 0) {
              topH = th;
              y = truncTo(DpiY * cellY);
            } else if (Where == 1) {
              bottomH = th;
              y = truncTo((cellY + cellH - th) * DpiY);
            } else {
              infoH = th;
              y = truncTo((cellY + cellH - th - bottomH) * DpiY);
            }
            Canvas->TextOut(x, y, s);
          };
          if (info != nullptr) {
            drawText(info->TopText, 0);
            // The bottom text has to be drawn before the info text, whose position depends on
            // bottomH.
            drawText(info->BottomText, 1);
            drawText(info->InfoText, 2);
          }
        }
        // An empty image would make the scale divide by zero; its cell still gets its texts and
        // box.
        if (work.Width() > 0 && work.Height() > 0) {
          // The smaller ratio makes the whole image fit and keeps its proportions. An image of
          // 1200 by 600 pixels at 300 DPI is 4 by 2 inches; in a cell of 2 by 3 the ratios are 0.5
          // and 1.5, so it is drawn 2 by 1. Small images are enlarged the same way.
          const double scale = std::min(cellW / (double(work.Width()) / DpiX),
                                        (cellH - topH - bottomH - infoH) / (double(work.Height()) / DpiY));
          const double imgW = double(work.Width()) / DpiX * scale;
          const double imgH = double(work.Height()) / DpiY * scale;
          io->SetPrintingFilterOnSubsampling(fPrintingFilterOnSubsampling);
          // Centred in the height the texts leave. With a cell of 3 inches, an image of 1 and a
          // top and bottom text of 0.2 each, the image starts (3 - 1 - 0.4) / 2 + 0.2 = 1 inch
          // below the top of the cell.
          io->PrintImagePosEx(&work, Canvas, DpiX, DpiY, (cellW - imgW) / 2 + cellX,
                              (cellH - imgH - topH - bottomH - infoH) / 2 + cellY + topH, imgW, imgH, 1.0);
        }
        if (DrawBox) {
          Canvas->Pen()->SetColor(BoxColor);
          Canvas->Pen()->SetStyle(psSolid);
          Canvas->Brush()->SetStyle(bsClear);
          // The corners lie one pixel outside the cell so that the frame does not cover the edge
          // of the image. The clear brush set above keeps the rectangle from filling over it.
          Canvas->Rectangle(truncTo(DpiX * cellX) - 1, truncTo(DpiY * cellY) - 1, truncTo((cellX + cellW) * DpiX) + 1,
                            truncTo((cellY + cellH) * DpiY) + 1);
        }
      }
      --remaining;
      if (++col == Columns) {
        col = 0;
        if (++row == Rows) {
          row = 0;
          // A new page is started only while images remain, so 24 images at 12 a page need one
          // NewPage and leave no blank page at the end. The call goes to Printer(), whatever
          // Canvas is, so callers drawing on a bitmap must set OnlyOnePage.
          if (!OnlyOnePage && remaining > 0) {
            ++PageNo;
            Printer()->NewPage();
            drawHeading();
          }
        }
      }
      // Counts the images before this one, so four images report 0, 25, 50 and 75, and 100 is not
      // reached.
      if (OnProgress && n > 0) OnProgress(this, int32_t(std::trunc(double(k - first) / n * 100)));
      // A stop raised during the image or by OnProgress takes effect here; what is already drawn
      // stays on the canvas.
      if (fAborting) break;
    }
  } catch (...) {
    // The helpers are destroyed before DoFinishWork and while work still exists, in the same order
    // as on the normal way out.
    proc.reset();
    io.reset();
    DoFinishWork();
    throw;
  }
  proc.reset();
  io.reset();
  DoFinishWork();
}

// Prints on as many pages as the images need, starting at page 0. The page size is the printable
// area in inches: 4800 pixels at 600 DPI are 8 inches, so margins count from the edge of that area
// and not of the paper.
void TVarnexaMIO::PrintImages(int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace, bool PrintSelected,
                              double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                              bool DrawBox, bool DrawText, bool DrawShadow, TColor BoxColor,
                              const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor) {
  TCanvas* canvas = Printer()->Canvas();
  HDC dc = canvas->Handle();
  const int32_t dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  const int32_t dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  // Checked before the page size is worked out, which divides by both values.
  if (dpiX <= 0 || dpiY <= 0) throw EVXException("The printer reports no resolution");
  RenderContactSheet(canvas, dpiX, dpiY, double(GetDeviceCaps(dc, HORZRES)) / dpiX,
                     double(GetDeviceCaps(dc, VERTRES)) / dpiY, false, Columns, Rows, HorizSpace, VertSpace,
                     PrintSelected, MarginLeft, MarginTop, MarginRight, MarginBottom, DrawBox, DrawText, DrawShadow,
                     BoxColor, 0xFFFFFF, Heading, HeadingHeight, HeadingColor, 0);
}

// Draws one sheet, iPageNo, as the printer would lay it out, scaled to fit the given maximum size.
// A null PrinterObj stands for Printer(). When the page or the preview has no usable size,
// DestBitmap is left as it was.
void TVarnexaMIO::PreviewPrintImages(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                                     TPrinter* PrinterObj, int32_t Columns, int32_t Rows, double HorizSpace,
                                     double VertSpace, bool PrintSelected, double MarginLeft, double MarginTop,
                                     double MarginRight, double MarginBottom, bool DrawBox, bool DrawText,
                                     bool DrawShadow, TColor BoxColor, const std::string& Heading,
                                     int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo) {
  TPrinter* p = PrinterObj != nullptr ? PrinterObj : Printer();
  const double pageW = p->PageWidth();
  const double pageH = p->PageHeight();
  if (pageW <= 0 || pageH <= 0) return;
  // The smaller factor lets both sides fit, with five pixels to spare. A page of 5000 by 4000 in a
  // maximum of 505 by 505 gives 10 and 12.5, so f is 0.1 and the preview is 500 by 400.
  const double f = std::min((MaxBitmapWidth - 5) / (pageW / 100), (MaxBitmapHeight - 5) / (pageH / 100)) / 100;
  const int32_t w = truncTo(pageW * f);
  const int32_t h = truncTo(pageH * f);
  // The resolution shrinks by the same factor as the page, so the size in inches, and with it the
  // layout, stays that of the print: 600 becomes 60 when f is 0.1.
  const int32_t dx = truncTo(p->Resolution() * f);
  const int32_t dy = truncTo(p->Resolution() * f);
  // A preview too small to hold the page draws nothing.
  if (w <= 0 || h <= 0 || dx <= 0 || dy <= 0) return;
  // Shrunk first, so that the change of pixel format has a single pixel to convert instead of the
  // old picture.
  DestBitmap->SetSize(1, 1);
  DestBitmap->SetPixelFormat(pf24bit);
  DestBitmap->SetSize(w, h);
  TCanvas* canvas = DestBitmap->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(0xFFFFFF);
  canvas->FillRect(TRect{0, 0, w, h});
  // OnlyOnePage has to be true here, or a sheet that overflows would start pages on the printer.
  RenderContactSheet(canvas, dx, dy, double(w) / dx, double(h) / dy, true, Columns, Rows, HorizSpace, VertSpace,
                     PrintSelected, MarginLeft, MarginTop, MarginRight, MarginBottom, DrawBox, DrawText, DrawShadow,
                     BoxColor, 0xFFFFFF, Heading, HeadingHeight, HeadingColor, iPageNo);
  // The margin frame is drawn after the sheet so that it lies on top, with a clear brush so that
  // it does not paint over the images.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(0xC0C0C0);
  canvas->Pen()->SetStyle(psDot);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(truncTo(dx * MarginLeft), truncTo(dy * MarginTop), truncTo(w - dx * MarginRight),
                    truncTo(h - dy * MarginBottom));
}

int32_t TVarnexaMIO::sheetCount(int32_t Columns, int32_t Rows, bool PrintSelected) {
  // Multiplied in 64 bits, as two large 32-bit counts could overflow.
  const int64_t cells = int64_t(Columns) * Rows;
  if (cells <= 0) throw EVXException("Invalid contact sheet layout");
  const auto n = static_cast<int64_t>(savedImages(PrintSelected).size());
  // Rounds up: 13 images in 12 cells give (13 + 11) / 12 = 2 sheets, and no images give 0.
  return int32_t((n + cells - 1) / cells);
}

// Draws sheet iPageNo into Dest and returns how many sheets all the images need. With a null Dest
// it only counts, so a caller can ask for the number first and then fetch the sheets one by one.
int32_t TVarnexaMIO::PrintImagesToBitmap(TVXBitmap* Dest, int32_t iImageWidth, int32_t iImageHeight,
                                         int32_t iColumns, int32_t iRows, int32_t iHorzSpace, int32_t iVertSpace,
                                         bool bPrintSelectedOnly, int32_t iHorzMargin, int32_t iVertMargin,
                                         bool bDrawBox, bool bDrawText, bool bDrawShadow, TColor BackgroundColor,
                                         TColor BoxColor, const std::string& Heading, int32_t HeadingHeight,
                                         TColor HeadingColor, int32_t iPageNo) {
  const int32_t pages = sheetCount(iColumns, iRows, bPrintSelectedOnly);
  if (Dest == nullptr) return pages;
  // At 1 DPI an inch equals a pixel, which serves a bitmap without parameters; max keeps a zero
  // resolution out of the divisions below.
  int32_t dpiX = 1, dpiY = 1;
  if (Dest->ParamsEnabled()) {
    dpiX = std::max(1, Dest->Params()->DpiX());
    dpiY = std::max(1, Dest->Params()->DpiY());
  }
  if (!Dest->Allocate(iImageWidth, iImageHeight, vx24RGB)) throw EVXException("Invalid contact sheet size");
  Dest->Fill(TRGBA{uint8_t(BackgroundColor >> 16), uint8_t(BackgroundColor >> 8), uint8_t(BackgroundColor), 255});
  TBitmap* platform = Dest->VclBitmap();
  if (platform == nullptr) throw EVXException("Invalid contact sheet size");
  // The sizes arrive in pixels and are divided by the resolution, because RenderContactSheet
  // multiplies by it again: 300 pixels at 100 DPI go in as 3 inches and come out as 300 pixels.
  RenderContactSheet(platform->Canvas(), dpiX, dpiY, double(iImageWidth) / dpiX, double(iImageHeight) / dpiY, true,
                     iColumns, iRows, double(iHorzSpace) / dpiX, double(iVertSpace) / dpiY, bPrintSelectedOnly,
                     double(iHorzMargin) / dpiX, double(iVertMargin) / dpiY, double(iHorzMargin) / dpiX,
                     double(iVertMargin) / dpiY, bDrawBox, bDrawText, bDrawShadow, BoxColor, BackgroundColor, Heading,
                     HeadingHeight, HeadingColor, iPageNo);
  return pages;
}

// Draws one sheet on a bitmap of its own and saves it. The resolution is passed as 1, so sizes,
// gaps and margins are all in pixels.
void TVarnexaMIO::renderSheetToFile(const std::string& FileName, int32_t iJpegQuality, int32_t iImageWidth,
                                    int32_t iImageHeight, int32_t iColumns, int32_t iRows, int32_t iHorzSpace,
                                    int32_t iVertSpace, bool bPrintSelectedOnly, int32_t iHorzMargin,
                                    int32_t iVertMargin, bool bDrawBox, bool bDrawText, bool bDrawShadow,
                                    TColor BackgroundColor, TColor BoxColor, const std::string& Heading,
                                    int32_t HeadingHeight, TColor HeadingColor, int32_t PageNo) {
  TBitmap sheet;
  sheet.SetPixelFormat(pf24bit);
  sheet.SetSize(iImageWidth, iImageHeight);
  TCanvas* canvas = sheet.Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(BackgroundColor);
  canvas->FillRect(TRect{0, 0, iImageWidth, iImageHeight});
  // Bound to the sheet before it is drawn; the save further down must wait until the rendering is
  // done.
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&sheet);
  RenderContactSheet(canvas, 1, 1, iImageWidth, iImageHeight, true, iColumns, iRows, iHorzSpace, iVertSpace,
                     bPrintSelectedOnly, iHorzMargin, iVertMargin, iHorzMargin, iVertMargin, bDrawBox, bDrawText,
                     bDrawShadow, BoxColor, BackgroundColor, Heading, HeadingHeight, HeadingColor, PageNo);
  io->Params()->JPEG_Quality = iJpegQuality;
  bool saved = true;
  try {
    io->SaveToFile(FileName);
  } catch (const Exception&) {
    saved = false;
  }
  // A save that threw and one that was aborted both reach the caller as the same exception, which
  // names the file.
  if (!saved || io->Aborting()) throw EVXException(Format("Unable to save to %s", {TVarRec(FileName)}));
}

void TVarnexaMIO::PrintImagesToFile(const std::string& sFilename, int32_t iJpegQuality, int32_t iImageWidth,
                                    int32_t iImageHeight, int32_t iColumns, int32_t iRows, int32_t iHorzSpace,
                                    int32_t iVertSpace, bool bPrintSelectedOnly, int32_t iHorzMargin,
                                    int32_t iVertMargin, bool bDrawBox, bool bDrawText, bool bDrawShadow,
                                    TColor BackgroundColor, TColor BoxColor, const std::string& Heading,
                                    int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo) {
  // Also rejects a layout without cells before any file is written, even when a single sheet is
  // asked for.
  const int32_t pages = sheetCount(iColumns, iRows, bPrintSelectedOnly);
  auto render = [&](const std::string& Name, int32_t Page) {
    renderSheetToFile(Name, iJpegQuality, iImageWidth, iImageHeight, iColumns, iRows, iHorzSpace, iVertSpace,
                      bPrintSelectedOnly, iHorzMargin, iVertMargin, bDrawBox, bDrawText, bDrawShadow,
                      BackgroundColor, BoxColor, Heading, HeadingHeight, HeadingColor, Page);
  };
  // Zero or more writes just that sheet under the given name; a negative number writes them all.
  if (iPageNo >= 0) {
    render(sFilename, iPageNo);
  } else {
    // The extension starts at the last dot after the last folder delimiter.
    const size_t slash = sFilename.find_last_of('/');
    size_t dot = sFilename.find_last_of('.');
    // In "a.b/sheet" the dot belongs to the folder, so the name has no extension and ext stays
    // empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = sFilename.size();
    const std::string stem = sFilename.substr(0, dot);
    const std::string ext = sFilename.substr(dot);
    for (int32_t p = 0; p < pages; ++p) {
      // The first sheet keeps the given name and the others are numbered from 2: out.jpg,
      // out_2.jpg, out_3.jpg.
      render(p == 0 ? sFilename : stem + "_" + std::to_string(p + 1) + ext, p);
      // Reports progress over the sheets. RenderContactSheet calls the same event for the images
      // of each sheet, so a handler sees the percentage fall back in between.
      if (OnProgress) OnProgress(this, int32_t(std::trunc(double(p) / pages * 100)));
      // Has to be checked after each sheet, since the next RenderContactSheet would clear the
      // flag.
      if (fAborting) break;
    }
  }
  // Each sheet has already finished its own work; without any images this is the only call.
  DoFinishWork();
}

}  // namespace varnexa
