// TVXRuler: settings, grips, drawing of the band and the grips, and the
// mouse handling of one ruler.

#include "viewer/ruler_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "bitmap/canvas.h"
#include "foundation/number_texts.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "viewer/ruler_box.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// A pixel coordinate from a computed value: NaN gives 0 and values past
// the 32-bit range stop at its ends, so absurd settings draw nothing
// instead of wrapping around.
int32_t rulerPixel(double Value) noexcept {
  if (std::isnan(Value)) return 0;
  const double clamped = std::clamp(Value, -1073741824.0, 1073741823.0);
  return int32_t(Round(clamped));
}

// More ticks than this in one pass would only paint the band solid; such a
// pass (a frequency far below a pixel) is left out.
constexpr int64_t kRulerMaxTicksPerPass = 1000000;

// The style colour elements of the ruler.
constexpr int32_t kRulerBandElement = 14;
constexpr int32_t kRulerGripAreaElement = 15;
constexpr int32_t kRulerTickElement = 16;
constexpr int32_t kRulerGreyTickElement = 17;
constexpr int32_t kRulerBorderElement = 18;
constexpr int32_t kRulerNewGripElement = 19;
constexpr int32_t kRulerGripPenElement = 20;

// The hidden position of a grip (not drawn, still hit-tested).
constexpr double kRulerHiddenGripPos = -10000;

}  // namespace

TVXRuler::TVXRuler(TControl* Owner) : fOwner(Owner), fBitmap(std::make_unique<TBitmap>()), fFont(std::make_unique<TFont>()) {
  fStyleElements.Include(seFont);
  fStyleElements.Include(seClient);
  fStyleElements.Include(seBorder);
  if (auto* box = dynamic_cast<TRulerBox*>(Owner)) fFont->Assign(box->Font());
  if (dynamic_cast<TVarnexaView*>(Owner)) fGripIndexOffset = 1;
  fFont->OnChange = [this](TObject*) { Update(); };
  fBitmap->SetPixelFormat(pf24bit);
  const int32_t w = Owner ? Owner->Width() : 0, h = Owner ? Owner->Height() : 0;
  fBitmap->SetSize(std::max(0, w - fOffsetX), std::max(0, h - fOffsetY));
  SetGripsCount(1);
  Update();
}

TVXRuler::~TVXRuler() {
  *fAlive = false;
  fFont->OnChange = nullptr;
}

// ---- owner ----------------------------------------------------------------------------------

double TVXRuler::dpiScale() const { return VXGetDPIScale(fOwner); }

// The viewer scales its band, grips and spacing with the control's DPI
// when the settings ask for it.
bool TVXRuler::viewerAutoScaled() const {
  return dynamic_cast<TVarnexaView*>(fOwner) != nullptr && VXGetGlobalSettings()->AutoScale == vxdsEnabled;
}

bool TVXRuler::designing() const noexcept {
  return fOwner != nullptr && fOwner->ComponentState().Contains(csDesigning);
}

int32_t TVXRuler::axisLength() const noexcept {
  return fRulerDir == rdHorizontal ? fBitmap->Width() : fBitmap->Height();
}

int32_t TVXRuler::axisOffset() const noexcept { return fRulerDir == rdHorizontal ? fOffsetX : fOffsetY; }

void TVXRuler::invalidateOwner() {
  if (auto* view = dynamic_cast<TVarnexaView*>(fOwner))
    view->RepaintRulers();
  else if (auto* box = dynamic_cast<TRulerBox*>(fOwner))
    box->Invalidate();
}

// ---- settings -------------------------------------------------------------------------------

void TVXRuler::SetBackground(TColor Value) {
  fBackground = Value;
  Update();
}

void TVXRuler::SetGripPenColor(TColor Value) {
  fGripPenColor = Value;
  Update();
}

void TVXRuler::SetGripBaseDim(int32_t Value) {
  fGripBaseDim = Value;
  Update();
}

void TVXRuler::SetGripsDir(TGripsDir Value) {
  fGripsDir = Value;
  Update();
}

void TVXRuler::SetShowRuler(bool Value) {
  fShowRuler = Value;
  Update();
}

void TVXRuler::SetShowBorder(bool Value) {
  fShowBorder = Value;
  Update();
}

void TVXRuler::SetParentFont(bool Value) {
  fParentFont = Value;
  Update();
}

void TVXRuler::SetFrequency(double Value) {
  fFrequency = Value;
  Update();
}

void TVXRuler::SetLabelFrequency(double Value) {
  fLabelFreq = Value;
  Update();
}

void TVXRuler::SetRulerColor(TColor Value) {
  fRulerColor = Value;
  Update();
}

void TVXRuler::SetRulerDir(TRulerDir Value) {
  fRulerDir = Value;
  Update();
}

void TVXRuler::SetDisplayNegativeValues(TVXNegativeValueDisplay Value) {
  fDisplayNegativeValues = Value;
  Update();
}

void TVXRuler::SetHexLabels(bool Value) {
  fHexLabels = Value;
  Update();
}

void TVXRuler::SetInverted(bool Value) {
  fInverted = Value;
  Update();
}

void TVXRuler::SetLabelPrecision(int32_t Value) {
  fLabelPrecision = Value;
  Update();
}

void TVXRuler::SetMinLabelSpacing(int32_t Value) {
  fMinLabelSpacing = Value;
  Update();
}

void TVXRuler::SetFitInView(bool Value) {
  fFitInView = Value;
  Update();
}

double TVXRuler::DotPerUnit() const { return fDPU * dpiScale(); }

void TVXRuler::SetDotPerUnit(double Value) {
  if (designing() && fFitInView) return;
  fDPU = Value / dpiScale();
  Update();
}

void TVXRuler::SetViewPos(double Value) {
  fViewPos = Value;
  clampViewPos();
  Update();
}

void TVXRuler::SetViewMin(double Value) {
  fViewMin = Value;
  clampViewPos();
  for (auto& g : fGrips) g.Min = Value;
  Update();
}

void TVXRuler::SetViewMax(double Value) {
  fViewMax = Value;
  clampViewPos();
  for (auto& g : fGrips) g.Max = Value;
  Update();
}

void TVXRuler::SetOffsetX(int32_t Value) {
  fOffsetX = Value;
  fBitmap->SetWidth(std::max(0, (fOwner ? fOwner->Width() : 0) - Value));
  Update();
}

void TVXRuler::SetOffsetY(int32_t Value) {
  fOffsetY = Value;
  fBitmap->SetHeight(std::max(0, (fOwner ? fOwner->Height() : 0) - Value));
  Update();
}

void TVXRuler::SetGripColorDefault(TColor Value) {
  fGripColorDefault = Value;
  for (auto& g : fGrips)
    if (g.FollowDefaults) g.Color = Value;
  Update();
}

void TVXRuler::SetGripKindDefault(TGripKind Value) {
  fGripKindDefault = Value;
  for (auto& g : fGrips)
    if (g.FollowDefaults) g.Kind = Value;
  Update();
}

// ---- grips ----------------------------------------------------------------------------------

void TVXRuler::SetGripsCount(int32_t Value) {
  const int32_t count = std::max(0, Value);
  if (count == GripsCount()) return;
  if (count < GripsCount()) {
    fGrips.resize(size_t(count));
  } else {
    TRulerGrip grip;
    grip.Pos = 0;
    grip.Color = VXGetStyleColor(fOwner, kRulerNewGripElement, fGripColorDefault, false,
                                 fStyleElements.Contains(seClient));
    grip.Kind = fGripKindDefault;
    grip.Min = fViewMin;
    grip.Max = fViewMax;
    grip.FollowDefaults = true;
    fGrips.resize(size_t(count), grip);
  }
  Update();
}

double TVXRuler::GripsPos(int32_t Index) const noexcept {
  return Index >= 0 && Index < GripsCount() ? fGrips[size_t(Index)].Pos : 0;
}

void TVXRuler::fireGripPosChange(TObject* Sender, int32_t Index) {
  if (OnRulerGripPosChange && Index >= fGripIndexOffset && Index < GripsCount()) {
    const TRulerGripPosChangeEvent handler = OnRulerGripPosChange;
    handler(Sender, fRulerDir, Index - fGripIndexOffset, fGrips[size_t(Index)].Pos);
  }
}

void TVXRuler::SetGripsPos(int32_t Index, double Value) {
  if (Index < 0 || Index >= GripsCount()) return;
  const std::shared_ptr<bool> alive = fAlive;
  fGrips[size_t(Index)].Pos = Value;
  clampGrip(Index);
  if (!*alive) return;
  fireGripPosChange(this, Index);
  if (!*alive) return;
  UpdateEx(false, true);
}

TColor TVXRuler::GripsColor(int32_t Index) const noexcept {
  return Index >= 0 && Index < GripsCount() ? fGrips[size_t(Index)].Color : clBlack;
}

void TVXRuler::SetGripsColor(int32_t Index, TColor Value) {
  if (Index < 0 || Index >= GripsCount()) return;
  fGrips[size_t(Index)].Color = Value;
  fGrips[size_t(Index)].FollowDefaults = false;
  Update();
}

TGripKind TVXRuler::GripsKind(int32_t Index) const noexcept {
  return Index >= 0 && Index < GripsCount() ? fGrips[size_t(Index)].Kind : gkTriangle;
}

void TVXRuler::SetGripsKind(int32_t Index, TGripKind Value) {
  if (Index < 0 || Index >= GripsCount()) return;
  fGrips[size_t(Index)].Kind = Value;
  fGrips[size_t(Index)].FollowDefaults = false;
  Update();
}

double TVXRuler::GripsMin(int32_t Index) const noexcept {
  return Index >= 0 && Index < GripsCount() ? fGrips[size_t(Index)].Min : 0;
}

void TVXRuler::SetGripsMin(int32_t Index, double Value) {
  if (Index < 0 || Index >= GripsCount()) return;
  fGrips[size_t(Index)].Min = Value;
  for (int32_t i = 0; i < GripsCount(); ++i) clampGrip(i);
  Update();
}

double TVXRuler::GripsMax(int32_t Index) const noexcept {
  return Index >= 0 && Index < GripsCount() ? fGrips[size_t(Index)].Max : 0;
}

void TVXRuler::SetGripsMax(int32_t Index, double Value) {
  if (Index < 0 || Index >= GripsCount()) return;
  fGrips[size_t(Index)].Max = Value;
  for (int32_t i = 0; i < GripsCount(); ++i) clampGrip(i);
  Update();
}

void TVXRuler::clampGrip(int32_t Index) {
  if (Index < 0 || Index >= GripsCount()) return;
  const TRulerGrip& g = fGrips[size_t(Index)];
  if (!(g.Min < g.Max)) return;
  if (g.Pos < g.Min)
    SetGripsPos(Index, g.Min);
  else if (g.Pos > g.Max)
    SetGripsPos(Index, g.Max);
}

void TVXRuler::clampViewPos() {
  const int32_t n = axisLength();
  if (!(fViewMax > fViewMin) || n <= 0) return;
  const double span = n / DotPerUnit();
  if (fViewPos < fViewMin)
    fViewPos = fViewMin;
  else if (fViewPos > fViewMax - span)
    fViewPos = std::max(0.0, fViewMax - span);
}

// ---- update ---------------------------------------------------------------------------------

void TVXRuler::UnlockUpdate(bool RepaintAll, bool DoInvalidate) {
  --fLockUpdateCount;
  if (fLockUpdateCount < 1) UpdateEx(RepaintAll, DoInvalidate);
}

void TVXRuler::UpdateSize(int32_t Width, int32_t Height) {
  fBitmap->SetSize(std::max(0, Width), std::max(0, Height));
  Update();
}

void TVXRuler::UpdateEx(bool RepaintAll, bool DoInvalidate) {
  if (fLockUpdateCount > 0) return;
  if (auto* view = dynamic_cast<TVarnexaView*>(fOwner)) {
    if (view->LockUpdateCount() > 0 || !view->ShowRulers().Contains(fRulerDir)) return;
  }
  if (fFitInView && fViewMax - fViewMin != 0) {
    fDPU = axisLength() / (fViewMax - fViewMin) / dpiScale();
    clampViewPos();
    RepaintAll = true;
  }
  if (!fBitmap->Empty()) {
    drawGrips();
    if (RepaintAll) drawRulerBand();
    if (fShowBorder) drawBorder();
  }
  if (DoInvalidate) invalidateOwner();
}

void TVXRuler::DrawToCanvas(TCanvas* Canvas, int32_t X, int32_t Y) {
  if (Canvas == nullptr || fBitmap->Empty()) return;
  const int32_t x = fInverted && fRulerDir == rdHorizontal ? X - fOffsetX : X + fOffsetX;
  const int32_t y = fInverted && fRulerDir == rdVertical ? Y - fOffsetY : Y + fOffsetY;
  Canvas->Draw(x, y, fBitmap.get());
}

// ---- geometry -------------------------------------------------------------------------------

TFont* TVXRuler::GetRulerFont() const {
  if (fParentFont && (dynamic_cast<TVarnexaView*>(fOwner) || dynamic_cast<TRulerBox*>(fOwner)) &&
      fOwner->Parent() != nullptr)
    return fOwner->Parent()->Font();
  return fFont.get();
}

int32_t TVXRuler::GetRulerBandSize() const {
  if (!fShowRuler) return 0;
  const int32_t thickness = fRulerDir == rdHorizontal ? fBitmap->Height() : fBitmap->Width();
  const int32_t fontHeight = std::abs(GetRulerFont()->Height());
  if (dynamic_cast<TVarnexaView*>(fOwner)) {
    const double s = viewerAutoScaled() ? dpiScale() : 1.0;
    const int32_t a = rulerPixel(fontHeight + 3 + 3 * s);
    const int32_t g = rulerPixel(fMaxGripHeight * s);
    int32_t size = std::max(a, thickness - g);
    if (fMaxGripHeight > 0 && thickness < size + 3) size = thickness - 3;
    return size;
  }
  if (fRulerDir == rdHorizontal) return int32_t(Trunc(fontHeight * 1.5)) + 3;
  return fBitmap->Width() - fMaxGripHeight;
}

int32_t TVXRuler::GripPosToPixel(int32_t Index) const {
  const int32_t p = rulerPixel((GripsPos(Index) - fViewPos) * DotPerUnit()) - axisOffset();
  return fInverted ? axisLength() - p : p;
}

std::vector<TPoint> TVXRuler::GetGripPolygon(int32_t Index) const {
  std::vector<TPoint> pts;
  if (Index < 0 || Index >= GripsCount()) return pts;
  const TGripKind kind = fGrips[size_t(Index)].Kind;
  if (kind == gkNone) return pts;
  const int32_t d = viewerAutoScaled() ? rulerPixel(dpiScale() * fGripBaseDim) : fGripBaseDim;
  const int32_t x = designing() ? (d + 5) * Index : GripPosToPixel(Index);
  const int32_t thickness = fRulerDir == rdHorizontal ? fBitmap->Height() : fBitmap->Width();
  const int32_t band = GetRulerBandSize();
  const int32_t b = fShowBorder && kind != gkLine ? 1 : 0;
  int32_t a = 0, bt = 0, m = 0;
  if (fGripsDir == gdUp) {
    a = thickness - 2 - b;
    bt = band;
    m = (a - bt) / 2 + bt;
  } else {
    a = b + 1;
    bt = thickness - 1 - band;
    m = (bt - a) / 2 + a;
  }
  const int32_t h = d / 2, q = d / 4, c = d / 5;
  auto add = [&](int32_t along, int32_t across) {
    pts.push_back(fRulerDir == rdHorizontal ? TPoint{along, across} : TPoint{across, along});
  };
  switch (kind) {
    case gkTriangle: add(x - h, a), add(x + h, a), add(x, bt); break;
    case gkLeftTriangle: add(x - h, a), add(x, a), add(x, bt); break;
    case gkRightTriangle: add(x, a), add(x + h, a), add(x, bt); break;
    case gkArrow:
      add(x - q, a), add(x + q, a), add(x + q, m), add(x + h, m), add(x, bt), add(x - h, m), add(x - q, m);
      break;
    case gkArrow2: add(x - h, a), add(x + h, a), add(x + h, m), add(x, bt), add(x - h, m); break;
    case gkLine: add(x, a), add(x, bt); break;
    case gkRod: {
      const int32_t tip = fInverted ? bt - 1 : bt + 1;
      add(x - c, a), add(x + c, a), add(x + c, tip), add(x - c, tip);
      break;
    }
    case gkDiamond: add(x, a), add(x + h, m), add(x, bt), add(x - h, m); break;
    case gkCircle: {
      const int32_t tip = fInverted ? bt : bt + 2;
      add(x - h, a), add(x + h, a), add(x + h, tip), add(x - h, tip);
      break;
    }
    case gkNone: break;
  }
  return pts;
}

TRect TVXRuler::GetGripRect(int32_t Index) const {
  const std::vector<TPoint> pts = fMaxGripHeight == 0 ? std::vector<TPoint>{} : GetGripPolygon(Index);
  if (pts.empty()) return TRect{0, 0, -1, -1};
  TRect r{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
  for (const TPoint& p : pts) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  ++r.Right;
  ++r.Bottom;
  return r;
}

int32_t TVXRuler::GetGripAt(int32_t X, int32_t Y) const {
  if (fMaxGripHeight == 0) return -1;
  for (int32_t i = GripsCount() - 1; i >= 0; --i) {
    const TRect r = GetGripRect(i);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
  }
  return -1;
}

std::string TVXRuler::GetLabelText(double Value) const {
  std::string text;
  if (fHexLabels) {
    // Trunc(|v|) in hexadecimal; magnitudes past 64 bits keep the largest.
    const double magnitude = std::fabs(Value);
    uint64_t n = 0;
    if (magnitude >= 18446744073709551615.0)
      n = std::numeric_limits<uint64_t>::max();
    else if (magnitude >= 1)
      n = uint64_t(magnitude);
    static constexpr char kHexDigitsOfRuler[] = "0123456789ABCDEF";
    do {
      text.insert(text.begin(), kHexDigitsOfRuler[n & 15]);
      n >>= 4;
    } while (n != 0);
    if (Value < 0) text.insert(text.begin(), '-');
  } else {
    text = VXFloatToStrDecimals(fLabelPrecision, true, Value);
  }
  if (OnRulerGetText) {
    const TRulerGetTextEvent handler = OnRulerGetText;
    handler(fOwner, fRulerDir, Value, text);
  }
  return text;
}

// ---- drawing --------------------------------------------------------------------------------

void TVXRuler::drawRulerBand() {
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  const int32_t band = GetRulerBandSize();
  const bool horizontal = fRulerDir == rdHorizontal;
  TCanvas* canvas = fBitmap->Canvas();
  TRect bandRect;
  if (horizontal)
    bandRect = fGripsDir == gdUp ? TRect{0, 0, w, band} : TRect{0, h - band, w, h};
  else
    bandRect = fGripsDir == gdUp ? TRect{0, 0, band, h} : TRect{w - band, 0, w, h};
  // 1.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(
      VXGetStyleColor(fOwner, kRulerBandElement, fRulerColor, false, fStyleElements.Contains(seClient)));
  canvas->FillRect(bandRect);
  // 2.
  canvas->Font()->Assign(GetRulerFont());
  const bool fontStyled = fStyleElements.Contains(seFont);
  const TColor normal = VXGetStyleColor(fOwner, kRulerTickElement, fFont->Color(), false, fontStyled);
  const TColor grey = VXGetStyleColor(fOwner, kRulerGreyTickElement, clGrayText, false, fontStyled);
  canvas->Font()->SetColor(normal);
  canvas->Pen()->SetColor(normal);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  const double dpu = DotPerUnit();
  // Without a positive, finite scale there are no ticks to place.
  if (!(dpu > 0) || !std::isfinite(dpu)) return;
  // 3.
  double lf = fLabelFreq, f = fFrequency;
  // max(1, Round(dpu x lf)), with a NaN product counting as below 1.
  auto labelStep = [&] {
    const double v = dpu * lf;
    return v >= 1 ? Round(std::min(v, 4294967296.0)) : int64_t{1};
  };
  if (fMinLabelSpacing > 0) {
    const int64_t m = VXGetGlobalSettings()->AutoScale == vxdsEnabled ? Round(fMinLabelSpacing * dpiScale())
                                                                        : int64_t(fMinLabelSpacing);
    // Doubling passes any spacing of 32 bits within a few dozen steps; a
    // zero or non-finite step never gets there.
    for (int32_t guard = 0; m > labelStep() && guard < 80; ++guard) {
      lf *= 2;
      f *= 2;
    }
  }
  // 4.
  canvas->Font()->SetOrientation(horizontal ? 0 : (fGripsDir == gdUp ? 900 : -900));
  canvas->Brush()->SetStyle(bsClear);
  // 5.
  const int32_t n = horizontal ? w : h;
  double limit = double(std::numeric_limits<int32_t>::max());
  if (auto* view = dynamic_cast<TVarnexaView*>(fOwner)) {
    TVXBitmap* image = view->OwnBitmap();
    limit = image ? double(horizontal ? image->Width() : image->Height()) : 0;
  }
  for (int32_t pass = 0; pass < 2; ++pass) {
    const bool labelled = pass == 0;
    const double step = labelled ? lf : f;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(fViewPos)) continue;
    const double count = std::trunc(n / dpu / step) + 1;
    if (!(count >= 0) || count > double(kRulerMaxTicksPerPass)) continue;
    const int32_t len = labelled ? band / 2 : band / 4;
    const double first = fViewPos - Frac(fViewPos / step) * step;
    for (int64_t i = 0; i <= int64_t(count); ++i) {
      const double t = first + double(i) * step;
      int32_t p = rulerPixel(dpu * (t - fViewPos));
      if (fInverted) p = n - p;
      const bool valid = t >= 0 && t <= limit;
      if (fDisplayNegativeValues == vxnvNever && !valid) continue;
      if (fDisplayNegativeValues == vxnvDisabled) {
        canvas->Pen()->SetColor(valid ? normal : grey);
        canvas->Font()->SetColor(valid ? normal : grey);
      }
      if (horizontal) {
        if (fGripsDir == gdUp) {
          canvas->MoveTo(p, band - 1);
          canvas->LineTo(p, band - len + 1);
        } else {
          canvas->MoveTo(p, h - band);
          canvas->LineTo(p, h - band + len - 1);
        }
      } else if (fGripsDir == gdUp) {
        canvas->MoveTo(band - 1, p);
        canvas->LineTo(band - len - 1, p);
      } else {
        canvas->MoveTo(w - band, p);
        canvas->LineTo(w - band + len, p);
      }
      if (!labelled) continue;
      const std::string text = GetLabelText(t);
      const TSize ext = canvas->TextExtent(text);
      const int32_t tw = ext.cx, th = ext.cy;
      if (horizontal) {
        if (p - tw / 2 > 0) canvas->TextOut(p - tw / 2, fGripsDir == gdUp ? 0 : h - th, text);
      } else if (fGripsDir == gdUp) {
        if (p + tw / 2 - tw > 0) canvas->TextOut(0, p + tw / 2, text);
      } else {
        if (p - tw / 2 > 0) canvas->TextOut(w, p - tw / 2, text);
      }
    }
  }
  canvas->Font()->SetOrientation(0);
  canvas->Brush()->SetStyle(bsSolid);
}

void TVXRuler::drawGrips() {
  if (fMaxGripHeight == 0) return;
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  const int32_t band = GetRulerBandSize();
  TRect area;
  if (fRulerDir == rdHorizontal)
    area = fGripsDir == gdUp ? TRect{0, band, w, h} : TRect{0, 0, w, h - band};
  else
    area = fGripsDir == gdUp ? TRect{band, 0, w, h} : TRect{0, 0, w - band, h};
  TCanvas* canvas = fBitmap->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(
      VXGetStyleColor(fOwner, kRulerGripAreaElement, fBackground, false, fStyleElements.Contains(seClient)));
  canvas->FillRect(area);
  TVXCanvas vx(canvas, true, true, fBitmap.get());
  const TColor pen =
      VXGetStyleColor(fOwner, kRulerGripPenElement, fGripPenColor, false, fStyleElements.Contains(seBorder));
  for (int32_t i = 0; i < GripsCount(); ++i) {
    const TRulerGrip& g = fGrips[size_t(i)];
    if (g.Kind == gkNone || g.Pos == kRulerHiddenGripPos) continue;
    const std::vector<TPoint> pts = GetGripPolygon(i);
    if (pts.empty()) continue;
    vx.Brush()->SetColor(g.Color);
    vx.Pen()->SetColor(pen);
    if (g.Kind == gkCircle)
      vx.Ellipse(pts[0].X, pts[0].Y, pts[2].X, pts[2].Y);
    else
      vx.Polygon(pts);
  }
}

void TVXRuler::drawBorder() {
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  TCanvas* canvas = fBitmap->Canvas();
  canvas->Pen()->SetColor(
      VXGetStyleColor(fOwner, kRulerBorderElement, clBtnShadow, false, fStyleElements.Contains(seBorder)));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  if (fRulerDir == rdHorizontal) {
    const int32_t y = fGripsDir == gdUp ? h - 1 : 0;
    canvas->MoveTo(0, y);
    canvas->LineTo(w, y);
  } else {
    const int32_t x = fGripsDir == gdUp ? w - 1 : 0;
    canvas->MoveTo(x, 0);
    canvas->LineTo(x, h);
  }
}

// ---- mouse ----------------------------------------------------------------------------------

void TVXRuler::HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  fClickedGrip = -1;
  const int32_t x = X - fOffsetX, y = Y - fOffsetY;
  if (Button != mbLeft) return;
  fClickedGrip = GetGripAt(x, y);
  fMX1 = x;
  fMY1 = y;
  if (fClickedGrip >= 0) {
    const int32_t grip = fClickedGrip;
    fSelectedGrip = grip;
    fSelGripSt = GripPosToPixel(grip) + axisOffset();
    if (Shift.Contains(ssDouble) && OnRulerGripDblClick && grip >= fGripIndexOffset) {
      const TRulerGripClickEvent handler = OnRulerGripDblClick;
      handler(fOwner, fRulerDir, grip - fGripIndexOffset, fGrips[size_t(grip)].Pos);
    }
    return;
  }
  if (OnRulerClick) {
    const int32_t n = axisLength();
    int32_t p = fRulerDir == rdHorizontal ? x : y;
    if (fInverted) p = n - p;
    const TRulerClickEvent handler = OnRulerClick;
    handler(fOwner, fRulerDir, p / DotPerUnit() + fViewPos);
  }
}

double TVXRuler::edgeGripValue(bool TowardsStart) const {
  const double dpu = DotPerUnit();
  const int32_t start = fRulerDir == rdHorizontal ? fMX1 : fMY1;
  if (TowardsStart) return (fSelGripSt - start) / dpu + fViewPos - fScrollRate / dpu;
  return (axisLength() + fSelGripSt - 1 - start) / dpu + fViewPos + fScrollRate / dpu;
}

void TVXRuler::HandleMouseMoveEx(TShiftState Shift, int32_t X, int32_t Y,
                                 const TRulerSetGripPosEvent& SetGripCallBack) {
  (void)Shift;
  const int32_t x = X - fOffsetX, y = Y - fOffsetY;
  if (fOwner == nullptr || !fOwner->MouseCapture()) return;
  if (fClickedGrip < 0 || fClickedGrip >= GripsCount()) return;
  const bool horizontal = fRulerDir == rdHorizontal;
  const int32_t a = horizontal ? x : y;
  const int32_t n = axisLength();
  const double dpu = DotPerUnit();
  const std::shared_ptr<bool> alive = fAlive;
  if (a >= 0 && a < n) {
    const int32_t start = horizontal ? fMX1 : fMY1;
    double v = fInverted ? (n - a + fSelGripSt - start) / dpu + fViewPos : (a + fSelGripSt - start) / dpu + fViewPos;
    if (SetGripCallBack) {
      SetGripCallBack(this, v);
      if (!*alive) return;
    }
    SetGripsPos(fClickedGrip, v);
    return;
  }
  // Edge scrolling: the side the pointer left by, and whether that side
  // lies toward the start of the values (left and up; swapped by Inverted).
  const bool beforeStart = a < 0;
  const bool towardsStart = fInverted ? !beforeStart : beforeStart;
  if (auto* view = dynamic_cast<TVarnexaView*>(fOwner)) {
    const int64_t s = rulerPixel(std::ceil(fScrollRate / dpu));
    const int64_t from = horizontal ? view->ViewX() : view->ViewY();
    // The view clamps the position; the sum only has to stay an int32.
    const auto target = int32_t(std::clamp<int64_t>(towardsStart ? from - s : from + s, INT32_MIN, INT32_MAX));
    const std::shared_ptr<bool> viewAlive = view->AliveToken();
    const bool moved =
        horizontal ? view->DoHorizScroll(vxscPosition, target) : view->DoVertScroll(vxscPosition, target);
    if (!*viewAlive || !*alive) return;
    const int32_t grip = fClickedGrip;
    if (grip < 0 || grip >= GripsCount()) return;
    if (moved) fGrips[size_t(grip)].Pos = edgeGripValue(towardsStart);
    clampGrip(grip);
    if (!*alive) return;
    clampViewPos();
    fireGripPosChange(fOwner, grip);
    return;
  }
  edgeScrollLoop(towardsStart, beforeStart);
}

void TVXRuler::edgeScrollLoop(bool TowardsStart, bool Backwards) {
  const std::shared_ptr<bool> alive = fAlive;
  const bool horizontal = fRulerDir == rdHorizontal;
  while (true) {
    const int32_t grip = fClickedGrip;
    if (grip < 0 || grip >= GripsCount()) return;
    const double dpu = DotPerUnit();
    fGrips[size_t(grip)].Pos = edgeGripValue(TowardsStart);
    fViewPos += TowardsStart ? -fScrollRate / dpu : fScrollRate / dpu;
    clampGrip(grip);
    if (!*alive) return;
    clampViewPos();
    UpdateEx(true, true);
    fireGripPosChange(fOwner, grip);
    if (!*alive) return;
    TPoint pos{0, 0};
    if (!GetCursorPos(pos) || fOwner == nullptr) return;
    pos = fOwner->ScreenToClient(pos);
    const int32_t a = horizontal ? pos.X - fOffsetX : pos.Y - fOffsetY;
    const bool stillOutside = Backwards ? a < 0 : a >= axisLength();
    if (!stillOutside || GetKeyState(VK_LBUTTON) >= 0) return;
    Application()->ProcessMessages();
    if (!*alive) return;
  }
}

void TVXRuler::HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button;
  (void)Shift;
  const int32_t grip = fClickedGrip;
  fClickedGrip = -1;
  if (grip < 0 || grip >= GripsCount()) return;
  if (X - fOffsetX == fMX1 && Y - fOffsetY == fMY1 && OnRulerGripClick && grip >= fGripIndexOffset) {
    const TRulerGripClickEvent handler = OnRulerGripClick;
    handler(fOwner, fRulerDir, grip - fGripIndexOffset, fGrips[size_t(grip)].Pos);
  }
}

}  // namespace varnexa
