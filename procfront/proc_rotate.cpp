// TVarnexaProc's rotation by any angle, through the short whole-image
// protocol and the bitmap's own rotation.

#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

// Operation code recorded in the undo step.
constexpr int32_t kOpRotate = 84;

const TVXPixelFormatSet& procRotateAllFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};
  return formats;
}

// "Rotate -90°" for a counter-clockwise quarter turn: the caption shows the
// angle as the user turns the picture, clockwise positive.
std::string rotateCaption(double Angle) {
  const auto degrees = static_cast<int32_t>(Trunc(VXNegateAngle(Angle)));
  return VXGetMsgWord(VXMSG_ROTATE) + Format(" %d%s", {degrees, U'\u00B0'});
}

}  // namespace

void TVarnexaProc::Rotate(double Angle, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  if (Angle == 0) return;
  // Refused before the protocol starts, so no undo step is left behind.
  if (!std::isfinite(Angle)) throw EVXException("The rotation angle is not a finite number");
  if (!PrepareBitmap(procRotateAllFormats(), true)) return;
  if (fAutoUndo) SaveUndo(rotateCaption(Angle), vxuImage, true, kOpRotate);
  const TColor background = BackgroundColor == -1 ? Background() : BackgroundColor;
  fWorkingBitmap->RotateEx(Angle, AntiAliasMode, background, OnProgress, this);
  endWholeImage();
}

void TVarnexaProc::Rotate(double Angle, bool AntiAlias, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  Rotate(Angle, AntiAlias ? AntiAliasMode : vxrNone, BackgroundColor);
}

}  // namespace varnexa
