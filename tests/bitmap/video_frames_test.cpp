// YUV video frames decoded into RGB, directly and as DIBs named by a
// four-character code, and the gamma correction of a DIB in place.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/packed_dib.h"
#include "bitmap/video_frames.h"
#include "bitmap_fixture.h"

namespace varnexa::testing {
namespace {

// Fixture whose images start with a known byte in each pixel, so a test can tell a pixel the
// decoder wrote from one it left alone.
class VideoFrames : public BitmapTest {
protected:
  // A vx24RGB image whose every byte is 5Ah.
  std::unique_ptr<TVXBitmap> image(int32_t Width, int32_t Height) {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
    // Only the Width x 3 pixel bytes of a row are filled; bytes that pad the row are left as
    // Allocate made them.
    for (int32_t y = 0; y < Height; ++y) std::memset(b->ScanLine(y), 0x5A, static_cast<size_t>(Width) * 3);
    return b;
  }
};

// Red, green, blue of pixel (x, y).
std::vector<int> rgbAt(TVXBitmap& b, int32_t x, int32_t y) {
  // Pixels lie as blue, green, red, three bytes each, so the list is read backwards to match the
  // order of the expected colours. Neither x nor y is checked: callers must stay inside a vx24RGB
  // image.
  const auto* p = static_cast<const uint8_t*>(b.ScanLine(y)) + 3 * x;
  return {p[2], p[1], p[0]};
}

// Y 235 with both chroma values at 128 gives this colour: (219 x 298 + 128) / 256 = 255. With Y
// 16, C is 0 and the result is the black below.
const std::vector<int> kWhite{255, 255, 255};
const std::vector<int> kBlack{0, 0, 0};
// The fill of image(), 90 in decimal. No decoded colour expected in these tests equals it, so
// finding it means the pixel was not written.
const std::vector<int> kUntouched{0x5A, 0x5A, 0x5A};
// Y 100, U 110, V 150 by the integer BT.601 formula:
// C = 84 x 298 + 128 = 25160; red (25160 + 409 x 22) / 256 = 133,
// green (25160 + 100 x 18 - 208 x 22) / 256 = 87, blue (25160 - 516 x 18) / 256 = 62.
const std::vector<int> kInteger{133, 87, 62};
// The same by the video formula, rounded: 1.164 x 84 + 1.596 x 22 = 132.9,
// 97.78 - 0.813 x 22 + 0.391 x 18 = 86.9, 97.78 - 2.018 x 18 = 61.5.
const std::vector<int> kVideo{133, 87, 61};

// Both pixels of a group get the same luma and so share one expected colour. The cases where U and
// V differ would expose swapped chroma bytes.
TEST_F(VideoFrames, Yuy2UsesTheIntegerFormulaAndClamps) {
  struct Case {
    uint8_t y, u, v;
    std::vector<int> expected;
  };
  // The fourth case is pure red at the edge of the range: C = 65 x 298 + 128 = 19498, red (19498 +
  // 409 x 112) / 256 = 255, green (19498 + 3800 - 23296) / 256 = 0, and blue is -110 before
  // clamping.
  const Case cases[] = {
      {235, 128, 128, kWhite}, {16, 128, 128, kBlack}, {100, 110, 150, kInteger}, {81, 90, 240, {255, 0, 0}},
      // C = -4640, D = 127, E = -128: red -222 -> 0, green 9284 / 256 = 36,
      // blue 60892 / 256 = 237.
      {0, 255, 0, {0, 36, 237}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.y) << " " << int(c.u) << " " << int(c.v));
    auto b = image(2, 1);
    // One group is Y, U, Y, V and covers two pixels, so a 2 x 1 image needs exactly these four
    // bytes.
    const uint8_t frame[4] = {c.y, c.u, c.y, c.v};
    ASSERT_TRUE(VXYUY2ToRGB(frame, sizeof frame, *b, true));
    EXPECT_EQ(rgbAt(*b, 0, 0), c.expected);
    EXPECT_EQ(rgbAt(*b, 1, 0), c.expected);
  }
}

TEST_F(VideoFrames, Yuy2PlacesPixelsAndRows) {
  // Row 0 of the frame: black then white; row 1: white then black.
  const uint8_t frame[8] = {16, 128, 235, 128, 235, 128, 16, 128};
  // The flag says where frame row 0 lands: in bitmap row 0 when true, in the last row when false.
  // The order of pixels within a row stays the same.
  for (bool topDown : {true, false}) {
    auto b = image(3, 2);
    ASSERT_TRUE(VXYUY2ToRGB(frame, sizeof frame, *b, topDown));
    const int32_t first = topDown ? 0 : 1;
    EXPECT_EQ(rgbAt(*b, 0, first), kBlack);
    EXPECT_EQ(rgbAt(*b, 1, first), kWhite);
    EXPECT_EQ(rgbAt(*b, 0, 1 - first), kWhite);
    EXPECT_EQ(rgbAt(*b, 1, 1 - first), kBlack);
    // The trailing pixel of the odd width has no group.
    EXPECT_EQ(rgbAt(*b, 2, 0), kUntouched);
  }
}

// The left block has neutral chroma and mixed luma, which shows that each pixel keeps its own Y.
// The right block has equal luma, so its colour depends on which U and V the decoder picks.
TEST_F(VideoFrames, I420SharesChromaOverTwoByTwoBlocks) {
  // 4 x 2: left block neutral, right block U 110, V 150.
  const uint8_t frame[] = {235, 16, 100, 100,  //
                           16, 235, 100, 100,  //
                           128, 110,           // U
                           128, 150};          // V
  auto b = image(4, 2);
  ASSERT_TRUE(VXI420ToRGB(frame, sizeof frame, *b, true));
  EXPECT_EQ(rgbAt(*b, 0, 0), kWhite);
  EXPECT_EQ(rgbAt(*b, 1, 0), kBlack);
  EXPECT_EQ(rgbAt(*b, 0, 1), kBlack);
  EXPECT_EQ(rgbAt(*b, 1, 1), kWhite);
  // All four pixels must take the second U and V. Blue 61 rather than 62 also shows that this
  // decoder uses the video formula, not the integer one.
  for (int32_t y : {0, 1})
    for (int32_t x : {2, 3}) EXPECT_EQ(rgbAt(*b, x, y), kVideo) << x << "," << y;
}

TEST_F(VideoFrames, Nv12FollowsDefaultAndGivenStrides) {
  // Width 6: Y rows and UV rows of 6 bytes, padded to 8 by default.
  for (int32_t stride : {0, 10}) {
    SCOPED_TRACE(stride);
    const int32_t rowBytes = stride ? stride : 8;
    // Two Y rows and one shared UV row, 24 bytes at the default stride and 30 at stride 10. The
    // EEh filler stays in the padding, so a decoder that steps by the wrong stride reads it as
    // pixels and fails.
    std::vector<uint8_t> frame(static_cast<size_t>(rowBytes) * 3, 0xEE);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 6; ++x) frame[static_cast<size_t>(y * rowBytes + x)] = x < 4 ? 235 : 100;
    // Interleaved U, V pairs, one for two columns: the neutral pairs cover columns 0 to 3, the
    // last pair columns 4 and 5.
    const uint8_t uv[6] = {128, 128, 128, 128, 110, 150};
    std::memcpy(frame.data() + 2 * rowBytes, uv, 6);
    auto b = image(6, 2);
    // The two Y rows are equal, so the bottom-up order asked for here does not affect the expected
    // colours.
    ASSERT_TRUE(VXNV12ToRGB(frame.data(), static_cast<int64_t>(frame.size()), *b, false, stride));
    for (int32_t y : {0, 1}) {
      EXPECT_EQ(rgbAt(*b, 0, y), kWhite);
      EXPECT_EQ(rgbAt(*b, 3, y), kWhite);
      EXPECT_EQ(rgbAt(*b, 4, y), kInteger);
      EXPECT_EQ(rgbAt(*b, 5, y), kInteger);
    }
  }
}

TEST_F(VideoFrames, ShortFramesAndWrongTargetsDecodeNothing) {
  std::vector<uint8_t> frame(64, 128);
  auto b = image(4, 4);
  // Each length is one byte short for 4 x 4 pixels: YUY2 needs 4 x 4 x 2 = 32 bytes, I420 needs 16
  // + 4 + 4 = 24, and NV12 at stride 4 needs 16 + 8 = 24.
  EXPECT_FALSE(VXYUY2ToRGB(frame.data(), 31, *b, true));
  EXPECT_FALSE(VXI420ToRGB(frame.data(), 23, *b, true));
  EXPECT_FALSE(VXNV12ToRGB(frame.data(), 23, *b, true, 0));
  EXPECT_FALSE(VXNV12ToRGB(frame.data(), 64, *b, true, 3));  // rows shorter than the width
  EXPECT_FALSE(VXYUY2ToRGB(nullptr, 64, *b, true));
  // Checked after all five refusals, so a decoder that wrote some rows before noticing the short
  // frame would be caught here.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(rgbAt(*b, x, y), kUntouched);
  TVXBitmap grey;
  grey.SetLocation(vxMemory);
  // The 64 bytes are more than a 4 x 4 YUY2 frame needs, so the pixel format of the target is the
  // reason for this refusal.
  ASSERT_TRUE(grey.Allocate(4, 4, vx8g));
  EXPECT_FALSE(VXYUY2ToRGB(frame.data(), 64, grey, true));
  auto one = image(4, 1);  // no whole chroma row
  EXPECT_FALSE(VXI420ToRGB(frame.data(), 64, *one, true));
}

// Builds a bare 40-byte DIB header with the code in its compression field and no pixels. A
// negative height goes through the unsigned cast unchanged in its bits: -2 is stored as FE FF FF
// FF.
std::vector<uint8_t> videoHeader(int32_t Width, int32_t Height, uint32_t FourCC) {
  std::vector<uint8_t> h(40, 0);
  auto put = [&](size_t at, uint32_t v) {
    // Low byte first, as a DIB stores its numbers, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, static_cast<uint32_t>(Width));
  put(8, static_cast<uint32_t>(Height));
  // The plane count and the bit count are 16-bit fields; their high bytes stay 0 from the fill.
  // The bit count is 16 for all codes, even for layouts of another size, so the tests rely on the
  // code to select the layout.
  h[12] = 1;
  h[14] = 16;
  put(16, FourCC);
  return h;
}

TEST_F(VideoFrames, DibLayoutsByFourCC) {
  using detail::fourCC;
  // Both sizes divide evenly by the largest units used below, the 8-pixel group of Y41P and the 4
  // x 4 chroma block of YVU9, so no layout leaves a remainder.
  constexpr int32_t W = 8, H = 4;
  struct Case {
    const char* code;
    std::vector<uint8_t> group;  // repeated over every row; empty: planar
    int32_t groupPixels;
    std::vector<int> expected;
  };
  // Each packed layout carries the same Y 100, U 110, V 150 in its own byte order, so a wrong
  // order gives another colour. Only YUY2 and YUNV are expected to follow the integer formula,
  // with blue 62; the others give 61.
  const Case cases[] = {
      {"YUY2", {100, 110, 100, 150}, 2, kInteger},
      {"YUNV", {100, 110, 100, 150}, 2, kInteger},
      {"UYVY", {110, 100, 150, 100}, 2, kVideo},
      {"UYNV", {110, 100, 150, 100}, 2, kVideo},
      {"cyuv", {110, 100, 150, 100}, 2, kVideo},
      {"YVYU", {100, 150, 100, 110}, 2, kVideo},
      {"Y41P", {110, 100, 150, 100, 110, 100, 150, 100, 100, 100, 100, 100}, 8, kVideo},
      {"Y211", {100, 110, 100, 150}, 4, kVideo},
      {"IYU1", {110, 100, 100, 150, 100, 100}, 4, kVideo},
      {"IYU2", {110, 100, 150}, 1, kVideo},
      // V 50, U 40, each Y 20, unscaled: red 1.164 x 4 + 1.596 x -78 < 0,
      // green 4.656 + 63.414 + 34.408 = 102.478 -> 102,
      // blue 4.66 - 177.6 < 0.
      {"CLJR", {}, 4, {0, 102, 0}},
      {"YVU9", {}, 0, kVideo},
      {"YV12", {}, 0, kVideo},
      {"I420", {}, 0, kVideo},
      {"IYUV", {}, 0, kVideo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint32_t code = fourCC(c.code[0], c.code[1], c.code[2], c.code[3]);
    std::vector<uint8_t> frame;
    const std::string name = c.code;
    if (name == "CLJR") {
      // Four pixels in 32 bits: V in bits 0 to 5, U in bits 6 to 11, then four 5-bit Y values from
      // bit 12 up. The 8 x 4 image takes 8 words, 32 bytes.
      const uint32_t word = 50u | (40u << 6) | (20u << 12) | (20u << 17) | (20u << 22) | (20u << 27);
      for (int32_t i = 0; i < W / 4 * H; ++i)
        for (int k = 0; k < 4; ++k) frame.push_back(static_cast<uint8_t>(word >> (8 * k)));
    } else if (!c.group.empty()) {
      for (int32_t i = 0; i < W / c.groupPixels * H; ++i) frame.insert(frame.end(), c.group.begin(), c.group.end());
    } else {
      // Columns and rows are both divided by the factor. YVU9 gets 2 x 1 samples in a chroma plane
      // and 36 bytes in all; the others get 4 x 2 samples and 48 bytes.
      const int32_t factor = name == "YVU9" ? 4 : 2;
      const size_t chroma = static_cast<size_t>((W / factor) * (H / factor));
      // I420 and IYUV store the U plane before the V plane, YV12 and YVU9 the reverse. Swapped
      // planes would exchange 110 and 150 and change the colour.
      const bool uFirst = name == "I420" || name == "IYUV";
      frame.assign(static_cast<size_t>(W * H), 100);
      frame.insert(frame.end(), chroma, uFirst ? 110 : 150);
      frame.insert(frame.end(), chroma, uFirst ? 150 : 110);
    }
    const auto header = videoHeader(W, H, code);
    // Starts at 1 x 1 so that the size checks below prove the call gave the bitmap the size in the
    // header.
    auto b = image(1, 1);
    ASSERT_TRUE(VXCopyDIBToBitmap(header.data(), 40, *b, frame.data(), static_cast<int64_t>(frame.size())));
    ASSERT_EQ(b->Width(), W);
    ASSERT_EQ(b->Height(), H);
    ASSERT_EQ(b->PixelFormat(), vx24RGB);
    // The image is one flat colour, so this loop cannot see a flipped row order;
    // DibRowOrderFollowsTheLayoutAndTheHeightSign covers that.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) ASSERT_EQ(rgbAt(*b, x, y), c.expected) << x << "," << y;
    // One byte short: refused, the bitmap kept.
    EXPECT_FALSE(VXCopyDIBToBitmap(header.data(), 40, *b, frame.data(), static_cast<int64_t>(frame.size()) - 1));
    EXPECT_EQ(rgbAt(*b, 0, 0), c.expected);
    // Without separate pixel data there is nothing to decode.
    EXPECT_FALSE(VXCopyDIBToBitmap(header.data(), 40, *b, nullptr, 0));
  }
  const auto unknown = videoHeader(W, H, fourCC('A', 'B', 'C', 'D'));
  // 1024 bytes exceed the largest frame above, IYU2 with 96, so the length cannot be the reason
  // for the refusal.
  std::vector<uint8_t> frame(1024, 0);
  auto b = image(1, 1);
  EXPECT_FALSE(VXCopyDIBToBitmap(unknown.data(), 40, *b, frame.data(), 1024));
  EXPECT_EQ(b->Width(), 1);
}

TEST_F(VideoFrames, DibRowOrderFollowsTheLayoutAndTheHeightSign) {
  using detail::fourCC;
  // Frame row 0 black, row 1 white, as UYVY groups.
  const uint8_t frame[8] = {128, 16, 128, 16, 128, 235, 128, 235};
  struct Case {
    uint32_t code;
    int32_t height;
    bool firstRowOnTop;
  };
  // A positive height puts the first frame row on top for UYVY but at the bottom for cyuv,
  // although their bytes are laid out alike. A negative height reverses either one.
  const Case cases[] = {{fourCC('U', 'Y', 'V', 'Y'), 2, true},
                        {fourCC('U', 'Y', 'V', 'Y'), -2, false},
                        {fourCC('c', 'y', 'u', 'v'), 2, false},
                        {fourCC('c', 'y', 'u', 'v'), -2, true}};
  for (const Case& c : cases) {
    const auto header = videoHeader(2, c.height, c.code);
    auto b = image(1, 1);
    ASSERT_TRUE(VXCopyDIBToBitmap(header.data(), 40, *b, frame, sizeof frame));
    EXPECT_EQ(rgbAt(*b, 0, 0), c.firstRowOnTop ? kBlack : kWhite) << c.height;
    EXPECT_EQ(rgbAt(*b, 1, 1), c.firstRowOnTop ? kWhite : kBlack) << c.height;
  }
}

TEST_F(VideoFrames, GammaCorrectionMapsEveryByteOfA24BitDib) {
  auto b = image(3, 2);
  for (int32_t y = 0; y < 2; ++y) std::memset(b->ScanLine(y), 64, 9);
  // Byte 4 of the row is the green of pixel 1, the one byte that differs from 64.
  static_cast<uint8_t*>(b->ScanLine(1))[4] = 255;
  std::vector<uint8_t> dib = _CopyBitmaptoDIBEx(*b, 0, 0, 0, 0, 96, 96);
  ASSERT_FALSE(dib.empty());
  VXGammaCorrectDIB(dib, 2.0);
  TVXBitmap out;
  out.SetLocation(vxMemory);
  ASSERT_TRUE(VXCopyDIBToBitmap(dib.data(), static_cast<int64_t>(dib.size()), out, nullptr, 0));
  // round(sqrt(64 / 255) x 255) = round(127.75) = 128.
  EXPECT_EQ(rgbAt(out, 0, 0), (std::vector<int>{128, 128, 128}));
  // 255 maps to itself, since sqrt(1) x 255 = 255, while the blue and red beside it become 128:
  // each byte is mapped by itself.
  EXPECT_EQ(rgbAt(out, 1, 1), (std::vector<int>{128, 255, 128}));
  EXPECT_EQ(rgbAt(out, 2, 1), (std::vector<int>{128, 128, 128}));

  // Other depths and a non-positive gamma are left alone.
  TVXBitmap grey;
  grey.SetLocation(vxMemory);
  ASSERT_TRUE(grey.Allocate(2, 2, vx8g));
  for (int32_t y = 0; y < 2; ++y) std::memset(grey.ScanLine(y), 64, 2);
  std::vector<uint8_t> greyDib = _CopyBitmaptoDIBEx(grey, 0, 0, 0, 0, 96, 96);
  const auto greyBefore = greyDib;
  VXGammaCorrectDIB(greyDib, 2.0);
  EXPECT_EQ(greyDib, greyBefore);
  const auto before = dib;
  // The curve raises to the power 1 / gamma, which has no value at 0, so the bytes must come back
  // unchanged.
  VXGammaCorrectDIB(dib, 0.0);
  EXPECT_EQ(dib, before);
  // After a 40-byte header 50 bytes leave 10 for pixels, but two padded rows of 3 pixels take 24.
  // The cut DIB must be left as it is.
  std::vector<uint8_t> cut(dib.begin(), dib.begin() + 50);
  const auto cutBefore = cut;
  VXGammaCorrectDIB(cut, 2.0);
  EXPECT_EQ(cut, cutBefore);
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

// The call returns the bit count of the DIB it drew, which can differ from that of the section it
// made, or 0 when it draws nothing.
TEST_F(VideoFrames, DibsAreDrawnIntoDibSections) {
  // A palette image: colours come through at 24 bits.
  TVXBitmap palette;
  palette.SetLocation(vxMemory);
  ASSERT_TRUE(palette.Allocate(3, 2, vx8p));
  // TRGB lists blue first, the byte order of the section's pixels, so the three bytes read below
  // compare with it directly.
  palette.SetPalette(0, TRGB{10, 20, 30});
  palette.SetPalette(1, TRGB{200, 100, 50});
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) static_cast<uint8_t*>(palette.ScanLine(y))[x] = (x + y) % 2;
  const auto dib = _CopyBitmaptoDIBEx(palette, 0, 0, 0, 0, 96, 96);
  TVXDibbitmap section;
  // 8 is the depth of the palette DIB; the section itself has 24 bits, as the next check shows.
  ASSERT_EQ(VXDrawDIBToDibBitmap(dib.data(), static_cast<int64_t>(dib.size()), section, nullptr, 0), 8);
  ASSERT_EQ(section.GetBitCount(), 24);
  ASSERT_EQ(section.GetWidth(), 3);
  ASSERT_EQ(section.GetHeight(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const auto* p = static_cast<const uint8_t*>(section.GetScanLine(y)) + 3 * x;
      const TRGB expected = (x + y) % 2 ? TRGB{200, 100, 50} : TRGB{10, 20, 30};
      EXPECT_EQ((TRGB{p[0], p[1], p[2]}), expected) << x << "," << y;
    }

  // A black and white image stays at 1 bit.
  TVXBitmap bilevel;
  bilevel.SetLocation(vxMemory);
  ASSERT_TRUE(bilevel.Allocate(10, 2, vx1g));
  // Ten pixels fill one byte and two bits of the next. The checks below compare only the full
  // first byte, and the two patterns differ so that swapped rows would show.
  std::memset(bilevel.ScanLine(0), 0xA5, 2);
  std::memset(bilevel.ScanLine(1), 0x3C, 2);
  const auto bits = _CopyBitmaptoDIBEx(bilevel, 0, 0, 0, 0, 96, 96);
  TVXDibbitmap bitSection;
  ASSERT_EQ(VXDrawDIBToDibBitmap(bits.data(), static_cast<int64_t>(bits.size()), bitSection, nullptr, 0), 1);
  ASSERT_EQ(bitSection.GetBitCount(), 1);
  EXPECT_EQ(static_cast<const uint8_t*>(bitSection.GetScanLine(0))[0], 0xA5);
  EXPECT_EQ(static_cast<const uint8_t*>(bitSection.GetScanLine(1))[0], 0x3C);

  // A video frame with its pixels apart.
  const auto header = videoHeader(2, 1, detail::fourCC('Y', 'U', 'Y', '2'));
  // A white pixel, then a black one. Bytes 0 and 3 of the decoded row are the blue of each, hence
  // 255 and 0 below.
  const uint8_t frame[4] = {235, 128, 16, 128};
  TVXDibbitmap video;
  ASSERT_EQ(VXDrawDIBToDibBitmap(header.data(), 40, video, frame, 4), 16);
  const auto* v = static_cast<const uint8_t*>(video.GetScanLine(0));
  EXPECT_EQ(v[0], 255);
  EXPECT_EQ(v[3], 0);

  // A damaged DIB draws nothing and leaves the section.
  EXPECT_EQ(VXDrawDIBToDibBitmap(dib.data(), 44, section, nullptr, 0), 0);
  EXPECT_EQ(section.GetWidth(), 3);
  EXPECT_EQ(VXDrawDIBToDibBitmap(nullptr, 0, section, nullptr, 0), 0);
}

}  // namespace
}  // namespace varnexa::testing
