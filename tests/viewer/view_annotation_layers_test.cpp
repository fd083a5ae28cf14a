// The pack's own annotation block with layer data: a view's layers (image
// layers left out) into the block and back into another view, the block's
// size limit, the attached view as the default target, wrong targets, and
// the layers drawn onto a bitmap.

#include <gtest/gtest.h>

#include <string>

#include "foundation/pixel_memory.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/viewer_module.h"

namespace varnexa::testing {
namespace {

class ViewAnnotationLayers : public ViewLayers {
protected:
  void SetUp() override {
    viewerStartup();
    ViewLayers::SetUp();
  }
  void TearDown() override {
    f.reset();
    viewerShutdown();
  }
  // An image layer and two shapes: a red filled rectangle and a blue one.
  void annotate() {
    addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
    view->LayersAdd(vxsRectangle, TRect(10, 12, 30, 32), clRed, 0, clRed);
    view->LayersAdd(vxsRectangle, TRect(40, 5, 50, 15), clBlue, 0, clBlue);
  }
  static void expectThrows(const std::function<void()>& Call, const std::string& Message) {
    try {
      Call();
      ADD_FAILURE() << "no exception, expected " << Message;
    } catch (const EVXException& e) {
      EXPECT_EQ(Message, e.what());
    }
  }
};

TEST_F(ViewAnnotationLayers, LayersTravelThroughTheBlockIntoAnotherView) {
  annotate();
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaView(view);
  EXPECT_FALSE(annot.HasVectorialObjects());
  EXPECT_EQ(2, annot.ObjectsCount());

  // Through the buffer form a file stores, then into a view that has an
  // image of its own: the shapes are appended above it.
  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToBuffer(buffer, length);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer), 12), "VXNVIEWANNOT");
  TVXVarnexaAnnot loaded(nullptr);
  loaded.LoadFromBuffer(buffer, length);
  freeMem(buffer);
  ViewOnForm other(120, 90);
  other.setPattern(40, 30);
  loaded.CopyToTVarnexaView(other.view);
  ASSERT_EQ(3, other.view->LayersCount());
  for (int32_t i = 1; i <= 2; ++i) {
    TVXLayer* copy = other.view->GetLayer(i);
    TVXLayer* source = view->GetLayer(i + 1);
    EXPECT_EQ(source->Kind(), copy->Kind()) << i;
    EXPECT_EQ(source->PosX(), copy->PosX()) << i;
    EXPECT_EQ(source->PosY(), copy->PosY()) << i;
    EXPECT_EQ(source->Width(), copy->Width()) << i;
    EXPECT_EQ(source->Height(), copy->Height()) << i;
  }
  // A second copy appends again.
  loaded.CopyToTVarnexaView(other.view);
  EXPECT_EQ(5, other.view->LayersCount());

  // The parameter stream keeps the kind.
  TMemoryStream params;
  annot.SaveToStream(&params);
  params.SetPosition(0);
  TVXVarnexaAnnot back(nullptr);
  back.LoadFromStream(&params);
  EXPECT_FALSE(back.HasVectorialObjects());
  EXPECT_EQ(2, back.ObjectsCount());
}

TEST_F(ViewAnnotationLayers, TargetsAndFailures) {
  annotate();
  // No target: the view attached to the front end that owns the parameters.
  TVXVarnexaAnnot* own = view->IO()->Params()->VarnexaAnnot();
  ASSERT_NE(nullptr, own);
  own->CopyFromTVarnexaView(nullptr);
  EXPECT_EQ(2, own->ObjectsCount());
  const int32_t layers = view->LayersCount();
  own->CopyToTVarnexaView(nullptr);
  EXPECT_EQ(layers + 2, view->LayersCount());

  TVXVarnexaAnnot loose(nullptr);
  TObject notAView;
  TIOParams withoutFrontEnd(nullptr);
  for (TVXVarnexaAnnot* annot : {&loose, withoutFrontEnd.VarnexaAnnot()}) {
    expectThrows([&] { annot->CopyFromTVarnexaView(nullptr); }, "Target not a TVarnexaView");
    expectThrows([&] { annot->CopyToTVarnexaView(&notAView); }, "Target not a TVarnexaView");
  }

  // Vector-object data has no vector viewer to go through.
  const std::string vector = std::string("VARNEXAANNOT") + "VXV objects";
  loose.LoadFromBuffer(vector.data(), static_cast<int32_t>(vector.size()));
  expectThrows([&] { loose.CopyToTVarnexaView(view); }, "Vector-object annotations need a TVarnexaVect");

  // Damaged layer records raise the view's own error and leave its layers as
  // they were.
  TVXVarnexaAnnot whole(nullptr);
  whole.CopyFromTVarnexaView(view);
  void* buffer = nullptr;
  int32_t length = 0;
  whole.SaveToBuffer(buffer, length);
  TVXVarnexaAnnot damaged(nullptr);
  damaged.LoadFromBuffer(buffer, length - 40);
  freeMem(buffer);
  const int32_t before = view->LayersCount();
  expectThrows([&] { damaged.CopyToTVarnexaView(view); }, "VXN File has been corrupted");
  EXPECT_EQ(before, view->LayersCount());
}

TEST_F(ViewAnnotationLayers, BodiesOverTheLimitAreRefused) {
  // One text layer of a long text makes a body of more than 65535 bytes.
  view->LayersAdd(std::string(70000, 'x'), 10, clBlack, "Arial", {}, 0, 0);
  TVXVarnexaAnnot annot(nullptr);
  const std::string old = std::string("VXNVIEWANNOT") + "old";
  annot.LoadFromBuffer(old.data(), static_cast<int32_t>(old.size()));
  expectThrows([&] { annot.CopyFromTVarnexaView(view); }, "Annotation block too large");
  EXPECT_TRUE(annot.IsEmpty());
  // A short text fits.
  view->LayersRemove(view->LayersCount() - 1);
  view->LayersAdd(std::string(100, 'x'), 10, clBlack, "Arial", {}, 0, 0);
  annot.CopyFromTVarnexaView(view);
  EXPECT_EQ(1, annot.ObjectsCount());
}

TEST_F(ViewAnnotationLayers, LayersDrawOntoABitmap) {
  annotate();
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaView(view);
  TVXBitmap target;
  ASSERT_TRUE(target.Allocate(60, 50, vx24RGB));
  target.Fill(TRGBA{255, 255, 255, 255});
  annot.DrawToBitmap(&target, true);
  EXPECT_EQ(60, target.Width());
  EXPECT_EQ(50, target.Height());
  struct Probe {
    int32_t x, y;
    TRGB colour;
  } probes[] = {
      {20, 20, TRGB{0, 0, 255}},     // red (b, g, r)
      {45, 10, TRGB{255, 0, 0}},     // blue
      {2, 2, TRGB{255, 255, 255}},   // outside every shape
      {55, 45, TRGB{255, 255, 255}},
  };
  for (const Probe& p : probes) {
    const TRGB got = target.GetPixels_vx24RGB(p.x, p.y);
    EXPECT_EQ(p.colour.r, got.r) << p.x << "," << p.y;
    EXPECT_EQ(p.colour.g, got.g) << p.x << "," << p.y;
    EXPECT_EQ(p.colour.b, got.b) << p.x << "," << p.y;
  }
  // An empty block draws nothing; vector-object data raises.
  TVXVarnexaAnnot empty(nullptr);
  empty.DrawToBitmap(&target, true);
  const std::string vector = std::string("VARNEXAANNOT") + "VXV objects";
  empty.LoadFromBuffer(vector.data(), static_cast<int32_t>(vector.size()));
  expectThrows([&] { empty.DrawToBitmap(&target, false); }, "Vector-object annotations need a TVarnexaVect");
}

}  // namespace
}  // namespace varnexa::testing
