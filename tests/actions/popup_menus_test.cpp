// The ready-made popup menus: which items each button set gives in each
// state, where the separators fall, the settings' veto, the images, the
// sub-menus, and that the items run their actions on the served control.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/button_images.h"
#include "uikit/popup_menus.h"
#include "uikit/rich_edit_actions.h"
#include "uikit/uikit_module.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsFolder.h"
#include "uikit/vxxActionsLayers.h"
#include "uikit/vxxActionsMulti.h"
#include "uikit/vx_rich_edit.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// The menu's items as their ButtonIDs, 0 for a separator.
std::vector<int32_t> pmtIDs(TMenuItem* Items) {
  // Writing a separator as 0 lets one vector comparison check the items, their order and the
  // separators together. Only the top level is read, so a sub-menu shows up as the single ID of
  // its parent item and its contents are checked apart.
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < Items->Count(); ++i) ids.push_back(Items->Items(i)->IsLine() ? 0 : int32_t(Items->Items(i)->Tag()));
  return ids;
}

// No separator first, none after another.
void pmtExpectSeparatorsSound(TMenuItem* Items) {
  // A separator at the end passes on purpose: several groups close with one even when nothing
  // follows, so expected lists such as {2025, 0} end in 0.
  for (int32_t i = 0; i < Items->Count(); ++i) {
    if (!Items->Items(i)->IsLine()) continue;
    EXPECT_GT(i, 0) << "a separator comes first";
    // EXPECT_GT does not stop the function, so this guard keeps Items(i - 1) from being read at -1
    // when a separator does come first.
    if (i > 0) {
      EXPECT_FALSE(Items->Items(i - 1)->IsLine()) << "two separators at " << i;
    }
  }
}

// Finds a top-level item by its Tag and returns null when it is absent. Callers that use the
// result directly rely on a check of the ID list or on an ASSERT before it. Separators are skipped
// before the Tag is compared, so a separator is not returned as a match.
TMenuItem* pmtItem(TPopupMenu& Menu, int32_t ButtonID) {
  for (int32_t i = 0; i < Menu.Items()->Count(); ++i)
    if (!Menu.Items()->Items(i)->IsLine() && Menu.Items()->Items(i)->Tag() == ButtonID) return Menu.Items()->Items(i);
  return nullptr;
}

// The settings' veto, reset after each test.
struct PmtVeto {
  // The handler sits on the global settings and captures locals of the test by reference. Clearing
  // it in a destructor also covers a test that an ASSERT leaves early, so no later fill calls into
  // a finished test.
  ~PmtVeto() { VXGetGlobalSettings()->OnAddPopupMenuItem = nullptr; }
};

// Gives a 200 by 160 form whose view holds a 120 by 90 test pattern. The pattern is written
// straight into the view's own bitmap, so Update has to follow it.
struct PmtView : ViewOnForm {
  PmtView() : ViewOnForm(200, 160) {
    testing::fillPattern(view->OwnBitmap(), 120, 90);
    view->Update();
  }
  // A new layer of Kind, current and selected alone.
  void selectLayer(TVXLayerKind Kind) {
    // The selection goes by the index LayersAdd returns, so the helper works whatever number of
    // layers the view already has. Calling it twice adds two layers.
    int32_t idx = view->LayersAdd(Kind, 10, 10, 40, 30);
    view->LayersSelectEx(idx, false);
  }
};

// Checks the fill function as a table: a button set plus the kind of the selected layer must give
// an exact row of IDs. A change to a default set in the settings shows up here as a changed row.
TEST(ViewPopupMenu, EachDefaultSetGivesItsItems) {
  TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
  // layerKind is a plain int so that -1 can stand for "add no layer"; it is cast back to
  // TVXLayerKind only when it is 0 or more. ids uses the form pmtIDs returns, including a 0 at the
  // end where the last group leaves a separator.
  struct Case {
    const char* name;
    TVarnexaViewButtons set;
    int layerKind;  // -1: no layer selected
    std::vector<int32_t> ids;
  };
  // The separator belongs to the group before it. In the viewing set 1007 closes with 0, then 1009
  // to 1011 close with 0 although the menu ends there, while 1044 and 1045 add none. A group that
  // yields no item adds no separator either, which is why the angle layer with the font buttons
  // gives an empty list.
  const std::vector<Case> cases{
      {"viewing", s->ImageViewingPopupMenu, -1, {1007, 0, 1009, 1010, 1011, 0}},
      {"editing",
       s->ImageEditingPopupMenu,
       -1,
       {1009, 1010, 1011, 0, 1012, 1013, 1014, 0, 1020, 1021, 1025, 0, 1044, 1045}},
      {"selection", s->ImageSelectionPopupMenu, -1, {1012, 1013, 1014, 0, 1025, 0}},
      {"layer editing",
       s->LayerEditingPopupMenu,
       -1,
       {1009, 1010, 1011, 0, 1012, 1013, 1014, 0, 2003, 2004, 2005, 0, 1044, 1045}},
      // Without a layer of its own the background image layer is the
      // first selected one.
      {"layer selection, background",
       s->LayerSelectionPopupMenu,
       -1,
       {2012, 2016, 0, 2040, 2047, 0, 2018, 2019, 0, 2024, 2022, 0}},
      {"layer selection, text",
       s->LayerSelectionPopupMenu,
       vxlkText,
       {2012, 2016, 0, 2036, 2047, 0, 2018, 2019, 0, 2023, 2024, 0}},
      {"layer selection, shape", s->LayerSelectionPopupMenu, vxlkShape, {2012, 2016, 0, 2047, 0, 2018, 2019, 0, 2024, 2022, 0}},
      {"layer selection, line",
       s->LayerSelectionPopupMenu,
       vxlkLine,
       {2012, 2016, 0, 2036, 2037, 2038, 2039, 2045, 2046, 2047, 0, 2018, 2019, 0, 2024, 0}},
      // The font item is for text and line layers; the toolbar also shows
      // its group for angle layers, the menu does not.
      {"font, text", TVarnexaViewButtons{ivbLayersFont, ivbLayersFontStyle}, vxlkText, {2025, 0, 2029, 2030, 2031, 0}},
      {"font, line", TVarnexaViewButtons{ivbLayersFont, ivbLayersFontStyle}, vxlkLine, {2025, 0}},
      {"font, angle", TVarnexaViewButtons{ivbLayersFont, ivbLayersFontStyle}, vxlkAngle, {}},
      {"angle props", TVarnexaViewButtons{ivbLayersProps}, vxlkAngle, {2042, 2043, 2044, 0}},
      {"mouse and tools",
       TVarnexaViewButtons{ivbMouseZoomAndScroll, ivbMouseSelect, ivbMouseMeasure, ivbMouseLayerEditing, ivbImageEditTools},
       -1,
       {1015, 1016, 1017, 1019, 1018, 0, 1035, 1036, 1037, 1042, 1038, 1041, 1043, 0}},
  };
  // A fresh view and menu for each case keep a layer selected in one row from changing the items
  // of the next. SCOPED_TRACE puts the row's name into a failure message, since the failing
  // statement is the same for the whole table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PmtView f;
    // The layer must be selected before the fill, because the fill function chooses the layer
    // items from the selection it finds at that moment.
    if (c.layerKind >= 0) f.selectLayer(TVXLayerKind(c.layerKind));
    TPopupMenu menu(nullptr);
    VXFillViewPopupMenu(&menu, f.view, c.set, 11000);
    EXPECT_EQ(pmtIDs(menu.Items()), c.ids);
    pmtExpectSeparatorsSound(menu.Items());
  }
}

// Follows single items from the menu to the view: caption and image, the action behind the item,
// and what a click does. The later half opens up the selection sub-menu and ends with a second
// fill of the same menu.
TEST(ViewPopupMenu, ItemsShowTheirActionsAndImagesAndRunOnTheView) {
  PmtView f;
  TPopupMenu menu(nullptr);
  VXFillViewPopupMenu(&menu, f.view, TVarnexaViewButtons{ivbImageZoom, ivbMouseZoomAndScroll, ivbMouseSelect}, 11001);
  TMenuItem* zoomIn = pmtItem(menu, 1009);
  ASSERT_NE(zoomIn, nullptr);
  EXPECT_EQ(zoomIn->Caption(), VXGetMsgWord(VXMsg_ZoomIn));
  // The expected index is written as a number less 2000, so 2027 stands for index 27. The same
  // subtraction is used for the other image checks in these tests.
  EXPECT_EQ(zoomIn->ImageIndex(), 2027 - 2000);
  // The actions belong to the view and work on it.
  auto* action = dynamic_cast<TVarnexaViewZoomIn*>(zoomIn->Action());
  ASSERT_NE(action, nullptr);
  // Owner and VarnexaView are separate facts: the owner decides how long the action lives, the
  // property decides which view it works on. Both must be this view, or a click could act
  // elsewhere.
  EXPECT_EQ(action->Owner(), f.view);
  EXPECT_EQ(action->VarnexaView(), f.view);
  // A mode toggle shows no image.
  TMenuItem* scroll = pmtItem(menu, 1015);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->ImageIndex(), -1);
  f.show();
  // A known start of 100 makes the later check meaningful: a zoom above 100 can only come from the
  // click.
  f.view->SetZoom(100);
  int32_t executed = 0;
  // The counter is installed before the click, so the check for 1 shows that one click runs the
  // action once and that the view reports it.
  f.view->OnActionExecute = [&](TObject*, TObject*, int32_t) { ++executed; };
  zoomIn->Click();
  EXPECT_GT(f.view->Zoom(), 100);
  EXPECT_EQ(executed, 1);
  // The selection sub-menu: a sub-menu item with its own image and caption,
  // holding the selection modes, a separator, invert and deselect, without
  // images and without a veto.
  TMenuItem* select = pmtItem(menu, 1016);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->Action(), nullptr);
  EXPECT_EQ(select->Caption(), VXGetMsgWord(VXMsg_SelectImage));
  EXPECT_EQ(select->ImageIndex(), 2030 - 2000);
  // The count must stop the test when it is wrong, because fixed positions up to 7 are read below:
  // 0 to 4 are the selection modes, 5 the separator, 6 invert and 7 deselect.
  ASSERT_EQ(select->Count(), 8);
  EXPECT_TRUE(select->Items(5)->IsLine());
  EXPECT_NE(dynamic_cast<TVarnexaViewMouseSelect*>(select->Items(0)->Action()), nullptr);
  EXPECT_NE(dynamic_cast<TVarnexaViewDeselect*>(select->Items(7)->Action()), nullptr);
  // The loop runs over the separator as well, which also has to report -1.
  for (int32_t i = 0; i < select->Count(); ++i) EXPECT_EQ(select->Items(i)->ImageIndex(), -1);
  // This is the last use of the item pointers. The next fill frees the items, so zoomIn, scroll
  // and select must not be touched after it.
  select->Items(0)->Click();
  EXPECT_TRUE(f.view->MouseInteract().Contains(miSelect));
  // A new fill frees the old items and starts afresh.
  VXFillViewPopupMenu(&menu, f.view, TVarnexaViewButtons{ivbImageEditUndo}, 11001);
  // Only the two items of the new set are left, so the fill replaces the contents instead of
  // adding to them.
  EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{1044, 1045}));
}

// Checks both sides of the veto: what the menu leaves out and exactly which questions the handler
// is asked, in which order.
TEST(ViewPopupMenu, TheSettingsVetoLeavesItemsAndWholeSubMenusOut) {
  PmtVeto reset;
  PmtView f;
  std::vector<std::string> asked;
  // The handler records the question before it decides, so vetoed items appear in asked too. It
  // writes Include only to refuse; an item it leaves alone, such as 1017, stays in the menu.
  VXGetGlobalSettings()->OnAddPopupMenuItem = [&](TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    EXPECT_EQ(Sender, f.view);
    asked.push_back(std::to_string(ToolbarID) + ":" + std::to_string(ButtonID));
    if (ButtonID == 1016 || ButtonID == 1012 || ButtonID == 1013 || ButtonID == 1014) Include = false;
  };
  TPopupMenu menu(nullptr);
  VXFillViewPopupMenu(&menu, f.view, TVarnexaViewButtons{ivbImageClipboard, ivbMouseSelect, ivbMouseMeasure, ivbImageEditUndo},
                      11002);
  // The clipboard group vetoed whole leaves no separator; the selection
  // sub-menu is gone, measuring stays; sub-menu items are not asked about.
  EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{1017, 0, 1044, 1045}));
  pmtExpectSeparatorsSound(menu.Items());
  // Seven questions: three for the clipboard, two for the mouse items and two for undo and redo,
  // each with the toolbar ID 11002 given to the fill. Separators are not asked about.
  EXPECT_EQ(asked, (std::vector<std::string>{"11002:1012", "11002:1013", "11002:1014", "11002:1016", "11002:1017",
                                             "11002:1044", "11002:1045"}));
}

// The two sub-menus stay in the menu whatever is selected; what follows the selection is whether
// they are enabled. With just the background they are off, with several layers selected they are
// on.
TEST(ViewPopupMenu, ArrangingSubMenusFollowTheSelectedLayers) {
  PmtView f;
  const TVarnexaViewButtons set{ivbLayersMoveAndAlign};
  TPopupMenu menu(nullptr);
  VXFillViewPopupMenu(&menu, f.view, set, 11004);
  // An ASSERT, because the checks below use the results of pmtItem without testing them for null.
  ASSERT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{2048, 2053, 0}));
  EXPECT_FALSE(pmtItem(menu, 2048)->Enabled()) << "only the background";
  EXPECT_FALSE(pmtItem(menu, 2053)->Enabled());
  // The sub-menus are filled even while their parent items are disabled, so the counts hold before
  // any layer has been added.
  EXPECT_EQ(pmtItem(menu, 2048)->Count(), 4);
  EXPECT_EQ(pmtItem(menu, 2053)->Count(), 8);
  // The options are read into a local set, extended and written back; changing the local set alone
  // would leave the view as it was. Multiple selection has to be allowed before LayersSelectAll
  // can bring the count to 2.
  TVXLayerOptions options = f.view->LayerOptions();
  options.Include(loAllowMultiSelect);
  f.view->SetLayerOptions(options);
  f.selectLayer(vxlkShape);
  f.selectLayer(vxlkShape);
  f.view->LayersSelectAll(false);
  // Makes sure the setup worked. If fewer than two layers were selected, a disabled sub-menu below
  // would say nothing about the fill function.
  ASSERT_GE(f.view->LayersSelCount(false), 2);
  // The menu is filled again after the selection has changed, so the enabled states checked here
  // come from a new fill and not from the items made for the background alone.
  VXFillViewPopupMenu(&menu, f.view, set, 11004);
  EXPECT_TRUE(pmtItem(menu, 2048)->Enabled());
  EXPECT_TRUE(pmtItem(menu, 2053)->Enabled());
}

// ---- the edit controls ----------------------------------------------------------------------

struct PmtEdit {
  // Puts a focused edit box on a shown form. Focus is set only after the form is shown and the
  // pending events are handled, and the events of the focus change are handled before the test
  // begins. The box gets the form as its owner, so the raw pointer is not deleted here.
  PmtEdit() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 300, 100);
    edit = new TVXEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 200, 24);
    edit->SetText("hello world");
    form->Show();
    testing::processPending();
    edit->SetFocus();
    testing::processPending();
  }
  std::unique_ptr<TForm> form;
  TVXEdit* edit = nullptr;
};

// Drives the edit box only through menu clicks: select all, cut, paste and delete, with the
// enabled states checked in between. The steps build on one another, so their order matters.
TEST(EditPopupMenu, TheDefaultSetOnAnEditBoxRunsItsCommands) {
  PmtEdit f;
  TPopupMenu menu(nullptr);
  VXFillRichEditPopupMenu(&menu, f.edit, VXGetGlobalSettings()->RichEditorPopupMenu);
  ASSERT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{6025, 0, 6020, 6021, 6022, 0, 6019}));
  std::vector<std::string> captions;
  // Captions are collected for the whole menu, and a separator counts with its caption "-". The
  // list therefore has seven entries, in step with the seven IDs above.
  for (int32_t i = 0; i < menu.Items()->Count(); ++i) captions.push_back(menu.Items()->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{VXGetMsgWord(VXMsg_Undo), "-", VXGetMsgWord(VXMsg_Cut),
                                                VXGetMsgWord(VXMsg_Copy), VXGetMsgWord(VXMsg_Paste), "-",
                                                VXGetMsgWord(VXMsg_SelectAll)}));
  EXPECT_EQ(pmtItem(menu, 6020)->ImageIndex(), 2011 - 2000);
  EXPECT_EQ(pmtItem(menu, 6020)->Action()->Owner(), f.edit);
  // Nothing selected: cut is off; select all turns it on, and cutting
  // empties the box and fills the clipboard; paste and undo bring it back.
  UpdateActions();
  // InitiateActions brings the items up to date with the state of the edit box. Enabled is
  // meaningful only after it, which is why the call is repeated after each change below.
  menu.Items()->InitiateActions();
  EXPECT_FALSE(pmtItem(menu, 6020)->Enabled());
  pmtItem(menu, 6019)->Click();
  // "hello world" has 11 characters, so a selection of 11 covers the whole text.
  EXPECT_EQ(f.edit->SelLength(), 11);
  menu.Items()->InitiateActions();
  EXPECT_TRUE(pmtItem(menu, 6020)->Enabled());
  pmtItem(menu, 6020)->Click();
  EXPECT_EQ(f.edit->Text(), "");
  menu.Items()->InitiateActions();
  // Paste depends on the text that the cut has just put on the clipboard. The ASSERT separates a
  // paste item that is off from a paste that runs and gives the wrong text.
  ASSERT_TRUE(pmtItem(menu, 6022)->Enabled());
  pmtItem(menu, 6022)->Click();
  // The paste alone restores the text; the undo item is not clicked in this test.
  EXPECT_EQ(f.edit->Text(), "hello world");
  // Delete and read-only: the set with the other group adds Delete.
  VXFillRichEditPopupMenu(&menu, f.edit, TVXRichEditButtons{irbRichEditOther, irbRichEditSelect});
  EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{6024, 0, 6019}));
  // Everything is selected first, so there is something to delete and read-only is the one reason
  // left for the item to be off.
  pmtItem(menu, 6019)->Click();
  f.edit->SetReadOnly(true);
  menu.Items()->InitiateActions();
  EXPECT_FALSE(pmtItem(menu, 6024)->Enabled());
  f.edit->SetReadOnly(false);
  menu.Items()->InitiateActions();
  ASSERT_TRUE(pmtItem(menu, 6024)->Enabled());
  pmtItem(menu, 6024)->Click();
  EXPECT_EQ(f.edit->Text(), "");
  // Any other control only clears the menu.
  TEdit plain(nullptr);
  VXFillRichEditPopupMenu(&menu, &plain, VXGetGlobalSettings()->RichEditorPopupMenu);
  // The menu still held three entries from the fill before, so a count of 0 proves that the fill
  // clears the menu even for a control it does not serve.
  EXPECT_EQ(menu.Items()->Count(), 0);
}

// Sends the context menu message to the box instead of calling the fill function, and so covers
// the path from the request through the installed hooks to the popup.
TEST(EditPopupMenu, TheEditBoxBuildsItsAutomaticMenuOnARightClick) {
  installUikitToolbarHooks();
  // Both hooks outlive a single test, and the popup hook refers to a local counter. The destructor
  // takes them down on an early return from an ASSERT as well.
  struct Uninstall {
    ~Uninstall() {
      uninstallUikitToolbarHooks();
      TPopupMenu::SetPopupHook(nullptr);
    }
  } uninstall;
  int32_t shown = 0;
  TPopupMenu::SetPopupHook([&](TPopupMenu*, int32_t, int32_t) { ++shown; });
  PmtEdit f;
  f.edit->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(shown, 1);
  ASSERT_NE(f.edit->AutoPopupMenu(), nullptr);
  EXPECT_EQ(pmtIDs(f.edit->AutoPopupMenu()->Items()), (std::vector<int32_t>{6025, 0, 6020, 6021, 6022, 0, 6019}));
  // A new request replaces the menu and its actions: nothing piles up.
  const int32_t owned = f.edit->ComponentCount();
  f.edit->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(f.edit->ComponentCount(), owned);
  f.edit->SetPopupMenuAuto(false);
  f.edit->Perform(WM_CONTEXTMENU, 0, 0);
  // The count stays at 2 because the third request comes with the automatic menu switched off.
  EXPECT_EQ(shown, 2);
}

// The pack's rich-text editor on a shown form, focused, holding some text.
struct PmtRich {
  // Works like PmtEdit, with a rich-text editor. The modified flag is cleared after SetText, so
  // tests start from an unchanged document and the save item starts disabled.
  PmtRich() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 400, 200);
    editor = new TVXRichEdit(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(10, 10, 300, 120);
    editor->SetText("Hello world");
    editor->SetModified(false);
    form->Show();
    testing::processPending();
    editor->SetFocus();
    testing::processPending();
  }
  std::unique_ptr<TForm> form;
  TVXRichEdit* editor = nullptr;
};

TVXRichEditButtons pmtAllRichButtons() {
  TVXRichEditButtons all;
  // Walks the enumeration from its first to its last named button, which relies on the values
  // being consecutive. A button added outside these two ends would not be part of the set.
  for (int32_t b = irbRichEditNew; b <= irbObjects; ++b) all.Include(TVXRichEditButton(b));
  return all;
}

// Fills the same full button set for three controls. The first block takes the full menu apart,
// the second shows what is left for the one-line edit, the third that the platform's own class is
// refused.
TEST(EditPopupMenu, TheRichTextEditorGetsEveryItemTheOneLineEditTheEditingOnes) {
  PmtVeto reset;
  const TVXRichEditButtons all = pmtAllRichButtons();
  {
    PmtRich f;
    std::vector<int32_t> asked;
    // The bool is left alone, so nothing is vetoed and the handler serves just to record the
    // questions. The ID 14000 comes from the fill function itself, as its callers pass none.
    VXGetGlobalSettings()->OnAddPopupMenuItem = [&](TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool&) {
      EXPECT_EQ(Sender, f.editor);
      EXPECT_EQ(ToolbarID, 14000);
      asked.push_back(ButtonID);
    };
    TPopupMenu menu(nullptr);
    VXFillRichEditPopupMenu(&menu, f.editor, all);
    // The expected row holds 23 items in nine groups with eight separators between them. Unlike
    // the view's menus it does not end with a separator, because the last group, 6019, adds none.
    const std::vector<int32_t> ids{6025, 6026, 0, 6020, 6021, 6022, 6023, 6024, 0, 6000, 0, 6001, 6002, 6003, 0, 6004,
                                   0,    6009, 6010, 6011, 6005, 0, 6013, 6014, 6015, 6016, 0, 6017, 6018, 0, 6019};
    EXPECT_EQ(pmtIDs(menu.Items()), ids);
    pmtExpectSeparatorsSound(menu.Items());
    std::vector<int32_t> items;
    for (int32_t id : ids)
      if (id != 0) items.push_back(id);
    // With the zeros taken out, the row must equal the recorded questions: one for each item, in
    // menu order.
    EXPECT_EQ(asked, items);
    // Commands show their image, toggles and alignments none; every action
    // belongs to the editor and works on it.
    EXPECT_EQ(pmtItem(menu, 6026)->ImageIndex(), 2016 - 2000);
    EXPECT_EQ(pmtItem(menu, 6023)->ImageIndex(), 2014 - 2000);
    // 2000 less 2000 is 0, a valid first index. It must not be confused with -1, which means no
    // image.
    EXPECT_EQ(pmtItem(menu, 6005)->ImageIndex(), 2000 - 2000);
    EXPECT_EQ(pmtItem(menu, 6009)->ImageIndex(), -1);
    EXPECT_EQ(pmtItem(menu, 6013)->ImageIndex(), -1);
    EXPECT_NE(dynamic_cast<TVXRichEditPasteSpecial*>(pmtItem(menu, 6023)->Action()), nullptr);
    EXPECT_NE(dynamic_cast<TVXRichEditAlignJustify*>(pmtItem(menu, 6016)->Action()), nullptr);
    for (int32_t id : items) {
      SCOPED_TRACE(id);
      auto* action = dynamic_cast<TBaseVXRichEditAction*>(pmtItem(menu, id)->Action());
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->Owner(), f.editor);
      EXPECT_EQ(action->RichEdit(), f.editor);
    }
    // The handler refers to f and asked, which end with this block, and it expects this editor as
    // the sender. It has to go before the next block fills a menu for another control.
    VXGetGlobalSettings()->OnAddPopupMenuItem = nullptr;
  }
  {
    PmtEdit f;
    TPopupMenu menu(nullptr);
    VXFillRichEditPopupMenu(&menu, f.edit, all);
    // Of the same full set the one-line edit keeps undo, cut, copy, paste, delete and select all.
    // Redo, 6023 and the file, font and paragraph items are missing, and their groups leave no
    // separators behind.
    EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{6025, 0, 6020, 6021, 6022, 6024, 0, 6019}));
  }
  {
    // The platform's rich edit is no control of the pack: an empty menu.
    TRichEdit plain(nullptr);
    TPopupMenu menu(nullptr);
    // One item is put in beforehand; without it the count of 0 would also hold if the fill did
    // nothing at all.
    menu.Items()->Add(std::make_unique<TMenuItem>(nullptr));
    VXFillRichEditPopupMenu(&menu, &plain, all);
    EXPECT_EQ(menu.Items()->Count(), 0);
  }
}

// Uses one menu through a chain of editor states: untouched, selected, bold, centred, undone and
// read-only. The menu is filled once, so the changes seen here come from updating the actions, not
// from filling again.
TEST(EditPopupMenu, TheRichTextItemsFollowTheEditorsState) {
  PmtRich f;
  TPopupMenu menu(nullptr);
  VXFillRichEditPopupMenu(&menu, f.editor, pmtAllRichButtons());
  // Refreshes the actions before reading the item, so a check cannot see a state from an earlier
  // step. The ID must be in the menu, as the result of pmtItem is used directly.
  const auto enabled = [&](int32_t ID) {
    menu.Items()->InitiateActions();
    return pmtItem(menu, ID)->Enabled();
  };
  // Nothing selected, nothing changed, nothing to redo.
  f.editor->SetSelection(0, 0, false);
  EXPECT_FALSE(enabled(6020)) << "cut";
  EXPECT_FALSE(enabled(6021)) << "copy";
  EXPECT_FALSE(enabled(6024)) << "delete";
  EXPECT_FALSE(enabled(6002)) << "save, unchanged";
  EXPECT_FALSE(enabled(6026)) << "redo";
  EXPECT_TRUE(enabled(6009)) << "bold";
  EXPECT_TRUE(enabled(6005)) << "font";
  EXPECT_TRUE(enabled(6019)) << "select all";
  // Select all, then bold through the menu: checked, and the text bold.
  pmtItem(menu, 6019)->Click();
  // The selected length is compared with the editor's own text length, so the check does not
  // depend on how the editor counts its text.
  EXPECT_EQ(f.editor->SelLength(), f.editor->GetTextLen());
  EXPECT_TRUE(enabled(6020));
  EXPECT_TRUE(enabled(6021));
  pmtItem(menu, 6009)->Click();
  EXPECT_TRUE(f.editor->SelAttributes()->Bold());
  menu.Items()->InitiateActions();
  EXPECT_TRUE(pmtItem(menu, 6009)->Checked());
  // The save item was off at the start; making the text bold counts as a change and turns it on.
  EXPECT_TRUE(enabled(6002)) << "save, changed";
  // Centred through the menu: the centre item is the checked alignment.
  pmtItem(menu, 6015)->Click();
  menu.Items()->InitiateActions();
  EXPECT_EQ(f.editor->Paragraph()->Alignment(), paCenter);
  EXPECT_TRUE(pmtItem(menu, 6015)->Checked());
  // The alignments behave as a group: checking the centre item must leave the left one unchecked.
  EXPECT_FALSE(pmtItem(menu, 6013)->Checked());
  // Undo through the menu makes redo possible.
  ASSERT_TRUE(enabled(6025));
  pmtItem(menu, 6025)->Click();
  EXPECT_TRUE(enabled(6026));
  // Read-only: nothing that changes the text.
  f.editor->SetReadOnly(true);
  EXPECT_FALSE(enabled(6020));
  EXPECT_FALSE(enabled(6009));
  EXPECT_FALSE(enabled(6005));
  EXPECT_FALSE(enabled(6017));
  // Selecting does not change the text, so this item stays on while the editing items go off.
  EXPECT_TRUE(enabled(6019));
}

TEST(EditPopupMenu, TheRichTextEditorBuildsItsAutomaticMenuOnARightClick) {
  installButtonImageListBuilder();
  struct Uninstall {
    ~Uninstall() {
      uninstallButtonImageListBuilder();
      TPopupMenu::SetPopupHook(nullptr);
    }
  } uninstall;
  int32_t shown = 0;
  TPopupMenu* shownMenu = nullptr;
  TPoint shownAt{};
  // The hook keeps the menu it is given, so the test can look into a menu that the editor has
  // built by itself.
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t X, int32_t Y) {
    ++shown;
    shownMenu = Menu;
    shownAt = TPoint{X, Y};
  });
  PmtRich f;
  int32_t contextEvents = 0;
  // The handler counts the event and leaves its bool alone, so the editor goes on to its automatic
  // menu.
  f.editor->OnContextPopup = [&](TObject*, TPoint, bool&) { ++contextEvents; };
  f.editor->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(contextEvents, 1);
  ASSERT_EQ(shown, 1);
  ASSERT_NE(shownMenu, nullptr);
  // The settings' default set, with the items only the editor offers.
  EXPECT_EQ(pmtIDs(shownMenu->Items()), (std::vector<int32_t>{6025, 6026, 0, 6020, 6021, 6022, 6023, 0, 6019}));
  EXPECT_EQ(shownMenu->Images(), VXGetGlobalSettings()->PopupMenuImageList());
  EXPECT_EQ(shownMenu->PopupComponent(), f.editor);
  EXPECT_EQ(pmtItem(*shownMenu, 6020)->Action()->Owner(), f.editor);
  // A new request replaces the menu and its actions: nothing piles up.
  const int32_t owned = f.editor->ComponentCount();
  f.editor->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(f.editor->ComponentCount(), owned);
  // Nothing automatic when switched off or when the editor has a menu.
  f.editor->SetPopupMenuAuto(false);
  f.editor->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(shown, 2);
  // Switched on again so that the assigned menu is the one reason left for the automatic menu to
  // stay away.
  f.editor->SetPopupMenuAuto(true);
  TPopupMenu own(nullptr);
  own.Items()->Add(std::make_unique<TMenuItem>(nullptr));
  f.editor->SetPopupMenu(&own);
  // Cleared because it still points to the menu of an earlier request, which would make the check
  // below fail without cause.
  shownMenu = nullptr;
  f.editor->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_TRUE(shownMenu == nullptr || shownMenu == &own) << "the automatic menu is not shown";
  // The menu is a local that is destroyed before the editor, so it is detached while both still
  // exist.
  f.editor->SetPopupMenu(nullptr);
}

// ---- the grids ------------------------------------------------------------------------------

template <class Grid>
struct PmtGrid {
  // Creates the grid's window handle through HandleNeeded without showing the form; the menu tests
  // need a working grid, not a visible one.
  PmtGrid() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 400, 300);
    grid = new Grid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 360, 260);
    grid->HandleNeeded();
  }
  std::unique_ptr<TForm> form;
  Grid* grid = nullptr;
};

// The same fill function serves both grid classes. The plain grid gets every button and still
// shows no folder item, while the folder grid gets them from the settings' selection set.
TEST(GridPopupMenu, FolderItemsOnlyOnAFolderGrid) {
  TVarnexaMViewButtons all;
  for (int32_t b = imbSelect; b <= imbFileProperties; ++b) all.Include(TVarnexaMViewButton(b));
  {
    PmtGrid<TVarnexaMView> f;
    // Select All needs multiple selection and the columns sub-menu needs the columns style, so
    // both are switched on to see the complete menu first.
    f.grid->SetEnableMultiSelect(true);
    f.grid->SetStyle(vxmsColumns);
    TPopupMenu menu(nullptr);
    VXFillMViewPopupMenu(&menu, f.grid, all, 12000);
    EXPECT_EQ(pmtIDs(menu.Items()),
              (std::vector<int32_t>{3000, 0, 3001, 3002, 3004, 0, 3005, 0, 3006, 3007, 3008, 3009, 3010, 3011, 3012, 0}));
    pmtExpectSeparatorsSound(menu.Items());
    TMenuItem* view = pmtItem(menu, 3001);
    ASSERT_EQ(view->Count(), 7) << "five styles, a separator and the text toggle";
    EXPECT_EQ(pmtItem(menu, 3002)->Count(), 8);
    EXPECT_EQ(pmtItem(menu, 3004)->Count(), 6);
    // The style items work on the grid.
    auto* thumbs = dynamic_cast<TVarnexaMViewStyleShowThumbs*>(view->Items(1)->Action());
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->Owner(), f.grid);
    // Without multiple selection no Select All; no columns sub-menu outside
    // the columns style.
    f.grid->SetEnableMultiSelect(false);
    f.grid->SetStyle(vxmsFlat);
    VXFillMViewPopupMenu(&menu, f.grid, TVarnexaMViewButtons{imbSelect, imbViewColumns, imbSorting}, 12000);
    // Three buttons were asked for, but 3000 and 3002 no longer apply. Only 3004 remains with its
    // own separator, and the two empty groups leave none.
    EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{3004, 0}));
  }
  {
    PmtGrid<TVarnexaFolderMView> f;
    TPopupMenu menu(nullptr);
    VXFillMViewPopupMenu(&menu, f.grid, VXGetGlobalSettings()->FolderMViewSelectionPopupMenu, 12001);
    EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{4005, 4006, 3005, 0, 3006, 3007, 0, 4007, 4008, 4009, 0,
                                                          4014, 0}));
    auto* execute = dynamic_cast<TVXFolderMViewExecuteSelectedFile*>(pmtItem(menu, 4014)->Action());
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(execute->VarnexaFolderMView(), f.grid);
  }
}

// The layer menu mixes items for the grid with items for the view attached to it, so the same
// button set is filled once without a view and once with one.
TEST(GridPopupMenu, TheLayerGridMenuWorksOnTheAttachedView) {
  PmtGrid<TVarnexaMView> f;
  TVarnexaLayerMViewButtons all;
  for (int32_t b = ilbSelect; b <= ilbLayersUndo; ++b) all.Include(TVarnexaLayerMViewButton(b));
  TPopupMenu menu(nullptr);
  // Without a viewer only the grid's own sub-menus remain.
  VXFillLayerMViewPopupMenu(&menu, f.grid, all, 12002);
  EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{3001, 0}));
  auto* view = new TVarnexaView(f.form.get());
  view->SetParent(f.form.get());
  f.grid->SetAttachedVarnexaView(view);
  VXFillLayerMViewPopupMenu(&menu, f.grid, all, 12002);
  EXPECT_EQ(pmtIDs(menu.Items()), (std::vector<int32_t>{3000, 0, 3001, 5000, 5001, 5002, 5003, 5004, 5005, 0, 5006,
                                                        5007, 0, 5008, 0, 5009, 0, 5010, 5011}));
  // One less than the seven entries this sub-menu has in the plain grid menu.
  EXPECT_EQ(pmtItem(menu, 3001)->Count(), 6);
  TMenuItem* add = pmtItem(menu, 5000);
  ASSERT_EQ(add->Count(), 6);
  auto* shape = dynamic_cast<TVarnexaViewShapeLayersAdd*>(add->Items(1)->Action());
  ASSERT_NE(shape, nullptr);
  // An item of the top level, such as 5001, has its action owned by the view instead. Code that
  // frees or looks for these actions has to know both places.
  EXPECT_EQ(shape->Owner(), add) << "the sub-menu's actions belong to its item";
  EXPECT_EQ(pmtItem(menu, 5001)->Action()->Owner(), view);
  EXPECT_EQ(dynamic_cast<TBaseVarnexaViewAction*>(pmtItem(menu, 5001)->Action())->VarnexaView(), view);
}

// ---- pictures -------------------------------------------------------------------------------

// Shows Menu for real, grabs the toolkit's menu window to File and closes it.
void pmtGrabMenu(TPopupMenu& Menu, const std::string& File) {
  // The window appears only as events are handled, so the function keeps processing them until a
  // visible QMenu turns up among the top-level widgets. Any visible menu would match, so no other
  // one may be open.
  Menu.Popup(40, 40);
  QMenu* shown = nullptr;
  testing::processEventsUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) shown = m;
    return shown != nullptr;
  });
  // An ASSERT here returns from this helper alone, not from the test that called it. The function
  // has to return void for that.
  ASSERT_NE(shown, nullptr);
  testing::processPending();
  EXPECT_TRUE(shown->grab().save(QString::fromStdString(testing::grabFolder("menu-grabs") + "/" + File)));
  // Closing the menu and handling the events keeps it from being found in place of the next one,
  // since several menus are grabbed in a row.
  Menu.CloseMenu();
  testing::processPending();
}

// Writes pictures for a person to look at. The test itself checks that each menu opens and its
// file is saved; it compares no pixels.
TEST(PopupMenuPictures, GrabsOfTheMenus) {
  installButtonImageListBuilder();
  struct Uninstall {
    ~Uninstall() { uninstallButtonImageListBuilder(); }
  } uninstall;
  // Asked for after the builder is installed, and shared by the menus of all blocks below.
  TCustomImageList* images = VXGetGlobalSettings()->PopupMenuImageList();
  ASSERT_NE(images, nullptr);
  {
    PmtView f;
    f.show();
    // A text layer is selected so that the font and font style buttons of the second grab have
    // items to show.
    f.selectLayer(vxlkText);
    TPopupMenu menu(nullptr);
    menu.SetImages(images);
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    VXFillViewPopupMenu(&menu, f.view, s->ImageEditingPopupMenu + TVarnexaViewButtons{ivbMouseSelect, ivbImageEditColors},
                        11001);
    pmtGrabMenu(menu, "view-editing-menu.png");
    VXFillViewPopupMenu(&menu, f.view, s->LayerSelectionPopupMenu + TVarnexaViewButtons{ivbLayersFont, ivbLayersFontStyle},
                        11004);
    pmtGrabMenu(menu, "view-layer-selection-menu.png");
  }
  {
    PmtEdit f;
    TPopupMenu menu(nullptr);
    menu.SetImages(images);
    VXFillRichEditPopupMenu(&menu, f.edit, TVXRichEditButtons{irbRichEditUndo, irbRichEditClipboard, irbRichEditOther,
                                                               irbRichEditSelect});
    pmtGrabMenu(menu, "edit-menu.png");
  }
  {
    PmtGrid<TVarnexaFolderMView> f;
    TPopupMenu menu(nullptr);
    menu.SetImages(images);
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    VXFillMViewPopupMenu(&menu, f.grid, s->FolderMViewDefaultPopupMenu + s->FolderMViewSelectionPopupMenu, 12000);
    pmtGrabMenu(menu, "folder-grid-menu.png");
  }
  {
    PmtRich f;
    TPopupMenu menu(nullptr);
    menu.SetImages(images);
    VXFillRichEditPopupMenu(&menu, f.editor, pmtAllRichButtons());
    pmtGrabMenu(menu, "rich-text-menu.png");
  }
  {
    PmtGrid<TVarnexaMView> f;
    auto* view = new TVarnexaView(f.form.get());
    view->SetParent(f.form.get());
    // Without an attached view the layer menu would shrink to 3001 and its separator, and the
    // picture would show little.
    f.grid->SetAttachedVarnexaView(view);
    TVarnexaLayerMViewButtons all;
    for (int32_t b = ilbSelect; b <= ilbLayersUndo; ++b) all.Include(TVarnexaLayerMViewButton(b));
    TPopupMenu menu(nullptr);
    menu.SetImages(images);
    VXFillLayerMViewPopupMenu(&menu, f.grid, all, 12002);
    pmtGrabMenu(menu, "layer-grid-menu.png");
  }
}

}  // namespace
}  // namespace varnexa
