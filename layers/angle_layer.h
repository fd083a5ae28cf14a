#pragma once
// TVXAngleLayer: measures an angle on the image. Three points - the end of
// the first arm, the vertex, the end of the second arm - drawn as two arms
// with an arc at the vertex and a label with the angle in degrees. It may
// hold fewer points while it is being placed. Its box is the points' frame
// plus the room the label and the line width need.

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

class VARNEXA_API TVXAngleLayer : public TVXLayer {
public:
  explicit TVXAngleLayer(IVXLayerViewer* Owner);
  // Create(Owner) followed by Assign(TemplateLayer).
  TVXAngleLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer);
  ~TVXAngleLayer() override;

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  bool AddToPDF(TVXPaginor* Dest) override;
  // Measures the frame and padding again when they are pending.
  void Update() override;

  double PosXD() const override { return fState.RealPosX - fState.Offset.Left; }
  double PosYD() const override { return fState.RealPosY - fState.Offset.Top; }
  double WidthD() const override { return fState.Offset.Left + fState.RealWidth + fState.Offset.Right; }
  double HeightD() const override { return fState.Offset.Top + fState.RealHeight + fState.Offset.Bottom; }
  int32_t MinWidth() const override { return 1 + fState.Offset.Left + fState.Offset.Right; }
  int32_t MinHeight() const override { return 1 + fState.Offset.Top + fState.Offset.Bottom; }

  // ---- points ---------------------------------------------------------------------

  // The points set from point 0 up to the first unset one (0 to 3).
  int32_t PointCount() const;
  // All points unset, no notification.
  void Clear();
  // Exactly three points, else "Invalid Points array size".
  void SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase);
  // Index above 2 raises "Invalid Points array index".
  void SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles);
  // Index above 2 raises "Invalid object index".
  TDPoint GetPointEx(int32_t Index, TVXPointBase PointBase) const;
  void GetPointEx(std::array<TPoint, 3>& Pts, TVXPointBase PointBase) const;
  TPoint GetPointR(int32_t Index) const;
  void SetPointR(int32_t Index, const TPoint& Pt);
  // Exchanges the arm ends; the measured angle stays.
  void InvertAngle();

  // ---- angles (degrees, anticlockwise on screen) -----------------------------------

  double StartAngle() const;
  void SetStartAngle(double Value);
  double EndAngle() const;
  void SetEndAngle(double Value);
  // The angle between the arms, on the side AngleMode chooses.
  double SweepAngle() const;
  void SetSweepAngle(double Value);

  // ---- appearance -----------------------------------------------------------------

  TColor LineColor() const noexcept { return fBorderColor; }
  void SetLineColor(TColor Value) { SetBorderColor(Value); }
  int32_t LineWidth() const noexcept { return fBorderWidth; }
  void SetLineWidth(int32_t Value) { SetBorderWidth(Value); }
  TFont* LabelFont() const noexcept { return fState.LabelFont.get(); }
  void SetLabelFont(TFont* Value);
  // A format: the angle is put at its "%s".
  std::string LabelText() const { return fState.LabelText; }
  void SetLabelText(const std::string& Value);
  int32_t LabelDecimalPlaces() const noexcept { return fState.LabelDecimalPlaces; }
  void SetLabelDecimalPlaces(int32_t Value);
  TVXAngleMode AngleMode() const noexcept { return fState.AngleMode; }
  void SetAngleMode(TVXAngleMode Value);
  // The label's position relative to the frame after the last measuring.
  TPoint TextDrawPos() const noexcept { return fState.TextDrawPos; }
  // The points' frame in bitmap pixels and the padding round it.
  double RealPosX() const noexcept { return fState.RealPosX; }
  double RealPosY() const noexcept { return fState.RealPosY; }
  double RealWidth() const noexcept { return fState.RealWidth; }
  double RealHeight() const noexcept { return fState.RealHeight; }
  TRect Padding() const noexcept { return fState.Offset; }

  TFont* GetFont() override { return fState.LabelFont.get(); }
  std::string GetDescription() override;
  double PreferredAspectRatio() override;
  double GetUIRotateValue(bool Alternative) override;
  void SetUIRotateChange(double Change, bool Alternative) override;

protected:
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
  void pointsChanged();
  TDPoint bitmapPoint(int32_t Index) const;
  void normaliseFrame();
  void drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha, uint8_t Purpose);
  std::string labelFor(double Angle) const;
  // Moves point Index (0 or 2) to Length from the vertex in direction
  // Angle, keeping the cached arm lengths.
  void turnArm(int32_t Index, double Angle, double& Length);

  // The angle layer's own state; copied and swapped as a whole (the font by
  // its attributes: each layer keeps its font object).
  struct State {
    detail::KindFont LabelFont;
    std::string LabelText = "%s\u00B0";
    std::array<TPoint, 3> Points{TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
    int32_t LabelDecimalPlaces = 1;
    TVXAngleMode AngleMode = vxaNormal;
    double Line1Len = 0;
    double Line2Len = 0;
    TPoint TextDrawPos{};
    double RealPosX = 0, RealPosY = 0, RealWidth = 100, RealHeight = 100;
    TRect Offset{};
    double WasRotate = 0;
  };
  State fState;
  // The label and padding are measured again before the next drawing.
  bool fUpdatePending = true;
};

}  // namespace varnexa
