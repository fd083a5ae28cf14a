#pragma once
// The settings' dialog background style and picture for one test; the
// style before and no picture once the scope ends. For the programs that
// link the foundation library.

#include "foundation/vxsettings.h"

namespace varnexa::testing {

class BackgroundStyleScope {
public:
  // Picture (made with new, or null) goes to the settings.
  BackgroundStyleScope(TVXDialogBackgroundStyle Style, TBitmap* Picture) {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    fSaved = s->DialogBackgroundStyle();
    s->SetDialogBackgroundImage(Picture);
    s->SetDialogBackgroundStyle(Style);
  }
  ~BackgroundStyleScope() {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    s->SetDialogBackgroundImage(nullptr);
    s->SetDialogBackgroundStyle(fSaved);
  }
  BackgroundStyleScope(const BackgroundStyleScope&) = delete;
  BackgroundStyleScope& operator=(const BackgroundStyleScope&) = delete;

private:
  TVXDialogBackgroundStyle fSaved;
};

}  // namespace varnexa::testing
