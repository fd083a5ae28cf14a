#include "foundation/ui/dialog_background_p.h"

#include <vector>

#include "bitmap/shape_drawing.h"
#include "foundation/dialog_backgrounds.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa::detail {

TImageControl* makeDialogBackground(TWinControl* Form) {
  auto* image = new TImageControl(Form);
  image->SetName("Image1");
  image->SetParent(Form);
  image->SetAlign(alClient);
  // Graphic controls paint in the order they joined the form: those already
  // there join again, after the picture.
  std::vector<TControl*> above;
  for (int32_t i = 0; i < Form->ControlCount(); ++i) {
    TControl* control = Form->Controls(i);
    if (control != image && dynamic_cast<TGraphicControl*>(control) != nullptr) above.push_back(control);
  }
  for (TControl* control : above) {
    Form->RemoveControl(control);
    Form->InsertControl(control);
  }
  return image;
}

void paintDialogBackground(TImageControl* Image, TControl* MetalAlso) {
  if (Image == nullptr) return;
  // A form's resize handler may run before the form aligned its children to
  // the new size: the picture takes the size the form gives it now.
  if (Image->Align() != alNone && Image->Parent() != nullptr) Image->Parent()->Realign();
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TBitmap* bitmap = Image->Picture()->Bitmap();
  const int32_t w = Image->Width(), h = Image->Height();
  switch (settings->DialogBackgroundStyle()) {
    case vxdbPaper:
      VXPaintStripedGrayBitmap(bitmap, w, h);
      break;
    case vxdbMetal:
      VXPaintGrayGradientBitmap(bitmap, w, h);
      if (MetalAlso != nullptr) MetalAlso->Repaint();
      break;
    case vxdbCustom:
      bitmap->SetPixelFormat(pf24bit);
      bitmap->SetSize(w, h);
      VXTileGraphic(bitmap->Canvas(), w, h, settings->DialogBackgroundImage());
      break;
    default:
      return;
  }
  Image->Repaint();
}

}  // namespace varnexa::detail
