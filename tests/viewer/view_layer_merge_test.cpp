// Merging and flattening layers to expected pixels (cross-checked against
// ImageMagick's compositing), the layered container's layout, round trip
// and damaged streams, and baking a layer's geometry into its pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "layers/image_layer.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/varnexa_view_layer_stream.h"

namespace varnexa::testing {
namespace {

TRGB pixelAt(TVXBitmap* B, int32_t X, int32_t Y) { return B->GetPixels_vx24RGB(X, Y); }

bool sameRGB(const TRGB& a, const TRGB& b, int Tolerance = 0) {
  return std::abs(a.r - b.r) <= Tolerance && std::abs(a.g - b.g) <= Tolerance && std::abs(a.b - b.b) <= Tolerance;
}

// One layer over the pattern background, composited with its opacity,
// transparency and visibility.
TEST_F(ViewLayers, MergingCompositesEachLayerOverTheBackground) {
  struct Case {
    const char* name;
    double opacity;
    int32_t transparency;
    bool visible;
    // The expected channel from the background's c1 and the layer's c2.
    int (*expect)(int c1, int c2);
  } cases[] = {
      {"opaque", 1.0, 255, true, [](int, int c2) { return c2; }},
      {"half opacity", 0.5, 255, true, [](int c1, int c2) { return int(std::nearbyint((c1 + c2) / 2.0)); }},
      {"invisible", 1.0, 255, false, [](int c1, int) { return c1; }},
      {"transparency 51", 1.0, 51, true,
       [](int c1, int c2) { return int(std::nearbyint(c2 * 0.2 + c1 * 0.8)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const TRGB colour{40, 200, 250};
    const int32_t idx = addImage(view, 6, 5, 20, 10, colour);
    view->GetLayer(idx)->SetOpacity(c.opacity);
    view->GetLayer(idx)->SetTransparency(c.transparency);
    view->GetLayer(idx)->SetVisible(c.visible);
    view->LayersMergeAll(true);
    ASSERT_EQ(view->LayersCount(), 1);
    TVXBitmap* b = view->GetVXBitmap();
    ASSERT_EQ(b->Width(), 40);
    ASSERT_EQ(b->Height(), 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const TRGB bg = patternPixel(x, y);
        const bool inside = x >= 20 && x < 26 && y >= 10 && y < 15;
        const TRGB want = inside ? TRGB{uint8_t(c.expect(bg.b, colour.b)), uint8_t(c.expect(bg.g, colour.g)),
                                        uint8_t(c.expect(bg.r, colour.r))}
                                 : bg;
        ASSERT_TRUE(sameRGB(pixelAt(b, x, y), want, 1)) << x << "," << y;
      }
  }
}

// A merge with a one-element list changes nothing and saves no undo step;
// merging a layer with its mask removes the mask.
TEST_F(ViewLayers, MergeListsAndMasks) {
  enableUndo();
  threeLayers();
  const StackState before = stateOf(view);
  view->LayersMerge(TVXArrayOfInteger{2});
  EXPECT_EQ(stateOf(view), before);
  EXPECT_EQ(view->Proc()->UndoCount(), 0);
  // A white mask over the whole of layer 1 lets it through unchanged.
  const int32_t mask = view->LayersInsertEx(2, vxlkImage, 5, 5, 10, 10, nullptr, false, false, false, false);
  view->GetLayer(mask)->GetBitmap()->Fill(TRGBA{255, 255, 255, 255});
  view->GetLayer(mask)->SetIsMask(true);
  view->LayersMerge(TVXArrayOfInteger{1, 2});
  EXPECT_EQ(view->LayersCount(), 4);
  EXPECT_FALSE(view->GetLayer(2)->IsMask());
  EXPECT_EQ(pixelAt(view->GetLayer(1)->GetBitmap(), 3, 3).r, 255);
}

// Flattening without alpha compositing draws the view at 100 %: a layer
// left of the background widens the result and moves layer 0 left.
TEST_F(ViewLayers, FlatteningCoversTheUnionOfTheLayers) {
  addImage(view, 8, 4, -5, 2, TRGB{0, 0, 255});
  view->LayersMergeAll(false);
  ASSERT_EQ(view->LayersCount(), 1);
  EXPECT_EQ(view->GetLayer(0)->PosX(), -5);
  TVXBitmap* b = view->GetVXBitmap();
  ASSERT_EQ(b->Width(), 45);
  ASSERT_EQ(b->Height(), 30);
  EXPECT_TRUE(sameRGB(pixelAt(b, 0, 3), TRGB{0, 0, 255}));
  EXPECT_TRUE(sameRGB(pixelAt(b, 7, 5), TRGB{0, 0, 255}));
  EXPECT_TRUE(sameRGB(pixelAt(b, 8, 3), patternPixel(3, 3)));
  EXPECT_TRUE(sameRGB(pixelAt(b, 44, 29), patternPixel(39, 29)));
}

// The merged picture against ImageMagick compositing the same layers; the
// view's layers stay as they were.
TEST_F(ViewLayers, MergedPictureMatchesImageMagick) {
  TempFolder tmp;
  const std::string bg = tmp.path("bg.png"), top = tmp.path("top.png"), out = tmp.path("out.png");
  view->IO()->SaveToFile(bg, 0);
  const int32_t idx = addImage(view, 12, 9, 7, 11, TRGB{});
  TVXBitmap* lb = view->GetLayer(idx)->GetBitmap();
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) lb->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 20), uint8_t(y * 25), 90});
  auto io = TVarnexaIO::CreateFromBitmap(lb);
  io->SaveToFile(top, 0);
  ASSERT_TRUE(runImageMagick({bg, top, "-geometry", "+7+11", "-composite", out}));
  const StackState before = stateOf(view);
  TVXBitmap merged;
  ASSERT_TRUE(view->LayersSaveMergedTo(&merged, false));
  EXPECT_EQ(stateOf(view), before);
  TVXBitmap expected;
  auto reader = TVarnexaIO::CreateFromBitmap(&expected);
  ASSERT_TRUE(reader->LoadFromFile(out, 0));
  ASSERT_EQ(merged.Width(), expected.Width());
  ASSERT_EQ(merged.Height(), expected.Height());
  for (int32_t y = 0; y < merged.Height(); ++y)
    for (int32_t x = 0; x < merged.Width(); ++x)
      ASSERT_TRUE(sameRGB(pixelAt(&merged, x, y), pixelAt(&expected, x, y))) << x << "," << y;
}

// ---- the layered container ----------------------------------------------------------

struct Header {
  int32_t version, compression, count, maxW, maxH;
  bool storeBackground, hasThumbnail;
  int64_t thumbnailAt;  // position of the length field, -1 without
  int32_t thumbnailLength;
};

Header headerOf(TMemoryStream& S) {
  Header h{};
  S.SetPosition(13);
  h.version = S.ReadValue<int32_t>();
  h.compression = S.ReadValue<int32_t>();
  h.count = S.ReadValue<int32_t>();
  h.maxW = S.ReadValue<int32_t>();
  h.maxH = S.ReadValue<int32_t>();
  const int32_t n = S.ReadValue<int32_t>();
  S.SetPosition(S.Position() + 2 * int64_t(n));
  h.storeBackground = S.ReadValue<uint8_t>() != 0;
  h.hasThumbnail = S.ReadValue<uint8_t>() != 0;
  h.thumbnailAt = -1;
  if (h.hasThumbnail) {
    h.thumbnailAt = S.Position();
    h.thumbnailLength = S.ReadValue<int32_t>();
  }
  return h;
}

TEST_F(ViewLayers, ContainerRoundTripsTheStack) {
  threeLayers();
  view->GetLayer(2)->SetVisible(false);
  TMemoryStream s;
  view->LayersSaveToStream(&s, -1, false, false, false, false);
  const Header h = headerOf(s);
  EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), 13), "VARNEXALAYERS");
  EXPECT_EQ(h.version, 9030);
  EXPECT_EQ(h.compression, -1);
  EXPECT_EQ(h.count, 4);
  EXPECT_EQ(h.maxW, 40);
  EXPECT_EQ(h.maxH, 30);
  EXPECT_TRUE(h.storeBackground);
  EXPECT_FALSE(h.hasThumbnail);
  ViewOnForm other(60, 60);
  s.SetPosition(0);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&s, false));
  EXPECT_EQ(stateOf(other.view).layers, stateOf(view).layers);
  EXPECT_EQ(other.view->LayersCurrent(), 0);
  expectWorkingBitmapFollows(other.view);
}

TEST_F(ViewLayers, ContainerFilters) {
  threeLayers();
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowMultiSelect);
  view->SetLayerOptions(o);
  for (int32_t i = 0; i < view->LayersCount(); ++i) view->GetLayer(i)->SetSelected(i == 1 || i == 3);
  TMemoryStream selected;
  view->LayersSaveToStream(&selected, -2, true, false, false, false);
  EXPECT_EQ(headerOf(selected).count, 2);
  // Without the background the records are added above the kept layer 0.
  TMemoryStream noBackground;
  view->LayersSaveToStream(&noBackground, -2, false, true, false, false);
  const Header h = headerOf(noBackground);
  EXPECT_EQ(h.count, 3);
  EXPECT_FALSE(h.storeBackground);
  ViewOnForm other(60, 60);
  other.setPattern(7, 7);
  other.view->GetLayer(0)->SetName("own");
  noBackground.SetPosition(0);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&noBackground, false));
  EXPECT_EQ(namesOf(other.view), (std::vector<std::string>{"own", "L1", "L2", "L3"}));
  selected.SetPosition(0);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&selected, true));
  EXPECT_EQ(namesOf(other.view), (std::vector<std::string>{"own", "L1", "L2", "L3", "L1", "L3"}));
  // Only the background, with ExcludeLayer0: nothing to write, and loading
  // it leaves the view's own layer 0 alone.
  ViewOnForm single(60, 60);
  single.setPattern(9, 9);
  TMemoryStream empty;
  single.view->LayersSaveToStream(&empty, -2, false, true, false, false);
  EXPECT_EQ(headerOf(empty).count, 0);
  empty.SetPosition(0);
  ASSERT_TRUE(single.view->LayersLoadFromStream(&empty, false));
  EXPECT_EQ(single.view->LayersCount(), 1);
  EXPECT_EQ(single.view->GetVXBitmap()->Width(), 9);
}

TEST_F(ViewLayers, ContainerThumbnail) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t oldSize = settings->ThumbnailSize;
  struct Case {
    int32_t w, h, tw, th;
  } cases[] = {{400, 200, 100, 50}, {200, 400, 50, 100}, {40, 400, 5, 50}, {400, 40, 400, 40}, {4, 40, 0, 0}};
  settings->ThumbnailSize = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ViewOnForm v(60, 60);
    v.setPattern(c.w, c.h);
    TMemoryStream s;
    v.view->LayersSaveToStream(&s, -2, false, false, false, true);
    const Header h = headerOf(s);
    ASSERT_EQ(h.hasThumbnail, c.tw > 0);
    if (!h.hasThumbnail) continue;
    // The length counts itself and the whole JPEG, and the first record
    // follows right after it.
    const auto* bytes = static_cast<const uint8_t*>(s.Memory());
    const int64_t end = h.thumbnailAt + h.thumbnailLength;
    EXPECT_EQ(bytes[h.thumbnailAt + 4], 0xFF);
    EXPECT_EQ(bytes[h.thumbnailAt + 5], 0xD8);
    EXPECT_EQ(bytes[end - 2], 0xFF);
    EXPECT_EQ(bytes[end - 1], 0xD9);
    s.SetPosition(end);
    int32_t size = 0;
    TVXLayerKind kind = vxlkShape;
    TGUID guid;
    VXReadLayerRecordHeader(&s, false, size, kind, guid);
    EXPECT_EQ(kind, vxlkImage);
    EXPECT_EQ(end + size, s.Size());
    // The reader hands the thumbnail out at the size the table gives.
    TVXLayersHeader header;
    int32_t mw = 0, mh = 0;
    std::string description;
    bool storeBackground = false;
    TVXBitmap thumb;
    s.SetPosition(0);
    ASSERT_TRUE(VXReadLayersHeader(&s, header, mw, mh, description, storeBackground, &thumb, true));
    EXPECT_EQ(thumb.Width(), c.tw);
    EXPECT_EQ(thumb.Height(), c.th);
    EXPECT_EQ(s.Position(), end);
  }
  settings->ThumbnailSize = oldSize;
}

// Damaged streams: a header that is not one changes nothing; a damaged
// record raises; nothing crashes or reads past the data.
TEST_F(ViewLayers, DamagedContainers) {
  threeLayers();
  TMemoryStream good;
  view->LayersSaveToStream(&good, -2, false, false, false, false);
  const auto* bytes = static_cast<const uint8_t*>(good.Memory());
  const std::vector<uint8_t> all(bytes, bytes + good.Size());
  ViewOnForm other(60, 60);
  other.setPattern(5, 5);
  for (int64_t cut : {int64_t(0), int64_t(12), int64_t(20), int64_t(30), int64_t(all.size() / 2),
                      int64_t(all.size() - 1)}) {
    SCOPED_TRACE(cut);
    TMemoryStream s;
    s.WriteBuffer(all.data(), cut);
    s.SetPosition(0);
    try {
      const bool ok = other.view->LayersLoadFromStream(&s, false);
      EXPECT_FALSE(ok);
    } catch (const Exception&) {
    }
    EXPECT_GE(other.view->LayersCount(), 1);
    expectWorkingBitmapFollows(other.view);
  }
  // A layer count no stream could hold is refused before anything changes.
  std::vector<uint8_t> huge = all;
  const int32_t count = 0x7FFFFFFF;
  std::memcpy(huge.data() + 21, &count, 4);
  TMemoryStream s;
  s.WriteBuffer(huge.data(), int64_t(huge.size()));
  s.SetPosition(0);
  other.view->LayersAddEx(vxlkImage, 0, 0, 3, 3, nullptr, false, false, false, false);
  const StackState before = stateOf(other.view);
  EXPECT_FALSE(other.view->LayersLoadFromStream(&s, false));
  EXPECT_EQ(stateOf(other.view), before);
  // A broken undo snapshot leaves the layers as they are.
  TMemoryStream snapshot;
  view->LayersSaveAll(&snapshot);
  TMemoryStream broken;
  broken.WriteBuffer(snapshot.Memory(), snapshot.Size() - 40);
  broken.SetPosition(0);
  const StackState mine = stateOf(view);
  EXPECT_THROW(view->LayersLoadAll(&broken), Exception);
  EXPECT_EQ(stateOf(view), mine);
}

// Containers with damaged bytes anywhere either load or fail with an
// exception; the view keeps a consistent stack either way, and one that
// fails keeps the stack it had.
TEST_F(ViewLayers, ContainersWithDamagedBytes) {
  threeLayers();
  TMemoryStream good;
  view->LayersSaveToStream(&good, -1, false, false, false, false);
  const auto* bytes = static_cast<const uint8_t*>(good.Memory());
  const std::vector<uint8_t> all(bytes, bytes + good.Size());
  ViewOnForm other(60, 60);
  uint32_t seed = 12345;
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> damaged = all;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245u + 12345u;
      damaged[(seed >> 8) % damaged.size()] ^= uint8_t(1u << ((seed >> 4) & 7));
    }
    TMemoryStream s;
    s.WriteBuffer(damaged.data(), int64_t(damaged.size()));
    s.SetPosition(0);
    const StackState before = stateOf(other.view);
    try {
      (void)other.view->LayersLoadFromStream(&s, false);
    } catch (const Exception&) {
      EXPECT_EQ(stateOf(other.view), before);
    }
    ASSERT_GE(other.view->LayersCount(), 1);
    ASSERT_EQ(other.view->GetLayer(0)->Kind(), vxlkImage);
    expectWorkingBitmapFollows(other.view);
  }
}

TEST_F(ViewLayers, ContainerFiles) {
  threeLayers();
  TempFolder tmp;
  const std::string file = tmp.path("stack.vxn");
  view->LayersSaveToFile(file, -1);
  TMemoryStream s;
  const Bytes content = readFile(file);
  s.WriteBuffer(content.data(), int64_t(content.size()));
  EXPECT_FALSE(headerOf(s).hasThumbnail);
  ViewOnForm other(60, 60);
  ASSERT_TRUE(other.view->LayersLoadFromFile(file, false));
  EXPECT_EQ(stateOf(other.view).layers, stateOf(view).layers);
  const std::string notOne = tmp.write("other.vxn", std::string("NOTALAYERFILE and more bytes"));
  EXPECT_FALSE(other.view->LayersLoadFromFile(notOne, false));
  EXPECT_EQ(other.view->LayersCount(), 4);
}

// ---- baking geometry ----------------------------------------------------------------

TEST_F(ViewLayers, BakingSizeAndRotation) {
  const int32_t idx = addImage(view, 10, 10, 0, 0, TRGB{1, 2, 3});
  TVXLayer* l = view->GetLayer(idx);
  TVXBitmap* bitmap = l->GetBitmap();
  view->LayersFixSizes(-1);
  EXPECT_EQ(l->GetBitmap(), bitmap);
  EXPECT_EQ(bitmap->Width(), 10);
  l->SetWidth(20);
  l->SetHeight(5);
  view->LayersFixSizes(idx);
  EXPECT_EQ(l->GetBitmap()->Width(), 20);
  EXPECT_EQ(l->GetBitmap()->Height(), 5);
  EXPECT_TRUE(l->IsOriginalSize());

  // 100 x 50 turned 90 degrees about its centre: the corners about (50, 25)
  // reach x 25 and y -25; the turned picture is 50 x 100.
  const int32_t r = addImage(view, 100, 50, 0, 0, TRGB{9, 9, 9});
  TVXLayer* rl = view->GetLayer(r);
  rl->SetRotate(90);
  view->LayersFixRotations(r);
  EXPECT_EQ(rl->PosX(), 25);
  EXPECT_EQ(rl->PosY(), -25);
  EXPECT_EQ(rl->Rotate(), 0);
  EXPECT_EQ(rl->GetBitmap()->Width(), 50);
  EXPECT_EQ(rl->GetBitmap()->Height(), 100);
  EXPECT_TRUE(rl->IsOriginalSize());
  expectWorkingBitmapFollows(view);
}

// Transparent borders go; the opaque part keeps its pixels.
TEST_F(ViewLayers, BakingBorders) {
  const int32_t idx = addImage(view, 12, 10, 0, 0, TRGB{0, 0, 255});
  TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
  b->AlphaChannel()->Fill(0.0);
  for (int32_t y = 3; y <= 6; ++y)
    for (int32_t x = 2; x <= 8; ++x) b->SetAlpha(x, y, 255);
  view->LayersFixBorders(idx);
  EXPECT_EQ(b->Width(), 7);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_EQ(b->GetAlpha(0, 0), 255);
  EXPECT_EQ(b->GetAlpha(6, 3), 255);
  EXPECT_EQ(b->GetPixels_vx24RGB(6, 3).r, 255);
}

TEST_F(ViewLayers, CroppingTheBackgroundToTheLayers) {
  enableUndo();
  // Both flags off: nothing, no undo step.
  addImage(view, 10, 10, 35, 5, TRGB{});
  view->LayersCropBackground(false, 255, false, false);
  EXPECT_EQ(view->Proc()->UndoCount(), 0);
  EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Width(), 40);
  // Enlarging only: the layer reaches 5 pixels past the right edge.
  view->LayersCropBackground(false, 255, false, true);
  EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Width(), 45);
  EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Height(), 30);
  EXPECT_EQ(view->GetLayer(1)->PosX(), 35);
  EXPECT_EQ(view->GetLayer(0)->Width(), 45);
  // Reducing only: the background shrinks to the layer and the layer moves
  // to the corner.
  view->LayersCropBackground(false, 255, true, false);
  EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Width(), 10);
  EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Height(), 10);
  EXPECT_EQ(view->GetLayer(1)->PosX(), 0);
  EXPECT_EQ(view->GetLayer(1)->PosY(), 0);
  EXPECT_EQ(pixelAt(view->GetLayer(0)->GetBitmap(), 0, 0).r, patternPixel(35, 5).r);
  expectWorkingBitmapFollows(view);
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

// A layer made from a file holds the file's picture where it was asked.
TEST_F(ViewLayers, LayerFromAFile) {
  TempFolder tmp;
  const std::string png = tmp.path("small.png");
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "xc:#0000FF", png}));
  int32_t announced = -1;
  view->OnNewLayer = [&](TObject*, int32_t idx, TVXLayerKind kind) {
    announced = idx;
    EXPECT_EQ(kind, vxlkImage);
  };
  const int32_t idx = view->LayersAdd(png, 3, 4);
  EXPECT_EQ(announced, idx);
  ASSERT_EQ(view->LayersCurrent(), idx);
  TVXLayer* l = view->GetLayer(idx);
  EXPECT_EQ(l->PosX(), 3);
  EXPECT_EQ(l->PosY(), 4);
  EXPECT_EQ(l->GetBitmap()->Width(), 13);
  EXPECT_EQ(l->GetBitmap()->Height(), 7);
  EXPECT_EQ(l->GetBitmap()->GetPixels_vx24RGB(5, 5).b, 255);
  expectWorkingBitmapFollows(view);
}

// A structural edit while a background load writes into the background
// waits for the load: afterwards the load is done and its picture is in
// layer 0, whatever the edit did to the list.
TEST_F(ViewLayers, StructuralEditsWaitForABackgroundLoad) {
  TempFolder tmp;
  const std::string png = tmp.path("big.png");
  ASSERT_TRUE(runImageMagick({"-size", "600x400", "gradient:red-blue", png}));
  struct Edit {
    const char* name;
    std::function<void(TVarnexaView*)> run;
  } edits[] = {
      {"remove", [](TVarnexaView* v) { v->LayersRemove(2); }},
      {"merge", [](TVarnexaView* v) { v->LayersMerge(1, 2, true); }},
      {"arrange", [](TVarnexaView* v) { v->LayersArrange(1, -6, false); }},
      {"insert", [](TVarnexaView* v) { v->LayersInsertEx(1, vxlkImage, 0, 0, 5, 5, nullptr, false, false, false, false); }},
      {"save", [](TVarnexaView* v) {
         TMemoryStream s;
         v->LayersSaveAll(&s);
       }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    SetUp();
    threeLayers();
    view->SetLayersCurrent(0);
    view->SetAsyncLoading(true);
    ASSERT_TRUE(view->IO()->LoadFromFile(png, 0));
    e.run(view);
    EXPECT_EQ(view->IO()->AsyncRunning(), 0);
    view->SetAsyncLoading(false);
    EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Width(), 600);
    EXPECT_EQ(view->GetLayer(0)->GetBitmap()->Height(), 400);
    expectWorkingBitmapFollows(view);
  }
}

}  // namespace
}  // namespace varnexa::testing
