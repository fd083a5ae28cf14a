#pragma once
// A tone-curve editor: one curve for the combined RGB channel and one each
// for red, green and blue, each a list of control points joined by a
// natural cubic spline and kept as a 256-entry lookup table. The histogram
// of a source image is drawn behind the curve, and an attached viewer can
// show the source with the curves applied. Curves are exchanged as a short
// text and as curve files (big-endian words: version 4, the number of
// curves, then per curve a point count and output/input pairs).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TBitmap;
class TStream;
class TVarnexaView;
class TVXBitmap;

enum TVXCurveChannel : uint8_t { vxccRGB, vxccRed, vxccGreen, vxccBlue };
enum TVXErrorAction : uint8_t { vxeaSilent, vxeaBeep, vxeaVerbose };
enum TVXPointShape : uint8_t { vxpsSquare, vxpsCircle };
enum TVXCurveDisplayOption : uint8_t { coBorder, coFrame, coHistogram, coDiagonal, coGuidelines, coCursorSight };
using TVXCurveDisplayOptions = TSet<TVXCurveDisplayOption, 8>;
enum TVXCurveEditingOption : uint8_t { cePointAddition, cePointRemoval, cePointAdjustment, cePointMovement };
using TVXCurveEditingOptions = TSet<TVXCurveEditingOption, 8>;
enum TVXCurveEditType : uint8_t { ctPointSelected, ctPointAdded, ctPointRemoved, ctPointMoved };
using TVXCurveEditEvent = std::function<void(TObject* Sender, TVXCurveEditType EditType, int32_t Index)>;

class VARNEXA_API TVXColorCurve : public TCustomControl {
public:
  static constexpr int32_t kMaxCurvePoints = 32;

  explicit TVXColorCurve(TComponent* AOwner);
  ~TVXColorCurve() override;

  // (0, 0) outside the channel's points.
  TPoint GetCurvePoint(TVXCurveChannel Channel, int32_t Idx) const;
  int32_t GetCurvePointCount(TVXCurveChannel Channel) const;
  // The channel's lookup table: output level per input level.
  const std::array<uint8_t, 256>& GetCurveLUT(TVXCurveChannel Channel) const;

  // On the current channel. The index of the new or moved point; -1 (with
  // a report) when the channel is full.
  int32_t AddCurvePoint(const TPoint& pt);
  // Refuses (with a report) the first and last point.
  void DeleteCurvePoint(int32_t idx);
  void ResetChannelCurve(TVXCurveChannel Channel);
  void ResetAllCurves();
  // Some channel differs from the two-point identity's end levels.
  bool CurveSpecified() const;

  // The curve text: per channel "x,y,x,y...", channels joined by "|". A
  // malformed text raises EVXException "Unsupported curve format" and
  // changes nothing.
  void ReadCurveFromStr(const std::string& s);
  std::string WriteCurveToStr() const;
  // The curve file. A damaged file (wrong version, cut short, a count
  // outside 2..32, points out of order) raises EVXException "Unsupported
  // file format" and changes nothing; a file that cannot be opened raises
  // the file-stream error. Saving replaces the file only once all of it is
  // written; an empty name saves nothing.
  void LoadCurveFromFile(const std::string& ACVFilename);
  void SaveCurveToFile(const std::string& ACVFilename) const;
  void LoadCurveFromStream(TStream* Stream);
  void SaveCurveToStream(TStream* Stream) const;

  // Copies a TVXBitmap (or anything the bitmap's Assign accepts) as the
  // source image.
  void AssignSource(TObject* Source);
  void Clear();
  // The four tables applied to a 24-bit bitmap in place; an empty bitmap
  // first receives a copy of the source.
  void ApplyCurve(TVXBitmap* Bitmap);
  void Update() override;

  TVXCurveChannel Channel() const noexcept { return fChannel; }
  void SetChannel(TVXCurveChannel Value);
  int32_t Margin() const noexcept { return fMargin; }
  void SetMargin(int32_t Value);
  TVXCurveDisplayOptions DisplayOptions() const noexcept { return fDisplayOptions; }
  void SetDisplayOptions(TVXCurveDisplayOptions Value);
  TVXCurveEditingOptions EditingOptions{cePointAddition, cePointRemoval, cePointAdjustment, cePointMovement};
  TVXErrorAction ErrorAction = vxeaBeep;
  TVarnexaView* PreviewVarnexaView() const noexcept { return fPreviewView; }
  void SetPreviewVarnexaView(TVarnexaView* Value);
  bool PreviewFullSize() const noexcept { return fPreviewFullSize; }
  void SetPreviewFullSize(bool Value);
  bool ParentColor() const noexcept { return fParentColor; }
  void SetParentColor(bool Value);

  // Shown at the next Update.
  TColor BackgroundColor() const noexcept { return fBackgroundColor; }
  void SetBackgroundColor(TColor Value) { setLook(fBackgroundColor, Value); }
  void SetColor(TColor Value) override;
  TColor GuidelineColor() const noexcept { return fGuidelineColor; }
  void SetGuidelineColor(TColor Value) { setLook(fGuidelineColor, Value); }
  TColor SightColor() const noexcept { return fSightColor; }
  void SetSightColor(TColor Value) { setLook(fSightColor, Value); }
  TColor BorderColor() const noexcept { return fBorderColor; }
  void SetBorderColor(TColor Value) { setLook(fBorderColor, Value); }
  TColor FrameColor() const noexcept { return fFrameColor; }
  void SetFrameColor(TColor Value) { setLook(fFrameColor, Value); }
  TColor CurveColor() const noexcept { return fCurveColor; }
  void SetCurveColor(TColor Value) { setLook(fCurveColor, Value); }
  TColor PointColor() const noexcept { return fPointColor; }
  void SetPointColor(TColor Value) { setLook(fPointColor, Value); }
  // clNone: hollow points.
  TColor PointFill() const noexcept { return fPointFill; }
  void SetPointFill(TColor Value) { setLook(fPointFill, Value); }
  int32_t PointSize() const noexcept { return fPointSize; }
  void SetPointSize(int32_t Value) { setLook(fPointSize, Value); }
  TVXPointShape PointShape() const noexcept { return fPointShape; }
  void SetPointShape(TVXPointShape Value) { setLook(fPointShape, Value); }
  // Percent of the plot.
  int32_t HistogramHeight() const noexcept { return fHistogramHeight; }
  void SetHistogramHeight(int32_t Value) { setLook(fHistogramHeight, Value); }

  // Set by every edit, cleared by AssignSource and Clear.
  bool CurveChanged = false;

  TNotifyEvent OnChange;
  TVXCurveEditEvent OnCurveEdit;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void Resize() override;
  void EnabledChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  struct ChannelCurve {
    int32_t Count = 0;
    std::array<TPoint, kMaxCurvePoints> Points{};
    std::array<uint8_t, 256> LUT{};
    std::array<float, kMaxCurvePoints> Widths{};
    std::array<float, kMaxCurvePoints> Derivs{};
  };

  template <class T>
  void setLook(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    if (ComponentState().Contains(csDesigning)) Update();
  }

  static void resetChannel(ChannelCurve& C);
  static void ComputeSpline(ChannelCurve& C);
  static float SplineValue(const ChannelCurve& C, int32_t i, float x);
  // Spline and table of a channel, without drawing.
  static void buildTable(ChannelCurve& C);
  void commitCurves(const std::array<ChannelCurve, 4>& Curves, int32_t Channels);
  void RebuildCurve();
  void DrawBackground();
  void DrawSight();
  void CalcHistograms();
  void PreparePreview();
  void recreateBuffers();
  void report(const std::string& Text) const;
  void changed();
  void previewResized(TObject* Sender);

  int32_t curveToScreenX(int32_t x) const;
  int32_t curveToScreenY(int32_t y) const;
  int32_t screenToCurveX(int32_t sx) const;
  int32_t screenToCurveY(int32_t sy) const;

  TVXCurveChannel fChannel = vxccRGB;
  int32_t fMargin = 8;
  TVXCurveDisplayOptions fDisplayOptions{coFrame, coHistogram, coDiagonal, coGuidelines, coCursorSight};
  TVarnexaView* fPreviewView = nullptr;
  bool fPreviewFullSize = false;
  bool fParentColor = true;
  TColor fBackgroundColor = clWhite;
  TColor fGuidelineColor = 0xEEEEEE;
  TColor fSightColor = clSilver;
  TColor fBorderColor = clWindowFrame;
  TColor fFrameColor = clGray;
  TColor fCurveColor = clBlack;
  TColor fPointColor = clBlack;
  TColor fPointFill = clWhite;
  int32_t fPointSize = 8;
  TVXPointShape fPointShape = vxpsSquare;
  int32_t fHistogramHeight = 90;

  std::array<ChannelCurve, 4> fCurves;
  std::array<std::array<uint32_t, 256>, 4> fHistograms{};
  std::array<uint32_t, 4> fHistogramMax{};
  bool fHistogramsReady = false;

  std::unique_ptr<TVXBitmap> fSource;
  std::unique_ptr<TVXBitmap> fPreview;
  bool fPreviewReady = false;
  std::unique_ptr<TBitmap> fBackground;
  std::unique_ptr<TBitmap> fPicture;
  bool fPictureReady = false;

  int32_t fSelected = -1;
  TPoint fMouse{-1, -1};
};

}  // namespace varnexa
