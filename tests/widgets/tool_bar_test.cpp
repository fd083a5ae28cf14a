// Tool bars: where the children go (rows, separators, drop-down buttons,
// right to left, automatic height), check buttons and their groups, buttons
// that follow an action, drop-down menus, and the images drawn with their
// alpha.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/tool_bar.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa::testing {
namespace {

struct BarOnForm {
  BarOnForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 300, 200);
    bar = new TToolBar(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(0, 0, 100, 29);
  }
  TToolButton* button(TToolButtonStyle Style = tbsButton) {
    auto* b = new TToolButton(form.get());
    b->SetStyle(Style);
    b->SetParent(bar);
    return b;
  }
  std::unique_ptr<TForm> form;
  TToolBar* bar = nullptr;
};

TEST(ToolBar, PlacesItsChildrenInRowsInTheOrderAdded) {
  BarOnForm f;
  TToolButton* a = f.button();
  TToolButton* b = f.button();
  TToolButton* sep = f.button(tbsSeparator);
  TToolButton* drop = f.button(tbsDropDown);
  auto* box = new TPaintBox(f.form.get());
  box->SetBounds(0, 0, 30, 10);
  box->SetParent(f.bar);
  EXPECT_EQ(f.bar->ButtonCount(), 4);
  EXPECT_EQ(f.bar->Buttons(2), sep);
  struct Place {
    TControl* control;
    TRect bounds;
  };
  // 23-pixel buttons, a 6-pixel separator, a drop-down button with its
  // arrow, then the box, which no longer fits: a second row, centred in it.
  const Place row[] = {{a, TRect{0, 0, 23, 22}},
                       {b, TRect{23, 0, 46, 22}},
                       {sep, TRect{46, 0, 52, 22}},
                       {drop, TRect{52, 0, 88, 22}},
                       {box, TRect{0, 28, 30, 38}}};
  for (const Place& p : row) EXPECT_EQ(p.control->BoundsRect(), p.bounds);

  // A hidden button leaves its place; a wrap starts a row after the button.
  b->SetVisible(false);
  EXPECT_EQ(sep->Left(), 23);
  a->SetWrap(true);
  EXPECT_EQ(sep->BoundsRect(), (TRect{0, 22, 6, 44}));
  a->SetWrap(false);
  b->SetVisible(true);

  // Automatic height: two rows; removing the box leaves one.
  f.bar->SetAutoSize(true);
  EXPECT_EQ(f.bar->ClientHeight(), 44);
  delete box;
  EXPECT_EQ(f.bar->ClientHeight(), 22);

  // Taller buttons, and right to left.
  f.bar->SetButtonHeight(30);
  EXPECT_EQ(a->BoundsRect(), (TRect{0, 0, 23, 30}));
  f.bar->SetBiDiMode(bdRightToLeft);
  f.bar->ArrangeControls();
  EXPECT_EQ(a->BoundsRect(), (TRect{77, 0, 100, 30}));
}

TEST(ToolBar, CheckButtonsAndTheirGroups) {
  BarOnForm f;
  std::vector<TToolButton*> group;
  for (int i = 0; i < 3; ++i) {
    TToolButton* b = f.button(tbsCheck);
    b->SetGrouped(true);
    group.push_back(b);
  }
  TToolButton* loose = f.button(tbsCheck);
  const auto downs = [&] {
    std::string s;
    for (TToolButton* b : group) s += b->Down() ? '1' : '0';
    return s + (loose->Down() ? '1' : '0');
  };
  int clicks = 0;
  group[1]->OnClick = [&](TObject*) { ++clicks; };
  group[0]->Click();
  EXPECT_EQ(downs(), "1000");
  group[1]->Click();
  EXPECT_EQ(downs(), "0100");
  EXPECT_EQ(clicks, 1);
  // Down stays down in a group that may not be all up.
  group[1]->Click();
  EXPECT_EQ(downs(), "0100");
  for (TToolButton* b : group) b->SetAllowAllUp(true);
  group[1]->Click();
  EXPECT_EQ(downs(), "0000");
  // A check button outside the group toggles alone.
  loose->Click();
  group[2]->SetDown(true);
  EXPECT_EQ(downs(), "0011");
}

TEST(ToolBar, ButtonFollowsItsActionAndRunsIt) {
  BarOnForm f;
  TAction action(f.form.get());
  action.SetCaption("Rotate");
  action.SetHint("Turns the image");
  action.SetImageIndex(7);
  std::vector<TComponent*> invokedBy;
  action.OnExecute = [&](TObject*) { invokedBy.push_back(action.ActionComponent()); };
  TToolButton* b = f.button();
  b->SetAction(&action);
  EXPECT_EQ(b->Caption(), "Rotate");
  EXPECT_EQ(b->Hint(), "Turns the image");
  EXPECT_EQ(b->ImageIndex(), 7);
  action.SetChecked(true);
  EXPECT_TRUE(b->Down());
  action.SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  action.SetEnabled(true);
  b->Click();
  EXPECT_EQ(invokedBy, (std::vector<TComponent*>{b}));
  // Freed first, the action leaves the button without one.
  auto* other = new TAction(f.form.get());
  b->SetAction(other);
  delete other;
  EXPECT_EQ(b->Action(), nullptr);
  b->Click();
  EXPECT_EQ(invokedBy.size(), 1u);
}

TEST(ToolBar, DropDownButtonShowsItsMenuBelowIt) {
  BarOnForm f;
  f.form->Show();
  std::vector<std::pair<TPopupMenu*, TPoint>> shown;
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t X, int32_t Y) { shown.push_back({Menu, TPoint{X, Y}}); });
  struct ResetHook {
    ~ResetHook() { TPopupMenu::SetPopupHook(nullptr); }
  } reset;
  TToolButton* drop = f.button(tbsDropDown);
  auto* menu = new TPopupMenu(f.form.get());
  drop->SetDropdownMenu(menu);
  const TPoint below = drop->ClientToScreen(TPoint{0, drop->Height()});
  // The arrow part: the menu at once, no click.
  int clicks = 0;
  drop->OnClick = [&](TObject*) { ++clicks; };
  const auto lp = [](int32_t X, int32_t Y) { return MAKELPARAM(uint32_t(X), uint32_t(Y)); };
  (void)drop->Perform(WM_LBUTTONDOWN, MK_LBUTTON, lp(drop->Width() - 4, 5));
  (void)drop->Perform(WM_LBUTTONUP, 0, lp(drop->Width() - 4, 5));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, menu);
  EXPECT_EQ(shown[0].second, below);
  EXPECT_EQ(menu->PopupComponent(), drop);
  EXPECT_EQ(clicks, 0);
  // The button part clicks; without a handler it shows the menu too.
  (void)drop->Perform(WM_LBUTTONDOWN, MK_LBUTTON, lp(4, 5));
  (void)drop->Perform(WM_LBUTTONUP, 0, lp(4, 5));
  EXPECT_EQ(clicks, 1);
  drop->OnClick = nullptr;
  drop->Click();
  EXPECT_EQ(shown.size(), 2u);
  // A freed menu is forgotten.
  delete menu;
  EXPECT_EQ(drop->DropdownMenu(), nullptr);
  EXPECT_FALSE(drop->CheckMenuDropdown());
}

TEST(ToolBar, ImagesAreBlendedByTheirAlphaAndGreyWhenDisabled) {
  BarOnForm f;
  f.bar->SetColor(TColor(0xFFFFFF));
  TImageList images(f.form.get());
  images.SetWidth(16);
  images.SetHeight(16);
  images.SetColorDepth(cd32Bit);
  // Left half opaque red, right half red at half strength.
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(16, 16);
  for (int32_t y = 0; y < 16; ++y) {
    auto* row = static_cast<uint8_t*>(picture.ScanLine(y));
    for (int32_t x = 0; x < 16; ++x) {
      row[x * 4 + 0] = 0;
      row[x * 4 + 1] = 0;
      row[x * 4 + 2] = 255;
      row[x * 4 + 3] = x < 8 ? 255 : 128;
    }
  }
  ASSERT_EQ(images.Add(&picture, nullptr), 0);
  f.bar->SetImages(&images);
  TToolButton* on = f.button();
  on->SetImageIndex(0);
  TToolButton* off = f.button();
  off->SetImageIndex(0);
  off->SetEnabled(false);
  f.form->Show();
  const QImage shot = widgetOf(f.bar)->grab().toImage();
  // The image sits centred in the 23 x 22 button: (3, 3) .. (19, 19).
  EXPECT_EQ(shot.pixelColor(on->Left() + 5, 10), QColor(255, 0, 0));
  const QColor half = shot.pixelColor(on->Left() + 15, 10);
  EXPECT_EQ(half.red(), 255);
  EXPECT_NEAR(half.green(), 127, 2);
  EXPECT_NEAR(half.blue(), 127, 2);
  const QColor grey = shot.pixelColor(off->Left() + 5, 10);
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  EXPECT_GT(grey.red(), 150);
  EXPECT_LT(grey.red(), 255);
  // A freed list leaves the bar without images.
  f.bar->SetImages(nullptr);
  EXPECT_EQ(f.bar->Images(), nullptr);
}

}  // namespace
}  // namespace varnexa::testing
