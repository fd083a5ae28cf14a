#include "layers/kind_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "docwriters/pdf_document.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "layers/layer_property_values.h"
#include "layers/layer_viewer.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {
[[noreturn]] void corrupted() { throw EVXException("VXN File has been corrupted"); }
}  // namespace

TVXCanvas& prepareKindTarget(TVXBitmap*& Dest, int32_t Width, int32_t Height, bool EnableAlpha) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  // Dest is reused, never replaced: callers pass bitmaps that others own
  // (the shared scratch bitmap among them).
  if (!Dest) Dest = new TVXBitmap();
  const TVXPixelFormat format = EnableAlpha ? vx32RGB : vx24RGB;
  if (Dest->Width() != Width || Dest->Height() != Height || Dest->PixelFormat() != format) {
    if (!Dest->Allocate(Width, Height, format)) throw EVXException("Cannot allocate the layer bitmap");
  }
  Dest->Fill(double(clWhite));
  if (EnableAlpha)
    Dest->AlphaChannel()->Fill(0.0);
  else if (Dest->HasAlphaChannel())
    Dest->RemoveAlphaChannel(false, clWhite);
  TVXCanvas* canvas = Dest->VXCanvas();
  if (!canvas) throw EVXException("Cannot draw the layer");
  return *canvas;
}

void finishKindTarget(TVXBitmap* Dest, bool EnableAlpha) {
  if (!Dest) return;
  if (EnableAlpha)
    Dest->SynchronizeRGBA(true, true);
  else
    Dest->RemoveAlphaChannel(false, clWhite);
}

void ownerResolution(IVXLayerViewer* Owner, double& DpiX, double& DpiY) {
  DpiX = DpiY = 96;
  if (!Owner) return;
  TIOParams* params = Owner->IOParams();
  if (!params) return;
  if (params->DpiX() >= 1) DpiX = params->DpiX();
  if (params->DpiY() >= 1) DpiY = params->DpiY();
  // The view's measuring scale makes the resolution the measures use.
  const double sx = Owner->ScaleX(), sy = Owner->ScaleY();
  if (std::isfinite(sx) && sx > 0) DpiX *= sx;
  if (std::isfinite(sy) && sy > 0) DpiY *= sy;
}

void setLabelFont(TFont& Font, const std::string& Name, int32_t Size) {
  Font.SetName(Name);
  Font.SetSize(Size);
  Font.SetColor(clBlack);
  Font.SetCharset(DEFAULT_CHARSET);
  Font.SetStyle(TFontStyles{});
}

double pdfFontSize(TFont& Font, double Scale) {
  const double ppi = Font.PixelsPerInch() > 0 ? Font.PixelsPerInch() : 96;
  return std::fabs(double(Font.Size())) * Scale * ppi / 72.0;
}

void addPdfShape(TVXPaginor& Dest, double X1, double Y1, double X2, double Y2, TVXShape Shape, int32_t Angle,
                 TColor LineColor, double LineWidth, double LineOpacity, bool Filled, TColor FillColor,
                 double FillOpacity) {
  if (Shape == vxsEllipse && Angle % 360 == 0) {
    Dest.AddEllipse(X1, Y1, X2, Y2, LineColor, LineWidth, LineOpacity, Filled, FillColor, FillOpacity);
  } else if (Shape == vxsRectangle) {
    std::vector<TDPoint> corners{{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}};
    if (Angle % 360 != 0) {
      // Turned anticlockwise on the page (y grows downwards) about the centre.
      const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2, r = Angle * std::numbers::pi / 180;
      for (TDPoint& p : corners) {
        const double dx = p.X - cx, dy = p.Y - cy;
        p = TDPoint{cx + dx * std::cos(r) + dy * std::sin(r), cy - dx * std::sin(r) + dy * std::cos(r)};
      }
    }
    // A closed path; an unfilled one is closed by repeating its first corner.
    if (!Filled) corners.push_back(corners.front());
    Dest.AddLinePath(corners, LineColor, LineWidth, LineOpacity, vxpdfButtCaps, Filled, FillColor, FillOpacity);
  } else {
    (void)Dest.AddShape(X1, Y1, X2, Y2, Shape, Angle, LineColor, LineWidth, LineOpacity, Filled, FillColor,
                        FillOpacity);
  }
}

void addFontProperties(TStrings* Props, TFont& Font) {
  const std::string sep(1, Props->NameValueSeparator());
  Props->Add("VXLP_FontName" + sep + Font.Name());
  Props->Add("VXLP_FontSize" + sep + propertyText(Font.Size()));
  Props->Add("VXLP_FontColor" + sep + propertyColorText(Font.Color()));
}

bool setFontProperty(TFont& Font, const std::string& Key, const std::string& Value) {
  if (SameText(Key, "VXLP_FontName"))
    Font.SetName(Value);
  else if (SameText(Key, "VXLP_FontSize"))
    Font.SetSize(propertyInt(Value));
  else if (SameText(Key, "VXLP_FontColor"))
    Font.SetColor(propertyColor(Value));
  else
    return false;
  return true;
}

TStream& streamOf(TStream* Stream) {
  if (!Stream) throw EVXException("Stream expected, nil given");
  return *Stream;
}

int32_t roundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(double(Round(v)), -2147483648.0, 2147483647.0));
}

int32_t svgAlpha(int32_t Transparency, double Opacity) {
  return Transparency == 255 ? static_cast<int32_t>(Round(Opacity * 255)) : Transparency;
}

void KindRecordBounds::need(int64_t Count) const {
  if (Count < 0 || fStream.Position() + Count > fEnd || fStream.Position() + Count > fStream.Size()) corrupted();
}

void KindRecordBounds::check() const {
  if (fStream.Position() > fEnd) corrupted();
}

void KindRecordBounds::finish() const {
  check();
  fStream.SetPosition(fEnd);
}

uint8_t KindRecordBounds::u8() const {
  need(1);
  return fStream.ReadValue<uint8_t>();
}

int32_t KindRecordBounds::i32() const {
  need(4);
  return fStream.ReadValue<int32_t>();
}

double KindRecordBounds::f64() const {
  need(8);
  const double d = fStream.ReadValue<double>();
  if (!std::isfinite(d)) corrupted();
  return d;
}

std::string KindRecordBounds::wideText() const {
  std::string text = VXReadWideStringAsString(&fStream);
  check();
  return text;
}

void KindRecordBounds::font(TFont& Font) const {
  VXLoadFontFromStream(&fStream, &Font);
  check();
}

void KindRecordBounds::skip(int64_t Count) const {
  need(Count);
  fStream.Seek(Count, soCurrent);
}

uint8_t storedOrdinal(uint8_t Value, uint8_t Last) {
  if (Value > Last) corrupted();
  return Value;
}

}  // namespace varnexa::detail
