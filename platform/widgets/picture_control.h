#pragma once
// The image control a form places: a graphic control that shows its
// picture's bitmap from its top-left corner, cut at its edges. Where the
// picture has no pixels nothing is painted, so the parent shows through.
// The picture is the same model the imaging components attach to
// (platform/gui/image_control.h); it tells nobody when its bitmap changes,
// so whoever repaints the bitmap repaints the control.

#include "platform/gui/image_control.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class VARNEXA_API TImageControl : public TGraphicControl {
public:
  explicit TImageControl(TComponent* AOwner);
  ~TImageControl() override;

  TPicture* Picture() noexcept { return &fPicture; }

protected:
  void Paint() override;

private:
  TPicture fPicture;
};

}  // namespace varnexa
