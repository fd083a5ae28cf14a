/*
 * Turns counts per level into a plot kept in a back bitmap, which painting copies to the screen
 * before laying the selection marks over it. Update() chooses the source: random demo data in the
 * designer, the attached processor's histogram, or else the stored one that the UpdateFrom methods
 * and Clear() fill. Each path ends in RenderHistogram(), which finds the scale's top, takes the
 * room for labels and colour ramp off the plot and records the column where the plot begins. The
 * mouse handlers and the conversions between levels and pixel columns depend on that recorded
 * column.
 */
#include "uikit/histogrambox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/number_texts.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The five counts of an item in the order of THistogramKindItem.
inline std::array<uint64_t, 5> hboxCounts(const THistogramItem& Item) noexcept {
  return {Item.R, Item.G, Item.B, Item.Gray, Item.Hue};
}

// Takes the same 99 and 50 as the hue ramp in RenderHistogram(), so a hue's bar matches the ramp.
// The swap is needed because a TColor holds red in its lowest byte.
inline TColor hboxHueColour(int64_t Hue) noexcept {
  TRGB c{};
  VXHSV2RGB(c, int32_t(Hue), 99, 50);
  return VXSwapRedBlue(c);
}

}  // namespace

THistogramBox::THistogramBox(TComponent* AOwner) : TCustomControl(AOwner), fBack(std::make_unique<TBitmap>()) {
  fBack->SetPixelFormat(pf24bit);
  // A width of 1 tells RenderHistogram() that the bitmap has not been sized yet.
  fBack->SetSize(1, 1);
  SetBounds(Left(), Top(), 256, 105);
  Update();
}

THistogramBox::~THistogramBox() {
  if (fProc != nullptr) fProc->RemoveFreeNotification(this);
}

// Asks a processor only for the channels that are drawn. The cast relies on both enumerations
// keeping the same order.
TVXHistogramContent THistogramBox::content() const {
  TVXHistogramContent c;
  for (uint8_t k = hkRed; k <= hkHue; ++k)
    if (fKind.Contains(THistogramKindItem(k))) c.Include(TVXHistogramChannel(k));
  return c;
}

// The highest level a selection can name. Hue has its own 0 to 359 range only when drawn alone;
// beside other kinds it shares their 0 to 255.
int32_t THistogramBox::levelRange() const { return fKind == THistogramKind{hkHue} ? 359 : 255; }

void THistogramBox::SetAttachedVarnexaProc(TVarnexaProc* Value) {
  if (fProc != nullptr && fProc != Value) fProc->RemoveFreeNotification(this);
  fProc = Value;
  if (fProc != nullptr)
    fProc->FreeNotification(this);
  else
    Clear();
}

void THistogramBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Only the pointer is dropped. The picture stays until the next Update(), which then falls back
  // to the stored histogram.
  if (Operation == opRemove && AComponent == fProc) fProc = nullptr;
}

void THistogramBox::SetBackground(TColor Value) {
  fBackground = Value;
  Update();
}

// An attached processor with a bitmap is asked again for the new channels; a stored histogram is
// only redrawn with the counts it already holds.
void THistogramBox::SetHistogramKind(THistogramKind Value) {
  if (Value == fKind) return;
  fKind = Value;
  Update();
}

void THistogramBox::SetLabels(THistogramLabels Value) {
  if (Value == fLabels) return;
  fLabels = Value;
  Update();
}

void THistogramBox::SetCompBar(bool Value) {
  if (Value == fCompBar) return;
  fCompBar = Value;
  Update();
}

void THistogramBox::SetHistogramStyle(THistogramStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  Update();
}

void THistogramBox::SetScale(THistogramScale Value) {
  if (Value == fScale) return;
  fScale = Value;
  Update();
}

void THistogramBox::SetMouseInteract(THistogramMouseInteract Value) {
  if (Value == fMouseInteract) return;
  fMouseInteract = Value;
  // The marks are drawn by Paint() and are not part of the back bitmap, so a repaint is enough and
  // the plot need not be rendered again.
  Invalidate();
}

void THistogramBox::SetSelectionColor(TColor Value) {
  fSelectionColor = Value;
  Invalidate();
}

void THistogramBox::Update() {
  if (ComponentState().Contains(csDesigning)) {
    TVXHistogram demo(256);
    for (int32_t i = 0; i < 256; ++i) {
      // A triangle peaking at level 128 under random noise of 0 to 127: level 100 starts from 100,
      // level 200 from 56.
      const uint64_t base = i <= 128 ? uint64_t(i) : uint64_t(256 - i);
      demo[size_t(i)] = THistogramItem{base + uint64_t(Random(128)), base + uint64_t(Random(128)),
                                       base + uint64_t(Random(128)), base + uint64_t(Random(128)),
                                       base + uint64_t(Random(128))};
    }
    RenderHistogram(demo);
    return;
  }
  if (fProc != nullptr && fProc->AttachedVXBitmap() != nullptr) {
    // The attached component need not be a view; then the cast gives null and the test for
    // emptiness is skipped.
    auto* view = dynamic_cast<TVarnexaView*>(fProc->AttachedVarnexa());
    if (view != nullptr && view->IsEmpty()) {
      Clear();
      return;
    }
    RenderHistogram(fProc->GetHistogram(content()));
    return;
  }
  RenderHistogram(fHistogram);
}

// Works through a temporary processor, so the bitmap is not remembered: after a change of kind,
// call this again to have the new channels counted. An attached processor that has a bitmap takes
// over again at the next Update().
void THistogramBox::UpdateFromBitmap(TVXBitmap* Bitmap) {
  std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(Bitmap);
  fHistogram = proc->GetHistogram(content());
  RenderHistogram(fHistogram);
}

void THistogramBox::UpdateFromHistogram(const TVXHistogram& Histogram) {
  fHistogram = Histogram;
  RenderHistogram(fHistogram);
}

void THistogramBox::Clear() {
  fHistogram.assign(256, THistogramItem{});
  RenderHistogram(fHistogram);
}

// Returns the count that reaches the top of the plot, looking only at the kinds drawn. Maximum,
// sum and number of non-empty levels are each the largest found among those kinds, so they may
// come from different ones.
int64_t THistogramBox::ComputeScaleMax(const TVXHistogram& Hist) const {
  std::array<uint64_t, 5> maxima{}, sums{}, counts{};
  for (const THistogramItem& item : Hist) {
    const auto c = hboxCounts(item);
    for (size_t k = 0; k < 5; ++k) {
      if (!fKind.Contains(THistogramKindItem(k))) continue;
      maxima[k] = std::max(maxima[k], c[k]);
      // Saturates: counts handed over by the application may be anything.
      sums[k] = c[k] > UINT64_MAX - sums[k] ? UINT64_MAX : sums[k] + c[k];
      if (c[k] != 0) ++counts[k];
    }
  }
  const uint64_t mx = *std::max_element(maxima.begin(), maxima.end());
  const uint64_t sum = *std::max_element(sums.begin(), sums.end());
  const uint64_t cnt = *std::max_element(counts.begin(), counts.end());
  // Other scales use the plain maximum. Leaving on a zero sum also protects the divisions below,
  // as a non-zero sum means that cnt is at least 1.
  if (fScale != vxhsLinearClipped || sum == 0) return int64_t(std::min<uint64_t>(mx, INT64_MAX));
  // The smallest k >= 3 for which fewer than four entries rise above
  // min(MAX, k x SUM div CNT): an entry rises when its largest drawn count
  // does, so that is the first k whose limit reaches the fourth-largest
  // entry. Found at once rather than by stepping k, which for a tall
  // 65536-level histogram would take billions of passes.
  std::vector<uint64_t> peaks;
  peaks.reserve(Hist.size());
  for (const THistogramItem& item : Hist) {
    const auto c = hboxCounts(item);
    uint64_t p = 0;
    for (size_t k = 0; k < 5; ++k)
      if (fKind.Contains(THistogramKindItem(k))) p = std::max(p, c[k]);
    peaks.push_back(p);
  }
  uint64_t fourth = 0;
  if (peaks.size() >= 4) {
    // Puts the fourth-largest entry at index 3 without sorting the rest.
    std::nth_element(peaks.begin(), peaks.begin() + 3, peaks.end(), std::greater<>());
    fourth = peaks[3];
  }
  __extension__ typedef unsigned __int128 Wide;
  // Division rounded up, in 128 bits because the product can exceed 64. With fourth = 1000, cnt =
  // 256 and sum = 25600, k is 10 and the limit below becomes 10 * 25600 / 256 = 1000.
  Wide k = (Wide(fourth) * cnt + sum - 1) / sum;
  k = std::max<Wide>(k, 3);
  const Wide limit = k * sum / cnt;
  uint64_t m = limit < mx ? uint64_t(limit) : mx;
  // Clipping that would cut less than 5% of the sum is given up. With sum = 25600 and m = 1000, a
  // maximum of 2000 is restored (1000 / 25600 is about 0.04), while one of 5000 stays clipped
  // (about 0.16).
  if (double(mx - m) / double(sum) < 0.05) m = mx;
  return int64_t(std::min<uint64_t>(m, INT64_MAX));
}

// Max must be above 0, which RenderHistogram() checks before drawing. The 1 added in the logarithm
// keeps a count of 0 at height 0; a count of 99 under a Max of 9999 reaches half the height, as
// log 100 is half of log 10000.
int32_t THistogramBox::ScaleValue(uint64_t Value, int64_t Max, int32_t Height) const {
  double r;
  if (fScale == vxhsLogarithmic)
    r = std::log(double(Value) + 1) / std::log(double(Max) + 1) * Height;
  else
    r = double(Value) / double(Max) * Height;
  // Clipped counts rise past the plot and are cut by the bitmap's edge; the
  // limit only keeps the integer conversion defined.
  return int32_t(Round(std::min(r, 1e9)));
}

void THistogramBox::RenderHistogram(const TVXHistogram& Hist) {
  if (fBack->Width() == 1) fBack->SetSize(std::max(1, Width()), std::max(1, Height()));
  TCanvas* gdi = fBack->Canvas();
  gdi->Brush()->SetStyle(bsSolid);
  gdi->Brush()->SetColor(fBackground);
  gdi->FillRect(TRect{0, 0, fBack->Width(), fBack->Height()});

  TVXCanvas vx(gdi, true, true);
  vx.Brush()->SetColor(fBackground);
  vx.Pen()->SetColor(fBackground);
  vx.Pen()->SetStyle(psSolid);

  const int64_t m = ComputeScaleMax(Hist);
  const auto n = int64_t(Hist.size());
  // Leaves only the background for an empty histogram; the code below divides by n.
  if (n == 0) return;

  int32_t w = ClientWidth();
  int32_t h = ClientHeight();
  int32_t l = 0;
  const int32_t fontHeight = std::abs(Font()->Height());
  const auto c = int32_t(Trunc(fontHeight * 1.2));
  // Reserves the ramp's rows and a gap of 2: a font height of 11 gives c = 13, so the plot loses
  // 15 rows.
  if (fCompBar) h -= c + 2;

  if (fLabels.Contains(hlVertical)) {
    vx.Font()->Assign(Font());
    const std::string top = VXIntToStrGrouped(m, 3);
    const TSize ext = vx.TextExtent(top);
    // Skipped when m is 0, where the middle label would repeat the top one.
    if (m / 2 < m) vx.TextOut(0, h / 2 - ext.cy / 2, VXIntToStrGrouped(m / 2, 3));
    vx.TextOut(0, 0, top);
    vx.Pen()->SetColor(Font()->Color());
    w -= ext.cx + 4;
    l += ext.cx + 4;
  }
  if (fLabels.Contains(hlHorizontal)) {
    vx.Font()->Assign(Font());
    const int32_t th = vx.TextHeight(std::to_string(m));
    // Labels stand at each quarter and at the last level: 256 entries give 0, 64, 128, 192 and
    // 255.
    const int64_t q = n / 4;
    const int32_t ty = h - fontHeight - 1;
    for (int64_t k = 0; k < 4; ++k)
      vx.TextOut(l + int32_t(Round(double(k * q) / double(n) * w)), ty, std::to_string(k * q));
    const std::string last = std::to_string(n - 1);
    vx.TextOut(l + w - vx.TextWidth(last), ty, last);
    h -= th + 2;
    vx.Pen()->SetColor(Font()->Color());
    // The axis runs one column left of the plot, so the first data column does not cover it.
    vx.MoveTo(l - 1, 0);
    vx.LineTo(l - 1, h);
    vx.LineTo(l + w, h);
  }
  // From here on, mouse positions and selected levels are measured from this column.
  fAbsXPos = l;

  if (fCompBar && w > 0) {
    const bool hueOnly = fKind == THistogramKind{hkHue};
    const bool red = fKind.Contains(hkRed) || fKind.Contains(hkGray);
    const bool green = fKind.Contains(hkGreen) || fKind.Contains(hkGray);
    const bool blue = fKind.Contains(hkBlue) || fKind.Contains(hkGray);
    const int32_t bh = fBack->Height();
    const int32_t bw = fBack->Width();
    for (int32_t row = std::max(0, bh - c); row < bh; ++row) {
      auto* line = static_cast<uint8_t*>(fBack->ScanLine(row));
      for (int32_t x = 0; x < w; ++x) {
        if (l + x < 0 || l + x >= bw) continue;
        // Spreads 256 steps over the plot's width: with w = 200, column 100 gets 128. The cap
        // stops the rounding from reaching 256, which would wrap to 0 in a byte.
        const auto v = int32_t(std::min<int64_t>(Round(double(x) / w * 256), 255));
        TRGB px{};
        if (hueOnly) {
          VXHSV2RGB(px, int32_t(Trunc(double(v) / double(n) * 360)), 99, 50);
        } else {
          // Gray switches on all three channels, which makes the ramp run from black to white.
          if (red) px.r = uint8_t(v);
          if (green) px.g = uint8_t(v);
          if (blue) px.b = uint8_t(v);
        }
        // A 24-bit bitmap stores its pixels as blue, green, red.
        uint8_t* p = line + int64_t(l + x) * 3;
        p[0] = px.b;
        p[1] = px.g;
        p[2] = px.r;
      }
    }
  }

  if (m > 0 && w > 0) {
    // Filled columns stop one row lower than bars, at h - s, the row where the outline pass puts a
    // height of s.
    const int32_t e = fStyle == hsFilledLines ? -1 : 0;
    const std::array<TColor, 4> fixed{clRed, clGreen, clBlue, fGrayColor};
    auto colourOf = [&](size_t k, int64_t i) { return k == 4 ? hboxHueColour(Trunc(double(i) / n * 360)) : fixed[k]; };
    if (fStyle == hsBars || fStyle == hsFilledLines) {
      for (int32_t x = 0; x < w; ++x) {
        // Each column shows one level and does not merge its neighbours: with n = 65536 and w =
        // 256, only every 256th level is drawn.
        const int64_t i = std::min<int64_t>(Trunc(double(x) / w * n), n - 1);
        const auto counts = hboxCounts(Hist[size_t(i)]);
        for (size_t k = 0; k < 5; ++k) {
          if (!fKind.Contains(THistogramKindItem(k))) continue;
          const TColor col = colourOf(k, i);
          // The fill is mixed with the background so that the outline drawn afterwards stands out.
          vx.Pen()->SetColor(fStyle == hsFilledLines ? VXAverageColor(fBackground, col) : col);
          int32_t s = ScaleValue(counts[k], m, h);
          // A level that has counts stays visible even when its height rounds to 0.
          if (counts[k] > 0 && s == 0) s = 1;
          vx.MoveTo(l + x, h - 1);
          vx.LineTo(l + x, h - 1 - s - e);
        }
      }
    }
    if (fStyle == hsLines || fStyle == hsFilledLines) {
      for (size_t k = 0; k < 5; ++k) {
        if (!fKind.Contains(THistogramKindItem(k))) continue;
        vx.Pen()->SetColor(colourOf(k, 0));
        vx.MoveTo(l, h - 1);
        for (int32_t x = 0; x < w; ++x) {
          const int64_t i = std::min<int64_t>(Trunc(double(x) / w * n), n - 1);
          // Hue changes colour along the axis, so its pen is set for each column; the other kinds
          // keep one colour.
          if (k == 4) vx.Pen()->SetColor(colourOf(k, i));
          vx.LineTo(l + x, h - ScaleValue(hboxCounts(Hist[size_t(i)])[k], m, h));
        }
      }
    }
  }
  Invalidate();
}

void THistogramBox::Paint() {
  TCanvas* c = Canvas();
  c->Draw(0, 0, fBack.get());
  // A start left of the plot, such as the -1 of a cleared selection, means there is nothing to
  // mark.
  if (fSelStart < fAbsXPos) return;
  if (fMouseInteract == mhSelectValue) {
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(fSelectionColor);
    c->MoveTo(fSelStart, 0);
    c->LineTo(fSelStart, Height());
  } else if (fMouseInteract == mhSelectRange) {
    // The user may drag one mark past the other. Swapping the drag flags together with the marks
    // keeps the mouse holding the same one.
    if (fSelStart > fSelEnd) {
      std::swap(fSelStart, fSelEnd);
      std::swap(fDragStart, fDragEnd);
    }
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(fSelectionColor);
    // The rectangle's right edge is exclusive; adding 1 includes the end column.
    c->FrameRect(TRect{fSelStart, 0, fSelEnd + 1, Height()});
  }
}

void THistogramBox::Resize() {
  fBack->SetSize(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
  Update();
  TCustomControl::Resize();
}

// Maps the plot's first column to 0 and the control's last to levelRange(). With a width of 256
// and the plot starting at 56, column 156 gives 255 * 100 / 199, rounded to 128.
int32_t THistogramBox::MinSelected() const {
  if (fSelStart < 0) return -1;
  return MulDiv(levelRange(), fSelStart - fAbsXPos, Width() - fAbsXPos - 1);
}

int32_t THistogramBox::MaxSelected() const {
  if (fMouseInteract == mhSelectValue) return MinSelected();
  if (fSelEnd < 0) return -1;
  return MulDiv(levelRange(), fSelEnd - fAbsXPos, Width() - fAbsXPos - 1);
}

void THistogramBox::SetMinSelected(int32_t Value) {
  if (Value == MinSelected()) return;
  if (Value < 0) {
    fSelStart = -1;
    fSelEnd = -1;
  } else {
    // The reverse of MinSelected(), held at the last column for levels beyond the range. The order
    // of the two marks is not checked here; Paint() swaps them if needed.
    fSelStart = std::min(MulDiv(Width() - fAbsXPos - 1, Value, levelRange()) + fAbsXPos, Width() - 1);
  }
  Invalidate();
}

void THistogramBox::SetMaxSelected(int32_t Value) {
  if (Value == MaxSelected()) return;
  if (Value < 0) {
    fSelStart = -1;
    fSelEnd = -1;
  } else {
    fSelEnd = std::min(MulDiv(Width() - fAbsXPos - 1, Value, levelRange()) + fAbsXPos, Width() - 1);
  }
  Invalidate();
}

void THistogramBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || X < fAbsXPos) return;
  if (fMouseInteract == mhSelectValue) {
    fDragStart = true;
    fDragEnd = false;
    fSelStart = X;
    Invalidate();
  } else if (fMouseInteract == mhSelectRange) {
    fDragStart = false;
    fDragEnd = false;
    // The nearer mark jumps to the mouse and a tie moves the end. After a cleared selection both
    // marks are -1, so the start goes to the plot's first column and the end to X.
    if (std::abs(X - fSelStart) < std::abs(X - fSelEnd)) {
      fSelStart = X;
      fSelEnd = std::max(fSelEnd, fAbsXPos);
      fDragStart = true;
    } else {
      fSelStart = std::max(fSelStart, fAbsXPos);
      fSelEnd = X;
      fDragEnd = true;
    }
    Invalidate();
  }
}

void THistogramBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (fMouseInteract != mhSelectValue && fMouseInteract != mhSelectRange) return;
  // The maximum keeps the upper bound from falling below the lower one, which std::clamp requires,
  // when the labels leave no room for a plot.
  const int32_t hi = std::max(fAbsXPos, Width() - 1);
  if (fDragStart) fSelStart = std::clamp(X, fAbsXPos, hi);
  if (fDragEnd) fSelEnd = std::clamp(X, fAbsXPos, hi);
  if (fDragStart || fDragEnd) {
    Invalidate();
    if (OnSelectionChanging) OnSelectionChanging(this);
  }
  const bool nearMark = std::abs(X - fSelStart) <= 3 || std::abs(X - fSelEnd) <= 3;
  SetCursor(X >= fAbsXPos - 1 && nearMark ? crSizeWE : crDefault);
}

void THistogramBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!fDragStart && !fDragEnd) return;
  fDragStart = false;
  fDragEnd = false;
  Invalidate();
  // The final position is also reported as a change in progress, so a handler of that event alone
  // still sees the end of the drag.
  if (OnSelectionChanging) OnSelectionChanging(this);
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void THistogramBox::WndProc(TMessage& Message) {
  // The back bitmap covers the whole control; nothing is erased first.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 0;
    return;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace varnexa
