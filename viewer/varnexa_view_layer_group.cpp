// Group transforms of the view's layers: moving or sizing them together,
// turning them as one image, scaling them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "layers/layer.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

bool lgrIsReserved(int32_t Value) { return Value >= kVXLayerAlignLeft && Value <= kVXLayerAlignRight; }

// The bounding rectangle of Layers (unrotated), as left, top, right, bottom.
struct LgrBounds {
  double left = 0, top = 0, right = 0, bottom = 0;
};

LgrBounds lgrBoundsOf(const std::vector<TVXLayer*>& Layers) {
  LgrBounds b;
  bool first = true;
  for (const TVXLayer* l : Layers) {
    const double x = l->PosXD(), y = l->PosYD(), r = x + l->WidthD(), d = y + l->HeightD();
    if (first) {
      b = LgrBounds{x, y, r, d};
      first = false;
    } else {
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, r);
      b.bottom = std::max(b.bottom, d);
    }
  }
  return b;
}

// The offset that puts the span [Low, High] at the left, centre or right
// of layer 0's span [Low0, High0] as the reserved value asks.
double lgrAlignOffset(int32_t Reserved, double Low, double High, double Low0, double High0) {
  switch (Reserved) {
    case kVXLayerAlignLeft: return Low0 - Low;
    case kVXLayerAlignCenter: return (Low0 + High0) / 2 - (Low + High) / 2;
    default: return High0 - High;
  }
}

}  // namespace

void TVarnexaView::LayersRepositionAll(int32_t MoveX, int32_t MoveY, bool SelectedOnly, bool Sizing,
                                       bool MaintainRelativePos) {
  const std::shared_ptr<bool> alive = AliveToken();
  std::vector<TVXLayer*> targets;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = Layer(i);
    if (!l->Locked() && (!SelectedOnly || l->Selected())) targets.push_back(l);
  }
  if (targets.empty()) return;
  if (fImpl->layersAutoUndo()) {
    fImpl->saveLayersUndo(Sizing ? VXMsg_ResizeLayers : VXMsg_MoveLayers, vxuLayer, 0);
    if (!*alive) return;
  }
  if (Sizing) {
    const double dw = lgrIsReserved(MoveX) ? 0 : MoveX, dh = lgrIsReserved(MoveY) ? 0 : MoveY;
    for (TVXLayer* l : targets) {
      l->SetWidthD(std::max<double>(l->WidthD() + dw, l->MinWidth()));
      l->SetHeightD(std::max<double>(l->HeightD() + dh, l->MinHeight()));
    }
  } else if (MaintainRelativePos && (lgrIsReserved(MoveX) || lgrIsReserved(MoveY))) {
    // The layers' bounding rectangle goes where the reserved values say;
    // every layer moves by the same offset.
    const TVXLayer* background = Layer(0);
    const LgrBounds b = lgrBoundsOf(targets);
    const double x0 = background->PosXD(), y0 = background->PosYD();
    const double dx = lgrIsReserved(MoveX) ? lgrAlignOffset(MoveX, b.left, b.right, x0, x0 + background->WidthD())
                                           : double(MoveX);
    const double dy = lgrIsReserved(MoveY) ? lgrAlignOffset(MoveY, b.top, b.bottom, y0, y0 + background->HeightD())
                                           : double(MoveY);
    for (TVXLayer* l : targets) {
      l->SetPosXD(l->PosXD() + dx);
      l->SetPosYD(l->PosYD() + dy);
    }
  } else {
    // A reserved value aligns each layer on its own.
    for (TVXLayer* l : targets) {
      if (lgrIsReserved(MoveX))
        l->SetPosX(MoveX);
      else
        l->SetPosXD(l->PosXD() + MoveX);
      if (lgrIsReserved(MoveY))
        l->SetPosY(MoveY);
      else
        l->SetPosYD(l->PosYD() + MoveY);
    }
  }
  Update();
}

void TVarnexaView::LayersRotateAll(double Value, bool bSelectedOnly, bool bFixRotations) {
  const std::shared_ptr<bool> alive = AliveToken();
  std::vector<TVXLayer*> targets;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = Layer(i);
    if (!l->Locked() && (!bSelectedOnly || l->Selected())) targets.push_back(l);
  }
  if (targets.empty() || !std::isfinite(Value)) return;
  if (fImpl->layersAutoUndo()) {
    fImpl->saveLayersUndo(VXMsg_RotateLayers, vxuLayer, 0);
    if (!*alive) return;
  }
  // Each layer's centre turns about the group's centre; on screen y grows
  // downwards, so a counter-clockwise turn by a takes (x, y) to
  // (x cos a + y sin a, -x sin a + y cos a).
  const LgrBounds b = lgrBoundsOf(targets);
  const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const double a = Value * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  for (TVXLayer* l : targets) {
    const double w = l->WidthD(), h = l->HeightD();
    const double lx = l->PosXD() + w / 2 - cx, ly = l->PosYD() + h / 2 - cy;
    const double nx = cx + lx * c + ly * s, ny = cy - lx * s + ly * c;
    l->SetPosXD(nx - w / 2);
    l->SetPosYD(ny - h / 2);
    double turned = std::fmod(l->Rotate() + Value, 360.0);
    if (turned < 0) turned += 360.0;
    l->SetRotate(turned);
  }
  if (bFixRotations) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* l = Layer(i);
      if (std::find(targets.begin(), targets.end(), l) != targets.end()) LayersFixRotations(i);
      if (!*alive) return;
    }
  }
  Update();
}

void TVarnexaView::LayersSizeAll(double HorzSizing, double VertSizing, bool bSelectedOnly, bool bFixSizes,
                                 bool ScalePosition) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (!std::isfinite(HorzSizing) || !std::isfinite(VertSizing) || HorzSizing <= 0 || VertSizing <= 0) return;
  std::vector<TVXLayer*> targets;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = Layer(i);
    if (!l->Locked() && (!bSelectedOnly || l->Selected())) targets.push_back(l);
  }
  if (targets.empty()) return;
  if (fImpl->layersAutoUndo()) {
    fImpl->saveLayersUndo(VXMsg_ResizeLayers, vxuLayer, 0);
    if (!*alive) return;
  }
  for (TVXLayer* l : targets) {
    l->SetWidthD(std::max<double>(l->WidthD() * HorzSizing, l->MinWidth()));
    l->SetHeightD(std::max<double>(l->HeightD() * VertSizing, l->MinHeight()));
    if (ScalePosition) {
      l->SetPosXD(l->PosXD() * HorzSizing);
      l->SetPosYD(l->PosYD() * VertSizing);
    }
  }
  if (bFixSizes) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* l = Layer(i);
      if (std::find(targets.begin(), targets.end(), l) != targets.end()) LayersFixSizes(i);
      if (!*alive) return;
    }
  }
  Update();
}

}  // namespace varnexa
