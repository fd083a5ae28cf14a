#pragma once
// Helpers of the layer list tests: image layers of one colour, and the
// state of a layer stack as an undo step must bring it back.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "foundation/vxsettings.h"
#include "io/io_unit.h"
#include "procfront/proc_unit.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa::testing {

// Adds a W x H image layer at (X, Y) filled with Colour (not current).
inline int32_t addImage(TVarnexaView* View, int32_t W, int32_t H, int32_t X, int32_t Y, TRGB Colour,
                 const std::string& Name = "") {
  const int32_t idx = View->LayersAddEx(vxlkImage, X, Y, W, H, nullptr, false, false, false, false);
  TVXLayer* l = View->GetLayer(idx);
  l->GetBitmap()->Fill(TRGBA{Colour.b, Colour.g, Colour.r, 255});
  l->SetName(Name.empty() ? "L" + std::to_string(idx) : Name);
  return idx;
}

// What an undo step must bring back: every layer (identity by name, box,
// a pixel, selection, visibility), the order and the current layer.
struct LayerState {
  std::string name;
  int32_t x, y, w, h;
  bool selected, visible;
  uint32_t pixel;
  bool operator==(const LayerState&) const = default;
};

struct StackState {
  std::vector<LayerState> layers;
  int32_t current;
  bool operator==(const StackState&) const = default;
};

inline void PrintTo(const StackState& s, std::ostream* os) {
  *os << "current " << s.current << ":";
  for (const LayerState& l : s.layers)
    *os << " [" << l.name << " " << l.x << "," << l.y << " " << l.w << "x" << l.h << (l.selected ? " sel" : "")
        << (l.visible ? "" : " hidden") << " #" << std::hex << l.pixel << std::dec << "]";
}

inline StackState stateOf(TVarnexaView* View) {
  StackState s;
  for (int32_t i = 0; i < View->LayersCount(); ++i) {
    TVXLayer* l = View->GetLayer(i);
    uint32_t pixel = 0;
    if (l->Kind() == vxlkImage && l->GetBitmap()->Width() > 0) {
      const TRGB p = l->GetBitmap()->GetPixels_vx24RGB(0, 0);
      pixel = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
    }
    s.layers.push_back({l->Name(), l->PosX(), l->PosY(), l->Width(), l->Height(), l->Selected(), l->Visible(),
                        pixel});
  }
  s.current = View->LayersCurrent();
  return s;
}

inline std::vector<std::string> namesOf(TVarnexaView* View) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < View->LayersCount(); ++i) names.push_back(View->GetLayer(i)->Name());
  return names;
}

// The working bitmap always belongs to the current image layer, or to
// layer 0 when the current layer is of another kind.
inline void expectWorkingBitmapFollows(TVarnexaView* View) {
  TVXLayer* current = View->CurrentLayer();
  ASSERT_NE(current, nullptr);
  TVXLayer* owner = current->Kind() == vxlkImage ? current : View->GetLayer(0);
  EXPECT_EQ(View->OwnBitmap(), owner->GetBitmap());
  // Image operations see it only while the current layer is an image.
  EXPECT_EQ(View->GetVXBitmap(), current->Kind() == vxlkImage ? owner->GetBitmap() : nullptr);
}

class ViewLayers : public ::testing::Test {
protected:
  // The codecs the container's thumbnail and the file checks use.
  static void SetUpTestSuite() {
    hadRegistry() = VXGetGlobalSettings()->FileFormats != nullptr;
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  static void TearDownTestSuite() {
    unregisterBuiltinFormats();
    if (!hadRegistry()) VXFreeFormatRegistry();
  }
  static bool& hadRegistry() {
    static bool had = false;
    return had;
  }
  void SetUp() override {
    // What the pack's start-up lends the bitmaps (resampling, rotation).
    installProcessingServices();
    f = std::make_unique<ViewOnForm>(120, 90);
    f->setPattern(40, 30);
    view = f->view;
    view->GetLayer(0)->SetName("L0");
  }
  // Three image layers above the background, each of its own colour.
  void threeLayers() {
    addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
    addImage(view, 12, 8, 15, 2, TRGB{0, 255, 0});
    addImage(view, 6, 6, 20, 20, TRGB{255, 0, 0});
  }
  void enableUndo() {
    view->Proc()->SetAutoUndo(true);
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loAutoUndoChangesByCode);
    o.Include(loAllowMultiSelect);
    view->SetLayerOptions(o);
  }
  std::unique_ptr<ViewOnForm> f;
  TVarnexaView* view = nullptr;
};

}  // namespace varnexa::testing
