// Rotation of the bitmap and its alpha channel by any angle, through the
// rotation engines the processing module installs (bitmap_services.h).

#include <cmath>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "foundation/colour_spaces.h"

namespace varnexa {

namespace {

template <typename Service>
Service required(Service Installed, const char* Name) {
  if (Installed == nullptr)
    throw EVXException(std::string("Rotation needs the image processing module (service ") + Name + ")");
  return Installed;
}

bool wholeQuarterTurns(double Angle) { return Angle == std::trunc(Angle) && std::fmod(Angle, 90) == 0; }

}  // namespace

void TVXBitmap::Rotate(double Angle, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  RotateEx(Angle, AntiAliasMode, BackgroundColor, OnProgress, this);
}

void TVXBitmap::Rotate(double Angle, bool AntiAlias, TVXAntialiasMode AntialiasMode, TColor BackgroundColor) {
  Rotate(Angle, AntiAlias ? AntialiasMode : vxrNone, BackgroundColor);
}

void TVXBitmap::RotateEx(double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor,
                         const TVXProgressEvent& OnProgress_, TObject* Sender) {
  if (Angle == 0) return;
  if (!std::isfinite(Angle)) throw EVXException("The rotation angle is not a finite number");
  if (IsEmpty()) return;

  // Each pair of engines is looked up before either runs, so a missing one
  // changes nothing.
  const GeometryServices& services = geometryServices();
  const TVXPixelFormat format = GetPixelFormat();
  // The alpha channel is taken out and turned by itself, so that the image
  // is turned without one; it comes back also when an engine fails.
  std::unique_ptr<TVXBitmap> alpha;
  if (fAlphaChannel && !fAlphaChannel->IsEmpty()) alpha = std::move(fAlphaChannel);
  struct AlphaBack {
    std::unique_ptr<TVXBitmap>& slot;
    std::unique_ptr<TVXBitmap>& taken;
    ~AlphaBack() {
      if (taken) slot = std::move(taken);
    }
  } alphaBack{fAlphaChannel, alpha};

  if (AntialiasMode != vxrNone && (format == vx24RGB || format == vx1g)) {
    if (AntialiasMode == vxrFast || wholeQuarterTurns(Angle) || format == vx1g) {
      const auto rotateFast = required(services.RotateFast, "RotateFast");
      if (format == vx1g) {
        const auto rotateAlpha = required(services.Rotate8BitNoAntialias, "Rotate8BitNoAntialias");
        rotateFast(this, true, Sender, Angle, VXColorToRGB(BackgroundColor), OnProgress_);
        if (alpha) rotateAlpha(alpha.get(), 0, Angle);
      } else {
        const auto rotateAlpha = required(services.RotateFast8Bit, "RotateFast8Bit");
        rotateFast(this, true, Sender, Angle, VXColorToRGB(BackgroundColor), OnProgress_);
        if (alpha) rotateAlpha(alpha.get(), true, 0, Angle, OnProgress_, Sender);
      }
    } else {
      const auto rotate = required(services.RotateInterpolated, "RotateInterpolated");
      const auto rotateAlpha = required(services.RotateInterpolated8Bit, "RotateInterpolated8Bit");
      rotate(this, BackgroundColor, AntialiasMode, Angle, OnProgress_, Sender);
      if (alpha) rotateAlpha(alpha.get(), 0, AntialiasMode, Angle);
    }
  } else {
    const auto rotate = required(services.RotateNearest, "RotateNearest");
    rotate(this, BackgroundColor, Sender, Angle, OnProgress_);
    if (alpha) rotate(alpha.get(), 0, nullptr, Angle, TVXProgressEvent{});
  }

  if (alpha) fAlphaChannel = std::move(alpha);
  Changed();
}

}  // namespace varnexa
