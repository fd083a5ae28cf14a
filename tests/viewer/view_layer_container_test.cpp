// The layered container read back whole or not at all: a cut or damaged
// container fails (false for a header that is not one, an exception for a
// damaged record) and leaves every layer as it was, appending or not. And
// an old container whose thumbnail has no length field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"
#include "viewer/varnexa_view_layer_stream.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// The layer stack with every pixel of every image layer.
struct LayersWithPixels {
  StackState stack;
  std::vector<std::vector<uint32_t>> pixels;
  bool operator==(const LayersWithPixels&) const = default;
};

LayersWithPixels layersWithPixelsOf(TVarnexaView* V) {
  LayersWithPixels s;
  s.stack = stateOf(V);
  for (int32_t i = 0; i < V->LayersCount(); ++i) {
    std::vector<uint32_t> px;
    TVXLayer* l = V->GetLayer(i);
    if (l->Kind() == vxlkImage) {
      TVXBitmap* b = l->GetBitmap();
      for (int32_t y = 0; y < b->Height(); ++y)
        for (int32_t x = 0; x < b->Width(); ++x) {
          const TRGB p = b->GetPixels_vx24RGB(x, y);
          px.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    }
    s.pixels.push_back(std::move(px));
  }
  return s;
}

void PrintTo(const LayersWithPixels& s, std::ostream* os) { PrintTo(s.stack, os); }

class ViewLayerContainer : public ViewLayers {};

TEST_F(ViewLayerContainer, AContainerLoadsIntoAFreshViewWithItsPixels) {
  threeLayers();
  TMemoryStream s;
  view->LayersSaveToStream(&s, -1, false, false, false, false);
  s.SetPosition(0);
  ViewOnForm other(120, 90);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&s, false));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(layersWithPixelsOf(other.view).pixels, layersWithPixelsOf(view).pixels);
  EXPECT_EQ(stateOf(other.view).layers, stateOf(view).layers);
  expectWorkingBitmapFollows(other.view);
}

TEST_F(ViewLayerContainer, EveryTruncationLeavesTheLayersAsTheyWere) {
  threeLayers();
  view->GetLayer(1)->SetName("first");
  TMemoryStream saved;
  view->LayersSaveToStream(&saved, -2, false, false, false, false);
  const std::string bytes(static_cast<const char*>(saved.Memory()), size_t(saved.Size()));

  ViewOnForm other(120, 90);
  other.setPattern(30, 20);
  addImage(other.view, 4, 4, 2, 2, TRGB{1, 2, 3}, "other");
  other.view->SetLayersCurrent(1);
  const LayersWithPixels before = layersWithPixelsOf(other.view);
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "replacing");
    auto loads = [&](const std::string& Prefix) {
      TMemoryStream s;
      if (!Prefix.empty()) s.WriteBuffer(Prefix.data(), int64_t(Prefix.size()));
      s.SetPosition(0);
      bool loaded = false;
      try {
        loaded = other.view->LayersLoadFromStream(&s, append);
      } catch (const std::exception&) {
      }
      EXPECT_EQ(layersWithPixelsOf(other.view), before);
      return loaded;
    };
    // Every byte through the header and the first records' heads, then in
    // steps through the pixels.
    EXPECT_TRUE(everyTruncationFails(bytes.substr(0, std::min<size_t>(bytes.size(), 400)), loads));
    const size_t step = std::max<size_t>(1, bytes.size() / 200);
    EXPECT_TRUE(everyTruncationFails(bytes, loads, step));
    if (HasFailure()) break;
  }
  // And the whole container still loads.
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(0);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&s, false));
  EXPECT_EQ(namesOf(other.view), namesOf(view));
}

// A 7001 container holds its thumbnail as a PNG right after the flag,
// without a length: the PNG is read through (or decoded when asked for) and
// the records after it load.
TEST_F(ViewLayerContainer, AnOldThumbnailWithoutLengthIsReadThrough) {
  threeLayers();
  TMemoryStream current;
  view->LayersSaveToStream(&current, -2, false, false, false, false);
  const auto* c = static_cast<const uint8_t*>(current.Memory());
  // 25 header bytes, the two sizes, an empty description, StoreBackground
  // and HasThumbnail: the records start at 39.
  ASSERT_EQ(c[38], 0);
  const Bytes records(c + 39, c + current.Size());

  TempFolder folder("vxcontainer");
  const std::string png = folder.path("thumb.png");
  ASSERT_TRUE(runImageMagick({"-size", "6x4", "xc:green", png}));
  const Bytes thumb = readFile(png);
  Bytes old = bytesOf("VARNEXALAYERS");
  appendLE32(old, 7001);
  appendLE32(old, uint32_t(-2));
  appendLE32(old, 4);
  appendLE32(old, 40);
  appendLE32(old, 30);
  appendLE32(old, 0);
  old.push_back(1);
  old.insert(old.end(), thumb.begin(), thumb.end());
  old.insert(old.end(), records.begin(), records.end());

  TMemoryStream s;
  s.WriteBuffer(old.data(), int64_t(old.size()));
  s.SetPosition(0);
  ViewOnForm other(120, 90);
  ASSERT_TRUE(other.view->LayersLoadFromStream(&s, false));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(layersWithPixelsOf(other.view).pixels, layersWithPixelsOf(view).pixels);
  EXPECT_EQ(namesOf(other.view), namesOf(view));

  TVXLayersHeader header;
  int32_t mw = 0, mh = 0;
  std::string description;
  bool storeBackground = false;
  TVXBitmap decoded;
  s.SetPosition(0);
  ASSERT_TRUE(VXReadLayersHeader(&s, header, mw, mh, description, storeBackground, &decoded, true));
  EXPECT_EQ(header.Version, 7001);
  EXPECT_TRUE(storeBackground);
  EXPECT_EQ(s.Position(), int64_t(old.size() - records.size()));
  ASSERT_EQ(decoded.Width(), 6);
  ASSERT_EQ(decoded.Height(), 4);
  const TRGB p = decoded.GetPixels_vx24RGB(3, 2);
  EXPECT_EQ(int(p.g), 128);
  EXPECT_EQ(int(p.r), 0);
}

}  // namespace
}  // namespace varnexa::testing
