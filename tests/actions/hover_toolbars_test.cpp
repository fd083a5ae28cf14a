// The viewer's hover toolbar: where it goes for each position and
// alignment, what its inner toolbar holds for the mode, and the viewer's
// automatic toolbar and context menu once the UI kit's hooks are in place.

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/tool_bar.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/viewer/view_test_support.h"
#include "tests/widgets/widget_test_support.h"
#include "uikit/button_images.h"
#include "uikit/hover_toolbars.h"
#include "uikit/uikit_module.h"
#include "uikit/vxxActions.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

TEST(HoverToolbarPlacement, PositionsAndAlignmentsStayInTheWorkArea) {
  const TRect work{0, 0, 1000, 800};
  struct Case {
    const char* name;
    TRect target;
    TVXToolbarPosition position;
    TAlignment alignment;
    TRect expected;
  };
  // A toolbar of 200 x 30 with a 1-pixel frame.
  const std::vector<Case> cases{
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRect r = VXHoverToolbarBounds(c.target, work, 200, 30, 1, c.position, c.alignment);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
}

// The button IDs of the inner toolbar, 0 for a separator.
std::vector<int32_t> hvtIDs(TVarnexaViewHoverToolbar& Bar) {
  std::vector<int32_t> ids;
  auto* tools = dynamic_cast<TToolBar*>(Bar.InnerToolbar());
  for (int32_t i = 0; i < tools->ButtonCount(); ++i) {
    TToolButton* b = tools->Buttons(i);
    ids.push_back(b->Style() == tbsSeparator ? 0 : int32_t(b->Tag()));
  }
  return ids;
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
  EXPECT_EQ(hvtIDs(bar), (std::vector<int32_t>{1009, 1010, 1011, 0, 1012, 1013, 1014, 0, 1016}));
  EXPECT_EQ(bar.CurrentVarnexaViewButtons(), (TVarnexaViewButtons{ivbImageZoom, ivbImageClipboard, ivbMouseSelect}));
  EXPECT_EQ(bar.CurrentLayerKind(), int32_t(vxlkImage)) << "the background layer";
  // The window takes the toolbar's size and a one-pixel frame.
  EXPECT_EQ(bar.Width(), bar.InnerToolbar()->Width() + 2);
  EXPECT_EQ(bar.Height(), bar.InnerToolbar()->Height() + 2);
  // A button runs its action on the view.
  auto* tools = dynamic_cast<TToolBar*>(bar.InnerToolbar());
  f.view->SetZoom(100);
  tools->Buttons(0)->Click();
  EXPECT_GT(f.view->Zoom(), 100);
  // The selection drop-down fills at its first showing.
  TPopupMenu* dropDown = tools->Buttons(8)->DropdownMenu();
  ASSERT_NE(dropDown, nullptr);
  TPopupMenu::SetPopupHook([](TPopupMenu*, int32_t, int32_t) {});
  tools->Buttons(8)->CheckMenuDropdown();
  TPopupMenu::SetPopupHook(nullptr);
  EXPECT_EQ(dropDown->Items()->Count(), 8);
  // The settings' veto and another mode.
  VXGetGlobalSettings()->OnAddToolbarButton = [](TObject*, int32_t ToolbarID, int32_t ButtonID, bool& Include) {
    EXPECT_EQ(ToolbarID, 10001);
    Include = ButtonID != 1013;
  };
  VXGetGlobalSettings()->ImageEditingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageClipboard, ivbImageEditUndo});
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
  EXPECT_EQ(bar.Top(), selTop - bar.InnerToolbar()->Height() - 4 - 2);
  EXPECT_EQ(bar.Left(), selLeft - 2);
  // The timer follows the selection.
  f.view->Select(60, 100, 120, 130);
  const int32_t newTop = origin.Y + f.view->YBmp2Scr(100) - bar.InnerToolbar()->Height() - 4 - 2;
  EXPECT_TRUE(testing::processEventsUntil([&] { return bar.Top() == newTop; }));
}

TEST(HoverToolbar, TheViewShowsFreesAndRebuildsItsAutomaticToolbar) {
  HvtView f;
  auto* other = new TButton(f.form.get());
  other->SetParent(f.form.get());
  other->SetBounds(0, 220, 80, 24);
  f.show();
  QApplication::setActiveWindow(testing::widgetOf(f.form.get()));
  testing::processPending();
  f.view->SetFocus();
  testing::processPending();
  ASSERT_TRUE(f.view->Focused());
  VXGetGlobalSettings()->ImageViewingToolbar()->SetButtons(TVarnexaViewButtons{ivbImageZoom});
  f.view->SetAutoToolbars(TVXViewModes{vxvViewing});
  TVarnexaViewHoverToolbar* bar = f.view->Toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->ButtonMode(), vxvViewing);
  EXPECT_EQ(hvtIDs(*bar), (std::vector<int32_t>{1009, 1010, 1011}));
  testing::processPending();
  ASSERT_TRUE(f.view->Focused()) << "the toolbar does not take the focus";
  ASSERT_EQ(f.view->Toolbar(), bar);
  // A button click leaves the focus with the view.
  TToolButton* zoomIn = dynamic_cast<TToolBar*>(bar->InnerToolbar())->Buttons(0);
  QWidget* toolsWidget = testing::widgetOf(bar->InnerToolbar());
  const QPointF at(zoomIn->Left() + 5, zoomIn->Top() + 5);
  const double zoomBefore = f.view->Zoom();
  QMouseEvent press(QEvent::MouseButtonPress, at, toolsWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(toolsWidget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, toolsWidget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(toolsWidget, &release);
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
  QApplication::setActiveWindow(testing::widgetOf(f.form.get()));
  testing::processPending();
  f.view->SetFocus();
  testing::processPending();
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
    testing::processPending();
    QWidget* w = testing::widgetOf(&bar);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->grab().save(QString::fromStdString(testing::grabFolder("hover-grabs") + "/" + shot.file)));
  }
}

}  // namespace
}  // namespace varnexa
