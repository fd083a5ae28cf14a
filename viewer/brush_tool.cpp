// The brush tool: the cursor tool that paints strokes in the brush colour.

#include "viewer/brush_tool.h"

#include "viewer/varnexa_view.h"

namespace varnexa {

TVXBrushToolInteraction::TVXBrushToolInteraction(TVarnexaView* Owner) : TVXCursorToolInteraction(Owner) {
  fBrushImage = std::make_unique<TVXBitmap>();
}

void TVXBrushToolInteraction::Cancel() {
  CancelStroke();
  if (TVarnexaView* view = Owner()) {
    // The back buffer still shows the stroke.
    view->SetUpdateBackBuffer();
    Refresh();
  }
  DoInteractionNotify(vxiPaintCanceled, 0);
}

void TVXBrushToolInteraction::Reset() {
  if (StrokeOpen() || fCurrentOverlay) Cancel();
}

}  // namespace varnexa
