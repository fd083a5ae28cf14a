/*
 * Rebuilds context menus for the image viewer, the edit controls, the multi-image grid and the
 * grid of a viewer's layers. A fill function puts a PopupMenuBuilder on the stack, which empties
 * the menu, and then walks through its groups in display order, testing the button set, the kind
 * of control or layer, and finally the settings' veto before an action is created. The builder
 * remembers whether the menu currently ends in a separator, so the fill functions can ask for one
 * after every group without checking whether that group produced anything. State such as the
 * selected layer or the grid style is read while filling, so a menu has to be filled again to
 * reflect later changes.
 */
#include "uikit/popup_menus.h"

#include <functional>
#include <memory>

#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/button_images.h"
#include "uikit/button_sub_menus_p.h"
#include "uikit/rich_edit_actions.h"
#include "uikit/vx_rich_edit.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsFolder.h"
#include "uikit/vxxActionsLayers.h"
#include "uikit/vxxActionsMulti.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// VXFillRichEditPopupMenu takes no toolbar ID from its caller, so this fixed one is what the
// settings' handler receives for edit control menus.
constexpr int32_t pmRichEditToolbarID = 14000;

// Makes the action of one item with its owner, only once the veto let it in.
using PmMaker = std::function<TBasicAction*(TComponent* Owner)>;

// The arguments are copied into the returned function and passed after the owner, so nothing is
// constructed until the builder calls it. For example,
// pmMake<TVXFolderMViewExecuteFolder>(sevExplore) later runs new
// TVXFolderMViewExecuteFolder(Owner, sevExplore). Since the copies must outlive the call, pass
// values here and not pointers to temporaries.
template <class A, class... Args>
PmMaker pmMake(Args... args) {
  return [=](TComponent* Owner) -> TBasicAction* { return new A(Owner, args...); };
}

// One menu being filled: its veto context and the separator rule.
class PopupMenuBuilder {
public:
  // Menu must not be null, because the add methods use it unchecked; the fill functions return
  // before this point if it is. Served may be null here, as long as nothing is added afterwards.
  PopupMenuBuilder(TPopupMenu* Menu, TComponent* Served, int32_t ToolbarID)
      : fMenu(Menu), fServed(Served), fToolbarID(ToolbarID) {
    // Marked as ending with a separator, so none can come first.
    fEndsWithSeparator = true;
    // Clearing belongs to construction, so a fill function that gives up right after creating the
    // builder still leaves an empty menu and not the items of an earlier fill.
    VXClearPopupMenu(Menu);
  }

  // The settings' veto; true when the item may be added.
  bool allowed(int32_t ButtonID) const {
    // The answer starts as true and the handler changes it through the last argument. With no
    // handler installed, or one that leaves the value alone, the item goes in.
    bool include = true;
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    // The handler is told the control the menu was built for, even when the item's action will be
    // bound to something else, as in the layer grid's menu.
    if (settings->OnAddPopupMenuItem) settings->OnAddPopupMenuItem(fServed, fToolbarID, ButtonID, include);
    return include;
  }

  // An action item: the action is made (by Make, with Owner) only when the
  // veto allows; it is bound to the served control where it can be.
  void VXAddPopupMenuItem(int32_t ButtonID, const PmMaker& Make, int32_t ImageID, TComponent* Owner = nullptr,
                          TComponent* BindTo = nullptr) {
    // The veto comes before Make, so a refused item costs no action object. The separator flag
    // also stays as it was, so a group whose items are all refused counts as empty.
    if (!allowed(ButtonID)) return;
    // Owner and BindTo each fall back to the served control when null. A caller that means another
    // object must therefore make sure its pointer is set, or the action silently goes to the
    // served control.
    TBasicAction* action = Make(Owner ? Owner : fServed);
    detail::bindReadyMadeAction(action, BindTo ? BindTo : fServed);
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetAction(action);
    // Image IDs are counted from firstButtonImageID while the menu wants a zero-based index, hence
    // the subtraction. Action types other than vxaButton get -1, which means no image.
    item->SetImageIndex(detail::readyMadeActionType(action) == vxaButton ? ImageID - firstButtonImageID : -1);
    // The tag carries the button ID, the same number the veto handler saw, so an item can be
    // recognised later without looking at its action.
    item->SetTag(ButtonID);
    fMenu->Items()->Add(std::move(item));
    fEndsWithSeparator = false;
  }

  // Requests that would give a leading or a doubled separator are dropped. With only the open and
  // print groups enabled in the viewer, item 1000 is added, the next request adds a separator, the
  // two after it do nothing, and 1007 follows directly. The count test also covers a menu that was
  // emptied after the builder added to it.
  void VXAddPopupMenuSeparator() {
    if (fEndsWithSeparator || fMenu->Items()->Count() == 0) return;
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption("-");
    fMenu->Items()->Add(std::move(item));
    fEndsWithSeparator = true;
  }

  // A sub-menu item (no action) when the veto allows (Filtered), else
  // nullptr.
  TMenuItem* addSubMenu(int32_t ButtonID, int32_t ImageID, TMsgLanguageWords Caption, bool Filtered = true) {
    // With Filtered false the settings' handler is not asked at all, and the result is then never
    // null.
    if (Filtered && !allowed(ButtonID)) return nullptr;
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption(VXGetMsgWord(Caption));
    // There is no action here whose type could decide about the image, so the ID itself does:
    // anything below firstButtonImageID means no image.
    item->SetImageIndex(ImageID >= firstButtonImageID ? ImageID - firstButtonImageID : -1);
    item->SetTag(ButtonID);
    // The plain pointer has to be taken before the move, since the unique_ptr is empty afterwards.
    // The menu then owns the item, and the pointer serves only for adding children or changing the
    // enabled state during this fill.
    TMenuItem* added = item.get();
    fMenu->Items()->Add(std::move(item));
    fEndsWithSeparator = false;
    return added;
  }

private:
  // The menu and the served control are borrowed, not owned. Both have to stay alive while the
  // builder is in use, which is the length of one fill function.
  TPopupMenu* fMenu;
  TComponent* fServed;
  int32_t fToolbarID;
  // True while a further separator would be unwanted: at the start, and right after one was added.
  // Adding an item or a sub-menu sets it to false.
  bool fEndsWithSeparator = true;
};

// An item under a sub-menu item: bound to its action, owned by the item,
// no veto, no image.
void pmAddSubItem(TMenuItem* Parent, TBasicAction* Action, TComponent* BindTo) {
  // The action arrives ready made, so a caller has to get the parent from addSubMenu first and
  // build actions only if it is not null. Refusing the parent then removes the whole sub-menu in
  // one go.
  detail::bindReadyMadeAction(Action, BindTo);
  auto item = std::make_unique<TMenuItem>(nullptr);
  item->SetAction(Action);
  item->SetImageIndex(-1);
  Parent->Add(std::move(item));
}

// Unlike the builder's method this adds the line unconditionally, so the caller must know that
// items come before and after it.
void pmAddSubSeparator(TMenuItem* Parent) {
  auto item = std::make_unique<TMenuItem>(nullptr);
  item->SetCaption("-");
  Parent->Add(std::move(item));
}

// A null layer matches no kind, so with nothing selected the items that depend on a kind drop out
// without a separate test by the caller.
bool pmKindIs(TVXLayer* Layer, std::initializer_list<TVXLayerKind> Kinds) {
  if (Layer == nullptr) return false;
  for (TVXLayerKind k : Kinds)
    if (Layer->Kind() == k) return true;
  return false;
}

}  // namespace

// Accepts null. Pointers obtained from addSubMenu must not be used once the menu has been cleared.
void VXClearPopupMenu(TPopupMenu* PopupMenu) {
  if (PopupMenu != nullptr) PopupMenu->Items()->Clear();
}

// ---- the viewer -----------------------------------------------------------------------------

void VXFillViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaView* View, const TVarnexaViewButtons& Buttons,
                         int32_t ToolbarID) {
  if (PopupMenu == nullptr) return;
  PopupMenuBuilder b(PopupMenu, View, ToolbarID);
  // Tested after the builder is made, so a missing viewer yields an emptied menu.
  if (View == nullptr) return;
  // Read once for the whole fill. The items that depend on a layer's kind follow this first
  // selected layer, even when layers of other kinds are selected too.
  TVXLayer* layer = View->FirstSelectedLayer();
  const auto has = [&](TVarnexaViewButton g) { return Buttons.Contains(g); };
  // Adds a sub-menu and lets the shared helper create its children from the button ID, with the
  // viewer as their target. Null comes back when the veto refused it, so a caller that goes on to
  // change the item has to check.
  const auto sub = [&](int32_t ButtonID, int32_t ImageID, TMsgLanguageWords Caption) {
    TMenuItem* item = b.addSubMenu(ButtonID, ImageID, Caption);
    if (item != nullptr) detail::fillButtonSubMenu(nullptr, item, ButtonID, View);
    return item;
  };

  // The first number is the button ID, used for the veto and the tag; the last is the image ID.
  // The two ranges overlap, so they are easily swapped by mistake: button 2018 rotates a layer
  // left, while image 2018 is the one shown for saving.
  if (has(ivbImageOpen)) b.VXAddPopupMenuItem(1000, pmMake<TVarnexaViewPromptToOpen>(), 2017);
  if (has(ivbImageSave)) {
    b.VXAddPopupMenuItem(1001, pmMake<TVarnexaViewSave>(), 2018);
    b.VXAddPopupMenuItem(1002, pmMake<TVarnexaViewPromptToSave>(), 2019);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersOpenSave)) {
    b.VXAddPopupMenuItem(2000, pmMake<TVarnexaViewLayersPromptToOpen>(), 2017);
    b.VXAddPopupMenuItem(2001, pmMake<TVarnexaViewLayersSave>(), 2018);
    b.VXAddPopupMenuItem(2002, pmMake<TVarnexaViewLayersPromptToSave>(), 2019);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageSeek)) {
    // The menu shows items in the order of these calls, not in the order of their IDs: first,
    // prior, next, last is 1003, 1006, 1005, 1004.
    b.VXAddPopupMenuItem(1003, pmMake<TVarnexaViewSeekFirst>(), 2020);
    b.VXAddPopupMenuItem(1006, pmMake<TVarnexaViewSeekPrior>(), 2022);
    b.VXAddPopupMenuItem(1005, pmMake<TVarnexaViewSeekNext>(), 2023);
    b.VXAddPopupMenuItem(1004, pmMake<TVarnexaViewSeekLast>(), 2021);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImagePrint)) b.VXAddPopupMenuItem(1007, pmMake<TVarnexaViewDoPrintPreviewDialog>(), 2024);
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageZoom)) {
    b.VXAddPopupMenuItem(1009, pmMake<TVarnexaViewZoomIn>(), 2027);
    b.VXAddPopupMenuItem(1010, pmMake<TVarnexaViewZoomOut>(), 2028);
    b.VXAddPopupMenuItem(1011, pmMake<TVarnexaViewZoomFullSize>(), 2026);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageClipboard)) {
    b.VXAddPopupMenuItem(1012, pmMake<TVarnexaViewCutToClipboard>(), 2011);
    b.VXAddPopupMenuItem(1013, pmMake<TVarnexaViewCopyToClipboard>(), 2012);
    b.VXAddPopupMenuItem(1014, pmMake<TVarnexaViewPasteFromClipboard>(), 2013);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbMouseZoomAndScroll)) b.VXAddPopupMenuItem(1015, pmMake<TVarnexaViewMouseZoomAndScroll>(), 2029);
  if (has(ivbMouseSelect)) sub(1016, 2030, VXMsg_SelectImage);
  if (has(ivbMouseMeasure)) sub(1017, 2031, VXMsg_MeasureLength);
  if (has(ivbMouseLayerEditing)) {
    sub(1019, 2050, VXMsg_AddLayers);
    b.VXAddPopupMenuItem(1018, pmMake<TVarnexaViewMouseEditLayers>(), 2063);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageEditRotate)) {
    b.VXAddPopupMenuItem(1020, pmMake<TVarnexaViewRotateLeft>(), 2034);
    b.VXAddPopupMenuItem(1021, pmMake<TVarnexaViewRotateRight>(), 2035);
  }
  if (has(ivbImageEditFlip)) {
    b.VXAddPopupMenuItem(1022, pmMake<TVarnexaViewRotateTool>(), 2049);
    b.VXAddPopupMenuItem(1023, pmMake<TVarnexaViewFlipHorizontal>(), 2036);
    b.VXAddPopupMenuItem(1024, pmMake<TVarnexaViewFlipVertical>(), 2037);
  }
  if (has(ivbImageEditOther)) b.VXAddPopupMenuItem(1025, pmMake<TVarnexaViewCrop>(), 2038);
  if (has(ivbImageEditDialogPreview)) b.VXAddPopupMenuItem(1026, pmMake<TVarnexaViewDoEditPreviews>(), 2039);
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageEditColorPreview)) {
    b.VXAddPopupMenuItem(1032, pmMake<TVarnexaViewDoAdjustPreviews>(), 2042);
    b.VXAddPopupMenuItem(1033, pmMake<TVarnexaViewDoEffectPreviews>(), 2043);
  }
  if (has(ivbImageEditColors)) {
    b.VXAddPopupMenuItem(1027, pmMake<TVarnexaViewAutoImageEnhance>(), 2097);
    b.VXAddPopupMenuItem(1028, pmMake<TVarnexaViewHistAutoEqualize>(), 2098);
    b.VXAddPopupMenuItem(1029, pmMake<TVarnexaViewConvertToGray>(), 2040);
    b.VXAddPopupMenuItem(1030, pmMake<TVarnexaViewNegative>(), 2041);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageEditTools)) {
    b.VXAddPopupMenuItem(1035, pmMake<TVarnexaViewMouseColorPicker>(), 2025);
    b.VXAddPopupMenuItem(1036, pmMake<TVarnexaViewBrushTool>(), 2044);
    b.VXAddPopupMenuItem(1037, pmMake<TVarnexaViewSprayTool>(), 2045);
    b.VXAddPopupMenuItem(1042, pmMake<TVarnexaViewColorFillTool>(), 2047);
    b.VXAddPopupMenuItem(1038, pmMake<TVarnexaViewCloneTool>(), 2046);
    sub(1041, 2099, VXMsg_Retouch);
    b.VXAddPopupMenuItem(1043, pmMake<TVarnexaViewEraserTool>(), 2048);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersEdit)) {
    sub(2003, 2033, VXMsg_NewLayer);
    b.VXAddPopupMenuItem(2004, pmMake<TVarnexaViewLayersMerge>(), 2051);
    b.VXAddPopupMenuItem(2005, pmMake<TVarnexaViewLayersMergeAll>(), 2081);
  }
  if (has(ivbLayersEditCurrent)) {
    b.VXAddPopupMenuItem(2006, pmMake<TVarnexaViewLayersMergeToBackground>(), 2052);
    b.VXAddPopupMenuItem(2007, pmMake<TVarnexaViewLayersRemoveCurrent>(), 2053);
    b.VXAddPopupMenuItem(2008, pmMake<TVarnexaViewLayersCropBackground>(), 2054);
    b.VXAddPopupMenuItem(2009, pmMake<TVXLayerConvertToImageLayer>(), 2055);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersGroup)) {
    b.VXAddPopupMenuItem(2010, pmMake<TVarnexaViewLayersGroup>(), 2056);
    b.VXAddPopupMenuItem(2011, pmMake<TVarnexaViewLayersUngroup>(), 2057);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersStyle)) {
    b.VXAddPopupMenuItem(2012, pmMake<TVXLayerBorder>(), 2059);
    b.VXAddPopupMenuItem(2016, pmMake<TVXLayerFill>(), 2058);
  }
  b.VXAddPopupMenuSeparator();
  // Font selection is offered for text and line layers, while the style and alignment groups below
  // require a text layer. For an image layer all three groups are empty and their separator
  // requests collapse into one at most.
  if (has(ivbLayersFont) && pmKindIs(layer, {vxlkText, vxlkLine}))
    b.VXAddPopupMenuItem(2025, pmMake<TVXLayerFontSelect>(), 2000);
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersFontStyle) && pmKindIs(layer, {vxlkText})) {
    b.VXAddPopupMenuItem(2029, pmMake<TVXLayerFontBold>(), 2001);
    b.VXAddPopupMenuItem(2030, pmMake<TVXLayerFontItalic>(), 2002);
    b.VXAddPopupMenuItem(2031, pmMake<TVXLayerFontUnderline>(), 2003);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersFontAlignment) && pmKindIs(layer, {vxlkText})) {
    b.VXAddPopupMenuItem(2032, pmMake<TVXLayerTextAlignLeft>(), 2005);
    b.VXAddPopupMenuItem(2034, pmMake<TVXLayerTextAlignCenter>(), 2007);
    b.VXAddPopupMenuItem(2033, pmMake<TVXLayerTextAlignRight>(), 2006);
  }
  b.VXAddPopupMenuSeparator();
  // The kind tests pick the items for one layer. A line layer gets 2036 to 2039 plus 2045 and
  // 2046, a polyline gets 2041 alone, and a text layer 2036 alone. The properties dialog below has
  // its own button flag and does not depend on the kind.
  if (has(ivbLayersProps)) {
    if (pmKindIs(layer, {vxlkImage})) b.VXAddPopupMenuItem(2040, pmMake<TVXImageLayerExecuteOpenDialog>(), 2066);
    if (pmKindIs(layer, {vxlkText, vxlkLine})) b.VXAddPopupMenuItem(2036, pmMake<TVXLayerEditText>(), 2064);
    if (pmKindIs(layer, {vxlkLine})) {
      b.VXAddPopupMenuItem(2037, pmMake<TVXLineLayerShowLabel>(), 2065);
      b.VXAddPopupMenuItem(2038, pmMake<TVXLineLayerStartShape>(), 2078);
      b.VXAddPopupMenuItem(2039, pmMake<TVXLineLayerEndShape>(), 2079);
      b.VXAddPopupMenuItem(2045, pmMake<TVXLineLayerIncreaseCurve>(), 2069);
      b.VXAddPopupMenuItem(2046, pmMake<TVXLineLayerDecreaseCurve>(), 2070);
    }
    if (pmKindIs(layer, {vxlkPolyline})) b.VXAddPopupMenuItem(2041, pmMake<TVXPolylineLayerPolylineClosed>(), 2067);
    if (pmKindIs(layer, {vxlkAngle})) {
      b.VXAddPopupMenuItem(2042, pmMake<TVXAngleLayerIncreaseAngle>(), 2076);
      b.VXAddPopupMenuItem(2043, pmMake<TVXAngleLayerDecreaseAngle>(), 2077);
      b.VXAddPopupMenuItem(2044, pmMake<TVXAngleLayerInvertAngle>(), 2068);
    }
  }
  if (has(ivbLayersPropsDlg)) b.VXAddPopupMenuItem(2047, pmMake<TVarnexaViewLayersShowPropertiesDialog>(), 2032);
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersRotate)) {
    b.VXAddPopupMenuItem(2018, pmMake<TVXLayerRotateLeft>(), 2034);
    b.VXAddPopupMenuItem(2019, pmMake<TVXLayerRotateRight>(), 2035);
  }
  if (has(ivbLayersOther)) {
    b.VXAddPopupMenuItem(2021, pmMake<TVXLayerFlipVert>(), 2037);
    b.VXAddPopupMenuItem(2020, pmMake<TVXLayerFlipHorz>(), 2036);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersSize)) {
    // A selected text layer gives 2023 and 2024, an image layer 2024 and 2022. Item 2024 has no
    // kind test, so it is also there when no layer is selected.
    if (pmKindIs(layer, {vxlkText})) b.VXAddPopupMenuItem(2023, pmMake<TVXLayerSizeToFit>(), 2061);
    b.VXAddPopupMenuItem(2024, pmMake<TVXImageLayerRestoreSize>(), 2062);
    if (pmKindIs(layer, {vxlkImage, vxlkShape})) b.VXAddPopupMenuItem(2022, pmMake<TVXLayerRestoreAspectRatio>(), 2060);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbLayersMoveAndAlign)) {
    // Arranging needs a selected layer above the background (above the
    // first layer for an image layer's neighbours); aligning two selected.
    TVXLayer* current = View->CurrentLayer();
    // A missing current layer counts as not being an image, which gives the stricter limit of 1
    // below. At position 1 an image layer passes, since 1 > 0, but a text layer does not and has
    // to be at 2 or higher.
    const bool currentIsImage = current != nullptr && current->Kind() == vxlkImage;
    // The sub-menu stays visible and is merely disabled when it does not apply. It is missing
    // altogether only if the button flag or the veto excludes it.
    if (TMenuItem* arrange = sub(2048, 2074, VXMsg_ArrangeLayers))
      arrange->SetEnabled(View->LayersSelCount(true) > 0 && View->LayersCurrent() > (currentIsImage ? 0 : 1));
    if (TMenuItem* align = sub(2053, 2075, VXMsg_MoveLayers)) align->SetEnabled(View->LayersSelCount(true) >= 2);
  }
  b.VXAddPopupMenuSeparator();
  if (has(ivbImageEditUndo)) {
    b.VXAddPopupMenuItem(1044, pmMake<TVarnexaViewUndo>(), 2015);
    b.VXAddPopupMenuItem(1045, pmMake<TVarnexaViewRedo>(), 2016);
  }
}

// ---- the edit controls ----------------------------------------------------------------------

void VXFillRichEditPopupMenu(TPopupMenu* PopupMenu, TWinControl* Edit, const TVXRichEditButtons& Buttons) {
  if (PopupMenu == nullptr) return;
  PopupMenuBuilder b(PopupMenu, Edit, pmRichEditToolbarID);
  // The pack's rich-text editor gets every item, its one-line edit the
  // editing ones; any other control nothing.
  const bool rich = dynamic_cast<TVXRichEdit*>(Edit) != nullptr;
  // A null Edit needs no test of its own: dynamic_cast of a null pointer gives null, so both
  // checks fail and the menu stays empty.
  if (!rich && dynamic_cast<TVXEdit*>(Edit) == nullptr) return;
  const auto has = [&](TVXRichEditButton g) { return Buttons.Contains(g); };
  // Use this test for groups that need the rich-text editor and the plain one for groups both
  // controls support. With every flag set, a one-line edit ends up with 6025, a separator, 6020,
  // 6021, 6022, 6024, a separator and 6019; the separator requests of the groups in between have
  // no effect.
  const auto rhas = [&](TVXRichEditButton g) { return rich && Buttons.Contains(g); };
  if (has(irbRichEditUndo)) {
    b.VXAddPopupMenuItem(6025, pmMake<TVXRichEditUndo>(), 2015);
    // Redo, like the special paste further down, sits in a group shared by both controls, so it
    // needs its own check for the rich-text editor.
    if (rich) b.VXAddPopupMenuItem(6026, pmMake<TVXRichEditRedo>(), 2016);
  }
  b.VXAddPopupMenuSeparator();
  if (has(irbRichEditClipboard)) {
    b.VXAddPopupMenuItem(6020, pmMake<TVXRichEditCut>(), 2011);
    b.VXAddPopupMenuItem(6021, pmMake<TVXRichEditCopy>(), 2012);
    b.VXAddPopupMenuItem(6022, pmMake<TVXRichEditPaste>(), 2013);
    if (rich) b.VXAddPopupMenuItem(6023, pmMake<TVXRichEditPasteSpecial>(), 2014);
  }
  if (has(irbRichEditOther)) b.VXAddPopupMenuItem(6024, pmMake<TVXRichEditDelete>(), 2092);
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditNew)) b.VXAddPopupMenuItem(6000, pmMake<TVXRichEditNewDocument>(), 2096);
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditOpen)) b.VXAddPopupMenuItem(6001, pmMake<TVXRichEditPromptToOpen>(), 2017);
  if (rhas(irbRichEditSave)) {
    b.VXAddPopupMenuItem(6002, pmMake<TVXRichEditSave>(), 2018);
    b.VXAddPopupMenuItem(6003, pmMake<TVXRichEditPromptToSave>(), 2019);
  }
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditPrint)) b.VXAddPopupMenuItem(6004, pmMake<TVXRichEditPromptToPrint>(), 2024);
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditFontStyle)) {
    b.VXAddPopupMenuItem(6009, pmMake<TVXRichEditBold>(), 2001);
    b.VXAddPopupMenuItem(6010, pmMake<TVXRichEditItalic>(), 2002);
    b.VXAddPopupMenuItem(6011, pmMake<TVXRichEditUnderline>(), 2003);
  }
  if (rhas(irbRichEditFont)) b.VXAddPopupMenuItem(6005, pmMake<TVXRichEditSelectFont>(), 2000);
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditAlignment)) {
    b.VXAddPopupMenuItem(6013, pmMake<TVXRichEditAlignLeft>(), 2005);
    b.VXAddPopupMenuItem(6014, pmMake<TVXRichEditAlignRight>(), 2006);
    b.VXAddPopupMenuItem(6015, pmMake<TVXRichEditAlignCenter>(), 2007);
    b.VXAddPopupMenuItem(6016, pmMake<TVXRichEditAlignJustify>(), 2008);
  }
  b.VXAddPopupMenuSeparator();
  if (rhas(irbRichEditBullets)) {
    b.VXAddPopupMenuItem(6017, pmMake<TVXRichEditBullets>(), 2009);
    b.VXAddPopupMenuItem(6018, pmMake<TVXRichEditNumbering>(), 2010);
  }
  b.VXAddPopupMenuSeparator();
  if (has(irbRichEditSelect)) b.VXAddPopupMenuItem(6019, pmMake<TVXRichEditSelectAll>(), 2083);
}

// ---- the grids ------------------------------------------------------------------------------

void VXFillMViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaMView* Grid, const TVarnexaMViewButtons& Buttons,
                          int32_t ToolbarID) {
  if (PopupMenu == nullptr) return;
  PopupMenuBuilder b(PopupMenu, Grid, ToolbarID);
  if (Grid == nullptr) return;
  const bool folder = dynamic_cast<TVarnexaFolderMView*>(Grid) != nullptr;
  const auto has = [&](TVarnexaMViewButton g) { return Buttons.Contains(g); };
  // The folder commands require a TVarnexaFolderMView as well as the button flag. Any other grid
  // skips these groups even if its button set contains them.
  const auto fhas = [&](TVarnexaMViewButton g) { return folder && Buttons.Contains(g); };

  // Besides the flag, the grid must allow multiple selection at the time of filling.
  if (has(imbSelect) && Grid->EnableMultiSelect()) b.VXAddPopupMenuItem(3000, pmMake<TVarnexaMViewSelectAll>(), 2083);
  b.VXAddPopupMenuSeparator();
  if (has(imbViewStyle)) {
    // The children are created inside this test, so a refused sub-menu leaves no unused actions
    // behind. They are not offered to the veto one by one; the handler decides about 3001 as a
    // whole.
    if (TMenuItem* view = b.addSubMenu(3001, 2084, VXMsg_View)) {
      pmAddSubItem(view, new TVarnexaMViewStyleShowFileList(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowThumbs(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowLargeThumbs(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowDetails(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowColumns(Grid), Grid);
      // This flag has an effect only together with imbViewStyle, because its item lives inside
      // that sub-menu.
      if (has(imbViewOther)) {
        pmAddSubSeparator(view);
        pmAddSubItem(view, new TVarnexaMViewShowText(Grid), Grid);
      }
    }
  }
  // Offered only while the grid is in column style, so switching the style calls for a new fill.
  if (has(imbViewColumns) && Grid->Style() == vxmsColumns) {
    if (TMenuItem* columns = b.addSubMenu(3002, 2085, VXMSG_COLUMNS)) {
      // One action class serves all columns; the value passed to it tells which column it stands
      // for. The order of this list is the order in the menu.
      for (TVXVarnexaMViewDefaultText column : {vxdtFilename, vxdtFilePath, vxdtImageDimensions, vxdtImageDimAndSize,
                                                vxdtFileSize, vxdtFileCreateDate, vxdtFileEditDate, vxdtFileType})
        pmAddSubItem(columns, new TVarnexaMViewShowColumn(Grid, column), Grid);
    }
  }
  if (has(imbSorting)) {
    if (TMenuItem* sorting = b.addSubMenu(3004, 2086, VXMsg_Sorting)) {
      pmAddSubItem(sorting, new TVarnexaMViewSortByFilename(Grid), Grid);
      pmAddSubItem(sorting, new TVarnexaMViewSortByFileType(Grid), Grid);
      pmAddSubItem(sorting, new TVarnexaMViewSortByFileSize(Grid), Grid);
      pmAddSubItem(sorting, new TVarnexaMViewSortByCreateDate(Grid), Grid);
      pmAddSubItem(sorting, new TVarnexaMViewSortByEditDate(Grid), Grid);
      pmAddSubItem(sorting, new TVarnexaMViewSortByImageSize(Grid), Grid);
    }
  }
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFolderRefresh)) b.VXAddPopupMenuItem(4000, pmMake<TVXFolderMViewRefreshFileList>(), 2094);
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFolderOpen)) {
    b.VXAddPopupMenuItem(4001, pmMake<TVXFolderMViewOpenParentFolder>(), 2095);
    // The same action class is used again for item 4004, with sevProperties in place of
    // sevExplore; the file items 4005, 4006 and 4014 share a class in the same way. What tells
    // them apart is the argument and the button ID.
    b.VXAddPopupMenuItem(4002, pmMake<TVXFolderMViewExecuteFolder>(sevExplore), 2087);
  }
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFolderEdit)) b.VXAddPopupMenuItem(4003, pmMake<TVXFolderMViewCreateNewFolder>(), 2088);
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFolderProperties)) b.VXAddPopupMenuItem(4004, pmMake<TVXFolderMViewExecuteFolder>(sevProperties), 2089);
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFileExecute)) {
    b.VXAddPopupMenuItem(4005, pmMake<TVXFolderMViewExecuteSelectedFile>(sevDefault), 2017);
    b.VXAddPopupMenuItem(4006, pmMake<TVXFolderMViewExecuteSelectedFile>(sevEdit), 2082);
  }
  // Printing shares a separator group with the file commands above but is open to any grid, so in
  // a grid that shows no folder it can stand there alone.
  if (has(imbImagePrint)) b.VXAddPopupMenuItem(3005, pmMake<TVarnexaMViewDoPrintPreviewDialog>(), 2024);
  b.VXAddPopupMenuSeparator();
  if (has(imbImageRotate)) {
    b.VXAddPopupMenuItem(3006, pmMake<TVarnexaMViewRotateLeft>(), 2034);
    b.VXAddPopupMenuItem(3007, pmMake<TVarnexaMViewRotateRight>(), 2035);
  }
  if (has(imbImageFlip)) {
    b.VXAddPopupMenuItem(3008, pmMake<TVarnexaMViewFlipHorizontal>(), 2036);
    b.VXAddPopupMenuItem(3009, pmMake<TVarnexaMViewFlipVertical>(), 2037);
  }
  if (has(imbImageEditDialogPreview)) b.VXAddPopupMenuItem(3010, pmMake<TVarnexaMViewDoEditPreviews>(), 2039);
  if (has(imbImageImageColorPreview)) {
    b.VXAddPopupMenuItem(3011, pmMake<TVarnexaMViewDoAdjustPreviews>(), 2042);
    b.VXAddPopupMenuItem(3012, pmMake<TVarnexaMViewDoEffectPreviews>(), 2043);
  }
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFileClipboard)) {
    b.VXAddPopupMenuItem(4007, pmMake<TVXFolderMViewCutSelectedFilesToClipboard>(), 2011);
    b.VXAddPopupMenuItem(4008, pmMake<TVXFolderMViewCopySelectedFilesToClipboard>(), 2012);
    b.VXAddPopupMenuItem(4009, pmMake<TVXFolderMViewPasteFilesFromClipboard>(), 2013);
  }
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFileEdit)) {
    b.VXAddPopupMenuItem(4010, pmMake<TVXFolderMViewMoveSelectedFilesToFolder>(), 2090);
    b.VXAddPopupMenuItem(4011, pmMake<TVXFolderMViewCopySelectedFilesToFolder>(), 2091);
    b.VXAddPopupMenuItem(4012, pmMake<TVXFolderMViewDeleteSelectedFilesFromFolder>(), 2092);
    b.VXAddPopupMenuItem(4013, pmMake<TVXFolderMViewRenameSelectedFile>(), 2093);
  }
  b.VXAddPopupMenuSeparator();
  if (fhas(imbFileProperties))
    b.VXAddPopupMenuItem(4014, pmMake<TVXFolderMViewExecuteSelectedFile>(sevProperties), 2089);
  b.VXAddPopupMenuSeparator();
}

// The menu serves two targets. View style and column items act on the grid itself, while the layer
// items act on the viewer attached to it. Some button IDs are shared with VXFillMViewPopupMenu,
// for instance 3000, which selects grid items there and layers here, so a veto handler has to look
// at the toolbar ID or the control as well.
void VXFillLayerMViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaMView* Grid, const TVarnexaLayerMViewButtons& Buttons,
                               int32_t ToolbarID) {
  if (PopupMenu == nullptr) return;
  PopupMenuBuilder b(PopupMenu, Grid, ToolbarID);
  if (Grid == nullptr) return;
  // The layer actions work on, and belong to, the attached viewer; without
  // one they have nothing to work on and are left out.
  TVarnexaView* v = Grid->AttachedVarnexaView();
  const auto has = [&](TVarnexaLayerMViewButton g) { return Buttons.Contains(g); };
  // This test must guard every item that passes v on. A null v would make the builder fall back to
  // the grid, and a viewer action would end up bound to it.
  const auto vhas = [&](TVarnexaLayerMViewButton g) { return v != nullptr && Buttons.Contains(g); };

  // The two trailing arguments are the owner and the bind target. Leaving them out would give the
  // action to the grid instead of the viewer.
  if (vhas(ilbSelect)) b.VXAddPopupMenuItem(3000, pmMake<TVarnexaViewLayersSelectAll>(), 2083, v, v);
  b.VXAddPopupMenuSeparator();
  if (has(ilbViewStyle)) {
    if (TMenuItem* view = b.addSubMenu(3001, 2084, VXMsg_View)) {
      pmAddSubItem(view, new TVarnexaMViewStyleShowThumbs(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowLargeThumbs(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowDetails(Grid), Grid);
      pmAddSubItem(view, new TVarnexaMViewStyleShowColumns(Grid), Grid);
      if (has(ilbViewOther)) {
        pmAddSubSeparator(view);
        pmAddSubItem(view, new TVarnexaMViewShowText(Grid), Grid);
      }
    }
  }
  if (has(ilbViewColumns) && Grid->Style() == vxmsColumns) {
    if (TMenuItem* columns = b.addSubMenu(3002, 2085, VXMSG_COLUMNS)) {
      for (TVXVarnexaMViewDefaultText column : {vxdtLayerNameKind, vxdtLayerDescription, vxdtLayerKind,
                                                vxdtLayerSizeAndPos})
        pmAddSubItem(columns, new TVarnexaMViewShowColumn(Grid, column), Grid);
    }
  }
  if (vhas(ilbLayersEdit)) {
    // The helper receives this menu's own button ID and the viewer, so the children act on the
    // viewer although the menu belongs to the grid.
    if (TMenuItem* add = b.addSubMenu(5000, 2033, VXMsg_NewLayer)) detail::fillButtonSubMenu(nullptr, add, 5000, v);
    b.VXAddPopupMenuItem(5001, pmMake<TVarnexaViewLayersMerge>(), 2051, v, v);
    b.VXAddPopupMenuItem(5002, pmMake<TVarnexaViewLayersMergeAll>(), 2081, v, v);
  }
  if (vhas(ilbLayersEditCurrent)) {
    b.VXAddPopupMenuItem(5003, pmMake<TVarnexaViewLayersMergeToBackground>(), 2052, v, v);
    b.VXAddPopupMenuItem(5004, pmMake<TVarnexaViewLayersRemoveCurrent>(), 2053, v, v);
    b.VXAddPopupMenuItem(5005, pmMake<TVXLayerConvertToImageLayer>(), 2055, v, v);
  }
  b.VXAddPopupMenuSeparator();
  if (vhas(ilbLayersGroup)) {
    b.VXAddPopupMenuItem(5006, pmMake<TVarnexaViewLayersGroup>(), 2056, v, v);
    b.VXAddPopupMenuItem(5007, pmMake<TVarnexaViewLayersUngroup>(), 2057, v, v);
  }
  b.VXAddPopupMenuSeparator();
  if (vhas(ilbLayersRename)) b.VXAddPopupMenuItem(5008, pmMake<TVXLayerRename>(), 2093, v, v);
  b.VXAddPopupMenuSeparator();
  if (vhas(ilbLayersProps)) b.VXAddPopupMenuItem(5009, pmMake<TVarnexaViewLayersShowPropertiesDialog>(), 2032, v, v);
  b.VXAddPopupMenuSeparator();
  if (vhas(ilbLayersUndo)) {
    // These are the same action classes as the viewer's items 1044 and 1045, bound to the attached
    // viewer, so they work on its undo and not on a separate one for the grid.
    b.VXAddPopupMenuItem(5010, pmMake<TVarnexaViewUndo>(), 2015, v, v);
    b.VXAddPopupMenuItem(5011, pmMake<TVarnexaViewRedo>(), 2016, v, v);
  }
}

}  // namespace varnexa
