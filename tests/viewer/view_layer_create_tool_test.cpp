// The layer-creation tool driven through the view's mouse and key messages:
// the box of the new layer is worked out here from the zoom and the scroll
// position alone, at several zooms; the minimum size, the fixed size, the
// bounds of layer 0, stamp and ruler modes, cancelling, and handlers that
// free the view in mid-drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io_hooks.h"
#include "layers/layer.h"
#include "layers/text_layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/layer_create_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

constexpr int32_t kLayerCreatePicW = 120;
constexpr int32_t kLayerCreatePicH = 80;

struct LayerCreateView : ViewOnForm {
  LayerCreateView() : ViewOnForm(200, 150) {
    setPattern(kLayerCreatePicW, kLayerCreatePicH);
    show();
    tool = view->LayerCreateTool();
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      events.push_back({Event, Info});
    };
  }
  void useLayerItem(TVXMouseInteractLayerItems Item) {
    TVXMouseInteractLayers s;
    s.Include(Item);
    view->SetMouseInteractLayers(s);
  }
  void setOption(TVXLayerOptionsItem Option, bool On) {
    TVXLayerOptions o = view->LayerOptions();
    if (On)
      o.Include(Option);
    else
      o.Exclude(Option);
    view->SetLayerOptions(o);
  }
  void press(int32_t x, int32_t y) { view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, clientPointParam(x, y)); }
  void move(int32_t x, int32_t y) { view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(x, y)); }
  void release(int32_t x, int32_t y) { view->Perform(WM_LBUTTONUP, 0, clientPointParam(x, y)); }
  // Press, two moves (the second at the end point), release.
  void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    press(x1, y1);
    move((x1 + x2) / 2, (y1 + y2) / 2);
    move(x2, y2);
    release(x2, y2);
  }
  // The bitmap column / row under a client pixel from the geometry alone;
  // outside the image the scale continues linearly.
  int32_t bmpX(int32_t x) {
    return testing::expectedColumn(x - view->OffsetX() + view->ViewX(), view->ZoomX(), 1 << 30);
  }
  int32_t bmpY(int32_t y) {
    return testing::expectedColumn(y - view->OffsetY() + view->ViewY(), view->ZoomY(), 1 << 30);
  }
  bool sawEvent(TVXUserInteractionEvent E) const {
    return std::any_of(events.begin(), events.end(), [E](const auto& e) { return e.first == E; });
  }
  TVXLayerCreateInteraction* tool = nullptr;
  std::vector<std::pair<TVXUserInteractionEvent, int32_t>> events;
};

// A drag keeps a shape layer of the box between the two points, whatever
// the drag direction, zoom or scroll position; the undo step takes it back
// and leaves the image as it was.
TEST(ViewLayerCreateTool, DraggedBoxBecomesTheLayerAndUndoRemovesIt) {
  struct Case {
    double zoom;
    int32_t viewX, viewY;
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {100, 0, 0, 50, 40, 110, 90},  {100, 0, 0, 110, 90, 50, 40},   {200, 30, 20, 20, 20, 150, 120},
      {300, 100, 60, 160, 130, 30, 15}, {50, 0, 0, 60, 50, 100, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.x1) + "," + std::to_string(c.y1));
    LayerCreateView f;
    f.view->Proc()->SetAutoUndo(true);
    f.setOption(loAutoUndoChangesByUser, true);
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    f.useLayerItem(mlCreateShapeLayers);
    ASSERT_TRUE(f.tool->Enabled());
    ASSERT_EQ(f.tool->LayerKind(), vxlkShape);
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    std::vector<TRGB> before;
    for (int32_t y = 0; y < kLayerCreatePicH; ++y)
      for (int32_t x = 0; x < kLayerCreatePicW; ++x) before.push_back(f.view->OwnBitmap()->GetPixels_vx24RGB(x, y));
    f.drag(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(f.view->LayersCount(), 2);
    TVXLayer* layer = f.view->Layer(1);
    EXPECT_EQ(layer->Kind(), vxlkShape);
    EXPECT_EQ(layer->PosX(), f.bmpX(std::min(c.x1, c.x2)));
    EXPECT_EQ(layer->PosY(), f.bmpY(std::min(c.y1, c.y2)));
    EXPECT_EQ(layer->Width(), std::abs(f.bmpX(c.x2) - f.bmpX(c.x1)));
    EXPECT_EQ(layer->Height(), std::abs(f.bmpY(c.y2) - f.bmpY(c.y1)));
    EXPECT_EQ(f.view->LayersCurrent(), 1);
    EXPECT_EQ(f.tool->CreatingLayerIndex(), -1);
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.front().first, vxiLayerCreateStart);
    EXPECT_EQ(f.events.back(), std::make_pair(vxiLayerCreateEnacted, 1));
    EXPECT_TRUE(f.sawEvent(vxiLayerCreating));
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore + 1);
    f.view->Proc()->Undo(false);
    EXPECT_EQ(f.view->LayersCount(), 1);
    std::vector<TRGB> after;
    for (int32_t y = 0; y < kLayerCreatePicH; ++y)
      for (int32_t x = 0; x < kLayerCreatePicW; ++x) after.push_back(f.view->OwnBitmap()->GetPixels_vx24RGB(x, y));
    EXPECT_TRUE(before == after);
  }
}

// The layer follows the drag while the button is held, and moves of two
// pixels or less are dropped.
TEST(ViewLayerCreateTool, LayerFollowsTheDragInThreePixelSteps) {
  LayerCreateView f;
  f.useLayerItem(mlCreateShapeLayers);
  f.press(40, 40);
  EXPECT_EQ(f.view->LayersCount(), 1);
  f.move(80, 70);
  ASSERT_EQ(f.view->LayersCount(), 2);
  EXPECT_EQ(f.tool->CreatingLayerIndex(), 1);
  EXPECT_TRUE(f.tool->Active());
  EXPECT_TRUE(f.tool->NeedLayerBox(1));
  const int32_t w = f.view->Layer(1)->Width();
  f.move(82, 72);  // two pixels on both axes: dropped
  EXPECT_EQ(f.view->Layer(1)->Width(), w);
  f.move(100, 90);
  EXPECT_EQ(f.view->Layer(1)->Width(), std::abs(f.bmpX(100) - f.bmpX(40)));
  EXPECT_EQ(f.view->Layer(1)->Height(), std::abs(f.bmpY(90) - f.bmpY(40)));
  f.release(100, 90);
  EXPECT_EQ(f.view->LayersCount(), 2);
  EXPECT_FALSE(f.tool->Active());
}

// Lines and angles need 5 pixels on one axis, the other kinds on both; a
// click without a drag creates nothing and selects layer 0.
TEST(ViewLayerCreateTool, SmallBoxesAreRemovedByKind) {
  struct Case {
    TVXMouseInteractLayerItems item;
    int32_t dx, dy;
    bool kept;
  };
  const Case cases[] = {
      {mlCreateLineLayers, 10, 3, true},    {mlCreateAngleLayers, 10, 3, true},  {mlCreateShapeLayers, 10, 3, false},
      {mlCreateTextLayers, 3, 10, false},   {mlCreateShapeLayers, 5, 5, true},   {mlCreateShapeLayers, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.item)) + " " + std::to_string(c.dx) + "x" + std::to_string(c.dy));
    LayerCreateView f;
    f.view->Proc()->SetAutoUndo(true);
    f.setOption(loAutoUndoChangesByUser, true);
    f.useLayerItem(c.item);
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    // At zoom 100 with the image at the offset, client and bitmap steps agree.
    const int32_t x = f.view->OffsetX() + 20, y = f.view->OffsetY() + 20;
    f.press(x, y);
    if (c.dx != 0 || c.dy != 0) {
      // Each axis must move by more than 2 for the step to count: the
      // short axis is reached through a first, longer step.
      f.move(x + 30, y + 30);
      f.move(x + c.dx, y + c.dy);
    }
    f.release(x + c.dx, y + c.dy);
    EXPECT_EQ(f.view->LayersCount(), c.kept ? 2 : 1);
    if (c.kept) {
      EXPECT_EQ(f.view->Layer(1)->Width(), c.dx);
      // Line and angle layers keep room for their ends across the line.
      if (c.item == mlCreateShapeLayers) {
        EXPECT_EQ(f.view->Layer(1)->Height(), c.dy);
      }
      EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore + 1);
    } else {
      EXPECT_EQ(f.view->LayersCurrent(), 0);
      // The removed layer takes its undo step with it.
      EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore);
      EXPECT_EQ(f.sawEvent(vxiLayerCreateCanceled), c.dx != 0 || c.dy != 0);
    }
  }
}

// A drag along one axis only (a horizontal line) is taken step by step.
TEST(ViewLayerCreateTool, HorizontalLineDragIsTaken) {
  LayerCreateView f;
  f.useLayerItem(mlCreateLineLayers);
  const int32_t x = f.view->OffsetX() + 10, y = f.view->OffsetY() + 30;
  f.press(x, y);
  f.move(x + 20, y);
  f.move(x + 60, y);
  f.release(x + 60, y);
  ASSERT_EQ(f.view->LayersCount(), 2);
  EXPECT_EQ(f.view->Layer(1)->Kind(), vxlkLine);
  EXPECT_EQ(f.view->Layer(1)->PosX(), 10);
  EXPECT_EQ(f.view->Layer(1)->Width(), 60);
}

// Escape and Delete (with the keyboard shortcuts) remove the layer being
// created.
TEST(ViewLayerCreateTool, EscapeAndDeleteCancelTheCreation) {
  for (const int32_t key : {VK_ESCAPE, VK_DELETE}) {
    LayerCreateView f;
    f.setOption(loKeyboardShortcuts, true);
    f.useLayerItem(mlCreateShapeLayers);
    f.press(40, 40);
    f.move(90, 90);
    ASSERT_EQ(f.view->LayersCount(), 2);
    f.tool->VirtualKey(uint32_t(key), 0, true);
    EXPECT_EQ(f.view->LayersCount(), 1);
    EXPECT_TRUE(f.sawEvent(vxiLayerCreateCanceled));
    f.move(120, 120);
    f.release(120, 120);
    EXPECT_EQ(f.view->LayersCount(), 1);
  }
}

// A fixed width holds the box at LockWidth bitmap pixels; dragging
// leftwards moves the anchor so that the box ends at the pointer.
TEST(ViewLayerCreateTool, LockWidthFixesTheBoxAtZoom200) {
  for (const bool leftwards : {false, true}) {
    SCOPED_TRACE(leftwards);
    LayerCreateView f;
    f.view->SetZoom(200);
    f.view->SetViewXY(0, 0);
    f.useLayerItem(mlCreateShapeLayers);
    f.tool->SetLockWidth(40);
    const int32_t x1 = leftwards ? 180 : 20, x2 = leftwards ? 30 : 170;
    f.press(x1, 20);
    f.move(x2, 120);
    f.release(x2, 120);
    ASSERT_EQ(f.view->LayersCount(), 2);
    TVXLayer* layer = f.view->Layer(1);
    // 40 bitmap pixels are 80 client pixels.
    const int32_t left = leftwards ? x2 : x1;
    EXPECT_EQ(layer->PosX(), f.bmpX(left));
    EXPECT_EQ(layer->Width(), f.bmpX(left + 80) - f.bmpX(left));
    EXPECT_EQ(layer->Height(), f.bmpY(120) - f.bmpY(20));
  }
}

// With loPreventOutOfBounds a press outside layer 0 is refused and a box
// past its edges is cut there.
TEST(ViewLayerCreateTool, PreventOutOfBoundsKeepsTheBoxOnLayer0) {
  LayerCreateView f;
  f.view->SetZoom(100);
  f.setOption(loPreventOutOfBounds, true);
  f.useLayerItem(mlCreateShapeLayers);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // Outside the image (it is smaller than the client area).
  ASSERT_GT(f.view->GetClientWidth(), ox + kLayerCreatePicW + 10);
  f.press(ox + kLayerCreatePicW + 8, oy + 10);
  f.move(ox + kLayerCreatePicW + 30, oy + 40);
  f.release(ox + kLayerCreatePicW + 30, oy + 40);
  EXPECT_EQ(f.view->LayersCount(), 1);
  // From inside past the right and bottom edges.
  f.drag(ox + 100, oy + 60, ox + kLayerCreatePicW + 40, oy + kLayerCreatePicH + 40);
  ASSERT_EQ(f.view->LayersCount(), 2);
  EXPECT_EQ(f.view->Layer(1)->PosX(), 100);
  EXPECT_EQ(f.view->Layer(1)->Width(), kLayerCreatePicW - 100);
  EXPECT_EQ(f.view->Layer(1)->Height(), kLayerCreatePicH - 60);
  // From inside past the left and top edges.
  f.drag(ox + 30, oy + 25, std::max(ox - 40, 0), std::max(oy - 40, 0));
  ASSERT_EQ(f.view->LayersCount(), 3);
  EXPECT_EQ(f.view->Layer(2)->PosX(), 0);
  EXPECT_EQ(f.view->Layer(2)->PosY(), 0);
  EXPECT_EQ(f.view->Layer(2)->Width(), 30);
  EXPECT_EQ(f.view->Layer(2)->Height(), 25);
}

// While moving layers is on, a press on a layer goes to the view.
TEST(ViewLayerCreateTool, PressOnALayerIsLeftToTheView) {
  LayerCreateView f;
  f.view->Layer(0)->SetSelectable(false);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  (void)f.view->LayersInsertEx(1, vxlkShape, 10, 10, 30, 30, nullptr, true, false, true, false);
  TVXMouseInteractLayers s;
  s.Include(mlCreateShapeLayers);
  s.Include(mlMoveLayers);
  f.view->SetMouseInteractLayers(s);
  ASSERT_TRUE(f.tool->Enabled());
  // The layers' client boxes are those of the last paint.
  f.repaintNow();
  f.drag(ox + 20, oy + 20, ox + 60, oy + 60);
  EXPECT_EQ(f.view->LayersCount(), 2);
  EXPECT_FALSE(f.sawEvent(vxiLayerCreateStart));
  f.drag(ox + 70, oy + 20, ox + 110, oy + 60);
  EXPECT_EQ(f.view->LayersCount(), 3);
}

// Stamp mode: a click places a layer of the insertion's size centred on
// it at once; real moves are not taken.
TEST(ViewLayerCreateTool, StampModePlacesALayerCentredOnTheClick) {
  LayerCreateView f;
  f.setOption(loStampMode, true);
  f.useLayerItem(mlCreateShapeLayers);
  const int32_t x = f.view->OffsetX() + 60, y = f.view->OffsetY() + 40;
  f.press(x, y);
  ASSERT_EQ(f.view->LayersCount(), 2);
  EXPECT_FALSE(f.tool->Active());
  EXPECT_TRUE(f.sawEvent(vxiLayerCreateEnacted));
  TVXLayer* layer = f.view->Layer(1);
  EXPECT_GT(layer->Width(), 0);
  EXPECT_LE(std::abs(layer->PosX() + layer->Width() / 2 - f.bmpX(x)), 1);
  EXPECT_LE(std::abs(layer->PosY() + layer->Height() / 2 - f.bmpY(y)), 1);
  f.move(x + 40, y + 30);
  f.release(x + 40, y + 30);
  EXPECT_EQ(f.view->LayersCount(), 2);
}

// Ruler mode: a measuring text layer while the button is held, reported
// through OnMeasure; gone on release, with the undo list untouched.
TEST(ViewLayerCreateTool, RulerModeMeasuresAndRemovesItsLayer) {
  for (const TVXMouseInteractItems item : {miMeasureRect, miMeasureEllipse}) {
    LayerCreateView f;
    f.view->Proc()->SetAutoUndo(true);
    f.setOption(loAutoUndoChangesByUser, true);
    TVXMouseInteractGeneral g;
    g.Include(item);
    f.view->SetMouseInteract(g);
    ASSERT_TRUE(f.tool->Enabled());
    ASSERT_TRUE(f.tool->RulerMode());
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    std::vector<TVXMeasureType> measured;
    f.view->OnMeasure = [&](TObject* Sender, TVXMeasureType Type, TVXLayer* Layer, double, TVXUnits& Units) {
      EXPECT_EQ(Sender, f.view);
      auto* text = dynamic_cast<TVXTextLayer*>(Layer);
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(text->IsRuler());
      measured.push_back(Type);
      Units = vxuCentimeters;
    };
    f.press(30, 30);
    f.move(90, 80);
    ASSERT_EQ(f.view->LayersCount(), 2);
    auto* text = dynamic_cast<TVXTextLayer*>(f.view->Layer(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->RulerUnits(), vxuCentimeters);
    EXPECT_EQ(text->BorderShape(), item == miMeasureEllipse ? vxsEllipse : vxsRectangle);
    f.move(120, 110);
    f.release(120, 110);
    EXPECT_EQ(f.view->LayersCount(), 1);
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0], item == miMeasureEllipse ? vxmEllipseArea : vxmRectArea);
    EXPECT_TRUE(f.sawEvent(vxiMeasuringArea));
    EXPECT_FALSE(f.sawEvent(vxiLayerCreateStart));
    EXPECT_FALSE(f.sawEvent(vxiLayerCreateCanceled));
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore);
  }
}

// A change of mode in the middle of a measurement ends it: its layer goes
// at once and the release under the new mode keeps nothing of it, whether
// the new mode leaves the tool or uses it to create shapes.
TEST(ViewLayerCreateTool, ModeChangeInMidMeasurementRemovesTheMeasuringLayer) {
  for (const bool toShapes : {false, true}) {
    SCOPED_TRACE(toShapes);
    LayerCreateView f;
    TVXMouseInteractGeneral g;
    g.Include(miMeasureRect);
    f.view->SetMouseInteract(g);
    f.press(30, 30);
    f.move(90, 80);
    ASSERT_EQ(f.view->LayersCount(), 2);
    if (toShapes) {
      f.useLayerItem(mlCreateShapeLayers);
      EXPECT_TRUE(f.tool->Enabled());
      EXPECT_FALSE(f.tool->RulerMode());
    } else {
      TVXMouseInteractGeneral select;
      select.Include(miSelect);
      f.view->SetMouseInteract(select);
      EXPECT_FALSE(f.tool->Enabled());
    }
    EXPECT_EQ(f.view->LayersCount(), 1);
    f.move(120, 110);
    f.release(120, 110);
    EXPECT_EQ(f.view->LayersCount(), 1);
  }
}

// CreatingLayerIndex answers -1 once the tool is disabled, even in the
// middle of a creation.
TEST(ViewLayerCreateTool, CreatingLayerIndexIsMinusOneWhenDisabled) {
  LayerCreateView f;
  f.useLayerItem(mlCreateShapeLayers);
  f.press(40, 40);
  f.move(90, 90);
  ASSERT_EQ(f.tool->CreatingLayerIndex(), 1);
  f.tool->SetEnabled(false);
  EXPECT_EQ(f.tool->CreatingLayerIndex(), -1);
  f.tool->SetEnabled(true);
  f.release(90, 90);
}

// Extreme zooms and drags far outside the image give a layer of the
// dragged box, with no write outside any bitmap.
TEST(ViewLayerCreateTool, ExtremeZoomsAndFarDragsStaySound) {
  for (const double zoom : {1.0, 6400.0}) {
    SCOPED_TRACE(zoom);
    LayerCreateView f;
    f.view->SetZoom(zoom);
    f.useLayerItem(mlCreateShapeLayers);
    // At 1 % each client pixel is 100 bitmap pixels: a short drag already
    // makes a layer far larger than the image.
    const int32_t endX = zoom < 100 ? 25 : 190, endY = zoom < 100 ? 20 : 140;
    f.press(5, 5);
    f.move(12, 12);
    f.move(endX, endY);
    f.release(endX, endY);
    if (f.view->LayersCount() == 2) {
      EXPECT_EQ(f.view->Layer(1)->Width(), std::abs(f.bmpX(endX) - f.bmpX(5)));
      EXPECT_EQ(f.view->Layer(1)->Height(), std::abs(f.bmpY(endY) - f.bmpY(5)));
      f.repaintNow();
    } else {
      // At 6400 % the box is below the minimum size.
      EXPECT_EQ(zoom, 6400.0);
      EXPECT_LT(std::abs(f.bmpX(endX) - f.bmpX(5)), 5);
    }
  }
}

// An image layer dragged at 1 % is a box of thousands of bitmap pixels
// whose bitmap stays empty until a picture is loaded.
TEST(ViewLayerCreateTool, ImageLayerAtZoom1KeepsAnEmptyBitmap) {
  LayerCreateView f;
  f.view->SetZoom(1);
  f.useLayerItem(mlCreateImageLayers);
  f.press(5, 5);
  f.move(60, 50);
  ASSERT_EQ(f.view->LayersCount(), 2);
  TVXLayer* layer = f.view->Layer(1);
  EXPECT_EQ(layer->Kind(), vxlkImage);
  EXPECT_EQ(layer->Width(), std::abs(f.bmpX(60) - f.bmpX(5)));
  EXPECT_GT(layer->Width(), 5000);
  EXPECT_TRUE(layer->Bitmap()->IsEmpty());
  f.tool->Cancel();
  EXPECT_EQ(f.view->LayersCount(), 1);
  f.release(60, 50);
}

// Handlers that free the view in the middle of a drag: nothing touches
// freed memory afterwards.
TEST(ViewLayerCreateTool, HandlersMayFreeTheViewMidDrag) {
  // The release goes to the tool itself: the platform's own handling of a
  // left release goes on with the control after its handler returned.
  for (const TVXUserInteractionEvent when : {vxiLayerCreateStart, vxiLayerCreating, vxiLayerCreateEnacted}) {
    SCOPED_TRACE(int(when));
    LayerCreateView f;
    f.useLayerItem(mlCreateShapeLayers);
    TVarnexaView* view = f.view;
    bool freed = false;
    view->OnUserInteraction = [&](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event != when || freed) return;
      freed = true;
      f.form.reset();
    };
    f.press(30, 30);
    if (!freed) f.move(90, 90);
    if (!freed) f.move(120, 110);
    if (!freed) f.tool->MouseUp(mbLeft, TShiftState(), 120, 110);
    EXPECT_TRUE(freed);
  }
  {
    LayerCreateView f;
    f.useLayerItem(mlCreateShapeLayers);
    TVarnexaView* view = f.view;
    bool freed = false;
    view->OnLayerMoveSize = [&](TObject*, int32_t, TVXLayerEvent, double&, double&, double&, double&) {
      freed = true;
      f.form.reset();
    };
    f.press(30, 30);
    f.move(90, 90);
    EXPECT_TRUE(freed);
  }
}

// A handler of OnLayerMoveSize changes the box the layer gets.
TEST(ViewLayerCreateTool, LayerMoveSizeHandlerShapesTheBox) {
  LayerCreateView f;
  f.useLayerItem(mlCreateShapeLayers);
  f.view->OnLayerMoveSize = [&](TObject* Sender, int32_t Layer, TVXLayerEvent Event, double& PosX, double& PosY,
                                double& Width, double& Height) {
    EXPECT_EQ(Sender, f.tool);
    EXPECT_EQ(Layer, 1);
    EXPECT_EQ(Event, vxlCreating);
    PosX = 7;
    PosY = 9;
    Width = 33;
    Height = 21;
  };
  f.press(40, 40);
  f.move(100, 100);
  f.release(100, 100);
  ASSERT_EQ(f.view->LayersCount(), 2);
  TVXLayer* layer = f.view->Layer(1);
  EXPECT_EQ(layer->PosX(), 7);
  EXPECT_EQ(layer->PosY(), 9);
  EXPECT_EQ(layer->Width(), 33);
  EXPECT_EQ(layer->Height(), 21);
}

// What the open dialog answers an image layer's creation.
std::string& layerCreateDialogAnswer() {
  static std::string answer;
  return answer;
}

bool layerCreateScriptedDialog(TVarnexaIO*, const IoFileDialogRequest& Request, std::string& FileName,
                               int32_t& SelectedFrame) {
  EXPECT_EQ(Request.ShowFormats, vxsfImagesOnly);
  FileName = layerCreateDialogAnswer();
  SelectedFrame = 0;
  return !FileName.empty();
}

// An image layer asks for its picture on release: a chosen file is loaded
// into the new layer, a cancelled dialog removes it.
TEST(ViewLayerCreateTool, ImageLayerPromptsForItsPicture) {
  const IoDialogHooks savedHooks = ioDialogHooks();
  const bool savedPlain = VXGetGlobalSettings()->UseWindowsOpenSaveDialogs;
  VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = false;
  IoDialogHooks hooks;
  hooks.RunFileDialog = layerCreateScriptedDialog;
  installIoDialogHooks(hooks);
  installIoServices();
  installProcessingServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  testing::TempFolder folder{"vxlayercreate"};
  const std::string picture = folder.path("stamp.png");
  ASSERT_TRUE(testing::runImageMagick({"-size", "17x9", "xc:rgb(10,20,30)", "-fill", "rgb(200,100,50)", "-draw",
                                       "point 3,4", "-depth", "8", "-type", "TrueColor", picture}));
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen);
    LayerCreateView f;
    f.setOption(loAutoPromptForImage, true);
    f.useLayerItem(mlCreateImageLayers);
    layerCreateDialogAnswer() = chosen ? picture : std::string();
    f.drag(30, 30, 110, 90);
    if (chosen) {
      ASSERT_EQ(f.view->LayersCount(), 2);
      TVXLayer* layer = f.view->Layer(1);
      ASSERT_EQ(layer->Kind(), vxlkImage);
      TVXBitmap* b = layer->Bitmap();
      ASSERT_EQ(b->Width(), 17);
      ASSERT_EQ(b->Height(), 9);
      EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), (TRGB{30, 20, 10}));
      EXPECT_EQ(b->GetPixels_vx24RGB(3, 4), (TRGB{50, 100, 200}));
      EXPECT_TRUE(f.sawEvent(vxiLayerCreateEnacted));
      // Layer 0 keeps its picture.
      EXPECT_EQ(f.view->Layer(0)->Bitmap()->Width(), kLayerCreatePicW);
    } else {
      EXPECT_EQ(f.view->LayersCount(), 1);
      EXPECT_TRUE(f.sawEvent(vxiLayerCreateCanceled));
      EXPECT_FALSE(f.sawEvent(vxiLayerCreateEnacted));
    }
  }
  unregisterBuiltinFormats();
  installIoDialogHooks(savedHooks);
  VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = savedPlain;
}

}  // namespace
}  // namespace varnexa
