// The in-program drag of a control and the hint request a control answers.

#include <gtest/gtest.h>

#include <QtCore/QPoint>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <string>
#include <vector>

#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::widgetOf;

// A move or release of the left button as the source's window gets it.
void pointer(TControl* Source, uint32_t Msg, const TPoint& Client) {
  (void)Source->Perform(Msg, Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(uint32_t(Client.X), uint32_t(Client.Y)));
}

TEST(ControlDrag, MovesAskTheControlUnderThePointerAndTheReleaseDrops) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(100, 80, 400, 300);
  auto* source = new TPanel(&form);
  source->SetParent(&form);
  source->SetBounds(10, 10, 100, 100);
  auto* target = new TPanel(&form);
  target->SetParent(&form);
  target->SetBounds(200, 10, 100, 100);
  form.Show();
  ASSERT_TRUE(processEventsUntil([&] { return widgetOf(target)->isVisible(); }));

  std::vector<TDragState> states;
  std::vector<TObject*> dropped;
  TObject* ended = nullptr;
  int32_t endX = -1;
  target->OnDragOver = [&](TObject*, TObject* Src, int32_t X, int32_t, TDragState State, bool& Accept) {
    EXPECT_EQ(Src, source);
    states.push_back(State);
    // The left 20 columns refuse and the rest accept, so one target serves both outcomes: X 30 is
    // taken, X 5 is not.
    Accept = X >= 20;
  };
  target->OnDragDrop = [&](TObject*, TObject* Src, int32_t, int32_t) { dropped.push_back(Src); };
  source->OnEndDrag = [&](TObject*, TObject* Target, int32_t X, int32_t) {
    ended = Target;
    endX = X;
  };
  // The pointer messages go to the source, so target points are turned into its client
  // coordinates: 30 in the target lies at 200 + 30 - 10 = 220 from the source's left edge, and 5
  // at 195.
  const TPoint overTarget = source->ScreenToClient(target->ClientToScreen(TPoint{30, 40}));
  const TPoint refused = source->ScreenToClient(target->ClientToScreen(TPoint{5, 40}));

  source->BeginDrag(true);
  ASSERT_TRUE(source->Dragging());
  // Still inside the source, so the target hears nothing yet and its first state comes from the
  // next move.
  pointer(source, WM_MOUSEMOVE, TPoint{50, 50});
  pointer(source, WM_MOUSEMOVE, overTarget);
  pointer(source, WM_MOUSEMOVE, refused);
  // Released where the target refuses: no drop.
  pointer(source, WM_LBUTTONUP, refused);
  EXPECT_FALSE(source->Dragging());
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(ended, nullptr);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.front(), dsDragEnter);
  EXPECT_EQ(states[1], dsDragMove);

  source->BeginDrag(true);
  pointer(source, WM_MOUSEMOVE, overTarget);
  pointer(source, WM_LBUTTONUP, overTarget);
  EXPECT_EQ(dropped, (std::vector<TObject*>{source}));
  EXPECT_EQ(ended, target);
  // The end handler gets the point in the target's own coordinates, 30 and not the 220 that was
  // sent.
  EXPECT_EQ(endX, 30);

  // A target freed during the drag is forgotten; a new drag ends the last.
  int32_t ends = 0;
  source->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) { ++ends; };
  source->BeginDrag(true);
  pointer(source, WM_MOUSEMOVE, overTarget);
  // Freed while the pointer is over it: EndDrag below must finish without reaching for the old
  // target.
  delete target;
  source->EndDrag(false);
  EXPECT_EQ(ends, 1);
  // Without the immediate flag the call alone starts no drag, and replacing this waiting one adds
  // nothing to ends.
  source->BeginDrag(false, 3);
  EXPECT_FALSE(source->Dragging());
  source->BeginDrag(true);
  source->BeginDrag(true);
  EXPECT_EQ(ends, 2);
  source->EndDrag(false);
}

// A panel that answers the hint request with the pointer's place, or
// refuses it on its left half.
class HintPanel : public TPanel {
public:
  using TPanel::TPanel;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CM_HINTSHOW) {
      // The request travels as a pointer in LParam, so the answer is written into the sender's own
      // record.
      auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
      seenHint = info->HintStr;
      info->HintStr = "at " + std::to_string(info->CursorPos.X);
      info->CursorRect = TRect{info->CursorPos.X, 0, info->CursorPos.X + 10, 10};
      // A nonzero result refuses: X 20 gives 1, X 120 gives 0.
      Message.Result = info->CursorPos.X < 50 ? 1 : 0;
      // Returning here keeps the base class from changing the answer.
      return;
    }
    TPanel::WndProc(Message);
  }
  // The hint text as it arrived, before the panel replaced it; empty until a request comes.
  std::string seenHint;
};

TEST(ControlHint, TheControlAnswersTheHintRequest) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(100, 80, 400, 300);
  auto* panel = new HintPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 200, 100);
  panel->SetHint("own");
  form.Show();
  QWidget* w = widgetOf(panel);
  ASSERT_TRUE(processEventsUntil([&] { return w->isVisible(); }));
  auto ask = [&](int X) {
    // The event is sent directly, so the answer is in place when ask returns and no real pointer
    // has to rest on the panel.
    QHelpEvent event(QEvent::ToolTip, QPoint(X, 5), w->mapToGlobal(QPoint(X, 5)));
    QApplication::sendEvent(w, &event);
  };
  // Without ShowHint nothing is asked.
  ask(120);
  EXPECT_TRUE(panel->seenHint.empty());
  panel->SetShowHint(true);
  ask(120);
  EXPECT_EQ(panel->seenHint, "own");
  EXPECT_EQ(QToolTip::text().toStdString(), "at 120");
  // Refused: the shown hint goes.
  ask(20);
  // The toolkit hides a tooltip after a short delay, so this polls for up to 2000 ms.
  EXPECT_TRUE(processEventsUntil([] { return !QToolTip::isVisible(); }, 2000));
}

}  // namespace
}  // namespace varnexa
