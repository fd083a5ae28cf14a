/*
 * Paints the control's own picture with its top-left corner at the control's, and paints nothing
 * while the picture holds no bitmap.
 */
#include "platform/widgets/picture_control.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa {

TImageControl::TImageControl(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

TImageControl::~TImageControl() = default;

void TImageControl::Paint() {
  // An empty bitmap draws nothing.
  if (fPicture.HasBitmap()) Canvas()->Draw(0, 0, fPicture.Bitmap());
}

}  // namespace varnexa
