#pragma once
// TVXTextControl: the in-place editor of memo objects, a windowed control
// that edits formatted text. The vector viewer owns one, hidden until a memo
// is edited.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

// Incomplete: the formatted-text model, its painting, keyboard and mouse
// editing, the clipboard format and the format toolbar of the memo editor
// are not built; what is here is the control and the two settings the
// vector viewer hands it.
class VARNEXA_API TVXTextControl : public TCustomControl {
public:
  explicit TVXTextControl(TComponent* AOwner);

  // Longest text the editor accepts, 0 = no limit.
  int32_t MaxLength() const noexcept { return fMaxLength; }
  void SetMaxLength(int32_t Value) noexcept { fMaxLength = Value; }

  // Fired when the caret moves.
  TNotifyEvent OnCursorMoved;

private:
  int32_t fMaxLength = 0;
};

}  // namespace varnexa
