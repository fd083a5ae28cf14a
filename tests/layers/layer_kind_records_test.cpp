// The stored record of every layer kind against golden streams kept under
// tests/data/layers (one layer of each kind with values unlike the
// defaults): writing gives the stored bytes, reading gives the same layer,
// and damaged records are refused for every kind by the one frame that
// bounds the kind's part.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/exceptions.h"
#include "tests/support/fake_layer_viewer.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

// The common part of a golden record: 210 bytes of fixed fields, the user
// data (3 bytes) and the name ("Golden \u00e9", 8 UTF-16 units). The kind's
// part starts after it.
constexpr int64_t kGoldenCommonSize = 210 + 3 + 2 * 8;

// Values of the common part every golden layer shares.
void goldenCommon(TVXLayer& L, uint32_t Seed) {
  L.SetGuid(TGUID{0x11223344 + Seed, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, uint8_t(Seed)}});
  L.SetName("Golden \xc3\xa9");
  L.SetTag(int32_t(4000 + Seed));
  L.SetOpacity(0.625);
  L.SetTransparency(230);
  L.SetGroupIndex(2);
  L.SetVisibleBox(false);
  const uint8_t data[3] = {0xCA, 0xFE, uint8_t(Seed)};
  L.SetUserData(data, 3);
}

struct GoldenKind {
  const char* file;
  TVXLayerKind kind;
  // The golden layer, built from public setters.
  std::function<std::unique_ptr<TVXLayer>(FakeLayerViewer&)> build;
  // The message a record cut inside this kind's part raises.
  const char* damaged;
};

const GoldenKind kGoldenKinds[] = {
    {"image.vxl", vxlkImage,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXImageLayer>(&V, 5, 3);
       for (int32_t y = 0; y < 3; ++y)
         for (int32_t x = 0; x < 5; ++x)
           l->GetBitmap()->SetPixels(x, y, TRGB{uint8_t(40 * x), uint8_t(70 * y), uint8_t(x ^ y)});
       goldenCommon(*l, 1);
       l->SetBounds(12, 7, 50, 30);
       l->Magnify.Enabled = true;
       l->Magnify.Rate = 3.5;
       l->Magnify.Style = vxmEllipse;
       l->Magnify.Source = vxmBackgroundLayer;
       l->SetResampleFilter(rfLanczos3);
       l->SetUseResampleFilter(true);
       return l;
     },
     "Layer image data is corrupted"},
    {"shape.vxl", vxlkShape,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXShapeLayer>(&V);
       goldenCommon(*l, 2);
       l->SetBounds(-5, 9, 64, 48);
       l->SetShape(vxsStar5);
       l->SetShapeModifier(7);
       l->SetFillColor(TColor(0x00336699));
       l->SetBorderWidth(3);
       l->SetRotate(30);
       return l;
     },
     "Layer shape data is corrupted"},
    {"line.vxl", vxlkLine,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXLineLayer>(&V);
       goldenCommon(*l, 3);
       l->SetLabelText("");
       l->SetPoints(10, 20, 90, 60, vxpbBitmap, false, false);
       l->SetLineColor(TColor(0x000080FF));
       l->SetLineWidth(4);
       l->SetShapeFillColor(TColor(0x00102030));
       l->SetStartShape(vxesDot);
       l->SetEndShape(vxesArrow);
       l->SetShapeSize(14);
       l->SetCurve(1.5);
       l->SetLabelPosition(vxlpAtStart);
       l->SetLabelShape(vxsEllipse);
       l->SetLabelAlignment(vxjRight);
       l->SetReadOnly(true);
       l->SetTextOverflow(vxoHide);
       l->SetLabelHorzMargin(0.25);
       l->SetLabelVertMargin(0.125);
       l->SetRulerUnits(vxuCentimeters);
       l->LabelFont()->SetName("DejaVu Sans");
       l->LabelFont()->SetSize(9);
       l->Update();
       return l;
     },
     "VXN File has been corrupted"},
    {"polyline.vxl", vxlkPolyline,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXPolylineLayer>(&V);
       goldenCommon(*l, 4);
       for (const TPoint& p : {TPoint{10, 10}, TPoint{70, 15}, TPoint{55, 60}, TPoint{12, 44}})
         l->AddPoint(p, vxpbBitmap, false);
       l->SetPolylineClosed(true);
       l->SetLineColor(TColor(0x00AA5500));
       l->SetLineWidth(2);
       l->Update();
       return l;
     },
     "VXN File has been corrupted"},
    {"angle.vxl", vxlkAngle,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXAngleLayer>(&V);
       goldenCommon(*l, 5);
       const std::array<TPoint, 3> pts{TPoint{20, 10}, TPoint{30, 70}, TPoint{90, 65}};
       l->SetPoints(pts, vxpbBitmap);
       l->SetLabelText("");
       l->SetLabelDecimalPlaces(3);
       l->SetAngleMode(vxaLargeOnly);
       l->SetLineColor(TColor(0x00008800));
       l->LabelFont()->SetSize(15);
       l->Update();
       return l;
     },
     "VXN File has been corrupted"},
    {"text.vxl", vxlkText,
     [](FakeLayerViewer& V) -> std::unique_ptr<TVXLayer> {
       auto l = std::make_unique<TVXTextLayer>(&V);
       goldenCommon(*l, 6);
       l->SetBounds(3, 4, 120, 45);
       // The rich text gives the plain text.
       l->SetRichText("{\\rtf1\\ansi Zeile 1\\par Zeile \\'e4}");
       l->SetEnableFormatting(true);
       l->SetBorderShape(vxsRoundRect);
       l->SetBorderRotate(12.5);
       l->SetAlignment(vxjCenter);
       l->SetLayout(vxlCenter);
       l->SetReadOnly(true);
       l->SetTextOverflow(vxoHide);
       l->SetWordWrap(false);
       l->SetHorzMargin(0.1);
       l->SetVertMargin(0.2);
       l->SetTextOffsetX(3.25);
       l->SetTextOffsetY(-1.5);
       l->SetIsRuler(true);
       l->SetRulerUnits(vxuInches);
       l->Font()->SetName("DejaVu Serif");
       l->Font()->SetSize(11);
       l->Font()->SetColor(TColor(0x00204060));
       return l;
     },
     "VXN File has been corrupted"},
};

std::string goldenPath(const GoldenKind& K) { return std::string(VARNEXA_TEST_DATA) + "/layers/" + K.file; }

Bytes recordBytesOf(TVXLayer& Layer) {
  TBytesStream s;
  Layer.SaveToStream(&s, false, -2);
  return Bytes(s.Bytes().begin(), s.Bytes().begin() + s.Size());
}

// Everything a layer tells by key, its GUID and (image layers) its pixels.
std::string goldenSnapshot(TVXLayer& Layer) {
  TStringList props;
  Layer.GetProperties(&props);
  std::string text = props.Text();
  const TGUID g = Layer.Guid();
  text += "guid " + std::to_string(g.D1) + "/" + std::to_string(g.D4[7]) + "\n";
  if (TVXBitmap* b = Layer.Kind() == vxlkImage ? Layer.GetBitmap() : nullptr) {
    text += "bitmap " + std::to_string(b->Width()) + "x" + std::to_string(b->Height()) + ":";
    for (int32_t y = 0; y < b->Height(); ++y)
      for (int32_t x = 0; x < b->Width(); ++x) {
        const TRGB c = b->GetPixels(x, y);
        text += " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
      }
  }
  return text;
}

TEST(LayerKindRecords, WritingGivesTheStoredBytesAndReadingGivesTheSameLayer) {
  for (const GoldenKind& k : kGoldenKinds) {
    SCOPED_TRACE(k.file);
    FakeLayerViewer viewer;
    std::unique_ptr<TVXLayer> built = k.build(viewer);
    const Bytes golden = readFile(goldenPath(k));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(recordBytesOf(*built), golden);

    std::unique_ptr<TVXLayer> loaded = detail::createLayerOfKind(&viewer, k.kind);
    TBytesStream s(golden);
    loaded->LoadFromStream(&s);
    EXPECT_EQ(s.Position(), int64_t(golden.size()));
    EXPECT_FALSE(loaded->Modified());
    EXPECT_EQ(goldenSnapshot(*loaded), goldenSnapshot(*built));
    EXPECT_EQ(recordBytesOf(*loaded), golden);
  }
}

// Writes a record's size field.
Bytes withSize(Bytes Record, int32_t Size) {
  for (int i = 0; i < 4; ++i) Record[size_t(i)] = uint8_t(uint32_t(Size) >> (8 * i));
  return Record;
}

TEST(LayerKindRecords, DamagedKindPartsAreRefusedForEveryKind) {
  for (const GoldenKind& k : kGoldenKinds) {
    SCOPED_TRACE(k.file);
    const Bytes golden = readFile(goldenPath(k));
    ASSERT_GT(int64_t(golden.size()), kGoldenCommonSize);
    const int64_t full = int64_t(golden.size());
    struct Damage {
      std::string what;
      Bytes record;
      const char* message;
    };
    std::vector<Damage> cases;
    for (int64_t end = kGoldenCommonSize; end < full; ++end) {
      // The size field claims the whole record, the data stops early.
      cases.push_back({"cut short at " + std::to_string(end),
                       Bytes(golden.begin(), golden.begin() + std::ptrdiff_t(end)), "VXN File has been corrupted"});
      // The data is whole, the size field ends the record inside the kind's part.
      cases.push_back({"size field " + std::to_string(end), withSize(golden, int32_t(end)), k.damaged});
    }
    cases.push_back({"size field past the data", withSize(golden, int32_t(full + 1)), "VXN File has been corrupted"});
    for (const Damage& d : cases) {
      SCOPED_TRACE(d.what);
      FakeLayerViewer viewer;
      std::unique_ptr<TVXLayer> l = detail::createLayerOfKind(&viewer, k.kind);
      TBytesStream s(d.record);
      EXPECT_TRUE(raises<EVXException>([&] { l->LoadFromStream(&s); }, d.message));
      EXPECT_EQ(s.Position(), 0) << "a refused record leaves the stream at its start";
    }
  }
}

// The kind's font, when it has one.
TFont* goldenFont(TVXLayer& Layer) { return Layer.Kind() == vxlkImage || Layer.Kind() == vxlkShape ? nullptr : Layer.GetFont(); }

TEST(LayerKindRecords, SwapExchangesAndAssignCopiesTheKindsState) {
  for (const GoldenKind& k : kGoldenKinds) {
    SCOPED_TRACE(k.file);
    FakeLayerViewer viewer;
    std::unique_ptr<TVXLayer> golden = k.build(viewer);
    std::unique_ptr<TVXLayer> plain = detail::createLayerOfKind(&viewer, k.kind);
    const std::string goldenBefore = goldenSnapshot(*golden), plainBefore = goldenSnapshot(*plain);
    ASSERT_NE(goldenBefore, plainBefore);
    TFont* goldenFontObject = goldenFont(*golden);

    golden->Swap(plain.get());
    EXPECT_EQ(goldenSnapshot(*plain), goldenBefore);
    EXPECT_EQ(goldenSnapshot(*golden), plainBefore);

    // Each layer keeps its font object, and a change of it reaches that layer only.
    if (goldenFontObject) {
      EXPECT_EQ(goldenFont(*golden), goldenFontObject);
      golden->SetModified(false);
      plain->SetModified(false);
      goldenFont(*golden)->SetSize(goldenFont(*golden)->Size() + 3);
      EXPECT_TRUE(golden->Modified());
      EXPECT_FALSE(plain->Modified());
      goldenFont(*golden)->SetSize(goldenFont(*golden)->Size() - 3);
    }

    // A copy of the swapped-back layer writes the same kind part (the
    // record's tail: Assign leaves the user data behind, so the common part
    // is shorter), and stays apart from its source.
    golden->Swap(plain.get());
    std::unique_ptr<TVXLayer> copy = detail::createLayerOfKind(&viewer, k.kind);
    copy->Assign(golden.get());
    const Bytes goldenRecord = recordBytesOf(*golden), copyRecord = recordBytesOf(*copy);
    const auto kindPart = std::ptrdiff_t(goldenRecord.size()) - std::ptrdiff_t(kGoldenCommonSize);
    ASSERT_GE(std::ptrdiff_t(copyRecord.size()), kindPart);
    EXPECT_TRUE(std::equal(goldenRecord.end() - kindPart, goldenRecord.end(), copyRecord.end() - kindPart));
    if (TFont* f = goldenFont(*copy)) {
      EXPECT_NE(f, goldenFont(*golden));
      f->SetSize(f->Size() + 5);
      EXPECT_NE(goldenFont(*golden)->Size(), f->Size());
    }
    if (k.kind == vxlkImage) {
      EXPECT_NE(copy->GetBitmap(), golden->GetBitmap());
      EXPECT_EQ(copy->GetBitmap()->GetPixels(4, 2), golden->GetBitmap()->GetPixels(4, 2));
    }
  }
}

}  // namespace
}  // namespace varnexa::testing
