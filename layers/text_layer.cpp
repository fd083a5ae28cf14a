/*
 * Implements a text layer: a shape frame holding plain text, rich text or the measured area of the
 * layer. The persistent settings live in fState, and the setters change it and report through
 * LayerChange, measuring again when autosizing is on. RenderToBitmap is the centre for drawing,
 * copying and measuring, told apart by its Purpose argument, and hands formatted text to
 * renderRich. SVG and PDF output, the stream record and the keyed properties read the same state.
 * The rich text editor is only a cache, built on demand from that state.
 */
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
#include "platform/gui/rich_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail;

namespace {

// The upper limit for a shape ordinal, shared by the stream and property readers. It has to name
// the last shape of the enumeration, or higher shapes would fall outside the limit on loading.
constexpr TVXShape kLastShape = vxsTag2Down;

// Holds the Word import function in a local static, so it exists from the first call on, whatever
// the order in which other statics are initialised. It is null until installTextLayerWordImport
// sets it through the returned reference.
TVXTextLayerWordImport& tlWordImport() noexcept {
  static TVXTextLayerWordImport import = nullptr;
  return import;
}

// Where a LayerWidth x LayerHeight layer goes in a CreateWidth x
// CreateHeight target with its aspect ratio kept: fitted and centred.
TRect tlFittedTarget(int32_t LayerWidth, int32_t LayerHeight, int32_t CreateWidth, int32_t CreateHeight) {
  const TSize fitted = VXFittedSize(LayerWidth, LayerHeight, CreateWidth, CreateHeight, true, false);
  // At least one pixel each way, so that a very flat or narrow layer still gets a rectangle that
  // is not empty.
  const int32_t w = std::max(1, fitted.cx), h = std::max(1, fitted.cy);
  // Half of the unused space goes before the rectangle. A fitted size of 100 x 50 in a 100 x 100
  // target gives top = 25 and bottom = 75.
  const int32_t left = (CreateWidth - w) / 2, top = (CreateHeight - h) / 2;
  return TRect{left, top, left + w, top + h};
}

// The layer sized to the content its drawing measured (Content in target
// pixels at scale Sx x Sy): only grown with EnlargeOnly, else made the
// content's size but at least 10 x 10.
void tlSizeToContent(TVXTextLayer& Layer, TPoint Content, double Sx, double Sy, bool EnlargeOnly) {
  // Dividing by the scale turns target pixels back into layer units: content 300 wide measured at
  // Sx = 2 makes the layer 150 wide.
  const double w = Content.X / Sx, h = Content.Y / Sy;
  if (EnlargeOnly) {
    Layer.SetWidthD(std::max(Layer.WidthD(), w));
    Layer.SetHeightD(std::max(Layer.HeightD(), h));
  } else {
    Layer.SetWidthD(std::max(10.0, w));
    Layer.SetHeightD(std::max(10.0, h));
  }
}

}  // namespace

void installTextLayerWordImport(TVXTextLayerWordImport Import) noexcept { tlWordImport() = Import; }

// ---- construction ------------------------------------------------------------------

TVXTextLayer::TVXTextLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
  fKind = vxlkText;
  // The common defaults come first, so that the text layer's own values from setKindDefaults
  // prevail.
  SetDefaults();
  setKindDefaults();
  fResizedWidth = fResizedHeight = 100;
  fTextDrawPos = TPoint{};
  // Replaces the unit setKindDefaults took from the global settings: a newly constructed layer
  // measures in pixels.
  fState.RulerUnits = vxuPixels;
  // Connected only after the defaults are set, so setting up the font does not call back into a
  // half-built layer. The handler captures this, which is why the destructor has to disconnect it.
  fState.Font->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

// Both the flag and the cleared handler keep a late font change from reaching LayerChange or
// SizeToText while the layer is being destroyed.
TVXTextLayer::~TVXTextLayer() {
  fUpdating = true;
  fState.Font->OnChange = nullptr;
}

// Returns the layer's rich text editor, created on first use and brought up to date with fState.
// The default font is set on each call, but the text is loaded only when fEditorText, the rich
// text last loaded here, differs from the state. Code that replaces fState directly therefore
// needs no separate reset of the editor.
TRichText& TVXTextLayer::richEditor() {
  if (!fRichEditor) {
    fRichEditor = std::make_unique<TRichText>();
    fEditorText.clear();
  }
  fRichEditor->SetDefaultFont(*fState.Font);
  if (fEditorText != fState.RichText) {
    // Rich text that cannot be read falls back to the plain text. It is still recorded as loaded
    // below, so the failing load is not repeated on each call.
    if (!fRichEditor->LoadRichText(fState.RichText)) fRichEditor->SetPlainText(fState.Text);
    fEditorText = fState.RichText;
  }
  return *fRichEditor;
}

// Writes the fields directly instead of using the setters, so no change is reported and no
// autosizing runs. The constructor relies on this, since it calls the method before the layer is
// complete.
void TVXTextLayer::setKindDefaults() {
  setLabelFont(*fState.Font, "Arial", 14);
  fBorderColor = clNone;
  fBorderWidth = 1;
  fState.BorderRotate = 0;
  fFillColor = clNone;
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  fState.BorderShape = vxsRectangle;
  fState.Text = VXGetGlobalSettings()->DefaultLayerText;
  fState.RichText.clear();
  fState.EnableFormatting = VXGetGlobalSettings()->DefaultLayerEnableFormatting;
  fState.AutoSize = fState.ReadOnly = false;
  fState.TextOverflow = vxoTruncate;
  fState.Alignment = vxjLeft;
  fState.Layout = vxlTop;
  fState.WordWrap = true;
  fState.HorzMargin = fState.VertMargin = fState.TextOffsetX = fState.TextOffsetY = 0;
  fState.IsRuler = false;
  fState.RulerUnits = VXGetGlobalSettings()->DefaultMeasureUnit;
  fRulerValue = 0;
}

// Runs from the font's OnChange handler. With autosizing on, a new font also changes the room the
// text needs, so the layer is measured again.
void TVXTextLayer::fontChanged() {
  if (fUpdating) return;
  LayerChange(true);
  if (fState.AutoSize) SizeToText(false);
}

// The common ending of setters whose value affects the measured text size. The change is reported
// first, then the layer is fitted to its content if autosizing is on.
void TVXTextLayer::changedSized(bool ResetCache) {
  LayerChange(ResetCache);
  if (fState.AutoSize) SizeToText(false);
}

double TVXTextLayer::ShapeAspectRatio() const { return VXShapeAspectRatio(fState.BorderShape); }

// ---- properties --------------------------------------------------------------------

void TVXTextLayer::SetFont(TFont* Value) {
  // Copies the font's values into the layer's own font object, so the OnChange handler stays
  // attached and the caller keeps ownership of Value. Null or the layer's own font is ignored. The
  // setter reports nothing itself; that is left to the handler.
  if (Value && Value != fState.Font.get()) fState.Font->Assign(Value);
}

void TVXTextLayer::SetText(const std::string& Value) {
  if (Value == fState.Text) return;
  fState.Text = Value;
  // Plain text replaces the formatted version. With RichText empty, RenderToBitmap draws Text even
  // while EnableFormatting is on.
  fState.RichText.clear();
  changedSized(true);
}

// Stores the rich text and derives the plain text from it, which the description and the SVG and
// PDF output use. An empty value removes the formatting and keeps the current plain text.
void TVXTextLayer::SetRichText(const std::string& Value) {
  if (Value == fState.RichText) return;
  fState.RichText = Value;
  if (!Value.empty()) {
    // The state already holds the new value, so richEditor tries to load it here. The load below
    // is repeated for its result, which tells whether Text may be replaced.
    TRichText& editor = richEditor();
    // Text that is no rich text leaves the plain text as it is.
    if (editor.LoadRichText(Value)) fState.Text = editor.PlainText();
  }
  changedSized(true);
}

void TVXTextLayer::SetEnableFormatting(bool Value) {
  if (Value == fState.EnableFormatting) return;
  fState.EnableFormatting = Value;
  changedSized(true);
}

// Switching autosizing on fits the layer at once; switching it off leaves the layer at its current
// size.
void TVXTextLayer::SetAutoSize(bool Value) {
  if (Value == fState.AutoSize) return;
  fState.AutoSize = Value;
  LayerChange(false);
  if (fState.AutoSize) SizeToText(false);
}

void TVXTextLayer::SetBorderShape(TVXShape Value) {
  if (Value == fState.BorderShape) return;
  fState.BorderShape = Value;
  changedSized(true);
}

void TVXTextLayer::SetBorderRotate(double Value) {
  // The test for a finite value is needed because NaN compares unequal to everything, so the
  // equality test alone would let it into the state.
  if (Value == fState.BorderRotate || !std::isfinite(Value)) return;
  fState.BorderRotate = Value;
  LayerChange(true);
}

void TVXTextLayer::SetAlignment(TVXAlignment Value) {
  // There is no equality test here, so setting the same value again still reports a change.
  fState.Alignment = Value;
  LayerChange(true);
}

void TVXTextLayer::SetLayout(TVXLayout Value) {
  fState.Layout = Value;
  LayerChange(true);
}

void TVXTextLayer::SetReadOnly(bool Value) {
  fState.ReadOnly = Value;
  LayerChange(false);
}

void TVXTextLayer::SetTextOverflow(TVXTextOverflow Value) {
  fState.TextOverflow = Value;
  LayerChange(true);
}

void TVXTextLayer::SetWordWrap(bool Value) {
  fState.WordWrap = Value;
  LayerChange(false);
}

void TVXTextLayer::SetHorzMargin(double Value) {
  // The margin is a fraction of the layer's width: 0.1 on a layer 200 wide is 20 pixels. The
  // negated range test also rejects NaN, for which a plain "less than 0 or greater than 1" test
  // would be false.
  if (!(Value >= 0 && Value <= 1) || Value == fState.HorzMargin) return;
  fState.HorzMargin = Value;
  changedSized(true);
}

void TVXTextLayer::SetVertMargin(double Value) {
  if (!(Value >= 0 && Value <= 1) || Value == fState.VertMargin) return;
  fState.VertMargin = Value;
  changedSized(true);
}

void TVXTextLayer::SetTextOffsetX(double Value) {
  if (Value == fState.TextOffsetX || !std::isfinite(Value)) return;
  fState.TextOffsetX = Value;
  LayerChange(true);
}

void TVXTextLayer::SetTextOffsetY(double Value) {
  if (Value == fState.TextOffsetY || !std::isfinite(Value)) return;
  fState.TextOffsetY = Value;
  LayerChange(true);
}

void TVXTextLayer::SetIsRuler(bool Value) {
  fState.IsRuler = Value;
  // A ruler shows a computed area, not stored text, so formatting is switched off with it.
  // Clearing IsRuler later does not switch formatting back on.
  if (Value) fState.EnableFormatting = false;
  LayerChange(true);
}

void TVXTextLayer::SetRulerUnits(TVXUnits Value) {
  if (Value == fState.RulerUnits) return;
  fState.RulerUnits = Value;
  LayerChange(true);
}

// The angle is part of what the text drawing measures, so an autosized layer has to be measured
// again after a turn.
void TVXTextLayer::KindRotated(double) {
  if (fState.AutoSize) SizeToText(false);
}

std::string TVXTextLayer::GetDescription() {
  // Cut at 50 characters (not bytes).
  std::size_t chars = 0;
  // In UTF-8, continuation bytes have the bit pattern 10xxxxxx, so only bytes that begin a
  // character are counted. The cut happens where the 51st character begins: it never splits a
  // character, and a text of exactly 50 characters comes back whole and without dots.
  for (std::size_t i = 0; i < fState.Text.size(); ++i) {
    if ((static_cast<unsigned char>(fState.Text[i]) & 0xC0) != 0x80) {
      if (chars == 50) return fState.Text.substr(0, i) + "...";
      ++chars;
    }
  }
  return fState.Text;
}

bool TVXTextLayer::SupportsFeature(TVXLayerFeatures Feature) {
  // Editing is refused for a ruler as well, because the text it shows is computed in shownText and
  // not taken from fState.Text.
  if (Feature == vxlfTextEditing) return !fState.ReadOnly && !fState.IsRuler;
  return TVXLayer::SupportsFeature(Feature);
}

// Chooses the reader by file extension: Word files through the installed import, .rtf directly,
// anything else as plain text lines. The content is read and checked before a setter runs, so a
// file that cannot be loaded throws and leaves the layer as it was.
void TVXTextLayer::LoadTextFromFile(const std::string& FileName) {
  if (VXIsExtension(FileName, ".doc") || VXIsExtension(FileName, ".docx")) {
    std::string rtf;
    const TVXTextLayerWordImport import = tlWordImport();
    TRichText check;
    // The tests run from left to right: without an installed import nothing is called, and the
    // converted text must also load as rich text before the layer accepts it.
    if (!import || !import(FileName, rtf) || !check.LoadRichText(rtf))
      throw EVXException("Cannot load Word document: " + FileName);
    SetEnableFormatting(true);
    // Stores the rich text as written back by the checking object, not the bytes delivered by the
    // import.
    SetRichText(check.RichText());
    return;
  }
  if (VXIsExtension(FileName, ".rtf")) {
    std::string rtf;
    try {
      TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
      const int64_t size = file.Size();
      // Empty files and files over 1 GiB (2 to the power of 30 bytes) are refused before memory
      // for them is allocated.
      if (size <= 0 || size > (int64_t(1) << 30)) throw EVXException("Cannot load rich text document: " + FileName);
      rtf.resize(size_t(size));
      file.ReadBuffer(rtf.data(), size);
    } catch (const std::exception&) {
      throw EVXException("Cannot load rich text document: " + FileName);
    }
    TRichText check;
    if (!check.LoadRichText(rtf)) throw EVXException("Cannot load rich text document: " + FileName);
    SetEnableFormatting(true);
    SetRichText(check.RichText());
    return;
  }
  TStringList lines;
  try {
    lines.LoadFromFile(FileName);
  } catch (const std::exception&) {
    throw EVXException("Cannot load text file: " + FileName);
  }
  // The loop below takes off all trailing CR and LF characters, so blank lines at the end go too:
  // "a", LF, LF becomes "a". A file holding nothing but line breaks ends up empty and is refused
  // like an unreadable one.
  std::string text = lines.Text();
  // The last line's break is not part of the text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) throw EVXException("Cannot load text file: " + FileName);
  SetText(text);
}

// ---- drawing -----------------------------------------------------------------------

std::string TVXTextLayer::shownText(const TRect& Target) {
  // 96 dots per inch are the starting values handed to ownerResolution.
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  // The owner's zoom is a percentage, so 200 becomes a factor of 2. Without an owner, or with a
  // zoom that is not positive, the factor is 1.
  const double zoomX = fOwner && fOwner->ZoomX() > 0 ? fOwner->ZoomX() / 100 : 1;
  const double zoomY = fOwner && fOwner->ZoomY() > 0 ? fOwner->ZoomY() / 100 : 1;
  const bool ellipse = fState.BorderShape == vxsEllipse;
  // Updated on every call, also for layers that are not rulers, so each drawing, measurement or
  // export refreshes fRulerValue for its own target rectangle.
  fRulerValue = VXRectAreaInUnits(Target, fState.RulerUnits, ellipse, dpiX, dpiY, zoomX, zoomY);
  if (!fState.IsRuler) return fState.Text;
  return VXRectAreaText(Target, fState.RulerUnits, ellipse, dpiX, dpiY, zoomX, zoomY);
}

void TVXTextLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                  bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) {
  // Fast drawing only counts when the settings drop text smoothing for it.
  if (!VXGetGlobalSettings()->LayerFastDrawingEffects.Contains(vxleNoTextSmoothing)) FastDrawing = false;
  // The formatted path needs all three conditions. A ruler or a layer without rich text is drawn
  // as plain text below, even with EnableFormatting on.
  if (fState.EnableFormatting && !fState.RichText.empty() && !fState.IsRuler) {
    renderRich(Dest, CreateWidth, CreateHeight, FastDrawing, EnableAlpha, UseDisplayAR, Purpose, Extra);
    return;
  }
  // A target size below 1 means the layer's own size, which gives a scale of 1.
  if (CreateWidth < 1) CreateWidth = Width();
  if (CreateHeight < 1) CreateHeight = Height();
  const double sx = double(CreateWidth) / Width(), sy = double(CreateHeight) / Height();
  // Only these two purposes produce an image. With other purposes the drawing routine runs on a 1
  // x 1 scratch bitmap, just to have a canvas, and Dest is left alone.
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas = drawing ? prepareKindTarget(Dest, CreateWidth, CreateHeight, EnableAlpha)
                              : prepareKindTarget(measureTarget, 1, 1, false);
  TRect target{0, 0, CreateWidth, CreateHeight};
  if (UseDisplayAR) target = tlFittedTarget(Width(), Height(), CreateWidth, CreateHeight);
  // Stays 0 unless the aspect ratio is locked. The layer's original ratio is preferred, and the
  // shape's own ratio is used when no original one is recorded. The ratio of a ruler is never
  // held.
  double a = 0;
  if (fAspectRatioLocked && !fState.IsRuler) a = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : ShapeAspectRatio();
  const std::string text = shownText(target);
  TRect textRect{}, occupied{};
  TPoint content{};
  VXDrawLayerText(canvas, target.Left, target.Top, target.Right, target.Bottom, sx, sy, text, fState.Font.get(),
                  fState.Alignment, fState.Layout, roundInt(Rotate()), fState.TextOverflow, 0, fState.WordWrap, 0, fBorderColor,
                  fBorderWidth, 1.0, fFillColor, fFillColor2, fFillGradient, fFillOpacity, fState.HorzMargin, fState.VertMargin,
                  fState.TextOffsetX, fState.TextOffsetY, fState.AutoSize, fAntiAlias && !FastDrawing, fState.BorderShape,
                  roundInt(fState.BorderRotate), a, textRect, fCachedShapePoints, fDrawnPoints, occupied, Purpose,
                  content);
  if ((Purpose != kLayerDrawSizeToContent && sx == 1) || sy == 1) {
    fTextDrawPos = TPoint{textRect.Left, textRect.Top};
    fTextDrawFontH = canvas.Font() ? canvas.Font()->Height() : fState.Font->Height();
  }
  if (Purpose == kLayerDrawSizeToContent) {
    fTextDrawFontH = 0;
    // For this purpose Extra carries SizeToText's EnlargeOnly. The measured content is in target
    // pixels, so the scales are passed along to convert it.
    tlSizeToContent(*this, content, sx, sy, Extra);
    return;
  }
  if (!drawing) return;
  finishKindTarget(Dest, EnableAlpha);
  // Comes after the target is finished, so the hook receives the completed image.
  DoBeforeDrawLayer(Dest);
}

void TVXTextLayer::ActivateEditor() {
  if (fOwner) fOwner->LayersActivateTextEditor(LayerIndex());
}

// Fits the layer to its text by running the renderer in measuring mode at the layer's current
// size. RenderToBitmap then changes the width and height itself. The scratch pointer normally
// stays null, and it is deleted on both ways out in case something was allocated.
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
  // Rendering a copy can overwrite the recorded text position. The old value is put back on
  // success and on an exception, so the position from before the copy is kept.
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

namespace {

// The layer's rich text as the rich-text frame sees it: its measures, and
// its drawing into the frame's text rectangle.
class tlRichFrameEditor final : public IVXLayerRichTextEditor {
public:
  // Keeps a reference to the text, so the text object must outlive this adapter. In renderRich
  // both last for the whole drawing call.
  tlRichFrameEditor(TRichText& Text, bool WordWrap) : fText(Text), fWordWrap(WordWrap) {}
  int32_t TextWidth() override { return fText.TextWidth(); }
  // A width of 0 asks for the height without wrapping; otherwise the text is measured as wrapped
  // to the given width.
  int32_t TextHeight(int32_t Width) override { return fText.TextHeight(fWordWrap ? Width : 0); }
  // Deliberately empty of drawing: the frame routine only needs the measures, and renderRich
  // paints the text itself afterwards, once the offset has been applied.
  void PaintTo(TVXCanvas& Canvas, const TRect& Rect, double ScaleX, double ScaleY) override {
    (void)Canvas, (void)Rect, (void)ScaleX, (void)ScaleY;
  }

private:
  TRichText& fText;
  bool fWordWrap;
};

}  // namespace

// Draws or measures formatted text. Frame and text are drawn upright, on a bitmap with swapped
// sides for odd quarter turns, and the finished bitmap is turned at the end.
void TVXTextLayer::renderRich(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                              bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) {
  if (CreateWidth < 1) CreateWidth = Width();
  if (CreateHeight < 1) CreateHeight = Height();
  // Formatted text turns in quarter turns only.
  double angle = std::fmod(Rotate(), 360.0);
  if (angle < 0) angle += 360;
  // Adding 45 before dividing picks the nearest quarter turn: 50 gives 1, and -90, first made 270,
  // gives 3. At 350 the division gives 4, which the remainder brings back to 0.
  const int32_t quarter = int32_t(Trunc((angle + 45) / 90)) % 4;
  double sx = double(CreateWidth) / std::max(1, Width()), sy = double(CreateHeight) / std::max(1, Height());
  // A 200 x 100 target turned by a quarter is drawn as 100 x 200, so that the final turn gives 200
  // x 100 again. The scales have to change places along with the sides.
  if (quarter % 2 == 1) {
    std::swap(CreateWidth, CreateHeight);
    std::swap(sx, sy);
  }
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas = drawing ? prepareKindTarget(Dest, CreateWidth, CreateHeight, EnableAlpha)
                              : prepareKindTarget(measureTarget, 1, 1, false);
  TRect target{0, 0, CreateWidth, CreateHeight};
  if (UseDisplayAR) {
    // The layer's sides are exchanged like the target's, or the fitted rectangle would get the
    // wrong proportions for an odd quarter turn.
    const int32_t lw = quarter % 2 == 1 ? Height() : Width(), lh = quarter % 2 == 1 ? Width() : Height();
    target = tlFittedTarget(lw, lh, CreateWidth, CreateHeight);
  }
  double a = 0;
  if (fAspectRatioLocked) a = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : ShapeAspectRatio();
  TRichText& editor = richEditor();
  tlRichFrameEditor frameEditor(editor, fState.WordWrap);
  TRect textRect{};
  TPoint content{};
  VXDrawLayerRichTextFrame(canvas, target.Left, target.Top, target.Right, target.Bottom, sx, sy, &frameEditor, false,
                           fState.Alignment, fState.Layout, fState.WordWrap, fBorderColor, fBorderWidth, 1.0,
                           fFillColor, fFillColor2, fFillGradient, fFillOpacity, fState.HorzMargin, fState.VertMargin,
                           fState.AutoSize, fAntiAlias && !FastDrawing, fState.BorderShape, a, textRect,
                           fCachedShapePoints, fDrawnPoints, Purpose, content);
  // Picks the corner of the upright text rectangle that belongs to the turn; after a half turn,
  // for example, the bottom right corner lies at the top left. The point stays in the coordinates
  // of the bitmap before it is turned.
  switch (quarter) {
    case 1: fTextDrawPos = TPoint{textRect.Left, textRect.Bottom}; break;
    case 2: fTextDrawPos = TPoint{textRect.Right, textRect.Bottom}; break;
    case 3: fTextDrawPos = TPoint{textRect.Right, textRect.Top}; break;
    default: fTextDrawPos = TPoint{textRect.Left, textRect.Top}; break;
  }
  fTextDrawFontH = editor.DefaultFontHeight();
  if (Purpose == kLayerDrawSizeToContent) {
    fTextDrawFontH = 0;
    tlSizeToContent(*this, content, sx, sy, Extra);
    return;
  }
  if (!drawing) return;
  // The offsets are fractions of the bitmap's size: 0.1 on a width of 200 moves the text 20 pixels
  // to the right. Only the text moves, since the frame is already drawn.
  const int32_t ox = roundInt(Dest->Width() * fState.TextOffsetX), oy = roundInt(Dest->Height() * fState.TextOffsetY);
  TRect r{textRect.Left + ox, textRect.Top + oy, textRect.Right + ox, textRect.Bottom + oy};
  // Without wrapping the text keeps its own width.
  if (!fState.WordWrap) r.Right = r.Left + int32_t(std::ceil(editor.TextWidth() * sx)) + 1;
  // Over a 32-bit target the text carries its own coverage into the alpha
  // (over the frame and fill drawn before it, it blends as over any
  // opaque pixel); a 24-bit target takes it blended.
  editor.PaintTo(canvas.Handle(), r, sx, sy, EnableAlpha);
  // Has to come after the text is painted and before the turn, so that the bitmap being copied and
  // turned is complete.
  finishKindTarget(Dest, EnableAlpha);
  if (quarter != 0) {
    // Turned on a copy: Dest's drawing canvas must go with its old storage
    // before the turned image takes its place.
    TVXBitmap turned;
    turned.Assign(Dest);
    turned.Rotate(quarter * 90.0, vxrFast, clWhite);
    // The new storage takes the turned image's size, because an odd quarter turn exchanges width
    // and height.
    if (!Dest->Allocate(turned.Width(), turned.Height(), turned.PixelFormat()))
      throw EVXException("Cannot allocate the layer bitmap");
    Dest->Assign(&turned);
  }
  DoBeforeDrawLayer(Dest);
}

// ---- SVG and PDF -------------------------------------------------------------------

std::string TVXTextLayer::GetAsSVG() {
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const int32_t frameWidth = fBorderColor != clNone ? fBorderWidth : 0;
  double angle = Rotate();
  // With formatting on, the angle is reduced to a multiple of 90, so 100 gives 145 / 90, truncated
  // to 1, and thus 90. Frame and text both use the reduced angle.
  if (fState.EnableFormatting) angle = double(Trunc((angle + 45) / 90) * 90);
  const int32_t x = PosX(), y = PosY(), w = Width(), h = Height();
  // The plain text or the ruler's area text is exported. The runs of the rich text are not carried
  // into the SVG, which uses the layer's font throughout.
  const std::string text = shownText(TRect{0, 0, w, h});
  std::string svg = VXSVGShape(fState.BorderShape, x, y, w, h, frameWidth, fBorderColor, fFillColor, angle, alpha, 0);
  const int32_t margin = roundInt(fState.HorzMargin * w);
  if (fState.WordWrap)
    svg += VXSVGWrappedText(text, fState.Font.get(), TRect{x, y, x + w, y + h}, fState.Alignment, fState.Layout, angle, margin, alpha);
  else
    svg += VXSVGText(text, fState.Font.get(), x, y, w, h, fState.Alignment, fState.Layout, angle, TPoint{x + w / 2, y + h / 2}, margin,
                     alpha);
  return svg;
}

bool TVXTextLayer::AddToPDF(TVXPaginor* Dest) {
  // Failure means only a missing owner or target. A layer with no frame, fill or text adds nothing
  // but still returns true.
  if (!fOwner || !Dest) return false;
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  const int32_t w = Width(), h = Height();
  const std::string text = shownText(TRect{0, 0, w, h});
  // The page offset is added in layer pixels, then scaled, and the margin is added unscaled:
  // position 10, offset 5, scale 0.75 and margin 20 give 31.25.
  const double x1 = (PosX() + ox) * s + m, y1 = (PosY() + oy) * s + m;
  const double x2 = (double(PosX()) + ox + w) * s + m, y2 = (double(PosY()) + oy + h) * s + m;
  if (fBorderColor != clNone || fFillColor != clNone)
    addPdfShape(*Dest, x1, y1, x2, y2, fState.BorderShape, roundInt(fState.BorderRotate), fBorderColor,
                fBorderColor != clNone ? fBorderWidth * s : 0, fOpacity, fFillColor != clNone, fFillColor, fOpacity);
  // The shape keeps fractional coordinates, while the text rectangle is rounded to whole numbers.
  if (!text.empty())
    Dest->AddText(TRect{roundInt(x1), roundInt(y1), roundInt(x2), roundInt(y2)}, text, pdfFontSize(*fState.Font, s),
                  fState.Font.get(), Rotate(), fOpacity);
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXTextLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  // The start position is needed twice: EndRecord completes the record from it, and fLayerSize is
  // the distance from it to the end.
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  // From here on the order and width of the values are the file format. LoadKindFromStream reads
  // them in the same sequence, so a change here needs a matching read there, tied to a record
  // version.
  VXWriteWideStringToStream(&s, fState.Text);
  VXWriteWideStringToStream(&s, fState.RichText);
  s.WriteValue<uint8_t>(fState.EnableFormatting ? 1 : 0);
  s.WriteValue<uint8_t>(fState.BorderShape);
  VXSaveFontToStream(&s, fState.Font.get());
  s.WriteValue<uint8_t>(fState.AutoSize ? 1 : 0);
  s.WriteValue<uint8_t>(fState.ReadOnly ? 1 : 0);
  s.WriteValue<uint8_t>(fState.Alignment);
  s.WriteValue<uint8_t>(fState.Layout);
  s.WriteValue<uint8_t>(fState.WordWrap ? 1 : 0);
  s.WriteValue<double>(fState.HorzMargin);
  s.WriteValue<double>(fState.VertMargin);
  s.WriteValue<uint8_t>(fState.TextOverflow);
  s.WriteValue<uint8_t>(fState.IsRuler ? 1 : 0);
  s.WriteValue<uint8_t>(fState.RulerUnits);
  s.WriteValue<double>(fState.BorderRotate);
  s.WriteValue<double>(fState.TextOffsetX);
  s.WriteValue<double>(fState.TextOffsetY);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

// Reads what SaveToStream wrote after the common part, for record version v. All values go into
// locals first, so an exception during reading leaves fState untouched. Fields a record is too old
// to hold keep the defaults given here.
void TVXTextLayer::LoadKindFromStream(KindRecordBounds& Part, int32_t v) {
  const std::string text = Part.wideText();
  std::string richText;
  bool formatting = false;
  // These two values sit in the middle of the record, so reading them for a version below 8006
  // would shift everything after them.
  if (v >= 8006) {
    richText = Part.wideText();
    formatting = Part.u8() != 0;
  }
  const auto shape = TVXShape(storedOrdinal(Part.u8(), kLastShape));
  TFont font;
  Part.font(font);
  const bool autoSize = Part.u8() != 0;
  const bool readOnly = Part.u8() != 0;
  const auto alignment = TVXAlignment(storedOrdinal(Part.u8(), vxjJustify));
  const auto layout = TVXLayout(storedOrdinal(Part.u8(), vxlCenter));
  bool wordWrap = true, isRuler = false;
  double hMargin = 0, vMargin = 0, borderRotate = 0, offsetX = 0, offsetY = 0;
  TVXTextOverflow overflow = vxoTruncate;
  TVXUnits units = vxuPixels;
  // Records below version 8000 end after the layout. They load with wrapping on, no margins,
  // truncated overflow and pixel units.
  if (v >= 8000) {
    wordWrap = Part.u8() != 0;
    hMargin = Part.f64();
    vMargin = Part.f64();
    overflow = TVXTextOverflow(storedOrdinal(Part.u8(), vxoHide));
    isRuler = Part.u8() != 0;
    units = TVXUnits(storedOrdinal(Part.u8(), vxuMiles));
  }
  if (v >= 8002) borderRotate = Part.f64();
  if (v >= 9025) {
    offsetX = Part.f64();
    offsetY = Part.f64();
  }
  fState.Text = text;
  fState.RichText = richText;
  fState.EnableFormatting = formatting;
  fState.BorderShape = shape;
  // Assigned into the existing font object, which keeps its OnChange handler, instead of replacing
  // the object.
  fState.Font->Assign(&font);
  fState.AutoSize = autoSize;
  fState.ReadOnly = readOnly;
  fState.Alignment = alignment;
  fState.Layout = layout;
  fState.WordWrap = wordWrap;
  // Limited to the range from 0 to 1 that SetHorzMargin accepts, because the setter is bypassed
  // here.
  fState.HorzMargin = std::clamp(hMargin, 0.0, 1.0);
  fState.VertMargin = std::clamp(vMargin, 0.0, 1.0);
  fState.TextOverflow = overflow;
  fState.IsRuler = isRuler;
  fState.RulerUnits = units;
  fState.BorderRotate = borderRotate;
  fState.TextOffsetX = offsetX;
  fState.TextOffsetY = offsetY;
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXTextLayer::AssignKind(TVXLayer* Source) {
  // A null source or a layer of another kind gives a null cast and changes nothing. The editor
  // needs no update, as richEditor notices the different rich text at its next use.
  if (auto* src = dynamic_cast<TVXTextLayer*>(Source)) fState = src->fState;
}

void TVXTextLayer::SwapKind(TVXLayer* Other) {
  if (auto* o = dynamic_cast<TVXTextLayer*>(Other)) std::swap(fState, o->fState);
}

// ---- properties by key -------------------------------------------------------------

void TVXTextLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  add("VXLP_Text", encodeLineBreaks(fState.Text));
  // Must follow the plain text. When the list is applied in order, SetText clears the rich text,
  // so the opposite order would lose the formatted version.
  add("VXLP_RichText", encodeLineBreaks(fState.RichText));
  add("VXLP_EnableFormatting", propertyText(fState.EnableFormatting));
  add("VXLP_BorderShape", propertyText(int32_t{fState.BorderShape}));
  add("VXLP_BorderRotate", propertyText(fState.BorderRotate));
  add("VXLP_AutoSize", propertyText(fState.AutoSize));
  add("VXLP_ReadOnly", propertyText(fState.ReadOnly));
  add("VXLP_TextAlignment", propertyText(int32_t{fState.Alignment}));
  add("VXLP_TextLayout", propertyText(int32_t{fState.Layout}));
  add("VXLP_WordWrap", propertyText(fState.WordWrap));
  add("VXLP_HorzMargin", propertyText(fState.HorzMargin));
  add("VXLP_VertMargin", propertyText(fState.VertMargin));
  add("VXLP_TextOffsetX", propertyText(fState.TextOffsetX));
  add("VXLP_TextOffsetY", propertyText(fState.TextOffsetY));
  add("VXLP_TextOverflow", propertyText(int32_t{fState.TextOverflow}));
  addFontProperties(Props, *fState.Font);
  // Comes after EnableFormatting on purpose of order: applied in sequence, SetIsRuler can still
  // switch formatting off for a ruler.
  add("VXLP_IsRuler", propertyText(fState.IsRuler));
  add("VXLP_RulerUnits", propertyText(int32_t{fState.RulerUnits}));
}

// Applies one property and returns false for a key it does not know. Font keys are tried first.
// Text, rich text, margins and the ruler flag go through their setters with the side effects these
// have; the other branches write fState directly, without LayerChange or autosizing.
bool TVXTextLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (setFontProperty(*fState.Font, Key, Value)) return true;
  if (SameText(Key, "VXLP_Text")) {
    SetText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_RichText")) {
    SetRichText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_EnableFormatting")) {
    fState.EnableFormatting = propertyBool(Value);
  } else if (SameText(Key, "VXLP_BorderShape")) {
    fState.BorderShape = TVXShape(propertyOrdinal(Value, kLastShape));
  } else if (SameText(Key, "VXLP_BorderRotate")) {
    fState.BorderRotate = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_AutoSize")) {
    fState.AutoSize = propertyBool(Value);
  } else if (SameText(Key, "VXLP_ReadOnly")) {
    fState.ReadOnly = propertyBool(Value);
  } else if (SameText(Key, "VXLP_TextAlignment")) {
    fState.Alignment = TVXAlignment(propertyOrdinal(Value, vxjJustify));
  } else if (SameText(Key, "VXLP_TextLayout")) {
    fState.Layout = TVXLayout(propertyOrdinal(Value, vxlCenter));
  } else if (SameText(Key, "VXLP_WordWrap")) {
    fState.WordWrap = propertyBool(Value);
  } else if (SameText(Key, "VXLP_HorzMargin")) {
    // The setter ignores a margin outside 0 to 1, but the key still counts as handled and the
    // method returns true.
    SetHorzMargin(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_VertMargin")) {
    SetVertMargin(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_TextOffsetX")) {
    fState.TextOffsetX = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_TextOffsetY")) {
    fState.TextOffsetY = propertyDouble(Value);
  } else if (SameText(Key, "VXLP_TextOverflow")) {
    fState.TextOverflow = TVXTextOverflow(propertyOrdinal(Value, vxoHide));
  } else if (SameText(Key, "VXLP_IsRuler")) {
    SetIsRuler(propertyBool(Value));
  } else if (SameText(Key, "VXLP_RulerUnits")) {
    fState.RulerUnits = TVXUnits(propertyOrdinal(Value, vxuMiles));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
