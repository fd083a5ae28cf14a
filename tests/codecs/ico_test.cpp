// Icon and cursor codec: icons ImageMagick writes decode to its pixels and
// alpha, icons we write decode in ImageMagick to ours, hand-made files cover
// the cases ImageMagick does not write (cursors, 24-bit, odd headers,
// broken 256-pixel images), damaged files end cleanly, and platform icon
// handles become bitmaps with alpha.

#include <algorithm>
#include <cstring>
#include <utility>
#include <filesystem>
#include <functional>
#include <set>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/bmp/bmp_descriptor.h"
#include "codecs/ico/ico_codec.h"
#include "codecs/ico/ico_descriptor.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/gdi.h"
#include "platform/gui/icon.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// ---- reading and writing through memory ---------------------------------------------

struct IcoReadOptions {
  // Zero-based position in the file's directory, handed to SetImageIndex. The tests also pass -1
  // and values past the count to provoke a failed read.
  int32_t Index = 0;
  // Goes to NativePixelFormat. With it set, palette images stay vx8p instead of becoming vx24RGB,
  // and a 16-bit image raises instead of merely aborting.
  bool Native = false;
  // Chooses the cursor reader instead of the icon reader. The cursor call takes no Check256
  // argument, so that option has no effect then.
  bool Cursor = false;
  int32_t Check256 = kIcoCheck256Accept;
  // The colour masked pixels show. It is set on both the icon and the cursor parameters, so one
  // option serves whichever reader Cursor selects.
  TRGB Background{255, 255, 255};
};

// Decodes one image from memory. A failed read comes back as Aborting in the result, because the
// progress object is built on that flag, while an exception from the codec passes straight
// through. Tests that expect a raise therefore wrap the whole call in EXPECT_THROW.
Decoded decodeIco(const std::vector<uint8_t>& Bytes, IcoReadOptions Options = {}) {
  Decoded d;
  d.Params->NativePixelFormat = Options.Native;
  d.Params->SetImageIndex(Options.Index);
  d.Params->ICO_Background = Options.Background;
  d.Params->CUR_Background = Options.Background;
  TBytesStream stream(Bytes);
  NullProgress progress(d.Aborting);
  if (Options.Cursor)
    VXReadCURStream(&stream, d.Bitmap.get(), *d.Params, false, progress, d.Alpha, false);
  else
    VXReadICOStream(&stream, d.Bitmap.get(), *d.Params, false, progress, d.Alpha, false, Options.Check256);
  return d;
}

// Encodes Bitmap once per entry of Sizes, with the depth at the same position in BitCounts, so
// callers pass lists of equal length. The stream's content is copied out after an aborted write
// too, which lets the refusal tests check that nothing was written.
Encoded encodeIco(TVXBitmap& Bitmap, const std::vector<ICOSize>& Sizes, const std::vector<int32_t>& BitCounts,
               TIOICOFormat Format = vxifICO) {
  TIOParams params(nullptr);
  params.ICO_Format = Format;
  TBytesStream stream;
  Encoded e;
  NullProgress progress(e.Aborting);
  VXWriteICOStream(&stream, &Bitmap, params, progress, Sizes, BitCounts);
  e.Bytes = contentOf(stream);
  return e;
}

// ---- hand-made icons ---------------------------------------------------------------------

// One image of a one-entry icon (or cursor) file: the directory, the 40-byte
// header, the palette, the colour rows and the mask rows as given (bottom-up,
// padded).
struct HandMadeIcon {
  uint16_t Type = 1;
  // One byte per side, so 256 cannot be stated and is stored as 0. With 0 here the reader takes
  // the size from HeaderWidth and HeaderHeight.
  uint8_t EntryWidth = 0;
  uint8_t EntryHeight = 0;
  uint8_t ColorCount = 0;
  uint16_t Planes = 1;  // cursor: hotspot x
  uint16_t EntryBitCount = 0;  // cursor: hotspot y
  int32_t HeaderWidth = 0;
  // The colour rows and the mask rows share one header, so a 3 x 2 image states 4 here.
  int32_t HeaderHeight = 0;  // twice the image's
  uint16_t BitCount = 32;
  // Written whole, whatever its length. ColorCount and the header's colour counts are not derived
  // from it and stay 0 unless a test sets ColorCount.
  std::vector<TRGB> Palette{};
  std::vector<uint8_t> Colors{};
  std::vector<uint8_t> Mask{};
};

// Lays the fields out as given without checking that they agree, so a test can change one field
// and get a contradictory file. Offsets that tests patch afterwards: type at 2, count at 4, entry
// width at 6, data offset at 18, image header at 22.
std::vector<uint8_t> makeIcon(const HandMadeIcon& F) {
  std::vector<uint8_t> b;
  appendLE16(b, 0);
  appendLE16(b, F.Type);
  appendLE16(b, 1);
  b.insert(b.end(), {F.EntryWidth, F.EntryHeight, F.ColorCount, 0});
  appendLE16(b, F.Planes);
  appendLE16(b, F.EntryBitCount);
  // Size of the image data: header, four bytes per palette colour, colour rows and mask rows. The
  // 3 x 2 four-bit icon below gives 40 + 64 + 8 + 8 = 120.
  appendLE32(b, static_cast<uint32_t>(40 + 4 * F.Palette.size() + F.Colors.size() + F.Mask.size()));
  // The image starts right after the 6-byte file header and the single 16-byte directory entry: 6
  // + 16 = 22.
  appendLE32(b, 22);
  appendLE32(b, 40);
  appendLE32(b, static_cast<uint32_t>(F.HeaderWidth));
  appendLE32(b, static_cast<uint32_t>(F.HeaderHeight));
  appendLE16(b, 1);
  appendLE16(b, F.BitCount);
  // The fields written so far take 16 of the header's 40 bytes (three of four bytes, two of two).
  // Six zero fields of four bytes fill the remaining 24.
  for (int i = 0; i < 6; ++i) appendLE32(b, 0);
  for (const TRGB& c : F.Palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
  b.insert(b.end(), F.Colors.begin(), F.Colors.end());
  b.insert(b.end(), F.Mask.begin(), F.Mask.end());
  return b;
}

// A 32-bit W x H image with each pixel's bytes from Pixel(x, y) (b, g, r, a
// in bitmap rows, top first) and a mask bit from Masked(x, y).
template <typename PixelFn, typename MaskFn>
HandMadeIcon make32(int32_t W, int32_t H, PixelFn Pixel, MaskFn Masked) {
  HandMadeIcon f;
  // The cast wraps 256 to 0, which is just how a directory entry states that side. Other sides
  // from 1 to 255 are kept as they are.
  f.EntryWidth = static_cast<uint8_t>(W);
  f.EntryHeight = static_cast<uint8_t>(H);
  f.HeaderWidth = W;
  f.HeaderHeight = 2 * H;
  // Mask rows hold one bit per pixel and are padded to four bytes: W = 13 gives 44 / 32 = 1 unit,
  // so 4 bytes, and W = 256 gives 8 units, so 32 bytes. The 32-bit colour rows need no padding at
  // any width.
  const size_t maskRow = ((static_cast<size_t>(W) + 31) / 32) * 4;
  for (int32_t r = 0; r < H; ++r) {
    // The file stores the bottom row first, while Pixel and Masked count y from the top. With H =
    // 3 the first row written is y = 2.
    const int32_t y = H - 1 - r;
    for (int32_t x = 0; x < W; ++x) {
      const std::array<uint8_t, 4> p = Pixel(x, y);
      f.Colors.insert(f.Colors.end(), p.begin(), p.end());
    }
    // The leftmost pixel sits in the highest bit. Pixel x = 10 lands in byte 1 as 0x80 >> 2 =
    // 0x20. A set bit means transparent.
    std::vector<uint8_t> m(maskRow, 0);
    for (int32_t x = 0; x < W; ++x)
      if (Masked(x, y)) m[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    f.Mask.insert(f.Mask.end(), m.begin(), m.end());
  }
  return f;
}

// ---- test images -------------------------------------------------------------------------

// 13 x 7 with a few colours (so every depth holds them exactly) and, with
// alpha, a transparent left column block and a half-transparent pixel.
std::unique_ptr<TVXBitmap> testImage(bool WithAlpha) {
  // TRGB lists blue first, so {0, 0, 255} is red and {0, 128, 255} is orange.
  static const TRGB kColors[6] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}, {40, 40, 40}};
  auto image = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(image->Allocate(13, 7, vx24RGB));
  for (int32_t y = 0; y < 7; ++y) {
    auto* row = static_cast<TRGB*>(image->ScanLine(y));
    // Runs of three pixels share a colour and each row shifts the pattern by one, so neighbouring
    // rows differ and a flipped image is noticed. Pixel (12, 6) takes (4 + 6) % 6 = 4, white.
    for (int32_t x = 0; x < 13; ++x) row[x] = kColors[(x / 3 + y) % 6];
  }
  if (WithAlpha) {
    TVXBitmap* alpha = image->AlphaChannel();
    for (int32_t y = 0; y < 7; ++y) {
      auto* row = static_cast<uint8_t*>(alpha->ScanLine(y));
      for (int32_t x = 0; x < 13; ++x) row[x] = x < 3 ? 0 : 255;
    }
    // The one pixel that separates the depths: 32 bits must return 128 here, while the depths that
    // carry only a mask must return 0.
    static_cast<uint8_t*>(alpha->ScanLine(6))[12] = 128;
  }
  return image;
}

// Our decoding against ImageMagick's: the same alpha (when ExactAlpha, else
// 0 against anything below 255) and the same colours wherever both show
// the pixel fully.
::testing::AssertionResult sameAsReference(const Decoded& Ours, const ReferenceImage& Reference, bool ExactAlpha) {
  TVXBitmap& image = *Ours.Bitmap;
  if (image.Width() != Reference.Width || image.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size " << image.Width() << "x" << image.Height() << ", reference "
                                         << Reference.Width << "x" << Reference.Height;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      const uint8_t* r = Reference.at(x, y);
      const int32_t alpha = Ours.alphaAt(x, y);
      // A mask holds only shown or hidden, so without ExactAlpha a partly transparent reference
      // pixel counts as hidden: 128 becomes an expected 0, and only 255 stays 255.
      const int32_t expected = ExactAlpha ? r[3] : (r[3] == 255 ? 255 : 0);
      if (alpha != expected)
        return ::testing::AssertionFailure() << "alpha at (" << x << "," << y << "): " << alpha << " vs " << int(r[3]);
      // Hidden pixels may differ in colour, since we put the background there, and partly
      // transparent ones are compared by alpha alone.
      if (r[3] != 255) continue;
      const TRGB p = image.GetPixels(x, y);
      if (p.r != r[0] || p.g != r[1] || p.b != r[2])
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << "): " << int(p.r) << "," << int(p.g)
                                             << "," << int(p.b) << " vs " << int(r[0]) << "," << int(r[1]) << ","
                                             << int(r[2]);
    }
  return ::testing::AssertionSuccess();
}

class IcoCodec : public CodecTest {
protected:
  // The base class goes first, then the processing services that resizing and one-bit conversion
  // need, then the codecs. BMP is registered beside the icon and cursor codecs because one test
  // feeds a bitmap file to the icon reader.
  void SetUp() override {
    CodecTest::SetUp();
    // Resampling and the one-bit conversion come from the processing module.
    installProcessingServices();
    for (const auto describe : {varnexa::detail::bmpCodec, varnexa::detail::icoCodec, varnexa::detail::curCodec})
      varnexa::detail::registerCodec(describe());
  }
  // Undoes the registrations before the base class takes down its own state, in the reverse order
  // of SetUp.
  void TearDown() override {
    varnexa::detail::restoreCodecs({});
    CodecTest::TearDown();
  }

  // ImageMagick's decoding of image Index of an icon file.
  ReferenceImage reference(const std::string& File, int32_t Index) {
    // The bracketed index after a file name is ImageMagick's way of choosing one image. Converting
    // it to PNG first gives each index its own file, such as shapes.ico.2.png, so results for
    // several images of one icon do not overwrite each other.
    const std::string png = File + "." + std::to_string(Index) + ".png";
    EXPECT_TRUE(runImageMagick({File + "[" + std::to_string(Index) + "]", png}));
    return decodeWithImageMagick(png);
  }
};

// ---- what ImageMagick writes --------------------------------------------------------------

TEST_F(IcoCodec, ReadsEveryImageOfAnIconImageMagickResized) {
  // The drawing combines empty, opaque and half-transparent areas, so the resized images carry
  // intermediate alpha values that only an exact comparison can verify.
  const std::string source = path("shapes.png");
  ASSERT_TRUE(runImageMagick({"-size", "48x48", "xc:none", "-fill", "rgba(255,0,0,1)", "-draw", "circle 24,24 24,6",
                              "-fill", "rgba(0,0,255,0.5)", "-draw", "rectangle 2,2 21,17", source}));
  const std::string file = path("shapes.ico");
  ASSERT_TRUE(runImageMagick({source, "-define", "icon:auto-resize=48,32,16", file}));
  const std::vector<uint8_t> bytes = readFile(file);
  // The same order as the auto-resize list, which is also the order of the directory entries.
  const int32_t sizes[3] = {48, 32, 16};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Decoded d = decodeIco(bytes, {.Index = i});
    ASSERT_FALSE(d.Aborting);
    // The count describes the whole file, so it is 3 whichever image was asked for.
    EXPECT_EQ(d.Params->ImageCount(), 3);
    EXPECT_EQ(d.Params->ICO_Sizes[static_cast<size_t>(i)].Width, sizes[i]);
    EXPECT_EQ(d.Params->ICO_BitCount[static_cast<size_t>(i)], 32);
    EXPECT_TRUE(sameAsReference(d, reference(file, i), true));
  }
  TBytesStream stream(bytes);
  // Counting has to leave the stream where it found it, so that a caller can go on to decode from
  // the same position.
  EXPECT_EQ(VXICOImageCount(&stream), 3);
  EXPECT_EQ(stream.Position(), 0);
}

// ImageMagick writes one bit only for two-colour palettes that vx1g cannot
// show; one-bit reading is covered by the cursor and our own icons.
TEST_F(IcoCodec, ReadsPaletteAndMaskedIconsImageMagickWrites) {
  // Reads each file twice, once converted to 24 bits and once native, and expects the same visible
  // pixels both times.
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // after the output of "-seed 3 -size 13x7 plasma:"
    int32_t BitCount;
  };
  const Case cases[] = {
      {"four", {"-colors", "12"}, 4},
      {"eight", {"-colors", "100"}, 8},
      {"masked", {"-alpha", "set", "-channel", "A", "-fx", "i<5?0:1", "+channel", "-colors", "12"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = path(std::string(c.Name) + ".ico");
    std::vector<std::string> args{"-seed", "3", "-size", "13x7", "plasma:"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(file);
    // The image header starts at 22 and its bit count lies 14 bytes into it. The check comes
    // before decoding so that a different choice of depth by ImageMagick is reported as such and
    // not as a reader failure.
    ASSERT_EQ(readLE16(bytes, 22 + 14), c.BitCount) << "ImageMagick wrote another depth";
    for (const bool native : {false, true}) {
      const Decoded d = decodeIco(bytes, {.Native = native});
      ASSERT_FALSE(d.Aborting);
      // Native mode gives vx8p for the four-bit files too, as there is one indexed format for both
      // depths here.
      EXPECT_EQ(d.Bitmap->PixelFormat(), native ? vx8p : vx24RGB);
      EXPECT_TRUE(sameAsReference(d, reference(file, 0), false));
    }
  }
}

// The reader must recognise the embedded PNG from the data and report it in ICO_Format, while the
// directory's zero size bytes still come out as 256.
TEST_F(IcoCodec, ReadsAPngImageImageMagickStores) {
  const std::string file = path("big.ico");
  ASSERT_TRUE(runImageMagick({"-size", "256x256", "gradient:red-blue", file}));
  const Decoded d = decodeIco(readFile(file));
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->ICO_Format, vxifPNG);
  EXPECT_EQ(d.Params->ICO_Sizes[0].Width, 256);
  EXPECT_TRUE(samePixels(*d.Bitmap, reference(file, 0)));
}

// ---- what we write ------------------------------------------------------------------------

TEST_F(IcoCodec, WritesEveryDepthImageMagickReads) {
  struct Case {
    int32_t BitCount;
    bool ExactAlpha;
  };
  // Only 32 bits stores alpha itself, so only that case compares it exactly. The last case asks
  // for 15 bits, which the writer stores as 24.
  const Case cases[] = {{1, false}, {4, false}, {8, false}, {24, false}, {32, true}, {15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BitCount);
    // One bit: a black and white image.
    std::unique_ptr<TVXBitmap> image = testImage(true);
    if (c.BitCount == 1) {
      // One-bit output needs a source that is already black and white, otherwise the final
      // comparison with the source pixels could not hold.
      ASSERT_TRUE(image->SetPixelFormat(vx1g));
    }
    // The first entry keeps the image's own size, so it can be compared pixel by pixel with the
    // source. The second forces a resize and is compared only with ImageMagick's reading of the
    // same file.
    const Encoded e = encodeIco(*image, {{13, 7}, {16, 16}}, {c.BitCount, c.BitCount});
    ASSERT_FALSE(e.Aborting);
    const std::string file = path("ours" + std::to_string(c.BitCount) + ".ico");
    writeFile(file, e.Bytes);
    const int32_t stored = c.BitCount == 15 ? 24 : c.BitCount;
    const size_t entry = 6;
    EXPECT_EQ(e.Bytes[entry], 13);
    // Bytes 6 and 7 of a directory entry hold the depth. The writer states it only above 8 bits,
    // so 1, 4 and 8 appear as 0 and the case of 15 appears as 24.
    EXPECT_EQ(readLE16(e.Bytes, entry + 6), stored > 8 ? stored : 0);
    for (int32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const Decoded d = decodeIco(e.Bytes, {.Index = i});
      ASSERT_FALSE(d.Aborting);
      EXPECT_TRUE(sameAsReference(d, reference(file, i), c.ExactAlpha));
    }
    // At its own size the image comes back as written.
    const Decoded d = decodeIco(e.Bytes);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        // The alpha the source had before writing. For mask depths 128 is expected back as 0, and
        // colours are compared only where this value is 255.
        const uint8_t a = static_cast<uint8_t*>(image->AlphaChannel()->ScanLine(y))[x];
        EXPECT_EQ(d.alphaAt(x, y), c.ExactAlpha ? a : (a == 255 ? 255 : 0)) << x << "," << y;
        if (a == 255) {
          EXPECT_TRUE(d.Bitmap->GetPixels(x, y) == image->GetPixels(x, y)) << x << "," << y;
        }
      }
  }
}

TEST_F(IcoCodec, WritesA256PngImageWithZeroSizeBytes) {
  std::unique_ptr<TVXBitmap> image = testImage(true);
  const Encoded e = encodeIco(*image, {{256, 256}}, {32}, vxifPNG);
  ASSERT_FALSE(e.Aborting);
  // Guards the fixed offsets read below, which reach byte 25.
  ASSERT_GT(e.Bytes.size(), 30u);
  EXPECT_EQ(e.Bytes[6], 0);
  EXPECT_EQ(e.Bytes[7], 0);
  // The image data begins at 22, directly after the single directory entry. The hex escape ends at
  // P, which is no hex digit, so the literal starts with the four bytes 89 50 4E 47.
  EXPECT_EQ(std::memcmp(&e.Bytes[22], "\x89PNG", 4), 0);
  const std::string file = path("png.ico");
  writeFile(file, e.Bytes);
  const ReferenceImage reference = this->reference(file, 0);
  EXPECT_EQ(reference.Width, 256);
  const Decoded d = decodeIco(e.Bytes);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->ICO_Format, vxifPNG);
  EXPECT_TRUE(samePixels(*d.Bitmap, reference));
}

// A directory entry holds a side of at most 256 (stored as 0); a larger size
// is refused before anything is written, never listed wrapped.
TEST_F(IcoCodec, SidesUpTo256AreWrittenAndLargerOnesRefused) {
  std::unique_ptr<TVXBitmap> image = testImage(true);
  struct Fits {
    int32_t Width;
    int32_t Height;
  };
  // Each side reaches the limit alone and together with the other, so a size byte that wraps for
  // only one of the two is caught.
  for (const Fits& c : {Fits{256, 256}, Fits{256, 40}, Fits{40, 256}}) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const Encoded e = encodeIco(*image, {{c.Width, c.Height}}, {32});
    ASSERT_FALSE(e.Aborting);
    // A stated 40 is stored as it is and 256 as 0; both readers must turn the 0 back into 256.
    EXPECT_EQ(e.Bytes[6], c.Width == 256 ? 0 : c.Width);
    EXPECT_EQ(e.Bytes[7], c.Height == 256 ? 0 : c.Height);
    const std::string file = path("side.ico");
    writeFile(file, e.Bytes);
    const ReferenceImage reference = this->reference(file, 0);
    EXPECT_EQ(reference.Width, c.Width);
    EXPECT_EQ(reference.Height, c.Height);
    const Decoded d = decodeIco(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->Width(), c.Width);
    EXPECT_EQ(d.Bitmap->Height(), c.Height);
  }

  // Reason is compared word for word, so changing the writer's message means changing these
  // strings too. The last case has a first size that fits, which shows that the sizes are checked
  // before any output starts.
  struct TooLarge {
    const char* Name;
    std::vector<ICOSize> Sizes;
    TIOICOFormat Format;
    const char* Reason;
  };
  const TooLarge refused[] = {
      {"300 x 200", {{300, 200}}, vxifICO, "ICO: 300 x 200 is larger than the 256 x 256 an icon entry can hold"},
      {"200 x 300", {{200, 300}}, vxifICO, "ICO: 200 x 300 is larger than the 256 x 256 an icon entry can hold"},
      {"257 x 1 as PNG", {{257, 1}}, vxifPNG, "ICO: 257 x 1 is larger than the 256 x 256 an icon entry can hold"},
      {"the second of two", {{16, 16}, {300, 200}}, vxifICO,
       "ICO: 300 x 200 is larger than the 256 x 256 an icon entry can hold"},
  };
  for (const TooLarge& c : refused) {
    SCOPED_TRACE(c.Name);
    // Opened before the write and once per case, so the reason read below belongs to this write
    // and not to an earlier one.
    FailureScope scope;
    const Encoded e = encodeIco(*image, c.Sizes, std::vector<int32_t>(c.Sizes.size(), 24), c.Format);
    EXPECT_TRUE(e.Aborting);
    EXPECT_EQ(scope.reason(), c.Reason);
    EXPECT_TRUE(e.Bytes.empty());
  }

  // The front end saves an image with no sizes listed at its own size.
  TVXBitmap large;
  // No size is listed for this save, so the image's own 300 x 200 becomes the requested size and
  // meets the same limit.
  ASSERT_TRUE(large.Allocate(300, 200, vx24RGB));
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&large);
  TBytesStream stream;
  io->SaveToStreamICO(&stream);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(stream.Size(), 0);
}

// A save the icon writer refuses (a side over 256) leaves no file where
// there was none, and the file that was there byte for byte, whichever file
// form of the front ends makes it: by extension, by type, the icon method,
// the bitmap's own Write and the multi-image front end.
using IcoFileSaves = AllFormatsTest;

// All forms use the same file name, and each goes through two rounds: first with no file present,
// then with a five-byte file that must survive unchanged.
TEST_F(IcoFileSaves, ARefusedSaveLeavesNoFileAndKeepsTheOldOne) {
  TVXBitmap large;
  ASSERT_TRUE(large.Allocate(300, 200, vx24RGB));
  large.Fill(TRGBA{10, 20, 30, 255});
  const struct {
    const char* Name;
    // The forms report failure in different ways, some through Aborting and one through its return
    // value. Each lambda reduces that to one bool.
    std::function<bool(const std::string&)> Save;  // true when it reported success
  } forms[] = {
      {"SaveToFile by extension",
       [&](const std::string& File) {
         TVarnexaIO io(nullptr);
         io.SetAttachedVXBitmap(&large);
         io.SaveToFile(File);
         return !io.Aborting();
       }},
      {"SaveToFile of ioICO",
       [&](const std::string& File) {
         TVarnexaIO io(nullptr);
         io.SetAttachedVXBitmap(&large);
         io.SaveToFile(File, ioICO);
         return !io.Aborting();
       }},
      {"SaveToFileICO",
       [&](const std::string& File) {
         TVarnexaIO io(nullptr);
         io.SetAttachedVXBitmap(&large);
         io.SaveToFileICO(File);
         return !io.Aborting();
       }},
      {"the bitmap's Write", [&](const std::string& File) { return large.Write(File, ioICO, nullptr); }},
      {"the multi-image front end",
       [&](const std::string& File) {
         TVXMultiBitmap pages;
         pages.AppendImage(&large);
         const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
         mio->SaveToFile(File, ioICO, false);
         return !mio->Aborting();
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.Name);
    const std::string file = path("large.ico");
    // The previous form leaves its old five-byte file behind, so it is removed before the round
    // that expects no file.
    std::filesystem::remove(file);
    EXPECT_FALSE(form.Save(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::vector<uint8_t> old{1, 2, 3, 4, 5};
    ASSERT_TRUE(writeFile(file, old));
    EXPECT_FALSE(form.Save(file));
    EXPECT_EQ(readFile(file), old);
    // The folder must hold the old file and nothing else, so a temporary file left behind by a
    // refused save fails the test as well.
    EXPECT_EQ(folderEntries(fFolder), std::set<std::string>{"large.ico"});
  }
}

// Calls the codec directly with the size lists of fresh parameters. The result is just the 6-byte
// header, type 1 and count 0, and it counts as a success. Falling back to the image's own size is
// the front end's work, as the next test shows.
TEST_F(IcoCodec, NoSizesWritesADirectoryWithoutImages) {
  std::unique_ptr<TVXBitmap> image = testImage(false);
  TIOParams params(nullptr);
  const Encoded e = encodeIco(*image, std::vector<ICOSize>(params.ICO_Sizes.begin(), params.ICO_Sizes.end()),
                           std::vector<int32_t>(params.ICO_BitCount.begin(), params.ICO_BitCount.end()));
  EXPECT_FALSE(e.Aborting);
  EXPECT_EQ(e.Bytes, (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));
}

TEST_F(IcoCodec, FrontEndSavesOneImageOfItsOwnSizeWhenNoSizeIsListed) {
  TVXBitmap image;
  // The temporary image lives until the end of this statement, which is long enough for AssignEx
  // to read from it.
  image.AssignEx(testImage(false).get(), false);
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
  const std::string file = path("front.ico");
  io->SaveToFileICO(file);
  ASSERT_FALSE(io->Aborting());
  const std::vector<uint8_t> bytes = readFile(file);
  ASSERT_GE(bytes.size(), 22u + 40u);
  EXPECT_EQ(readLE16(bytes, 4), 1);
  EXPECT_EQ(bytes[6], 13);
  EXPECT_EQ(bytes[7], 7);
  // The source is a 24-bit image without alpha, and the stored image header has to state that
  // depth.
  EXPECT_EQ(readLE16(bytes, 22 + 14), 24);

  TVXBitmap loaded;
  std::unique_ptr<TVarnexaIO> reader = TVarnexaIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(reader->LoadFromFileICO(file));
  EXPECT_EQ(reader->Params()->FileType, ioICO);
  EXPECT_TRUE(samePixels(loaded, reference(file, 0)));
}

// ---- hand-made cases -----------------------------------------------------------------------

TEST_F(IcoCodec, ABitmapFileLoadsAsABitmap) {
  const std::string file = path("plain.bmp");
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "bmp3:" + file}));
  const Decoded d = decodeIco(readFile(file));
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(samePixels(*d.Bitmap, reference(file, 0)));
}

TEST_F(IcoCodec, ZeroEntryBytesTakeTheHeaderSizeAndBroken256ImagesAreJudged) {
  // 256 x 256 at 32 bits, the lower 190 rows fully transparent.
  HandMadeIcon f = make32(
      256, 256, [](int32_t x, int32_t y) { return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 9, uint8_t(y < 66 ? 255 : 0)}; },
      [](int32_t, int32_t) { return false; });
  // The cast in make32 already gives 0 for 256; stating it here shows that the case depends on it.
  // The real size then comes only from the header, 256 wide and 512 high for both row sets.
  f.EntryWidth = f.EntryHeight = 0;
  const std::vector<uint8_t> bytes = makeIcon(f);

  const Decoded d = decodeIco(bytes);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Bitmap->Width(), 256);
  EXPECT_EQ(d.Bitmap->Height(), 256);
  EXPECT_EQ(d.Params->ICO_Sizes[0].Width, 256);
  EXPECT_EQ(d.Params->ICO_Sizes[0].Height, 256);
  // With Accept the transparent rows are kept in full: the colour at y = 200 is still the stored
  // one although its alpha is 0.
  EXPECT_TRUE(d.Bitmap->GetPixels(7, 200) == (TRGB{7, 200, 9}));
  EXPECT_EQ(d.alphaAt(7, 200), 0);
  EXPECT_EQ(d.alphaAt(7, 20), 255);

  EXPECT_THROW((void)decodeIco(bytes, {.Check256 = kIcoCheck256Raise}), EVXException);
  const Decoded cropped = decodeIco(bytes, {.Check256 = kIcoCheck256Crop});
  ASSERT_FALSE(cropped.Aborting);
  EXPECT_EQ(cropped.Bitmap->Width(), 256);
  // Alpha is 255 only for y below 66, so cropping drops the 190 empty rows at the bottom and keeps
  // rows 0 to 65 in place.
  EXPECT_EQ(cropped.Bitmap->Height(), 66);
  ASSERT_TRUE(cropped.Alpha != nullptr || cropped.Bitmap->HasAlphaChannel());
  EXPECT_TRUE(cropped.Bitmap->GetPixels(7, 20) == (TRGB{7, 20, 9}));

  // A file whose entry states a width is no broken 256 image.
  std::vector<uint8_t> stated = bytes;
  // Only the entry's width byte changes. The header still says 256, so this shows that the check
  // is triggered by the zero byte and not by the decoded size.
  stated[6] = 255;
  EXPECT_NO_THROW((void)decodeIco(stated, {.Check256 = kIcoCheck256Raise}));
}

TEST_F(IcoCodec, AllZeroAlphaTakesTheAndMask) {
  // The fourth byte, alpha, is 0 for all pixels. Taken literally the image would be invisible, so
  // the reader has to fall back to the mask.
  const auto pixel = [](int32_t x, int32_t y) { return std::array<uint8_t, 4>{uint8_t(10 * x), uint8_t(20 * y), 77, 0}; };
  // Masks only the diagonal, so (0, 0), (1, 1) and (2, 2) are hidden. The pattern has no symmetry
  // from top to bottom, so reading the mask rows upside down would fail.
  const auto masked = [](int32_t x, int32_t y) { return x == y; };
  const Decoded d = decodeIco(makeIcon(make32(5, 3, pixel, masked)));
  ASSERT_FALSE(d.Aborting);
  ASSERT_TRUE(d.Alpha != nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(d.alphaAt(x, y), x == y ? 0 : 255) << x << "," << y;
      EXPECT_TRUE(d.Bitmap->GetPixels(x, y) == (TRGB{uint8_t(10 * x), uint8_t(20 * y), 77}));
    }
}

TEST_F(IcoCodec, FourBitMaskedPixelsShowTheBackground) {
  // 3 x 2, indices 1 2 3 / 4 5 6, the middle column masked.
  HandMadeIcon f;
  f.EntryWidth = 3;
  f.EntryHeight = 2;
  f.HeaderWidth = 3;
  f.HeaderHeight = 4;
  f.BitCount = 4;
  f.Palette.resize(16);
  // Entry i is blue i, green 2i, red 3i, so a wrong index or swapped channels gives a colour no
  // check expects. Entry 6 is blue 6, green 12, red 18.
  for (int i = 0; i < 16; ++i) f.Palette[static_cast<size_t>(i)] = TRGB{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
  // Two pixels per byte, the left one in the high half: 0x45 0x60 holds indices 4 5 6 and an
  // unused half. Two zero bytes pad each row to four.
  f.Colors = {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0};  // bottom row first
  // 0x40 is 0100 0000 in binary, so in both rows only the pixel at x = 1 is masked.
  f.Mask = {0x40, 0, 0, 0, 0x40, 0, 0, 0};
  const std::vector<uint8_t> bytes = makeIcon(f);

  const TRGB background{1, 99, 200};
  const Decoded d = decodeIco(bytes, {.Background = background});
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
  EXPECT_TRUE(d.Bitmap->GetPixels(0, 0) == f.Palette[1]);
  EXPECT_TRUE(d.Bitmap->GetPixels(1, 0) == background);
  EXPECT_TRUE(d.Bitmap->GetPixels(2, 1) == f.Palette[6]);
  EXPECT_EQ(d.alphaAt(1, 1), 0);
  EXPECT_EQ(d.alphaAt(2, 1), 255);

  const Decoded native = decodeIco(bytes, {.Native = true});
  ASSERT_EQ(native.Bitmap->PixelFormat(), vx8p);
  // Native mode leaves the stored index 2 under the mask and does not paint the background over
  // it; only the alpha tells that the pixel is hidden.
  EXPECT_EQ(static_cast<uint8_t*>(native.Bitmap->ScanLine(0))[1], 2);
  EXPECT_EQ(native.alphaAt(1, 0), 0);
}

// An index that names no image of the file is a failed read, with its reason
// kept, for icons and cursors alike; nothing is decoded.
TEST_F(IcoCodec, AnIndexThatNamesNoImageFails) {
  HandMadeIcon f = make32(
      2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 4>{1, 2, 3, 255}; }, [](int32_t, int32_t) { return false; });
  const std::vector<uint8_t> icon = makeIcon(f);
  // The same image serves as a cursor by changing the type alone. The Planes and EntryBitCount
  // fields then count as a hotspot of (1, 0), which plays no part here.
  f.Type = 2;
  const std::vector<uint8_t> cursor = makeIcon(f);
  struct Case {
    const char* Name;
    bool Cursor;
    int32_t Index;
    const char* Reason;
  };
  const Case cases[] = {
      {"icon, index = count", false, 1, "ICO: image index 1 is past the 1 images of the file"},
      {"icon, far past", false, 7, "ICO: image index 7 is past the 1 images of the file"},
      {"icon, negative", false, -1, "ICO: image index -1 names no image of the file"},
      {"cursor, index = count", true, 1, "CUR: image index 1 is past the 1 images of the file"},
      {"cursor, negative", true, -1, "CUR: image index -1 names no image of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new scope for each case keeps the reason of one failed read from being taken for that of
    // the next.
    FailureScope scope;
    const Decoded d = decodeIco(c.Cursor ? cursor : icon, {.Index = c.Index, .Cursor = c.Cursor});
    EXPECT_TRUE(d.Aborting);
    EXPECT_EQ(scope.reason(), c.Reason);
    EXPECT_TRUE(d.Bitmap->IsEmpty());
    EXPECT_EQ(d.Alpha, nullptr);
    // The image the file does have still reads.
    EXPECT_FALSE(decodeIco(c.Cursor ? cursor : icon, {.Cursor = c.Cursor}).Aborting);
  }
}

// Through the front end the load reports the failure and leaves the image
// it had, as any failed load does.
TEST_F(IcoCodec, FrontEndLoadOfAnIndexPastTheFileFails) {
  const Encoded two = encodeIco(*testImage(false), {{13, 7}, {5, 3}}, {24, 24});
  ASSERT_FALSE(two.Aborting);
  std::vector<uint8_t> cursor = two.Bytes;
  // Offset 2 is the low byte of the file type. The entries' planes and depth fields are now read
  // as hotspots, while the image data stays valid, so index 1 still gives the 5 x 3 image.
  cursor[2] = 2;  // the same directory read as a cursor file
  struct Case {
    const char* Name;
    const std::vector<uint8_t>* Bytes;
    // A pointer to the member function to call, so that both front end loaders run through the
    // same steps.
    bool (TVarnexaIO::*Load)(TStream*);
  };
  const Case cases[] = {{"icon", &two.Bytes, &TVarnexaIO::LoadFromStreamICO},
                        {"cursor", &cursor, &TVarnexaIO::LoadFromStreamCUR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXBitmap image;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
    io->Params()->SetImageIndex(1);
    TBytesStream second(*c.Bytes);
    ASSERT_TRUE((io.get()->*c.Load)(&second));
    ASSERT_EQ(image.Width(), 5);
    TVXBitmap before;
    // Taken after a successful load, as the state that the failed load below has to leave
    // untouched.
    before.Assign(&image);

    // The file holds two images, so 2 is the first index past the end.
    io->Params()->SetImageIndex(2);
    TBytesStream past(*c.Bytes);
    EXPECT_FALSE((io.get()->*c.Load)(&past));
    EXPECT_TRUE(io->Aborting());
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) EXPECT_TRUE(image.GetPixels(x, y) == before.GetPixels(x, y)) << x << "," << y;
  }
}

TEST_F(IcoCodec, UnusualBitCountsFailOrRaiseInNativeMode) {
  HandMadeIcon f = make32(
      2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 4>{1, 2, 3, 255}; }, [](int32_t, int32_t) { return false; });
  // Only the stated depth changes; the rows are still 32-bit data, more than 16 bits would need.
  // The failure therefore comes from the depth and not from missing bytes.
  f.BitCount = 16;
  const std::vector<uint8_t> bytes = makeIcon(f);
  EXPECT_TRUE(decodeIco(bytes).Aborting);
  EXPECT_THROW((void)decodeIco(bytes, {.Native = true}), EVXException);
}

TEST_F(IcoCodec, DamagedFilesEndCleanly) {
  const Encoded good = encodeIco(*testImage(true), {{13, 7}, {5, 3}}, {8, 32});
  ASSERT_FALSE(good.Aborting);
  // Every cut of the file: nothing read past its end, and no image before
  // the second image's colour rows have all arrived.
  const size_t secondEnd = readLE16(good.Bytes, 6 + 16 + 12) + 40 + 5 * 3 * 4;
  forEachPrefix(good.Bytes, [secondEnd](const Bytes& Part) {
    const Decoded d = decodeIco(Part, {.Index = 1});
    if (Part.size() < secondEnd) {
      EXPECT_TRUE(d.Aborting || d.Bitmap->IsEmpty());
    }
  });
  // Hostile fields.
  HandMadeIcon huge = make32(
      2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 4>{1, 2, 3, 255}; }, [](int32_t, int32_t) { return false; });
  huge.EntryWidth = 0;
  huge.HeaderWidth = 0x7FFFFFFF;
  // An even height, as both row sets need, that halves to 0x3FFFFFFF. Multiplied by the width and
  // four bytes per pixel this is far beyond 32 bits, so size arithmetic that wraps would be
  // exposed. The zero entry width makes the reader depend on these values.
  huge.HeaderHeight = 0x7FFFFFFE;
  EXPECT_TRUE(decodeIco(makeIcon(huge)).Aborting);
  std::vector<uint8_t> farOffset = makeIcon(make32(
      2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 4>{1, 2, 3, 255}; }, [](int32_t, int32_t) { return false; }));
  // Bytes 18 to 21 are the entry's data offset, which becomes 0xFFFFFFFF, far past the end of the
  // file.
  for (size_t i = 18; i < 22; ++i) farOffset[i] = 0xFF;
  EXPECT_TRUE(decodeIco(farOffset).Aborting);
  std::vector<uint8_t> manyEntries = farOffset;
  // The count becomes 65535, so index 60000 is below it and passes a check against the count
  // alone. The entry itself would lie far beyond the end of the file.
  manyEntries[4] = manyEntries[5] = 0xFF;
  EXPECT_TRUE(decodeIco(manyEntries, {.Index = 60000}).Aborting);
}

// ---- cursors ----------------------------------------------------------------------------------

TEST_F(IcoCodec, CursorReadsItsHotspotAndScreenPixels) {
  // 8 x 2 at one bit, hotspot (3, 1): row 0 alternates black and white,
  // row 1 is masked (transparent where black, inverting where white).
  HandMadeIcon f;
  f.Type = 2;
  f.EntryWidth = 8;
  f.EntryHeight = 2;
  // In a cursor entry these two fields hold the hotspot, so this is x = 3 and the next line is y =
  // 1.
  f.Planes = 3;
  f.EntryBitCount = 1;
  f.HeaderWidth = 8;
  f.HeaderHeight = 4;
  f.BitCount = 1;
  f.Palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  // 0x0F makes the bottom row black in columns 0 to 3 and white in 4 to 7. 0x55 is 0101 0101, so
  // the top row starts with black and alternates.
  f.Colors = {0x0F, 0, 0, 0, 0x55, 0, 0, 0};  // bottom row first
  // The bottom row is masked completely and the top row not at all, so each row tests one kind of
  // pixel.
  f.Mask = {0xFF, 0, 0, 0, 0x00, 0, 0, 0};
  const std::vector<uint8_t> bytes = makeIcon(f);
  TBytesStream stream(bytes);
  EXPECT_TRUE(VXIsCURStream(&stream));
  EXPECT_FALSE(VXIsICOStream(&stream));

  const Decoded d = decodeIco(bytes, {.Cursor = true});
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->CUR_XHotSpot, 3);
  EXPECT_EQ(d.Params->CUR_YHotSpot, 1);
  // The cursor stays at one bit although Native was not asked for, unlike the palette icons above.
  ASSERT_EQ(d.Bitmap->PixelFormat(), vx1g);
  EXPECT_EQ(d.Bitmap->GetPixels(0, 0).r, 0);
  EXPECT_EQ(d.Bitmap->GetPixels(1, 0).r, 255);
  EXPECT_EQ(d.alphaAt(1, 0), 255);
  // Against white: the screen (white) where black, its inverse where white.
  EXPECT_EQ(d.Bitmap->GetPixels(0, 1).r, 255);
  // Column 5 of the bottom row is a stored white under the mask, which inverts the white screen to
  // black. Column 0 is a stored black and leaves the screen white.
  EXPECT_EQ(d.Bitmap->GetPixels(5, 1).r, 0);
  EXPECT_EQ(d.alphaAt(5, 1), 0);
  // Against another background the stored bits stay.
  const Decoded grey = decodeIco(bytes, {.Cursor = true, .Background = TRGB{128, 128, 128}});
  EXPECT_EQ(grey.Bitmap->GetPixels(0, 1).r, 0);
  // A (white, black) palette with the opposite bits shows the same.
  f.Palette = {TRGB{255, 255, 255}, TRGB{0, 0, 0}};
  // Flips only the first byte of each row, the one with the eight pixels, and leaves the padding
  // at 0. The cast is needed because ~ widens the byte to int.
  for (size_t i : {0u, 4u}) f.Colors[i] = static_cast<uint8_t>(~f.Colors[i]);
  const Decoded swapped = decodeIco(makeIcon(f), {.Cursor = true});
  EXPECT_TRUE(samePixels(*swapped.Bitmap, *d.Bitmap));
}

// ---- icon handles ----------------------------------------------------------------------------

class IconHandle : public IcoCodec {
protected:
  // A 4 x 3 icon: colour (x * 60, y * 100, 7), the left column masked; with
  // AlphaBits a 32-bit colour bitmap whose alpha is 40 * (x + 1).
  HICON makeIcon(bool AlphaBits) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    // A negative height asks for rows from the top down, so row y of the image is row y in memory.
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biBitCount = AlphaBits ? 32 : 24;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
    EXPECT_NE(color, nullptr);
    // Four pixels take 16 or 12 bytes, and both are multiples of four, so the rows have no padding
    // to account for.
    const size_t stride = AlphaBits ? 16 : 12;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        uint8_t* p = static_cast<uint8_t*>(bits) + y * stride + x * (AlphaBits ? 4 : 3);
        p[0] = 7;
        p[1] = static_cast<uint8_t>(y * 100);
        p[2] = static_cast<uint8_t>(x * 60);
        // Gives 40, 80, 120 and 160 from left to right. None of them is 0 or 255, so alpha taken
        // from the mask cannot be mistaken for these values.
        if (AlphaBits) p[3] = static_cast<uint8_t>(40 * (x + 1));
      }
    const uint8_t maskRows[6] = {0x80, 0, 0x80, 0, 0x80, 0};  // rows padded to 2 bytes
    HBITMAP mask = CreateBitmap(4, 3, 1, 1, maskRows);
    ICONINFO icon;
    icon.hbmColor = color;
    icon.hbmMask = mask;
    HICON handle = CreateIconIndirect(&icon);
    // CreateIconIndirect makes its own copies of both bitmaps, so the originals are released here
    // and the handle stays usable.
    DeleteObject(color);
    DeleteObject(mask);
    return handle;
  }
};

TEST_F(IconHandle, BecomesABitmapWithAlphaDirectlyAndThroughAssignEx) {
  for (const bool alphaBits : {false, true}) {
    SCOPED_TRACE(alphaBits);
    HICON handle = makeIcon(alphaBits);
    ASSERT_NE(handle, nullptr);
    TIcon icon;
    icon.SetHandle(handle);
    EXPECT_EQ(icon.Width(), 4);
    EXPECT_EQ(icon.Height(), 3);

    TVXBitmap direct;
    // The same icon is converted twice, by the codec function itself and through AssignEx, and
    // both results must match the same expectations.
    VXIconToBitmap(icon.Handle(), direct, kIcoCheck256Accept);
    TVXBitmap assigned;
    assigned.AssignEx(&icon, false);
    for (TVXBitmap* image : {&direct, &assigned}) {
      ASSERT_EQ(image->Width(), 4);
      ASSERT_EQ(image->Height(), 3);
      ASSERT_TRUE(image->HasAlphaChannel());
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
          EXPECT_TRUE(image->GetPixels(x, y) == (TRGB{7, uint8_t(y * 100), uint8_t(x * 60)})) << x << "," << y;
          // When the colour bitmap has alpha of its own, the mask is ignored: column 0 is masked
          // and still expects 40. Without alpha bits the mask decides, 0 for column 0 and 255
          // elsewhere.
          const int32_t alpha = alphaBits ? 40 * (x + 1) : x == 0 ? 0 : 255;
          EXPECT_EQ(static_cast<uint8_t*>(image->AlphaChannel()->ScanLine(y))[x], alpha) << x << "," << y;
        }
    }
  }
}

TEST_F(IconHandle, AssignExWithoutTheIconReaderRaises) {
  TIcon icon;
  icon.SetHandle(makeIcon(false));
  // AssignEx reaches the icon conversion through the registered codec, so without the registration
  // it has to raise and not leave an empty bitmap unnoticed.
  varnexa::detail::unregisterCodec(ioICO);
  TVXBitmap image;
  EXPECT_THROW(image.AssignEx(&icon, false), EVXException);
  // An invalid handle leaves the bitmap alone.
  ASSERT_TRUE(image.Allocate(2, 2, vx24RGB));
  // The codec function returns without raising for a null handle, and the 2 x 2 bitmap allocated
  // before has to keep its size.
  VXIconToBitmap(nullptr, image, kIcoCheck256Accept);
  EXPECT_EQ(image.Width(), 2);
}

// ---- file icons from the desktop's icon theme ------------------------------------------

TEST(FileIcon, ComesFromTheIconThemeAsA32PixelIconWithAlpha) {
  TempFolder scratch("vxfileicon");
  // The only size provided for this type is 48 x 48 in the user's theme folder, so the 32-pixel
  // result expected below has to come from scaling.
  const std::string icons = scratch.path("data/icons/hicolor/48x48/mimetypes");
  std::filesystem::create_directories(icons);
  ASSERT_TRUE(runImageMagick({"-size", "48x48", "xc:rgba(200,30,10,0.5)", "PNG32:" + icons + "/image-png.png"}));
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, since the pointer from getenv may no longer be valid once the
  // environment changes.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_DATA_HOME", scratch.path("data").c_str(), 1);
  // Puts the variable back in its destructor, so a failed ASSERT, which leaves the test early,
  // does not pass the temporary folder on to later tests. An unset variable is unset again and not
  // set to an empty text.
  struct Restore {
    bool had;
    std::string value;
    ~Restore() {
      if (had) {
        ::setenv("XDG_DATA_HOME", value.c_str(), 1);
      } else {
        ::unsetenv("XDG_DATA_HOME");
      }
    }
  } restore{old != nullptr, saved};

  // The photo is blue while the theme's icon is mostly red, so the colours below show that the
  // icon comes from the theme and not from the file's own content.
  const std::string file = scratch.path("photo.png");
  ASSERT_TRUE(runImageMagick({"-size", "4x4", "xc:blue", file}));
  TVXBitmap bitmap;
  ASSERT_TRUE(VXFileIconToBitmap(file, bitmap));
  ASSERT_EQ(bitmap.GetWidth(), 32);
  ASSERT_EQ(bitmap.GetHeight(), 32);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  // Two corners and the middle, so an icon placed with an empty border instead of filling the 32 x
  // 32 area fails.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{31, 31}}) {
    const TRGB p = bitmap.GetPixels(x, y);
    EXPECT_NEAR(p.r, 200, 2) << x << "," << y;
    EXPECT_NEAR(p.g, 30, 2);
    EXPECT_NEAR(p.b, 10, 2);
    // An opacity of 0.5 is about 128 of 255; the tolerance of 2 allows for rounding in the PNG and
    // in scaling.
    EXPECT_NEAR(bitmap.GetAlpha(x, y), 128, 2);
  }
  HICON icon = VXGetFileIcon(file);
  ASSERT_NE(icon, nullptr);
  // The handle belongs to the caller, who has to destroy it.
  EXPECT_TRUE(DestroyIcon(icon));

  // Every image-list size.
  const std::pair<int32_t, int32_t> sizes[] = {{SHIL_LARGE, 32}, {SHIL_SMALL, 16}, {SHIL_EXTRALARGE, 48},
                                               {SHIL_SYSSMALL, 16}, {SHIL_JUMBO, 256}};
  for (const auto& [list, side] : sizes) {
    TVXBitmap sized;
    EXPECT_TRUE(VXGetShellFileIcon(file, sized, list)) << list;
    EXPECT_EQ(sized.GetWidth(), side) << list;
    EXPECT_NEAR(sized.GetAlpha(side / 2, side / 2), 128, 2) << list;
  }
  TVXBitmap none;
  // 5 is none of the image lists above, so the call has to report failure.
  EXPECT_FALSE(VXGetShellFileIcon(file, none, 5));

  // Stock icons and the computer's icon by their theme names, in the user's
  // own copies of the themes, which come before the system's.
  for (const char* theme : {"Adwaita", "hicolor"}) {
    const std::string places = scratch.path("data/icons/" + std::string(theme) + "/256x256/places");
    const std::string devices = scratch.path("data/icons/" + std::string(theme) + "/256x256/devices");
    std::filesystem::create_directories(places);
    std::filesystem::create_directories(devices);
    // Only 64 x 64 although the folder is named 256x256, so the width of 256 checked below shows
    // that the stock icon is scaled to the full size.
    ASSERT_TRUE(runImageMagick({"-size", "64x64", "xc:rgb(0,200,0)", "PNG32:" + places + "/user-trash-full.png"}));
    ASSERT_TRUE(runImageMagick({"-size", "64x64", "xc:rgb(0,0,200)", "PNG32:" + devices + "/computer.png"}));
  }
  TVXBitmap stock;
  ASSERT_TRUE(VXGetShellStockIcon(SIID_RECYCLERFULL, stock));
  EXPECT_EQ(stock.GetWidth(), 256);
  EXPECT_TRUE(stock.GetPixels(100, 100) == (TRGB{0, 200, 0}));
  // A number that names no stock icon has to give false.
  EXPECT_FALSE(VXGetShellStockIcon(12345, stock));
  TVXBitmap computer;
  std::string name;
  ASSERT_TRUE(VXGetThisPCInfo(&computer, name));
  EXPECT_FALSE(name.empty());
  // TRGB lists blue first, so this is the rgb(0,0,200) drawn for computer.png.
  EXPECT_TRUE(computer.GetPixels(10, 10) == (TRGB{200, 0, 0}));
  // The bitmap is optional: with a null pointer the call still succeeds for a caller who wants
  // only the name.
  EXPECT_TRUE(VXGetThisPCInfo(nullptr, name));
}

}  // namespace
}  // namespace varnexa::testing
