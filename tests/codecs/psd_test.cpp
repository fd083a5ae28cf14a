// The Photoshop codec: documents written by ImageMagick decode to its
// composite, ours decode in ImageMagick to what we wrote, the content test,
// the resolution resource, ZIP-coded layer channels, transparency as
// readers take it, the large document format by file name, and truncated or
// hostile files.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/psd/psd_codec.h"
#include "foundation/failure.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/varnexa_io.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// Decodes a whole document into a Decoded. The progress object is bound to d.Aborting, so a failed
// read shows up as that flag and callers must check it before trusting the pixels. The mask comes
// back through a raw pointer that d.Alpha then owns.
Decoded readPsd(const Bytes& File, bool Preview = false) {
  Decoded d;
  TBytesStream stream(File);
  NullProgress progress(d.Aborting);
  TVXMask* alpha = nullptr;
  VXReadPSDStream(stream, d.Bitmap.get(), *d.Params, progress, Preview, &alpha);
  d.Alpha.reset(alpha);
  return d;
}

// Encodes to memory and copies the bytes out, because the stream and its buffer end with this
// function. Leaving Alpha null writes a document without transparency. An aborted write is
// recorded as a test failure, but whatever bytes exist are still returned.
Bytes writePsd(TVXBitmap& Bitmap, TIOParams& Params, TVXMask* Alpha = nullptr) {
  TMemoryStream stream;
  bool aborting = false;
  NullProgress progress(aborting);
  VXWritePSDStream(stream, Params, progress, Bitmap, Alpha);
  EXPECT_FALSE(aborting);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return Bytes(p, p + stream.Size());
}

// Fills a bitmap from the coordinates alone, so a mismatch can be traced back to a pixel. In vx8g
// and in the green of vx24RGB the first ten columns are constant and the rest vary, which gives a
// run-length coder both repeats and literals within a row.
std::unique_ptr<TVXBitmap> psdPattern(TVXPixelFormat Format, int32_t Width = 29, int32_t Height = 13) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    // The 1-bit case below ORs single bits into the row, so the row must start at zero. A width of
    // 29 rounds up to (29 + 7) / 8 = 4 bytes.
    if (Format == vx1g) std::memset(row, 0, (static_cast<size_t>(Width) + 7) / 8);
    for (int32_t x = 0; x < Width; ++x) {
      switch (Format) {
        case vx1g:
          // The leftmost pixel is the top bit of its byte: x = 10 sets bit 0x20 of row[1].
          if ((x + y) % 3 == 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case vx8g: row[x] = static_cast<uint8_t>(x < 10 ? 77 : x * 8 + y); break;
        // The cast wraps near the lower right corner: x = 28, y = 12 gives 64400 + 3084 = 67484,
        // stored as 1948. The multiplier 257 changes both bytes of the sample from row to row, so
        // swapped bytes would show.
        case vx16g: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(x * 2300 + y * 257); break;
        default:
          row[3 * x] = static_cast<uint8_t>(x * 8);
          row[3 * x + 1] = static_cast<uint8_t>(x < 10 ? 200 : y * 19);
          row[3 * x + 2] = static_cast<uint8_t>(255 - x * 3);
      }
    }
  }
  return b;
}

using PsdTest = CodecTest;

// Each case has ImageMagick write a document, decodes it here, and compares the result with
// ImageMagick's own reading of the same file. The tolerance is zero for 8-bit RGB and grey, and
// one or two levels where 16-bit samples or CMYK have to be converted.
TEST_F(PsdTest, ImageMagickDocumentsDecodeToItsComposite) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    TVXPixelFormat format;
    int32_t tolerance;
  };
  const std::string plasma = "plasma:fractal";
  const std::vector<Case> cases{
      {"rgb8", {"-size", "37x23", "-seed", "3", plasma, "-depth", "8"}, vx24RGB, 0},
      {"rgb8-raw", {"-size", "37x23", "-seed", "3", plasma, "-depth", "8", "-compress", "none"}, vx24RGB, 0},
      {"rgb16", {"-size", "37x23", "-seed", "3", plasma, "-depth", "16"}, vx24RGB, 1},
      {"grey8", {"-size", "37x23", "gradient:black-white", "-type", "grayscale", "-depth", "8"}, vx8g, 0},
      {"grey16", {"-size", "37x23", "gradient:black-white", "-type", "grayscale", "-depth", "16"}, vx16g, 1},
      {"cmyk", {"-size", "37x23", "-seed", "3", plasma, "-depth", "8", "-colorspace", "cmyk"}, vx24RGB, 2},
      {"layers",
       {"-size", "37x23", "-seed", "5", plasma, "-depth", "8", "(", "-size", "10x8", "xc:red", ")", "(", "-size",
        "6x6", "xc:blue", ")"},
       vx24RGB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(std::string(c.name) + ".psd");
    std::vector<std::string> args = c.args;
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    const Decoded d = readPsd(readFile(file));
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->GetPixelFormat(), c.format);
    // CMYK is compared in sRGB, as ImageMagick converts it.
    const std::string ppm = path("ref.ppm");
    // Index 0 is the merged image; any layers follow from index 1. Without the index the layered
    // case would hand over several images instead of the composite.
    ASSERT_TRUE(runImageMagick({file + "[0]", "-colorspace", "sRGB", "-depth", "8", ppm}));
    // Greys are decoded straight from the document, since the PPM is written at 8 bits and would
    // cut grey16 down before the comparison.
    const ReferenceImage ref = c.format == vx24RGB ? readPnm(readFile(ppm)) : decodeWithImageMagick(file);
    EXPECT_TRUE(samePixels(*d.Bitmap, ref, c.tolerance));
  }
}

// Covers each pixel format in both file versions, checked by two readers: ImageMagick guards
// against an error that our writer and reader share, and the read-back checks that nothing is
// lost.
TEST_F(PsdTest, WrittenDocumentsDecodeInImageMagickAndReadBack) {
  for (const TVXPixelFormat format : {vx1g, vx8g, vx16g, vx24RGB}) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (large ? ", PSB" : ", PSD"));
      const auto image = psdPattern(format);
      TIOParams params(nullptr);
      params.PSD_LargeDocumentFormat = large;
      const Bytes file = writePsd(*image, params);
      const std::string name = path(large ? "ours.psb" : "ours.psd");
      ASSERT_TRUE(writeFile(name, file));
      // ImageMagick may differ by one level on 16-bit grey; our own read-back further down gets no
      // such allowance.
      EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(name), format == vx16g ? 1 : 0));
      const Decoded back = readPsd(file);
      ASSERT_FALSE(back.Aborting);
      // The reader has to set this flag from the file itself, because readPsd starts from fresh
      // parameters.
      EXPECT_EQ(back.Params->PSD_LargeDocumentFormat, large);
      // A 1-bit row of 29 pixels fills 4 bytes and leaves 3 bits unused. Those bits carry no
      // image, so they are left out of the comparison.
      EXPECT_TRUE(sameStoredPixels(*back.Bitmap, *image, PaddingBits::Ignored));
    }
  }
}

// Sends an alpha mask, a resolution and a caption through one write and read. The two resolutions
// differ so that swapping the axes would be noticed.
TEST_F(PsdTest, AlphaResolutionAndIptcTravel) {
  const auto image = psdPattern(vx24RGB, 5, 4);
  TVXMask alpha;
  alpha.AllocateBits(5, 4, 8);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) alpha.GetScanLine(y)[x] = static_cast<uint8_t>(x * 60);
  TIOParams params(nullptr);
  params.SetDpiX(300);
  params.SetDpiY(150);
  // Record 2, dataset 120 is the caption field of the IPTC standard.
  params.IPTC_Info()->AddStringItem(2, 120, "A caption");
  const Bytes file = writePsd(*image, params, &alpha);
  // The resolution resource holds 300 dpi as the 16.16 value 19660800.
  const uint8_t fixed300[] = {0x01, 0x2C, 0x00, 0x00};
  // The four bytes are looked for anywhere in the file, so the check does not depend on the order
  // in which resources are written.
  EXPECT_NE(std::search(file.begin(), file.end(), fixed300, fixed300 + 4), file.end());
  const Decoded d = readPsd(file);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->DpiX(), 300);
  EXPECT_EQ(d.Params->DpiY(), 150);
  // The caption, after the record version dataset (2:0) the standard form
  // begins with.
  const TVXIPTCInfoList& iptc = *d.Params->IPTC_Info();
  ASSERT_GE(iptc.Count(), 1);
  // The last item is taken, not the first, so a dataset in front of the caption does not disturb
  // the check.
  EXPECT_EQ(iptc.GetStrings(iptc.Count() - 1), "A caption");
  ASSERT_NE(d.Alpha, nullptr);
  // The last column holds 4 * 60 = 240, and this is also the last row, so a mask that was shifted
  // or cut short would fail here.
  EXPECT_EQ(d.Alpha->GetScanLine(3)[4], 240);
  EXPECT_EQ(d.Alpha->GetScanLine(0)[0], 0);
}

// EXIF and XMP resources we write are what exiftool finds in the document,
// and read back; a JPEG thumbnail resource becomes the EXIF thumbnail.
TEST_F(PsdTest, ExifXmpAndThumbnailResources) {
  const auto image = psdPattern(vx24RGB, 6, 5);
  TIOParams params(nullptr);
  params.EXIF_HasEXIFData = true;
  params.EXIF_Artist = "Ada Lane";
  params.EXIF_Make = "Lanecam";
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>image/x-test</dc:format>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  params.SetXMP_Info(xmp);
  Bytes file = writePsd(*image, params);
  const std::string name = path("meta.psd");
  ASSERT_TRUE(writeFile(name, file));
  std::string output;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-Artist", "-Make", "-XMP-dc:Format", name}, &output)) << output;
  EXPECT_NE(output.find("Ada Lane"), std::string::npos) << output;
  EXPECT_NE(output.find("Lanecam"), std::string::npos) << output;
  EXPECT_NE(output.find("image/x-test"), std::string::npos) << output;
  {
    const Decoded d = readPsd(file);
    ASSERT_FALSE(d.Aborting);
    EXPECT_TRUE(d.Params->EXIF_HasEXIFData);
    EXPECT_EQ(d.Params->EXIF_Artist, "Ada Lane");
    // The packet must come back byte for byte, not merely as equivalent XML.
    EXPECT_EQ(d.Params->XMP_Info(), xmp);
  }

  // A thumbnail resource spliced in front of the others: its 28-byte
  // header (JPEG format, 16 x 12, 24 bits, one plane) and the JPEG data.
  ASSERT_TRUE(runImageMagick({"-size", "16x12", "gradient:red-blue", path("thumb.jpg")}));
  const Bytes jpeg = readFile(path("thumb.jpg"));
  // A resource block starts with the signature, the id 0x040C for a thumbnail, and an empty Pascal
  // name, which takes two zero bytes: the length and its padding.
  Bytes resource{'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0};
  const auto be32 = [](Bytes& B, uint32_t V) {
    for (int i = 3; i >= 0; --i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
  };
  // The length counts the 28-byte thumbnail header and the JPEG, but not the padding byte that may
  // be added below.
  be32(resource, static_cast<uint32_t>(28 + jpeg.size()));
  // Format 1 means JPEG. A row of 16 pixels at 3 bytes is 48 bytes, so the unpacked size is 48 *
  // 12 = 576, followed by the packed size. These six fields make 24 bytes, and the two 16-bit
  // values below complete the 28.
  for (const uint32_t v : {1u, 16u, 12u, 48u, 48u * 12u, static_cast<uint32_t>(jpeg.size())}) be32(resource, v);
  resource.insert(resource.end(), {0, 24, 0, 1});
  resource.insert(resource.end(), jpeg.begin(), jpeg.end());
  // Resource blocks start at even offsets. The part before the JPEG is 12 + 28 = 40 bytes, so a
  // pad byte is needed just when the JPEG's size is odd.
  if (resource.size() % 2 != 0) resource.push_back(0);
  // The resource section's length follows the header and the empty colour
  // mode data.
  const size_t at = 26 + 4;
  uint32_t length = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  // The section grows by the padded size of the block. With the old length, the reader would take
  // the displaced end of the resources for the section that follows.
  length += static_cast<uint32_t>(resource.size());
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
  file.insert(file.begin() + at + 4, resource.begin(), resource.end());
  const Decoded d = readPsd(file);
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(sameStoredPixels(*d.Bitmap, *image));
  ASSERT_NE(d.Params->EXIF_Bitmap(), nullptr);
  EXPECT_EQ(d.Params->EXIF_Bitmap()->GetWidth(), 16);
  EXPECT_EQ(d.Params->EXIF_Bitmap()->GetHeight(), 12);
}

// The layers of a document ImageMagick wrote: their count, positions,
// names, pixels and transparency; a record's blend key, opacity byte and
// flags become the layer's operation, opacity and visibility.
TEST_F(PsdTest, ImageMagickLayersLoad) {
  const std::string file = path("layers.psd");
  // The two layers differ in size, offset and opacity, so mixing up their records or their channel
  // data cannot go unnoticed.
  ASSERT_TRUE(runImageMagick({"-size", "40x30", "xc:rgb(10,200,30)", "(", "-size", "10x8", "xc:red", "-set", "label",
                              "Red", "-repage", "+5+6", ")", "(", "-size", "12x7", "xc:rgba(0,0,255,0.5)", "-set",
                              "label", "Blue", "-repage", "+20+15", ")", "-depth", "8", file}));
  Bytes bytes = readFile(file);
  // Reads the document together with its layers, which end up in the caller's list. The merged
  // image's mask is not asked for, hence the null pointer.
  const auto load = [](const Bytes& File, std::vector<std::unique_ptr<TVXLayer>>& Layers) {
    Decoded d;
    TBytesStream stream(File);
    NullProgress progress(d.Aborting);
    VXReadPSDStream(stream, d.Bitmap.get(), *d.Params, progress, false, nullptr, true, &Layers);
    return d;
  };
  {
    std::vector<std::unique_ptr<TVXLayer>> layers;
    const Decoded d = load(bytes, layers);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->GetWidth(), 40);
    ASSERT_EQ(layers.size(), 2u);
    struct Expect {
      const char* name;
      int32_t x, y, w, h;
      TRGB colour;
      int32_t alpha;
    };
    // TRGB lists blue first, so {0, 0, 255} is red. Half opacity is 0.5 * 255 = 127.5, expected as
    // 128 with one level allowed either way.
    const Expect expected[] = {{"Red", 5, 6, 10, 8, TRGB{0, 0, 255}, 255}, {"Blue", 20, 15, 12, 7, TRGB{255, 0, 0}, 128}};
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(expected[i].name);
      TVXLayer& layer = *layers[i];
      EXPECT_EQ(layer.Name(), expected[i].name);
      EXPECT_EQ(layer.PosX(), expected[i].x);
      EXPECT_EQ(layer.PosY(), expected[i].y);
      EXPECT_TRUE(layer.Visible());
      EXPECT_DOUBLE_EQ(layer.Opacity(), 1.0);
      EXPECT_EQ(layer.Operation(), vxlNormal);
      TVXBitmap& b = *layer.GetBitmap();
      ASSERT_EQ(b.GetWidth(), expected[i].w);
      ASSERT_EQ(b.GetHeight(), expected[i].h);
      // Column 4 of row 3 lies inside both layers, the smaller of which is 7 rows high.
      EXPECT_EQ(static_cast<const TRGB*>(b.ScanLine(3))[4], expected[i].colour);
      // A layer may load without an alpha channel when it is opaque; that counts as 255.
      const int32_t alpha = b.HasAlphaChannel() ? static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(3))[4] : 255;
      EXPECT_NEAR(alpha, expected[i].alpha, 1);
    }
  }
  // The second record: "sLit", opacity byte 51, flags 2 (hidden).
  const char record[] = "8BIM";
  // The signature also starts image resource blocks, so this first hit lies before the layer
  // records. The searches after it count hits, which holds as long as no other block with this
  // signature comes between them.
  auto at = std::search(bytes.begin(), bytes.end(), record, record + 4);
  at = std::search(at + 4, bytes.end(), record, record + 4);  // the first layer's key
  at = std::search(at + 4, bytes.end(), record, record + 4);  // the second layer's key
  ASSERT_NE(at, bytes.end());
  // Offsets are counted from the signature: the key is at 4, the opacity at 8, the clipping byte
  // at 9 and the flags at 10. Just the four key characters are copied, without the terminator,
  // which would otherwise overwrite the opacity.
  std::memcpy(&*(at + 4), "sLit", 4);
  at[8] = 51;
  at[10] = 2;
  {
    std::vector<std::unique_ptr<TVXLayer>> layers;
    const Decoded d = load(bytes, layers);
    ASSERT_FALSE(d.Aborting);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1]->Operation(), vxlXFader);
    // An opacity byte of 51 is 51 / 255 = 0.2.
    EXPECT_NEAR(layers[1]->Opacity(), 0.2, 1e-9);
    EXPECT_FALSE(layers[1]->Visible());
    EXPECT_TRUE(layers[0]->Visible());
  }
  // Cut anywhere, the layers fail cleanly.
  forEachPrefix(bytes, [&](const Bytes& Prefix) {
    // Each prefix gets its own empty list. The result is dropped because nothing is asserted about
    // it: the check is that loading returns, wherever the cut falls.
    std::vector<std::unique_ptr<TVXLayer>> layers;
    (void)load(Prefix, layers);
  });
}

// Layers we write: ImageMagick finds them with their names, places and
// pixels, and they read back with their operation, opacity and visibility
// (an operation without a key is written as the normal one).
TEST_F(PsdTest, WrittenLayersReachImageMagickAndReadBack) {
  // The merged image is a pattern unrelated to the layers, so reading it back unchanged shows that
  // the writer stores the image it was given and does not compose one from the layers.
  const auto merged = psdPattern(vx24RGB, 30, 20);
  TVXImageLayer first(nullptr, 8, 6);
  first.GetBitmap()->Fill(TRGBA{0, 0, 255, 255});  // red
  first.SetPosX(3);
  first.SetPosY(4);
  first.SetName("First");
  first.SetOperation(vxlXFader);
  TVXImageLayer second(nullptr, 5, 7);
  second.GetBitmap()->Fill(TRGBA{255, 0, 0, 255});  // blue
  TVXBitmap& alpha = *second.GetBitmap()->AlphaChannel();
  alpha.Fill(100.0);
  alpha.SyncFull();
  second.SetPosX(20);
  second.SetPosY(10);
  second.SetName("Second");
  second.SetOpacity(0.2);
  second.SetVisible(false);
  second.SetOperation(vxlAdd);
  TIOParams params(nullptr);
  TMemoryStream stream;
  bool aborting = false;
  NullProgress progress(aborting);
  // The layers are passed as plain pointers to locals of this test, which must outlive the call.
  VXWritePSDStream(stream, params, progress, *merged, nullptr, {&first, &second});
  ASSERT_FALSE(aborting);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  const Bytes file(p, p + stream.Size());
  const std::string name = path("written-layers.psd");
  ASSERT_TRUE(writeFile(name, file));

  std::string output;
  // The bar ends each image's entry, so the searches below match whole values: an offset of +40
  // would not pass for +4.
  ASSERT_TRUE(runProgram({"identify", "-format", "%l %w %h %X %Y|", name}, &output)) << output;
  EXPECT_NE(output.find("First 8 6 +3 +4|"), std::string::npos) << output;
  EXPECT_NE(output.find("Second 5 7 +20 +10|"), std::string::npos) << output;
  std::string pixel;
  // Index 1 is the first layer, as index 0 is the merged image.
  ASSERT_TRUE(runProgram({"convert", name + "[1]", "-format", "%[fx:int(255*r)],%[fx:int(255*b)]", "info:"}, &pixel));
  EXPECT_EQ(pixel, "255,0");

  std::vector<std::unique_ptr<TVXLayer>> layers;
  Decoded d;
  TBytesStream in(file);
  NullProgress readProgress(d.Aborting);
  VXReadPSDStream(in, d.Bitmap.get(), *d.Params, readProgress, false, nullptr, true, &layers);
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(sameStoredPixels(*d.Bitmap, *merged));
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->Operation(), vxlXFader);
  EXPECT_EQ(layers[0]->PosX(), 3);
  // Row 5, column 7 is the last pixel of the 8 x 6 layer, so all of its rows must have been
  // decoded to reach it.
  EXPECT_EQ(static_cast<const TRGB*>(layers[0]->GetBitmap()->ScanLine(5))[7], (TRGB{0, 0, 255}));
  EXPECT_EQ(layers[1]->Name(), "Second");
  EXPECT_EQ(layers[1]->Operation(), vxlNormal);
  // Opacity is stored in one byte, so half a step of 1 / 255 is the largest rounding error to
  // expect.
  EXPECT_NEAR(layers[1]->Opacity(), 0.2, 0.5 / 255);
  EXPECT_FALSE(layers[1]->Visible());
  ASSERT_TRUE(layers[1]->GetBitmap()->HasAlphaChannel());
  // The alpha must still be 100: the layer's opacity of 0.2 is stored beside the samples and not
  // multiplied into them.
  EXPECT_EQ(static_cast<const uint8_t*>(layers[1]->GetBitmap()->AlphaChannel()->ScanLine(6))[4], 100);
}

// Changes one header byte at a time in a valid file, pairing the last accepted value of a field
// with the first refused one, such as 24 and 25 channels.
TEST_F(PsdTest, ContentTest) {
  const auto image = psdPattern(vx8g, 3, 2);
  TIOParams params(nullptr);
  const Bytes good = writePsd(*image, params);
  struct Change {
    // The offsets point at the low bytes of 16-bit big-endian fields. The high byte is zero in the
    // valid file, so the value written is the value of the field.
    size_t at;
    uint8_t value;
    bool recognised;
  };
  // Version (5), channels (13), depth (23), mode (25).
  for (const Change& c : {Change{5, 2, true}, Change{5, 3, false}, Change{13, 24, true}, Change{13, 25, false},
                          Change{23, 32, true}, Change{23, 24, false}, Change{25, 9, true}, Change{25, 10, false}}) {
    Bytes b = good;
    b[c.at] = c.value;
    TBytesStream stream(b);
    stream.SetPosition(0);
    EXPECT_EQ(VXIsPSDStream(&stream), c.recognised) << c.at << " = " << int{c.value};
    // The probe must leave the stream where it was, so that whatever reads it next starts at the
    // same byte.
    EXPECT_EQ(stream.Position(), 0);
  }
}

TEST_F(PsdTest, TruncatedAndHostileDocumentsFail) {
  const auto image = psdPattern(vx24RGB, 6, 5);
  TIOParams params(nullptr);
  const Bytes good = writePsd(*image, params);
  // The callback reports success as true, so a prefix that decodes without aborting counts against
  // the reader.
  EXPECT_TRUE(everyTruncationFails(good, [](const Bytes& Prefix) { return !readPsd(Prefix).Aborting; }));

  Bytes huge = good;
  // 30000 x 30000 pixels claimed by a file of a few hundred bytes.
  for (const size_t at : {14u, 18u}) {
    huge[at] = 0;
    huge[at + 1] = 0;
    // 0x7530 is 30000. Offset 14 holds the height and 18 the width, and together they claim 30000
    // * 30000 * 3 = 2.7 billion bytes of samples.
    huge[at + 2] = 0x75;
    huge[at + 3] = 0x30;
  }
  EXPECT_TRUE(readPsd(huge).Aborting);
  Bytes badRows = good;
  badRows[badRows.size() - 40] = 0x7F;  // inside the PackBits rows
  const Decoded d = readPsd(badRows);
  // Both outcomes are accepted, because the changed byte may be a count or a sample. As a count,
  // 0x7F announces 128 literal bytes for a row of 6; as a sample, it just changes a colour.
  EXPECT_TRUE(d.Aborting || d.Bitmap->GetWidth() == 6);
}

// ---- ZIP-coded layers, transparency, the large document format ---------------------------------

void putPsdBE(Bytes& B, uint64_t V, int Count) {
  // Writes the low Count bytes of V, highest first, and drops any bits above them. 0xC8C8
  // therefore becomes one byte C8 or two, which lets the merged image below use one constant for
  // both depths.
  for (int i = Count - 1; i >= 0; --i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// A document of 12 x 9 pixels (raw merged image, grey-blue) with one layer
// of 7 x 5 at (3, 2) whose channels are coded with Compression (2 ZIP, 3
// ZIP with prediction) at Depth 8 or 16 bits. The layer's samples (at 16
// bits, so that prediction carries from the low byte into the high one):
// red x * 9000 + y * 300, green y * 12000 + 77, blue 65535 - x * 5000,
// transparency 65535 - x * 8000. Broken: the first channel's deflate data
// are garbage.
struct ZipLayerSample {
  static uint16_t of(int16_t Channel, int32_t x, int32_t y) {
    // The transparency channel has id -1 and lands in the default branch. Within the 7 x 5 layer
    // no formula overflows 16 bits: red peaks at 6 * 9000 + 4 * 300 = 55200.
    switch (Channel) {
      case 0: return static_cast<uint16_t>(x * 9000 + y * 300);
      case 1: return static_cast<uint16_t>(y * 12000 + 77);
      case 2: return static_cast<uint16_t>(65535 - x * 5000);
      default: return static_cast<uint16_t>(65535 - x * 8000);
    }
  }
};

// Builds the file section by section. Compression is written as given, but just the value 3
// changes the data; any other value labels plain ZIP data, which is how a test obtains a channel
// with an unknown compression.
Bytes zipLayerDocument(int32_t Depth, uint16_t Compression, bool Broken = false) {
  constexpr int32_t kW = 12, kH = 9, kLW = 7, kLH = 5, kX = 3, kY = 2;
  const int32_t bytes = Depth / 8;
  Bytes file = bytesOf("8BPS");
  putPsdBE(file, 1, 2);
  file.insert(file.end(), 6, 0);
  // The merged image has three channels and no transparency, although the layer carries four.
  putPsdBE(file, 3, 2);
  putPsdBE(file, kH, 4);
  putPsdBE(file, kW, 4);
  putPsdBE(file, static_cast<uint64_t>(Depth), 2);
  putPsdBE(file, 3, 2);
  putPsdBE(file, 0, 4);  // colour mode data
  putPsdBE(file, 0, 4);  // image resources
  // The record lists the channels in this order and the channel data must follow in the same
  // order, because the data themselves carry no id.
  static constexpr int16_t kIds[] = {-1, 0, 1, 2};
  std::vector<Bytes> channels;
  for (const int16_t id : kIds) {
    Bytes plane;
    for (int32_t y = 0; y < kLH; ++y) {
      Bytes row;
      // At 8 bits just the high byte of the sample is kept.
      for (int32_t x = 0; x < kLW; ++x) putPsdBE(row, Depth == 8 ? ZipLayerSample::of(id, x, y) >> 8 : ZipLayerSample::of(id, x, y), bytes);
      // Works from right to left so that the left neighbour is still the original sample when it
      // is subtracted. The first sample of each row stays as it is, so every row can be decoded by
      // itself.
      if (Compression == 3) {
        // Each sample as its difference from the one before it.
        for (int32_t x = kLW - 1; x > 0; --x) {
          if (Depth == 8) {
            row[x] = static_cast<uint8_t>(row[x] - row[x - 1]);
          } else {
            // Subtracts whole 16-bit samples, not single bytes. In the blue channel 60535 - 65535
            // wraps to 60536, stored as EC 78; adding it back modulo 65536 restores the sample.
            const auto v = static_cast<uint16_t>((row[2 * x] << 8 | row[2 * x + 1]) - (row[2 * x - 2] << 8 | row[2 * x - 1]));
            row[2 * x] = static_cast<uint8_t>(v >> 8);
            row[2 * x + 1] = static_cast<uint8_t>(v);
          }
        }
      }
      plane.insert(plane.end(), row.begin(), row.end());
    }
    // compressBound gives the largest size the output can need; compress2 then replaces length
    // with the size used, and the buffer is cut to it.
    uLongf length = compressBound(static_cast<uLong>(plane.size()));
    Bytes coded(length);
    EXPECT_EQ(compress2(coded.data(), &length, plane.data(), static_cast<uLong>(plane.size()), 9), Z_OK);
    coded.resize(length);
    // The first two bytes are the zlib header and stay intact, so decoding fails in the deflate
    // data itself. An all-ones start names block type 3, which deflate reserves.
    if (Broken && channels.empty()) std::fill(coded.begin() + 2, coded.end(), 0xFF);
    Bytes channel;
    putPsdBE(channel, Compression, 2);
    channel.insert(channel.end(), coded.begin(), coded.end());
    channels.push_back(channel);
  }
  Bytes info;
  putPsdBE(info, 1, 2);
  // The rectangle is stored as top, left, bottom, right, here 2, 3, 7, 10, with the last two
  // exclusive.
  for (const int32_t v : {kY, kX, kY + kLH, kX + kLW}) putPsdBE(info, static_cast<uint32_t>(v), 4);
  putPsdBE(info, 4, 2);
  for (size_t c = 0; c < 4; ++c) {
    putPsdBE(info, static_cast<uint16_t>(kIds[c]), 2);
    // The length includes the two bytes of the compression code that each channel begins with.
    putPsdBE(info, channels[c].size(), 4);
  }
  const Bytes record = bytesOf("8BIMnorm");
  info.insert(info.end(), record.begin(), record.end());
  // Opacity, clipping, flags and a filler byte: fully opaque and visible.
  info.insert(info.end(), {255, 0, 0, 0});
  // The extra data are 12 bytes: an empty mask (4), empty blending ranges (4) and the name (4).
  // The name is a length byte and three letters, which already fills a multiple of four and needs
  // no padding.
  putPsdBE(info, 12, 4);
  putPsdBE(info, 0, 4);
  putPsdBE(info, 0, 4);
  const Bytes name = bytesOf("\x03Zip");
  info.insert(info.end(), name.begin(), name.end());
  for (const Bytes& c : channels) info.insert(info.end(), c.begin(), c.end());
  if (info.size() % 2 != 0) info.push_back(0);
  // The outer length covers the inner length field, the layer data and the empty global mask
  // length written after them, hence the extra 8. The padding above has to come first, since both
  // lengths count it.
  putPsdBE(file, info.size() + 8, 4);
  putPsdBE(file, info.size(), 4);
  file.insert(file.end(), info.begin(), info.end());
  putPsdBE(file, 0, 4);
  putPsdBE(file, 0, 2);  // the merged image, raw
  // The merged image is stored plane by plane. Channel 2 is blue, so a pixel reads back as
  // TRGB{0xC8, 0x40, 0x40}.
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < kW * kH; ++i) putPsdBE(file, c == 2 ? 0xC8C8 : 0x4040, bytes);
  return file;
}

Decoded readPsdLayers(const Bytes& File, std::vector<std::unique_ptr<TVXLayer>>& Layers) {
  Decoded d;
  TBytesStream stream(File);
  NullProgress progress(d.Aborting);
  VXReadPSDStream(stream, d.Bitmap.get(), *d.Params, progress, false, nullptr, true, &Layers);
  return d;
}

// Layer channels ZIP-coded, with and without prediction, at 8 and 16 bits:
// the layer's pixels and transparency are the samples coded, as ImageMagick
// decodes them too.
TEST_F(PsdTest, ZipLayerChannelsLoad) {
  for (const int32_t depth : {8, 16}) {
    for (const uint16_t compression : {uint16_t{2}, uint16_t{3}}) {
      SCOPED_TRACE(std::to_string(depth) + " bits, compression " + std::to_string(compression));
      const Bytes file = zipLayerDocument(depth, compression);
      std::vector<std::unique_ptr<TVXLayer>> layers;
      const Decoded d = readPsdLayers(file, layers);
      ASSERT_FALSE(d.Aborting);
      EXPECT_EQ(static_cast<const TRGB*>(d.Bitmap->ScanLine(4))[5], (TRGB{0xC8, 0x40, 0x40}));
      ASSERT_EQ(layers.size(), 1u);
      TVXBitmap& b = *layers[0]->GetBitmap();
      ASSERT_EQ(b.GetWidth(), 7);
      ASSERT_EQ(b.GetHeight(), 5);
      EXPECT_EQ(layers[0]->PosX(), 3);
      EXPECT_EQ(layers[0]->PosY(), 2);
      ASSERT_TRUE(b.HasAlphaChannel());
      // Mismatches are counted and asserted once, so a broken decoder gives one failure per case
      // and not one per pixel.
      int32_t wrong = 0;
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
          const TRGB px = static_cast<const TRGB*>(b.ScanLine(y))[x];
          const uint8_t alpha = static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(y))[x];
          // The layer is read into 8 bits per channel, so the high byte is expected at both
          // depths.
          const auto high = [&](int16_t c) { return static_cast<uint8_t>(ZipLayerSample::of(c, x, y) >> 8); };
          if (px != TRGB{high(2), high(1), high(0)} || alpha != high(-1)) ++wrong;
        }
      EXPECT_EQ(wrong, 0);

      const std::string name = path("zip-layer.psd");
      ASSERT_TRUE(writeFile(name, file));
      ASSERT_TRUE(runImageMagick({name + "[1]", path("zip-layer.png")}));
      const ReferenceImage ref = decodeWithImageMagick(path("zip-layer.png"));
      // The test above requires the high byte of a 16-bit sample, while a reader that rounds can
      // land one level away.
      EXPECT_TRUE(samePixels(b, ref, 1));
      ASSERT_EQ(ref.Width, 7);
      EXPECT_NEAR(ref.at(6, 4)[3], static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(4))[6], 1);
    }
  }
}

// ImageMagick's own ZIP-coded layers read as it reads them, and a layer
// channel that still cannot be read leaves the layers out, never the merged
// image.
TEST_F(PsdTest, ImageMagickZipLayersLoadAndUnreadableLayersKeepTheMergedImage) {
  for (const char* depth : {"8", "16"}) {
    SCOPED_TRACE(std::string(depth) + " bits");
    const std::string file = path("im-zip.psd");
    ASSERT_TRUE(runImageMagick({"-size", "40x30", "xc:rgb(10,200,30)", "(", "-size", "10x8", "gradient:red-blue",
                                "-repage", "+5+6", ")", "(", "-size", "12x7", "xc:rgba(0,0,255,0.5)", "-repage",
                                "+20+15", ")", "-depth", depth, "-compress", "zip", file}));
    std::vector<std::unique_ptr<TVXLayer>> layers;
    const Decoded d = readPsdLayers(readFile(file), layers);
    ASSERT_FALSE(d.Aborting);
    ASSERT_TRUE(runImageMagick({file + "[0]", path("im-zip-merged.png")}));
    EXPECT_TRUE(samePixels(*d.Bitmap, decodeWithImageMagick(path("im-zip-merged.png")), 1));
    ASSERT_EQ(layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const std::string png = path("im-zip-layer" + std::to_string(i) + ".png");
      ASSERT_TRUE(runImageMagick({file + "[" + std::to_string(i + 1) + "]", png}));
      EXPECT_TRUE(samePixels(*layers[i]->GetBitmap(), decodeWithImageMagick(png), 1)) << "layer " << i;
    }
  }
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "garbage deflate data" : "an unknown compression");
    // The label 7 covers otherwise valid ZIP data, whereas the broken document carries a known
    // label with undecodable data; the two reach the failure by different ways.
    const Bytes file = broken ? zipLayerDocument(8, 2, true) : zipLayerDocument(8, 7);
    std::vector<std::unique_ptr<TVXLayer>> layers;
    const Decoded d = readPsdLayers(file, layers);
    EXPECT_FALSE(d.Aborting);
    EXPECT_TRUE(layers.empty());
    ASSERT_EQ(d.Bitmap->GetWidth(), 12);
    // The last pixel of the merged image, which shows that reading went on at the right offset
    // after the layers were given up.
    EXPECT_EQ(static_cast<const TRGB*>(d.Bitmap->ScanLine(8))[11], (TRGB{0xC8, 0x40, 0x40}));
  }
}

// An image with transparency is its document's one layer as well, and the
// merged image says its extra channel is its transparency: ImageMagick
// shows the document with its alpha and its colours, and it reads back.
TEST_F(PsdTest, TransparencyReachesImageMagickAndReadsBack) {
  constexpr int32_t kW = 16, kH = 6;
  const auto image = psdPattern(vx24RGB, kW, kH);
  TVXMask alpha;
  alpha.AllocateBits(kW, kH, 8);
  // Column 0 is fully transparent on even rows, but on odd rows 0 - 1 wraps to 255 and makes it
  // opaque. Elsewhere odd rows lie one below the even ones, so neighbouring rows differ.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) alpha.GetScanLine(y)[x] = static_cast<uint8_t>(x * 17 - (y % 2));
  TIOParams params(nullptr);
  const Bytes file = writePsd(*image, params, &alpha);
  const std::string name = path("alpha.psd");
  ASSERT_TRUE(writeFile(name, file));

  std::string channels;
  ASSERT_TRUE(runProgram({"convert", name + "[0]", "-format", "%[channels]", "info:"}, &channels));
  EXPECT_EQ(channels, "srgba");
  ASSERT_TRUE(runImageMagick({name + "[0]", path("alpha.png")}));
  const ReferenceImage ref = decodeWithImageMagick(path("alpha.png"));
  ASSERT_EQ(ref.Width, kW);
  ASSERT_EQ(ref.Height, kH);
  EXPECT_EQ(ref.Channels, 4);
  const Decoded back = readPsd(file);
  ASSERT_FALSE(back.Aborting);
  // We read the colours back exactly, from the document's one layer;
  // ImageMagick, which takes the white off the merged image, keeps about
  // 128 / alpha levels of their precision.
  EXPECT_TRUE(sameStoredPixels(*back.Bitmap, *image));
  int32_t wrong = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t a = alpha.GetScanLine(y)[x];
      const TRGB px = static_cast<const TRGB*>(image->ScanLine(y))[x];
      if (ref.at(x, y)[3] != a || back.alphaAt(x, y) != a) ++wrong;
      // A fully transparent pixel blended with white keeps nothing of its colour, so there is
      // nothing to compare with ImageMagick's result.
      if (a == 0) continue;
      // Dividing by a small alpha magnifies rounding. The division is an integer one: alpha 255
      // allows 1 level, alpha 16 allows 1 + 8 = 9.
      const int32_t tolerance = 1 + 128 / a;
      const uint8_t* theirs = ref.at(x, y);
      const int32_t wanted[3] = {px.r, px.g, px.b};
      for (size_t i = 0; i < 3; ++i)
        if (std::abs(theirs[i] - wanted[i]) > tolerance) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // The layer holds the image as it is.
  std::vector<std::unique_ptr<TVXLayer>> layers;
  ASSERT_FALSE(readPsdLayers(file, layers).Aborting);
  ASSERT_EQ(layers.size(), 1u);
  TVXBitmap& layer = *layers[0]->GetBitmap();
  EXPECT_TRUE(sameStoredPixels(layer, *image));
  ASSERT_TRUE(layer.HasAlphaChannel());
  // Row 3 is odd, so column 9 holds 9 * 17 - 1 = 152.
  EXPECT_EQ(static_cast<const uint8_t*>(layer.AlphaChannel()->ScanLine(3))[9], alpha.GetScanLine(3)[9]);

  // Without transparency the document has no layers.
  const Bytes opaque = writePsd(*image, params);
  ASSERT_TRUE(writeFile(path("opaque.psd"), opaque));
  std::string count;
  // The format prints the image count once per image, so a lone merged image gives exactly "1".
  ASSERT_TRUE(runProgram({"identify", "-format", "%n", path("opaque.psd")}, &count));
  EXPECT_EQ(count, "1");
}

using PsdFrontEndTest = AllFormatsTest;

// Saving to a file, by SaveToFile or SaveToFilePSD, a name ending in .psb
// (any letter case) writes the large document format and one ending in
// .psd the other, whatever PSD_LargeDocumentFormat said; a stream save
// follows the parameter.
TEST_F(PsdFrontEndTest, FileNameChoosesTheVersion) {
  const auto image = psdPattern(vx24RGB, 9, 7);
  // The flag generic picks SaveToFile over SaveToFilePSD, and before is the parameter's value
  // ahead of the save. It is set against the name in each case, so a save that ignored the name
  // would write the wrong version.
  struct Case {
    const char* name;
    bool generic;
    bool before;
    int32_t version;
  };
  for (const Case& c : {Case{"a.psb", true, false, 2}, Case{"b.PSB", false, false, 2}, Case{"c.psd", true, true, 1},
                        Case{"d.Psd", false, true, 1}}) {
    SCOPED_TRACE(c.name);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(image.get());
    io.Params()->PSD_LargeDocumentFormat = c.before;
    const std::string file = path(c.name);
    if (c.generic)
      io.SaveToFile(file);
    else
      io.SaveToFilePSD(file);
    ASSERT_FALSE(io.Aborting());
    // The save leaves the version it chose in the parameters, so a later stream save with the same
    // object would follow it.
    EXPECT_EQ(io.Params()->PSD_LargeDocumentFormat, c.version == 2);
    const Bytes bytes = readFile(file);
    // The header alone is 26 bytes; stopping here also keeps the version bytes below within
    // bounds.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[4] << 8 | bytes[5], c.version);
    EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(file)));
    // The image belongs to the test and is attached anew in each case, so it is detached before io
    // goes out of scope.
    io.SetAttachedVXBitmap(nullptr);
  }
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(image.get());
  io.Params()->PSD_LargeDocumentFormat = true;
  TMemoryStream stream;
  io.SaveToStreamPSD(&stream);
  ASSERT_FALSE(io.Aborting());
  // A stream has no name to go by, so the parameter decides. Byte 5 is the low byte of the
  // version, which is 2 for the large format.
  EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[5], 2);
  EXPECT_TRUE(io.Params()->PSD_LargeDocumentFormat);
  io.SetAttachedVXBitmap(nullptr);
}

}  // namespace
}  // namespace varnexa::testing
