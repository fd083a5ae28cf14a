#pragma once
// TVXVectorizedSelection: the view's selection as outlines, one or more
// polygons of integer points in bitmap coordinates, kept in one array and
// separated by a break entry whose x is kBreak. Every polygon carries the
// mask value it writes when the outline is rasterised (0 subtracts).
//
// TVXChromaKeyOptions: the settings of the chroma-key selection.

#include <cstdint>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TCanvas;
class TStream;
class TVXMask;

// The first stream version whose outline record carries the intensities.
inline constexpr int32_t kSelectionStreamVersion = 100001;

class VARNEXA_API TVXVectorizedSelection {
public:
  static constexpr int32_t kBreak = 0xFFFFF;

  TVXVectorizedSelection(TCanvas* VCanvas, TColor VColor1, TColor VColor2, bool VAnimated, bool VSizeable);

  void AddPt(int32_t x, int32_t y);
  // Opens polygon CountPolygons() with Intensity; a break is appended only
  // after a point.
  void BeginNewPolygon(int32_t Intensity);
  // Drops the last point and any break it leaves at the end.
  void RemoveLastPoint();
  void RemoveLastPolygon();
  // The points go; the intensities and the box stay until the next polygon.
  void Clear();
  // Shifts every point, keeping them inside 0..max_x, 0..max_y. Without
  // CutSel the offset is limited so the box stays inside; with it the box
  // may hang over an edge and is cut there.
  void Move(int32_t ox, int32_t oy, int32_t max_x, int32_t max_y, bool CutSel);

  int32_t CountPolygons() const noexcept;
  bool IsEmpty() const noexcept { return fPoints.empty(); }
  // One axis-aligned rectangle: four entries, alternately horizontal and
  // vertical non-zero edges.
  bool IsRectangle() const noexcept;

  // The outline record: Count, the points, the box, the intensities.
  void SavePointsToStream(TStream* Stream) const;
  // Before version kSelectionStreamVersion the record has no intensities
  // and every polygon gets 1. A count that the stream cannot hold raises
  // EVXException before anything is allocated; a short intensity list is
  // completed with 1.
  void LoadPointsFromStream(TStream* Stream, int32_t LoadingVersion);

  // Fills every polygon into the mask with its own intensity.
  void Rasterize(TVXMask* SelectionMask);

  const TPoint* Points() const noexcept { return fPoints.empty() ? nullptr : fPoints.data(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(fPoints.size()); }
  int32_t Capacity() const noexcept { return fCapacity; }
  const std::vector<int32_t>& Intensities() const noexcept { return fIntensities; }
  TPoint Point(int32_t Index) const noexcept { return fPoints[static_cast<size_t>(Index)]; }
  void SetPoint(int32_t Index, TPoint Value) noexcept { fPoints[static_cast<size_t>(Index)] = Value; }
  bool IsBreak(int32_t Index) const noexcept { return fPoints[static_cast<size_t>(Index)].X == kBreak; }

  int32_t X1() const noexcept { return fX1; }
  int32_t Y1() const noexcept { return fY1; }
  int32_t X2() const noexcept { return fX2; }
  int32_t Y2() const noexcept { return fY2; }
  void SetBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;

  // Drawing state, read and set by the view.
  TCanvas* Canvas = nullptr;
  TColor Color1 = 0;
  TColor Color2 = 0;
  bool Animated = true;
  int32_t AnimationCounter = 0;  // dash phase 0..9
  bool NeedsRedraw = true;
  bool Sizeable = true;
  bool ShowCenter = false;
  bool Visible = false;
  // 0 general outline, 1 rectangle, 2 ellipse.
  int32_t OutlineKind = 0;

private:
  void append(TPoint p);

  std::vector<TPoint> fPoints;
  int32_t fCapacity = 0;
  std::vector<int32_t> fIntensities;
  int32_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;
};

enum TVXChromaKeySelectionMode : uint8_t { vxcSubject, vxcBackground };

class VARNEXA_API TVXChromaKeyOptions {
public:
  TVXChromaKeySelectionMode Mode() const noexcept { return fMode; }
  void SetMode(TVXChromaKeySelectionMode Value) noexcept { fMode = Value; }
  // 0x1FFFFFFF (clNone): detect the key colour from the image.
  TColor KeyColor() const noexcept { return fKeyColor; }
  void SetKeyColor(TColor Value) noexcept { fKeyColor = Value; }
  double Tolerance() const noexcept { return fTolerance; }
  void SetTolerance(double Value) noexcept { fTolerance = Value; }
  int32_t Saturation() const noexcept { return fSaturation; }
  void SetSaturation(int32_t Value) noexcept { fSaturation = Value; }

private:
  TVXChromaKeySelectionMode fMode = vxcSubject;
  TColor fKeyColor = 0x1FFFFFFF;
  double fTolerance = 0.21;
  int32_t fSaturation = 30;
};

}  // namespace varnexa
