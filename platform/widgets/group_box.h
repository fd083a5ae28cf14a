#pragma once
// A frame with a caption in its top edge around related controls.

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

// The caption stands at the top left (top right when the box reads right
// to left), the frame runs through the middle of its line; the controls on
// the box are placed below that line.
class VARNEXA_API TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* AOwner);

protected:
  void Paint() override;
  void TextChanged() override;
};

}  // namespace varnexa
