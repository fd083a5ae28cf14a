// Popup menus show their items' images from the menu's image list and the
// shortcuts of their items in the second column.

#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <memory>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/image_list.h"
#include "platform/gui/keyboard.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/menus.h"

namespace varnexa::testing {
namespace {

// Checks what a popup menu shows for its items: the text made from a shortcut, and the icon and
// text of the native menu. The table test runs key and modifier pairs through ShortCutToText. The
// other builds a menu with a one-image list, opens it and reads the actions back from the QMenu
// that Qt reports as the active popup, so the menu must still be open while they are checked.
TEST(MenuImages, ShortCutTexts) {
  const struct {
    TShortCut shortcut;
    const char* text;
  } cases[] = {{ShortCut('A', TShiftState{ssCtrl}), "Ctrl+A"},
               {ShortCut(uint16_t(VK_F1 + 4), TShiftState()), "F5"},
               {ShortCut(VK_DELETE, TShiftState{ssShift, ssCtrl}), "Shift+Ctrl+Del"},
               {ShortCut(VK_ADD, TShiftState{ssAlt}), "Alt+Num +"},
               {ShortCut(VK_PRIOR, TShiftState()), "PgUp"},
               {scNone, ""},
               {ShortCut(VK_LWIN, TShiftState{ssCtrl}), ""}};
  // A key without a text, such as VK_LWIN here, empties the whole result: no "Ctrl+" is left over.
  for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.shortcut), c.text) << c.text;
}

TEST(MenuImages, ItemsShowTheirImagesAndShortcuts) {
  Application()->Initialize();
  TPopupMenu menu(nullptr);
  TImageList images(nullptr);
  images.SetWidth(16);
  images.SetHeight(16);
  images.SetColorDepth(cd32Bit);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(16, 16);
  // Opaque red: 0xAARRGGBB words.
  for (int32_t y = 0; y < 16; ++y) {
    auto* row = static_cast<uint32_t*>(picture.ScanLine(y));
    // One 32-bit word is one pixel because the format was set to pf32bit before the rows were
    // asked for.
    for (int32_t x = 0; x < 16; ++x) row[x] = 0xFFFF0000u;
  }
  // Add returns the new image's index, 0 in the empty list, which the "Select all" item uses
  // below.
  ASSERT_EQ(images.Add(&picture, nullptr), 0);
  menu.SetImages(&images);
  for (int i = 0; i < 2; ++i) {
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption(i == 0 ? "Select all" : "Plain");
    item->SetImageIndex(i == 0 ? 0 : 5);
    if (i == 0) item->SetShortCut(ShortCut('A', TShiftState{ssCtrl}));
    menu.Items()->Add(std::move(item));
  }
  menu.Popup(10, 10);
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(shown, nullptr);
  const QList<QAction*> actions = shown->actions();
  ASSERT_EQ(actions.size(), 2);
  // QMenu puts what follows the tab into its shortcut column.
  EXPECT_EQ(actions[0]->text().toStdString(), "Select all\tCtrl+A");
  ASSERT_FALSE(actions[0]->icon().isNull());
  const QImage icon = actions[0]->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(icon.pixelColor(8, 8), QColor(255, 0, 0));
  // An index outside the list: no image.
  EXPECT_TRUE(actions[1]->icon().isNull());
  menu.CloseMenu();
}

}  // namespace
}  // namespace varnexa::testing
