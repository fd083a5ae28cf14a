// Images with transparency on the platform clipboard: the PNG format beside
// the DIB and the raw record, written through the installed PNG codec and
// read back by the paste in order raw, PNG, DIB.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "codec_fixture.h"
#include "io/format_registry.h"
#include "platform/gui/clipboard.h"

namespace varnexa::testing {
namespace {

static_assert(kPngFileType == ioPNG, "the bitmap writes clipboard PNG files by the front end's PNG type");

class ClipboardPng : public AllFormatsTest {
protected:
  void TearDown() override {
    Clipboard()->Clear();
    AllFormatsTest::TearDown();
  }
};

// 4 x 3 colours distinct by position; alpha 0, 128 or 255 by column unless
// Opaque (a channel all 255).
std::unique_ptr<TVXBitmap> picture(bool WithAlpha, bool Opaque = false) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(4, 3, vx24RGB));
  for (int32_t y = 0; y < 3; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < 4; ++x) {
      row[3 * x] = static_cast<uint8_t>(10 * x);        // blue
      row[3 * x + 1] = static_cast<uint8_t>(60 * y);    // green
      row[3 * x + 2] = static_cast<uint8_t>(200 - x);   // red
    }
  }
  if (WithAlpha) {
    TVXBitmap* alpha = b->AlphaChannel();
    for (int32_t y = 0; y < 3; ++y) {
      auto* row = static_cast<uint8_t*>(alpha->ScanLine(y));
      for (int32_t x = 0; x < 4; ++x) row[x] = Opaque ? 255 : static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 128 : 255);
    }
    alpha->SyncFull();
  }
  return b;
}

uint32_t pngFormat() { return RegisterClipboardFormat("PNG"); }

TEST_F(ClipboardPng, PngIsOfferedOnlyWhenAskedAndTransparent) {
  struct Case {
    bool includePng;
    bool alpha;
    bool opaque;
    bool pngExpected;
  };
  const Case cases[] = {{true, true, false, true},
                        {false, true, false, false},
                        {true, false, false, false},
                        {true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.includePng << c.alpha << c.opaque);
    Clipboard()->Clear();
    auto b = picture(c.alpha, c.opaque);
    ASSERT_TRUE(b->CopyToClipboard(true, c.includePng, 96, 96));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    EXPECT_TRUE(Clipboard()->HasFormat(rawClipboardFormat()));
    EXPECT_EQ(Clipboard()->HasFormat(pngFormat()), c.pngExpected);
  }
}

TEST_F(ClipboardPng, ThePngIsAFileImageMagickReadsWithItsAlpha) {
  auto b = picture(true);
  ASSERT_TRUE(b->CopyToClipboard(false, true, 96, 96));
  const std::vector<uint8_t> png = Clipboard()->GetData(pngFormat());
  ASSERT_FALSE(png.empty());
  const std::string file = path("clip.png");
  ASSERT_TRUE(writeFile(file, Bytes(png.begin(), png.end())));
  const ReferenceImage ref = decodeWithImageMagick(file);
  ASSERT_EQ(ref.Width, 4);
  ASSERT_EQ(ref.Height, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint8_t* p = ref.at(x, y);
      EXPECT_EQ(p[3], x == 0 ? 0 : x == 1 ? 128 : 255) << x << "," << y;
      if (x == 0) continue;  // a fully transparent colour need not survive
      EXPECT_EQ(p[0], 200 - x);
      EXPECT_EQ(p[1], 60 * y);
      EXPECT_EQ(p[2], 10 * x);
    }
}

// Pixel bytes and alpha of a pasted image against the picture.
void expectPicture(TVXBitmap& Pasted, bool WithAlpha) {
  auto expected = picture(true);
  ASSERT_EQ(Pasted.Width(), 4);
  ASSERT_EQ(Pasted.Height(), 3);
  ASSERT_EQ(Pasted.PixelFormat(), vx24RGB);
  EXPECT_EQ(Pasted.HasAlphaChannel(), WithAlpha);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 1; x < 4; ++x)
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(Pasted.ScanLine(y)) + 3 * x,
                            static_cast<uint8_t*>(expected->ScanLine(y)) + 3 * x, 3),
                0)
          << x << "," << y;
    if (WithAlpha) {
      EXPECT_EQ(std::memcmp(Pasted.AlphaChannel()->ScanLine(y), expected->AlphaChannel()->ScanLine(y), 4), 0) << y;
    }
  }
}

TEST_F(ClipboardPng, PasteReadsRawThenPngThenDib) {
  auto b = picture(true);
  ASSERT_TRUE(b->CopyToClipboard(true, true, 96, 96));
  const auto dib = Clipboard()->GetData(CF_DIB);
  const auto raw = Clipboard()->GetData(rawClipboardFormat());
  const auto png = Clipboard()->GetData(pngFormat());

  // Raw, PNG and DIB: the raw record, which carries the alpha.
  TVXBitmap pasted;
  pasted.SetLocation(vxMemory);
  ASSERT_TRUE(pasted.PasteFromClipboard());
  expectPicture(pasted, true);

  // PNG and DIB: the PNG with its alpha.
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetData(CF_DIB, dib);
  Clipboard()->SetData(pngFormat(), png);
  Clipboard()->Close();
  TVXBitmap fromPng;
  fromPng.SetLocation(vxMemory);
  ASSERT_TRUE(fromPng.PasteFromClipboard());
  expectPicture(fromPng, true);

  // A damaged raw record and a damaged PNG fall through to the DIB.
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetData(CF_DIB, dib);
  Clipboard()->SetData(rawClipboardFormat(), std::vector<uint8_t>(raw.begin(), raw.begin() + 20));
  Clipboard()->SetData(pngFormat(), std::vector<uint8_t>(png.begin(), png.begin() + 30));
  Clipboard()->Close();
  TVXBitmap fromDib;
  fromDib.SetLocation(vxMemory);
  ASSERT_TRUE(fromDib.PasteFromClipboard());
  expectPicture(fromDib, false);

  Clipboard()->Clear();
  EXPECT_FALSE(fromDib.PasteFromClipboard());
  EXPECT_EQ(fromDib.Width(), 4);
}

}  // namespace
}  // namespace varnexa::testing
