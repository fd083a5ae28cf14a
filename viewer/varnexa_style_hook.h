#pragma once
// The pack's style hook for the viewer controls: it paints the frame and
// erases the background in the active style; client painting stays with the
// control.

#include "platform/rtl/export.h"
#include "platform/widgets/style_hooks.h"

namespace varnexa {

class VARNEXA_API TVarnexaStyleHook : public TScrollingStyleHook {
public:
  explicit TVarnexaStyleHook(TWinControl* AControl);

  void WndProc(TMessage& Message) override;
};

// The class key the viewer base control registers its hook under.
inline constexpr const char* kVXViewStyleHookKey = "TVXView";

}  // namespace varnexa
