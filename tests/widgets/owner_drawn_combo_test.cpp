// The owner-drawn drop-down list of the shape pickers: its items drawn by
// OnDrawItem on the control's canvas into the real list, and their height
// fitted to the font.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>

#include <memory>
#include <vector>

#include "bitmap/shape_catalogue.h"
#include "bitmap/shape_drawing.h"
#include "foundation/ui/shape_pickers.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "widget_test_support.h"

namespace varnexa::testing {
namespace {

struct OwnerDrawnCombo : ::testing::Test {
  void SetUp() override {
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 160, 24);
  }
  std::unique_ptr<TForm> form;
  TComboBox* combo = nullptr;
};

// Items grow to the font's text height plus a border line above and below;
// taller items and lists that are not owner-drawn keep their height.
TEST_F(OwnerDrawnCombo, ItemHeightFitsTheFont) {
  combo->Font()->SetSize(20);
  const int32_t text = combo->Canvas()->TextHeight("Wg");
  struct Case {
    TComboBoxStyle style;
    int32_t before, after;
  };
  const Case cases[] = {
      {csOwnerDrawFixed, 3, -1},  // -1: the fitted height
      {csOwnerDrawFixed, 200, 200},
      {csDropDownList, 3, 3},
  };
  for (const Case& c : cases) {
    combo->SetStyle(c.style);
    combo->SetItemHeight(c.before);
    VXAdjustComboItemHeight(combo);
    if (c.after < 0) {
      EXPECT_GE(combo->ItemHeight(), text + 2);
      EXPECT_LE(combo->ItemHeight(), text + 8);
    } else {
      EXPECT_EQ(combo->ItemHeight(), c.after);
    }
  }
  VXAdjustComboItemHeight(nullptr);
}

// Opened, the list shows every item as the shape picker draws it, each
// ItemHeight high, the chosen one in the highlight.
TEST_F(OwnerDrawnCombo, ListShowsTheItemsOnDrawItemPaints) {
  const TVXShape shapes[] = {vxsEllipse, vxsStar5, vxsHexagon};
  for (TVXShape s : shapes) combo->Items()->Add(VXShapeName(s));
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(30);
  combo->SetItemIndex(1);
  struct Call {
    int32_t index;
    TRect rect;
    bool selected;
  };
  std::vector<Call> calls;
  combo->OnDrawItem = [&](TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState State) {
    EXPECT_EQ(Control, combo);
    calls.push_back({Index, Rect, State.Contains(odSelected)});
    VXDrawShapeListItem(combo->Canvas(), Rect, true, shapes[Index], TColor(0x0000FF), true);
  };
  form->Show();
  processEventsUntil([&] { return widgetOf(form.get())->isVisible(); });
  auto* widget = static_cast<QComboBox*>(widgetOf(combo));
  EXPECT_FALSE(widget->isEditable());
  widget->showPopup();
  QAbstractItemView* list = widget->view();
  processEventsUntil([&] { return list->isVisible(); });
  const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < 3; ++i) {
    const QRect r = list->visualRect(widget->model()->index(i, 0));
    EXPECT_EQ(r.height(), 30) << i;
    // The shape's red fill in the item's left square.
    int red = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x < r.left() + 30 && x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
      }
    EXPECT_GT(red, 50) << i;
  }
  ASSERT_FALSE(calls.empty());
  bool seen[3] = {};
  for (const Call& c : calls) {
    ASSERT_GE(c.index, 0);
    ASSERT_LT(c.index, 3);
    seen[c.index] = true;
    EXPECT_EQ(c.rect.Top, 0);
    EXPECT_EQ(c.rect.Bottom, 30);
    if (c.selected) {
      EXPECT_EQ(c.index, 1);
    }
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  widget->hidePopup();
}

}  // namespace
}  // namespace varnexa::testing
