#pragma once
// The ready-made toolbars: a tool bar that fills itself with buttons bound
// to the pack's ready-made actions, for a single-image viewer
// (TVarnexaViewToolbar) or a rich-text editor (TVXRichEditToolbar).
//
// The application chooses button groups (or leaves them to the global
// settings' parameter set of the toolbar's kind); the toolbar creates the
// actions, the tool buttons with their built-in images, the separators
// between blocks of groups, the drop-down buttons with their menus and the
// value boxes, and rebuilds itself when a setting, the language, the scale
// or (for the layer groups) the kind of the selected layer changes.
// Requests to refresh are coalesced on a 200 ms timer.
//
// Every control the toolbar adds carries its ButtonID in Tag; before it is
// added, the toolbar's OnAddButton and then the settings' OnAddToolbarButton
// may veto it.

#include <cstdint>
#include <map>

#include "foundation/definitions.h"
#include "foundation/settings_types.h"
#include "platform/rtl/export.h"
#include "platform/widgets/owner_draw.h"
#include "platform/widgets/tool_bar.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TBasicAction;
class TComboBox;
class TCustomRichEdit;
class TImageList;
class TMenuItem;
class TPaintBox;
class TPopupMenu;
class TTimer;
class TVarnexaView;
class TVXLayer;

// ToolbarIDs: a viewer toolbar is vxViewToolbarIDBase plus its ButtonMode.
inline constexpr int32_t vxViewToolbarIDBase = 10000;
inline constexpr int32_t vxRichEditToolbarID = 13000;

// Fills PopupMenu (when given) or else the menu item ParentItem with the
// items of the drop-down of ButtonID (1016, 1017, 1019, 1031, 1041, 2003,
// 2048, 2053; 5000 as 2003), each bound to a new action owned by that menu
// or item. Items of a popup menu get no image; items under a menu item get
// the action's ImageIndex - 2000 when that is 0 or more and the action is a
// plain command (vxaButton). No filter event is asked. Nothing happens
// without a menu, or for another ButtonID.
VARNEXA_API void VXFillButtonSubMenu(TPopupMenu* PopupMenu, TMenuItem* ParentItem, int32_t ButtonID);

class VARNEXA_API TCustomVarnexaToolbar : public TToolBar, public IVXLanguageUpdatable, public IVXSettingsToolbar {
public:
  // Registers with the global settings; the first build waits for a parent
  // (or an attach, or a refresh request).
  explicit TCustomVarnexaToolbar(TComponent* AOwner);
  ~TCustomVarnexaToolbar() override;

  // The hue code of the button images; below -999 the parameter set's hue.
  int32_t ImageHue() const noexcept { return fImageHue; }
  void SetImageHue(int32_t Value);
  // Multiply the scale by the DPI factor.
  bool AutoScale() const noexcept { return fAutoScale; }
  void SetAutoScale(bool Value);
  // An extra scale factor.
  double Scaling() const noexcept { return fScaling; }
  void SetScaling(double Value);
  // Suspend the parent's drawing during every rebuild.
  bool AlwaysSetRedraw() const noexcept { return fAlwaysSetRedraw; }
  void SetAlwaysSetRedraw(bool Value) noexcept { fAlwaysSetRedraw = Value; }
  // Hide the parent instead of the toolbar during a rebuild.
  bool HideParent() const noexcept { return fHideParent; }
  void SetHideParent(bool Value) noexcept { fHideParent = Value; }
  // While true no rebuild or refresh runs; releasing it rebuilds at once.
  bool LockUpdate() const noexcept { return fLockUpdate; }
  void SetLockUpdate(bool Value);
  // Set by the hover toolbars that host this toolbar: the scale then
  // follows the attached control's resolution.
  bool InHoverToolbar() const noexcept { return fInHoverToolbar; }
  void SetInHoverToolbar(bool Value) noexcept { fInHoverToolbar = Value; }

  // The attached viewer or editor (for a viewer toolbar, else the first one
  // found among the owner's controls).
  virtual TControl* GetAttachedControl() = 0;
  // Keeps the control and asks to be told when it is freed.
  virtual void SetAttachedControl(TControl* Value);

  // Rebuilds now.
  void InitializeButtons();
  // Restarts the refresh timer; FullUpdate makes the refresh rebuild.
  void UpdateToolbar(bool FullUpdate) override;
  // Rebuilds in the new language (unless locked).
  void UpdateLanguage() override;
  // Buttons Round(24 + 6 x scale) pixels high and as wide; the toolbar as
  // high, or as high as the buttons the platform enlarges around larger
  // images.
  void UpdateSize();
  // The timer's refresh: rebuilds when needed (the layer kind, the scale or
  // the button width changed, or Force), else updates the state of the
  // controls no action drives and repaints.
  void RefreshButtons(bool Force);
  // Scaling x (with AutoScale) the DPI factor.
  double GetScaleFactor();
  // The viewer groups in effect: Buttons of a viewer toolbar, else (or when
  // empty) the settings' parameter set for ButtonMode.
  TVarnexaViewButtons CurrentVarnexaViewButtons();
  // The kind of the selected layer at the last rebuild (-1: none).
  int32_t CurrentLayerKind() const noexcept { return fCurrentLayerKind; }
  // The ToolbarID passed to the filter events.
  virtual int32_t ToolbarID() const = 0;

  // Whether the settings' toolbar updates reach this toolbar.
  bool Visible() const override { return TControl::Visible(); }
  void SetParent(TWinControl* AParent) override;

  // The drop-down menu of ButtonID (created by the rebuild that added its
  // button), or nullptr.
  TPopupMenu* DropDownMenu(int32_t ButtonID) const;
  // The toolbar's own image list (nullptr while the application's list is
  // used or before the first build).
  TImageList* OwnImageList() const noexcept { return fImageList; }
  TImageList* OwnDisabledImageList() const noexcept { return fDisabledImageList; }
  // The first child control whose Tag is ButtonID, or nullptr.
  TControl* ControlByID(int32_t ButtonID) const;

  TVXAddButtonEvent OnAddButton;
  TVXAddButtonImageEvent OnAddButtonImage;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

  // The viewer and editor of the attached control, when of those classes.
  TVarnexaView* attachedView();
  TCustomRichEdit* attachedRichEdit();
  // A property setter's rebuild (skipped while locked).
  void settingChanged();

  TVarnexaViewButtons fViewButtons;
  TVXViewMode fButtonMode = vxvEditing;
  TVXRichEditButtons fRichButtons{irbRichEditFont, irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets,
                                  irbRichEditClipboard, irbRichEditUndo, irbFindAndReplace, irbObjects};
  TControl* fAttachedControl = nullptr;
  bool fAutoHideButtons = true;
  bool fWideToolbar = false;

private:
  // ---- building (view_toolbars.cpp) ----
  void buildViewGroups(const TVarnexaViewButtons& Buttons, bool Wide);
  void buildRichGroups(const TVXRichEditButtons& Buttons, bool Wide);
  // Asks OnAddButton, then the settings' OnAddToolbarButton.
  bool includeButton(int32_t ButtonID);
  // The pending separator, when the toolbar already holds a control.
  void flushSeparator();
  // Adds a tool button for Action (owned by the toolbar; freed when the
  // filter vetoes it).
  void addActionButton(TBasicAction* Action, int32_t ButtonID, int32_t ImageID);
  template <class T>
  void addAction(int32_t ButtonID, int32_t ImageID);
  template <class T>
  void addEditingAction(int32_t ButtonID, int32_t ImageID);
  void addDropDown(int32_t ButtonID, int32_t ImageID, int32_t WordID);
  void addValueBox(int32_t ButtonID, int32_t Width, int32_t WordID);
  void addShapeBox();
  template <class T>
  void addRichAction(int32_t ButtonID, int32_t ImageID);
  // Whether a kind-dependent control shows for the current layer.
  bool forKind(uint32_t KindMask) const;
  TPopupMenu* dropDownMenuFor(int32_t ButtonID);
  void dropDownPopup(TObject* Sender);
  void timerStep(TObject* Sender);
  void freeGeneratedControls();
  void freeImageLists();
  bool styled();
  // The height the platform's bar gives the buttons: ButtonHeight, or the
  // images' height with their frame when that is more. The boxes and
  // separators take it too.
  int32_t shownButtonHeight() const;
  void updateSpecialControls();

  // ---- value boxes and handlers (toolbar_value_boxes.cpp) ----
  void valueBoxPaint(TObject* Sender);
  void valueBoxClick(TObject* Sender);
  void separatorPaint(TObject* Sender);
  void dropDownClick(TObject* Sender);
  void alignmentMenuPopup(TObject* Sender);
  void alignmentItemClick(TObject* Sender);
  void shapeBoxDrawItem(TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState State);
  void shapeBoxChange(TObject* Sender);
  void shapeBoxCloseUp(TObject* Sender);
  void notifyViewer(TObject* Control, int32_t ID);

  int32_t fImageHue = -1000;
  bool fAutoScale = true;
  double fScaling = 1.0;
  bool fAlwaysSetRedraw = false;
  bool fHideParent = false;
  bool fLockUpdate = false;
  bool fInHoverToolbar = false;
  int32_t fCurrentLayerKind = -1;
  TImageList* fImageList = nullptr;
  TImageList* fDisabledImageList = nullptr;
  std::map<int32_t, TPopupMenu*> fDropDownMenus;
  TTimer* fUpdateTimer = nullptr;
  bool fFullUpdatePending = true;
  bool fSizeUpdatePending = false;
  int32_t fLastButtonWidth = 0;
  double fLastScale = 1.0;

  // State of one rebuild.
  bool fSeparatorPending = false;
  bool fBuildStyled = false;
  double fBuildScale = 1.0;
  int32_t fBuildToolbarID = 0;
  TVarnexaView* fBuildView = nullptr;
  TVXLayer* fBuildLayer = nullptr;
};

class VARNEXA_API TVarnexaViewToolbar : public TCustomVarnexaToolbar {
public:
  explicit TVarnexaViewToolbar(TComponent* AOwner);

  // Empty: the settings' parameter set of ButtonMode decides.
  const TVarnexaViewButtons& Buttons() const noexcept { return fViewButtons; }
  void SetButtons(const TVarnexaViewButtons& Value);
  TVXViewMode ButtonMode() const noexcept { return fButtonMode; }
  void SetButtonMode(TVXViewMode Value);
  TVarnexaView* AttachedVarnexaView() { return attachedView(); }
  void SetAttachedVarnexaView(TVarnexaView* Value);
  // Leave out the controls that do not suit the kind of the selected layer.
  bool AutoHideButtons() const noexcept { return fAutoHideButtons; }
  void SetAutoHideButtons(bool Value);
  bool WideToolbar() const noexcept { return fWideToolbar; }
  void SetWideToolbar(bool Value);

  TControl* GetAttachedControl() override;
  // Keeps only a TVarnexaView.
  void SetAttachedControl(TControl* Value) override;
  int32_t ToolbarID() const override { return vxViewToolbarIDBase + int32_t(fButtonMode); }
};

class VARNEXA_API TVXRichEditToolbar : public TCustomVarnexaToolbar {
public:
  explicit TVXRichEditToolbar(TComponent* AOwner);

  // Empty: the settings' RichEditorToolbar decides.
  const TVXRichEditButtons& Buttons() const noexcept { return fRichButtons; }
  void SetButtons(const TVXRichEditButtons& Value);
  TCustomRichEdit* AttachedRichEdit() { return attachedRichEdit(); }
  void SetAttachedRichEdit(TCustomRichEdit* Value);
  bool WideToolbar() const noexcept { return fWideToolbar; }
  void SetWideToolbar(bool Value);

  TControl* GetAttachedControl() override;
  // Keeps any rich-edit control; only the pack's TVXRichEdit asks for a
  // refresh.
  void SetAttachedControl(TControl* Value) override;
  int32_t ToolbarID() const override { return vxRichEditToolbarID; }
};

}  // namespace varnexa
