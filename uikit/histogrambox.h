#pragma once
// A control showing the histogram of an image: red, green, blue, gray and
// hue counts per level as bars or lines, with optional axis labels and a
// colour ramp under the plot. The data come from an attached processing
// component, from a bitmap or from a histogram handed over; the user may
// select one level or a range of levels with the mouse.

#include <cstdint>
#include <memory>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "processing/image_statistics.h"

namespace varnexa {

class TBitmap;
class TVarnexaProc;
class TVXBitmap;

// The same members, in the same order, as TVXHistogramChannel.
enum THistogramKindItem : uint8_t { hkRed, hkGreen, hkBlue, hkGray, hkHue };
using THistogramKind = TSet<THistogramKindItem, 8>;
enum THistogramLabel : uint8_t { hlVertical, hlHorizontal };
using THistogramLabels = TSet<THistogramLabel, 8>;
enum THistogramStyle : uint8_t { hsBars, hsLines, hsFilledLines };
enum THistogramMouseInteract : uint8_t { mhNone, mhSelectValue, mhSelectRange };

class VARNEXA_API THistogramBox : public TCustomControl {
public:
  explicit THistogramBox(TComponent* AOwner);
  ~THistogramBox() override;

  // Data source of Update; forgotten when it is freed. Setting none clears
  // the plot; attaching does not redraw.
  TVarnexaProc* AttachedVarnexaProc() const noexcept { return fProc; }
  void SetAttachedVarnexaProc(TVarnexaProc* Value);

  TColor Background() const noexcept { return fBackground; }
  void SetBackground(TColor Value);
  THistogramKind HistogramKind() const noexcept { return fKind; }
  void SetHistogramKind(THistogramKind Value);
  THistogramLabels Labels() const noexcept { return fLabels; }
  void SetLabels(THistogramLabels Value);
  bool CompBar() const noexcept { return fCompBar; }
  void SetCompBar(bool Value);
  THistogramStyle HistogramStyle() const noexcept { return fStyle; }
  void SetHistogramStyle(THistogramStyle Value);
  TColor GrayColor() const noexcept { return fGrayColor; }
  void SetGrayColor(TColor Value) { fGrayColor = Value; }
  THistogramMouseInteract MouseInteract() const noexcept { return fMouseInteract; }
  void SetMouseInteract(THistogramMouseInteract Value);
  THistogramScale Scale() const noexcept { return fScale; }
  void SetScale(THistogramScale Value);
  TColor SelectionColor() const noexcept { return fSelectionColor; }
  void SetSelectionColor(TColor Value);

  // The column where the plot starts, after the vertical labels.
  int32_t HistogramAbsXPos() const noexcept { return fAbsXPos; }

  // The selected levels (-1: no selection); they follow the pixel columns
  // of the marks, so a resize changes them.
  int32_t MinSelected() const;
  void SetMinSelected(int32_t Value);
  int32_t MaxSelected() const;
  void SetMaxSelected(int32_t Value);

  // Draws the attached processor's histogram (not stored), else the stored
  // one again.
  void Update() override;
  void UpdateFromBitmap(TVXBitmap* Bitmap);
  void UpdateFromHistogram(const TVXHistogram& Histogram);
  // Stores and draws 256 empty entries.
  void Clear();

  TNotifyEvent OnSelectionChanging;
  TNotifyEvent OnSelectionChanged;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void RenderHistogram(const TVXHistogram& Hist);
  int64_t ComputeScaleMax(const TVXHistogram& Hist) const;
  int32_t ScaleValue(uint64_t Value, int64_t Max, int32_t Height) const;
  TVXHistogramContent content() const;
  int32_t levelRange() const;

  TVarnexaProc* fProc = nullptr;
  TColor fBackground = clWhite;
  THistogramKind fKind{hkGray};
  THistogramLabels fLabels{hlVertical, hlHorizontal};
  bool fCompBar = true;
  THistogramStyle fStyle = hsBars;
  TColor fGrayColor = clBlack;
  THistogramMouseInteract fMouseInteract = mhNone;
  THistogramScale fScale = vxhsLinear;
  TColor fSelectionColor = clRed;
  int32_t fAbsXPos = 0;
  int32_t fSelStart = 0;
  int32_t fSelEnd = 0;
  bool fDragStart = false;
  bool fDragEnd = false;
  TVXHistogram fHistogram;
  std::unique_ptr<TBitmap> fBack;
};

}  // namespace varnexa
