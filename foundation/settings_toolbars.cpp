/*
 * Keeps the registered toolbars in step with the shared toolbar parameters and supplies the image
 * list for popup menus. A parameter setter that really changes a value calls changed, which makes
 * the global settings update each visible toolbar. The popup images come from a builder registered
 * from outside and are cached for one hue.
 */
#include <algorithm>
#include <functional>
#include <utility>

#include "foundation/vxsettings.h"

namespace varnexa {

namespace {

// The popup menus' images are the toolbar buttons' images at this size.
constexpr int32_t popupImageSize = 22;
// The hue that asks for menus without images.
constexpr int32_t noPopupImages = -900;

std::function<ImageListHolder(int32_t, int32_t)>& buttonImageListBuilder() {
  // A local static is constructed on first use, so a builder may be registered even during static
  // initialisation of another source file.
  static std::function<ImageListHolder(int32_t, int32_t)> builder;
  return builder;
}

}  // namespace

void SetButtonImageListBuilder(std::function<ImageListHolder(int32_t Size, int32_t Hue)> Builder) {
  buttonImageListBuilder() = std::move(Builder);
}

void TVXCustomToolbarParams::changed() { VXGetGlobalSettings()->UpdateToolbars(true); }

void TVXCustomToolbarParams::SetImageHue(int32_t Value) {
  // Setting the same value again returns early and spares a full update of the toolbars.
  if (Value == fImageHue) return;
  fImageHue = Value;
  changed();
}

void TVXCustomToolbarParams::SetWideToolbar(bool Value) {
  if (Value == fWideToolbar) return;
  fWideToolbar = Value;
  changed();
}

void TVarnexaViewToolbarParams::SetButtons(const TVarnexaViewButtons& Value) {
  if (Value == fButtons) return;
  fButtons = Value;
  changed();
}

void TVXRichEditToolbarParams::SetButtons(const TVXRichEditButtons& Value) {
  if (Value == fButtons) return;
  fButtons = Value;
  changed();
}

void TVXVarnexaGlobalSettings::AddToolbar(IVXSettingsToolbar* aToolbar) {
  if (!fToolbars) fToolbars = std::make_unique<std::vector<IVXSettingsToolbar*>>();
  // The list holds plain pointers and does not own them, so a toolbar must be removed before it is
  // destroyed. Duplicates are not filtered: one added twice is updated twice and needs two
  // removals.
  fToolbars->push_back(aToolbar);
}

void TVXVarnexaGlobalSettings::RemoveToolbar(IVXSettingsToolbar* aToolbar) {
  if (!fToolbars) return;
  const auto found = std::find(fToolbars->begin(), fToolbars->end(), aToolbar);
  if (found != fToolbars->end()) fToolbars->erase(found);
}

void TVXVarnexaGlobalSettings::UpdateToolbars(bool FullUpdate) {
  if (!fToolbars) return;
  // By index: an update may register or drop toolbars.
  for (std::size_t i = 0; fToolbars && i < fToolbars->size(); ++i) {
    IVXSettingsToolbar* toolbar = (*fToolbars)[i];
    // Hidden toolbars are skipped and get no update from this call.
    if (toolbar && toolbar->Visible()) toolbar->UpdateToolbar(FullUpdate);
  }
}

TImageList* TVXVarnexaGlobalSettings::PopupMenuImageList() {
  if (PopupMenuImageHue == noPopupImages) {
    fPopupMenuImageList.reset();
    return nullptr;
  }
  // The cache is keyed by hue alone, so registering another builder does not replace a list
  // already built.
  if (fPopupMenuImageList && fPopupMenuImageListHue != PopupMenuImageHue) fPopupMenuImageList.reset();
  if (!fPopupMenuImageList) {
    const auto& builder = buttonImageListBuilder();
    // Nothing is cached in this case, so a later call succeeds once a builder is registered.
    if (!builder) return nullptr;
    fPopupMenuImageList = builder(popupImageSize, PopupMenuImageHue);
    fPopupMenuImageListHue = PopupMenuImageHue;
  }
  // The settings keep the list; fetch it again after a change of hue, which drops the old one on
  // the next call.
  return fPopupMenuImageList.get();
}

}  // namespace varnexa
