// A Photoshop document loaded into the view with its layers: the front end
// hands them to the view above the merged image, in place of the view's
// own or after them.

#include <gtest/gtest.h>

#include <string>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa::testing {
namespace {

// A document with a green background and two named layers, "Red" and
// "Blue", with the built-in formats registered to read it.
class ViewPsdLayers : public ::testing::Test {
protected:
  void SetUp() override {
    file = folder.path("layers.psd");
    ASSERT_TRUE(runImageMagick({"-size", "40x30", "xc:rgb(10,200,30)", "(", "-size", "10x8", "xc:red", "-set",
                                "label", "Red", "-repage", "+5+6", ")", "(", "-size", "12x7", "xc:rgba(0,0,255,0.5)",
                                "-set", "label", "Blue", "-repage", "+20+15", ")", "-depth", "8", file}));
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  void TearDown() override {
    unregisterBuiltinFormats();
    VXFreeFormatRegistry();
  }
  TempFolder folder;
  std::string file;
};

TEST_F(ViewPsdLayers, DocumentLayersReachTheView) {
  ViewOnForm f(60, 40);
  TVarnexaIO* io = f.view->IO();
  io->Params()->PSD_LoadLayers = true;
  io->Params()->PSD_ReplaceLayers = true;
  ASSERT_TRUE(io->LoadFromFile(file));
  ASSERT_EQ(f.view->LayersCount(), 3);
  EXPECT_EQ(f.view->Layer(0)->GetBitmap()->GetWidth(), 40);
  EXPECT_EQ(f.view->Layer(1)->Name(), "Red");
  EXPECT_EQ(f.view->Layer(1)->PosX(), 5);
  EXPECT_EQ(f.view->Layer(1)->Owner(), static_cast<IVXLayerViewer*>(f.view));
  EXPECT_EQ(f.view->Layer(2)->Name(), "Blue");
  EXPECT_EQ(f.view->Layer(2)->PosY(), 15);

  // Saved from the view, the document holds the view's three layers over
  // their merged image.
  const std::string saved = folder.path("saved.psd");
  io->SaveToFile(saved);
  ASSERT_FALSE(io->Aborting());
  std::string output;
  ASSERT_TRUE(runProgram({"identify", "-format", "%l %w %h %X %Y|", saved}, &output)) << output;
  EXPECT_NE(output.find("Red 10 8 +5 +6|"), std::string::npos) << output;
  EXPECT_NE(output.find("Blue 12 7 +20 +15|"), std::string::npos) << output;
  {
    ViewOnForm g(60, 40);
    g.view->IO()->Params()->PSD_LoadLayers = true;
    g.view->IO()->Params()->PSD_ReplaceLayers = true;
    ASSERT_TRUE(g.view->IO()->LoadFromFile(saved));
    ASSERT_EQ(g.view->LayersCount(), 4);
    EXPECT_EQ(g.view->Layer(3)->Name(), "Blue");
  }

  // Replacing keeps the count; adding puts the document's layers on top.
  io->Params()->PSD_LoadLayers = true;
  ASSERT_TRUE(io->LoadFromFile(file));
  EXPECT_EQ(f.view->LayersCount(), 3);
  io->Params()->PSD_LoadLayers = true;
  io->Params()->PSD_ReplaceLayers = false;
  ASSERT_TRUE(io->LoadFromFile(file));
  EXPECT_EQ(f.view->LayersCount(), 5);

  // Without PSD_LoadLayers only the merged image is loaded.
  io->Params()->PSD_LoadLayers = false;
  io->Params()->PSD_ReplaceLayers = true;
  ASSERT_TRUE(io->LoadFromFile(file));
  EXPECT_EQ(f.view->LayersCount(), 5);
}

// PSD_SelectLayer makes the layer of that name current after the load; a
// name the document does not hold leaves the view's current layer alone.
TEST_F(ViewPsdLayers, SelectLayerPicksTheNamedLayer) {
  struct Case {
    std::string select;
    bool replace;
    int32_t count;
    int32_t current;
  };
  const Case cases[] = {{"Blue", true, 3, 2}, {"Red", true, 3, 1}, {"Red", false, 5, 3}, {"Green", true, 3, 0},
                        {"", true, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select + (c.replace ? " replacing" : " adding"));
    ViewOnForm f(60, 40);
    TVarnexaIO* io = f.view->IO();
    io->Params()->PSD_LoadLayers = true;
    io->Params()->PSD_ReplaceLayers = true;
    if (!c.replace) {
      ASSERT_TRUE(io->LoadFromFile(file));
    }
    f.view->SetLayersCurrent(0);
    io->Params()->PSD_LoadLayers = true;
    io->Params()->PSD_ReplaceLayers = c.replace;
    io->Params()->PSD_SelectLayer = c.select;
    ASSERT_TRUE(io->LoadFromFile(file));
    ASSERT_EQ(f.view->LayersCount(), c.count);
    EXPECT_EQ(f.view->LayersCurrent(), c.current);
    if (!c.select.empty() && c.current > 0) {
      EXPECT_EQ(f.view->Layer(c.current)->Name(), c.select);
    }
  }
}

// A view that loads in the background gets the document's layers on its
// own thread once the load has ended, the named one current.
TEST_F(ViewPsdLayers, BackgroundLoadHandsTheLayersToTheView) {
  {
    ViewOnForm f(60, 40);
    TVarnexaIO* io = f.view->IO();
    io->Params()->PSD_LoadLayers = true;
    io->Params()->PSD_ReplaceLayers = true;
    io->Params()->PSD_SelectLayer = "Red";
    f.view->SetAsyncLoading(true);
    (void)io->LoadFromFile(file);
    f.view->WaitForImageReady();
    EXPECT_EQ(io->AsyncRunning(), 0);
    EXPECT_FALSE(io->Aborting());
    ASSERT_EQ(f.view->LayersCount(), 3);
    EXPECT_EQ(f.view->Layer(0)->GetBitmap()->GetWidth(), 40);
    EXPECT_EQ(f.view->Layer(1)->Name(), "Red");
    EXPECT_EQ(f.view->Layer(1)->Owner(), static_cast<IVXLayerViewer*>(f.view));
    EXPECT_EQ(f.view->Layer(2)->Name(), "Blue");
    EXPECT_EQ(f.view->Layer(2)->PosX(), 20);
    EXPECT_EQ(f.view->LayersCurrent(), 1);
    f.view->SetAsyncLoading(false);
  }
}

}  // namespace
}  // namespace varnexa::testing
