#pragma once
// The single-image view's touch gestures: which of zoom, pan, layer move and
// layer rotation act, and the bounds, factors and snapping of each.

#include <cfloat>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"

namespace varnexa {

enum TVXGestureFlag : uint8_t { vxgfBegin, vxgfInertia, vxgfEnd };
using TVXGestureFlags = TSet<TVXGestureFlag, 8>;
enum TVXGestureID : uint8_t {
  vxgiBegin, vxgiEnd, vxgiZoom, vxgiPan, vxgiRotate, vxgiTwoFingerTap, vxgiPressAndTap
};

// Sees every gesture before the view; setting Handled takes it over.
using TVXVarnexaGestureEvent =
    std::function<void(TObject* Sender, TVXGestureFlags Flags, TVXGestureID ID, TSmallPoint Location, int32_t Value,
                       int32_t InertiaX, int32_t InertiaY, int32_t PressAndTapDistance, bool& Handled)>;

class VARNEXA_API TVXGestureOptions : public TObject {
public:
  TVXGestureOptions() = default;
  TVXGestureOptions(const TVXGestureOptions&) = delete;
  TVXGestureOptions& operator=(const TVXGestureOptions&) = delete;

  bool Enabled() const noexcept { return fEnabled; }
  // Switching on switches the exclusive options off.
  void SetEnabled(bool Value);
  // Whether the messages that follow the end of contact act too.
  bool Inertia() const noexcept { return fInertia; }
  void SetInertia(bool Value) noexcept { fInertia = Value; }
  double Multiplier() const noexcept { return fMultiplier; }
  void SetMultiplier(double Value) noexcept { fMultiplier = Value; }
  bool SnapValues() const noexcept { return fSnapValues; }
  void SetSnapValues(bool Value) noexcept { fSnapValues = Value; }
  double SnapDelta() const noexcept { return fSnapDelta; }
  void SetSnapDelta(double Value) noexcept { fSnapDelta = Value; }

  // Options switched off whenever this one is switched on (not owned).
  void AddExclusive(TVXGestureOptions* Option);

protected:
  bool fEnabled = false;
  bool fInertia = false;
  double fMultiplier = 1.0;
  bool fSnapValues = true;
  double fSnapDelta = 5.0;

private:
  std::vector<TVXGestureOptions*> fExclusive;
};

class VARNEXA_API TVXGesturePanOptions : public TVXGestureOptions {
public:
  TVXGesturePanOptions();
  // Left and Right bound the horizontal value, Top and Bottom the vertical.
  TRect BoundingBox{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  bool PanWithSingleFingerVertically = true;
  bool PanWithSingleFingerHorizontally = true;
};

class VARNEXA_API TVXGestureZoomOptions : public TVXGestureOptions {
public:
  TVXGestureZoomOptions();
  // Zoom percent.
  double Min = 1.0;
  double Max = 8000.0;
};

class VARNEXA_API TVXGestureLayerRotateOptions : public TVXGestureOptions {
public:
  TVXGestureLayerRotateOptions() = default;
  // Degrees.
  double Min = -DBL_MAX;
  double Max = DBL_MAX;
};

class VARNEXA_API TVXGestureLayerMoveOptions : public TVXGestureOptions {
public:
  TVXGestureLayerMoveOptions() = default;
  TRect BoundingBox{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
};

class VARNEXA_API TVXViewerGestures : public TObject {
public:
  TVXViewerGestures();
  ~TVXViewerGestures() override;
  TVXViewerGestures(const TVXViewerGestures&) = delete;
  TVXViewerGestures& operator=(const TVXViewerGestures&) = delete;

  TVXGesturePanOptions* Pan() const noexcept { return fPan.get(); }
  TVXGestureZoomOptions* Zoom() const noexcept { return fZoom.get(); }
  TVXGestureLayerRotateOptions* LayerRotate() const noexcept { return fLayerRotate.get(); }
  TVXGestureLayerMoveOptions* LayerMove() const noexcept { return fLayerMove.get(); }
  // Any of the four enabled.
  bool Enabled() const noexcept;

private:
  std::unique_ptr<TVXGesturePanOptions> fPan;
  std::unique_ptr<TVXGestureZoomOptions> fZoom;
  std::unique_ptr<TVXGestureLayerRotateOptions> fLayerRotate;
  std::unique_ptr<TVXGestureLayerMoveOptions> fLayerMove;
};

}  // namespace varnexa
