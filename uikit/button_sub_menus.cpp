/*
 * Sorts a ready-made action by dynamic_cast into the viewer, grid, folder-grid or rich-edit
 * family, once to hand it the control it serves and once to read its show kind. Both functions
 * work on their arguments alone and keep no state.
 */
#include "uikit/button_sub_menus_p.h"

#include "multiview/varnexa_folder_mview.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/rich_edit_actions.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsFolder.h"
#include "uikit/vxxActionsLayers.h"
#include "uikit/vxxActionsMulti.h"
#include "viewer/varnexa_view.h"

namespace varnexa::detail {

// The action's family is settled first, the control's type second. When the family matches but the
// control is null or of another kind, the action keeps its present binding and no further family
// is tried.
void bindReadyMadeAction(TBasicAction* Action, TComponent* Served) {
  if (auto* viewAction = dynamic_cast<TBaseVarnexaViewAction*>(Action)) {
    if (auto* view = dynamic_cast<TVarnexaView*>(Served)) viewAction->SetVarnexaView(view);
  } else if (auto* gridAction = dynamic_cast<TBaseVarnexaMViewAction*>(Action)) {
    if (auto* grid = dynamic_cast<TVXCustomMView*>(Served)) gridAction->SetVarnexaMView(grid);
  } else if (auto* folderAction = dynamic_cast<TBaseVXFolderMViewAction*>(Action)) {
    if (auto* grid = dynamic_cast<TVarnexaFolderMView*>(Served)) folderAction->SetVarnexaFolderMView(grid);
  } else if (auto* editAction = dynamic_cast<TBaseVXRichEditAction*>(Action)) {
    if (auto* rich = dynamic_cast<TCustomRichEdit*>(Served)) editAction->SetRichEdit(rich);
  }
}

// A null Action fails every cast as well and so counts as a plain command.
int32_t readyMadeActionType(TBasicAction* Action) {
  if (auto* viewAction = dynamic_cast<TBaseVXViewAction*>(Action)) return viewAction->ActionType();
  if (auto* gridAction = dynamic_cast<TBaseVarnexaMViewAction*>(Action)) return gridAction->ActionType();
  if (auto* folderAction = dynamic_cast<TBaseVXFolderMViewAction*>(Action)) return folderAction->ActionType();
  if (auto* editAction = dynamic_cast<TBaseVXRichEditAction*>(Action)) return editAction->ActionType();
  return vxaButton;
}

}  // namespace varnexa::detail
