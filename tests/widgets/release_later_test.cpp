// The deferred free of a component: not while one of its own events is being
// handled, not inside an event loop that began after it was asked for, and
// not at all once other hands freed the component.

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <memory>

#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/release_later.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::widgetOf;

struct RlWatched : TForm {
  RlWatched(TComponent* Owner, bool* Destroyed) : TForm(Owner), destroyed(Destroyed) {}
  ~RlWatched() override { *destroyed = true; }
  bool* destroyed;
};

// A modal loop of a while, as a dialog runs one.
void rlRunLoop() {
  QEventLoop loop;
  QTimer::singleShot(150, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(ReleaseLater, WaitsForItsOwnEventAndForLoopsBegunSince) {
  Application()->Initialize();
  // A mouse handler of the form lets it go and opens a dialog.
  bool destroyed = false;
  auto* form = new RlWatched(nullptr, &destroyed);
  form->SetBounds(50, 50, 200, 100);
  form->Show();
  bool aliveInDialog = false;
  form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    ReleaseLater(form);
    rlRunLoop();
    aliveInDialog = !destroyed;
  };
  QWidget* w = widgetOf(form);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  EXPECT_TRUE(aliveInDialog);
  EXPECT_FALSE(destroyed) << "freed inside the handler";
  EXPECT_TRUE(processEventsUntil([&] { return destroyed; }));

  // Let go, then a loop begins before the free's turn came: not inside it.
  destroyed = false;
  form = new RlWatched(nullptr, &destroyed);
  ReleaseLater(form);
  rlRunLoop();
  EXPECT_FALSE(destroyed) << "freed inside a loop begun after the request";
  EXPECT_TRUE(processEventsUntil([&] { return destroyed; }));

  // Closed with caFree: the same deferred free.
  destroyed = false;
  form = new RlWatched(nullptr, &destroyed);
  form->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  form->Show();
  form->Close();
  rlRunLoop();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(processEventsUntil([&] { return destroyed; }));
}

TEST(ReleaseLater, AComponentItsOwnerFreedFirstIsForgotten) {
  Application()->Initialize();
  bool destroyed = false;
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* form = new RlWatched(owner.get(), &destroyed);
  ReleaseLater(form);
  ReleaseLater(form);
  owner.reset();
  EXPECT_TRUE(destroyed);
  // Nothing is freed twice (the sanitizer build would tell).
  testing::processPending();
  rlRunLoop();
}

}  // namespace
}  // namespace varnexa
