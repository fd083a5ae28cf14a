#pragma once
// TVXRuler: the windowless engine behind every ruler of the pack. It owns an
// off-screen bitmap of one ruler and draws into it a band of ticks and
// numeric labels and an area of draggable markers (grips); it turns the
// mouse input of its host on that area into grip moves, clicks and edge
// scrolling. The host (the ruler control TRulerBox or the view
// TVarnexaView) gives it its size, forwards its mouse events in its own
// client coordinates, copies the bitmap onto its canvas when painting and is
// told to repaint when the bitmap changed.
//
// Along the axis, pixel p of the bitmap shows the value ViewPos + p /
// DotPerUnit (from the far end with Inverted). Horizontal rulers run left to
// right, vertical ones top to bottom.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"
#include "platform/widgets/controls.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TFont;

enum TGripKind : uint8_t {
  gkTriangle,
  gkLeftTriangle,
  gkRightTriangle,
  gkArrow,
  gkArrow2,
  gkLine,
  gkRod,
  gkDiamond,
  gkCircle,
  gkNone
};

// The side the grips point to: with gdUp the tick band lies at the top (a
// horizontal ruler) or the left edge (a vertical one), with gdDown at the
// bottom or the right edge.
enum TGripsDir : uint8_t { gdUp, gdDown };

// How ticks outside the valid range are shown: skipped, greyed, or drawn
// like the others.
enum TVXNegativeValueDisplay : uint8_t { vxnvNever, vxnvDisabled, vxnvAlways };

// Which colours follow the active visual style.
enum TStyleElement : uint8_t { seFont, seClient, seBorder };
using TStyleElements = TSet<TStyleElement, 8>;

// One grip. Min and Max bound Pos only when Min < Max. FollowDefaults: the
// colour and kind were never set one by one, so the grip follows
// GripColorDefault and GripKindDefault.
struct VARNEXA_API TRulerGrip {
  double Pos = 0;
  TColor Color = clBtnFace;
  TGripKind Kind = gkTriangle;
  double Min = 0;
  double Max = 0;
  bool FollowDefaults = true;
};

class VARNEXA_API TVXRuler : public TObject {
public:
  // Owner is the host control (not owned). The bitmap takes the owner's
  // size less the offsets; a ruler control's font is copied into Font.
  explicit TVXRuler(TControl* Owner);
  ~TVXRuler() override;
  TVXRuler(const TVXRuler&) = delete;
  TVXRuler& operator=(const TVXRuler&) = delete;

  TControl* Owner() const noexcept { return fOwner; }
  // The ruler's picture (24 bits per pixel).
  TBitmap* Bitmap() const noexcept { return fBitmap.get(); }

  // ---- settings that store and redraw (Update) ----
  TColor Background() const noexcept { return fBackground; }
  void SetBackground(TColor Value);
  TColor GripPenColor() const noexcept { return fGripPenColor; }
  void SetGripPenColor(TColor Value);
  int32_t GripBaseDim() const noexcept { return fGripBaseDim; }
  void SetGripBaseDim(int32_t Value);
  TGripsDir GripsDir() const noexcept { return fGripsDir; }
  void SetGripsDir(TGripsDir Value);
  bool ShowRuler() const noexcept { return fShowRuler; }
  void SetShowRuler(bool Value);
  bool ShowBorder() const noexcept { return fShowBorder; }
  void SetShowBorder(bool Value);
  bool ParentFont() const noexcept { return fParentFont; }
  void SetParentFont(bool Value);
  double Frequency() const noexcept { return fFrequency; }
  void SetFrequency(double Value);
  double LabelFrequency() const noexcept { return fLabelFreq; }
  void SetLabelFrequency(double Value);
  TColor RulerColor() const noexcept { return fRulerColor; }
  void SetRulerColor(TColor Value);
  TRulerDir RulerDir() const noexcept { return fRulerDir; }
  void SetRulerDir(TRulerDir Value);
  TVXNegativeValueDisplay DisplayNegativeValues() const noexcept { return fDisplayNegativeValues; }
  void SetDisplayNegativeValues(TVXNegativeValueDisplay Value);
  bool HexLabels() const noexcept { return fHexLabels; }
  void SetHexLabels(bool Value);
  bool Inverted() const noexcept { return fInverted; }
  void SetInverted(bool Value);
  int32_t LabelPrecision() const noexcept { return fLabelPrecision; }
  void SetLabelPrecision(int32_t Value);
  int32_t MinLabelSpacing() const noexcept { return fMinLabelSpacing; }
  void SetMinLabelSpacing(int32_t Value);
  bool FitInView() const noexcept { return fFitInView; }
  void SetFitInView(bool Value);

  // ---- plain fields (no redraw) ----
  int32_t MaxGripHeight() const noexcept { return fMaxGripHeight; }
  void SetMaxGripHeight(int32_t Value) noexcept { fMaxGripHeight = Value; }
  double ScrollRate() const noexcept { return fScrollRate; }
  void SetScrollRate(double Value) noexcept { fScrollRate = Value; }
  int32_t SelectedGrip() const noexcept { return fSelectedGrip; }
  void SetSelectedGrip(int32_t Value) noexcept { fSelectedGrip = Value; }
  TStyleElements StyleElements() const noexcept { return fStyleElements; }
  void SetStyleElements(TStyleElements Value) noexcept { fStyleElements = Value; }

  // The stored pixels per unit times the owner's DPI scale; writing stores
  // the value divided by that scale (ignored in the form designer while
  // FitInView is on).
  double DotPerUnit() const;
  void SetDotPerUnit(double Value);
  double ViewPos() const noexcept { return fViewPos; }
  void SetViewPos(double Value);
  double ViewMin() const noexcept { return fViewMin; }
  void SetViewMin(double Value);
  double ViewMax() const noexcept { return fViewMax; }
  void SetViewMax(double Value);
  // Where the bitmap sits in the host; the bitmap loses that much of the
  // owner's size.
  int32_t OffsetX() const noexcept { return fOffsetX; }
  void SetOffsetX(int32_t Value);
  int32_t OffsetY() const noexcept { return fOffsetY; }
  void SetOffsetY(int32_t Value);
  TColor GripColorDefault() const noexcept { return fGripColorDefault; }
  void SetGripColorDefault(TColor Value);
  TGripKind GripKindDefault() const noexcept { return fGripKindDefault; }
  void SetGripKindDefault(TGripKind Value);
  // The ruler's own font; its changes redraw the ruler.
  TFont* Font() const noexcept { return fFont.get(); }
  int32_t LockUpdateCount() const noexcept { return fLockUpdateCount; }

  // ---- grips (an index outside 0..GripsCount-1 reads 0, gkTriangle or
  // black and is ignored by the setters) ----
  int32_t GripsCount() const noexcept { return int32_t(fGrips.size()); }
  void SetGripsCount(int32_t Value);
  double GripsPos(int32_t Index) const noexcept;
  void SetGripsPos(int32_t Index, double Value);
  TColor GripsColor(int32_t Index) const noexcept;
  void SetGripsColor(int32_t Index, TColor Value);
  TGripKind GripsKind(int32_t Index) const noexcept;
  void SetGripsKind(int32_t Index, TGripKind Value);
  double GripsMin(int32_t Index) const noexcept;
  void SetGripsMin(int32_t Index, double Value);
  double GripsMax(int32_t Index) const noexcept;
  void SetGripsMax(int32_t Index, double Value);
  // The grip being dragged, -1 when none.
  int32_t ClickedGrip() const noexcept { return fClickedGrip; }

  // ---- drawing ----
  void Update() { UpdateEx(true, true); }
  // Redraws the grips, with RepaintAll the band too, and with DoInvalidate
  // has the host repaint.
  void UpdateEx(bool RepaintAll, bool DoInvalidate);
  void LockUpdate() noexcept { ++fLockUpdateCount; }
  void UnlockUpdate(bool RepaintAll, bool DoInvalidate);
  // The bitmap's new size (negative sizes count as 0).
  void UpdateSize(int32_t Width, int32_t Height);
  void DrawToCanvas(TCanvas* Canvas, int32_t X, int32_t Y);

  // ---- the host's mouse (its client coordinates) ----
  void HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y) { HandleMouseMoveEx(Shift, X, Y, nullptr); }
  void HandleMouseMoveEx(TShiftState Shift, int32_t X, int32_t Y, const TRulerSetGripPosEvent& SetGripCallBack);
  void HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

  // ---- geometry ----
  // The font the labels use: the host's parent's with ParentFont, else Font.
  TFont* GetRulerFont() const;
  // The depth of the tick band across the ruler (0 without ShowRuler).
  int32_t GetRulerBandSize() const;
  // The highest grip whose rectangle holds the bitmap point, -1 when none.
  int32_t GetGripAt(int32_t X, int32_t Y) const;
  // The grip's bounding box (right and bottom exclusive); (0, 0, -1, -1)
  // without grips or for gkNone.
  TRect GetGripRect(int32_t Index) const;
  // The grip's polygon in bitmap pixels.
  std::vector<TPoint> GetGripPolygon(int32_t Index) const;
  // The grip's pixel along the axis.
  int32_t GripPosToPixel(int32_t Index) const;
  // The label of a tick value (OnRulerGetText may change it).
  std::string GetLabelText(double Value) const;

  // ---- events (hosts set them directly) ----
  TRulerGripPosChangeEvent OnRulerGripPosChange;
  TRulerGripClickEvent OnRulerGripClick;
  TRulerGripClickEvent OnRulerGripDblClick;
  TRulerClickEvent OnRulerClick;
  TRulerGetTextEvent OnRulerGetText;

private:
  int32_t axisLength() const noexcept;
  int32_t axisOffset() const noexcept;
  double dpiScale() const;
  bool viewerAutoScaled() const;
  bool designing() const noexcept;
  void clampGrip(int32_t Index);
  void clampViewPos();
  void drawRulerBand();
  void drawGrips();
  void drawBorder();
  void invalidateOwner();
  void fireGripPosChange(TObject* Sender, int32_t Index);
  // The value of the dragged grip at the near or far edge during an edge
  // scroll.
  double edgeGripValue(bool TowardsStart) const;
  // The edge-scroll step of a ruler control: the grip and ViewPos move on
  // while the pointer stays outside and the left button is held.
  void edgeScrollLoop(bool TowardsStart, bool Backwards);

  TControl* fOwner;
  std::unique_ptr<TBitmap> fBitmap;
  TColor fBackground = clBtnFace;
  std::vector<TRulerGrip> fGrips;
  int32_t fGripBaseDim = 12;
  int32_t fSelectedGrip = -1;
  int32_t fClickedGrip = -1;
  int32_t fSelGripSt = 0;
  int32_t fMX1 = 0;
  int32_t fMY1 = 0;
  TGripsDir fGripsDir = gdUp;
  bool fShowRuler = true;
  double fViewPos = 0;
  double fDPU = 1.0;
  double fFrequency = 10.0;
  double fLabelFreq = 40.0;
  TColor fRulerColor = clBtnFace;
  TRulerDir fRulerDir = rdHorizontal;
  double fViewMin = 0;
  double fViewMax = 0;
  bool fFitInView = false;
  TVXNegativeValueDisplay fDisplayNegativeValues = vxnvDisabled;
  bool fHexLabels = false;
  int32_t fMaxGripHeight = 15;
  bool fInverted = false;
  double fScrollRate = 1.0;
  int32_t fOffsetX = 0;
  int32_t fOffsetY = 0;
  int32_t fLabelPrecision = 3;
  int32_t fMinLabelSpacing = 30;
  TColor fGripPenColor = clWindowFrame;
  TGripKind fGripKindDefault = gkTriangle;
  TColor fGripColorDefault = clBtnFace;
  int32_t fLockUpdateCount = 0;
  bool fParentFont = true;
  std::unique_ptr<TFont> fFont;
  int32_t fGripIndexOffset = 0;
  bool fShowBorder = false;
  TStyleElements fStyleElements;
  // Expires with the ruler: the edge-scroll loop of a ruler control runs
  // the application's messages and stops when they freed the ruler.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

}  // namespace varnexa
