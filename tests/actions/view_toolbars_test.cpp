// The ready-made toolbars on a form with a viewer or a rich-text editor:
// which controls each button set and mode builds, in which order and with
// which separators; vetoes; the layer-kind groups; the language; the sizes;
// the value boxes, drop-down buttons and action buttons acting on the
// viewer; the editor's actions, boxes and alignment button on the pack's
// rich-text editor; and pictures of the toolbars for a look.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io_hooks.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/rich_edit.h"
#include "procfront/proc_dialog_hooks.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/toolbar_value_boxes_p.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxLayerProps.h"
#include "uikit/vxxLayerPropsForm.h"
#include "uikit/vxxRichEdit.h"
#include "uikit/vxxToolbars.h"
#include "viewer/brush_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"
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
    // The Tag is what tells a control from a separator here: tags 1008, 0, 1015 come out as "1008
    // | 1015". A real control whose Tag was left at 0 would also show as a bar, so the toolbars
    // have to give their controls their IDs as Tags.
    const intptr_t tag = Bar->Controls(i)->Tag();
    out += tag == 0 ? std::string("|") : std::to_string(tag);
  }
  return out;
}

// Null comes back when the control is of another class, such as a value box or a combo box, so an
// ID passed here has to belong to a real button before the result is used unchecked.
TToolButton* vtbButton(TCustomVarnexaToolbar* Bar, int32_t ID) { return dynamic_cast<TToolButton*>(Bar->ControlByID(ID)); }

// A shown form owned by the application (so that the settings' language
// change reaches it) holding a viewer with a pattern image and a toolbar.
struct VtbForm {
  // The toolbar is attached to the viewer but gets no parent yet. That leaves a test room to
  // choose mode, button set and layers before place() causes the first build.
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
    // The handler keeps this, so a VtbForm must stay where it was made and not be copied or moved.
    // The IDs pile up in the order of execution, and tests compare the whole list, so an extra or
    // repeated notification fails them too.
    view->OnActionExecute = [this](TObject*, TObject*, int32_t ID) { notified.push_back(ID); };
    form->Show();
  }
  ~VtbForm() {
    // The settings object is global and outlives the form. A veto left in it would go on dropping
    // buttons from the toolbars of later tests.
    VXGetGlobalSettings()->OnAddToolbarButton = nullptr;
    // The form was made the owner of the viewer and the toolbar, so deleting it frees them as
    // well; neither is deleted separately.
    delete form;
  }
  // Parent the toolbar (the first build) and let the refresh timer settle.
  void place() {
    bar->SetParent(form);
    settle();
  }
  // Runs what is already pending without waiting, so a refresh that hangs on the timer may still
  // be outstanding afterwards; refresh() is the one that waits for it.
  void settle() { processPending(); }
  // Waits for the timer's refresh: once its time has passed, the timer is
  // due and the next rounds of events run it, however late the wait ended.
  void refresh() {
    // The condition is never true, so the call uses up its whole limit of 450 instead of ending
    // early.
    processEventsUntil([] { return false; }, 450);
    processPending();
  }
  TForm* form = nullptr;
  TVarnexaView* view = nullptr;
  TVarnexaViewToolbar* bar = nullptr;
  std::vector<int32_t> notified;
};

// ---- what each button set builds ----------------------------------------------------------------

TEST(ViewToolbars, EachModeBuildsTheSettingsGroupsInBlockOrder) {
  // The expected text fixes membership, order and separators in one comparison. Between the two
  // selection rows the wide flag alone changes: the single 1031 gives way to 1027 1029 1030 1032
  // 1033, while the blocks before it stay the same.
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
      {vxvLayerEditing, false,
       "2000 2001 2002 | 1008 1009 1010 1011 | 1012 1013 1014 | 1015 1019 1018 | 2003 2004 2005 2006 2007 2008 "
       "2009 2010 2011 | 2012 2013 2014 2015 2016 2017 | 2040 2047 | 2018 2019 | 2024 2022 | 2048 2053 | 1044 1045"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // A fresh form for each row keeps a mode or width from one case out of the next, and lets the
    // very first build be the one that is checked.
    VtbForm f;
    f.bar->SetButtonMode(c.mode);
    f.bar->SetWideToolbar(c.wide);
    f.place();
    EXPECT_EQ(vtbLayout(f.bar), c.layout);
    // The toolbar's ID is derived from the numeric value of the mode, so renumbering the mode
    // enumeration would change the IDs that the veto handlers receive.
    EXPECT_EQ(f.bar->ToolbarID(), 10000 + int(c.mode));
  }
}

// A toolbar without buttons of its own takes the settings' set for its mode, and a mode change
// reaches the controls through the timer. Once SetButtons has given it a set, a later mode change
// moves the toolbar's ID but leaves the controls alone.
TEST(ViewToolbars, EmptyButtonsFollowTheModeAfterTheTimerAndOwnButtonsStay) {
  VtbForm f;
  f.place();
  // Checked before anything is chosen: a new toolbar starts out with the settings' image editing
  // set, so the selection layout seen later must come from the mode change.
  ASSERT_EQ(f.bar->CurrentVarnexaViewButtons(), VXGetGlobalSettings()->ImageEditingToolbar()->Buttons());
  f.bar->SetButtonMode(vxvSelection);
  // Deferred: the controls change only with the refresh.
  EXPECT_NE(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");

  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  // No refresh() stands between the call and this check: unlike a mode change, SetButtons rebuilds
  // at once.
  EXPECT_EQ(vtbLayout(f.bar), "1008 1009 1010 1011");
  f.bar->SetButtonMode(vxvViewing);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1008 1009 1010 1011");
  EXPECT_EQ(f.bar->ToolbarID(), 10000);

  // A wide arrangement group without multiple selection has no align drop-down.
  f.view->SetLayerOptions(f.view->LayerOptions() - TVXLayerOptions{loAllowMultiSelect});
  // The narrow form of this group is 2048 2053. The wide form spells the commands out as 2052 2051
  // 2050 2049, and SetWideToolbar rebuilds straight away, so no wait is needed here either.
  f.bar->SetButtons(TVarnexaViewButtons{ivbLayersMoveAndAlign});
  f.bar->SetWideToolbar(true);
  EXPECT_EQ(vtbLayout(f.bar), "2052 2051 2050 2049");
  f.view->SetLayerOptions(f.view->LayerOptions() + TVXLayerOptions{loAllowMultiSelect});
  f.bar->SetWideToolbar(false);
  EXPECT_EQ(vtbLayout(f.bar), "2048 2053");
}

// The parameter sets are global, so changing one has to reach a toolbar that is already on show.
// The check goes through a changed width flag, a changed button set, and then a change made while
// the toolbar is hidden.
TEST(ViewToolbars, AChangedParameterSetRebuildsTheShownToolbars) {
  VtbForm f;
  f.bar->SetButtonMode(vxvSelection);
  f.place();
  // Lets a refresh still due from the set-up run first, so that it can't be mistaken for one
  // caused by the changes to the parameter set below.
  f.refresh();
  TVarnexaViewToolbarParams* params = VXGetGlobalSettings()->ImageSelectionToolbar();
  // The original set is kept because the object is shared with every other toolbar in the process.
  // It goes back in below, which also serves as the change made while the toolbar is hidden.
  const TVarnexaViewButtons before = params->Buttons();
  // The set's WideToolbar is for whoever copies it into a toolbar (the
  // hover toolbars); the toolbar's own decides the layout.
  params->SetWideToolbar(true);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");
  f.bar->SetWideToolbar(true);
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1027 1029 1030 1032 1033");
  f.bar->SetWideToolbar(false);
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
  // After showing the toolbar the test asks for an update explicitly and then waits, since the
  // change to the set happened while the toolbar was ignoring it.
  f.bar->UpdateToolbar(true);
  f.refresh();
  EXPECT_EQ(vtbLayout(f.bar), "1012 1013 1014 | 1025 1026 | 1031");
}

// Both handlers are asked, the toolbar's own and the global one, and either can drop a control.
// From the full viewing layout the first takes 1000 to 1006 and the second 1010. Two whole blocks
// vanish together with their separators, which leaves 1007 in front with no bar before it.
TEST(ViewToolbars, VetoedControlsLeaveNoSeparatorBehind) {
  VtbForm f;
  std::vector<int32_t> askedToolbars;
  f.bar->OnAddButton = [&](TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    EXPECT_EQ(Sender, f.bar);
    askedToolbars.push_back(ToolbarID);
    // The whole first block and the seek block go.
    if (ButtonID <= 1006) Include = false;
  };
  // This handler clears Include but doesn't set it to true, so it can't bring back a control that
  // the toolbar's own handler has refused.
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
  // The actions are counted among the toolbar's components because the toolbar owns them. Six
  // controls are left in the layout but four actions, so a control does not necessarily have an
  // action behind it.
  for (int32_t i = 0; i < f.bar->ComponentCount(); ++i)
    if (dynamic_cast<TBasicAction*>(f.bar->Components(i)) != nullptr) ++actions;
  EXPECT_EQ(actions, 4);
}

// While locked, a new set and a language update are both held back. Unlocking builds once with the
// latest set, without waiting for the timer.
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
    // 1045 is the second button of the set, so the error strikes after 1044 has been dealt with,
    // in the middle of a build and not before it.
    if (ButtonID == 1045) throw std::runtime_error("veto failed");
  };
  EXPECT_THROW(f.bar->InitializeButtons(), std::runtime_error);
  EXPECT_TRUE(f.bar->Visible());
  // With HideParent it is the form that must come back after the error. Both the form and the
  // toolbar are checked, since either left hidden would take the controls off the screen.
  f.bar->SetHideParent(true);
  EXPECT_THROW(f.bar->InitializeButtons(), std::runtime_error);
  EXPECT_TRUE(f.form->Visible());
  EXPECT_TRUE(f.bar->Visible());
}

// The form is made by hand because VtbForm brings a viewer along. Of the five groups asked for,
// the font and properties groups add nothing without a layer kind to go by, and the size group
// shrinks to 2024.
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
  // The toolbar still holds this viewer as its attached control when it is deleted, so the next
  // line would return a dangling pointer if the toolbar did not drop it.
  delete first;
  EXPECT_EQ(bar->GetAttachedControl(), nullptr);
  auto* second = new TVarnexaView(form.get());
  second->SetParent(form.get());
  // No SetAttachedVarnexaView call for this one: asking for the attached control is enough to make
  // the toolbar look for a viewer on its form.
  EXPECT_EQ(bar->GetAttachedControl(), second);
}

// The same button set yields different controls as the selection moves from a text layer to a
// shape layer. The font, style and alignment blocks disappear for the shape, and the properties
// block changes from 2036 to 2035.
TEST(ViewToolbars, LayerGroupsFollowTheKindOfTheSelectedLayer) {
  VtbForm f;
  const int32_t text = f.view->LayersAddEx(vxlkText, 5, 5, 40, 12, nullptr, false, false, false, false);
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  // Deselecting the others matters as much as selecting the one, because a second selected layer
  // of another kind would leave it open which kind the groups follow.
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
  // Selecting another layer is followed by an explicit refresh, which brings the controls in line
  // with the new kind without waiting for the timer.
  f.bar->RefreshButtons(false);
  EXPECT_EQ(vtbLayout(f.bar), "2035 | 2024 2022");
  auto* box = dynamic_cast<TComboBox*>(f.bar->ControlByID(2035));
  ASSERT_NE(box, nullptr);
  auto* layer = dynamic_cast<TVXShapeLayer*>(f.view->GetLayer(shape));
  // The item index is compared directly with the numeric value of the shape, so the entries must
  // stand in the order of the enumeration. An entry inserted or moved in one place alone would
  // make the box pick the wrong shape.
  EXPECT_EQ(box->ItemIndex(), int32_t(layer->Shape()));
  EXPECT_EQ(box->Items()->Count(), 100);

  // Without auto-hiding every kind's controls show.
  f.bar->SetAutoHideButtons(false);
  EXPECT_EQ(vtbLayout(f.bar),
            "2025 2026 2027 2028 | 2029 2030 2031 | 2032 2034 2033 | 2035 | 2040 2036 2037 2038 2039 2045 2046 2041 "
            "2042 2043 2044 | 2023 2024 2022");
}

// The new language must reach the controls without a refresh() in between. Buttons are looked up
// again after each change, because the rebuild may have replaced the ones found earlier.
TEST(ViewToolbars, ALanguageChangeRebuildsInTheNewLanguage) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbMouseSelect});
  f.place();
  TToolButton* zoomIn = vtbButton(f.bar, 1009);
  ASSERT_NE(zoomIn, nullptr);
  // The text is copied now, as the button itself may not survive the rebuild that the language
  // change causes.
  const std::string english = zoomIn->Hint();
  const std::string englishSelect = vtbButton(f.bar, 1016)->Caption();
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TMsgLanguage before = settings->MsgLanguage();
  settings->SetMsgLanguage(msGerman);
  {
    // An action made while German is set supplies the expected hint, so the test holds no
    // translated text of its own and keeps working when the wording changes.
    const TVarnexaViewZoomIn german(nullptr);
    EXPECT_EQ(vtbButton(f.bar, 1009)->Hint(), german.Hint());
  }
  EXPECT_NE(vtbButton(f.bar, 1009)->Hint(), english);
  EXPECT_EQ(vtbButton(f.bar, 1016)->Caption(), VXGetMsgWord(VXMsg_SelectImage));
  EXPECT_NE(vtbButton(f.bar, 1016)->Caption(), englishSelect);
  // The language belongs to the global settings and has to go back for the tests that follow. The
  // last check shows that the way back rebuilds as well.
  settings->SetMsgLanguage(before);
  EXPECT_EQ(vtbButton(f.bar, 1009)->Hint(), english);
}

// The scaled values follow from the unscaled ones: images go from 24 to 36 and the zoom box from
// 52 to 78, both times 1.5. The buttons' nominal 33 is smaller than an image of 36, which is why
// the real height ends up at 42.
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
  // Before this call there is no list of disabled images. The hue makes the toolbar create one,
  // and the toolbar must also put it to use, hence the second comparison.
  f.bar->SetImageHue(120);
  ASSERT_NE(f.bar->OwnDisabledImageList(), nullptr);
  EXPECT_EQ(f.bar->DisabledImages(), f.bar->OwnDisabledImageList());
}

// ---- buttons, drop-downs and value boxes act on the viewer ------------------------------------------

TEST(ViewToolbars, ButtonsRunTheirActionsOnTheAttachedViewer) {
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.place();
  // A known starting zoom is needed, since the check below asks merely for a larger value and so
  // does not depend on the size of a zoom step.
  f.view->SetZoom(100);
  TToolButton* zoomIn = vtbButton(f.bar, 1009);
  ASSERT_NE(zoomIn, nullptr);
  EXPECT_EQ(zoomIn->ImageIndex(), 27);
  zoomIn->Click();
  EXPECT_GT(f.view->Zoom(), 100);
}

// The image is 80 x 60 and the viewer 200 x 150, a ratio of 2.5 both ways, so fitting it can't
// land on 100 again. From 250 the first click returns to 100 and the second leaves it, and each
// click notifies with the box's own ID.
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

// The colour and font dialogs, answered in place; where they were asked to
// open is kept.
struct VtbColours {
  bool answer = true;
  TColor chosen = 0x123456;
  std::string font = "Vtb Chosen";
  int32_t asked = 0;
  int32_t fontsAsked = 0;
  // Starts at a point neither prompt stores for an unplaced dialog. After a call without a place
  // it is (0, 0), so "not asked" and "asked without a position" can be told apart.
  TPoint at{-1, -1};
};
// The prompt functions below are free functions without an object, so they find the current
// answers through this pointer. It is null unless a VtbColourHook is alive, and the prompts must
// not run then, because they use it unchecked.
VtbColours*& vtbColours() {
  static VtbColours* current = nullptr;
  return current;
}
bool vtbPromptForColor(int32_t& Color, std::array<int32_t, 16>&, bool Place, int32_t X, int32_t Y) {
  // Counted before the answer is looked at, so cancelled prompts are included. On a cancel the
  // function returns with Color untouched.
  ++vtbColours()->asked;
  vtbColours()->at = Place ? TPoint{X, Y} : TPoint{0, 0};
  if (!vtbColours()->answer) return false;
  Color = vtbColours()->chosen;
  return true;
}
bool vtbPromptForFont(TFont& Font, bool Place, int32_t X, int32_t Y) {
  ++vtbColours()->fontsAsked;
  vtbColours()->at = Place ? TPoint{X, Y} : TPoint{0, 0};
  if (!vtbColours()->answer) return false;
  // The name is the one attribute that changes; size, colour and style stay as the caller passed
  // them in.
  Font.SetName(vtbColours()->font);
  return true;
}
// Replaces two hooks and keeps the rest of the installed set. Declare it before the form, so that
// it is destroyed after it and the form's whole life runs with the replaced prompts.
struct VtbColourHook {
  VtbColourHook() : saved(widgetHalfHooks()) {
    WidgetHalfHooks hooks = saved;
    hooks.PromptForColor = vtbPromptForColor;
    hooks.PromptForFont = vtbPromptForFont;
    installWidgetHalfHooks(hooks);
    vtbColours() = &colours;
  }
  ~VtbColourHook() {
    // The saved hooks go back before the pointer is cleared; in the other order the replaced
    // prompts would still be installed with nothing to point at.
    installWidgetHalfHooks(saved);
    vtbColours() = nullptr;
  }
  WidgetHalfHooks saved;
  VtbColours colours;
};

// The screen point just below Control's left edge.
TPoint vtbBelow(TControl* Control) {
  // For a control with its client origin at (100, 50) and a height of 22 this gives (100, 72).
  const TPoint origin = Control->ClientOrigin();
  return TPoint{origin.X, origin.Y + Control->Height()};
}

TEST(ViewToolbars, ColourBoxesSetTheChosenColourAndNotifyAlsoAfterACancel) {
  VtbColourHook hook;
  VtbForm f;
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  TVXLayer* layer = f.view->GetLayer(shape);
  for (int32_t i = 0; i < f.view->LayersCount(); ++i) f.view->GetLayer(i)->SetSelected(i == shape);
  f.view->SetLayersCurrent(shape);
  // The layer starts with a border width of 0, so the width of 1 found later must have come from
  // the colour box.
  f.view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderWidth", "0", false, "");
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageEditTools, ivbLayersStyle});
  f.place();

  // One choice in this box goes to three places at once: the brush, the fill tool and the chroma
  // key.
  f.bar->ControlByID(1034)->Click();
  EXPECT_EQ(f.view->BrushTool()->BrushColor(), hook.colours.chosen);
  EXPECT_EQ(f.view->FillTool()->ColorFillValue(), hook.colours.chosen);
  EXPECT_EQ(f.view->ChromaKeyOptions()->KeyColor(), hook.colours.chosen);

  // A border colour for a layer without a border also gives it width 1.
  hook.colours.chosen = 0x00FF00;
  f.bar->ControlByID(2013)->Click();
  EXPECT_EQ(layer->BorderColor(), TColor(0x00FF00));
  EXPECT_EQ(layer->BorderWidth(), 1);

  // From here on the dialog is cancelled. The fill colour has to stay, yet the prompt is still
  // counted and 2017 still appears among the notifications.
  hook.colours.answer = false;
  const TColor fill = layer->FillColor();
  f.bar->ControlByID(2017)->Click();
  EXPECT_EQ(layer->FillColor(), fill);
  EXPECT_EQ(hook.colours.asked, 3);
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1034, 2013, 2017}));
}

// Clicking the button part acts straight away, and the menu is a separate path. The popup hook
// stands in for showing the menus, so their contents can be read without a window opening and
// waiting for input.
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
  // Two clicks on the same button open its menu twice. Equal texts, together with the count of 4
  // below, show that the second opening did not append the items again.
  vtbButton(f.bar, 2048)->Click();
  vtbButton(f.bar, 2048)->Click();
  vtbButton(f.bar, 1016)->CheckMenuDropdown();
  // The hook is static and refers to a local list, so it has to be removed before this function
  // returns. It is also out of the way before an item is clicked.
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
  // No toolbar button is involved here: the entries go directly under a menu item. 1031 gives
  // eight of them with the line at index 5, and none carries an image.
  VXFillButtonSubMenu(nullptr, &parent, 1031);
  ASSERT_EQ(parent.Count(), 8);
  EXPECT_TRUE(parent.Items(5)->IsLine());
  for (int32_t i = 0; i < parent.Count(); ++i) EXPECT_EQ(parent.Items(i)->ImageIndex(), -1) << i;
  TMenuItem none(nullptr);
  // An ID without a submenu must leave the item empty.
  VXFillButtonSubMenu(nullptr, &none, 4242);
  EXPECT_EQ(none.Count(), 0);
  // There is nothing to compare after this call; the test passes if a null parent item is accepted
  // and the call returns.
  VXFillButtonSubMenu(nullptr, nullptr, 1016);
}

// Makes layer Index the only selected and the current one.
void vtbSelectOnly(TVarnexaView* View, int32_t Index) {
  // Both states are set because they are separate: the loop decides what is selected, and the call
  // after it decides which layer is current. The background layer is deselected along the way.
  for (int32_t i = 0; i < View->LayersCount(); ++i) View->GetLayer(i)->SetSelected(i == Index);
  View->SetLayersCurrent(Index);
}

// The texts are asked for right after each change, with no refresh in between, so they have to be
// worked out from the viewer at that moment.
TEST(ViewToolbars, ValueBoxesShowTheViewersValues) {
  VtbForm f;
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  TVXLayer* layer = f.view->GetLayer(shape);
  vtbSelectOnly(f.view, shape);
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbImageEditTools, ivbLayersStyle});
  f.place();
  const auto brush = [&](int32_t Width, int32_t Height) {
    f.view->BrushTool()->SetBrushWidth(Width);
    f.view->BrushTool()->SetBrushHeight(Height);
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    int32_t id;
    const char* text;
  };
  // The rows run in order on one form and build on each other; the last one sets the width to 3
  // again because the row before left it at 0. A brush of 20 x 30, sum 50, shows both sides, while
  // 150 x 60 shows its width alone.
  const Case cases[] = {
      {"zoom 100", [&] { f.view->SetZoom(100); }, 1008, "100%"},
      {"zoom 250.4", [&] { f.view->SetZoom(250.4); }, 1008, "250%"},
      {"square brush", [&] { brush(25, 25); }, 1039, "25"},
      {"brush 20 x 30", [&] { brush(20, 30); }, 1039, "20/30"},
      {"brush 150 x 60, sum 210", [&] { brush(150, 60); }, 1039, "150"},
      {"a border 3 wide", [&] { layer->SetBorderColor(clBlack), layer->SetBorderWidth(3); }, 2014, "3"},
      {"no border width", [&] { layer->SetBorderWidth(0); }, 2014, "-"},
      {"no border colour", [&] { layer->SetBorderWidth(3), layer->SetBorderColor(clNone); }, 2014, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(vtbValueBoxTexts(f.bar, c.id).Text, c.text);
  }
  // The font box: the current layer's font name and absolute size.
  const int32_t text = f.view->LayersAddEx(vxlkText, 5, 5, 40, 12, nullptr, false, false, false, false);
  vtbSelectOnly(f.view, text);
  f.view->GetLayer(text)->GetFont()->SetName("Some Sans");
  f.view->GetLayer(text)->GetFont()->SetSize(-14);
  const VtbBoxTexts font = vtbValueBoxTexts(f.bar, 2026);
  EXPECT_EQ(font.Text, "Some Sans");
  EXPECT_EQ(font.Right, "14");

  // Without a viewer the empty forms.
  std::unique_ptr<TForm> bare(new TForm(nullptr));
  auto* lone = new TVarnexaViewToolbar(bare.get());
  lone->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbImageEditTools, ivbLayersStyle, ivbLayersFont});
  // Without a viewer the font group would add no controls, as it follows the kind of the layer.
  // Turning auto-hiding off makes it build, so its empty texts can be asked for.
  lone->SetAutoHideButtons(false);
  lone->SetParent(bare.get());
  for (const auto& [id, shown] : std::vector<std::pair<int32_t, std::string>>{{1008, "---"}, {1039, ""}, {2014, "-"}}) {
    EXPECT_EQ(vtbValueBoxTexts(lone, id).Text, shown) << id;
  }
  EXPECT_EQ(vtbValueBoxTexts(lone, 2026).Text, "");
  EXPECT_EQ(vtbValueBoxTexts(lone, 2026).Right, "");
}

TEST(ViewToolbars, ALongFontNameIsCutToWholeCharactersAndThreeDots) {
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  const std::string name = "A Remarkably Long Font Family Name";
  // Comes to 84. The check after it makes sure the sample name really is wider than that;
  // otherwise nothing would be cut and the loop would prove nothing.
  const int32_t room = 126 - 30 - 4 - 8;
  ASSERT_GT(canvas->TextWidth(name), room);
  // The second name is full of letters that take two bytes in UTF-8, so a cut made by bytes would
  // sooner or later split one.
  for (const std::string& text : {name, std::string("Fämïlÿ Näme Wïth Äccents Everywhere")}) {
    const std::string shown = vtbFitText(canvas, text, room);
    // An assertion and not an expectation, because the substr calls below subtract 3 from the size
    // and would wrap around on a shorter text.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LE(canvas->TextWidth(shown), room);
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << shown;
    // Never half a character.
    EXPECT_TRUE(kept.empty() || (uint8_t(kept.back()) & 0xC0) != 0xC0) << shown;
    // The check before looks at the last byte kept, this one at the first byte dropped. "ä" is C3
    // A4: cutting between the two would leave C3, a lead byte, at the end, and A4, a continuation
    // byte, as the next one, so both checks would fail.
    EXPECT_TRUE(kept.size() == text.size() || (uint8_t(text[kept.size()]) & 0xC0) != 0x80) << shown;
  }
  EXPECT_EQ(vtbFitText(canvas, "Sans", room), "Sans");
  // With no room at all the dots are still returned whole, so in this one case the result is wider
  // than the room.
  EXPECT_EQ(vtbFitText(canvas, "Sans", 0), "...");
}

TEST(ViewToolbars, BrushBoxOpensTheBrushDialogAndNotifiesOnlyWhenConfirmed) {
  static bool answer = false;
  static std::vector<bool> applyAll;
  BrushDialogHooks hooks;
  // The lambda captures nothing and reaches the answer and the record through the static variables
  // above. The record outlives a run of the test, which is why it is cleared before use.
  hooks.ShowProperties = [](TVarnexaView*, bool ApplyAll) {
    applyAll.push_back(ApplyAll);
    return answer;
  };
  installBrushDialogHooks(hooks);
  // The guard removes the hooks on every way out, including the early return of a failed
  // assertion. It stands before the form, so the form goes first.
  struct Uninstall {
    ~Uninstall() { installBrushDialogHooks(BrushDialogHooks{}); }
  } uninstall;
  applyAll.clear();
  VtbForm f;
  f.bar->SetButtons(TVarnexaViewButtons{ivbImageEditTools});
  f.place();
  TControl* box = f.bar->ControlByID(1039);
  ASSERT_NE(box, nullptr);
  box->Click();
  // The first click counts as cancelled and reports nothing. The confirmed one reports 1040 and
  // not the box's own 1039, so a handler waiting for the brush box has to look for that ID.
  EXPECT_TRUE(f.notified.empty());
  answer = true;
  box->Click();
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1040}));
  EXPECT_EQ(applyAll, (std::vector<bool>{true, true}));
  // Without the dialog installed the viewer answers as if cancelled.
  installBrushDialogHooks(BrushDialogHooks{});
  EXPECT_FALSE(f.view->BrushShowPropertiesDialog(true));
}

// The page can be read only while the dialog is open, and the click does not return until it
// closes. The test therefore hangs itself into the dialog's show event, notes the page there and
// arranges for the dialog to be cancelled.
TEST(ViewToolbars, BorderWidthBoxOpensTheLayerDialogOnItsStylePage) {
  LayerDialogHooks hooks;
  hooks.ShowProperties = [](TVarnexaView* View, int32_t LayerIdx) {
    return TVXLayerPropertiesDlg::ShowProperties(View, LayerIdx);
  };
  installLayerDialogHooks(hooks);
  struct Uninstall {
    ~Uninstall() { installLayerDialogHooks(LayerDialogHooks{}); }
  } uninstall;
  VtbForm f;
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  vtbSelectOnly(f.view, shape);
  f.bar->SetButtons(TVarnexaViewButtons{ivbLayersStyle});
  f.place();
  TTabSheet* shownPage = nullptr;
  TTabSheet* stylePage = nullptr;
  int32_t shown = 0;
  f.view->OnShowDialog = [&](TObject*, TVXDlgType Type, TForm* Form) {
    EXPECT_EQ(Type, vxfLayerProperties);
    auto* dialog = dynamic_cast<TVXLayerPropertiesDlg*>(Form);
    ASSERT_NE(dialog, nullptr);
    ++shown;
    // The dialog's own handler is kept and called first, so the page is read after the dialog has
    // done its own set-up. It is captured by value, since this local variable is gone by the time
    // the event fires.
    TNotifyEvent own = dialog->OnShow;
    dialog->OnShow = [&, dialog, own](TObject* Sender) {
      own(Sender);
      shownPage = dialog->VXLayerProps->Frame()->pgcLayers->ActivePage();
      stylePage = dialog->VXLayerProps->Frame()->tabStyle;
      // Posted for the next round of events instead of being set here, so that showing can finish
      // and the modal loop is running when the result arrives.
      QTimer::singleShot(0, [dialog] { dialog->SetModalResult(mrCancel); });
    };
  };
  // Whatever page the last dialog was left on.
  TVXLayerPropertiesDlg::SetStartPage(0);
  f.bar->ControlByID(2014)->Click();
  ASSERT_EQ(shown, 1);
  ASSERT_NE(stylePage, nullptr);
  EXPECT_EQ(shownPage, stylePage);
  // The dialog was cancelled and the box still notifies, unlike the brush box, which stays silent
  // after a cancel.
  EXPECT_EQ(f.notified, (std::vector<int32_t>{2014}));
}

TEST(ViewToolbars, FontBoxesPromptBelowTheBoxForTheLayerOrItsOpenRichEditor) {
  VtbColourHook hook;
  RichTextEditorHooks richHooks;
  // Makes the viewer's text editor one of the pack's class; without it the cast to TVXRichEdit
  // further down could not succeed.
  richHooks.Create = [](TComponent* Owner) -> TCustomRichEdit* { return new TVXRichEdit(Owner); };
  installRichTextEditorHooks(richHooks);
  struct Uninstall {
    ~Uninstall() { installRichTextEditorHooks(RichTextEditorHooks{}); }
  } uninstall;
  struct Case {
    int32_t id;
    bool editorOpen;
  };
  // Two boxes, font and colour, each with and without an open editor. The font and colour of the
  // layer are set to known values first, so a change in the wrong place shows.
  for (const Case c : {Case{2026, false}, Case{2028, false}, Case{2026, true}, Case{2028, true}}) {
    SCOPED_TRACE(std::to_string(c.id) + (c.editorOpen ? " in the editor" : " on the layer"));
    VtbForm f;
    const int32_t index = f.view->LayersAddEx(vxlkText, 5, 5, 60, 20, nullptr, false, false, false, false);
    auto* text = dynamic_cast<TVXTextLayer*>(f.view->GetLayer(index));
    ASSERT_NE(text, nullptr);
    if (c.editorOpen) {
      text->SetRichText("{\\rtf1\\ansi Plain words}");
      text->SetEnableFormatting(true);
    }
    text->GetFont()->SetName("Layer Sans");
    text->GetFont()->SetColor(clBlack);
    vtbSelectOnly(f.view, index);
    f.bar->SetButtons(TVarnexaViewButtons{ivbLayersFont});
    f.place();
    TVXRichEdit* editor = nullptr;
    if (c.editorOpen) {
      f.view->LayersActivateTextEditor(index);
      editor = dynamic_cast<TVXRichEdit*>(f.view->LayersTextEditor());
      ASSERT_NE(editor, nullptr);
      // The attributes are read from the selection afterwards, so there has to be one for the
      // chosen font or colour to go to.
      editor->SelectAll();
    }
    // Clears the counts and the position left by the case before, so that exactly one prompt can
    // be expected from the click.
    hook.colours = VtbColours{};
    hook.colours.chosen = 0x2040C0;
    TControl* box = f.bar->ControlByID(c.id);
    ASSERT_NE(box, nullptr);
    box->Click();
    EXPECT_EQ(c.id == 2026 ? hook.colours.fontsAsked : hook.colours.asked, 1);
    if (c.editorOpen) {
      EXPECT_EQ(hook.colours.at, vtbBelow(box));
      if (c.id == 2026)
        EXPECT_EQ(editor->SelAttributes()->Name(), "Vtb Chosen");
      else
        EXPECT_EQ(editor->SelAttributes()->Color(), TColor(0x2040C0));
      // The layer's own font stays.
      EXPECT_EQ(text->GetFont()->Name(), "Layer Sans");
      EXPECT_EQ(text->GetFont()->Color(), clBlack);
    } else if (c.id == 2026) {
      EXPECT_EQ(text->GetFont()->Name(), "Vtb Chosen");
    } else {
      EXPECT_EQ(text->GetFont()->Color(), TColor(0x2040C0));
    }
    EXPECT_EQ(f.notified, (std::vector<int32_t>{c.id}));
  }
}

// Each of the three buttons does something of its own when its main part is clicked, without its
// menu: 1019 sets the layer mouse modes, 1031 opens the previews and 2003 asks for a file. The
// dialogs are replaced by hooks that record the request.
TEST(ViewToolbars, DropDownButtonPartsActOnTheViewerBeforeTheirMenus) {
  struct Calls {
    std::vector<TPreviewEffects> previews;
    std::string file;
    int32_t openDialogs = 0;
  };
  // The hooks capture nothing, so they find the record through this pointer. The guard below is
  // declared after the record and so clears the pointer while the record still exists.
  static Calls* calls = nullptr;
  Calls record;
  calls = &record;
  ProcDialogHooks procHooks;
  procHooks.RunPreviewsForm = [](TVarnexaProc*, ProcPreviewsRequest& Request) {
    calls->previews.push_back(Request.Effects);
    EXPECT_TRUE(Request.IsResizeable);
    EXPECT_EQ(Request.FormWidth, -1);
    EXPECT_EQ(Request.FormLeft, -1);
    // Refusing the previews leaves the image alone, yet 1031 is still among the notifications at
    // the end.
    return false;
  };
  installProcDialogHooks(procHooks);
  IoDialogHooks ioHooks;
  ioHooks.RunFileDialog = [](TVarnexaIO*, const IoFileDialogRequest& Request, std::string& FileName, int32_t&) {
    ++calls->openDialogs;
    EXPECT_FALSE(Request.Save);
    FileName = calls->file;
    // An empty name doubles as the cancelled dialog, so the test switches between the two answers
    // by clearing the file name.
    return !FileName.empty();
  };
  installIoDialogHooks(ioHooks);
  struct Uninstall {
    ~Uninstall() {
      installProcDialogHooks(ProcDialogHooks{});
      installIoDialogHooks(IoDialogHooks{});
      calls = nullptr;
    }
  } uninstall;
  testing::TempFolder folder("vxtoolbars");
  VtbForm f;
  record.file = folder.path("layer.png");
  // The viewer's own image serves as the file to open, so the test needs no picture kept beside
  // it. The size check after it keeps a failed save from looking like a failed layer.
  f.view->IO()->SaveToFile(record.file);
  ASSERT_FALSE(testing::readFile(record.file).empty());
  f.bar->SetButtons(TVarnexaViewButtons{ivbMouseLayerEditing, ivbImageEditColors, ivbLayersEdit});
  f.place();

  vtbButton(f.bar, 1019)->Click();
  EXPECT_EQ(f.view->MouseInteractLayers(),
            (TVXMouseInteractLayers{mlMoveLayers, mlResizeLayers, mlRotateLayers, mlCreateImageLayers}));
  vtbButton(f.bar, 1031)->Click();
  ASSERT_EQ(record.previews.size(), 1u);
  // The button's main part asks for the whole group of colour effects in one dialog, so an effect
  // added to or taken from that group has to be changed here too.
  EXPECT_EQ(record.previews[0], (TPreviewEffects{peContrast, peHSV, peHSL, peRGB, peEqualize, peFFT, peGamma,
                                                 peAutoEnhance, peColorCurve, peLevels}));
  const int32_t layers = f.view->LayersCount();
  vtbButton(f.bar, 2003)->Click();
  EXPECT_EQ(f.view->LayersCount(), layers + 1);
  // A cancelled open dialog adds nothing.
  record.file.clear();
  vtbButton(f.bar, 2003)->Click();
  EXPECT_EQ(f.view->LayersCount(), layers + 1);
  EXPECT_EQ(record.openDialogs, 2);
  EXPECT_EQ(f.notified, (std::vector<int32_t>{1019, 1031, 2003, 2003}));
}

TEST(ViewToolbars, ShapeBoxSetsTheShapeAndGivesTheViewerTheFocusWhenItCloses) {
  VtbForm f;
  const int32_t index = f.view->LayersAddEx(vxlkShape, 20, 20, 12, 12, nullptr, false, false, false, false);
  auto* shape = dynamic_cast<TVXShapeLayer*>(f.view->GetLayer(index));
  vtbSelectOnly(f.view, index);
  f.bar->SetButtons(TVarnexaViewButtons{ivbLayersProps});
  f.place();
  auto* box = dynamic_cast<TComboBox*>(f.bar->ControlByID(2035));
  ASSERT_NE(box, nullptr);
  auto* widget = static_cast<QComboBox*>(detail::controlWidget(box));
  ASSERT_NE(widget, nullptr);
  // Picks an index that differs from the current shape, 7 or else 8, so that the check can't pass
  // without a change.
  const int32_t other = int32_t(shape->Shape()) == 7 ? 8 : 7;
  widget->setCurrentIndex(other);
  // Qt sends activated when the user makes a choice, not when the index is set from code, so the
  // test sends it by hand.
  emit widget->activated(other);
  EXPECT_EQ(int32_t(shape->Shape()), other);

  // The list closing, with or without a choice, hands the focus back.
  QApplication::setActiveWindow(static_cast<QWidget*>(detail::controlWidget(f.form)));
  box->SetFocus();
  // The box must really have the focus before the list opens; otherwise the viewer having it at
  // the end would not show that it was handed over.
  ASSERT_TRUE(processEventsUntil([&] { return box->Focused(); }, 2000));
  widget->showPopup();
  processEventsUntil([&] { return widget->view()->isVisible(); }, 2000);
  // Closes the list without a choice, the case in which no activated signal could carry the focus
  // back.
  widget->hidePopup();
  EXPECT_TRUE(processEventsUntil([&] { return f.view->Focused(); }, 2000));
}

// ---- the rich-text toolbar -----------------------------------------------------------------------

// A shown form with the pack's rich-text editor holding a few words, and a
// rich-text toolbar that finds it.
struct VtbRichForm {
  VtbRichForm() {
    Application()->Initialize();
    form = new TForm(Application());
    form->SetBounds(0, 0, 900, 300);
    edit = new TVXRichEdit(form);
    edit->SetParent(form);
    edit->SetBounds(0, 60, 300, 150);
    edit->SetText("Some words");
    // The editor is not attached and the toolbar has no parent yet. Setting the parent later makes
    // the toolbar look for an editor on the form and build for it.
    bar = new TVXRichEditToolbar(form);
    bar->SetWidth(1200);
    form->Show();
  }
  ~VtbRichForm() { delete form; }
  TForm* form = nullptr;
  TVXRichEdit* edit = nullptr;
  TVXRichEditToolbar* bar = nullptr;
};

// In the narrow form the four alignment buttons 6013 6015 6014 6016 give way to the one drop-down
// 6012, which steps through the alignments when clicked.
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
  // Starting from left, four clicks give right, centre, justified and left again, so the fourth
  // shows that the cycle closes.
  std::vector<TVXParaAlignment> seen;
  for (int i = 0; i < 4; ++i) {
    align->Click();
    seen.push_back(f.edit->Paragraph()->Alignment());
  }
  EXPECT_EQ(seen, (std::vector<TVXParaAlignment>{paRightJustify, paCenter, paJustify, paLeftJustify}));
  // The alignment is changed behind the toolbar's back, so the button's image follows after a
  // refresh.
  f.edit->Paragraph()->SetAlignment(paCenter);
  f.bar->RefreshButtons(false);
  EXPECT_EQ(align->ImageIndex(), 7);

  // The alignment menu is made afresh at each popup, the current one checked.
  TPopupMenu::SetPopupHook([](TPopupMenu*, int32_t, int32_t) {});
  // Opened twice on purpose: four entries afterwards mean that the second opening replaced the
  // first set. The checked entry at index 2 is the centre alignment set above, and index 1 is
  // right.
  align->CheckMenuDropdown();
  align->CheckMenuDropdown();
  TPopupMenu::SetPopupHook(nullptr);
  TPopupMenu* menu = f.bar->DropDownMenu(6012);
  ASSERT_EQ(menu->Items()->Count(), 4);
  EXPECT_TRUE(menu->Items()->Items(2)->Checked());
  menu->Items()->Items(1)->Click();
  EXPECT_EQ(f.edit->Paragraph()->Alignment(), paRightJustify);

  // Bold through its button.
  f.edit->SelectAll();
  vtbButton(f.bar, 6009)->Click();
  EXPECT_TRUE(f.edit->SelAttributes()->Bold());
}

// Unlike the viewer toolbar, which still builds some groups with nothing attached, this one stays
// empty until there is an editor.
TEST(ViewToolbars, RichEditToolbarWithoutAnEditorBuildsNothing) {
  Application()->Initialize();
  std::unique_ptr<TForm> form(new TForm(nullptr));
  auto* bar = new TVXRichEditToolbar(form.get());
  bar->SetParent(form.get());
  EXPECT_EQ(bar->ControlCount(), 0);
}

// Null stands for a missing button as well as for one without a suitable action, so callers assert
// on it or use it just for IDs known to have one.
TCustomAction* vtbAction(TCustomVarnexaToolbar* Bar, int32_t ID) {
  TToolButton* button = vtbButton(Bar, ID);
  return button != nullptr ? dynamic_cast<TCustomAction*>(button->Action()) : nullptr;
}

TEST(ViewToolbars, RichEditButtonsTakeTheirStateFromTheEditorsActions) {
  const TVXRichEditButtons all{irbRichEditNew,       irbRichEditOpen,      irbRichEditSave,      irbRichEditPrint,
                               irbRichEditFont,      irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets,
                               irbRichEditSelect,    irbRichEditClipboard, irbRichEditOther,     irbRichEditUndo};
  {
    VtbRichForm f;
    f.bar->SetButtons(all);
    f.bar->SetParent(f.form);
    EXPECT_EQ(vtbLayout(f.bar),
              "6000 6001 6002 6003 6004 6005 6006 6007 6008 | 6009 6010 6011 | 6013 6015 6014 6016 | 6017 6018 | "
              "6019 | 6020 6021 6022 6023 6024 | 6025 6026");
    EXPECT_NE(dynamic_cast<TVXRichEditPromptToOpen*>(vtbAction(f.bar, 6001)), nullptr);
    EXPECT_EQ(dynamic_cast<TBaseVXRichEditAction*>(vtbAction(f.bar, 6009))->RichEdit(), f.edit);
    // Sets up one known state for each kind of button: bold on the first four characters,
    // justified, numbered and modified. The table below expects exactly 6009, 6016 and 6018 to be
    // checked.
    f.edit->SetSelection(0, 4, false);
    f.edit->SelAttributes()->SetBold(true);
    f.edit->Paragraph()->SetAlignment(paJustify);
    f.edit->Paragraph()->SetNumbering(nbArabicNumbers);
    f.edit->SetModified(true);
    // Action states are brought up to date in an idle update. Calling it here makes the result
    // available at once, without depending on the event loop.
    UpdateActions();
    struct Case {
      int32_t id;
      bool enabled, checked;
    };
    const Case cases[] = {
        {6001, true, false},  {6002, true, false},  {6003, true, false},  {6005, true, false},
        {6009, true, true},   {6010, true, false},  {6016, true, true},   {6013, true, false},
        {6017, true, false},  {6018, true, true},   {6021, true, false},  {6026, false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      TCustomAction* action = vtbAction(f.bar, c.id);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->Enabled(), c.enabled);
      // The button is compared as well as its action, since a correct action is of no use if its
      // button does not follow it.
      EXPECT_EQ(vtbButton(f.bar, c.id)->Enabled(), c.enabled);
      EXPECT_EQ(action->Checked(), c.checked);
    }
    // Save waits for a change; the justify button acts.
    f.edit->Paragraph()->SetAlignment(paLeftJustify);
    f.edit->SetModified(false);
    UpdateActions();
    EXPECT_FALSE(vtbAction(f.bar, 6002)->Enabled());
    vtbButton(f.bar, 6016)->Click();
    EXPECT_EQ(f.edit->Paragraph()->Alignment(), paJustify);
  }
  {
    // On the platform's rich edit the pack editor's own commands stay off.
    VtbRichForm f;
    auto* plain = new TRichEdit(f.form);
    plain->SetParent(f.form);
    plain->SetBounds(400, 60, 200, 100);
    f.bar->SetButtons(all);
    // The form also holds the pack's editor, so the plain one is attached by hand before the
    // parent is set, instead of leaving the choice to the search.
    f.bar->SetAttachedRichEdit(plain);
    f.bar->SetParent(f.form);
    UpdateActions();
    for (int32_t id : {6001, 6002, 6003, 6005, 6016, 6018, 6026}) EXPECT_FALSE(vtbAction(f.bar, id)->Enabled()) << id;
    for (int32_t id : {6000, 6009, 6013, 6017}) EXPECT_TRUE(vtbAction(f.bar, id)->Enabled()) << id;
    // Neither the alignment drop-down nor its menu touches it.
    f.bar->SetWideToolbar(false);
    // Centre is a telling start: had the drop-down acted, the alignment would have stepped on to
    // justified.
    plain->Paragraph()->SetAlignmentEx(paCenter);
    vtbButton(f.bar, 6012)->Click();
    EXPECT_EQ(plain->Paragraph()->AlignmentEx(), paCenter);
  }
}

TEST(ViewToolbars, RichEditFontBoxesPromptBelowTheBoxAndOnlyThePackEditorAsksForARefresh) {
  VtbColourHook hook;
  VtbRichForm f;
  f.bar->SetParent(f.form);
  f.edit->SelectAll();
  struct Case {
    int32_t id;
    const char* what;
  };
  for (const Case& c : {Case{6006, "font"}, Case{6008, "colour"}}) {
    SCOPED_TRACE(c.what);
    hook.colours = VtbColours{};
    TControl* box = f.bar->ControlByID(c.id);
    ASSERT_NE(box, nullptr);
    box->Click();
    EXPECT_EQ(hook.colours.at, vtbBelow(box));
  }
  // Checked after both clicks, so this also shows that choosing a colour did not undo the font
  // chosen before it.
  EXPECT_EQ(f.edit->SelAttributes()->Name(), "Vtb Chosen");
  EXPECT_EQ(f.edit->SelAttributes()->Color(), TColor(0x123456));
  EXPECT_EQ(vtbValueBoxTexts(f.bar, 6006).Text, "Vtb Chosen");

  // Attaching the pack's editor schedules a rebuild, the platform's does not.
  int32_t asked = 0;
  // Each build asks this handler about its buttons, so the count reveals a rebuild without looking
  // at the controls. It is installed after the first build, which therefore isn't counted.
  f.bar->OnAddButton = [&](TObject*, int32_t, int32_t, bool&) { ++asked; };
  auto* plain = new TRichEdit(f.form);
  plain->SetParent(f.form);
  f.bar->SetAttachedRichEdit(plain);
  // Long enough for the refresh timer to be due; the rounds after it would
  // run it.
  processEventsUntil([] { return false; }, 450);
  processPending();
  EXPECT_EQ(asked, 0);
  f.bar->SetAttachedRichEdit(f.edit);
  // This wait ends as soon as a rebuild has asked, so the generous limit costs time only on
  // failure. The one above has to run its full length, because it shows that nothing happens.
  processEventsUntil([&] { return asked > 0; }, 10000);
  EXPECT_GT(asked, 0);
}

// ---- pictures ------------------------------------------------------------------------------------

void vtbSaveGrab(TWinControl* Control, const std::string& Name) {
  // The buttons show their actions' state after an idle update.
  UpdateActions();
  processPending();
  // The grab is taken from the Qt widget behind the control, so it shows what is really painted.
  auto* widget = static_cast<QWidget*>(detail::controlWidget(Control));
  ASSERT_NE(widget, nullptr);
  const QImage shot = widget->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QString::fromStdString(testing::grabFolder("tb-grabs") + "/" + Name + ".png")));
}

// The pictures are for people to look at: the test checks that each could be taken and written,
// not what it shows. Every block has its own scope, so one form is gone before the next appears.
TEST(ViewToolbars, Pictures) {
  {
    VtbForm f;
    f.bar->SetButtonMode(vxvEditing);
    f.place();
    // The toolbar starts 1800 wide. Cutting it to the right edge of its last control, plus a
    // margin of 4, keeps empty space out of the picture.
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
    // The shape layer is made current but isn't explicitly selected. With auto-hiding off, the
    // shape box and the font box are built whatever kind the groups would follow.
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
    // Scaled after the toolbar is in place, so the picture shows a toolbar that was rebuilt at the
    // new size. The width is measured afterwards, because the controls have grown.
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
