// Printing the current image: the page layout in inches, the preview of the
// printed page in a bitmap, and the square-pixel adjustment.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/pack_startup.h"
#include "io/annotations.h"
#include "io/aspect_from_dpi.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/printer.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

// Cut toward zero; values beyond the 32-bit range (or not numbers, from an
// empty page or image) are held to it rather than overflowing.
int32_t truncTo(double v) {
  // A NaN is the one value that differs from itself. It has to leave here, because clamp would
  // pass it through and converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // The fraction goes before the limits apply: 2.9 gives 2, -2.9 gives -2, and 3e9 gives
  // 2147483647.
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}
// Nearest integer, halves to even.
int32_t nearestTo(double v) {
  if (!(v == v)) return 0;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return int32_t(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// Searches on from the place of the last removal, so adjoining markers all go: "######" loses
// "###" twice and ends empty. Marker must not be empty, since an empty one would be found at the
// same place forever.
void eraseAll(std::string& Text, const std::string& Marker) {
  for (size_t at = Text.find(Marker); at != std::string::npos; at = Text.find(Marker, at)) Text.erase(at, Marker.size());
}

}  // namespace

// Shortens Text from its end, ending it with "...", until it is at most
// MaxWidth pixels wide on Canvas.
std::string VXFitTextToWidth(TCanvas* Canvas, std::string Text, int32_t MaxWidth) {
  if (Canvas->TextWidth(Text) <= MaxWidth) return Text;
  while (!Text.empty()) {
    Text.pop_back();
    // Never cut a UTF-8 sequence in two.
    while (!Text.empty() && (static_cast<unsigned char>(Text.back()) & 0xC0) == 0x80) Text.pop_back();
    if (!Text.empty() && static_cast<unsigned char>(Text.back()) >= 0xC0) Text.pop_back();
    if (Canvas->TextWidth(Text + "...") <= MaxWidth) return Text + "...";
  }
  // Reached when not even the dots alone fit, as with a MaxWidth of zero. They are returned all
  // the same, so the result can then be wider than MaxWidth.
  return "...";
}


// Deletes the bitmap only when it is a private copy; a borrowed one is the current image itself
// and must survive. Clearing both fields makes a second call harmless.
void TVarnexaIO::Impl::Printing::releaseBitmap() {
  if (bitmapOwned) delete bitmap;
  bitmap = nullptr;
  bitmapOwned = false;
}

namespace {

// The view's layers merged into Target on white, as a page shows them;
// false, with nothing drawn, for a viewer that gives no layers.
bool drawMergedLayers(IVXIOViewer* Viewer, TVXBitmap& Target) {
  // The colour is changed on the live viewer, so the old one is kept and put back on the normal
  // path and on the exception path alike.
  const TColor background = Viewer->Background();
  Viewer->SetBackground(0xFFFFFF);
  bool drawn = false;
  try {
    std::vector<TVXLayer*> layers;
    drawn = Viewer->LayersForSaving(layers, Target);
  } catch (...) {
    Viewer->SetBackground(background);
    throw;
  }
  Viewer->SetBackground(background);
  return drawn;
}

// The annotations of Params onto Target: the imaging marks when there are
// any, else the pack's own block.
void drawAnnotations(TIOParams& Params, TVXBitmap& Target) {
  // Palette, gray and one-bit targets are turned into 24-bit colour first, so that the annotations
  // can keep their colours. This changes Target itself, which must therefore be a copy and not the
  // current image.
  const TVXPixelFormat pf = Target.PixelFormat();
  if (pf == vx1g || pf == vx8p || pf == vx8g || pf == vx16g) {
    if (!Target.SetPixelFormat(vx24RGB)) throw EVXException("Not enough memory to print the annotations");
  }
  if (Params.ImagingAnnot()->ObjectsCount() > 0) {
    Params.ImagingAnnot()->DrawToBitmap(&Target, true);
    return;
  }
  // Vector objects and layers alike: the block draws itself.
  TVXVarnexaAnnot* own = Params.VarnexaAnnot();
  if (own == nullptr || own->IsEmpty()) return;
  own->DrawToBitmap(&Target, true);
}

}  // namespace

// Leaves in printing.bitmap either the current image itself or an owned copy with layers and
// annotations drawn in. Each caller must end with releaseBitmap, on failure too.
void TVarnexaIO::Impl::preparePrintBitmap(bool PrintAnnotations, bool PrintLayers) {
  printing.releaseBitmap();
  TVXBitmap* current = image.vxBitmap;
  // Layers count only for a view that has some above its image.
  const bool layers = PrintLayers && image.view != nullptr && image.view->IsVarnexaView() &&
                      image.view->LayersCount() > 1;
  const bool alphaShown = current->HasAlphaChannel() && !current->AlphaChannel()->Full();
  // With nothing to merge or draw and no partly transparent alpha channel, the image is borrowed
  // and the cost of a copy is saved.
  if (!layers && !PrintAnnotations && !alphaShown) {
    printing.bitmap = current;
    return;
  }
  // Held by a unique_ptr because merging and drawing can throw; ownership passes to printing only
  // once the bitmap is complete.
  auto owned = std::make_unique<TVXBitmap>();
  // The plain image is the fallback when layers are not wanted or the viewer gives none.
  // Annotations come afterwards, so they lie on top of the merged layers.
  if (!layers || !drawMergedLayers(image.view, *owned)) owned->Assign(current);
  if (PrintAnnotations) drawAnnotations(*owner->Params(), *owned);
  printing.bitmap = owned.release();
  printing.bitmapOwned = true;
}

// Prints onto a page laid out by PrintImageEx. A null PrtCanvas stands for the printer's canvas,
// and nothing is printed when the bitmap can't be made consistent.
void TVarnexaIO::PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                            double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos,
                            TVXSize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                            bool PrintAnnotations, bool PrintLayers, const std::string& Heading,
                            int32_t HeadingHeight, TColor HeadingColor) {
  VXLogWrite("TVarnexaIO.PrintImage: begin");
  if (!MakeConsistentBitmap({})) return;
  fImpl->preparePrintBitmap(PrintAnnotations, PrintLayers);
  try {
    // The four -1 values have the resolution and page size read from the device; the last one
    // selects every page instead of a single preview page.
    PrintImageEx(fImpl->printing.bitmap, PrtCanvas, -1, -1, -1, -1, MarginLeft, MarginTop, MarginRight, MarginBottom,
                 VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection, Heading, HeadingHeight,
                 HeadingColor, true, -1);
  } catch (...) {
    fImpl->printing.releaseBitmap();
    throw;
  }
  fImpl->printing.releaseBitmap();
  VXLogWrite("TVarnexaIO.PrintImage: end");
}

// Prints at a given place and size in inches, with no margins, heading or page layout.
void TVarnexaIO::PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                               double GammaCorrection, bool PrintAnnotations, bool PrintLayers) {
  if (!MakeConsistentBitmap({})) return;
  // Has to come before the resolution is read, which needs the canvas handle.
  if (PrtCanvas == nullptr) PrtCanvas = Printer()->Canvas();
  fImpl->preparePrintBitmap(PrintAnnotations, PrintLayers);
  try {
    const int32_t dpix = GetDeviceCaps(PrtCanvas->Handle(), LOGPIXELSX);
    const int32_t dpiy = GetDeviceCaps(PrtCanvas->Handle(), LOGPIXELSY);
    PrintImagePosEx(fImpl->printing.bitmap, PrtCanvas, dpix, dpiy, x, y, Width, Height, GammaCorrection);
  } catch (...) {
    fImpl->printing.releaseBitmap();
    throw;
  }
  fImpl->printing.releaseBitmap();
}

// Turns inches into device dots and renders. PrintImageEx comes through here for whole images and
// for the tiles of a multi-page print.
void TVarnexaIO::PrintImagePosEx(TVXBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t dpix, int32_t dpiy, double x,
                                 double y, double Width, double Height, double GammaCorrection) {
  VXLogWrite("TVarnexaIO.PrintImagePosEx: begin");
  // At 600 dots per inch, an x of 0.5 gives dot 300 and a Width of 4 gives 2400 dots.
  int32_t x1 = truncTo(dpix * x);
  int32_t y1 = truncTo(dpiy * y);
  int32_t w = truncTo(dpix * Width);
  int32_t h = truncTo(dpiy * Height);
  if (fImpl->printing.maintainAR && PrintBMP->Width() > 0 && PrintBMP->Height() > 0)
    VXFitRectInAreaXYWH(PrintBMP->Width(), PrintBMP->Height(), x1, y1, w, h, true, true, true, true, 0, false);
  // Device dots per image pixel, judged by width alone: 3000 pixels into 2400 dots give 0.8, so
  // the subsampling filter applies. At 1 or above no filter is used.
  const double ratio = PrintBMP->Width() > 0 ? double(w) / PrintBMP->Width() : 1.0;
  TResampleFilter filter = rfNone;
  if (fImpl->printing.filterOnSubsampling != rfNone && ratio < 1) {
    VXLogWrite("TVarnexaIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter");
    filter = fImpl->printing.filterOnSubsampling;
  } else {
    VXLogWrite("TVarnexaIO.PrintImagePosEx: calling RenderToCanvas without subsampling filter");
  }
  // Also catches the sizes of an empty image, whose NaN was turned into 0 by truncTo.
  if (w > 0 && h > 0) PrintBMP->RenderToCanvas(PrtCanvas, x1, y1, w, h, filter, GammaCorrection, 0xFFFFFF, false);
  VXLogWrite("TVarnexaIO.PrintImagePosEx: end");
}

// Lays out one page in inches, or several for vxsMultiplePages: heading first, then the area left
// over, then image size, then position. PrintImage calls it for the printer and
// PreviewPrintImageEx for a bitmap standing in for the page.
void TVarnexaIO::PrintImageEx(TVXBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t dpix, int32_t dpiy, double pagewidth,
                              double pageheight, double MarginLeft, double MarginTop, double MarginRight,
                              double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos,
                              TVXSize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                              std::string Heading, int32_t HeadingHeight, TColor HeadingColor, bool bPrinting,
                              int32_t PreviewPage) {
  VXLogWrite("TVarnexaIO.PrintImageEx: begin");
  if (PrtCanvas == nullptr) PrtCanvas = Printer()->Canvas();
  HDC dc = PrtCanvas->Handle();
  if (dpix == -1) dpix = GetDeviceCaps(dc, LOGPIXELSX);
  if (dpiy == -1) dpiy = GetDeviceCaps(dc, LOGPIXELSY);
  // A device without a resolution has no page to lay out.
  if (dpix <= 0 || dpiy <= 0) return;
  // 4800 dots across at 600 per inch make a page 8 inches wide.
  if (pagewidth == -1) pagewidth = double(GetDeviceCaps(dc, HORZRES)) / dpix;
  if (pageheight == -1) pageheight = double(GetDeviceCaps(dc, VERTRES)) / dpiy;
  int32_t imageDpiX = Params()->DpiX();
  int32_t imageDpiY = Params()->DpiY();
  // A resolution of 1 or less counts as not set; the device's then takes its place, so vxsNormal
  // prints one image pixel per dot.
  if (imageDpiX <= 1) imageDpiX = dpix;
  if (imageDpiY <= 1) imageDpiY = dpiy;

  eraseAll(Heading, "###");
  if (!Heading.empty()) {
    PrtCanvas->Font()->SetStyle(TFontStyles{fsBold});
    // HeadingHeight is a percentage of the page height: 2 on an 11-inch page at 600 dots per inch
    // gives 132 dots.
    PrtCanvas->Font()->SetHeight(nearestTo(dpiy * pageheight * HeadingHeight / 100.0));
    PrtCanvas->Font()->SetColor(HeadingColor);
  }
  // Called once the heading's font is set and before anything is measured or drawn. The font set
  // above applies only to a heading that was not empty.
  if (OnPrintPage)
    OnPrintPage(this, fImpl->printing.pageIndex, false, dpix, dpiy, pagewidth, pageheight, Heading, PrtCanvas->Font());
  double hh = 0;
  if (!Heading.empty()) {
    const double pw = pagewidth - MarginLeft - MarginRight;
    // Measured with the font as it stands after the handler, and shortened to the width between
    // the margins.
    Heading = VXFitTextToWidth(PrtCanvas, Heading, truncTo(dpix * pw));
    const TSize extent = PrtCanvas->TextExtent(Heading);
    // Text height in inches plus 15 percent as a gap: 120 dots at 600 per inch give 0.23. It stays
    // 0 without a heading.
    hh = double(extent.cy) / dpiy * 1.15;
    PrtCanvas->TextOut(truncTo(dpix * (MarginLeft + (pw - double(extent.cx) / dpix) / 2)), truncTo(dpiy * MarginTop),
                       Heading);
  }

  VXLogWrite("TVarnexaIO.PrintImageEx: setting page sizes");
  // From here on both sizes mean the area left for the image, no longer the whole page. The
  // heading's room comes off the height and is added back to y when drawing.
  pagewidth -= MarginLeft + MarginRight;
  pageheight -= MarginTop + hh + MarginBottom;
  double iw = 0, ih = 0, ox = 0, oy = 0, zoom = 1;
  int32_t px = 1, py = 1;
  // Image size in inches at one pixel per device dot, so zoom is device dots per image pixel. An
  // empty image makes these 0 and zoom infinite or NaN.
  const double bw = double(PrintBMP->Width()) / dpix;
  const double bh = double(PrintBMP->Height()) / dpiy;
  switch (Size) {
    case vxsNormal:
      // Uses the image's own resolution: 3000 pixels at 300 per inch print 10 inches wide.
      iw = double(PrintBMP->Width()) / imageDpiX;
      ih = double(PrintBMP->Height()) / imageDpiY;
      break;
    case vxsFitToPage:
      // The smaller ratio keeps the whole image inside the area.
      zoom = std::min(pagewidth / bw, pageheight / bh);
      iw = bw * zoom;
      ih = bh * zoom;
      break;
    case vxsFitToPageStretch:
      iw = pagewidth;
      ih = pageheight;
      break;
    case vxsFillPage:
      // The larger ratio leaves no gap, so one side may exceed the area and its centred offset
      // below turns negative.
      zoom = std::max(pagewidth / bw, pageheight / bh);
      iw = bw * zoom;
      ih = bh * zoom;
      break;
    case vxsSpecifiedSize:
      if (fImpl->printing.maintainAR) {
        zoom = std::min(SpecWidth / bw, SpecHeight / bh);
        iw = bw * zoom;
        ih = bh * zoom;
      } else {
        iw = SpecWidth;
        ih = SpecHeight;
      }
      break;
    case vxsMultiplePages:
      // Here SpecWidth and SpecHeight are counts of pages, cut to whole numbers: 2.7 means 2 pages
      // across. The image keeps its shape within that sheet of pages.
      zoom = std::min(std::trunc(SpecWidth) * pagewidth / bw, std::trunc(SpecHeight) * pageheight / bh);
      iw = bw * zoom;
      ih = bh * zoom;
      // Rounds up to whole pages while ignoring a sliver: 1.2 pages become 1.69999 and give 2,
      // whereas exactly 2 become 2.49999 and stay 2.
      px = nearestTo(iw / pagewidth + 0.49999);
      py = nearestTo(ih / pageheight + 0.49999);
      break;
  }
  // Offsets are measured over all pages together; px and py are 1 except for vxsMultiplePages.
  switch (HorizontalPos) {
    case vxhpLeft: ox = 0; break;
    case vxhpCenter: ox = (px * pagewidth - iw) / 2; break;
    case vxhpRight: ox = px * pagewidth - iw; break;
  }
  switch (VerticalPos) {
    case vxvpTop: oy = 0; break;
    case vxvpCenter: oy = (py * pageheight - ih) / 2; break;
    case vxvpBottom: oy = py * pageheight - ih; break;
  }

  if (Size != vxsMultiplePages) {
    PrintImagePosEx(PrintBMP, PrtCanvas, dpix, dpiy, MarginLeft + ox, MarginTop + hh + oy, iw, ih, GammaCorrection);
  } else if (zoom > 0 && std::isfinite(zoom)) {
    TVXBitmap tile;
    double sy = 0;
    bool stop = false;
    for (int32_t r = 0; r < py && !stop; ++r) {
      // Only the first row and column carry the offset. With pages 7.5 wide and a centred image of
      // 14, ox is 0.5: the first tile takes 7 inches, and the second is cut from 7.5 to the 7 that
      // remain.
      double dy = r == 0 ? oy : 0;
      double h = r == 0 ? pageheight - oy : pageheight;
      if (sy + h > ih) h = ih - sy;
      double sx = 0;
      for (int32_t c = 0; c < px; ++c) {
        double dx = c == 0 ? ox : 0;
        double w = c == 0 ? pagewidth - ox : pagewidth;
        if (sx + w > iw) w = iw - sx;
        // Dividing by zoom leads from inches on the page back to image pixels, since zoom is dots
        // per pixel.
        const int32_t tw = truncTo(dpix * w / zoom);
        const int32_t th = truncTo(dpiy * h / zoom);
        if (tw > 0 && th > 0 && tile.Allocate(tw, th, PrintBMP->PixelFormat()))
          PrintBMP->CopyRectTo(&tile, truncTo(dpix * sx / zoom), truncTo(dpiy * sy / zoom), 0, 0, tw, th, false);
        // The first tile uses the page already begun, so a new one is started only before the
        // later tiles.
        if (bPrinting && r + c > 0) Printer()->NewPage();
        // A negative PreviewPage lets every tile through; otherwise pages count from 0, row by
        // row.
        if ((PreviewPage < 0 || PreviewPage == r * px + c) && tw > 0 && th > 0)
          PrintImagePosEx(&tile, PrtCanvas, dpix, dpiy, MarginLeft + dx, MarginTop + hh + dy, w, h, GammaCorrection);
        sx += w;
        // A preview ends with the page asked for. A negative PreviewPage therefore shows the first
        // page only.
        if (!bPrinting && r * px + c >= PreviewPage) {
          stop = true;
          break;
        }
      }
      sy += h;
    }
  }
  VXLogWrite("TVarnexaIO.PrintImageEx: end");
}

void TVarnexaIO::PreviewPrintImage(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                                   TPrinter* PrinterObj, double MarginLeft, double MarginTop, double MarginRight,
                                   double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos,
                                   TVXSize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                                   bool PrintAnnotations, bool PrintLayers, const std::string& Heading,
                                   int32_t HeadingHeight, TColor HeadingColor, int32_t PreviewPage) {
  if (!MakeConsistentBitmap({})) return;
  fImpl->preparePrintBitmap(PrintAnnotations, PrintLayers);
  try {
    PreviewPrintImageEx(fImpl->printing.bitmap, DestBitmap, MaxBitmapWidth, MaxBitmapHeight, PrinterObj, MarginLeft,
                        MarginTop, MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight,
                        GammaCorrection, Heading, HeadingHeight, HeadingColor, PreviewPage);
  } catch (...) {
    fImpl->printing.releaseBitmap();
    throw;
  }
  fImpl->printing.releaseBitmap();
}

void TVarnexaIO::PreviewPrintImageEx(TVXBitmap* PrintBMP, TBitmap* DestBitmap, int32_t MaxBitmapWidth,
                                     int32_t MaxBitmapHeight, TPrinter* PrinterObj, double MarginLeft,
                                     double MarginTop, double MarginRight, double MarginBottom,
                                     TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos, TVXSize Size,
                                     double SpecWidth, double SpecHeight, double GammaCorrection,
                                     const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor,
                                     int32_t PreviewPage) {
  // A null PrinterObj means the current printer, whose page size and resolution shape the preview.
  if (PrinterObj == nullptr) PrinterObj = Printer();
  const double pageW = PrinterObj->PageWidth();
  const double pageH = PrinterObj->PageHeight();
  if (pageW <= 0 || pageH <= 0) return;
  // One scale for both directions, leaving 5 pixels spare. A page of 4800 by 6600 dots within 485
  // by 665 gives 0.1, so a bitmap of 480 by 660. A limit of 5 or less gives no size, and
  // DestBitmap is left untouched.
  const double s = std::min((MaxBitmapWidth - 5) / (pageW / 100), (MaxBitmapHeight - 5) / (pageH / 100)) / 100;
  const int32_t w = truncTo(pageW * s);
  const int32_t h = truncTo(pageH * s);
  if (w <= 0 || h <= 0) return;
  // The resolution shrinks with the page, 600 becoming 60 in that example, so margins and sizes in
  // inches keep their proportions.
  const int32_t pdx = truncTo(PrinterObj->Resolution() * s);
  const int32_t pdy = truncTo(PrinterObj->Resolution() * s);
  // Made tiny first so that the change of pixel format has a single pixel to convert.
  DestBitmap->SetSize(1, 1);
  DestBitmap->SetPixelFormat(pf24bit);
  DestBitmap->SetSize(w, h);
  TCanvas* canvas = DestBitmap->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(0xFFFFFF);
  canvas->FillRect(TRect{0, 0, w, h});
  if (pdx > 0 && pdy > 0) {
    // The page size is passed in because the bitmap's canvas could not report the printer's.
    PrintImageEx(PrintBMP, canvas, pdx, pdy, double(w) / pdx, double(h) / pdy, MarginLeft, MarginTop, MarginRight,
                 MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection, Heading,
                 HeadingHeight, HeadingColor, false, PreviewPage);
    // A clear brush keeps the dotted margin frame, drawn last, from painting over the image.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(0xC0C0C0);
    canvas->Pen()->SetStyle(psDot);
    canvas->Pen()->SetWidth(1);
    canvas->Rectangle(truncTo(pdx * MarginLeft), truncTo(pdy * MarginTop), truncTo(w - pdx * MarginRight),
                      truncTo(h - pdy * MarginBottom));
  }
}

// Created on the first call and owned by the component; callers must not delete it.
TIOPrintPreviewParams* TVarnexaIO::PrintPreviewParams() {
  Impl::Printing& printing = fImpl->printing;
  if (!printing.previewParams) printing.previewParams = std::make_unique<TIOPrintPreviewParams>();
  return printing.previewParams.get();
}

void TVarnexaIO::AdjustDPI() {
  if (!MakeConsistentBitmap({})) return;
  VXAdjustAspectToDPI(fImpl->image.vxBitmap, Params(), fImpl->options.filteredAdjustDPI);
  Update();
}

}  // namespace varnexa
