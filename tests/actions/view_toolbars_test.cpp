// The ready-made toolbars on a form with a viewer or a rich-text editor:
// which controls each button set and mode builds, in which order and with
// which separators; vetoes; the layer-kind groups; the language; the sizes;
// the value boxes, drop-down buttons and action buttons acting on the
// viewer; and pictures of the toolbars for a look.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/image_list.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxToolbars.h"
#include "viewer/brush_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::processPending;

// The Tags of the toolbar's controls in order; a separator shows as "|".
std::string vtbLayout(TCustomVarnexaToolbar* Bar) {
  std::string out;
  for (int32_t i = 0; i < Bar->ControlCount(); ++i) {
    if (!out.empty()) out += " ";
    const intptr_t tag = Bar->Controls(i)->Tag();
    out += tag == 0 ? std::string("|") : std::to_string(tag);
  }
  return out;
}

TToolButton* vtbButton(TCustomVarnexaToolbar* Bar, int32_t ID) { return dynamic_cast<TToolButton*>(Bar->ControlByID(ID)); }

// A shown form owned by the application (so that the settings' language
// change reaches it) holding a viewer with a pattern image and a toolbar.
struct VtbForm {
  VtbForm() {
    Application()->Initialize();
    form = new TForm(Application());
    form->SetBounds(0, 0, 900, 300);
    view = new TVarnexaView(form);
    view->SetParent(form);
    view->SetBounds(0, 60, 200, 150);
    testing::fillPattern(view->OwnBitmap(), 80, 60);
    view->Update();
    view->ImageChange(0);
    bar = new TVarnexaViewToolbar(form);
    bar->SetWidth(1800);
    bar->SetAttachedVarnexaView(view);
    view->OnActionExecute = [this](TObject*, TObject*, int32_t ID) { notified.push_back(ID); };
    form->Show();
  }
  ~VtbForm() {
    VXGetGlobalSettings()->OnAddToolbarButton = nullptr;
    delete form;
  }
  // Parent the toolbar (the first build) and let the refresh timer settle.
  void place() {
    bar->SetParent(form);
    settle();
  }
  void settle() { processPending(); }
  // Waits for the timer's refresh.
  void refresh() {
    processEventsUntil([] { return false; }, 450);
  }
  TForm* form = nullptr;
  TVarnexaView* view = nullptr;
  TVarnexaViewToolbar* bar = nullptr;
  std::vector<int32_t> notified;
};

// ---- what each button set builds ----------------------------------------------------------------

TEST(ViewToolbars, EachModeBuildsTheSettingsGroupsInBlockOrder) {
  struct Case {
    TVXViewMode mode;
    bool wide;
    const char* layout;
  };
  const Case cases[] = {
      {vxvViewing, false, "1000 1001 1002 | 1003 1006 1005 1004 | 1007 | 1008 1009 1010 1011 | 1015 1017"},
      {vxvSelection, false, "1012 1013 1014 | 1025 1026 | 1031"},
      {vxvSelection, true, "1012 1013 1014 | 1025 1026 | 1027 1029 1030 1032 1033"},
      {vxvEditing, false,
       "1000 1001 1002 | 1008 1009 1010 1011 | 1012 1013 1014 | 1015 1016 | 1020 1021 1022 1023 1024 1025 "
       "1026 | 1031 | 1035 1034 1039 1040 1036 1037 1042 1038 1041 1043 | 1044 1045"},
      // The background, an image layer, is the current layer.
      {vxvLayerSelection, false, "2012 2013 2014 2015 2016 2017 | 2040 2047 | 2018 2019 | 2024 2022"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    VtbForm f;
    f.bar->SetButtonMode(c.mode);
    f.bar->SetWideToolbar(c.wide);
    f.place();
    EXPECT_EQ(vtbLayout(f.bar), c.layout);
    EXPECT_EQ(f.bar->ToolbarID(), 10000 + int(c.mode));
  }
}

TEST(ViewToolbars, EmptyButtonsFollowTheModeAfterTheTimerAndOwnButtonsStay) {
  VtbForm f;
  f.place();
  ASSERT_EQ(f.bar->CurrentVarnexaViewButtons(), VXGetGlobalSettings()->ImageEditingToolbar()->Buttons());
  f.bar->SetButtonMode(vxvSelection);
  // Deferred: the controls change only with the refresh.
  EXPECT_NE(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");

  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  EXPECT_EQ(vtbLayout(f.bar), "1008 1009 1010 1011");
  f.bar->SetButtonMode(vxvViewing);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1008 1009 1010 1011");
  EXPECT_EQ(f.bar->ToolbarID(), 10000);

  // A wide arrangement group without multiple selection has no align drop-down.
  f.view->SetLayerOptions(f.view->LayerOptions() - TVXLayerOptions{loAllowMultiSelect});
  f.bar->SetButtons(TVarnexaViewButtons{ivbLayersMoveAndAlign});
  f.bar->SetWideToolbar(true);
  EXPECT_EQ(vtbLayout(f.bar), "2052 2051 2050 2049");
  f.view->SetLayerOptions(f.view->LayerOptions() + TVXLayerOptions{loAllowMultiSelect});
  f.bar->SetWideToolbar(false);
  EXPECT_EQ(vtbLayout(f.bar), "2048 2053");
}

TEST(ViewToolbars, AChangedParameterSetRebuildsTheShownToolbars) {
  VtbForm f;
  f.bar->SetButtonMode(vxvSelection);
  f.place();
  f.refresh();
  TVarnexaViewToolbarParams* params = VXGetGlobalSettings()->ImageSelectionToolbar();
  const TVarnexaViewButtons before = params->Buttons();
  params->SetWideToolbar(true);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1027 1029 1030 1032 1033");
  params->SetButtons(TVarnexaViewButtons{ivbImageEditUndo});
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1044 1045");
  // A hidden toolbar is left alone until it shows again.
  f.bar->Hide();
  params->SetButtons(before);
  params->SetWideToolbar(false);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1044 1045");
  f.bar->Show();
  f.bar->UpdateToolbar(true);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");
}

TEST(ViewToolbars, VetoedControlsLeaveNoSeparatorBehind) {
  VtbForm f;
  std::vector<int32_t> askedToolbars;
  f.bar->OnAddButton = [&](TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    EXPECT_EQ(Sender, f.bar);
    askedToolbars.push_back(ToolbarID);
    // The whole first block and the seek block go.
    if (ButtonID <= 1006) Include = false;
  };
  VXGetGlobalSettings()->OnAddToolbarButton = [](TObject*, int32_t, int32_t ButtonID, bool& Include) {
    if (ButtonID == 1010) Include = false;
  };
  f.bar->SetButtonMode(vxvViewing);
  f.place();
  EXPECT_EQ(vtbLayout(f.bar), "1007 | 1008 1009 1011 | 1015 1017");
  ASSERT_FALSE(askedToolbars.empty());
  for (int32_t id : askedToolbars) EXPECT_EQ(id, 10000);
  // The vetoed actions are gone with their buttons.
  int32_t actions = 0;
  for (int32_t i = 0; i < f.bar->ComponentCount(); ++i)
    if (dynamic_cast<TBasicAction*>(f.bar->Components(i)) != nullptr) ++actions;
  EXPECT_EQ(actions, 4);
}

TEST(ViewToolbars, LockingHoldsRebuildsAndAFailedRebuildRestoresVisibility) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.place();
  f.bar->SetLockUpdate(true);
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageEditUndo});
  f.bar->UpdateLanguage();
  EXPECT_EQ(vtbLayout(f.bar), "1008 1009 1010 1011");
  f.bar->SetLockUpdate(false);
  EXPECT_EQ(vtbLayout(f.bar), "1044 1045");

  // An error inside the build leaves the toolbar, or with HideParent its
  // parent, shown as before.
  f.bar->OnAddButton = [](TObject*, int32_t, int32_t ButtonID, bool&) {
    if (ButtonID == 1045) throw std::runtime_error("veto failed");
  };
  EXPECT_THROW(f.bar->InitializeButtons(), std::runtime_error);
  EXPECT_TRUE(f.bar->Visible());
  f.bar->SetHideParent(true);
  EXPECT_THROW(f.bar->InitializeButtons(), std::runtime_error);
  EXPECT_TRUE(f.form->Visible());
  EXPECT_TRUE(f.bar->Visible());
}

TEST(ViewToolbars, WithoutAViewerTheViewerGroupsBuildWithoutKindControls) {
  Application()->Initialize();
  std::unique_ptr<TForm> form(new TForm(nullptr));
  auto* bar = new TVarnexaViewToolbar(form.get());
  bar->SetWidth(1200);
  bar->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbLayersFont, ivbLayersProps, ivbLayersSize, ivbLayersMoveAndAlign});
  bar->SetParent(form.get());
  EXPECT_EQ(bar->GetAttachedControl(), nullptr);
  EXPECT_EQ(vtbLayout(bar), "1008 1009 1010 1011 | 2024 | 2048 2053");
  // Freeing the attached viewer forgets it; the next search finds another.
  auto* first = new TVarnexaView(form.get());
  first->SetParent(form.get());
  bar->SetAttachedVarnexaView(first);
  EXPECT_EQ(bar->GetAttachedControl(), first);
  delete first;
  EXPECT_EQ(bar->GetAttachedControl(), nullptr);
  auto* second = new TVarnexaView(form.get());
  second->SetParent(form.get());
  EXPECT_EQ(bar->GetAttachedControl(), second);
}

TEST(ViewToolbars, LayerGroupsFollowTheKindOfTheSelectedLayer) {
  VtbForm f;
  const int32_t text = f.view->LayersAddEx(vxlkText, 5, 5, 40, 12, nullptr, false, false, false, false);
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  const auto select = [&](int32_t Index) {
    for (int32_t i = 0; i < f.view->LayersCount(); ++i) f.view->GetLayer(i)->SetSelected(i == Index);
    f.view->SetLayersCurrent(Index);
  };
  select(text);
  f.bar->SetButtons(TVarnexaViewButtons{ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps,
                                        ivbLayersSize});
  f.place();
  EXPECT_EQ(vtbLayout(f.bar), "2025 2026 2027 2028 | 2029 2030 2031 | 2032 2034 2033 | 2036 | 2023 2024");

  select(shape);
  f.bar->RefreshButtons(false);
  EXPECT_EQ(vtbLayout(f.bar), "2035 | 2024 2022");
  auto* box = dynamic_cast<TComboBox*>(f.bar->ControlByID(2035));
  ASSERT_NE(box, nullptr);
  auto* layer = dynamic_cast<TVXShapeLayer*>(f.view->GetLayer(shape));
  EXPECT_EQ(box->ItemIndex(), int32_t(layer->Shape()));
  EXPECT_EQ(box->Items()->Count(), 100);

  // Without auto-hiding every kind's controls show.
  f.bar->SetAutoHideButtons(false);
  EXPECT_EQ(vtbLayout(f.bar),
            "2025 2026 2027 2028 | 2029 2030 2031 | 2032 2034 2033 | 2035 | 2040 2036 2037 2038 2039 2045 2046 2041 "
            "2042 2043 2044 | 2023 2024 2022");
}

TEST(ViewToolbars, ALanguageChangeRebuildsInTheNewLanguage) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbMouseSelect});
  f.place();
  TToolButton* zoomIn = vtbButton(f.bar, 1009);
  ASSERT_NE(zoomIn, nullptr);
  const std::string english = zoomIn->Hint();
  const std::string englishSelect = vtbButton(f.bar, 1016)->Caption();
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TMsgLanguage before = settings->MsgLanguage();
  settings->SetMsgLanguage(msGerman);
  {
    const TVarnexaViewZoomIn german(nullptr);
    EXPECT_EQ(vtbButton(f.bar, 1009)->Hint(), german.Hint());
  }
  EXPECT_NE(vtbButton(f.bar, 1009)->Hint(), english);
  EXPECT_EQ(vtbButton(f.bar, 1016)->Caption(), VXGetMsgWord(VXMsg_SelectImage));
  EXPECT_NE(vtbButton(f.bar, 1016)->Caption(), englishSelect);
  settings->SetMsgLanguage(before);
  EXPECT_EQ(vtbButton(f.bar, 1009)->Hint(), english);
}

TEST(ViewToolbars, ScaleSizesTheButtonsAndImages) {
  VtbForm f;
  f.bar->SetAutoScale(false);
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.place();
  const int32_t applicationHeight = f.bar->ButtonHeight();
  EXPECT_EQ(f.bar->OwnImageList()->Width(), 24);
  EXPECT_EQ(f.bar->ButtonHeight(), applicationHeight);
  f.bar->SetScaling(1.5);
  EXPECT_EQ(f.bar->ButtonHeight(), 33);
  EXPECT_EQ(f.bar->ButtonWidth(), 33);
  EXPECT_EQ(f.bar->OwnImageList()->Width(), 36);
  // The images stay whole: the buttons grow around them and the toolbar
  // takes their height; the zoom box widens with its font.
  EXPECT_EQ(vtbButton(f.bar, 1009)->Height(), 42);
  EXPECT_EQ(f.bar->Height(), 42);
  EXPECT_EQ(f.bar->ControlByID(1008)->Width(), 78);

  // The parameter set's hue, or the toolbar's own; a tinted set adds the
  // disabled images.
  EXPECT_EQ(f.bar->OwnDisabledImageList(), nullptr);
  f.bar->SetImageHue(120);
  ASSERT_NE(f.bar->OwnDisabledImageList(), nullptr);
  EXPECT_EQ(f.bar->DisabledImages(), f.bar->OwnDisabledImageList());
}

// ---- buttons, drop-downs and value boxes act on the viewer ------------------------------------------

TEST(ViewToolbars, ButtonsRunTheirActionsOnTheAttachedViewer) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.place();
  f.view->SetZoom(100);
  TToolButton* zoomIn = vtbButton(f.bar, 1009);
  ASSERT_NE(zoomIn, nullptr);
  EXPECT_EQ(zoomIn->ImageIndex(), 27);
  zoomIn->Click();
  EXPECT_GT(f.view->Zoom(), 100);
}

TEST(ViewToolbars, ZoomBoxFitsAt100AndReturnsTo100Elsewhere) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.place();
  TControl* box = f.bar->ControlByID(1008);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Width(), 52);
  f.view->SetZoom(250);
  box->Click();
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
  box->Click();
  EXPECT_NE(f.view->Zoom(), 100);
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1008, 1008}));
}

// The colour dialog, answered in place.
struct VtbColours {
  bool answer = true;
  TColor chosen = 0x123456;
  int32_t asked = 0;
};
VtbColours*& vtbColours() {
  static VtbColours* current = nullptr;
  return current;
}
bool vtbPromptForColor(int32_t& Color, std::array<int32_t, 16>&, bool, int32_t, int32_t) {
  ++vtbColours()->asked;
  if (!vtbColours()->answer) return false;
  Color = vtbColours()->chosen;
  return true;
}
struct VtbColourHook {
  VtbColourHook() : saved(widgetHalfHooks()) {
    WidgetHalfHooks hooks = saved;
    hooks.PromptForColor = vtbPromptForColor;
    installWidgetHalfHooks(hooks);
    vtbColours() = &colours;
  }
  ~VtbColourHook() {
    installWidgetHalfHooks(saved);
    vtbColours() = nullptr;
  }
  WidgetHalfHooks saved;
  VtbColours colours;
};

TEST(ViewToolbars, ColourBoxesSetTheChosenColourAndNotifyAlsoAfterACancel) {
  VtbColourHook hook;
  VtbForm f;
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  TVXLayer* layer = f.view->GetLayer(shape);
  for (int32_t i = 0; i < f.view->LayersCount(); ++i) f.view->GetLayer(i)->SetSelected(i == shape);
  f.view->SetLayersCurrent(shape);
  f.view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderWidth", "0", false, "");
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageEditTools, ivbLayersStyle});
  f.place();

  f.bar->ControlByID(1034)->Click();
  EXPECT_EQ(f.view->BrushTool()->BrushColor(), hook.colours.chosen);
  EXPECT_EQ(f.view->FillTool()->ColorFillValue(), hook.colours.chosen);
  EXPECT_EQ(f.view->ChromaKeyOptions()->KeyColor(), hook.colours.chosen);

  // A border colour for a layer without a border also gives it width 1.
  hook.colours.chosen = 0x00FF00;
  f.bar->ControlByID(2013)->Click();
  EXPECT_EQ(layer->BorderColor(), TColor(0x00FF00));
  EXPECT_EQ(layer->BorderWidth(), 1);

  hook.colours.answer = false;
  const TColor fill = layer->FillColor();
  f.bar->ControlByID(2017)->Click();
  EXPECT_EQ(layer->FillColor(), fill);
  EXPECT_EQ(hook.colours.asked, 3);
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1034, 2013, 2017}));
}

TEST(ViewToolbars, DropDownButtonsSetTheModeAndTheirMenusFillOnce) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbMouseSelect, ivbMouseMeasure, ivbImageEditTools, ivbLayersMoveAndAlign});
  f.place();
  vtbButton(f.bar, 1017)->Click();
  EXPECT_EQ(f.view->MouseInteract(), TVXMouseInteractGeneral{miMeasureLength});
  vtbButton(f.bar, 1016)->Click();
  EXPECT_EQ(f.view->MouseInteract(), TVXMouseInteractGeneral{miSelect});
  vtbButton(f.bar, 1041)->Click();
  EXPECT_EQ(f.view->MouseInteract(), TVXMouseInteractGeneral{miRetouchTool});
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1017, 1016, 1041}));

  // The refresh shows the retouch button down and the selection button up.
  f.bar->RefreshButtons(false);
  EXPECT_TRUE(vtbButton(f.bar, 1041)->Down());
  EXPECT_FALSE(vtbButton(f.bar, 1016)->Down());

  std::vector<std::string> shown;
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t, int32_t) {
    std::string items;
    for (int32_t i = 0; i < Menu->Items()->Count(); ++i) items += Menu->Items()->Items(i)->Caption() + ";";
    shown.push_back(items);
  });
  vtbButton(f.bar, 2048)->Click();
  vtbButton(f.bar, 2048)->Click();
  vtbButton(f.bar, 1016)->CheckMenuDropdown();
  TPopupMenu::SetPopupHook(nullptr);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(f.bar->DropDownMenu(2048)->Items()->Count(), 4);
  // Five selection modes, a line, invert and deselect.
  EXPECT_EQ(f.bar->DropDownMenu(1016)->Items()->Count(), 8);
  EXPECT_TRUE(f.bar->DropDownMenu(1016)->Items()->Items(5)->IsLine());

  // A chosen item acts on the toolbar's viewer.
  f.bar->DropDownMenu(1016)->Items()->Items(1)->Click();
  EXPECT_EQ(f.view->MouseInteract(), TVXMouseInteractGeneral{miSelectCircle});
}

TEST(ViewToolbars, SubMenusUnderAMenuItemTakeImagesOfPlainCommandsOnly) {
  TMenuItem parent(nullptr);
  VXFillButtonSubMenu(nullptr, &parent, 1031);
  ASSERT_EQ(parent.Count(), 8);
  EXPECT_TRUE(parent.Items(5)->IsLine());
  for (int32_t i = 0; i < parent.Count(); ++i) EXPECT_EQ(parent.Items(i)->ImageIndex(), -1) << i;
  TMenuItem none(nullptr);
  VXFillButtonSubMenu(nullptr, &none, 4242);
  EXPECT_EQ(none.Count(), 0);
  VXFillButtonSubMenu(nullptr, nullptr, 1016);
}

// ---- the rich-text toolbar -----------------------------------------------------------------------

struct VtbRichForm {
  VtbRichForm() {
    Application()->Initialize();
    form = new TForm(Application());
    form->SetBounds(0, 0, 900, 300);
    edit = new TRichEdit(form);
    edit->SetParent(form);
    edit->SetBounds(0, 60, 300, 150);
    edit->SetText("Some words");
    bar = new TVXRichEditToolbar(form);
    bar->SetWidth(1200);
    form->Show();
  }
  ~VtbRichForm() { delete form; }
  TForm* form = nullptr;
  TRichEdit* edit = nullptr;
  TVXRichEditToolbar* bar = nullptr;
};

TEST(ViewToolbars, RichEditToolbarBuildsForAFoundEditorAndStepsTheAlignment) {
  VtbRichForm f;
  f.bar->SetParent(f.form);
  EXPECT_EQ(f.bar->GetAttachedControl(), f.edit);
  EXPECT_EQ(f.bar->ToolbarID(), 13000);
  // The default set, wide: separate alignment buttons.
  EXPECT_EQ(vtbLayout(f.bar),
            "6005 6006 6007 6008 | 6009 6010 6011 | 6013 6015 6014 6016 | 6017 6018 | 6020 6021 6022 6023 | 6025 "
            "6026");
  f.bar->SetWideToolbar(false);
  EXPECT_EQ(vtbLayout(f.bar), "6005 6006 6007 6008 | 6009 6010 6011 6012 | 6017 6018 | 6020 6021 6022 6023 | 6025 6026");

  TToolButton* align = vtbButton(f.bar, 6012);
  ASSERT_NE(align, nullptr);
  std::vector<TParaAlignment> seen;
  for (int i = 0; i < 4; ++i) {
    align->Click();
    seen.push_back(f.edit->Paragraph()->AlignmentEx());
  }
  EXPECT_EQ(seen, (std::vector<TParaAlignment>{paRightJustify, paCenter, paJustify, paLeftJustify}));
  f.edit->Paragraph()->SetAlignmentEx(paCenter);
  f.bar->RefreshButtons(false);
  EXPECT_EQ(align->ImageIndex(), 7);

  // The alignment menu is made afresh at each popup, the current one checked.
  TPopupMenu::SetPopupHook([](TPopupMenu*, int32_t, int32_t) {});
  align->CheckMenuDropdown();
  align->CheckMenuDropdown();
  TPopupMenu::SetPopupHook(nullptr);
  TPopupMenu* menu = f.bar->DropDownMenu(6012);
  ASSERT_EQ(menu->Items()->Count(), 4);
  EXPECT_TRUE(menu->Items()->Items(2)->Checked());
  menu->Items()->Items(1)->Click();
  EXPECT_EQ(f.edit->Paragraph()->AlignmentEx(), paRightJustify);

  // Bold through its button.
  f.edit->SelectAll();
  vtbButton(f.bar, 6009)->Click();
  EXPECT_TRUE(f.edit->SelAttributes()->Style().Contains(fsBold));
}

TEST(ViewToolbars, RichEditToolbarWithoutAnEditorBuildsNothing) {
  Application()->Initialize();
  std::unique_ptr<TForm> form(new TForm(nullptr));
  auto* bar = new TVXRichEditToolbar(form.get());
  bar->SetParent(form.get());
  EXPECT_EQ(bar->ControlCount(), 0);
}

// ---- pictures ------------------------------------------------------------------------------------

void vtbSaveGrab(TWinControl* Control, const std::string& Name) {
  // The buttons show their actions' state after an idle update.
  UpdateActions();
  processPending();
  auto* widget = static_cast<QWidget*>(detail::controlWidget(Control));
  ASSERT_NE(widget, nullptr);
  const QImage shot = widget->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QString::fromStdString(testing::grabFolder("tb-grabs") + "/" + Name + ".png")));
}

TEST(ViewToolbars, Pictures) {
  {
    VtbForm f;
    f.bar->SetButtonMode(vxvEditing);
    f.place();
    f.bar->SetWidth(f.bar->ControlByID(1045)->BoundsRect().Right + 4);
    f.bar->RefreshButtons(false);
    processPending();
    vtbSaveGrab(f.bar, "view-editing");
  }
  {
    VtbForm f;
    f.bar->SetButtonMode(vxvViewing);
    f.place();
    processPending();
    f.bar->SetWidth(f.bar->Controls(f.bar->ControlCount() - 1)->BoundsRect().Right + 4);
    processPending();
    vtbSaveGrab(f.bar, "view-viewing");
  }
  {
    VtbForm f;
    const int32_t text = f.view->LayersAddEx(vxlkText, 5, 5, 40, 12, nullptr, false, false, false, false);
    f.view->SetLayersCurrent(text);
    f.view->GetLayer(text)->SetSelected(true);
    f.bar->SetButtonMode(vxvLayerEditing);
    f.place();
    f.bar->SetWidth(f.bar->Controls(f.bar->ControlCount() - 1)->BoundsRect().Right + 4);
    processPending();
    vtbSaveGrab(f.bar, "view-layer-editing");
  }
  {
    // The shape box, and a long font name cut with "..." in the font box.
    VtbForm f;
    const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
    f.view->SetLayersCurrent(shape);
    f.bar->SetAutoHideButtons(false);
    f.bar->SetButtons(TVarnexaViewButtons{ivbLayersStyle, ivbLayersFont, ivbLayersProps});
    f.place();
    f.bar->SetWidth(f.bar->ControlByID(2035)->BoundsRect().Right + 4);
    processPending();
    vtbSaveGrab(f.bar, "view-shape-box");
  }
  {
    VtbForm f;
    const int32_t text = f.view->LayersAddEx(vxlkText, 5, 5, 40, 12, nullptr, false, false, false, false);
    f.view->SetLayersCurrent(text);
    f.view->GetLayer(text)->GetFont()->SetName("A Remarkably Long Font Family Name");
    f.bar->SetAutoScale(false);
    f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbImageEditTools, ivbLayersFont});
    f.place();
    f.bar->SetScaling(1.5);
    f.bar->SetWidth(f.bar->Controls(f.bar->ControlCount() - 1)->BoundsRect().Right + 4);
    processPending();
    vtbSaveGrab(f.bar, "view-scaled");
  }
  {
    VtbRichForm f;
    f.bar->SetParent(f.form);
    f.edit->SelectAll();
    f.bar->SetWidth(f.bar->Controls(f.bar->ControlCount() - 1)->BoundsRect().Right + 4);
    processPending();
    vtbSaveGrab(f.bar, "rich-edit");
  }
}

}  // namespace
}  // namespace varnexa
