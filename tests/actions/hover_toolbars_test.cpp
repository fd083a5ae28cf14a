// The viewer's hover toolbar: where it goes for each position and
// alignment, what its inner toolbar holds for the mode, and the viewer's
// automatic toolbar and context menu once the UI kit's hooks are in place.

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/tool_bar.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/viewer/view_test_support.h"
#include "tests/widgets/widget_test_support.h"
#include "uikit/button_images.h"
#include "uikit/hover_toolbars.h"
#include "uikit/view_toolbars.h"
#include "uikit/vx_rich_edit.h"
#include "uikit/uikit_module.h"
#include "uikit/vxxActions.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// Where a placement function puts a toolbar of 200 x 30 with a 1-pixel
// frame for a target in a work area of 1000 x 800.
struct HvtPlacement {
  const char* name;
  TRect target;
  TVXToolbarPosition position;
  TAlignment alignment;
  TRect expected;
};

template <class Bounds>
void hvtExpectPlacements(Bounds&& Place, const std::vector<HvtPlacement>& Cases) {
  const TRect work{0, 0, 1000, 800};
  for (const HvtPlacement& c : Cases) {
    SCOPED_TRACE(c.name);
    const TRect r = Place(c.target, work, 200, 30, 1, c.position, c.alignment);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
}

TEST(HoverToolbarPlacement, PositionsAndAlignmentsStayInTheWorkArea) {
  hvtExpectPlacements(VXHoverToolbarBounds, {
      {"above, centred", {300, 300, 500, 400}, vxpAbove, taCenter, {300, 300 - 30 - 4 - 2, 502, 300 - 4}},
      {"above the selection", {300, 300, 500, 400}, vxpAboveSelection, taCenter, {300, 264, 502, 296}},
      {"below, left", {300, 300, 500, 400}, vxpBelow, taLeftJustify, {298, 404, 500, 436}},
      {"top, right", {300, 300, 700, 400}, vxpTop, taRightJustify, {700 - 200 - 2 - 2, 298, 700 - 2, 330}},
      {"bottom", {300, 300, 500, 400}, vxpBottom, taCenter, {300, 368, 502, 400}},
      // Near the top it stays inside; near the sides as well.
      {"top of the screen", {300, 10, 500, 100}, vxpAboveSelection, taCenter, {300, 0, 502, 32}},
      {"right edge", {900, 300, 1000, 400}, vxpAbove, taRightJustify, {1000 - 200 - 4, 264, 998, 296}},
      {"left edge", {-50, 300, 100, 400}, vxpAbove, taLeftJustify, {0, 264, 202, 296}},
      {"bottom of the screen", {300, 700, 500, 790}, vxpBelowSelection, taCenter, {300, 768, 502, 800}},
  });
}

// The ButtonIDs of the inner toolbar's controls (buttons and value boxes),
// 0 for a separator.
std::vector<int32_t> hvtIDs(TCustomVarnexaToolbar* Tools) {
  std::vector<int32_t> ids;
  if (Tools == nullptr) return ids;
  for (int32_t i = 0; i < Tools->ControlCount(); ++i) ids.push_back(int32_t(Tools->Controls(i)->Tag()));
  return ids;
}
std::vector<int32_t> hvtIDs(TVarnexaViewHoverToolbar& Bar) { return hvtIDs(Bar.InnerToolbar()); }
std::vector<int32_t> hvtIDs(TVXRichEditHoverToolbar& Bar) { return hvtIDs(Bar.InnerToolbar()); }

TToolButton* hvtButton(TCustomVarnexaToolbar* Tools, int32_t ID) {
  return dynamic_cast<TToolButton*>(Tools->ControlByID(ID));
}

// A left click on Button of Tools, pressed and released on the toolbar's
// widget as the mouse sends it.
void hvtMouseClick(TCustomVarnexaToolbar* Tools, TControl* Button) {
  QWidget* toolsWidget = testing::widgetOf(Tools);
  const QPointF at(Button->Left() + 5, Button->Top() + 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, toolsWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(toolsWidget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, toolsWidget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(toolsWidget, &release);
}

// Grabs what Control shows into File of the hover toolbars' grab folder.
void hvtGrab(TWinControl* Control, const std::string& File) {
  testing::processPending();
  QWidget* w = testing::widgetOf(Control);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->grab().save(QString::fromStdString(testing::grabFolder("hover-grabs") + "/" + File)));
}

// The settings' toolbar parameter sets as a test found them, put back after
// (into the settings of the time: a test may have replaced them).
struct HvtSavedParams {
  struct Saved {
    TVarnexaViewButtons buttons;
    TVXToolbarPosition position;
    TAlignment alignment;
  };
  static std::vector<TVarnexaViewToolbarParams*> all() {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    return {s->ImageViewingToolbar(), s->ImageEditingToolbar(), s->ImageSelectionToolbar(), s->LayerEditingToolbar(),
            s->LayerSelectionToolbar()};
  }
  HvtSavedParams() {
    for (TVarnexaViewToolbarParams* p : all()) saved.push_back({p->Buttons(), p->Position(), p->Alignment()});
  }
  ~HvtSavedParams() {
    const std::vector<TVarnexaViewToolbarParams*> params = all();
    for (size_t i = 0; i < params.size(); ++i) {
      params[i]->SetButtons(saved[i].buttons);
      params[i]->SetPosition(saved[i].position);
      params[i]->SetAlignment(saved[i].alignment);
    }
    VXGetGlobalSettings()->OnAddToolbarButton = nullptr;
  }
  std::vector<Saved> saved;
};

struct HvtView : ViewOnForm {
  HvtSavedParams savedParams;
  HvtView() : ViewOnForm(300, 200) {
    installButtonImageListBuilder();
    installUikitToolbarHooks();
    testing::fillPattern(view->OwnBitmap(), 200, 150);
    view->Update();
    form->SetBounds(100, 100, 360, 260);
  }
  ~HvtView() {
    form.reset();
    uninstallUikitToolbarHooks();
    uninstallButtonImageListBuilder();
  }
  // The form the active window, the focus in the view.
  void focusView() {
    QApplication::setActiveWindow(testing::widgetOf(form.get()));
    testing::processPending();
    view->SetFocus();
    testing::processPending();
  }
  // A button under the view to take the focus away to; the form shown, the
  // focus in the view.
  TButton* showWithAButtonBelow() {
    auto* other = new TButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 220, 80, 24);
    show();
    focusView();
    return other;
  }
};

TEST(HoverToolbar, TheInnerToolbarHoldsTheModesGroupsAndRunsThem) {
  HvtView f;
  f.show();
  TVarnexaViewHoverToolbar bar(nullptr, 1);
  bar.SetAttachedVarnexaView(f.view);
  EXPECT_EQ(bar.AttachedVarnexaView(), f.view);
  bar.SetButtonMode(vxvViewing);
  EXPECT_TRUE(hvtIDs(bar).empty()) << "locked: nothing built";
  VXGetGlobalSettings()->ImageViewingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbMouseSelect});
  bar.SetLockUpdate(false);
  EXPECT_EQ(hvtIDs(bar), (std::vector<int32_t>{1008, 1009, 1010, 1011, 0, 1012, 1013, 1014, 0, 1016}));
  EXPECT_EQ(bar.CurrentVarnexaViewButtons(), (TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbMouseSelect}));
  EXPECT_EQ(bar.CurrentLayerKind(), int32_t(vxlkImage)) << "the background layer";
  // The inner toolbar is the pack's viewer toolbar, set up for the window.
  TVarnexaViewToolbar* tools = bar.InnerToolbar();
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->HideParent());
  EXPECT_TRUE(tools->InHoverToolbar());
  EXPECT_EQ(tools->ImageHue(), -1000);
  EXPECT_TRUE(tools->Buttons().Empty());
  EXPECT_EQ(tools->Parent(), &bar);
  // The window takes the toolbar's size, its 2-pixel margin and a 1-pixel
  // frame; the toolbar is as wide as its controls.
  EXPECT_EQ(bar.ToolbarWidth(), tools->Width() + 4);
  EXPECT_EQ(bar.Width(), bar.ToolbarWidth() + 2);
  EXPECT_EQ(bar.Height(), bar.ToolbarHeight() + 2);
  EXPECT_EQ(tools->Left(), 3);
  TControl* last = tools->Controls(tools->ControlCount() - 1);
  EXPECT_EQ(tools->Width(), last->Left() + last->Width());
  // A button runs its action on the view.
  f.view->SetZoom(100);
  hvtButton(tools, 1009)->Click();
  EXPECT_GT(f.view->Zoom(), 100);
  // The selection drop-down fills at its first showing.
  TPopupMenu* dropDown = hvtButton(tools, 1016)->DropdownMenu();
  ASSERT_NE(dropDown, nullptr);
  TPopupMenu::SetPopupHook([](TPopupMenu*, int32_t, int32_t) {});
  hvtButton(tools, 1016)->CheckMenuDropdown();
  TPopupMenu::SetPopupHook(nullptr);
  EXPECT_EQ(dropDown->Items()->Count(), 8);
  // The settings' veto and another mode.
  VXGetGlobalSettings()->OnAddToolbarButton = [](TObject*, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    EXPECT_EQ(ToolbarID, 10001);
    Include = ButtonID != 1013;
  };
  VXGetGlobalSettings()->ImageEditingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageClipboard, ivbImageEditUndo});
  // The toolbar's refresh waits for its window to show.
  bar.SetVisible(true);
  bar.SetButtonMode(vxvEditing);
  testing::processEventsUntil([&] { return !hvtIDs(bar).empty() && hvtIDs(bar).front() == 1012; });
  EXPECT_EQ(hvtIDs(bar), (std::vector<int32_t>{1012, 1014, 0, 1044, 1045}));
  VXGetGlobalSettings()->OnAddToolbarButton = nullptr;
}

TEST(HoverToolbar, PlacedAboveTheSelectionAndKeptThere) {
  HvtView f;
  f.show();
  TVarnexaViewToolbarParams* params = VXGetGlobalSettings()->ImageSelectionToolbar();
  params->SetPosition(vxpAboveSelection);
  params->SetAlignment(taLeftJustify);
  TVarnexaViewHoverToolbar bar(nullptr, 1);
  bar.SetAttachedVarnexaView(f.view);
  bar.SetButtonMode(vxvSelection);
  bar.SetLockUpdate(false);
  // Hidden: not placed.
  const TRect before = bar.BoundsRect();
  bar.PlaceNow();
  EXPECT_EQ(bar.BoundsRect().Left, before.Left);
  f.view->SetZoom(100);
  f.view->SetSelectionBase(vxsbBitmap);
  f.view->Select(40, 80, 120, 130);
  bar.SetVisible(true);
  const TPoint origin = f.view->ClientOrigin();
  const int32_t selTop = origin.Y + f.view->YBmp2Scr(80);
  const int32_t selLeft = origin.X + f.view->XBmp2Scr(40);
  EXPECT_EQ(bar.Top(), selTop - bar.ToolbarHeight() - 4 - 2);
  EXPECT_EQ(bar.Left(), selLeft - 2);
  // The timer follows the selection.
  f.view->Select(60, 100, 120, 130);
  const int32_t newTop = origin.Y + f.view->YBmp2Scr(100) - bar.ToolbarHeight() - 4 - 2;
  EXPECT_TRUE(testing::processEventsUntil([&] { return bar.Top() == newTop; }));
}

TEST(HoverToolbar, TheViewShowsFreesAndRebuildsItsAutomaticToolbar) {
  HvtView f;
  TButton* other = f.showWithAButtonBelow();
  ASSERT_TRUE(f.view->Focused());
  VXGetGlobalSettings()->ImageViewingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.view->SetAutoToolbars(TVXViewModes{vxvViewing});
  TVarnexaViewHoverToolbar* bar = f.view->Toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->ButtonMode(), vxvViewing);
  EXPECT_EQ(hvtIDs(*bar), (std::vector<int32_t>{1008, 1009, 1010, 1011}));
  testing::processPending();
  ASSERT_TRUE(f.view->Focused()) << "the toolbar does not take the focus";
  ASSERT_EQ(f.view->Toolbar(), bar);
  // A button click leaves the focus with the view.
  TToolButton* zoomIn = hvtButton(bar->InnerToolbar(), 1009);
  ASSERT_NE(zoomIn, nullptr);
  const double zoomBefore = f.view->Zoom();
  hvtMouseClick(bar->InnerToolbar(), zoomIn);
  EXPECT_GT(f.view->Zoom(), zoomBefore);
  testing::processPending();
  EXPECT_TRUE(f.view->Focused());
  ASSERT_EQ(f.view->Toolbar(), bar);
  // Another mode rebuilds it.
  f.view->SetAutoToolbars(TVXViewModes{vxvEditing});
  ASSERT_NE(f.view->Toolbar(), nullptr);
  EXPECT_EQ(f.view->Toolbar()->ButtonMode(), vxvEditing);
  // The focus elsewhere on a form that is not the main form: freed.
  other->SetFocus();
  EXPECT_TRUE(testing::processEventsUntil([&] { return f.view->Toolbar() == nullptr; }));
}

TEST(HoverToolbar, TheViewsContextMenuHoldsTheReadyMadeCommands) {
  HvtView f;
  f.show();
  std::vector<int32_t> ids;
  TPopupMenu* shown = nullptr;
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t, int32_t) {
    shown = Menu;
    ids.clear();
    for (int32_t i = 0; i < Menu->Items()->Count(); ++i)
      ids.push_back(Menu->Items()->Items(i)->IsLine() ? 0 : int32_t(Menu->Items()->Items(i)->Tag()));
  });
  struct ResetHook {
    ~ResetHook() { TPopupMenu::SetPopupHook(nullptr); }
  } resetHook;
  f.view->SetPopupMenus(TVXViewModes{vxvViewing});
  f.view->Perform(WM_CONTEXTMENU, 0, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, f.view->ContextPopupMenu());
  EXPECT_EQ(ids, (std::vector<int32_t>{1007, 0, 1009, 1010, 1011, 0}));
  EXPECT_EQ(shown->Images(), VXGetGlobalSettings()->PopupMenuImageList());
  // The items' actions belong to the view; the next request frees them with
  // the old menu, so nothing piles up.
  const int32_t owned = f.view->ComponentCount();
  f.view->Perform(WM_CONTEXTMENU, 0, 0);
  EXPECT_EQ(f.view->ComponentCount(), owned);
  shown->Items()->Items(2)->Click();
}

TEST(HoverToolbar, ALayerOfAnotherKindRebuildsTheLayerGroups) {
  HvtView f;
  f.show();
  f.focusView();
  ASSERT_TRUE(f.view->Focused());
  VXGetGlobalSettings()->LayerSelectionToolbar()->SetButtons(TVarnexaViewButtons{ivbLayersFontStyle, ivbLayersSize});
  int32_t text = f.view->LayersAdd(vxlkText, 10, 10, 60, 30);
  f.view->LayersSelectEx(text, false);
  f.view->SetAutoToolbars(TVXViewModes{vxvLayerSelection});
  ASSERT_NE(f.view->Toolbar(), nullptr);
  EXPECT_EQ(f.view->Toolbar()->ButtonMode(), vxvLayerSelection);
  EXPECT_EQ(hvtIDs(*f.view->Toolbar()), (std::vector<int32_t>{2029, 2030, 2031, 0, 2023, 2024}));
  int32_t shape = f.view->LayersAdd(vxlkShape, 80, 40, 50, 40);
  f.view->LayersSelectEx(shape, false);
  f.view->UpdateAutoToolbar();
  ASSERT_NE(f.view->Toolbar(), nullptr);
  EXPECT_EQ(f.view->Toolbar()->CurrentLayerKind(), int32_t(vxlkShape));
  EXPECT_EQ(hvtIDs(*f.view->Toolbar()), (std::vector<int32_t>{2024, 2022}));
}

TEST(HoverToolbar, OutlivesTheSettingsThatFreedItsToolbar) {
  HvtView f;
  {
    TVarnexaViewHoverToolbar bar(nullptr, 0);
    bar.SetAttachedVarnexaView(f.view);
    ASSERT_NE(bar.InnerToolbar(), nullptr);
    // The settings free the toolbars still registered with them when they
    // go (at the program's end), as this does.
    delete dynamic_cast<IVXSettingsToolbar*>(bar.InnerToolbar());
    EXPECT_EQ(bar.InnerToolbar(), nullptr);
    bar.SetVisible(true);
    bar.PlaceNow();
  }
}

TEST(HoverToolbar, TheHostedViewerToolbarHasItsValueBoxesAndDropDownStates) {
  HvtView f;
  f.show();
  TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
  s->ImageEditingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom, ivbImageEditTools});
  TVarnexaViewHoverToolbar bar(nullptr, 1);
  bar.SetAttachedVarnexaView(f.view);
  bar.SetButtonMode(vxvEditing);
  // The inner toolbar's image event is asked for every built-in image.
  int32_t imagesAsked = 0;
  bar.InnerToolbar()->OnAddButtonImage = [&](TObject*, int32_t, TVXBitmap*&) { ++imagesAsked; };
  bar.SetLockUpdate(false);
  EXPECT_GT(imagesAsked, 0);
  EXPECT_EQ(hvtIDs(bar),
            (std::vector<int32_t>{1008, 1009, 1010, 1011, 0, 1035, 1034, 1039, 1040, 1036, 1037, 1042, 1038, 1041, 1043}));
  // The zoom, colour and brush boxes are value boxes (no style is active,
  // so the colour is a box, not the colour action's button).
  for (int32_t id : {1008, 1034, 1039}) {
    SCOPED_TRACE(id);
    TControl* box = bar.InnerToolbar()->ControlByID(id);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<TPaintBox*>(box), nullptr);
    EXPECT_EQ(dynamic_cast<TToolButton*>(box), nullptr);
  }
  // The retouching drop-down shows down while a retouching tool is on,
  // once the shown toolbar refreshes.
  bar.SetVisible(true);
  TToolButton* retouch = hvtButton(bar.InnerToolbar(), 1041);
  ASSERT_NE(retouch, nullptr);
  EXPECT_FALSE(retouch->Down());
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miRetouchTool});
  bar.InnerToolbar()->UpdateToolbar(false);
  EXPECT_TRUE(testing::processEventsUntil([&] { return hvtButton(bar.InnerToolbar(), 1041)->Down(); }));

  // The layer groups' boxes: border colour and width, fill colour, the
  // layer font and its colour for a text layer; the shape box for a shape.
  s->LayerSelectionToolbar()->SetButtons(TVarnexaViewButtons{ivbLayersStyle, ivbLayersFont});
  int32_t text = f.view->LayersAdd(vxlkText, 10, 10, 60, 30);
  f.view->LayersSelectEx(text, false);
  TVarnexaViewHoverToolbar layers(nullptr, 1);
  layers.SetAttachedVarnexaView(f.view);
  layers.SetButtonMode(vxvLayerSelection);
  layers.SetLockUpdate(false);
  EXPECT_EQ(hvtIDs(layers), (std::vector<int32_t>{2012, 2013, 2014, 2015, 2016, 2017, 0, 2025, 2026, 2027, 2028}));
  for (int32_t id : {2013, 2014, 2017, 2026, 2028}) {
    SCOPED_TRACE(id);
    EXPECT_NE(dynamic_cast<TPaintBox*>(layers.InnerToolbar()->ControlByID(id)), nullptr);
  }
  s->LayerSelectionToolbar()->SetButtons(TVarnexaViewButtons{ivbLayersProps, ivbLayersPropsDlg});
  int32_t shape = f.view->LayersAdd(vxlkShape, 80, 40, 50, 40);
  f.view->LayersSelectEx(shape, false);
  TVarnexaViewHoverToolbar shapes(nullptr, 1);
  shapes.SetAttachedVarnexaView(f.view);
  shapes.SetButtonMode(vxvLayerSelection);
  shapes.SetLockUpdate(false);
  EXPECT_EQ(hvtIDs(shapes), (std::vector<int32_t>{2035, 0, 2047}));
  EXPECT_NE(dynamic_cast<TComboBox*>(shapes.InnerToolbar()->ControlByID(2035)), nullptr);
  EXPECT_EQ(shapes.CurrentLayerKind(), int32_t(vxlkShape));
}

TEST(RichEditHoverToolbarPlacement, MayPassTheSidesButNotTheTopOrTheBottom) {
  hvtExpectPlacements(VXRichEditHoverToolbarBounds, {
      {"above, centred", {300, 300, 500, 400}, vxpAbove, taCenter, {300, 264, 502, 296}},
      {"above near the top", {300, 10, 500, 100}, vxpAboveSelection, taCenter, {300, 0, 502, 32}},
      {"top near the top", {300, 1, 500, 100}, vxpTop, taLeftJustify, {298, 0, 500, 32}},
      {"top", {300, 300, 500, 400}, vxpTop, taLeftJustify, {298, 298, 500, 330}},
      {"below, left", {300, 300, 500, 400}, vxpBelow, taLeftJustify, {298, 404, 500, 436}},
      // Flush with the work area's bottom when below would pass it.
      {"below the selection at the bottom", {300, 700, 500, 790}, vxpBelowSelection, taCenter, {300, 768, 502, 800}},
      // At the editor's bottom it is not held inside.
      {"bottom", {300, 700, 500, 820}, vxpBottom, taCenter, {300, 788, 502, 820}},
      // Past the right and the left edge.
      {"right edge", {900, 300, 1100, 400}, vxpAbove, taRightJustify, {1100 - 200 - 4, 264, 1098, 296}},
      {"left edge", {-50, 300, 100, 400}, vxpAbove, taLeftJustify, {-52, 264, 150, 296}},
  });
}

// The settings' rich-text toolbar parameters as a test found them, put
// back after.
struct HvtSavedRichParams {
  HvtSavedRichParams() {
    TVXRichEditToolbarParams* p = VXGetGlobalSettings()->RichEditorToolbar();
    buttons = p->Buttons();
    position = p->Position();
    alignment = p->Alignment();
  }
  ~HvtSavedRichParams() {
    TVXRichEditToolbarParams* p = VXGetGlobalSettings()->RichEditorToolbar();
    p->SetButtons(buttons);
    p->SetPosition(position);
    p->SetAlignment(alignment);
    VXGetGlobalSettings()->OnAddToolbarButton = nullptr;
  }
  TVXRichEditButtons buttons;
  TVXToolbarPosition position;
  TAlignment alignment;
};

// A shown form with the pack's rich-text editor and a button to take the
// focus away.
struct HvtRich {
  HvtSavedRichParams savedParams;
  HvtRich() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    previousMainForm = Application()->MainForm();
    installButtonImageListBuilder();
    form->SetBounds(150, 150, 420, 260);
    editor = new TVXRichEdit(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(10, 60, 300, 120);
    editor->SetText("Hello rich world");
    other = new TButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 200, 80, 24);
    VXGetGlobalSettings()->RichEditorToolbar()->SetButtons(TVXRichEditButtons{irbRichEditFontStyle, irbRichEditUndo});
  }
  ~HvtRich() {
    if (Application()->MainForm() == form.get()) Application()->SetMainForm(previousMainForm);
    form.reset();
    uninstallButtonImageListBuilder();
  }
  void show() {
    form->Show();
    testing::processPending();
    QApplication::setActiveWindow(testing::widgetOf(form.get()));
    testing::processPending();
  }
  void focusEditor() {
    editor->SetFocus();
    testing::processPending();
  }
  // The hover toolbars the editor still owns (the ones it let go included,
  // until they are freed).
  int32_t ownedToolbars() const {
    int32_t n = 0;
    for (int32_t i = 0; i < editor->ComponentCount(); ++i)
      if (dynamic_cast<TVXRichEditHoverToolbar*>(editor->Components(i)) != nullptr) ++n;
    return n;
  }
  TComponent* previousMainForm = nullptr;
  std::unique_ptr<TForm> form;
  TVXRichEdit* editor = nullptr;
  TButton* other = nullptr;
};

TEST(RichEditHoverToolbar, BuildsTheRichTextGroupsAndGoesWhereTheSettingsSay) {
  HvtRich f;
  f.show();
  TVXRichEditToolbarParams* params = VXGetGlobalSettings()->RichEditorToolbar();
  params->SetPosition(vxpBelow);
  params->SetAlignment(taLeftJustify);
  std::vector<int32_t> toolbarIDs;
  VXGetGlobalSettings()->OnAddToolbarButton = [&](TObject*, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    toolbarIDs.push_back(ToolbarID);
    Include = ButtonID != 6010;
  };
  TVXRichEditHoverToolbar bar(nullptr, 1);
  EXPECT_TRUE(bar.LockUpdate());
  bar.SetAttachedRichEdit(f.editor);
  EXPECT_EQ(bar.AttachedRichEdit(), f.editor);
  EXPECT_TRUE(hvtIDs(bar).empty()) << "locked: nothing built";
  bar.SetLockUpdate(false);
  EXPECT_FALSE(bar.LockUpdate());
  EXPECT_EQ(hvtIDs(bar), (std::vector<int32_t>{6009, 6011, 0, 6025, 6026}));
  ASSERT_FALSE(toolbarIDs.empty());
  for (int32_t id : toolbarIDs) EXPECT_EQ(id, 13000);
  TVXRichEditToolbar* tools = bar.InnerToolbar();
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->HideParent());
  EXPECT_TRUE(tools->InHoverToolbar());
  EXPECT_EQ(tools->ImageHue(), -1000);
  EXPECT_TRUE(tools->Buttons().Empty());
  EXPECT_EQ(bar.Width(), bar.ToolbarWidth() + 2);
  EXPECT_EQ(bar.Height(), bar.ToolbarHeight() + 2);
  // A style button acts on the editor.
  f.editor->SetSelection(0, 5, false);
  hvtButton(tools, 6009)->Click();
  EXPECT_TRUE(f.editor->SelAttributes()->Bold());
  // Hidden: not placed. Shown: below the editor, at its left, in the frame
  // colour.
  const TRect before = bar.BoundsRect();
  bar.PlaceNow();
  EXPECT_EQ(bar.BoundsRect().Top, before.Top);
  bar.SetVisible(true);
  EXPECT_EQ(bar.Color(), clWindowFrame);
  const TPoint origin = f.editor->ClientOrigin();
  EXPECT_EQ(bar.Left(), origin.X - 2);
  EXPECT_EQ(bar.Top(), origin.Y + f.editor->Height() + 4);
  // Above the selection: over the selection's first character.
  params->SetPosition(vxpAboveSelection);
  f.editor->SetSelection(6, 10, false);
  bar.PlaceNow();
  const TPoint a = f.editor->GetCharPos(6);
  EXPECT_EQ(bar.Left(), origin.X + a.X - 2);
  EXPECT_EQ(bar.Top(), origin.Y + a.Y - bar.ToolbarHeight() - 4 - 2);
}

TEST(RichEditHoverToolbar, TheEditorShowsHidesAndFreesItsToolbarByTheKindOfForm) {
  HvtRich f;
  f.show();
  f.focusEditor();
  ASSERT_TRUE(f.editor->Focused());
  EXPECT_EQ(f.editor->Toolbar(), nullptr) << "AutoToolbar is off by default";
  f.editor->SetAutoToolbar(true);
  TVXRichEditHoverToolbar* bar = f.editor->Toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Owner(), f.editor);
  EXPECT_EQ(bar->AttachedRichEdit(), f.editor);
  EXPECT_FALSE(bar->LockUpdate());
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(hvtIDs(*bar), (std::vector<int32_t>{6009, 6010, 6011, 0, 6025, 6026}));
  testing::processPending();
  EXPECT_TRUE(f.editor->Focused()) << "the toolbar does not take the focus";
  EXPECT_EQ(f.editor->Toolbar(), bar);
  // A button click leaves the focus with the editor.
  TToolButton* bold = hvtButton(bar->InnerToolbar(), 6009);
  ASSERT_NE(bold, nullptr);
  hvtMouseClick(bar->InnerToolbar(), bold);
  testing::processPending();
  EXPECT_TRUE(f.editor->Focused());
  EXPECT_EQ(f.editor->Toolbar(), bar);

  // A secondary form: the focus elsewhere frees the toolbar.
  f.other->SetFocus();
  EXPECT_TRUE(testing::processEventsUntil([&] { return f.editor->Toolbar() == nullptr; }));
  EXPECT_TRUE(testing::processEventsUntil([&] { return f.ownedToolbars() == 0; }));
  // Back in the editor: a new one; read-only: freed again.
  f.focusEditor();
  ASSERT_NE(f.editor->Toolbar(), nullptr);
  f.editor->SetReadOnly(true);
  EXPECT_EQ(f.editor->Toolbar(), nullptr);
  f.editor->SetReadOnly(false);
  ASSERT_NE(f.editor->Toolbar(), nullptr);

  // The main form: only hidden, and shown again when wanted.
  Application()->SetMainForm(f.form.get());
  bar = f.editor->Toolbar();
  f.other->SetFocus();
  EXPECT_TRUE(testing::processEventsUntil([&] { return !bar->Visible(); }));
  EXPECT_EQ(f.editor->Toolbar(), bar);
  f.focusEditor();
  EXPECT_EQ(f.editor->Toolbar(), bar);
  EXPECT_TRUE(bar->Visible());
  f.editor->SetReadOnly(true);
  EXPECT_EQ(f.editor->Toolbar(), bar);
  EXPECT_FALSE(bar->Visible());
  f.editor->SetReadOnly(false);
  EXPECT_TRUE(bar->Visible());
  f.editor->SetAutoToolbar(false);
  EXPECT_EQ(f.editor->Toolbar(), bar);
  EXPECT_FALSE(bar->Visible());
  // The editor frees the hidden toolbar when it goes.
}

TEST(RichEditHoverToolbar, TheEditorOwnsTheToolbarItIsGiven) {
  Application()->Initialize();
  TVXRichEdit editor(nullptr);
  TComponent elsewhere(nullptr);
  auto* first = new TVXRichEditHoverToolbar(&elsewhere, 1);
  editor.SetToolbar(first);
  EXPECT_EQ(editor.Toolbar(), first);
  EXPECT_EQ(first->Owner(), &editor);
  EXPECT_EQ(elsewhere.ComponentCount(), 0);
  // A new one replaces and frees the old.
  auto* second = new TVXRichEditHoverToolbar(nullptr, 1);
  editor.SetToolbar(second);
  EXPECT_EQ(editor.Toolbar(), second);
  EXPECT_EQ(editor.ComponentCount(), 1);
  // Freed by other hands: the editor forgets it.
  delete second;
  EXPECT_EQ(editor.Toolbar(), nullptr);
  EXPECT_EQ(editor.ComponentCount(), 0);
  // The last one goes with the editor.
  editor.SetToolbar(new TVXRichEditHoverToolbar(nullptr, 0));
}

// ---- pictures -------------------------------------------------------------------------------

TEST(HoverToolbarPictures, GrabsOfTheHoverToolbars) {
  HvtView f;
  f.show();
  const int32_t textLayer = f.view->LayersAdd(vxlkText, 10, 10, 60, 30);
  int32_t idx = textLayer;
  f.view->LayersSelectEx(idx, false);
  struct Shot {
    const char* file;
    TVXViewMode mode;
    TVarnexaViewButtons buttons;
  };
  TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
  const std::vector<Shot> shots{
      {"hover-viewing.png", vxvViewing, s->ImageViewingToolbar()->Buttons()},
      {"hover-editing.png", vxvEditing,
       TVarnexaViewButtons{ivbImageOpen, ivbImageSave, ivbImageZoom, ivbImageClipboard, ivbMouseSelect, ivbImageEditRotate,
                           ivbImageEditColors, ivbImageEditTools, ivbImageEditUndo}},
      {"hover-layer-selection.png", vxvLayerSelection,
       TVarnexaViewButtons{ivbLayersStyle, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps,
                           ivbLayersPropsDlg, ivbLayersRotate, ivbLayersMoveAndAlign}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    TVarnexaViewToolbarParams* params = shot.mode == vxvViewing     ? s->ImageViewingToolbar()
                                        : shot.mode == vxvEditing   ? s->ImageEditingToolbar()
                                                                    : s->LayerSelectionToolbar();
    params->SetButtons(shot.buttons);
    TVarnexaViewHoverToolbar bar(nullptr, 1);
    bar.SetAttachedVarnexaView(f.view);
    bar.SetButtonMode(shot.mode);
    bar.SetLockUpdate(false);
    bar.SetVisible(true);
    hvtGrab(&bar, shot.file);
  }
}

TEST(HoverToolbarPictures, GrabOfTheRichTextHoverToolbar) {
  HvtRich f;
  f.show();
  VXGetGlobalSettings()->RichEditorToolbar()->SetButtons(
      TVXRichEditButtons{irbRichEditNew, irbRichEditOpen, irbRichEditSave, irbRichEditPrint, irbRichEditFont,
                         irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets, irbRichEditSelect,
                         irbRichEditClipboard, irbRichEditOther, irbRichEditUndo});
  TVXRichEditHoverToolbar bar(nullptr, 1);
  bar.SetAttachedRichEdit(f.editor);
  bar.SetLockUpdate(false);
  bar.SetVisible(true);
  hvtGrab(&bar, "hover-rich-text.png");
}

// ---- a toolbar let go while one of its own buttons is busy ---------------------------------

// Tells when a component goes.
struct HvtGoneWatch : TComponent {
  explicit HvtGoneWatch(TComponent* Target) : TComponent(nullptr), target(Target) { Target->FreeNotification(this); }
  ~HvtGoneWatch() override {
    if (target != nullptr) target->RemoveFreeNotification(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == target) target = nullptr;
  }
  bool gone() const { return target == nullptr; }
  TComponent* target;
};

TEST(HoverToolbar, AZoomClickThatTakesTheBoxOutOfSightFreesTheToolbarAfterTheClick) {
  // The zoom-in button steps until the box is too big; the zoom box takes
  // the view from half size to full size, too big for the layer.
  struct Case {
    const char* name;
    TVXViewMode mode;
    int32_t id;
    double zoom;
    int32_t layerWidth, layerHeight;  // at 10, 10
  };
  for (const Case& c : {Case{"selection, zoom in", vxvSelection, 1009, 100, 0, 0},
                        Case{"layer selection, zoom in", vxvLayerSelection, 1009, 100, 170, 120},
                        Case{"layer selection, zoom box", vxvLayerSelection, 1008, 50, 280, 180}}) {
    SCOPED_TRACE(c.name);
    HvtView f;
    f.show();
    f.focusView();
    ASSERT_TRUE(f.view->Focused());
    f.view->SetZoom(c.zoom);
    if (c.mode == vxvSelection) {
      VXGetGlobalSettings()->ImageSelectionToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom});
      f.view->SetSelectionBase(vxsbBitmap);
      f.view->Select(2, 2, 198, 148);
    } else {
      VXGetGlobalSettings()->LayerSelectionToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom});
      int32_t text = f.view->LayersAdd(vxlkText, 10, 10, c.layerWidth, c.layerHeight);
      f.view->LayersSelectEx(text, false);
    }
    f.view->SetAutoToolbars(TVXViewModes{c.mode});
    TVarnexaViewHoverToolbar* bar = f.view->Toolbar();
    ASSERT_NE(bar, nullptr);
    HvtGoneWatch watch(bar);
    // Zooming in until the box no longer fits: the click that does it
    // makes the toolbar unwanted while the click is still being handled.
    for (int k = 0; k < 6 && f.view->Toolbar() == bar; ++k) {
      TControl* button = bar->InnerToolbar()->ControlByID(c.id);
      ASSERT_NE(button, nullptr);
      hvtMouseClick(bar->InnerToolbar(), button);
      testing::processPending();
    }
    EXPECT_EQ(f.view->Toolbar(), nullptr);
    EXPECT_TRUE(testing::processEventsUntil([&] { return watch.gone(); })) << "freed once the click is over";
  }
}

// What a dialog opened from a toolbar does: it takes the focus and runs its
// own event loop for a while. The toolbar is let go meanwhile but must live
// until the button that opened the dialog is done.
TWinControl* hvtDialogFocus = nullptr;
HvtGoneWatch* hvtDialogWatch = nullptr;
bool hvtDialogToolbarLetGo = false;
void hvtActLikeADialog() {
  hvtDialogFocus->SetFocus();
  QEventLoop loop;
  QTimer::singleShot(250, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(hvtDialogWatch->gone()) << "freed inside the dialog";
}

TEST(HoverToolbar, ABoxWhoseDialogTakesTheFocusKeepsItsToolbarUntilItIsDone) {
  HvtView f;
  TButton* other = f.showWithAButtonBelow();
  ASSERT_TRUE(f.view->Focused());
  VXGetGlobalSettings()->ImageEditingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageEditTools});
  f.view->SetAutoToolbars(TVXViewModes{vxvEditing});
  TVarnexaViewHoverToolbar* bar = f.view->Toolbar();
  ASSERT_NE(bar, nullptr);
  TControl* brushBox = bar->InnerToolbar()->ControlByID(1039);
  ASSERT_NE(brushBox, nullptr);
  HvtGoneWatch watch(bar);
  hvtDialogFocus = other;
  hvtDialogWatch = &watch;
  static TVarnexaView* view = nullptr;
  view = f.view;
  hvtDialogToolbarLetGo = false;
  BrushDialogHooks hooks;
  hooks.ShowProperties = [](TVarnexaView*, bool) {
    hvtActLikeADialog();
    hvtDialogToolbarLetGo = view->Toolbar() == nullptr;
    return true;
  };
  installBrushDialogHooks(hooks);
  hvtMouseClick(bar->InnerToolbar(), brushBox);
  installBrushDialogHooks(BrushDialogHooks{});
  EXPECT_TRUE(hvtDialogToolbarLetGo);
  EXPECT_TRUE(testing::processEventsUntil([&] { return watch.gone(); }));
}

TEST(RichEditHoverToolbar, AFontDialogThatTakesTheFocusKeepsTheToolbarUntilItIsDone) {
  HvtRich f;
  VXGetGlobalSettings()->RichEditorToolbar()->SetButtons(TVXRichEditButtons{irbRichEditFont, irbRichEditFontStyle});
  f.show();
  f.focusEditor();
  ASSERT_TRUE(f.editor->Focused());
  f.editor->SetAutoToolbar(true);
  TVXRichEditHoverToolbar* bar = f.editor->Toolbar();
  ASSERT_NE(bar, nullptr);
  TControl* fontBox = bar->InnerToolbar()->ControlByID(6006);
  ASSERT_NE(fontBox, nullptr);
  HvtGoneWatch watch(bar);
  hvtDialogFocus = f.other;
  hvtDialogWatch = &watch;
  static TVXRichEdit* editor = nullptr;
  editor = f.editor;
  hvtDialogToolbarLetGo = false;
  const WidgetHalfHooks saved = widgetHalfHooks();
  WidgetHalfHooks hooks = saved;
  hooks.PromptForFont = [](TFont&, bool, int32_t, int32_t) {
    hvtActLikeADialog();
    hvtDialogToolbarLetGo = editor->Toolbar() == nullptr;
    return false;
  };
  installWidgetHalfHooks(hooks);
  hvtMouseClick(bar->InnerToolbar(), fontBox);
  installWidgetHalfHooks(saved);
  EXPECT_TRUE(hvtDialogToolbarLetGo);
  EXPECT_TRUE(testing::processEventsUntil([&] { return watch.gone(); }));

  // Let go, and the editor freed before the toolbar's turn came: the
  // toolbar goes with the editor, once.
  auto g = std::make_unique<HvtRich>();
  g->show();
  g->focusEditor();
  g->editor->SetAutoToolbar(true);
  ASSERT_NE(g->editor->Toolbar(), nullptr);
  g->other->SetFocus();
  EXPECT_EQ(g->editor->Toolbar(), nullptr);
  g.reset();
  testing::processPending();
}

}  // namespace
}  // namespace varnexa
