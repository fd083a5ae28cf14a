#pragma once
// The floating toolbar of the single-image view and the ready-made commands
// it shares with the view's context menu.
//
// Incomplete: this is the least toolbar the view needs: a strip of plain
// text buttons, one per ready-made command of the mode's button groups,
// placed at the view's top-left corner. The full toolbar adds button
// images from the settings' image lists, the settings' placement
// (TVXToolbarPosition and alignment), drop-down groups, the combo boxes of
// the zoom and font groups, the layer-property groups that depend on the
// layer kind, and registration with the settings (UpdateToolbars).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/settings_types.h"
#include "foundation/word_ids.h"
#include "layers/layer.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TPopupMenu;
class TVarnexaView;

class VARNEXA_API TVarnexaViewHoverToolbar : public TCustomControl {
public:
  explicit TVarnexaViewHoverToolbar(TComponent* AOwner);
  ~TVarnexaViewHoverToolbar() override;

  TVarnexaView* AttachedVarnexaView() const noexcept { return fView; }
  // Makes the toolbar a child of the view, over its top-left corner.
  void SetAttachedVarnexaView(TVarnexaView* Value);
  TVXViewMode ButtonMode() const noexcept { return fButtonMode; }
  // A new mode rebuilds the buttons.
  void SetButtonMode(TVXViewMode Value);
  // While true the buttons are not rebuilt.
  bool LockUpdate() const noexcept { return fLockUpdate; }
  void SetLockUpdate(bool Value);
  // The button groups shown, and the kind of the selected layer they were
  // built for.
  TVarnexaViewButtons CurrentVarnexaViewButtons() const noexcept { return fButtons; }
  TVXLayerKind CurrentLayerKind() const noexcept { return fLayerKind; }
  // Whether the toolbar or one of its buttons has the focus.
  bool HasFocus() const;

  // The captions of the buttons, in order.
  std::vector<std::string> ButtonCaptions() const;

protected:
  void Paint() override;

private:
  void rebuild();
  TVarnexaView* fView = nullptr;
  TVXViewMode fButtonMode = vxvEditing;
  bool fLockUpdate = true;
  TVarnexaViewButtons fButtons;
  TVXLayerKind fLayerKind = vxlkImage;
  std::vector<TControl*> fButtonControls;
};

// Fills Menu with the ready-made commands of the button groups Buttons for
// View; each item's tag is Tag. Groups are parted by separators. Returns
// the number of command items.
// Incomplete: the commands of the groups that need the UI kit's dialogs
// and tools (open, save, print, seek, the mouse modes, colours, previews,
// layer styles, fonts and alignment) are not offered yet.
VARNEXA_API int32_t VXFillViewPopupMenu(TPopupMenu* Menu, TVarnexaView* View, const TVarnexaViewButtons& Buttons,
                                        int32_t Tag);

}  // namespace varnexa
