// The image layer: construction, rendering at other sizes, cropping to its
// opaque pixels, and its stream record.

#include "layers/image_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "test_layers.h"

namespace varnexa {
namespace {

using testing::TestLayer;
using testing::TestViewer;

// A 6 x 4 picture whose pixels all differ.
std::unique_ptr<TVXImageLayer> patternLayer(TestViewer& viewer) {
  auto layer = std::make_unique<TVXImageLayer>(&viewer, 6, 4);
  // Red (x * 40, at most 200) gives the column and green (y * 60, at most 180) the row, so a
  // shifted, mirrored or transposed copy cannot match. The largest values stay below 256, so the
  // casts to uint8_t lose nothing.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      layer->Bitmap()->SetPixels(x, y, TRGB{uint8_t(x * 40), uint8_t(y * 60), uint8_t(x * 10 + y)});
  return layer;
}

bool samePixels(TVXBitmap& a, TVXBitmap& b) {
  // Size and format come first because the loops below index b with a's bounds; a smaller b would
  // otherwise be read outside its rows.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (!(a.GetPixels(x, y) == b.GetPixels(x, y))) return false;
  // The presence of alpha has to agree before any value is read, so an opaque bitmap does not
  // equal one whose alpha is 255 throughout.
  if (a.HasAlphaChannel() != b.HasAlphaChannel()) return false;
  if (a.HasAlphaChannel())
    for (int32_t y = 0; y < a.Height(); ++y)
      for (int32_t x = 0; x < a.Width(); ++x)
        if (a.GetAlpha(x, y) != b.GetAlpha(x, y)) return false;
  return true;
}

std::vector<uint8_t> bytesOf(TMemoryStream& s) {
  // The copy runs from the start of the memory over the whole size, whatever the stream's
  // position, so callers need not rewind after saving.
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return {p, p + s.Size()};
}

TEST(ImageLayer, DefaultsAndSizeFollowTheBitmap) {
  TestViewer viewer;
  TVXImageLayer layer(&viewer, 30, 20);
  EXPECT_EQ(layer.Kind(), vxlkImage);
  EXPECT_EQ(layer.BorderColor(), clNone);
  EXPECT_EQ(layer.BorderWidth(), 1);
  EXPECT_EQ(layer.ResampleFilter(), rfFastLinear);
  EXPECT_FALSE(layer.Magnify.Enabled);
  EXPECT_EQ(layer.Magnify.Source, vxmCanvas);
  EXPECT_EQ(layer.Width(), 30);
  EXPECT_EQ(layer.Height(), 20);
  EXPECT_EQ(layer.GetBitmap(), layer.Bitmap());
  // Only the displayed width changes here: RestoreSize can return to 30 because the bitmap still
  // has its 30 columns.
  layer.SetWidth(60);
  EXPECT_EQ(layer.Width(), 60);
  layer.RestoreSize();
  EXPECT_EQ(layer.Width(), 30);

  // A width of 0 is raised to 1 while the height of 5 is taken as given, so the bitmap is never
  // empty. Pixel (0, 4) is its last row, which shows that the fill reaches the end.
  layer.Clear(0x00FF00, 0, 5);
  EXPECT_EQ(layer.Bitmap()->Width(), 1);
  EXPECT_EQ(layer.Bitmap()->Height(), 5);
  EXPECT_EQ(layer.Bitmap()->GetPixels(0, 4), (TRGB{0, 255, 0}));

  // Taking a bitmap object as it is.
  auto* own = new TVXBitmap();
  // The test does not delete this bitmap: with true as the third argument the layer works on this
  // very object.
  ASSERT_TRUE(own->Allocate(7, 3, vx8g));
  TVXImageLayer wrapping(&viewer, own, true);
  EXPECT_EQ(wrapping.Bitmap(), own);
  // A template gives its geometry, not its pixels.
  TVXImageLayer shaped(&viewer, own, false);
  EXPECT_NE(shaped.Bitmap(), own);
  EXPECT_EQ(shaped.Bitmap()->Width(), 7);
  EXPECT_EQ(shaped.Bitmap()->PixelFormat(), vx8g);
}

TEST(ImageLayer, RendersAtTheRequestedSize) {
  TestViewer viewer;
  auto layer = patternLayer(viewer);
  // The null pointer makes the first CopyToBitmap create the bitmap. The later calls pass the same
  // variable again, and the single delete at the end releases what it holds. Asking for 0 x 0
  // gives the layer's own 6 x 4.
  TVXBitmap* dest = nullptr;
  layer->CopyToBitmap(dest, 0, 0, false, false);
  ASSERT_NE(dest, nullptr);
  EXPECT_TRUE(samePixels(*dest, *layer->Bitmap()));
  EXPECT_FALSE(dest->HasAlphaChannel());
  layer->CopyToBitmap(dest, 12, 8, true, false);
  EXPECT_EQ(dest->Width(), 12);
  EXPECT_EQ(dest->Height(), 8);
  // Keeping the display ratio: 6:4 fitted into 12 x 20, centred, the rest
  // white and transparent.
  layer->CopyToBitmap(dest, 12, 20, true, true);
  // The scale is the smaller of 12 / 6 = 2 and 20 / 4 = 5, so the picture covers 12 x 8. Centring
  // leaves (20 - 8) / 2 = 6 rows above it: row 0 is padding, and row 10 lies inside the picture's
  // rows 6 to 13.
  ASSERT_EQ(dest->Width(), 12);
  ASSERT_EQ(dest->Height(), 20);
  EXPECT_EQ(dest->GetAlpha(5, 0), 0);
  EXPECT_EQ(dest->GetPixels(5, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest->GetAlpha(5, 10), 255);
  // The measuring purposes leave the destination alone.
  TVXBitmap* untouched = nullptr;
  layer->RenderToBitmap(untouched, 5, 5, false, false, false, 3, false);
  EXPECT_EQ(untouched, nullptr);
  delete dest;
}

TEST(ImageLayer, FrameIsDrawnOnTheRendering) {
  TestViewer viewer;
  TVXImageLayer layer(&viewer, 10, 10);
  layer.Bitmap()->Fill(double(clWhite));
  layer.SetBorderColor(0x000000);
  layer.SetBorderWidth(3);
  TVXBitmap* dest = nullptr;
  layer.CopyToBitmap(dest, 10, 10, false, false);
  // A frame 3 wide on 10 columns covers 0 and 9 but not the middle column 5, so both edges and the
  // untouched inside are checked.
  EXPECT_EQ(dest->GetPixels(0, 5), (TRGB{0, 0, 0}));
  EXPECT_EQ(dest->GetPixels(9, 5), (TRGB{0, 0, 0}));
  EXPECT_EQ(dest->GetPixels(5, 5), (TRGB{255, 255, 255}));
  // Were the frame painted into the layer's own bitmap, it would stay there after a change of
  // border and be saved with the picture.
  EXPECT_EQ(layer.Bitmap()->GetPixels(0, 5), (TRGB{255, 255, 255})) << "the layer's pixels keep no frame";
  delete dest;
}

TEST(ImageLayer, CropAlphaKeepsThePictureInPlace) {
  TestViewer viewer;
  TVXImageLayer layer(&viewer, 20, 10);
  layer.SetPosX(100);
  layer.SetPosY(50);
  // No alpha channel: the whole image is kept.
  EXPECT_TRUE(layer.CropAlpha());
  EXPECT_EQ(layer.Bitmap()->Width(), 20);

  TVXBitmap* alpha = layer.Bitmap()->AlphaChannel();
  alpha->Fill(0.0);
  alpha->SetFull(false);
  // With no opaque pixel there is no rectangle to crop to, so the call reports false and must
  // leave size and position as they were.
  EXPECT_FALSE(layer.CropAlpha()) << "fully transparent";
  EXPECT_EQ(layer.Bitmap()->Width(), 20);
  EXPECT_EQ(layer.PosX(), 100);

  alpha->FillRect(4, 2, 7, 5, 255);  // columns 4..7, rows 2..5
  layer.SetWidth(40);                 // shown at twice the width
  EXPECT_TRUE(layer.CropAlpha());
  // Both ends of the filled rectangle count: columns 4 to 7 and rows 2 to 5 make 4 x 4.
  EXPECT_EQ(layer.Bitmap()->Width(), 4);
  EXPECT_EQ(layer.Bitmap()->Height(), 4);
  // The offset is scaled as the layer is displayed. Across, 40 / 20 = 2, so the 4 columns cut on
  // the left move it by 8 to 108, and the 4 kept ones show 8 wide. Down, the scale is 1, so 2 rows
  // move it from 50 to 52.
  EXPECT_EQ(layer.PosX(), 108);
  EXPECT_EQ(layer.PosY(), 52);
  EXPECT_EQ(layer.Width(), 8);
}

TEST(ImageLayer, ConvertsAnotherKind) {
  TestViewer viewer;
  TestLayer shape(&viewer, vxlkShape);
  shape.SetWidthD(40);
  shape.SetHeightD(30);
  shape.SetPosX(7);
  shape.SetRotate(30);
  shape.SetBorderColor(0x00FF00);
  TVXImageLayer image(&viewer, &shape, 2.0, false);
  // Fewer than a million pixels: rendered at its own size, natural size kept.
  EXPECT_EQ(image.Bitmap()->Width(), 40);
  // The shape has 40 x 30 = 1,200 pixels, and the factor 2.0 does not turn that into 80 x 60.
  EXPECT_EQ(image.Bitmap()->Height(), 30);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.PosX(), 7);
  // Position carries over, but rotation and border colour start afresh, unlike the 30 degrees and
  // the green set on the shape.
  EXPECT_EQ(image.Rotate(), 0);
  EXPECT_EQ(image.BorderColor(), clNone);
  EXPECT_EQ(image.Bitmap()->GetPixels(3, 3), (TRGB{0, 0, 255}));
}

TEST(ImageLayer, StreamRecordRoundTrips) {
  struct Case {
    const char* name;
    int32_t format;
  };
  for (const Case& c : {Case{"zlib raw", -1}, Case{"plain raw", -2}, Case{"one is zlib", 1}}) {
    TestViewer viewer;
    auto layer = patternLayer(viewer);
    // An alpha other than 255 makes samePixels compare a real channel after loading. The settings
    // below likewise differ from a new layer's defaults, so a field that is not restored shows up.
    layer->Bitmap()->AlphaChannel()->Fill(200.0);
    layer->Magnify.Enabled = true;
    layer->Magnify.Rate = 3.5;
    layer->Magnify.Style = vxmEllipse;
    layer->Magnify.Source = vxmBackgroundLayer;
    layer->SetResampleFilter(rfBicubic);
    layer->SetUseResampleFilter(true);
    layer->SetName("picture");
    TMemoryStream s;
    layer->SaveToStream(&s, false, c.format);
    // Reading this marker back after the load proves that LoadFromStream stops exactly at the end
    // of its record, neither short nor beyond.
    s.WriteValue<int32_t>(0x11223344);  // whatever follows the record

    // Starting at 1 x 1 means that the 6 x 4 size can only come from the record.
    TVXImageLayer back(&viewer, 1, 1);
    s.SetPosition(0);
    back.LoadFromStream(&s);
    EXPECT_EQ(s.ReadValue<int32_t>(), 0x11223344) << c.name;
    EXPECT_TRUE(samePixels(*back.Bitmap(), *layer->Bitmap())) << c.name;
    EXPECT_TRUE(back.Magnify.Enabled) << c.name;
    EXPECT_EQ(back.Magnify.Rate, 3.5) << c.name;
    EXPECT_EQ(back.Magnify.Style, vxmEllipse) << c.name;
    EXPECT_EQ(back.Magnify.Source, vxmBackgroundLayer) << c.name;
    EXPECT_EQ(back.ResampleFilter(), rfBicubic) << c.name;
    EXPECT_TRUE(back.UseResampleFilter()) << c.name;
    EXPECT_EQ(back.Name(), "picture") << c.name;
    // Loading goes through many values, yet must not leave the layer marked as changed.
    EXPECT_FALSE(back.Modified()) << c.name;
  }
  // CompressionFormat 1 writes the same record as -1.
  TestViewer viewer;
  auto layer = patternLayer(viewer);
  TMemoryStream one, minusOne;
  layer->SaveToStream(&one, false, 1);
  layer->SaveToStream(&minusOne, false, -1);
  // Both records come from one unchanged layer, so the format argument is the only possible
  // difference; equal bytes mean that the 1 itself is not stored.
  EXPECT_EQ(bytesOf(one), bytesOf(minusOne));
}

TEST(ImageLayer, NarrowOrMetaOnlyRecordsCarryNoImage) {
  TestViewer viewer;
  TVXImageLayer narrow(&viewer, 1, 50);
  TMemoryStream withImage, metaOnly;
  // Metadata only is not asked for here: the width of 1 alone keeps the image out.
  narrow.SaveToStream(&withImage, false, -1);
  auto wide = patternLayer(viewer);
  wide->SaveToStream(&metaOnly, true, -1);
  // The kind's part ends with HasImage 0 and the format.
  for (TMemoryStream* s : {&withImage, &metaOnly}) {
    const std::vector<uint8_t> b = bytesOf(*s);
    // The flag byte is followed by a four-byte format, hence size - 5. The assertion also keeps
    // that unsigned subtraction from wrapping round.
    ASSERT_GE(b.size(), 5u);
    EXPECT_EQ(b[b.size() - 5], 0);
  }
  // Loading leaves the bitmap as it was.
  TVXImageLayer back(&viewer, 3, 3);
  withImage.SetPosition(0);
  back.LoadFromStream(&withImage);
  EXPECT_EQ(back.Bitmap()->Width(), 3);
}

TEST(ImageLayer, TruncatedOrDamagedRecordFailsCleanly) {
  TestViewer viewer;
  auto layer = patternLayer(viewer);
  TMemoryStream full;
  layer->SaveToStream(&full, false, -1);
  const std::vector<uint8_t> bytes = bytesOf(full);
  // Cut inside the kind's part and inside the image data: the record's size
  // field then points past the stream's end.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 20, bytes.size() - 40}) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(cut));
    s.SetPosition(0);
    TVXImageLayer back(&viewer, 2, 2);
    EXPECT_THROW(back.LoadFromStream(&s), EVXException) << cut;
    // The width of 2 shows that a failed load has not replaced the bitmap already there.
    EXPECT_EQ(back.Bitmap()->Width(), 2) << cut;
  }
  // Damaged compressed data within an intact record.
  std::vector<uint8_t> damaged = bytes;
  // XOR with a nonzero value changes each of the last 30 bytes, while the length and the size
  // field at the front stay valid, so the failure has to come from the content.
  for (size_t i = damaged.size() - 30; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  TMemoryStream s;
  s.WriteBuffer(damaged.data(), int64_t(damaged.size()));
  s.SetPosition(0);
  TVXImageLayer back(&viewer, 2, 2);
  EXPECT_THROW(back.LoadFromStream(&s), EVXException);
  EXPECT_EQ(back.Bitmap()->Width(), 2);
}

}  // namespace
}  // namespace varnexa
