#pragma once
// A concrete layer of any kind for the base class's tests, and a viewer that
// owns layers with a plain zoom and scroll, so every expectation can be
// computed by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "layers/layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/streams.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa::testing {

// A layer whose content is a solid colour; image layers may be given a
// bitmap. Its stream record is the common part followed by one int32 marker.
class TestLayer : public TVXLayer {
public:
  explicit TestLayer(IVXLayerViewer* Owner, TVXLayerKind Kind = vxlkShape) : TVXLayer(Owner) {
    fKind = Kind;
    SetDefaults();
    fUpdating = false;
  }

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool, bool EnableAlpha, bool,
                      uint8_t Purpose, bool) override {
    ++renders;
    if (!Dest) Dest = new TVXBitmap();
    if (Purpose == 3) return;
    (void)Dest->Allocate(CreateWidth, CreateHeight, vx24RGB);
    Dest->Fill(double(content));
    if (rightHalf != content) {
      const TRGB right{uint8_t(rightHalf >> 16), uint8_t(rightHalf >> 8), uint8_t(rightHalf)};
      for (int32_t y = 0; y < CreateHeight; ++y)
        for (int32_t x = CreateWidth / 2; x < CreateWidth; ++x) Dest->SetPixels(x, y, right);
    }
    DoBeforeDrawLayer(Dest);
  }
  std::string GetAsSVG() override { return "<rect/>"; }
  void CopyToBitmap(TVXBitmap*& Dest, int32_t W, int32_t H, bool EnableAlpha, bool UseDisplayAR) override {
    RenderToBitmap(Dest, W, H, ViewFastOutput(), EnableAlpha, UseDisplayAR, 1, false);
  }
  void LoadFromStream(TStream* Stream) override {
    fUpdating = true;
    try {
      const int32_t v = LoadCommonFromStream(Stream);
      lastVersion = v;
      marker = Stream->ReadValue<int32_t>();
    } catch (...) {
      fUpdating = false;
      throw;
    }
    SetModified(false);
    fUpdating = false;
  }
  void SaveToStream(TStream* Stream, bool, int32_t) override {
    const int64_t start = BeginRecord(Stream);
    SaveCommonToStream(Stream);
    Stream->WriteValue<int32_t>(marker);
    EndRecord(Stream, start);
  }
  bool AddToPDF(TVXPaginor*) override { return true; }

  TVXBitmap* KindBitmap() const override { return bitmap.get(); }
  std::string GetDescription() override { return description.empty() ? TVXLayer::GetDescription() : description; }
  TFont* GetFont() override { return font.get(); }
  std::array<TPoint, 4> RotatedClientCorners() const override { return rotatedCorners; }
  double ShapeAspectRatio() const override { return shapeRatio; }

  // Test access to the protected state.
  using TVXLayer::CalcDrawingInfo;
  using TVXLayer::fClientAreaBox;
  using TVXLayer::fOriginalAspectRatio;
  using TVXLayer::fResizedHeight;
  using TVXLayer::fResizedWidth;
  using TVXLayer::fUpdating;
  using TVXLayer::fLayerCacheValid;
  using TVXLayer::fRotate;

  std::unique_ptr<TVXBitmap> bitmap;
  std::unique_ptr<TFont> font;
  std::string description;
  std::array<TPoint, 4> rotatedCorners{TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}};
  double shapeRatio = 0;
  TColor content = 0x0000FF;  // red
  TColor rightHalf = 0x0000FF;  // the right half of the rendering
  int32_t marker = 0x4B52414D;
  int32_t lastVersion = 0;
  int renders = 0;
};

// Client x = Trunc(bitmap x * Zoom / 100) - Scroll; the inverse truncates
// back (both exact for zoom 100 and 200).
using TestViewer = FakeLayerViewer;

// Pure red as a colour value (red is the low byte).
inline constexpr TColor kRed = 0x0000FF;

// The input/output services and every built-in format, registered once for
// a suite whose pictures go through the built-in codecs.
class BuiltinCodecsSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  static void TearDownTestSuite() { unregisterBuiltinFormats(); }
};

}  // namespace varnexa::testing
