// The layered container through the input/output front end: a view's own
// front end saves and loads its layers, any other front end gets the layers
// merged, and damaged containers fail cleanly.

#include <gtest/gtest.h>

#include <string>

#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/viewer_module.h"

namespace varnexa::testing {
namespace {

class ViewLayersFile : public ViewLayers {
protected:
  void SetUp() override {
    viewerStartup();
    ViewLayers::SetUp();
    threeLayers();
    view->GetLayer(2)->SetVisible(false);
  }
  void TearDown() override {
    f.reset();
    viewerShutdown();
  }
  void save(TMemoryStream& S) {
    view->IO()->SaveToStream(&S, ioVXN);
    EXPECT_FALSE(view->IO()->Aborting());
    S.SetPosition(0);
  }
};

TEST_F(ViewLayersFile, FrontEndRoundTripsTheLayersByContent) {
  TMemoryStream s;
  save(s);
  EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), 13), "VARNEXALAYERS");
  ViewOnForm other(60, 60);
  ASSERT_TRUE(other.view->IO()->LoadFromStream(&s, ioNone));
  EXPECT_EQ(stateOf(other.view).layers, stateOf(view).layers);
  expectWorkingBitmapFollows(other.view);
  EXPECT_EQ(other.view->IO()->Params()->FileType, ioVXN);
  EXPECT_FALSE(other.view->Modified());
}

// A front end without a layered view gets the visible layers merged on the
// background; the header goes into the parameters.
TEST_F(ViewLayersFile, PlainFrontEndGetsTheMergedImage) {
  TMemoryStream s;
  save(s);
  TVXBitmap image;
  const auto io = TVarnexaIO::CreateFromBitmap(&image);
  ASSERT_TRUE(io->LoadFromStream(&s, ioNone));
  ASSERT_EQ(image.Width(), 40);
  ASSERT_EQ(image.Height(), 30);
  // The colours of the layers as threeLayers fills them; the second one is
  // hidden.
  EXPECT_EQ(image.GetPixels_vx24RGB(7, 7), (TRGB{0, 0, 255}));
  EXPECT_NE(image.GetPixels_vx24RGB(25, 5), (TRGB{0, 255, 0}));
  EXPECT_EQ(image.GetPixels_vx24RGB(22, 22), (TRGB{255, 0, 0}));
  EXPECT_EQ(io->Params()->VXN_LayerCount, 4);
  EXPECT_EQ(io->Params()->VXN_Version, 9030);
  EXPECT_EQ(io->Params()->Width, 40);
  EXPECT_EQ(io->Params()->FileType, ioVXN);
}

// Truncated or damaged containers end as failed loads, never raising, and
// leave the target view with a working stack.
TEST_F(ViewLayersFile, DamagedContainersFailCleanly) {
  TMemoryStream s;
  save(s);
  const auto* bytes = static_cast<const uint8_t*>(s.Memory());
  const int64_t size = s.Size();
  for (int64_t cut : {int64_t(20), int64_t(40), size / 2, size - 3}) {
    SCOPED_TRACE(cut);
    TMemoryStream damaged;
    damaged.Write(bytes, cut);
    damaged.SetPosition(0);
    ViewOnForm other(60, 60);
    EXPECT_FALSE(other.view->IO()->LoadFromStream(&damaged, ioVXN));
    EXPECT_TRUE(other.view->IO()->Aborting());
    ASSERT_GE(other.view->LayersCount(), 1);
    EXPECT_NE(other.view->CurrentLayer(), nullptr);
    damaged.SetPosition(0);
    TVXBitmap image;
    const auto io = TVarnexaIO::CreateFromBitmap(&image);
    EXPECT_FALSE(io->LoadFromStream(&damaged, ioVXN));
  }
}

TEST_F(ViewLayersFile, SavingNeedsALayeredView) {
  TVXBitmap image(4, 4, TColor(0), 255);
  const auto io = TVarnexaIO::CreateFromBitmap(&image);
  TMemoryStream s;
  EXPECT_THROW(io->SaveToStream(&s, ioVXN), EVXException);
  EXPECT_EQ(s.Size(), 0);
}

}  // namespace
}  // namespace varnexa::testing
