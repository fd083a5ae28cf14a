// Objects drawn onto bitmaps (into any bitmap and back onto the image), and a
// plain view importing vector files as layers through a temporary vector
// viewer.

#include <gtest/gtest.h>

#include <string>

#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/vect/vect_test_support.h"
#include "vect/vect_module.h"
#include "vect/vect_module_p.h"

namespace varnexa {
namespace {

using testing::TempFolder;
using testing::VectOnForm;

// The channels are in the order blue, green, red, so the red below has its 255 last.
constexpr TRGB kDrawWhite{255, 255, 255};
constexpr TRGB kDrawRed{0, 0, 255};

TEST(VectDraw, ObjectsLandOnTheBitmapAnEmptyOneTakingTheirExtent) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t box = v->AddNewObject(vxkBOX, TRect{4, 6, 14, 16}, clRed);
  v->SetObjBrushColor(box, clRed);
  v->SetObjBrushStyle(box, bsSolid);
  v->SetObjPenColor(box, clRed);

  TVXBitmap target;  // empty: the objects' extent plus one pixel, white
  v->DrawObjectsToBitmap(&target, false, true);
  // The extent is asked from the viewer, not taken from the box, because it may reach beyond the
  // box's own corner at (14, 16).
  const TRect extent = v->ObjectsExtents();
  EXPECT_GE(extent.Right, 14);
  ASSERT_EQ(std::make_pair(target.Width(), target.Height()), std::make_pair(extent.Right + 1, extent.Bottom + 1));
  EXPECT_EQ(target.PixelFormat(), vx24RGB);
  EXPECT_EQ(target.GetPixels_vx24RGB(1, 1), kDrawWhite);
  EXPECT_EQ(target.GetPixels_vx24RGB(9, 11), kDrawRed);

  // A grey target becomes 24-bit when asked to.
  TVXBitmap grey;
  ASSERT_TRUE(grey.Allocate(20, 20, vx8g));
  // Filled with black, unlike the other targets, so the check at (18, 18) shows that the
  // conversion to 24-bit keeps the old pixels outside the box.
  grey.Fill(0.0);
  v->DrawOneObjectToBitmap(box, &grey, false, true);
  EXPECT_EQ(grey.PixelFormat(), vx24RGB);
  EXPECT_EQ(grey.GetPixels_vx24RGB(9, 11), kDrawRed);
  EXPECT_EQ(grey.GetPixels_vx24RGB(18, 18), (TRGB{0, 0, 0}));

  // Hidden objects draw nothing.
  v->SetAllObjectsHidden(true);
  TVXBitmap none;
  ASSERT_TRUE(none.Allocate(20, 20, vx24RGB));
  none.Fill(TRGBA{255, 255, 255, 255});
  v->DrawObjectsToBitmap(&none, false, true);
  EXPECT_EQ(none.GetPixels_vx24RGB(9, 11), kDrawWhite);
}

TEST(VectDraw, CopyToBackDrawsOntoTheImageAndKeepsTheObjects) {
  VectOnForm f;
  auto* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(30, 30, vx24RGB));
  v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
  v->Update();
  // The two boxes lie apart, so each can be checked by a pixel in its middle: (5, 5) for a and
  // (23, 23) for b.
  const int32_t a = v->AddNewObject(vxkBOX, TRect{2, 2, 8, 8}, clRed);
  const int32_t b = v->AddNewObject(vxkBOX, TRect{20, 20, 26, 26}, clRed);
  for (int32_t h : {a, b}) {
    v->SetObjBrushColor(h, clRed);
    v->SetObjBrushStyle(h, bsSolid);
  }
  // Clears whatever selection adding the objects may have left, so that b is surely the only one
  // selected.
  v->UnSelAllObjects();
  v->AddSelObject(b);
  v->CopyObjectToBack(-9, false, true);  // the selected one only
  EXPECT_EQ(v->OwnBitmap()->GetPixels_vx24RGB(5, 5), kDrawWhite);
  EXPECT_EQ(v->OwnBitmap()->GetPixels_vx24RGB(23, 23), kDrawRed);
  v->CopyObjectsToBack(false, true);
  EXPECT_EQ(v->OwnBitmap()->GetPixels_vx24RGB(5, 5), kDrawRed);
  // Drawing onto the image copies the objects; they stay in the viewer and can still be edited.
  EXPECT_EQ(v->ObjectsCount(), 2);
}

// A plain view on a form, with the vector module's view hooks in place.
struct ImportingView {
  // The form in f is a member and exists before this body runs, so it can own the new view. The
  // hooks are in place before the view is created.
  ImportingView() {
    installVectViewHooks(true);
    view = new TVarnexaView(f.form.get());
    view->SetParent(f.form.get());
    view->SetBounds(0, 0, 120, 90);
  }
  // The hooks go first; the form and the view on it are destroyed after this body, together with
  // f.
  ~ImportingView() { installVectViewHooks(false); }
  VectOnForm f;
  TVarnexaView* view = nullptr;  // owned by the form
};

TEST(VectLayersImport, VectorObjectStreamsBecomeLayers) {
  ImportingView t;
  auto* source = t.f.vect;
  ASSERT_TRUE(source->OwnBitmap()->Allocate(50, 40, vx24RGB));
  source->AddNewObject(vxkBOX, TRect{5, 5, 20, 15}, clRed);
  source->AddNewObject(vxkLINE, TRect{0, 0, 30, 30}, clBlue);
  TMemoryStream block;
  source->SaveToStreamVXV(&block, -3);

  block.SetPosition(0);
  // Type 0 with an empty name leaves only the stream's content to tell the format, and reading
  // starts at the current position, hence the rewind above. The result is the number of layers
  // added.
  EXPECT_EQ(t.view->LayersImport("", &block, 0, true), 2);  // found by its content
  ASSERT_EQ(t.view->LayersCount(), 3);
  auto* shape = dynamic_cast<TVXShapeLayer*>(t.view->GetLayer(1));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(std::make_pair(shape->PosX(), shape->PosY()), std::make_pair(5, 5));

  // Without Append the view is replaced: the background and two layers.
  block.SetPosition(0);
  // Type 25 names the format directly. The count of 3 shows the replacement, since appending would
  // have given 5.
  EXPECT_EQ(t.view->LayersImport("", &block, 25, false), 2);
  EXPECT_EQ(t.view->LayersCount(), 3);

  // Nothing to read, a type it cannot find, a damaged block: -1, the view
  // as it was.
  TMemoryStream junk;
  junk.WriteBuffer("not a drawing at all", 20);
  junk.SetPosition(0);
  EXPECT_EQ(t.view->LayersImport("", &junk, 0, true), -1);
  EXPECT_EQ(t.view->LayersImport("", nullptr, 25, true), -1);
  TMemoryStream cut;
  // Half of a good block: the start is intact, so the failure comes while reading on, when part of
  // the data has already been accepted.
  cut.WriteBuffer(block.Memory(), block.Size() / 2);
  cut.SetPosition(0);
  EXPECT_EQ(t.view->LayersImport("", &cut, 25, true), -1);
  EXPECT_EQ(t.view->LayersCount(), 3);
}

TEST(VectLayersImport, DxfIntoAnEmptyViewIsDrawnOnTheClientAreaInWhite) {
  ImportingView t;
  TempFolder folder{"vxlayimp"};
  // A line from (0, 0) to (10, 10) and a circle of radius 2 around (5, 5). The type is left at 0,
  // so the format is found although the extension is in capitals.
  const std::string name = folder.write(
      "Plan.DXF",
      "  0\nSECTION\n  2\nENTITIES\n"
      "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n10.0\n 21\n10.0\n 31\n0.0\n"
      "  0\nCIRCLE\n  8\n0\n 10\n5.0\n 20\n5.0\n 30\n0.0\n 40\n2.0\n"
      "  0\nENDSEC\n  0\nEOF\n");
  ASSERT_TRUE(t.view->IsEmpty());
  EXPECT_EQ(t.view->LayersImport(name, nullptr, 0, false), 2);
  TVXBitmap* image = t.view->OwnBitmap();
  // An empty view has no image to give the layers a size, so the background is made as large as
  // the client area. The two drawn objects are layers above it.
  EXPECT_EQ(std::make_pair(image->Width(), image->Height()),
            std::make_pair(t.view->GetClientWidth(), t.view->GetClientHeight()));
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  EXPECT_EQ(image->GetPixels_vx24RGB(0, image->Height() - 1), kDrawWhite);
  EXPECT_EQ(t.view->LayersCount(), 3);
}

TEST(VectLayersImport, WithoutTheVectorModuleNothingIsImported) {
  VectOnForm f;
  auto* view = new TVarnexaView(f.form.get());
  // ImportingView is not used here because it would install the hooks. The block is valid and its
  // type is given, so the missing hooks are the only reason for -1.
  installVectViewHooks(false);
  TMemoryStream block;
  f.vect->AddNewObject(vxkBOX, TRect{5, 5, 20, 15}, clRed);
  f.vect->SaveToStreamVXV(&block, -3);
  block.SetPosition(0);
  EXPECT_EQ(view->LayersImport("", &block, 25, true), -1);
  EXPECT_EQ(view->LayersCount(), 1);
}

}  // namespace
}  // namespace varnexa
