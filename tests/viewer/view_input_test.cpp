// Pen, touch gestures, special keys, the context menu and the hover toolbar
// of the single-image view, driven by real toolkit events sent to the view's
// widget on the offscreen platform.

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
#include <QtGui/QTouchEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/pointer_input.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_input_devices.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/brush_tool.h"
#include "viewer/varnexa_view_hooks.h"
#include "viewer/view_hover_toolbar.h"

namespace varnexa::testing {
namespace {

QWidget* inputWidgetOf(TWinControl* Control) { return static_cast<QWidget*>(detail::controlWidget(Control)); }

// A view of 300 x 200 on a form with a 200 x 150 image of one grey.
struct InputView : ViewOnForm {
  InputView() : ViewOnForm(300, 200) {
    EXPECT_TRUE(view->OwnBitmap()->Allocate(200, 150, vx24RGB));
    view->OwnBitmap()->Fill(TRGBA{200, 200, 200, 255});
    view->Update();
    view->ImageChange(0);
    show();
    widget = inputWidgetOf(view);
  }

  TestInputDevices devices{7001};
  const QPointingDevice& penDevice = devices.pen;

  // A tablet event at the client point with Pressure 0..1.
  void pen(QEvent::Type Type, int32_t X, int32_t Y, double Pressure, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    const QPointF local(X, Y);
    QTabletEvent e(Type, &penDevice, local, widget->mapToGlobal(local), Pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                   Button, Buttons);
    QApplication::sendEvent(widget, &e);
  }
  void penDown(int32_t X, int32_t Y, double Pressure) {
    pen(QEvent::TabletPress, X, Y, Pressure, Qt::LeftButton, Qt::LeftButton);
  }
  void penMove(int32_t X, int32_t Y, double Pressure, bool Contact = true) {
    pen(QEvent::TabletMove, X, Y, Pressure, Qt::NoButton, Contact ? Qt::LeftButton : Qt::NoButton);
  }
  void penUp(int32_t X, int32_t Y) { pen(QEvent::TabletRelease, X, Y, 0, Qt::LeftButton, Qt::NoButton); }

  // Touch points at client positions; an empty list lifts every finger.
  void touch(QEvent::Type Type, const std::vector<QPointF>& Points, QEventPoint::State State) {
    sendTestTouch(widget, devices.touch, Type, Points, State);
  }
  // Two fingers down at the first pair, through the others, then lifted.
  void twoFingers(const std::vector<std::pair<QPointF, QPointF>>& Path) {
    touch(QEvent::TouchBegin, {Path.front().first, Path.front().second}, QEventPoint::Pressed);
    for (size_t i = 1; i < Path.size(); ++i)
      touch(QEvent::TouchUpdate, {Path[i].first, Path[i].second}, QEventPoint::Updated);
    touch(QEvent::TouchEnd, {Path.back().first, Path.back().second}, QEventPoint::Released);
  }

  void rightClick(int32_t X, int32_t Y) {
    const QPointF local(X, Y);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
  }

  // A button below the view, to take the focus away from it.
  TButton* addOtherButton() {
    auto* other = new TButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 220, 80, 24);
    return other;
  }
  // The form shown and active, the focus in the view.
  void focusView() {
    form->Show();
    QApplication::setActiveWindow(inputWidgetOf(form.get()));
    processPending();
    view->SetFocus();
    processPending();
  }

  QWidget* widget = nullptr;
};

// The gestures are bound while a test runs.
struct GestureBinding {
  GestureBinding() { VXBindGestureFunctions(); }
  ~GestureBinding() { VXUnbindGestureFunctions(); }
};

// The width of the run of pixels that differ from the background grey on
// row Y, or 0.
int32_t paintedRunWidth(TVXBitmap& Bitmap, int32_t Y) {
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < Bitmap.Width(); ++x) {
    const TRGB p = Bitmap.GetPixels_vx24RGB(x, Y);
    if (p.r != 200 || p.g != 200 || p.b != 200) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

struct PenNotice {
  TVXPointerEventType event;
  int32_t x, y, pressure;
};

TEST(ViewPenInput, PenStrokesPaintThroughTheBrushWithTheirPressure) {
  InputView f;
  TVXMouseInteractGeneral modes;
  modes.Include(miBrushTool);
  f.view->SetMouseInteract(modes);
  TVXBrushToolInteraction* tool = f.view->BrushTool();
  tool->SetBrushShape(vxcsRectangle);
  tool->SetBrushSize(40);
  tool->PenEffects()->SetBrushSizeEnabled(enTrue);
  tool->PenEffects()->SetOpacityEnabled(enFalse);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // A light touch at row 40, a firm one at row 110: the brush follows the
  // pressure (size 40 - 40 * 0.75 * (1024 - p) / 1024 for p of 1024).
  f.penDown(ox + 50, oy + 40, 0.25);
  const int32_t lightSize = tool->CurrentBrushSizeX();
  f.penUp(ox + 50, oy + 40);
  f.penDown(ox + 140, oy + 110, 1.0);
  const int32_t firmSize = tool->CurrentBrushSizeX();
  f.penUp(ox + 140, oy + 110);
  EXPECT_LT(lightSize, firmSize);
  EXPECT_EQ(firmSize, 40);
  EXPECT_EQ(lightSize, int32_t(std::lround(40 - 40 * 0.75 * (1024 - 256) / 1024.0)));
  EXPECT_EQ(paintedRunWidth(*f.view->OwnBitmap(), 40), lightSize);
  EXPECT_EQ(paintedRunWidth(*f.view->OwnBitmap(), 110), firmSize);
}

TEST(ViewPenInput, PenMessagesBecomeDownMoveUpHoverAndTouchIsNoPen) {
  InputView f;
  std::vector<PenNotice> notices;
  int32_t exCalls = 0;
  f.view->OnPointer = [&](TObject*, TVXPointerEventType Event, TMouseButton Button, TShiftState, int32_t X, int32_t Y,
                          int32_t Pressure) {
    EXPECT_EQ(Button, Event == vxpeHover || Event == vxpeUp ? mbMiddle : mbLeft);
    notices.push_back(PenNotice{Event, X, Y, Pressure});
  };
  f.view->OnPointerEx = [&](TObject*, TVXPointerEventType&, TMouseButton&, TShiftState&, int32_t, int32_t, int32_t,
                            TVXPointerFlags Flags, POINTER_PEN_INFO& Info) {
    EXPECT_TRUE(Flags.Contains(ptrInRange));
    EXPECT_EQ(Info.pointerInfo.pointerType, PT_PEN);
    ++exCalls;
  };
  f.penDown(30, 40, 0.5);
  // The first move after a down always counts; then a pressure within the
  // same step of 10 at the same place is no change.
  f.penMove(31, 40, 0.5);
  f.penMove(31, 40, 0.5 + 5.0 / 1024);
  f.penUp(31, 40);
  f.penMove(60, 70, 0, false);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].event, vxpeDown);
  EXPECT_EQ(notices[0].pressure, 512);
  EXPECT_EQ(notices[0].x, 30);
  EXPECT_EQ(notices[0].y, 40);
  EXPECT_EQ(notices[1].event, vxpeMove);
  EXPECT_EQ(notices[1].x, 31);
  EXPECT_EQ(notices[2].event, vxpeUp);
  EXPECT_EQ(notices[3].event, vxpeHover);
  EXPECT_EQ(notices[3].x, 60);
  EXPECT_EQ(notices[3].y, 70);
  EXPECT_EQ(exCalls, 5) << "OnPointerEx hears every message";
  // A finger is a pointer but no pen.
  notices.clear();
  exCalls = 0;
  f.touch(QEvent::TouchBegin, {QPointF(20, 20)}, QEventPoint::Pressed);
  f.touch(QEvent::TouchEnd, {QPointF(20, 20)}, QEventPoint::Released);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(exCalls, 0);
}

TEST(ViewGestures, OptionsStartAsDocumentedAndPanAndLayerMoveExcludeEachOther) {
  InputView f;
  TVXViewerGestures* g = f.view->Gestures();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->Enabled());
  EXPECT_TRUE(g->Pan()->Inertia());
  EXPECT_FALSE(g->Pan()->SnapValues());
  EXPECT_TRUE(g->Zoom()->Inertia());
  EXPECT_TRUE(g->Zoom()->SnapValues());
  EXPECT_DOUBLE_EQ(g->Zoom()->SnapDelta(), 5.0);
  EXPECT_DOUBLE_EQ(g->Zoom()->Min, 1.0);
  EXPECT_DOUBLE_EQ(g->Zoom()->Max, 8000.0);
  EXPECT_FALSE(g->LayerRotate()->Inertia());
  EXPECT_FALSE(g->LayerMove()->Inertia());
  EXPECT_EQ(g->Pan()->BoundingBox.Left, INT32_MIN);
  EXPECT_EQ(g->LayerMove()->BoundingBox.Bottom, INT32_MAX);
  g->Pan()->SetEnabled(true);
  g->LayerMove()->SetEnabled(true);
  EXPECT_FALSE(g->Pan()->Enabled());
  g->Pan()->SetEnabled(true);
  EXPECT_FALSE(g->LayerMove()->Enabled());
  EXPECT_TRUE(g->Enabled());
}

TEST(ViewGestures, PinchZoomsWithinTheBoundsAndSnapsToOneHundred) {
  GestureBinding binding;
  InputView f;
  f.view->Gestures()->Zoom()->SetEnabled(true);
  const QPointF c(150, 100);
  auto pair = [&](double half) { return std::pair{c - QPointF(half, 0), c + QPointF(half, 0)}; };
  struct ZoomCase {
    double endHalf;
    double zoom;
  } cases[] = {
      {100, 200},     // the distance doubles
      {51.5, 100},    // 103 % snaps to 100 %
      {25, 50},       // halved
      {10000, 8000},  // stops at Max
      {0.2, 1},       // stops at Min
  };
  for (const ZoomCase& zc : cases) {
    f.view->SetZoom(100);
    f.twoFingers({pair(50), pair(zc.endHalf)});
    EXPECT_NEAR(f.view->Zoom(), zc.zoom, 1e-9) << "fingers ending " << 2 * zc.endHalf << " apart";
  }
  // Disabled, the pinch changes nothing.
  f.view->Gestures()->Zoom()->SetEnabled(false);
  f.view->SetZoom(100);
  f.twoFingers({pair(50), pair(100)});
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
}

TEST(ViewGestures, PanScrollsAndTheApplicationCanTakeAGestureOver) {
  GestureBinding binding;
  InputView f;
  f.view->SetZoom(400);
  f.view->SetViewXY(100, 100);
  f.view->Gestures()->Pan()->SetEnabled(true);
  // Two fingers drawn 30 left and 20 up scroll the view 30 right and 20 down.
  f.twoFingers({{QPointF(100, 100), QPointF(140, 100)}, {QPointF(85, 90), QPointF(125, 90)},
                {QPointF(70, 80), QPointF(110, 80)}});
  EXPECT_EQ(f.view->ViewX(), 130);
  EXPECT_EQ(f.view->ViewY(), 120);
  // The bounding box holds the view position.
  f.view->Gestures()->Pan()->BoundingBox = TRect{0, 0, 110, 500};
  f.view->SetViewXY(100, 100);
  f.twoFingers({{QPointF(100, 100), QPointF(140, 100)}, {QPointF(50, 100), QPointF(90, 100)}});
  EXPECT_EQ(f.view->ViewX(), 110);
  // A handler that takes the gestures over: nothing moves, and it saw the
  // begin, the pan and the end.
  std::vector<TVXGestureID> seen;
  f.view->OnVarnexaGesture = [&](TObject*, TVXGestureFlags, TVXGestureID ID, TSmallPoint, int32_t, int32_t, int32_t,
                                 int32_t, bool& Handled) {
    seen.push_back(ID);
    Handled = true;
  };
  f.view->SetViewXY(100, 100);
  f.twoFingers({{QPointF(100, 100), QPointF(140, 100)}, {QPointF(80, 100), QPointF(120, 100)}});
  EXPECT_EQ(f.view->ViewX(), 100);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), vxgiBegin);
  EXPECT_EQ(seen[1], vxgiPan);
  EXPECT_EQ(seen.back(), vxgiEnd);
}

// One gesture message as the platform sends it; true when the view closed
// the information handle itself.
bool sendGestureMessage(TVarnexaView* View, uint32_t Id, uint32_t Flags, QPoint Screen, uint64_t Arguments,
                        LRESULT* Result = nullptr) {
  GESTUREINFO info;
  info.dwID = Id;
  info.dwFlags = Flags;
  info.ptsLocation.x = int16_t(Screen.x());
  info.ptsLocation.y = int16_t(Screen.y());
  info.ullArguments = Arguments;
  const HGESTUREINFO h = detail::openGestureInfo(info);
  const LRESULT r = View->Perform(WM_GESTURE, Id, LPARAM(h));
  if (Result) *Result = r;
  return !CloseGestureInfoHandle(h);
}

TEST(ViewGestures, InertiaActsOnlyWhereAllowedAndATakenGestureIsClosedByTheView) {
  GestureBinding binding;
  InputView f;
  f.view->SetZoom(400);
  f.view->SetViewXY(100, 100);
  f.view->Gestures()->Pan()->SetEnabled(true);
  const QPoint start = f.widget->mapToGlobal(QPoint(100, 100));
  LRESULT result = 0;
  // A begin message goes on to the default handling, which closes the handle.
  EXPECT_FALSE(sendGestureMessage(f.view, GID_PAN, GF_BEGIN, start, 0, &result));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(sendGestureMessage(f.view, GID_PAN, 0, start - QPoint(10, 0), 0, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(f.view->ViewX(), 110);
  // The glide after the fingers left: acts with Inertia (the default) ...
  EXPECT_TRUE(sendGestureMessage(f.view, GID_PAN, GF_INERTIA, start - QPoint(20, 0), 0));
  EXPECT_EQ(f.view->ViewX(), 120);
  // ... and not without.
  f.view->Gestures()->Pan()->SetInertia(false);
  EXPECT_FALSE(sendGestureMessage(f.view, GID_PAN, GF_INERTIA, start - QPoint(30, 0), 0, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(f.view->ViewX(), 120);
  // Taken over by the application: the view closes the handle, nothing moves.
  TVXGestureFlags seenFlags;
  int32_t seenValue = -1;
  f.view->OnVarnexaGesture = [&](TObject*, TVXGestureFlags Flags, TVXGestureID, TSmallPoint, int32_t Value, int32_t,
                                 int32_t, int32_t, bool& Handled) {
    seenFlags = Flags;
    seenValue = Value;
    Handled = true;
  };
  EXPECT_TRUE(sendGestureMessage(f.view, GID_PAN, GF_END, start - QPoint(60, 0), 77, &result));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(seenFlags.Contains(vxgfEnd));
  EXPECT_EQ(seenValue, 77);
  EXPECT_EQ(f.view->ViewX(), 120);
  // With every option off the messages go to the platform untouched.
  f.view->OnVarnexaGesture = nullptr;
  f.view->Gestures()->Pan()->SetEnabled(false);
  EXPECT_FALSE(sendGestureMessage(f.view, GID_PAN, 0, start - QPoint(60, 0), 0, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(f.view->ViewX(), 120);
}

TEST(ViewGestures, LayerGesturesMoveAndRotateTheCurrentLayerWithSnapping) {
  GestureBinding binding;
  InputView f;
  const int32_t idx = f.view->LayersAddEx(vxlkImage, 50, 30, 60, 40, nullptr, false, false, false, false);
  ASSERT_GT(idx, 0);
  f.view->SetLayersCurrent(idx);
  TVXLayer* layer = f.view->CurrentLayer();
  f.view->Gestures()->LayerMove()->SetEnabled(true);
  // At 100 % the layer follows the fingers pixel for pixel.
  f.twoFingers({{QPointF(100, 100), QPointF(140, 100)}, {QPointF(140, 110), QPointF(180, 110)}});
  EXPECT_EQ(layer->PosX(), 90);
  EXPECT_EQ(layer->PosY(), 40);
  // Dragged to 4 pixels from the left edge it snaps to 0.
  f.twoFingers({{QPointF(100, 100), QPointF(140, 100)}, {QPointF(14, 100), QPointF(54, 100)}});
  EXPECT_EQ(layer->PosX(), 0);
  EXPECT_EQ(layer->PosY(), 40);
  f.view->Gestures()->LayerMove()->SetEnabled(false);
  f.view->Gestures()->LayerRotate()->SetEnabled(true);
  // Fingers turned counter-clockwise by Turn degrees about their centre.
  auto turned = [](double Turn) {
    const double r = Turn * std::numbers::pi / 180;
    const QPointF c(150, 100), d(50 * std::cos(r), -50 * std::sin(r));
    return std::pair{c - d, c + d};
  };
  struct RotateCase {
    double turn;
    double rotate;
  } cases[] = {{47, 45}, {-43, -45}, {30, 30}};
  for (const RotateCase& rc : cases) {
    layer->SetRotate(0);
    f.twoFingers({turned(0), turned(rc.turn / 2), turned(rc.turn)});
    // The layer keeps its angle in 0 .. 360.
    EXPECT_NEAR(std::remainder(layer->Rotate() - rc.rotate, 360), 0, 0.02) << "turn " << rc.turn;
  }
}

TEST(ViewSpecialKeys, ArrowsMoveTheSelectionOrScrollUnlessTheApplicationTakesThem) {
  InputView f;
  f.view->SetSelectionBase(vxsbBitmap);
  // Free ratio: sizing drags the bottom-right corner by the step.
  f.view->SetSelectionAspectRatio(0);
  f.view->Select(20, 20, 60, 50);
  ASSERT_TRUE(f.view->Selected());
  TVXSelectionOptions o = f.view->SelectionOptions();
  o.Include(vxsoAllowMoveByKeyboard);
  f.view->SetSelectionOptions(o);
  const int32_t x1 = f.view->SelX1(), x2 = f.view->SelX2();
  // A real key press asks the view first.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(f.widget, &down);
  EXPECT_EQ(f.view->SelX1(), x1 - 1);
  TVXShiftLock lock = f.view->ShiftKeyLock();
  lock.Include(vxssShift_FastMove);
  f.view->SetShiftKeyLock(lock);
  EXPECT_EQ(f.view->Perform(CM_WANTSPECIALKEY, VK_RIGHT, 0), 1);
  EXPECT_EQ(f.view->SelX1(), x1 + 9);
  lock.Include(vxssCtrl_KeySizing);
  f.view->SetShiftKeyLock(lock);
  f.view->Perform(CM_WANTSPECIALKEY, VK_RIGHT, 0);
  EXPECT_EQ(f.view->SelX1(), x1 + 9);
  EXPECT_EQ(f.view->SelX2(), x2 + 19);
  // A handler that takes the key stops the view's own handling.
  f.view->OnSpecialKey = [](TObject*, uint16_t, TShiftState, bool& Handled) { Handled = true; };
  EXPECT_EQ(f.view->Perform(CM_WANTSPECIALKEY, VK_LEFT, 0), 1);
  EXPECT_EQ(f.view->SelX1(), x1 + 9);
  // Without a selection the arrows scroll.
  f.view->OnSpecialKey = nullptr;
  f.view->SetShiftKeyLock(TVXShiftLock());
  f.view->Deselect();
  f.view->SetZoom(400);
  f.view->SetViewXY(50, 50);
  f.view->Perform(CM_WANTSPECIALKEY, VK_DOWN, 0);
  EXPECT_EQ(f.view->ViewY(), 51);
  EXPECT_EQ(f.view->ViewX(), 50);
}

// The UI kit's menu and toolbar stand-ins: the menu gets one item per
// call, tagged with the ToolbarID; the toolbar records what the view asks.
struct FakeHoverToolbar : IVXViewHoverToolbar {
  static inline int32_t alive = 0;
  static inline FakeHoverToolbar* last = nullptr;
  FakeHoverToolbar() {
    ++alive;
    last = this;
  }
  ~FakeHoverToolbar() override {
    --alive;
    if (last == this) last = nullptr;
  }
  TVarnexaViewHoverToolbar* HoverToolbar() noexcept override { return nullptr; }
  TVXViewMode ButtonMode() const override { return mode; }
  void SetButtonMode(TVXViewMode Value) override { mode = Value; }
  void SetLockUpdate(bool Value) override { locked = Value; }
  int32_t CurrentLayerKind() const override { return -1; }
  TVarnexaViewButtons CurrentVarnexaViewButtons() const override { return {}; }
  bool ToolbarVisible() const override { return visible; }
  void SetToolbarVisible(bool Value) override { visible = Value; }
  bool ToolbarHasFocus() const override { return false; }
  TVXViewMode mode = vxvEditing;
  bool locked = true;
  bool visible = false;
};

struct FakeToolbarHooks {
  FakeToolbarHooks() {
    ViewToolbarHooks hooks;
    hooks.CreateHoverToolbar = [](TVarnexaView*) -> std::unique_ptr<IVXViewHoverToolbar> {
      return std::make_unique<FakeHoverToolbar>();
    };
    hooks.FillPopupMenu = [](TPopupMenu* Menu, TVarnexaView*, const TVarnexaViewButtons& Buttons, int32_t ToolbarID) {
      Menu->Items()->Clear();
      if (Buttons.Empty()) return;
      auto item = std::make_unique<TMenuItem>(nullptr);
      item->SetCaption("item");
      item->SetTag(ToolbarID);
      Menu->Items()->Add(std::move(item));
    };
    installViewToolbarHooks(hooks);
  }
  ~FakeToolbarHooks() { installViewToolbarHooks(ViewToolbarHooks{}); }
};

TEST(ViewContextMenu, RightClickChoosesTheModeAndShowsTheFilledMenu) {
  InputView f;
  int32_t popups = 0;
  TPopupMenu* shown = nullptr;
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t, int32_t) {
    ++popups;
    shown = Menu;
  });
  struct ResetHook {
    ~ResetHook() { TPopupMenu::SetPopupHook(nullptr); }
  } resetHook;
  f.view->SetPopupMenus(TVXViewModes{vxvViewing});
  // Without the UI kit's filler the view has no menu of its own.
  f.rightClick(100, 100);
  EXPECT_EQ(popups, 0);
  FakeToolbarHooks hooks;
  f.view->SetPopupMenus({});
  // No modes: no menu.
  f.rightClick(100, 100);
  EXPECT_EQ(popups, 0);
  f.view->SetPopupMenus(TVXViewModes{vxvViewing});
  // A handler that sets Handled does not keep the view's menu away.
  bool handlerRan = false;
  f.view->OnContextPopup = [&](TObject*, TPoint, bool& Handled) {
    handlerRan = true;
    Handled = true;
  };
  f.rightClick(100, 100);
  EXPECT_TRUE(handlerRan);
  ASSERT_EQ(popups, 1);
  EXPECT_EQ(shown, f.view->ContextPopupMenu());
  EXPECT_EQ(shown->Items()->Items(0)->Tag(), 11000);
  // Selection only: outside the selection no menu, inside the selection's.
  f.view->SetPopupMenus(TVXViewModes{vxvSelection});
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.view->Select(ox + 10, oy + 10, ox + 60, oy + 60);
  f.rightClick(ox + 150, oy + 120);
  EXPECT_EQ(popups, 1);
  f.rightClick(ox + 30, oy + 30);
  ASSERT_EQ(popups, 2);
  EXPECT_EQ(shown->Items()->Items(0)->Tag(), 11003);
  // An empty menu is not shown.
  const TVarnexaViewButtons selectionSet = VXGetGlobalSettings()->ImageSelectionPopupMenu;
  VXGetGlobalSettings()->ImageSelectionPopupMenu = {};
  f.rightClick(ox + 30, oy + 30);
  EXPECT_EQ(popups, 2);
  VXGetGlobalSettings()->ImageSelectionPopupMenu = selectionSet;
  // The control's own popup menu wins.
  TPopupMenu own(nullptr);
  auto item = std::make_unique<TMenuItem>(nullptr);
  item->SetCaption("Own");
  own.Items()->Add(std::move(item));
  f.view->SetPopupMenu(&own);
  f.view->OnContextPopup = nullptr;
  f.rightClick(ox + 30, oy + 30);
  ASSERT_EQ(popups, 3);
  EXPECT_EQ(shown, &own);
  f.view->SetPopupMenu(nullptr);
}

TEST(ViewHoverToolbar, ShownWhileTheViewHasTheFocusAndFreedWhenItLeaves) {
  FakeToolbarHooks hooks;
  InputView f;
  TButton* other = f.addOtherButton();
  f.focusView();
  ASSERT_TRUE(f.view->Focused());
  EXPECT_EQ(FakeHoverToolbar::alive, 0) << "no modes, no toolbar";
  f.view->SetAutoToolbars(TVXViewModes{vxvViewing});
  ASSERT_EQ(FakeHoverToolbar::alive, 1);
  FakeHoverToolbar* bar = FakeHoverToolbar::last;
  EXPECT_TRUE(bar->visible);
  EXPECT_FALSE(bar->locked);
  EXPECT_EQ(bar->mode, vxvViewing);
  // Another mode makes a new one.
  f.view->SetAutoToolbars(TVXViewModes{vxvEditing});
  ASSERT_EQ(FakeHoverToolbar::alive, 1);
  EXPECT_NE(FakeHoverToolbar::last, nullptr);
  EXPECT_EQ(FakeHoverToolbar::last->mode, vxvEditing);
  // A selection outside the visible area shows none, even with viewing on.
  f.view->SetAutoToolbars(TVXViewModes{vxvSelection, vxvViewing});
  f.view->SetSelectionBase(vxsbBitmap);
  f.view->Select(0, 0, 190, 140);
  f.view->SetZoom(400);
  f.view->UpdateAutoToolbar();
  EXPECT_EQ(FakeHoverToolbar::alive, 0);
  f.view->SetZoom(100);
  f.view->Deselect();
  f.view->SetAutoToolbars(TVXViewModes{vxvViewing});
  ASSERT_EQ(FakeHoverToolbar::alive, 1);
  // The focus elsewhere on a form that is not the main form: freed.
  other->SetFocus();
  processPending();
  processEventsUntil([&] { return FakeHoverToolbar::alive == 0; });
  EXPECT_EQ(FakeHoverToolbar::alive, 0);
}

// The view on the application's main form: losing the focus hides the
// toolbar and keeps it; the focus back shows the same one again.
TEST(ViewHoverToolbar, OnTheMainFormALeftToolbarIsHiddenAndKept) {
  FakeToolbarHooks hooks;
  InputView f;
  TButton* other = f.addOtherButton();
  TComponent* savedMain = Application()->MainForm();
  Application()->SetMainForm(f.form.get());
  struct RestoreMain {
    TComponent* main;
    ~RestoreMain() { Application()->SetMainForm(main); }
  } restoreMain{savedMain};
  f.focusView();
  ASSERT_TRUE(f.view->Focused());
  f.view->SetAutoToolbars(TVXViewModes{vxvViewing});
  ASSERT_EQ(FakeHoverToolbar::alive, 1);
  FakeHoverToolbar* bar = FakeHoverToolbar::last;
  ASSERT_TRUE(bar->visible);
  other->SetFocus();
  processEventsUntil([&] { return !bar->visible; });
  EXPECT_FALSE(bar->visible);
  EXPECT_EQ(FakeHoverToolbar::alive, 1);
  EXPECT_EQ(FakeHoverToolbar::last, bar);
  f.view->SetFocus();
  processEventsUntil([&] { return bar->visible; });
  EXPECT_TRUE(bar->visible);
  EXPECT_EQ(FakeHoverToolbar::last, bar);
}

// A negative drawing offset hides a strip of that width on each side of
// the client area: a selection reaching into a strip shows no toolbar.
TEST(ViewHoverToolbar, ASelectionMustKeepClearOfWhatANegativeOffsetHides) {
  FakeToolbarHooks hooks;
  InputView f;
  f.focusView();
  ASSERT_TRUE(f.view->Focused());
  // The image layer moved right on a canvas that follows the layers,
  // centred and wider than the view: the drawing starts left of the client.
  f.view->SetLayerOptions(f.view->LayerOptions() + TVXLayerOptions{loDynamicCanvas});
  f.view->SetImageHorizAlignment(vxhCenter);
  f.view->GetLayer(0)->SetPosX(40);
  f.view->SetZoom(200);
  f.view->Update();
  ASSERT_LT(f.view->OffsetX(), 0);
  const int32_t hidden = -f.view->OffsetX();
  const int32_t w = f.view->ClientWidth();
  f.view->SetSelectionBase(vxsbBitmap);
  f.view->SetAutoToolbars(TVXViewModes{vxvSelection});
  struct Case {
    const char* what;
    int32_t left, right;
    bool shown;
  };
  const Case cases[] = {
      {"clear of both strips", hidden + 10, w - hidden - 10, true},
      {"into the left strip", hidden - 10, hidden + 60, false},
      {"into the right strip", w - hidden - 60, w - hidden + 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.view->Select(f.view->XScr2Bmp(c.left), f.view->YScr2Bmp(50), f.view->XScr2Bmp(c.right), f.view->YScr2Bmp(100));
    ASSERT_TRUE(f.view->Selected());
    f.view->UpdateAutoToolbar();
    EXPECT_EQ(FakeHoverToolbar::alive == 1, c.shown);
  }
}

}  // namespace
}  // namespace varnexa::testing
