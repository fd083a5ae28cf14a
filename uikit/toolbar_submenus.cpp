// The drop-down menus of the ready-made toolbars, also the sub-menus of the
// ready-made popup menus: the actions of one drop-down button as items.

#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/plugin_loader.h"
#include "platform/widgets/menus.h"
#include "uikit/button_images.h"
#include "uikit/button_sub_menus_p.h"
#include "uikit/view_toolbars.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsLayers.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The actions of ButtonID, owned by Owner, in menu order; nullptr marks a
// separator.
std::vector<TBasicAction*> tsmActionsOf(int32_t ButtonID, TComponent* Owner) {
  // Tag only carries the action's type into the lambda: T is deduced from the pointer type, and
  // the null pointer itself is never dereferenced. CreateEx makes these actions instead of a plain
  // new, with the same owner as the others.
  const auto editing = [Owner](auto* Tag) {
    using T = std::remove_pointer_t<decltype(Tag)>;
    return static_cast<TBasicAction*>(TVarnexaViewMouseInteractLayers::CreateEx<T>(Owner, true));
  };
  switch (ButtonID) {
    case 1016:
      return {new TVarnexaViewMouseSelect(Owner),        new TVarnexaViewMouseSelectCircle(Owner),
              new TVarnexaViewMouseSelectLasso(Owner),   new TVarnexaViewMouseSelectPolygon(Owner),
              new TVarnexaViewMouseSelectMagicWand(Owner), nullptr,
              new TVarnexaViewInvertSelection(Owner),    new TVarnexaViewDeselect(Owner)};
    case 1017:
      return {new TVarnexaViewMouseMeasureLength(Owner), new TVarnexaViewMouseMeasureRect(Owner),
              new TVarnexaViewMouseMeasureEllipse(Owner), new TVarnexaViewMouseMeasureAngle(Owner)};
    case 1019:
      // Each null pointer is cast to the class wanted, which is how the generic lambda learns what
      // to create.
      return {editing(static_cast<TVarnexaViewMouseCreateImageLayers*>(nullptr)),
              editing(static_cast<TVarnexaViewMouseCreateShapeLayers*>(nullptr)),
              editing(static_cast<TVarnexaViewMouseClickCreateLineLayers*>(nullptr)),
              editing(static_cast<TVarnexaViewMouseClickCreatePolylineLayers*>(nullptr)),
              editing(static_cast<TVarnexaViewMouseClickCreateAngleLayers*>(nullptr)),
              editing(static_cast<TVarnexaViewMouseCreateTextLayers*>(nullptr))};
    case 1031:
      return {new TVarnexaViewAutoImageEnhance(Owner), new TVarnexaViewHistAutoEqualize(Owner),
              new TVarnexaViewConvertToGray(Owner),    new TVarnexaViewNegative(Owner),
              new TVarnexaViewAutoSharp(Owner),        nullptr,
              new TVarnexaViewDoAdjustPreviews(Owner), new TVarnexaViewDoEffectPreviews(Owner)};
    case 1041: {
      // Built step by step rather than returned as one list, because the inpaint tool in the
      // middle is optional.
      std::vector<TBasicAction*> items{new TVarnexaViewSmudgeTool(Owner),     new TVarnexaViewBlurTool(Owner),
                                       new TVarnexaViewMotionBlurTool(Owner), new TVarnexaViewSmoothTool(Owner),
                                       new TVarnexaViewPixelizeTool(Owner),   new TVarnexaViewBrightnessTool(Owner)};
      // Asked anew for each menu that is filled. With the tool the list has nine entries, without
      // it eight, counting the separator; the background eraser comes last either way.
      if (VXIsNoctelAvailable(false)) items.push_back(new TVarnexaViewInpaintTool(Owner));
      items.push_back(nullptr);
      items.push_back(new TVarnexaViewBackgroundEraserTool(Owner));
      return items;
    }
    // Two buttons share one list, but each call creates its own set of actions.
    case 2003:
    case 5000:
      return {new TVarnexaViewImageLayersAdd(Owner),    new TVarnexaViewShapeLayersAdd(Owner),
              new TVarnexaViewLineLayersAdd(Owner),     new TVarnexaViewPolylineLayersAdd(Owner),
              new TVarnexaViewAngleLayersAdd(Owner),    new TVarnexaViewTextLayersAdd(Owner)};
    case 2048:
      return {new TVarnexaViewLayersMoveSendToBack(Owner), new TVarnexaViewLayersMoveSendBackward(Owner),
              new TVarnexaViewLayersMoveBringForward(Owner), new TVarnexaViewLayersMoveBringToFront(Owner)};
    case 2053:
      return {new TVarnexaViewLayersAlignLeftEdges(Owner),   new TVarnexaViewLayersAlignRightEdges(Owner),
              new TVarnexaViewLayersAlignTopEdges(Owner),    new TVarnexaViewLayersAlignBottomEdges(Owner),
              new TVarnexaViewLayersAlignHorizontalCenters(Owner),
              new TVarnexaViewLayersAlignVerticalCenters(Owner),
              new TVarnexaViewLayersMatchWidth(Owner),       new TVarnexaViewLayersMatchHeight(Owner)};
    default:
      // An unknown button gives an empty list, so the menu is left untouched.
      return {};
  }
}

}  // namespace

namespace detail {

// Appends to the popup menu if there is one, otherwise to ParentItem; when both are given, Menu
// wins. The target is not cleared first, so filling it twice gives every entry twice, each with a
// new action.
void fillButtonSubMenu(TPopupMenu* Menu, TMenuItem* ParentItem, int32_t ButtonID, TVarnexaView* View) {
  if (Menu == nullptr && ParentItem == nullptr) return;
  // The owner has to be the object that holds the items, since the actions are handed over as raw
  // pointers and nothing here deletes them.
  TComponent* owner = Menu != nullptr ? static_cast<TComponent*>(Menu) : ParentItem;
  TMenuItem* target = Menu != nullptr ? Menu->Items() : ParentItem;
  for (TBasicAction* action : tsmActionsOf(ButtonID, owner)) {
    // Created without an owner because Add() takes over the unique_ptr below.
    auto item = std::make_unique<TMenuItem>(nullptr);
    if (action == nullptr) {
      // A caption of a single dash is what the menu shows as a separator line.
      item->SetCaption("-");
    } else {
      auto* viewAction = dynamic_cast<TBaseVarnexaViewAction*>(action);
      // With no View the action keeps whatever view it has; an action of another class is still
      // added, just without a view.
      if (viewAction != nullptr && View != nullptr) viewAction->SetVarnexaView(View);
      // Assigning the action also carries its properties, the image index among them, over to the
      // item, so the item's own image index must be set after this line.
      item->SetAction(action);
      if (Menu != nullptr) {
        item->SetImageIndex(-1);
      } else {
        // Converts the action's image number to one counted from firstButtonImageID:
        // firstButtonImageID + 5 gives 5, and a number below it turns negative and ends as -1, no
        // image.
        const int32_t index = viewAction != nullptr ? viewAction->ImageIndex() - firstButtonImageID : -1;
        // The index test must stay first: without a viewAction the index is -1, and the && then
        // stops before the null pointer is used. Check and radio actions get no image.
        item->SetImageIndex(index >= 0 && viewAction->ActionType() == vxaButton ? index : -1);
      }
    }
    target->Add(std::move(item));
  }
}

}  // namespace detail

// The public entry passes no view, so the actions it creates are not tied to one here.
void VXFillButtonSubMenu(TPopupMenu* PopupMenu, TMenuItem* ParentItem, int32_t ButtonID) {
  detail::fillButtonSubMenu(PopupMenu, ParentItem, ButtonID, nullptr);
}

}  // namespace varnexa
