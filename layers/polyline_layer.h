#pragma once
// TVXPolylineLayer: an open polyline or a closed, filled polygon through any
// number of points kept in bitmap pixels. The box follows the points
// (AutoSize) or the points are fitted into the box. It also measures length,
// area and centroid.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layers/layer.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXPolylineLayer : public TVXLayer {
public:
  explicit TVXPolylineLayer(IVXLayerViewer* Owner);
  // Create(Owner) followed by Assign(TemplateLayer).
  TVXPolylineLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer);
  ~TVXPolylineLayer() override;

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  bool AddToPDF(TVXPaginor* Dest) override;
  // Brings the box and the points in line after a change of either.
  void Update() override;

  // ---- reading points -------------------------------------------------------------

  int32_t PointCount() const noexcept { return int32_t(fState.Points.size()); }
  // (-1, -1) for an index outside the list.
  TDPoint GetPointEx(int32_t Index, TVXPointBase PointBase) const;
  void GetPointEx(std::vector<TDPoint>& Pts, TVXPointBase PointBase) const;
  void GetPointEx(std::vector<TPoint>& Pts, TVXPointBase PointBase) const;
  TPoint GetPoint(int32_t Index, TVXPointBase PointBase) const;
  TPoint GetPointR(int32_t Index);
  void SetPointR(int32_t Index, const TPoint& Pt);

  // ---- changing points ------------------------------------------------------------

  // An index outside the list is ignored.
  void SetPoint(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles);
  void SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase);
  // Skips a point equal to the one kept before it.
  void SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase);
  void SetPoints(std::span<const TPoint> Points, bool ClosePolyline, TVXPointBase PointBase);
  // The shape's outline fitted into the layer box.
  void SetPoints(TVXShape Shape, bool ClosePolyline);
  // Appends an elliptic arc in the range base (PtCount < 2: from the
  // settings' curve quality).
  void SetPoints(double StartAngle, double SweepAngle, int32_t PtCount);
  void AddPoint(int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles);
  void AddPoint(const TPoint& Pt, TVXPointBase PointBase, bool SnapAngles) {
    AddPoint(Pt.X, Pt.Y, PointBase, SnapAngles);
  }
  void AddCurvePoints(double StartAngle, double SweepAngle, int32_t EllipseWidth, int32_t EllipseHeight,
                      int32_t PtCount);
  void AddCurvePoints(double RadiusMult, const TPoint& EndPoint, int32_t PtCount);
  void InsertCurvePoints(int32_t AfterIndex, double RadiusMult, int32_t PtCount);
  void InsertPoint(int32_t AfterIndex, int32_t X, int32_t Y, TVXPointBase PointBase);
  void RemovePoint(int32_t Index);
  void RemovePoint(int32_t FromIndex, int32_t ToIndex);
  void ClearAllPoints();
  // Bakes the rotation into the points.
  void FixRotation();
  void SimplifyPolygon(int32_t MaxPoints);
  [[nodiscard]] bool SmoothJaggedEdges();

  // ---- measures -------------------------------------------------------------------

  double CalculateLength(TVXUnits Units);
  // The area of the points as a closed polygon, open or not.
  double CalculateArea(TVXUnits Units);
  TPoint CalculateCentroid(TVXPointBase PointBase) const;

  // ---- properties -----------------------------------------------------------------

  TColor LineColor() const noexcept { return fBorderColor; }
  void SetLineColor(TColor Value) { SetBorderColor(Value); }
  int32_t LineWidth() const noexcept { return fBorderWidth; }
  void SetLineWidth(int32_t Value) { SetBorderWidth(Value); }
  bool PolylineClosed() const noexcept { return fState.PolylineClosed; }
  void SetPolylineClosed(bool Value);
  bool AutoSize() const noexcept { return fState.AutoSize; }
  void SetAutoSize(bool Value);

  std::string GetDescription() override;
  bool SupportsFeature(TVXLayerFeatures Feature) override;

protected:
  void KindMoved(int32_t dx, int32_t dy) override;
  void KindResized(int32_t dw, int32_t dh) override;
  void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) override;
  void AssignKind(TVXLayer* Source) override;
  void AssignFromOtherKind(TVXLayer* Source) override;
  void SwapKind(TVXLayer* Other) override;
  void GetKindProperties(TStrings* Props) override;
  bool SetKindProperty(const std::string& Key, const std::string& Value) override;

private:
  void setKindDefaults();
  TDPoint toBitmap(double X, double Y, TVXPointBase PointBase) const;
  TDPoint fromBitmap(const TDPoint& P, TVXPointBase PointBase) const;
  void changed();
  // Fits the points into the box (Scale) or moves them by (dx, dy).
  void fitPoints(bool Scale, int32_t dx, int32_t dy);
  // The points fitted into (Left, Top) - (Right, Bottom) less half the line
  // width.
  std::vector<TDPoint> pointsFittedInto(double Left, double Top, double Right, double Bottom) const;
  void unitScales(TVXUnits Units, double& ScaleX, double& ScaleY) const;

  // The polyline's own state; copied and swapped as a whole.
  struct State {
    std::vector<TDPoint> Points;
    bool PolylineClosed = false;
    bool AutoSize = true;
    bool UpdatePending = false;
    bool ScalePending = false;
  };
  State fState;
};

}  // namespace varnexa
