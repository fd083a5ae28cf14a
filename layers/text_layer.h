#pragma once
// TVXTextLayer: text in the layer's box, in one font, inside a border shape
// with fill, margins, alignment, layout, word wrap and overflow handling. As
// a ruler it shows the area of its box in a measurement unit. With
// EnableFormatting and a RichText the layer draws the formatted text
// instead, laid out by a windowless rich text (platform/gui/rich_text.h),
// turned in quarter turns only.

#include <cstdint>
#include <memory>
#include <string>

#include "layers/layer.h"
#include "layers/kind_values.h"
#include "layers/layer_drawing.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TFont;
class TRichText;

// The word processor is reached through the pack's rich-text editor, which
// lies above this module; its module installs this at start-up. It turns a
// Word document into rich text: true with the text in Rtf, false when it
// cannot.
using TVXTextLayerWordImport = bool (*)(const std::string& FileName, std::string& Rtf);
// Replaces the installed import; nullptr removes it.
VARNEXA_INTERNAL_API void installTextLayerWordImport(TVXTextLayerWordImport Import) noexcept;

class VARNEXA_API TVXTextLayer : public TVXLayer {
public:
  explicit TVXTextLayer(IVXLayerViewer* Owner);
  ~TVXTextLayer() override;

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  bool AddToPDF(TVXPaginor* Dest) override;

  // Sizes the box to the text: never below 10 x 10, and with EnlargeOnly
  // never smaller than it is.
  void SizeToText(bool EnlargeOnly);
  // Asks the owner to open its in-place editor on this layer.
  void ActivateEditor();
  // By extension: ".rtf" loads formatted text (EnableFormatting on), a
  // document that is no rich text raising "Cannot load rich text document: "
  // and the name; ".doc" and ".docx" are converted through the installed
  // Word import (installTextLayerWordImport) into formatted text, raising
  // "Cannot load Word document: " and the name when that fails or none is
  // installed; any other file is read as plain text, an empty result
  // raising "Cannot load text file: " and the name.
  void LoadTextFromFile(const std::string& FileName);

  TFont* Font() const noexcept { return fState.Font.get(); }
  // Copies the font's attributes.
  void SetFont(TFont* Value);
  std::string Text() const { return fState.Text; }
  // Also discards the rich text.
  void SetText(const std::string& Value);
  std::string RichText() const { return fState.RichText; }
  // Also sets Text to the rich text's plain text (kept when Value is no
  // rich text).
  void SetRichText(const std::string& Value);
  bool EnableFormatting() const noexcept { return fState.EnableFormatting; }
  void SetEnableFormatting(bool Value);
  bool AutoSize() const noexcept { return fState.AutoSize; }
  void SetAutoSize(bool Value);
  TVXShape BorderShape() const noexcept { return fState.BorderShape; }
  void SetBorderShape(TVXShape Value);
  double BorderRotate() const noexcept { return fState.BorderRotate; }
  void SetBorderRotate(double Value);
  TVXAlignment Alignment() const noexcept { return fState.Alignment; }
  void SetAlignment(TVXAlignment Value);
  TVXLayout Layout() const noexcept { return fState.Layout; }
  void SetLayout(TVXLayout Value);
  bool ReadOnly() const noexcept { return fState.ReadOnly; }
  void SetReadOnly(bool Value);
  TVXTextOverflow TextOverflow() const noexcept { return fState.TextOverflow; }
  void SetTextOverflow(TVXTextOverflow Value);
  bool WordWrap() const noexcept { return fState.WordWrap; }
  void SetWordWrap(bool Value);
  // Fractions from 0 to 1; other values are ignored.
  double HorzMargin() const noexcept { return fState.HorzMargin; }
  void SetHorzMargin(double Value);
  double VertMargin() const noexcept { return fState.VertMargin; }
  void SetVertMargin(double Value);
  double TextOffsetX() const noexcept { return fState.TextOffsetX; }
  void SetTextOffsetX(double Value);
  double TextOffsetY() const noexcept { return fState.TextOffsetY; }
  void SetTextOffsetY(double Value);
  bool IsRuler() const noexcept { return fState.IsRuler; }
  void SetIsRuler(bool Value);
  TVXUnits RulerUnits() const noexcept { return fState.RulerUnits; }
  void SetRulerUnits(TVXUnits Value);
  // The area measured by the last drawing, in RulerUnits.
  double RulerValue() const noexcept { return fRulerValue; }
  TPoint TextDrawPos() const noexcept { return fTextDrawPos; }
  int32_t TextDrawFontHeight() const noexcept { return fTextDrawFontH; }

  TFont* GetFont() override { return fState.Font.get(); }
  std::string GetDescription() override;
  bool SupportsFeature(TVXLayerFeatures Feature) override;

protected:
  double ShapeAspectRatio() const override;
  double BorderRotation() const override { return fState.BorderRotate; }
  void SetBorderRotation(double Value) override { SetBorderRotate(Value); }
  void KindRotated(double NewRotate) override;
  void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) override;
  void AssignKind(TVXLayer* Source) override;
  void SwapKind(TVXLayer* Other) override;
  void GetKindProperties(TStrings* Props) override;
  bool SetKindProperty(const std::string& Key, const std::string& Value) override;

private:
  void setKindDefaults();
  void fontChanged();
  void changedSized(bool ResetCache);
  // The text shown: the plain text, or a ruler's area of Target.
  std::string shownText(const TRect& Target);
  // The rich text laid out in the layer's font, loaded with RichText.
  TRichText& richEditor();
  void renderRich(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing, bool EnableAlpha,
                  bool UseDisplayAR, uint8_t Purpose, bool Extra);

  // The text layer's own state; copied and swapped as a whole (the font by
  // its attributes: each layer keeps its font object).
  struct State {
    detail::KindFont Font;
    std::string Text;
    std::string RichText;
    bool EnableFormatting = false;
    bool AutoSize = false;
    TVXShape BorderShape = vxsRectangle;
    TVXAlignment Alignment = vxjLeft;
    TVXLayout Layout = vxlTop;
    bool ReadOnly = false;
    TVXTextOverflow TextOverflow = vxoTruncate;
    bool WordWrap = true;
    double HorzMargin = 0;
    double VertMargin = 0;
    double BorderRotate = 0;
    double TextOffsetX = 0;
    double TextOffsetY = 0;
    bool IsRuler = false;
    TVXUnits RulerUnits = vxuPixels;
  };
  State fState;
  // Results of the last drawing.
  double fRulerValue = 0;
  TPoint fTextDrawPos{};
  int32_t fTextDrawFontH = 0;
  // Made on first need; fEditorText is the rich text it holds.
  std::unique_ptr<TRichText> fRichEditor;
  std::string fEditorText;
};

}  // namespace varnexa
