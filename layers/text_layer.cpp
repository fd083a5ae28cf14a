#include "layers/text_layer.h"

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/shape_catalogue.h"
#include "docwriters/pdf_document.h"
#include "foundation/file_routines.h"
#include "foundation/fitting.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "layers/kind_support.h"
#include "layers/layer_property_values.h"
#include "layers/svg_export.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail;

namespace {

constexpr TVXShape kLastShape = vxsTag2Down;

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXTextLayer::TVXTextLayer(IVXLayerViewer* Owner) : TVXLayer(Owner), fFont(std::make_unique<TFont>()) {
  fKind = vxlkText;
  SetDefaults();
  setKindDefaults();
  fResizedWidth = fResizedHeight = 100;
  fTextDrawPos = TPoint{};
  fRulerUnits = vxuPixels;
  fFont->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

TVXTextLayer::~TVXTextLayer() {
  fUpdating = true;
  fFont->OnChange = nullptr;
}

void TVXTextLayer::setKindDefaults() {
  setLabelFont(*fFont, "Arial", 14);
  fBorderColor = clNone;
  fBorderWidth = 1;
  fBorderRotate = 0;
  fFillColor = clNone;
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  fBorderShape = vxsRectangle;
  fText = VXGetGlobalSettings()->DefaultLayerText;
  fRichText.clear();
  fEnableFormatting = VXGetGlobalSettings()->DefaultLayerEnableFormatting;
  fAutoSize = fReadOnly = false;
  fTextOverflow = vxoTruncate;
  fAlignment = vxjLeft;
  fLayout = vxlTop;
  fWordWrap = true;
  fHorzMargin = fVertMargin = fTextOffsetX = fTextOffsetY = 0;
  fIsRuler = false;
  fRulerUnits = VXGetGlobalSettings()->DefaultMeasureUnit;
  fRulerValue = 0;
}

void TVXTextLayer::fontChanged() {
  if (fUpdating) return;
  LayerChange(true);
  if (fAutoSize) SizeToText(false);
}

void TVXTextLayer::changedSized(bool ResetCache) {
  LayerChange(ResetCache);
  if (fAutoSize) SizeToText(false);
}

double TVXTextLayer::ShapeAspectRatio() const { return VXShapeAspectRatio(fBorderShape); }

// ---- properties --------------------------------------------------------------------

void TVXTextLayer::SetFont(TFont* Value) {
  if (Value && Value != fFont.get()) fFont->Assign(Value);
}

void TVXTextLayer::SetText(const std::string& Value) {
  if (Value == fText) return;
  fText = Value;
  fRichText.clear();
  changedSized(true);
}

void TVXTextLayer::SetRichText(const std::string& Value) {
  if (Value == fRichText) return;
  // Incomplete: without the rich-text editor the plain text of the rich
  // text cannot be had; the plain text stays as it is.
  fRichText = Value;
  changedSized(true);
}

void TVXTextLayer::SetEnableFormatting(bool Value) {
  if (Value == fEnableFormatting) return;
  fEnableFormatting = Value;
  changedSized(true);
}

void TVXTextLayer::SetAutoSize(bool Value) {
  if (Value == fAutoSize) return;
  fAutoSize = Value;
  LayerChange(false);
  if (fAutoSize) SizeToText(false);
}

void TVXTextLayer::SetBorderShape(TVXShape Value) {
  if (Value == fBorderShape) return;
  fBorderShape = Value;
  changedSized(true);
}

void TVXTextLayer::SetBorderRotate(double Value) {
  if (Value == fBorderRotate || !std::isfinite(Value)) return;
  fBorderRotate = Value;
  LayerChange(true);
}

void TVXTextLayer::SetAlignment(TVXAlignment Value) {
  fAlignment = Value;
  LayerChange(true);
}

void TVXTextLayer::SetLayout(TVXLayout Value) {
  fLayout = Value;
  LayerChange(true);
}

void TVXTextLayer::SetReadOnly(bool Value) {
  fReadOnly = Value;
  LayerChange(false);
}

void TVXTextLayer::SetTextOverflow(TVXTextOverflow Value) {
  fTextOverflow = Value;
  LayerChange(true);
}

void TVXTextLayer::SetWordWrap(bool Value) {
  fWordWrap = Value;
  LayerChange(false);
}

void TVXTextLayer::SetHorzMargin(double Value) {
  if (!(Value >= 0 && Value <= 1) || Value == fHorzMargin) return;
  fHorzMargin = Value;
  changedSized(true);
}

void TVXTextLayer::SetVertMargin(double Value) {
  if (!(Value >= 0 && Value <= 1) || Value == fVertMargin) return;
  fVertMargin = Value;
  changedSized(true);
}

void TVXTextLayer::SetTextOffsetX(double Value) {
  if (Value == fTextOffsetX || !std::isfinite(Value)) return;
  fTextOffsetX = Value;
  LayerChange(true);
}

void TVXTextLayer::SetTextOffsetY(double Value) {
  if (Value == fTextOffsetY || !std::isfinite(Value)) return;
  fTextOffsetY = Value;
  LayerChange(true);
}

void TVXTextLayer::SetIsRuler(bool Value) {
  fIsRuler = Value;
  if (Value) fEnableFormatting = false;
  LayerChange(true);
}

void TVXTextLayer::SetRulerUnits(TVXUnits Value) {
  if (Value == fRulerUnits) return;
  fRulerUnits = Value;
  LayerChange(true);
}

void TVXTextLayer::KindRotated(double) {
  if (fAutoSize) SizeToText(false);
}

std::string TVXTextLayer::GetDescription() {
  // Cut at 50 characters (not bytes).
  std::size_t chars = 0;
  for (std::size_t i = 0; i < fText.size(); ++i) {
    if ((static_cast<unsigned char>(fText[i]) & 0xC0) != 0x80) {
      if (chars == 50) return fText.substr(0, i) + "...";
      ++chars;
    }
  }
  return fText;
}

bool TVXTextLayer::SupportsFeature(TVXLayerFeatures Feature) {
  if (Feature == vxlfTextEditing) return !fReadOnly && !fIsRuler;
  return TVXLayer::SupportsFeature(Feature);
}

void TVXTextLayer::LoadTextFromFile(const std::string& FileName) {
  if (VXIsExtension(FileName, ".doc") || VXIsExtension(FileName, ".docx"))
    throw EVXException("Cannot load Word document: " + FileName);
  if (VXIsExtension(FileName, ".rtf")) throw EVXException("Cannot load rich text document: " + FileName);
  TStringList lines;
  try {
    lines.LoadFromFile(FileName);
  } catch (const std::exception&) {
    throw EVXException("Cannot load text file: " + FileName);
  }
  std::string text = lines.Text();
  // The last line's break is not part of the text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) throw EVXException("Cannot load text file: " + FileName);
  SetText(text);
}

// ---- drawing -----------------------------------------------------------------------

std::string TVXTextLayer::shownText(const TRect& Target) {
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  const double zoomX = fOwner && fOwner->ZoomX() > 0 ? fOwner->ZoomX() / 100 : 1;
  const double zoomY = fOwner && fOwner->ZoomY() > 0 ? fOwner->ZoomY() / 100 : 1;
  const bool ellipse = fBorderShape == vxsEllipse;
  fRulerValue = VXRectAreaInUnits(Target, fRulerUnits, ellipse, dpiX, dpiY, zoomX, zoomY);
  if (!fIsRuler) return fText;
  return VXRectAreaText(Target, fRulerUnits, ellipse, dpiX, dpiY, zoomX, zoomY);
}

void TVXTextLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                  bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) {
  // Incomplete: formatted text (EnableFormatting with a RichText) is drawn
  // by the rich-text editor, which this module does not have yet; such a
  // layer shows its plain text meanwhile.
  // Fast drawing only counts when the settings drop text smoothing for it.
  if (!VXGetGlobalSettings()->LayerFastDrawingEffects.Contains(vxleNoTextSmoothing)) FastDrawing = false;
  if (CreateWidth < 1) CreateWidth = Width();
  if (CreateHeight < 1) CreateHeight = Height();
  const double sx = double(CreateWidth) / Width(), sy = double(CreateHeight) / Height();
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas = drawing ? prepareKindTarget(Dest, CreateWidth, CreateHeight, EnableAlpha)
                              : prepareKindTarget(measureTarget, 1, 1, false);
  TRect target{0, 0, CreateWidth, CreateHeight};
  if (UseDisplayAR) {
    const TSize fitted = VXFittedSize(Width(), Height(), CreateWidth, CreateHeight, true, false);
    const int32_t w = std::max(1, fitted.cx), h = std::max(1, fitted.cy);
    target.Left = (CreateWidth - w) / 2;
    target.Top = (CreateHeight - h) / 2;
    target.Right = target.Left + w;
    target.Bottom = target.Top + h;
  }
  double a = 0;
  if (fAspectRatioLocked && !fIsRuler) a = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : ShapeAspectRatio();
  const std::string text = shownText(target);
  TRect textRect{}, occupied{};
  TPoint content{};
  VXDrawLayerText(canvas, target.Left, target.Top, target.Right, target.Bottom, sx, sy, text, fFont.get(),
                  fAlignment, fLayout, roundInt(Rotate()), fTextOverflow, 0, fWordWrap, 0, fBorderColor,
                  fBorderWidth, 1.0, fFillColor, fFillColor2, fFillGradient, fFillOpacity, fHorzMargin, fVertMargin,
                  fTextOffsetX, fTextOffsetY, fAutoSize, fAntiAlias && !FastDrawing, fBorderShape,
                  roundInt(fBorderRotate), a, textRect, fCachedShapePoints, fDrawnPoints, occupied, Purpose,
                  content);
  if ((Purpose != kLayerDrawSizeToContent && sx == 1) || sy == 1) {
    fTextDrawPos = TPoint{textRect.Left, textRect.Top};
    fTextDrawFontH = canvas.Font() ? canvas.Font()->Height() : fFont->Height();
  }
  if (Purpose == kLayerDrawSizeToContent) {
    fTextDrawFontH = 0;
    const double w = content.X / sx, h = content.Y / sy;
    if (Extra) {
      SetWidthD(std::max(WidthD(), w));
      SetHeightD(std::max(HeightD(), h));
    } else {
      SetWidthD(std::max(10.0, w));
      SetHeightD(std::max(10.0, h));
    }
    return;
  }
  if (!drawing) return;
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

void TVXTextLayer::ActivateEditor() {
  if (fOwner) fOwner->LayersActivateTextEditor(LayerIndex());
}

void TVXTextLayer::SizeToText(bool EnlargeOnly) {
  TVXBitmap* scratch = nullptr;
  try {
    RenderToBitmap(scratch, std::max(1, roundInt(WidthD())), std::max(1, roundInt(HeightD())), false, false, false,
                   kLayerDrawSizeToContent, EnlargeOnly);
  } catch (...) {
    delete scratch;
    throw;
  }
  delete scratch;
}

void TVXTextLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                bool UseDisplayAR) {
  const TPoint textPos = fTextDrawPos;
  try {
    RenderToBitmap(Dest, CreateWidth, CreateHeight, ViewFastOutput(), EnableAlpha, UseDisplayAR, kLayerDrawCopy,
                   false);
  } catch (...) {
    fTextDrawPos = textPos;
    throw;
  }
  fTextDrawPos = textPos;
}

// ---- SVG and PDF -------------------------------------------------------------------

std::string TVXTextLayer::GetAsSVG() {
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const int32_t frameWidth = fBorderColor != clNone ? fBorderWidth : 0;
  double angle = Rotate();
  if (fEnableFormatting) angle = double(Trunc((angle + 45) / 90) * 90);
  const int32_t x = PosX(), y = PosY(), w = Width(), h = Height();
  const std::string text = shownText(TRect{0, 0, w, h});
  std::string svg = VXSVGShape(fBorderShape, x, y, w, h, frameWidth, fBorderColor, fFillColor, angle, alpha, 0);
  const int32_t margin = roundInt(fHorzMargin * w);
  if (fWordWrap)
    svg += VXSVGWrappedText(text, fFont.get(), TRect{x, y, x + w, y + h}, fAlignment, fLayout, angle, margin, alpha);
  else
    svg += VXSVGText(text, fFont.get(), x, y, w, h, fAlignment, fLayout, angle, TPoint{x + w / 2, y + h / 2}, margin,
                     alpha);
  return svg;
}

bool TVXTextLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest) return false;
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  const int32_t w = Width(), h = Height();
  const std::string text = shownText(TRect{0, 0, w, h});
  const double x1 = (PosX() + ox) * s + m, y1 = (PosY() + oy) * s + m;
  const double x2 = (double(PosX()) + ox + w) * s + m, y2 = (double(PosY()) + oy + h) * s + m;
  if (fBorderColor != clNone || fFillColor != clNone)
    addPdfShape(*Dest, x1, y1, x2, y2, fBorderShape, roundInt(fBorderRotate), fBorderColor,
                fBorderColor != clNone ? fBorderWidth * s : 0, fOpacity, fFillColor != clNone, fFillColor, fOpacity);
  if (!text.empty())
    Dest->AddText(TRect{roundInt(x1), roundInt(y1), roundInt(x2), roundInt(y2)}, text, pdfFontSize(*fFont, s),
                  fFont.get(), Rotate(), fOpacity);
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXTextLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  VXWriteWideStringToStream(&s, fText);
  VXWriteWideStringToStream(&s, fRichText);
  s.WriteValue<uint8_t>(fEnableFormatting ? 1 : 0);
  s.WriteValue<uint8_t>(fBorderShape);
  VXSaveFontToStream(&s, fFont.get());
  s.WriteValue<uint8_t>(fAutoSize ? 1 : 0);
  s.WriteValue<uint8_t>(fReadOnly ? 1 : 0);
  s.WriteValue<uint8_t>(fAlignment);
  s.WriteValue<uint8_t>(fLayout);
  s.WriteValue<uint8_t>(fWordWrap ? 1 : 0);
  s.WriteValue<double>(fHorzMargin);
  s.WriteValue<double>(fVertMargin);
  s.WriteValue<uint8_t>(fTextOverflow);
  s.WriteValue<uint8_t>(fIsRuler ? 1 : 0);
  s.WriteValue<uint8_t>(fRulerUnits);
  s.WriteValue<double>(fBorderRotate);
  s.WriteValue<double>(fTextOffsetX);
  s.WriteValue<double>(fTextOffsetY);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXTextLayer::LoadFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  loadWhileUpdating([&] {
    const int32_t v = LoadCommonFromStream(&s);
    const KindRecordBounds bounds(s, start, fLayerSize);
    const std::string text = bounds.wideText();
    std::string richText;
    bool formatting = false;
    if (v >= 8006) {
      richText = bounds.wideText();
      formatting = bounds.u8() != 0;
    }
    const auto shape = TVXShape(storedOrdinal(bounds.u8(), kLastShape));
    TFont font;
    bounds.font(font);
    const bool autoSize = bounds.u8() != 0;
    const bool readOnly = bounds.u8() != 0;
    const auto alignment = TVXAlignment(storedOrdinal(bounds.u8(), vxjJustify));
    const auto layout = TVXLayout(storedOrdinal(bounds.u8(), vxlCenter));
    bool wordWrap = true, isRuler = false;
    double hMargin = 0, vMargin = 0, borderRotate = 0, offsetX = 0, offsetY = 0;
    TVXTextOverflow overflow = vxoTruncate;
    TVXUnits units = vxuPixels;
    if (v >= 8000) {
      wordWrap = bounds.u8() != 0;
      hMargin = bounds.f64();
      vMargin = bounds.f64();
      overflow = TVXTextOverflow(storedOrdinal(bounds.u8(), vxoHide));
      isRuler = bounds.u8() != 0;
      units = TVXUnits(storedOrdinal(bounds.u8(), vxuMiles));
    }
    if (v >= 8002) borderRotate = bounds.f64();
    if (v >= 9025) {
      offsetX = bounds.f64();
      offsetY = bounds.f64();
    }
    bounds.finish();
    fText = text;
    fRichText = richText;
    fEnableFormatting = formatting;
    fBorderShape = shape;
    fFont->Assign(&font);
    fAutoSize = autoSize;
    fReadOnly = readOnly;
    fAlignment = alignment;
    fLayout = layout;
    fWordWrap = wordWrap;
    fHorzMargin = std::clamp(hMargin, 0.0, 1.0);
    fVertMargin = std::clamp(vMargin, 0.0, 1.0);
    fTextOverflow = overflow;
    fIsRuler = isRuler;
    fRulerUnits = units;
    fBorderRotate = borderRotate;
    fTextOffsetX = offsetX;
    fTextOffsetY = offsetY;
  });
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXTextLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXTextLayer*>(Source);
  if (!src) return;
  fFont->Assign(src->fFont.get());
  fText = src->fText;
  fRichText = src->fRichText;
  fEnableFormatting = src->fEnableFormatting;
  fAutoSize = src->fAutoSize;
  fBorderShape = src->fBorderShape;
  fAlignment = src->fAlignment;
  fLayout = src->fLayout;
  fReadOnly = src->fReadOnly;
  fTextOverflow = src->fTextOverflow;
  fWordWrap = src->fWordWrap;
  fHorzMargin = src->fHorzMargin;
  fVertMargin = src->fVertMargin;
  fBorderRotate = src->fBorderRotate;
  fTextOffsetX = src->fTextOffsetX;
  fTextOffsetY = src->fTextOffsetY;
  fIsRuler = src->fIsRuler;
  fRulerUnits = src->fRulerUnits;
}

void TVXTextLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXTextLayer*>(Other);
  if (!o) return;
  std::swap(fFont, o->fFont);
  fFont->OnChange = [this](TObject*) { fontChanged(); };
  o->fFont->OnChange = [o](TObject*) { o->fontChanged(); };
  std::swap(fText, o->fText);
  std::swap(fRichText, o->fRichText);
  std::swap(fEnableFormatting, o->fEnableFormatting);
  std::swap(fAutoSize, o->fAutoSize);
  std::swap(fBorderShape, o->fBorderShape);
  std::swap(fAlignment, o->fAlignment);
  std::swap(fLayout, o->fLayout);
  std::swap(fReadOnly, o->fReadOnly);
  std::swap(fTextOverflow, o->fTextOverflow);
  std::swap(fWordWrap, o->fWordWrap);
  std::swap(fHorzMargin, o->fHorzMargin);
  std::swap(fVertMargin, o->fVertMargin);
  std::swap(fBorderRotate, o->fBorderRotate);
  std::swap(fTextOffsetX, o->fTextOffsetX);
  std::swap(fTextOffsetY, o->fTextOffsetY);
  std::swap(fIsRuler, o->fIsRuler);
  std::swap(fRulerUnits, o->fRulerUnits);
}

// ---- properties by key -------------------------------------------------------------

void TVXTextLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  add("VXLP_Text", encodeLineBreaks(fText));
  add("VXLP_RichText", encodeLineBreaks(fRichText));
  add("VXLP_EnableFormatting", propertyText(fEnableFormatting));
  add("VXLP_BorderShape", propertyText(int32_t{fBorderShape}));
  add("VXLP_BorderRotate", propertyText(fBorderRotate));
  add("VXLP_AutoSize", propertyText(fAutoSize));
  add("VXLP_ReadOnly", propertyText(fReadOnly));
  add("VXLP_TextAlignment", propertyText(int32_t{fAlignment}));
  add("VXLP_TextLayout", propertyText(int32_t{fLayout}));
  add("VXLP_WordWrap", propertyText(fWordWrap));
  add("VXLP_HorzMargin", propertyText(fHorzMargin));
  add("VXLP_VertMargin", propertyText(fVertMargin));
  add("VXLP_TextOffsetX", propertyText(fTextOffsetX));
  add("VXLP_TextOffsetY", propertyText(fTextOffsetY));
  add("VXLP_TextOverflow", propertyText(int32_t{fTextOverflow}));
  addFontProperties(Props, *fFont);
  add("VXLP_IsRuler", propertyText(fIsRuler));
  add("VXLP_RulerUnits", propertyText(int32_t{fRulerUnits}));
}

bool TVXTextLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (setFontProperty(*fFont, Key, Value)) return true;
  if (SameText(Key, "VXLP_Text")) {
    SetText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_RichText")) {
    SetRichText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_EnableFormatting")) {
    fEnableFormatting = propertyBool(Value);
  } else if (SameText(Key, "VXLP_BorderShape")) {
    fBorderShape = TVXShape(propertyOrdinal(Value, kLastShape));
  } else if (SameText(Key, "VXLP_BorderRotate")) {
    fBorderRotate = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_AutoSize")) {
    fAutoSize = propertyBool(Value);
  } else if (SameText(Key, "VXLP_ReadOnly")) {
    fReadOnly = propertyBool(Value);
  } else if (SameText(Key, "VXLP_TextAlignment")) {
    fAlignment = TVXAlignment(propertyOrdinal(Value, vxjJustify));
  } else if (SameText(Key, "VXLP_TextLayout")) {
    fLayout = TVXLayout(propertyOrdinal(Value, vxlCenter));
  } else if (SameText(Key, "VXLP_WordWrap")) {
    fWordWrap = propertyBool(Value);
  } else if (SameText(Key, "VXLP_HorzMargin")) {
    SetHorzMargin(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_VertMargin")) {
    SetVertMargin(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_TextOffsetX")) {
    fTextOffsetX = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_TextOffsetY")) {
    fTextOffsetY = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_TextOverflow")) {
    fTextOverflow = TVXTextOverflow(propertyOrdinal(Value, vxoHide));
  } else if (SameText(Key, "VXLP_IsRuler")) {
    SetIsRuler(propertyBool(Value));
  } else if (SameText(Key, "VXLP_RulerUnits")) {
    fRulerUnits = TVXUnits(propertyOrdinal(Value, vxuMiles));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
