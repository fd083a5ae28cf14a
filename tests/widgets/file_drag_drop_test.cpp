// File lists dropped onto a control: simulated drops sent to the control's
// widget, the effect rules, and the registration's life.

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/file_drag_drop.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::widgetOf;

struct DropRecord {
  int calls = 0;
  int32_t x = 0, y = 0, effect = -1;
  std::vector<std::string> files;
};

struct DropFixture {
  TForm form{nullptr};
  TPanel* panel = nullptr;
  TVXFileDragDrop* dragDrop = nullptr;
  DropRecord record;
  DropFixture() {
    Application()->Initialize();
    form.SetBounds(100, 100, 300, 200);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 200, 150);
    dragDrop = new TVXFileDragDrop(&form);
    dragDrop->OnFileDrop = [this](TObject*, int32_t x, int32_t y, TStrings* files, int32_t effect) {
      ++record.calls;
      record.x = x;
      record.y = y;
      record.effect = effect;
      record.files.clear();
      for (int32_t i = 0; i < files->Count(); ++i) record.files.push_back(files->Strings(i));
    };
  }

  // Sends a drop of Files at Pos (panel coordinates); true when the widget
  // accepted it.
  bool drop(const std::vector<std::string>& files, QPoint pos, Qt::KeyboardModifiers mods,
            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
    data.setUrls(urls);
    // The toolkit delivers a drop to the widget the drag entered.
    QDragEnterEvent enter(pos, actions, &data, Qt::NoButton, mods);
    QApplication::sendEvent(widgetOf(panel), &enter);
    QDropEvent event(QPointF(pos), actions, &data, Qt::NoButton, mods);
    event.setAccepted(false);
    QApplication::sendEvent(widgetOf(panel), &event);
    QDragLeaveEvent leave;
    QApplication::sendEvent(widgetOf(panel), &leave);
    return event.isAccepted();
  }
};

TEST(FileDragDrop, DropsReportFilesPointAndEffect) {
  DropFixture f;
  f.dragDrop->SetDropControl(f.panel);
  f.dragDrop->SetEnableDropping(true);
  ASSERT_TRUE(f.dragDrop->EnableDropping());
  f.form.Show();
  const std::vector<std::string> files{"/tmp/one image.png", "/tmp/two.jpg"};

  struct Case {
    const char* name;
    TVXFileDragDropActions actions;
    Qt::KeyboardModifiers mods;
    int32_t effect;
  };
  const Case cases[] = {
      {"both, no key: copy", TVXFileDragDropActions{vxdaCopy, vxdaMove}, Qt::NoModifier, 1},
      {"both, Shift: move", TVXFileDragDropActions{vxdaCopy, vxdaMove}, Qt::ShiftModifier, 2},
      {"both, Control: copy", TVXFileDragDropActions{vxdaCopy, vxdaMove}, Qt::ControlModifier, 1},
      {"copy only, Shift: copy", TVXFileDragDropActions{vxdaCopy}, Qt::ShiftModifier, 1},
      {"move only: move", TVXFileDragDropActions{vxdaMove}, Qt::NoModifier, 2},
      {"none allowed: 0", TVXFileDragDropActions{}, Qt::ShiftModifier, 0},
  };
  for (const Case& c : cases) {
    f.dragDrop->SetDropActions(c.actions);
    f.record = DropRecord{};
    const bool accepted = f.drop(files, QPoint(7, 9), c.mods);
    EXPECT_EQ(f.record.calls, 1) << c.name;
    EXPECT_EQ(f.record.effect, c.effect) << c.name;
    EXPECT_EQ(accepted, c.effect != 0) << c.name;
    EXPECT_EQ(f.record.files, files) << c.name;
    const TPoint screen = f.panel->ClientToScreen(TPoint{7, 9});
    EXPECT_EQ(f.record.x, screen.X) << c.name;
    EXPECT_EQ(f.record.y, screen.Y) << c.name;
  }

  // Data without files is not a file drop.
  f.record = DropRecord{};
  EXPECT_FALSE(f.drop({}, QPoint(5, 5), Qt::NoModifier));
  EXPECT_EQ(f.record.calls, 0);

  // A handler that fails does not unwind into the toolkit.
  f.dragDrop->SetDropActions(TVXFileDragDropActions{vxdaCopy});
  f.dragDrop->OnFileDrop = [](TObject*, int32_t, int32_t, TStrings*, int32_t) { throw std::runtime_error("no"); };
  EXPECT_TRUE(f.drop(files, QPoint(1, 1), Qt::NoModifier));

  // Switched off: drops are no longer taken.
  f.dragDrop->OnFileDrop = [&](TObject*, int32_t, int32_t, TStrings*, int32_t) { ++f.record.calls; };
  f.dragDrop->SetEnableDropping(false);
  f.record = DropRecord{};
  EXPECT_FALSE(f.drop(files, QPoint(5, 5), Qt::NoModifier));
  EXPECT_EQ(f.record.calls, 0);
}

TEST(FileDragDrop, EnablingNeedsAControlAndFollowsIt) {
  DropFixture f;
  // Switched on before there is a control: stays off, and setting the control
  // afterwards does not switch it on.
  f.dragDrop->SetEnableDropping(true);
  EXPECT_FALSE(f.dragDrop->EnableDropping());
  f.dragDrop->SetDropControl(f.panel);
  EXPECT_FALSE(f.dragDrop->EnableDropping());
  EXPECT_FALSE(f.drop({"/tmp/a.png"}, QPoint(5, 5), Qt::NoModifier));
  EXPECT_EQ(f.record.calls, 0);

  f.dragDrop->SetEnableDropping(true);
  EXPECT_TRUE(f.drop({"/tmp/a.png"}, QPoint(5, 5), Qt::NoModifier));
  EXPECT_EQ(f.record.calls, 1);
  // Clearing the control switches dropping off and unregisters it.
  f.dragDrop->SetDropControl(nullptr);
  EXPECT_FALSE(f.dragDrop->EnableDropping());
  EXPECT_FALSE(f.drop({"/tmp/a.png"}, QPoint(5, 5), Qt::NoModifier));
  EXPECT_EQ(f.record.calls, 1);

  // The control freed first: the component forgets it.
  f.dragDrop->SetDropControl(f.panel);
  f.dragDrop->SetEnableDropping(true);
  delete f.panel;
  f.panel = nullptr;
  EXPECT_EQ(f.dragDrop->DropControl(), nullptr);
  EXPECT_FALSE(f.dragDrop->EnableDropping());
}

TEST(FileDragDrop, DragSourceRules) {
  DropFixture f;
  struct Case {
    bool escape;
    uint32_t keys;
    HRESULT expected;
  };
  const Case cases[] = {
      {true, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {false, 0, DRAGDROP_S_DROP},
      {false, MK_LBUTTON | MK_SHIFT, S_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(f.dragDrop->QueryContinueDrag(c.escape, c.keys), c.expected) << c.keys;
  EXPECT_EQ(f.dragDrop->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  // No files: no drag (nothing to wait for).
  TStringList none;
  f.dragDrop->InitiateDragging(&none, TVXFileDragDropActions{vxdaCopy});
  f.dragDrop->InitiateDragging(nullptr, TVXFileDragDropActions{});
  uint32_t effect = 7;
  EXPECT_EQ(DoDragDrop({}, DROPEFFECT_COPY, effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

}  // namespace
}  // namespace varnexa
