// Creating and copying bitmaps across storage kinds and sources, alpha
// channel hand-over, change notification and the file entry points the
// input/output front end installs.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/bitmap_services.h"
#include "bitmap/vxxBitmaps.h"
#include "bitmap_fixture.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/streams.h"
#include "tests/support/pixels.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// The sum is cut to its low eight bits, so byteAt(3, 4) is 93 + 68 + 5 = 166. Neighbouring bytes
// differ by 31 along a row and by 17 between rows, modulo 256, so a copy shifted by one byte or
// one row does not match.
uint8_t byteAt(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 31 + y * 17 + 5); }

// Bits are rounded up to whole bytes and row padding is left out: 9 pixels at 1 bit give (9 + 7) /
// 8 = 2 bytes, at 48 bits 54. The product is formed in 64 bits so that it cannot overflow.
int64_t meaningfulBytes(TVXBitmap& b) { return (static_cast<int64_t>(b.Width()) * b.BitCount() + 7) / 8; }

// Every meaningful byte of every row gets a pattern value.
void writeBytePattern(TVXBitmap& b) {
  const int64_t bytes = meaningfulBytes(b);
  for (int32_t y = 0; y < b.Height(); ++y) {
    // ScanLine is asked for every row, so the helper assumes nothing about row spacing or
    // direction in memory. A failing ASSERT only leaves this helper; the calling test goes on.
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    ASSERT_NE(row, nullptr);
    for (int64_t i = 0; i < bytes; ++i) row[i] = byteAt(static_cast<int32_t>(i), y);
  }
}

// Counts OnChanged calls.
struct ChangeCounter {
  int count = 0;
  // The handler captures this, so the counter must stay at its address for as long as the bitmap
  // can fire the event. Attaching replaces a handler set before.
  void attach(TVXBitmap& b) {
    b.OnChanged = [this](TObject*) { ++count; };
  }
};

class BitmapLifecycle : public BitmapTest {};

// ---- constructors ----------------------------------------------------------------

TEST_F(BitmapLifecycle, ConstructorsLeaveTheImageUnmodified) {
  // Setting up a size or a fill is not a change: each constructor form must end with Modified()
  // false.
  TVXBitmap sized(12, 7, vx16g);
  EXPECT_EQ(sized.Width(), 12);
  EXPECT_EQ(sized.Height(), 7);
  EXPECT_EQ(sized.PixelFormat(), vx16g);
  EXPECT_FALSE(sized.Modified());

  // An alpha of 255 is fully opaque and creates no channel, while 128 below must create one. TRGB
  // lists blue, green, red, so clRed reads back as {0, 0, 255}.
  TVXBitmap opaque(4, 3, clRed, 255);
  EXPECT_EQ(opaque.PixelFormat(), vx24RGB);
  EXPECT_FALSE(opaque.HasAlphaChannel());
  EXPECT_EQ(opaque.GetPixels_vx24RGB(3, 2), (TRGB{0, 0, 255}));
  EXPECT_FALSE(opaque.Modified());

  TVXBitmap translucent(4, 3, clRed, 128);
  ASSERT_TRUE(translucent.HasAlphaChannel());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(translucent.GetAlpha(x, y), 128);
  EXPECT_FALSE(translucent.Modified());

  // The copy is compared with a bitmap that has a channel, so both the pixels and the channel must
  // come across.
  TVXBitmap copy(&translucent);
  EXPECT_TRUE(sameStoredPixels(copy, translucent));
  EXPECT_TRUE(copy.HasAlphaChannel());
  EXPECT_FALSE(copy.Modified());

  // A negative width does not raise; the result is simply an empty bitmap.
  TVXBitmap bad(-1, 5, vx24RGB);
  EXPECT_TRUE(bad.IsEmpty());
}

TEST_F(BitmapLifecycle, RectangleConstructorCopiesTheInclusiveRectangle) {
  TVXBitmap source(20, 15, vx8p);
  writeBytePattern(source);
  source.SetPalette(7, TRGB{1, 2, 3});
  // Asking for the channel creates it opaque, so one pixel becomes 77 and the others stay 255.
  // Source (4, 5) lies at (1, 1) of the part cut from (3, 4) below.
  source.AlphaChannel()->SetPixels_vx8(4, 5, 77);

  TVXBitmap whole(&source, TRect{0, 0, 9, 9});
  EXPECT_EQ(whole.Width(), 10);
  EXPECT_EQ(whole.Height(), 10);

  // Right and bottom belong to the rectangle: 8 - 3 + 1 = 6 columns and 6 - 4 + 1 = 3 rows.
  TVXBitmap part(&source, TRect{3, 4, 8, 6});
  ASSERT_EQ(part.Width(), 6);
  ASSERT_EQ(part.Height(), 3);
  EXPECT_EQ(part.PixelFormat(), vx8p);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(part.GetPixels_vx8(x, y), byteAt(x + 3, y + 4)) << x << "," << y;
  EXPECT_EQ(part.GetPalette(7), (TRGB{1, 2, 3}));
  ASSERT_TRUE(part.HasAlphaChannel());
  EXPECT_EQ(part.GetAlpha(1, 1), 77);
  EXPECT_EQ(part.GetAlpha(0, 0), 255);
  EXPECT_FALSE(part.Modified());

  // A rectangle reaching past the source copies what lies inside it.
  TVXBitmap overhang(&source, TRect{18, 13, 21, 16});
  // The width follows the rectangle, 21 - 18 + 1 = 4, not the overlap. Source column 19 and row 14
  // are the last ones, and land at (1, 1); what the pixels beyond them hold is not checked.
  ASSERT_EQ(overhang.Width(), 4);
  EXPECT_EQ(overhang.GetPixels_vx8(1, 1), byteAt(19, 14));

  // Right lies left of left and bottom above top, which gives an empty bitmap instead of a swapped
  // rectangle.
  TVXBitmap inverted(&source, TRect{5, 5, 2, 2});
  EXPECT_TRUE(inverted.IsEmpty());
}

TEST_F(BitmapLifecycle, PlatformBitmapsAreCopiedByTheirFormat) {
  struct Case {
    TPixelFormat format;
    TVXPixelFormat expected;
    // Raw bytes for the first pixel of a row, as the platform bitmap stores them.
    std::vector<uint8_t> firstBytes;
    TRGB firstPixel;  // as GetPixels sees it
  };
  // The 15 and 16 bit values have all colour bits set and are widened by shifting, without filling
  // the low bits: five bits give 31 * 8 = 248, six bits of green give 63 * 4 = 252.
  const Case cases[] = {
      {pf15bit, vx24RGB, {0xFF, 0x7F}, TRGB{248, 248, 248}},
      {pf16bit, vx24RGB, {0xFF, 0xFF}, TRGB{248, 252, 248}},
      {pf24bit, vx24RGB, {10, 20, 30}, TRGB{10, 20, 30}},
      {pf32bit, vx32RGB, {10, 20, 30, 40}, TRGB{10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    TBitmap platform;
    platform.SetPixelFormat(c.format);
    platform.SetSize(3, 2);
    // The bytes go into row 1 and are read back from row 1, so a copy that turned the rows upside
    // down would be noticed.
    std::memcpy(platform.ScanLine(1), c.firstBytes.data(), c.firstBytes.size());
    TVXBitmap b(&platform);
    EXPECT_EQ(b.PixelFormat(), c.expected);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.GetPixels(0, 1), c.firstPixel);
    // The copy may convert for its own storage, but must leave the source in the format it had.
    EXPECT_EQ(platform.PixelFormat(), c.format);
  }

  TBitmap indexed;
  indexed.SetPixelFormat(pf4bit);
  indexed.SetSize(3, 1);
  std::vector<TRGBQuad> table(16);
  table[2] = TRGBQuad{9, 8, 7, 0};
  indexed.SetPalette(table);
  // The high half of the byte is the left pixel, so 0x2F unpacks to the indices 2 and 15, each in
  // a byte of its own in the vx8p copy.
  static_cast<uint8_t*>(indexed.ScanLine(0))[0] = 0x2F;
  TVXBitmap fromIndexed(&indexed);
  ASSERT_EQ(fromIndexed.PixelFormat(), vx8p);
  EXPECT_EQ(fromIndexed.GetPixels_vx8(0, 0), 2);
  EXPECT_EQ(fromIndexed.GetPixels_vx8(1, 0), 15);
  EXPECT_EQ(fromIndexed.GetPalette(2), (TRGB{9, 8, 7}));
  EXPECT_EQ(fromIndexed.PaletteUsed(), 16);

  // A bitmap created with just a size stays at pfDevice. Its rows are read here as blue, green,
  // red, and the copy must not change the format, which the last check of this block confirms.
  TBitmap device(4, 2);  // device-dependent rows
  static_cast<uint8_t*>(device.ScanLine(0))[0] = 99;
  TVXBitmap part(&device, TRect{0, 0, 1, 0});
  EXPECT_EQ(part.PixelFormat(), vx24RGB);
  EXPECT_EQ(part.Width(), 2);
  EXPECT_EQ(part.GetPixels_vx24RGB(0, 0).b, 99);
  EXPECT_EQ(device.PixelFormat(), pfDevice);

  // At vxTBitmap a copy of the platform bitmap becomes the storage.
  TVXBitmap held;
  // The location is chosen while the bitmap is empty; Assign then keeps to it rather than taking
  // over a location from its source.
  ASSERT_TRUE(held.SetLocation(vxTBitmap));
  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(5, 4);
  // Byte 2 of a 24 bit row is the red value of pixel 0.
  static_cast<uint8_t*>(rgb.ScanLine(3))[2] = 200;
  held.Assign(&rgb);
  EXPECT_EQ(held.Location(), vxTBitmap);
  EXPECT_EQ(held.Width(), 5);
  EXPECT_EQ(held.GetPixels_vx24RGB(0, 3).r, 200);
  // The storage is a separate object, so the caller's bitmap can change or go away without
  // touching the image.
  EXPECT_NE(held.VclBitmap(), &rgb);
}

// ---- assignment ------------------------------------------------------------------

TEST_F(BitmapLifecycle, AssignKeepsImageAlphaPaletteAndSettingsAcrossStorageKinds) {
  // Pins the global default so that the result does not hang on its earlier value; bitmaps meant
  // for vxFile set their own limit of 0 below.
  VXGetGlobalSettings()->DefMinFileSize = -1;
  const TVXLocation kinds[] = {vxMemory, vxFile, vxTBitmap};
  const TVXPixelFormat formats[] = {vx1g, vx8p, vx24RGB, vx32RGB, vx48RGB};
  // 3 source kinds, 3 target kinds and 5 formats make 45 combinations, of which the three with
  // vx48RGB in a vxTBitmap source are skipped.
  for (TVXLocation from : kinds)
    for (TVXLocation to : kinds)
      for (TVXPixelFormat format : formats) {
        SCOPED_TRACE(::testing::Message() << "from " << int(from) << " to " << int(to) << " format " << int(format));
        TVXBitmap source;
        if (from == vxFile) source.SetMinFileSize(0);
        ASSERT_TRUE(source.SetLocation(from));
        // Only the source side is skipped. A vx48RGB source still goes to a vxTBitmap target,
        // where the pixels must match; the location the target ends up with is not checked.
        if (from == vxTBitmap && format == vx48RGB) continue;  // not held by a platform bitmap
        ASSERT_TRUE(source.Allocate(9, 6, format));
        writeBytePattern(source);
        if (format == vx8p) {
          source.SetPalette(3, TRGB{30, 31, 32});
          source.SetPaletteUsed(17);
        }
        // One pixel differs from the opaque rest, so the checks below can tell a copied channel
        // from a newly created one.
        source.AlphaChannel()->SetPixels_vx8(2, 1, 50);
        source.SetBlackValue(10);
        source.SetWhiteValue(900);
        // A non-zero offset also switches EnableChannelOffset on, which the target has to show as
        // well.
        source.SetChannelOffset(2, -4);
        source.SetContrast(12);
        source.SetDefaultDitherMethod(static_cast<TVXDitherMethod>(1));
        // The profile is compared as raw bytes, so the content only has to arrive unaltered.
        const uint8_t profile[] = {1, 2, 3, 4};
        source.ColorProfile()->LoadFromBuffer(profile, sizeof profile);

        TVXBitmap target;
        if (to == vxFile) target.SetMinFileSize(0);
        ASSERT_TRUE(target.SetLocation(to));
        target.Assign(&source);

        // Pixels are compared in their stored form, so a conversion to another format on the way
        // would fail even where the colours look alike.
        EXPECT_TRUE(sameStoredPixels(target, source));
        ASSERT_TRUE(target.HasAlphaChannel());
        EXPECT_EQ(target.GetAlpha(2, 1), 50);
        EXPECT_EQ(target.GetAlpha(0, 0), 255);
        if (format == vx8p) {
          EXPECT_EQ(target.GetPalette(3), (TRGB{30, 31, 32}));
          EXPECT_EQ(target.PaletteUsed(), 17);
        }
        EXPECT_EQ(target.BlackValue(), 10);
        EXPECT_EQ(target.WhiteValue(), 900);
        EXPECT_EQ(target.GetChannelOffset(2), -4);
        EXPECT_TRUE(target.EnableChannelOffset());
        EXPECT_EQ(target.Contrast(), 12);
        EXPECT_EQ(target.DefaultDitherMethod(), source.DefaultDitherMethod());
        EXPECT_EQ(target.ColorProfile()->Raw(), std::vector<uint8_t>(profile, profile + 4));
      }
}

TEST_F(BitmapLifecycle, AssignFollowsTheSourceAlphaChannelAndEmptiness) {
  TVXBitmap withAlpha(3, 3, clBlue, 100);
  TVXBitmap without(3, 3, vx24RGB);

  // The target starts with another size and format and without a channel, so everything checked
  // afterwards must come from the assignment.
  TVXBitmap target(5, 5, vx8g);
  target.Assign(&withAlpha);
  ASSERT_TRUE(target.HasAlphaChannel());
  EXPECT_EQ(target.GetAlpha(1, 1), 100);
  // The channel taken over from the previous source must go when the new source has none; keeping
  // it would leave stale transparency on the image.
  target.Assign(&without);
  EXPECT_FALSE(target.HasAlphaChannel());

  TVXBitmap empty;
  TVXBitmap memoryTarget(4, 4, vx24RGB);
  // An empty source empties a target held in memory. A target at vxTBitmap behaves differently:
  // below it keeps its size and pixels and sends no notification.
  memoryTarget.Assign(&empty);
  EXPECT_TRUE(memoryTarget.IsEmpty());

  TVXBitmap platformTarget;
  ASSERT_TRUE(platformTarget.SetLocation(vxTBitmap));
  ASSERT_TRUE(platformTarget.Allocate(4, 4, vx24RGB));
  platformTarget.SetPixels_vx24RGB(1, 1, TRGB{4, 5, 6});
  ChangeCounter changes;
  changes.attach(platformTarget);
  platformTarget.Assign(&empty);
  EXPECT_EQ(platformTarget.Width(), 4);
  EXPECT_EQ(platformTarget.GetPixels_vx24RGB(1, 1), (TRGB{4, 5, 6}));
  EXPECT_EQ(changes.count, 0);
}

TEST_F(BitmapLifecycle, AssigningABitmapToItselfChangesNothing) {
  TVXBitmap b(6, 4, clGreen, 90);
  writeBytePattern(b);
  // A separate copy serves as the reference, since comparing b with itself after the call would
  // prove nothing.
  TVXBitmap before(&b);

  b.Assign(&b);
  EXPECT_TRUE(sameStoredPixels(b, before));
  b.AssignImage(&b);
  EXPECT_TRUE(sameStoredPixels(b, before));
  // The byte pattern was written to the colour rows only; the channel is a bitmap of its own and
  // must still hold 90.
  EXPECT_EQ(b.GetAlpha(3, 3), 90);

  // Source and target are the same object, so the wanted pixels must be taken before the old image
  // is given up. Columns 1 to 3 and rows 1 to 2 leave 3 x 2 pixels, with the old (1, 1) at the
  // origin.
  b.AssignRect(&b, TRect{1, 1, 3, 2}, true);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.GetPixels_vx24RGB(0, 0), before.GetPixels_vx24RGB(1, 1));
  EXPECT_EQ(b.GetAlpha(0, 0), 90);
}

TEST_F(BitmapLifecycle, AssignImageKeepsAlphaOriginAndSettings) {
  TVXBitmap source(5, 3, vx8p);
  writeBytePattern(source);
  source.SetPalette(1, TRGB{7, 7, 7});
  const uint8_t profile[] = {9, 9};
  source.ColorProfile()->LoadFromBuffer(profile, 2);
  source.SetContrast(40);

  TVXBitmap target(2, 2, clWhite, 60);
  target.SetOrigin(vxboTOPLEFT);
  target.SetContrast(-3);
  // AssignImage takes pixels, palette and colour profile from the source, but leaves the target
  // its own alpha channel, origin and contrast. Assign, by contrast, takes over contrast and
  // channel too.
  target.AssignImage(&source);
  EXPECT_TRUE(sameStoredPixels(target, source));
  EXPECT_EQ(target.GetPalette(1), (TRGB{7, 7, 7}));
  EXPECT_EQ(target.ColorProfile()->Raw().size(), 2u);
  EXPECT_EQ(target.Origin(), vxboTOPLEFT);
  EXPECT_EQ(target.Contrast(), -3);
  ASSERT_TRUE(target.HasAlphaChannel());
  // Read from the channel itself, which was made for the former 2 x 2 image, while the image is
  // now 5 x 3.
  EXPECT_EQ(target.AlphaChannel()->GetPixels_vx8(0, 0), 60);
}

TEST_F(BitmapLifecycle, AssignRectCopiesPartsOfBitmapsAndPlatformBitmaps) {
  TVXBitmap source(8, 8, vx24RGB);
  writeBytePattern(source);
  source.SetContrast(5);
  TVXBitmap target(3, 3, clBlack, 10);
  // Columns 2 to 5 and rows 3 to 4 give 4 x 2 pixels, so target (3, 1) is source (5, 4). The
  // target's old channel goes because the source has none, and the contrast comes along, unlike
  // with AssignImage.
  target.AssignRect(&source, TRect{2, 3, 5, 4}, false);
  ASSERT_EQ(target.Width(), 4);
  ASSERT_EQ(target.Height(), 2);
  EXPECT_EQ(target.GetPixels_vx24RGB(0, 0), source.GetPixels_vx24RGB(2, 3));
  EXPECT_EQ(target.GetPixels_vx24RGB(3, 1), source.GetPixels_vx24RGB(5, 4));
  EXPECT_FALSE(target.HasAlphaChannel());
  EXPECT_EQ(target.Contrast(), 5);

  TVXBitmap unchanged(3, 3, vx24RGB);
  // An inverted rectangle leaves an existing image as it is, whereas the rectangle constructor
  // ends up empty.
  unchanged.AssignRect(&source, TRect{4, 4, 3, 3}, false);
  EXPECT_EQ(unchanged.Width(), 3);

  TBitmap platform;
  platform.SetPixelFormat(pf16bit);
  platform.SetSize(4, 4);
  // At two bytes per pixel, bytes 2 and 3 are pixel 1 of row 2, the top left corner of the
  // rectangle copied below.
  static_cast<uint8_t*>(platform.ScanLine(2))[2] = 0xFF;
  static_cast<uint8_t*>(platform.ScanLine(2))[3] = 0xFF;
  TVXBitmap fromPlatform;
  fromPlatform.AssignRect(&platform, TRect{1, 2, 2, 3}, false);
  ASSERT_EQ(fromPlatform.Width(), 2);
  EXPECT_EQ(fromPlatform.PixelFormat(), vx24RGB);
  EXPECT_EQ(fromPlatform.GetPixels_vx24RGB(0, 0), (TRGB{248, 252, 248}));
}

TEST_F(BitmapLifecycle, UnknownSourcesAreRefusedAndLeaveTheImage) {
  TVXBitmap b(3, 3, vx8g);
  b.SetPixels_vx8(1, 1, 42);
  TObject stranger;
  // The inner catch checks the message and throws again, because EXPECT_THROW checks the type only
  // and has to see the exception itself.
  EXPECT_THROW(
      {
        try {
          b.Assign(&stranger);
        } catch (const EVXException& e) {
          EXPECT_STREQ(e.what(), "Unknown source type");
          throw;
        }
      },
      EVXException);
  EXPECT_EQ(b.GetPixels_vx8(1, 1), 42);
  // A null source is ignored without an exception, unlike an object of an unknown type.
  b.Assign(nullptr);
  EXPECT_EQ(b.GetPixels_vx8(1, 1), 42);
}

TEST_F(BitmapLifecycle, CopyFromMemoryReadsRowsByOrigin) {
  // Two rows of 3 grey pixels, 4 bytes apart.
  const uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0};
  TVXBitmap topDown;
  // With a top left origin the first row in memory is y = 0. The fourth byte of each row is
  // padding that the row distance of 4 steps over.
  ASSERT_TRUE(topDown.CopyFromMemory(rows, 3, 2, vx8g, vxboTOPLEFT, 4));
  EXPECT_EQ(topDown.GetPixels_vx8(0, 0), 1);
  EXPECT_EQ(topDown.GetPixels_vx8(2, 1), 6);
  TVXBitmap bottomUp;
  // With a bottom left origin the first row in memory is the lowest one, so 1, 2, 3 becomes y = 1
  // and 4, 5, 6 becomes y = 0.
  ASSERT_TRUE(bottomUp.CopyFromMemory(rows, 3, 2, vx8g, vxboBOTTOMLEFT, 4));
  EXPECT_EQ(bottomUp.GetPixels_vx8(0, 0), 4);
  EXPECT_EQ(bottomUp.GetPixels_vx8(2, 1), 3);
  // Rows shorter than the image's are copied as far as they go.
  const uint8_t narrow[] = {7, 8};
  TVXBitmap partial;
  // The row distance of 2 is shorter than the 3 pixel row, so two bytes are taken; the third pixel
  // is left unchecked.
  ASSERT_TRUE(partial.CopyFromMemory(narrow, 3, 1, vx8g, vxboTOPLEFT, 2));
  EXPECT_EQ(partial.GetPixels_vx8(1, 0), 8);

  TVXBitmap refused;
  // A null buffer, a row distance of 0 and a width of 0 are refused through the return value, not
  // by an exception.
  EXPECT_FALSE(refused.CopyFromMemory(nullptr, 3, 2, vx8g, vxboTOPLEFT, 4));
  EXPECT_FALSE(refused.CopyFromMemory(rows, 3, 2, vx8g, vxboTOPLEFT, 0));
  EXPECT_FALSE(refused.CopyFromMemory(rows, 0, 2, vx8g, vxboTOPLEFT, 4));
}

// ---- alpha channel ----------------------------------------------------------------

TEST_F(BitmapLifecycle, AlphaChannelHandOverAndNotification) {
  TVXBitmap b(4, 4, vx24RGB);
  ChangeCounter changes;
  changes.attach(b);

  // Without a channel and without leave to create one there is nothing to hand over: the result is
  // null and no change is reported.
  EXPECT_EQ(b.DetachAlphaChannel(false), nullptr);
  EXPECT_EQ(changes.count, 0);

  // Here a channel is created just to be handed over. The caller owns it, the image is again
  // without one, and the whole step counts as one notification.
  std::unique_ptr<TVXBitmap> created = b.DetachAlphaChannel(true);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsAlpha());
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(changes.count, 1);

  auto replacement = std::make_unique<TVXBitmap>(4, 4, vx8g);
  replacement->Fill(33);
  // The bitmap takes ownership and marks the plain vx8g image as an alpha channel; the caller does
  // not have to do so beforehand.
  b.ReplaceAlphaChannel(std::move(replacement));
  EXPECT_TRUE(b.AlphaChannelOpt()->IsAlpha());
  EXPECT_EQ(b.GetAlpha(2, 2), 33);
  EXPECT_EQ(changes.count, 2);

  // Passing null drops the present channel and is reported like any other replacement.
  b.ReplaceAlphaChannel(nullptr);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(changes.count, 3);

  // Nothing to remove: no notification.
  b.RemoveAlphaChannel(true, clWhite);
  EXPECT_EQ(changes.count, 3);
}

TEST_F(BitmapLifecycle, RemovingAlphaBlendsOnlyRgbImagesOverTheBackground) {
  TVXBitmap rgb(3, 1, vx24RGB);
  for (int32_t x = 0; x < 3; ++x) rgb.SetPixels_vx24RGB(x, 0, TRGB{200, 100, 0});
  // The three pixels cover fully transparent, fully opaque and half transparent.
  rgb.SetAlpha(0, 0, 0);
  rgb.SetAlpha(1, 0, 255);
  rgb.SetAlpha(2, 0, 128);
  rgb.RemoveAlphaChannel(true, static_cast<TColor>(0x204060));  // red 0x60, green 0x40, blue 0x20
  EXPECT_FALSE(rgb.HasAlphaChannel());
  EXPECT_EQ(rgb.GetPixels_vx24RGB(0, 0), (TRGB{0x20, 0x40, 0x60}));
  // The weight is alpha / 256, so even 255 falls just short of the full colour. Blue: 32 +
  // floor(168 * 255 / 256) = 32 + 167 = 199. Green: 64 + 35 = 99. Red: 96 + floor(-96 * 255 / 256)
  // = 96 - 96 = 0; rounding towards zero would give 1 instead.
  EXPECT_EQ(rgb.GetPixels_vx24RGB(1, 0), (TRGB{199, 99, 0}));
  // cb + floor((c - cb) * 128 / 256)
  EXPECT_EQ(rgb.GetPixels_vx24RGB(2, 0), (TRGB{0x20 + (200 - 0x20) / 2, 0x40 + (100 - 0x40) / 2, 0x30}));

  TVXBitmap grey(2, 2, vx8g);
  grey.Fill(77);
  grey.SetAlpha(0, 0, 0);
  // The channel is removed, but a grey image is not blended: the pixel with alpha 0 stays 77
  // instead of turning white.
  grey.RemoveAlphaChannel(true, clWhite);
  EXPECT_FALSE(grey.HasAlphaChannel());
  EXPECT_EQ(grey.GetPixels_vx8(0, 0), 77);
}

// ---- notification, parameters, settings ------------------------------------------

TEST_F(BitmapLifecycle, ChangedSetsModifiedAndFiresOnChanged) {
  TVXBitmap b(2, 2, vx8g);
  ChangeCounter changes;
  changes.attach(b);
  TObject* sender = nullptr;
  // Besides counting, this handler keeps the sender, which must be the bitmap itself.
  b.OnChanged = [&](TObject* s) {
    sender = s;
    ++changes.count;
  };

  // Clearing the flag is silent; only setting it fires the event.
  b.SetModified(false);
  EXPECT_EQ(changes.count, 0);
  b.SetModified(true);
  EXPECT_TRUE(b.Modified());
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(sender, &b);

  b.SetModified(false);
  TVXBitmap other(3, 3, vx24RGB);
  b.Assign(&other);
  EXPECT_TRUE(b.Modified());
  // Only a lower bound, as one assignment may notify more than once. The count is therefore taken
  // afresh before the next steps.
  EXPECT_GE(changes.count, 2);

  const int before = changes.count;
  b.SetChannelOffset(4, 9);  // outside 0..3: nothing
  EXPECT_EQ(changes.count, before);
  EXPECT_EQ(b.GetChannelOffset(4), 0);
  b.SetChannelOffset(1, 9);
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_TRUE(b.EnableChannelOffset());
  // The enable flag follows the offsets: it comes on with a non-zero value and goes off again once
  // this one is back at 0.
  b.SetChannelOffset(1, 0);
  EXPECT_FALSE(b.EnableChannelOffset());
}

// The parameter set belongs to the input/output module; the tests of a
// bitmap carrying one are with that module's tests.
TEST_F(BitmapLifecycle, ParamsNeedTheInputOutputModule) {
  // The services are global and are put back by hand at the end. Only EXPECT checks stand in
  // between, since a failing ASSERT would return before the restore.
  const IoParamsServices saved = ioParamsServices();
  installIoParamsServices(IoParamsServices{});
  TVXBitmap b(2, 2, vx24RGB);
  // Without the services the request has no effect and raises nothing: the flag stays off and no
  // parameter set appears.
  b.SetParamsEnabled(true);
  EXPECT_FALSE(b.ParamsEnabled());
  EXPECT_EQ(b.Params(), nullptr);
  installIoParamsServices(saved);
}

TEST_F(BitmapLifecycle, AllocatingAnewDropsTheColourProfile) {
  TVXBitmap b(2, 2, vx24RGB);
  b.ColorProfile()->Assign_sRGBProfile();
  // Makes sure there was a valid profile to lose; otherwise the last check would pass without
  // proving anything.
  ASSERT_TRUE(b.ColorProfile()->IsValid());
  ASSERT_TRUE(b.Allocate(3, 3, vx24RGB));
  EXPECT_FALSE(b.ColorProfile()->IsValid());
}

// ---- file entry points ----------------------------------------------------------------

// Saves and restores the front end's entry points and parameter services
// around a test. Reading and writing through them is tested with the
// input/output module, which provides the parameter set.
class BitmapLifecycleIO : public BitmapTest {
protected:
  // The entry points are read after the base set-up, so the state restored later is the one the
  // base fixture left behind.
  void SetUp() override {
    BitmapTest::SetUp();
    fSavedHooks = bitmapIoHooks();
    fSavedServices = ioParamsServices();
  }
  // Runs after a failed assertion too, so entry points replaced by a test do not leak into the
  // next one. The base class tears down last, mirroring the set-up.
  void TearDown() override {
    installBitmapIoHooks(fSavedHooks);
    installIoParamsServices(fSavedServices);
    BitmapTest::TearDown();
  }

private:
  BitmapIoHooks fSavedHooks;
  IoParamsServices fSavedServices;
};

bool loadNothing(TVXBitmap&, TStream&, int32_t, BitmapIOContext&) { return true; }
bool saveNothing(TVXBitmap&, TStream&, int32_t, BitmapIOContext&) { return true; }

TEST_F(BitmapLifecycleIO, WithoutAFrontEndEveryEntryRaises) {
  installBitmapIoHooks(BitmapIoHooks{});
  TVXBitmap b(2, 2, vx24RGB);
  TMemoryStream stream;
  const uint8_t buffer[4] = {};
  // Covers reading by name, from a stream and from memory, writing by name and to a stream, and
  // the constructor that loads a file. All must raise the same text.
  const std::function<void()> calls[] = {
      [&] { (void)b.Read("a.png", nullptr, true); },
      [&] { (void)b.Read(&stream, 1, nullptr); },
      [&] { (void)b.Read(buffer, 4, 1, nullptr); },
      [&] { (void)b.Write("a.png", nullptr); },
      [&] { (void)b.Write(&stream, 1, nullptr); },
      [&] { TVXBitmap fromFile("a.png", nullptr); },
  };
  for (const auto& call : calls) {
    EXPECT_TRUE(raises<EVXException>([&] { call(); }, "No image input/output installed"));
  }
  // The failed calls must not have disturbed the image.
  EXPECT_EQ(b.Width(), 2);
}

// Entry points without the parameter services cannot be served: the front
// end's parameters come from the same module.
TEST_F(BitmapLifecycleIO, EntryPointsWithoutParameterServicesRaise) {
  BitmapIoHooks hooks;
  hooks.LoadFromStream = &loadNothing;
  hooks.SaveToStream = &saveNothing;
  installBitmapIoHooks(hooks);
  installIoParamsServices(IoParamsServices{});
  TVXBitmap b(2, 2, vx24RGB);
  TMemoryStream stream;
  for (const bool read : {true, false}) {
    // Both hooks are set here, so the missing parameter services alone must lead to the exception,
    // with the same text as when no hooks are installed.
    EXPECT_TRUE(raises<EVXException>([&] { (void)(read ? b.Read(&stream, 1, nullptr) : b.Write(&stream, 1, nullptr)); },
                                     "No image input/output installed"));
  }
  EXPECT_EQ(b.Width(), 2);
}

// ---- alpha channel upkeep ---------------------------------------------------------

// Saves and restores the processing module's entry points around a test.
class BitmapAlphaServices : public BitmapTest {
protected:
  void SetUp() override {
    BitmapTest::SetUp();
    fSaved = conversionServices();
  }
  // Puts the saved services back before the base class tears down, also when a test ended early.
  void TearDown() override {
    installConversionServices(fSaved);
    BitmapTest::TearDown();
  }

private:
  ConversionServices fSaved;
};

struct ServiceCall {
  // The count adds up over all calls, while the other fields describe the latest one.
  int32_t calls = 0;
  TResampleFilter filter = rfNone;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, depth = 0, alpha = 0;
  bool precise = false;
  TRGB minColor{}, maxColor{};
};
// The recorders are free functions and reach the test's local ServiceCall through this pointer. It
// must be set before one of them can run, and the tests reset it before that local goes out of
// scope.
ServiceCall* gCall = nullptr;

void recordResample(TVXBitmap&, TVXBitmap& Target, TResampleFilter Filter) {
  ++gCall->calls;
  gCall->filter = Filter;
  // 77 is neither clear nor opaque, so finding it in the channel shows that this target was put to
  // use.
  Target.Fill(77);
}
void recordFeather(TVXBitmap&, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Depth, bool Precise) {
  // The count is raised first and then carried into the new record, which overwrites every other
  // field. The values are positional and must follow the field order of ServiceCall.
  ++gCall->calls;
  *gCall = ServiceCall{gCall->calls, rfNone, x1, y1, x2, y2, Depth, 0, Precise, {}, {}};
}
void recordTransparent(TVXBitmap&, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& MinColor,
                       const TRGB& MaxColor, int32_t Alpha, const TVXProgressEvent&, TObject*) {
  ++gCall->calls;
  *gCall = ServiceCall{gCall->calls, rfNone, x1, y1, x2, y2, 0, Alpha, false, MinColor, MaxColor};
}

TEST_F(BitmapAlphaServices, SyncAlphaChannelFitsTheChannelToTheImage) {
  // With no services installed, SyncAlphaChannel has to resize by itself, picking the nearest
  // pixel.
  installConversionServices(ConversionServices{});
  struct Case {
    const char* name;
    bool hasAlpha;
    int32_t alphaWidth, alphaHeight;
    TVXPixelFormat alphaFormat;
    std::vector<uint8_t> alphaBytes;  // row-major, for vx8g channels
    std::vector<uint8_t> expected;    // row-major over the 4 x 2 image
    bool full;
  };
  // In the smaller case a 2 x 1 channel is stretched to 4 x 2: columns 0 and 1 take 10, columns 2
  // and 3 take 200, and both rows repeat the single source row.
  const Case cases[] = {
      {"absent: created opaque", false, 0, 0, vx8g, {}, std::vector<uint8_t>(8, 255), true},
      {"smaller: nearest pixel", true, 2, 1, vx8g, {10, 200}, {10, 10, 200, 200, 10, 10, 200, 200}, false},
      {"larger: nearest pixel", true, 8, 4, vx8g, std::vector<uint8_t>(32, 255), std::vector<uint8_t>(8, 255), true},
      {"same size: kept", true, 4, 2, vx8g, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"colour channel: made grey", true, 4, 2, vx24RGB, {}, std::vector<uint8_t>(8, 255), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXBitmap b(4, 2, vx24RGB);
    if (c.hasAlpha) {
      auto channel = std::make_unique<TVXBitmap>(c.alphaWidth, c.alphaHeight, c.alphaFormat);
      if (c.alphaFormat == vx8g) {
        for (int32_t y = 0; y < c.alphaHeight; ++y)
          std::memcpy(channel->ScanLine(y), c.alphaBytes.data() + y * c.alphaWidth, c.alphaWidth);
      } else {
        // The colour channel is filled with white, so its grey form must be 255 throughout.
        channel->Fill(static_cast<double>(clWhite));
      }
      // The flag starts out false for every supplied channel, so the cases expecting true prove
      // that resizing or converting sets it from the actual values.
      channel->SetFull(false);
      b.ReplaceAlphaChannel(std::move(channel));
    }
    b.SyncAlphaChannel(false);
    ASSERT_TRUE(b.HasAlphaChannel());
    TVXBitmap* alpha = b.AlphaChannelOpt();
    EXPECT_EQ(alpha->PixelFormat(), vx8g);
    ASSERT_EQ(alpha->Width(), 4);
    ASSERT_EQ(alpha->Height(), 2);
    EXPECT_TRUE(alpha->IsAlpha());
    // Rows are gathered one at a time through ScanLine, which keeps padding and row direction out
    // of the comparison.
    std::vector<uint8_t> seen;
    for (int32_t y = 0; y < 2; ++y) {
      const auto* row = static_cast<const uint8_t*>(alpha->ScanLine(y));
      seen.insert(seen.end(), row, row + 4);
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(alpha->Full(), c.full);
  }
}

TEST_F(BitmapAlphaServices, SyncAlphaChannelResamplesWithTheInstalledFilter) {
  ServiceCall call;
  gCall = &call;
  ConversionServices services;
  services.ResampleInto = &recordResample;
  installConversionServices(services);
  for (const auto& [antiAlias, filter] : {std::pair{true, rfBicubic}, std::pair{false, rfNone}}) {
    SCOPED_TRACE(antiAlias);
    TVXBitmap b(3, 3, vx24RGB);
    // A 1 x 1 channel does not fit the 3 x 3 image, which forces exactly one resampling.
    b.ReplaceAlphaChannel(std::make_unique<TVXBitmap>(1, 1, vx8g));
    // The recorder is shared by both passes, so calls are measured against the count at the start
    // of each.
    const int32_t before = call.calls;
    b.SyncAlphaChannel(antiAlias);
    EXPECT_EQ(call.calls, before + 1);
    EXPECT_EQ(call.filter, filter);
    EXPECT_EQ(b.GetAlpha(2, 2), 77);
    // A channel of the right size is not resampled again.
    b.SyncAlphaChannel(antiAlias);
    EXPECT_EQ(call.calls, before + 1);
  }
  gCall = nullptr;
}

TEST_F(BitmapAlphaServices, ProcessingRoutinesRaiseWithoutTheProcessingModule) {
  installConversionServices(ConversionServices{});
  // The channel is created next because FeatherAlphaEdges does nothing on an image without one, so
  // it would not reach the absent service.
  TVXBitmap b(2, 2, vx24RGB);
  (void)b.AlphaChannel();
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"Alpha edge feathering not available: the processing module is not started",
       [&] { b.FeatherAlphaEdges(3, false); }},
      {"Transparent colours not available: the processing module is not started",
       [&] { b.SetTransparentColors(TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0); }},
  };
  for (const auto& [text, call] : calls) {
    EXPECT_TRUE(raises<EVXException>([&] { call(); }, text)) << text;
  }
}

TEST_F(BitmapAlphaServices, FeatherAlphaEdgesRunsOverTheWholeChannelAndNotifies) {
  ServiceCall call;
  gCall = &call;
  ConversionServices services;
  services.FeatherAlphaEdges = &recordFeather;
  installConversionServices(services);
  for (const bool quick : {false, true}) {
    TVXBitmap b(5, 3, vx24RGB);
    (void)b.AlphaChannel();
    // The channel is created and the flag cleared before the handler is set, so only the
    // feathering itself is counted.
    b.SetModified(false);
    int32_t notified = 0;
    b.OnChanged = [&](TObject*) { ++notified; };
    b.FeatherAlphaEdges(4, quick);
    EXPECT_EQ(call.x1, 0);
    EXPECT_EQ(call.y1, 0);
    // The corners are inclusive here: a 5 x 3 image gives 4 and 2.
    EXPECT_EQ(call.x2, 4);
    EXPECT_EQ(call.y2, 2);
    EXPECT_EQ(call.depth, 4);
    // The public argument asks for speed, the service's for precision, so the value is inverted on
    // the way.
    EXPECT_EQ(call.precise, !quick);
    EXPECT_EQ(notified, 1);
  }
  // Without a channel, or on a channel itself, nothing runs.
  const int32_t before = call.calls;
  // Neither call may reach the service, and the image without a channel must not gain one as a
  // side effect.
  TVXBitmap plain(5, 3, vx24RGB);
  plain.FeatherAlphaEdges(4, false);
  auto channel = TVXBitmap::CreateAsAlphaChannel(2, 2, vxMemory);
  channel->FeatherAlphaEdges(4, false);
  EXPECT_EQ(call.calls, before);
  EXPECT_FALSE(plain.HasAlphaChannel());
  gCall = nullptr;
}

TEST_F(BitmapAlphaServices, SetTransparentColorsPassesTheColourBoxOverTheImage) {
  ServiceCall call;
  gCall = &call;
  ConversionServices services;
  services.SetTransparentColors = &recordTransparent;
  installConversionServices(services);
  TVXBitmap b(6, 4, vx24RGB);
  b.SetTransparentColors(TRGB{1, 2, 3}, TRGB{4, 5, 6}, 9);
  // Unlike with feathering, the right and bottom limits are the full width and height, 6 and 4,
  // not the last pixel.
  EXPECT_EQ((std::array{call.x1, call.y1, call.x2, call.y2, call.alpha}), (std::array{0, 0, 6, 4, 9}));
  // TRGB is written blue, green, red, so {1, 2, 3} has red 3; read as red, green, blue it is 3, 2,
  // 1.
  EXPECT_EQ((std::array{call.minColor.r, call.minColor.g, call.minColor.b}), (std::array<uint8_t, 3>{3, 2, 1}));
  // TColor is 0x00BBGGRR.
  b.SetTransparentColors(static_cast<TColor>(0x00030201), static_cast<TColor>(0x00FFEEDD), 0);
  EXPECT_EQ((std::array{call.minColor.r, call.minColor.g, call.minColor.b}), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ((std::array{call.maxColor.r, call.maxColor.g, call.maxColor.b}),
            (std::array<uint8_t, 3>{0xDD, 0xEE, 0xFF}));
  EXPECT_EQ(call.alpha, 0);
  gCall = nullptr;
}

// ---- pictures ----------------------------------------------------------------------------

TEST(BitmapPicture, AssignExTakesThePictureBitmapAndItsFourthBytesAsAlpha) {
  struct Case {
    const char* name;
    TPixelFormat format;
    bool alpha;
  };
  const Case cases[] = {{"32-bit", pf32bit, true}, {"24-bit", pf24bit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture picture;
    TBitmap* source = picture.Bitmap();
    source->SetPixelFormat(c.format);
    source->SetSize(2, 1);
    const int32_t bytes = c.format == pf32bit ? 4 : 3;
    auto* row = static_cast<uint8_t*>(source->ScanLine(0));
    // Four bytes are listed per pixel; the 24 bit case copies only the first three of each, so 0
    // and 200 never reach its rows.
    const uint8_t pixels[8] = {10, 20, 30, 0, 40, 50, 60, 200};
    for (int32_t x = 0; x < 2; ++x) std::memcpy(row + x * bytes, pixels + 4 * x, bytes);
    // The target begins with a channel of its own, so the 24 bit case also proves that an old
    // channel is dropped.
    TVXBitmap b(1, 1, vx8g);
    (void)b.AlphaChannel();
    b.AssignEx(&picture, true);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 1);
    // The 32 bit picture becomes vx24RGB with its fourth bytes moved into the channel, whereas
    // copying such a platform bitmap directly gives vx32RGB.
    EXPECT_EQ(b.PixelFormat(), vx24RGB);
    const auto* out = static_cast<const uint8_t*>(b.ScanLine(0));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    ASSERT_EQ(b.HasAlphaChannel(), c.alpha);
    if (c.alpha) {
      EXPECT_EQ(b.GetAlpha(0, 0), 0);
      EXPECT_EQ(b.GetAlpha(1, 0), 200);
    }
  }
}

// ---- module resources --------------------------------------------------------------------

constexpr uint8_t kResourceBytes[] = {'V', 'X', 'R', 1, 2, 3};
// Objects at namespace scope register during static initialisation, before a test runs. The same
// bytes are entered once by name and once by number, under one type.
const ModuleResourceRegistration kByName("VXTESTIMAGE", "LIFECYCLE_PICTURE", kResourceBytes);
const ModuleResourceRegistration kByNumber("VXTESTIMAGE", 4711, kResourceBytes);

// Loading a registered resource is tested with the input/output module.
TEST_F(BitmapLifecycleIO, LoadFromResourceRaisesForAMissingResource) {
  // Rules out an empty registry as the reason for the misses below.
  ASSERT_TRUE(kByName.Registered());
  ASSERT_TRUE(kByNumber.Registered());
  TVXBitmap b;
  // The misses are an unknown name, an unknown number, shown with # in the message, and a
  // registered name under another type. The last one shows that the type is part of the key.
  const std::pair<const char*, std::function<void()>> missing[] = {
      {"Resource NOPE not found", [&] { b.LoadFromResource(nullptr, "NOPE", "VXTESTIMAGE", 5); }},
      {"Resource #1 not found", [&] { b.LoadFromResource(nullptr, 1, "VXTESTIMAGE", 5); }},
      {"Resource LIFECYCLE_PICTURE not found", [&] { b.LoadFromResource(nullptr, "LIFECYCLE_PICTURE", 10, 5); }},
  };
  for (const auto& [text, call] : missing) {
    EXPECT_TRUE(raises<EVXException>([&] { call(); }, text)) << text;
  }
}

}  // namespace
}  // namespace varnexa::testing
