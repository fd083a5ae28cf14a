#pragma once
// TVXLineLayer: a straight or curved line between two points with optional
// end shapes and a label beside it; as a ruler the label shows the line's
// length. The two points are the geometry: the box is their bounding box
// enlarged by the room the end shapes and the label need (the padding).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "layers/kind_values.h"
#include "layers/layer.h"
#include "layers/layer_drawing.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TFont;

class VARNEXA_API TVXLineLayer : public TVXLayer {
public:
  explicit TVXLineLayer(IVXLayerViewer* Owner);
  ~TVXLineLayer() override;

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  bool AddToPDF(TVXPaginor* Dest) override;
  // Applies a pending rotation and measures the padding again when needed.
  void Update() override;

  // ---- geometry derived from the points -------------------------------------------

  double PosXD() const override;
  double PosYD() const override;
  double WidthD() const override;
  double HeightD() const override;
  int32_t MinWidth() const override;
  int32_t MinHeight() const override;

  // ---- points ---------------------------------------------------------------------

  // Index 0 (start) or 1 (end); above 1 raises "Invalid Points array index".
  void SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles);
  // The first two points; fewer raise "Invalid Points array".
  void SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase, bool SnapAngles, bool FixToStartPt);
  void SetPoints(double StartX, double StartY, double EndX, double EndY, TVXPointBase PointBase, bool SnapAngles,
                 bool FixToStartPt);
  void SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase, bool SnapAngles, bool FixToStartPt);
  void SetLinePointsEx(double StartX, double StartY, double EndX, double EndY, bool SnapAngles, bool FixToStartPt);
  // Index outside 0..1 raises "Invalid object index".
  TDPoint GetPointEx(int32_t Index, TVXPointBase PointBase) const;
  void GetPointEx(std::array<TDPoint, 2>& Pts, TVXPointBase PointBase) const;
  // Pts must hold exactly two points, else "Array length invalid".
  void GetPointEx(std::span<TPoint> Pts, TVXPointBase PointBase) const;
  TPoint GetPointR(int32_t Index) const;
  void SetPointR(int32_t Index, const TPoint& Pt);

  // The rounded bounding box of the two points (right and bottom the
  // larger coordinates); setting it makes it the line from its top-left to
  // its bottom-right corner.
  TRect LinePoints() const;
  void SetLinePoints(const TRect& Value);
  TPoint LinePoint1() const;
  TPoint LinePoint2() const;
  void SetLinePoint1(const TPoint& Value);
  void SetLinePoint2(const TPoint& Value);
  int32_t LineLength() const;
  // Keeps the start and puts the end at Value along the line's direction.
  void SetLineLength(int32_t Value);
  // FixedPt 1 keeps the start, 2 the end, anything else the midpoint.
  void RotateLine(double Angle, int32_t FixedPt);
  void SizeToFit() { Update(); }
  // Asks the owner to open its in-place editor on the label; only a label
  // that was drawn (a label box of positive width) can be edited.
  void ActivateEditor();

  // ---- appearance -----------------------------------------------------------------

  TColor BorderColor() const override { return fState.LineColor; }
  void SetBorderColor(TColor Value) override;
  int32_t BorderWidth() const override { return fState.LineWidth; }
  void SetBorderWidth(int32_t Value) override;
  TColor FillColor() const override { return fState.LineFillColor; }
  void SetFillColor(TColor Value) override;

  TColor LineColor() const noexcept { return fState.LineColor; }
  void SetLineColor(TColor Value);
  int32_t LineWidth() const noexcept { return fState.LineWidth; }
  void SetLineWidth(int32_t Value);
  TColor ShapeFillColor() const noexcept { return fState.LineFillColor; }
  void SetShapeFillColor(TColor Value);
  TVXLineEndShape StartShape() const noexcept { return fState.StartShape; }
  void SetStartShape(TVXLineEndShape Value);
  TVXLineEndShape EndShape() const noexcept { return fState.EndShape; }
  void SetEndShape(TVXLineEndShape Value);
  int32_t ShapeSize() const noexcept { return fState.ShapeSize; }
  void SetShapeSize(int32_t Value);
  double Curve() const noexcept { return fState.Curve; }
  // Outside -8..8 stores 0.
  void SetCurve(double Value);

  // The label: its frame and fill are the base border and fill fields.
  TFont* LabelFont() const noexcept { return fState.LabelFont.get(); }
  // Copies the font's attributes.
  void SetLabelFont(TFont* Value);
  std::string LabelText() const { return fState.LabelText; }
  void SetLabelText(const std::string& Value);
  TVXLineLabelPos LabelPosition() const noexcept { return fState.LabelPosition; }
  void SetLabelPosition(TVXLineLabelPos Value);
  TVXShape LabelShape() const noexcept { return fState.LabelShape; }
  void SetLabelShape(TVXShape Value);
  TVXAlignment LabelAlignment() const noexcept { return fState.LabelAlignment; }
  void SetLabelAlignment(TVXAlignment Value);
  bool ReadOnly() const noexcept { return fState.ReadOnly; }
  void SetReadOnly(bool Value);
  TVXTextOverflow TextOverflow() const noexcept { return fState.TextOverflow; }
  void SetTextOverflow(TVXTextOverflow Value);
  double LabelHorzMargin() const noexcept { return fState.LabelHorzMargin; }
  void SetLabelHorzMargin(double Value);
  double LabelVertMargin() const noexcept { return fState.LabelVertMargin; }
  void SetLabelVertMargin(double Value);
  TColor LabelBorderColor() const noexcept { return fBorderColor; }
  void SetLabelBorderColor(TColor Value) { TVXLayer::SetBorderColor(Value); }
  int32_t LabelBorderWidth() const noexcept { return fBorderWidth; }
  void SetLabelBorderWidth(int32_t Value) { TVXLayer::SetBorderWidth(Value); }
  TColor LabelFillColor() const noexcept { return fFillColor; }
  void SetLabelFillColor(TColor Value) { TVXLayer::SetFillColor(Value); }
  TColor LabelFillColor2() const noexcept { return fFillColor2; }
  void SetLabelFillColor2(TColor Value) { SetFillColor2(Value); }
  TVXLayerGradient LabelFillGradient() const noexcept { return fFillGradient; }
  void SetLabelFillGradient(TVXLayerGradient Value) { SetFillGradient(Value); }

  bool IsRuler() const noexcept { return fState.IsRuler; }
  void SetIsRuler(bool Value);
  TVXUnits RulerUnits() const noexcept { return fState.RulerUnits; }
  void SetRulerUnits(TVXUnits Value);
  // The length measured by the last drawing, in RulerUnits.
  double RulerValue() const noexcept { return fRulerValue; }

  // The label's rectangle relative to the layer after the last drawing.
  TRect LabelRect() const noexcept { return fLabelDrawRect; }
  TPoint TextDrawPos() const noexcept { return fTextDrawPos; }
  int32_t TextDrawFontHeight() const noexcept { return fTextDrawFontH; }
  // The padding round the points' box (left, top, right, bottom).
  TRect Padding() const noexcept { return fState.Offset; }

  TFont* GetFont() override { return fState.LabelFont.get(); }
  std::string GetDescription() override;
  bool SupportsFeature(TVXLayerFeatures Feature) override;

protected:
  double RawRotate() const override;
  void AdjustNewSize(bool ChangeW, bool ChangeH, double& W, double& H) override;
  void KindMoved(int32_t dx, int32_t dy) override;
  void KindResized(int32_t dw, int32_t dh) override;
  void KindRotated(double NewRotate) override;
  void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) override;
  void AssignKind(TVXLayer* Source) override;
  void SwapKind(TVXLayer* Other) override;
  void GetKindProperties(TStrings* Props) override;
  bool SetKindProperty(const std::string& Key, const std::string& Value) override;

private:
  void setKindDefaults();
  void fontChanged();
  void applyPendingRotation();
  // Converts a point of PointBase into bitmap pixels (the reference box of
  // the range base is LinePoints).
  TDPoint toBitmap(double X, double Y, TVXPointBase PointBase) const;
  void changed(bool Remeasure);
  // The drawing core: returns the rectangle the drawing occupied.
  void drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha, bool UseDisplayAR,
                uint8_t Purpose);
  std::string labelTextShown() const;

  // The line layer's own state; copied and swapped as a whole (the font by
  // its attributes: each layer keeps its font object).
  struct State {
    std::array<TDPoint, 2> Points{TDPoint{0, 0}, TDPoint{100, 0}};
    detail::KindFont LabelFont;
    std::string LabelText;
    TVXLineEndShape StartShape = vxesNone;
    TVXLineEndShape EndShape = vxesNone;
    int32_t ShapeSize = 20;
    double Curve = 0;
    TVXLineLabelPos LabelPosition = vxlpAtEnd;
    TVXShape LabelShape = vxsRectangle;
    TVXAlignment LabelAlignment = vxjCenter;
    bool ReadOnly = false;
    TVXTextOverflow TextOverflow = vxoTruncate;
    bool PendingRotate = false;
    double PendingRotateVal = 0;
    TColor LineColor = clBlack;
    int32_t LineWidth = 1;
    TColor LineFillColor = TColor(0xFFFFFF);
    double LabelHorzMargin = 0;
    double LabelVertMargin = 0;
    bool IsRuler = false;
    TVXUnits RulerUnits = vxuPixels;
    // The padding round the points' box.
    TRect Offset{};
  };
  State fState;
  // The padding is measured again before the next drawing.
  bool fUpdatePending = true;
  // Results of the last drawing.
  double fRulerValue = 0;
  TRect fLabelDrawRect{};
  TVXEndShapeDrawInfo fStartShapePoints;
  TVXEndShapeDrawInfo fEndShapePoints;
  TPoint fTextDrawPos{};
  int32_t fTextDrawFontH = 0;
};

}  // namespace varnexa
