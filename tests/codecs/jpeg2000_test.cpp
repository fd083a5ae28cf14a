// The JPEG 2000 codec: files made by OpenJPEG's own tools decode to the
// pixels its decompressor gives, our files decode in that decompressor, the
// front end dispatches both forms, and damaged files fail cleanly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "foundation/failure.h"
#include "foundation/pixel_records.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "tests/support/bounded_child.h"
#include "tests/support/kill_point.h"

namespace varnexa::testing {
namespace {

// A binary PNM of 8 or 16 bits per sample, as OpenJPEG's tools read and
// write it: Channels 1 (P5) or 3 (P6), samples in row order.
struct Pnm {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Channels = 0;
  int32_t MaxValue = 255;
  std::vector<uint32_t> Samples;

  uint32_t at(int32_t x, int32_t y, int32_t c) const {
    return Samples[(static_cast<size_t>(y) * Width + x) * Channels + c];
  }

  Bytes bytes() const {
    const std::string head = std::string(Channels == 1 ? "P5" : "P6") + "\n" + std::to_string(Width) + " " +
                             std::to_string(Height) + "\n" + std::to_string(MaxValue) + "\n";
    Bytes b = bytesOf(head);
    for (const uint32_t v : Samples) {
      if (MaxValue > 255) b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    }
    return b;
  }

  static Pnm parse(const Bytes& B) {
    Pnm p;
    size_t at = 0;
    const auto token = [&]() {
      // Blanks and comment lines between the header's fields.
      while (at < B.size() && (std::isspace(B[at]) || B[at] == '#')) {
        if (B[at] == '#')
          while (at < B.size() && B[at] != '\n') ++at;
        else
          ++at;
      }
      std::string t;
      while (at < B.size() && !std::isspace(B[at])) t += static_cast<char>(B[at++]);
      return t;
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6") return p;
    p.Channels = magic == "P5" ? 1 : 3;
    p.Width = std::stoi(token());
    p.Height = std::stoi(token());
    p.MaxValue = std::stoi(token());
    ++at;
    const size_t count = static_cast<size_t>(p.Width) * p.Height * p.Channels;
    const size_t sampleBytes = p.MaxValue > 255 ? 2 : 1;
    if (B.size() < at + count * sampleBytes) return Pnm{};
    for (size_t i = 0; i < count; ++i, at += sampleBytes)
      p.Samples.push_back(sampleBytes == 2 ? (uint32_t{B[at]} << 8) | B[at + 1] : B[at]);
    return p;
  }
};

// A pattern that exercises every sample value range: gradients with some
// noise, so lossy coding has edges to lose.
Pnm patternPnm(int32_t Width, int32_t Height, int32_t Channels, int32_t MaxValue) {
  Pnm p{Width, Height, Channels, MaxValue, {}};
  uint32_t seed = 12345;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      for (int32_t c = 0; c < Channels; ++c) {
        seed = seed * 1103515245 + 12345;
        const uint32_t base = static_cast<uint32_t>((x * 7 + y * 3 + c * 50) % 256) * (MaxValue / 255);
        p.Samples.push_back(std::min<uint32_t>(MaxValue, base + (seed >> 28)));
      }
  return p;
}

// The sample Channel of pixel (x, y) of a decoded bitmap.
uint32_t sampleOf(TVXBitmap& B, int32_t x, int32_t y, int32_t Channel) {
  const void* row = B.ScanLine(y);
  switch (B.PixelFormat()) {
    case vx8g:
      return static_cast<const uint8_t*>(row)[x];
    case vx16g:
      return static_cast<const uint16_t*>(row)[x];
    case vx24RGB: {
      const TRGB& c = static_cast<const TRGB*>(row)[x];
      return Channel == 0 ? c.r : Channel == 1 ? c.g : c.b;
    }
    case vx48RGB: {
      const TRGB48& c = static_cast<const TRGB48*>(row)[x];
      return Channel == 0 ? c.r : Channel == 1 ? c.g : c.b;
    }
    default:
      ADD_FAILURE() << "unexpected pixel format " << B.PixelFormat();
      return 0;
  }
}

// Whether Bitmap holds the pixels of Reference exactly.
::testing::AssertionResult samePnmPixels(TVXBitmap& Bitmap, const Pnm& Reference) {
  if (Reference.Samples.empty()) return ::testing::AssertionFailure() << "no reference image";
  if (Bitmap.Width() != Reference.Width || Bitmap.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size " << Bitmap.Width() << " x " << Bitmap.Height() << ", expected "
                                         << Reference.Width << " x " << Reference.Height;
  for (int32_t y = 0; y < Reference.Height; ++y)
    for (int32_t x = 0; x < Reference.Width; ++x)
      for (int32_t c = 0; c < Reference.Channels; ++c)
        if (sampleOf(Bitmap, x, y, c) != Reference.at(x, y, c))
          return ::testing::AssertionFailure() << "sample " << c << " of (" << x << ", " << y << ") is "
                                               << sampleOf(Bitmap, x, y, c) << ", expected " << Reference.at(x, y, c);
  return ::testing::AssertionSuccess();
}

Decoded decodeJ2000(const Bytes& File, int32_t Reduce = 0, bool Preview = false) {
  Decoded d;
  d.Params->J2000_Reduce = Reduce;
  TBytesStream stream(File);
  NullProgress progress(d.Aborting);
  VXReadJ2000Stream(&stream, d.Bitmap.get(), *d.Params, progress, Preview);
  return d;
}

Encoded encodeJ2000(TVXBitmap& Bitmap, TIOParams& Params, int32_t Format) {
  Encoded e;
  TMemoryStream stream;
  NullProgress progress(e.Aborting);
  VXWriteJ2000Stream(&stream, &Bitmap, Params, Format, progress);
  const auto* data = static_cast<const uint8_t*>(stream.Memory());
  e.Bytes.assign(data, data + stream.Size());
  return e;
}

class Jpeg2000Test : public AllFormatsTest {
protected:
  // OpenJPEG's decompressor's pixels of File, at Reduce levels dropped.
  Pnm reference(const std::string& File, int32_t Channels, int32_t Reduce = 0) {
    const std::string out = path(Channels == 1 ? "reference.pgm" : "reference.ppm");
    std::vector<std::string> args{"opj_decompress", "-i", File, "-o", out};
    if (Reduce > 0) args.insert(args.end(), {"-r", std::to_string(Reduce)});
    std::string output;
    EXPECT_TRUE(runProgram(args, &output)) << output;
    return Pnm::parse(readFile(out));
  }
};

// ---- files made by OpenJPEG's compressor -----------------------------------------------------

TEST_F(Jpeg2000Test, ToolFilesDecodeToTheToolsPixels) {
  struct Case {
    const char* Name;
    int32_t Channels;
    int32_t MaxValue;
    const char* Extension;
    std::vector<std::string> Options;
    int32_t Reduce;
    TVXPixelFormat Format;
  };
  const Case cases[] = {
      {"lossless RGB code stream", 3, 255, "j2k", {}, 0, vx24RGB},
      {"lossless RGB file", 3, 255, "jp2", {}, 0, vx24RGB},
      {"lossless grey", 1, 255, "jp2", {}, 0, vx8g},
      {"lossy RGB", 3, 255, "jp2", {"-r", "20"}, 0, vx24RGB},
      {"lossy irreversible grey", 1, 255, "j2k", {"-I", "-r", "10"}, 0, vx8g},
      {"16-bit grey", 1, 65535, "jp2", {}, 0, vx16g},
      {"16-bit RGB", 3, 65535, "j2k", {}, 0, vx48RGB},
      {"tiles", 3, 255, "jp2", {"-t", "16,16", "-n", "3"}, 0, vx24RGB},
      {"tiles, resolution progression", 1, 255, "j2k", {"-t", "24,20", "-p", "RPCL", "-n", "3"}, 0, vx8g},
      {"one level dropped", 3, 255, "jp2", {}, 1, vx24RGB},
      {"two levels dropped", 1, 255, "j2k", {"-n", "4"}, 2, vx8g},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Pnm source = patternPnm(53, 41, c.Channels, c.MaxValue);
    const std::string input = path(c.Channels == 1 ? "source.pgm" : "source.ppm");
    ASSERT_TRUE(writeFile(input, source.bytes()));
    const std::string coded = path(std::string("coded.") + c.Extension);
    std::vector<std::string> args{"opj_compress", "-i", input, "-o", coded};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    std::string output;
    ASSERT_TRUE(runProgram(args, &output)) << output;

    const Decoded d = decodeJ2000(readFile(coded), c.Reduce);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->PixelFormat(), c.Format);
    EXPECT_EQ(d.Params->SamplesPerPixel, c.Channels);
    EXPECT_EQ(d.Params->BitsPerSample, c.MaxValue > 255 ? 16 : 8);
    EXPECT_EQ(d.Params->OriginalWidth, 53);
    EXPECT_EQ(d.Params->J2000_ColorSpace, c.Channels == 1 ? ioJ2000_GRAYLEV : ioJ2000_RGB);
    EXPECT_TRUE(samePnmPixels(*d.Bitmap, reference(coded, c.Channels, c.Reduce)));
  }
}

TEST_F(Jpeg2000Test, PreviewGivesTheParametersWithoutPixels) {
  const std::string input = path("source.ppm");
  ASSERT_TRUE(writeFile(input, patternPnm(64, 48, 3, 255).bytes()));
  ASSERT_TRUE(runProgram({"opj_compress", "-i", input, "-o", path("a.jp2")}));
  const Decoded d = decodeJ2000(readFile(path("a.jp2")), 1, true);
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(d.Bitmap->IsEmpty());
  EXPECT_EQ(d.Params->Width, 32);
  EXPECT_EQ(d.Params->Height, 24);
  EXPECT_EQ(d.Params->SamplesPerPixel, 3);
}

// ---- our files in OpenJPEG's decompressor ------------------------------------------------------

std::unique_ptr<TVXBitmap> bitmapOf(const Pnm& P, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(P.Width, P.Height, Format));
  for (int32_t y = 0; y < P.Height; ++y) {
    void* row = b->ScanLine(y);
    for (int32_t x = 0; x < P.Width; ++x) {
      switch (Format) {
        case vx8g:
          static_cast<uint8_t*>(row)[x] = static_cast<uint8_t>(P.at(x, y, 0));
          break;
        case vx16g:
          static_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(P.at(x, y, 0));
          break;
        case vx24RGB:
          static_cast<TRGB*>(row)[x] = TRGB{static_cast<uint8_t>(P.at(x, y, 2)), static_cast<uint8_t>(P.at(x, y, 1)),
                                            static_cast<uint8_t>(P.at(x, y, 0))};
          break;
        default:
          static_cast<TRGB48*>(row)[x] = TRGB48{static_cast<uint16_t>(P.at(x, y, 0)),
                                                static_cast<uint16_t>(P.at(x, y, 1)),
                                                static_cast<uint16_t>(P.at(x, y, 2))};
      }
    }
  }
  return b;
}

TEST_F(Jpeg2000Test, LosslessFilesDecodeInTheToolToTheSamePixels) {
  struct Case {
    TVXPixelFormat Format;
    int32_t Channels;
    int32_t MaxValue;
    int32_t CodecFormat;
  };
  const Case cases[] = {{vx24RGB, 3, 255, 0}, {vx24RGB, 3, 255, 1}, {vx8g, 1, 255, 0},
                        {vx16g, 1, 65535, 1}, {vx48RGB, 3, 65535, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.Format << " as " << (c.CodecFormat == 0 ? "JP2" : "J2K"));
    const Pnm source = patternPnm(37, 29, c.Channels, c.MaxValue);
    const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, c.Format);
    TIOParams params(nullptr);
    params.J2000_Rate = 1;
    const Encoded e = encodeJ2000(*bitmap, params, c.CodecFormat);
    ASSERT_FALSE(e.Aborting);
    const std::string file = path(c.CodecFormat == 0 ? "ours.jp2" : "ours.j2k");
    ASSERT_TRUE(writeFile(file, e.Bytes));
    const Pnm back = reference(file, c.Channels);
    ASSERT_EQ(back.Samples.size(), source.Samples.size());
    EXPECT_TRUE(back.Samples == source.Samples);
    // And our reader agrees.
    const Decoded d = decodeJ2000(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    EXPECT_TRUE(samePnmPixels(*d.Bitmap, source));
  }
}

// A bilevel image is coded without loss whatever the rate: the default
// parameters ask for the irreversible transform at rate 0.95, which flips
// pixels along the edges of a one-bit image. Saved in both forms through the
// writer and the front end, it reads back bit-exact in our reader (as grey 0
// and 255) and in OpenJPEG's decompressor (as samples of one bit).
TEST_F(Jpeg2000Test, BilevelImagesRoundTripExactlyAtTheDefaults) {
  struct Pattern {
    const char* Name;
    int32_t Width;
    int32_t Height;
    bool (*Ink)(int32_t x, int32_t y);
  };
  const Pattern patterns[] = {
      {"checkerboard", 64, 48, [](int32_t x, int32_t y) { return ((x ^ y) & 1) != 0; }},
      {"strokes of text", 77, 61,
       [](int32_t x, int32_t y) {
         // Letter-high bands of vertical and slanted strokes a pixel or two
         // wide, with a serif line under each band.
         const int32_t band = y % 16;
         if (band >= 12) return false;
         if (band == 11) return x % 9 < 6;
         const int32_t cell = x % 9;
         return cell == 1 || cell == 2 || (cell == (band * 5) / 11 + 3 && x % 18 < 9);
       }},
      {"noise, odd size", 33, 17,
       [](int32_t x, int32_t y) {
         const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
         return (h >> 7 & 1) != 0;
       }},
  };
  for (const Pattern& p : patterns) {
    TVXBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(p.Width, p.Height, vx1g));
    Pnm expected{p.Width, p.Height, 1, 1, {}};
    for (int32_t y = 0; y < p.Height; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
      std::memset(row, 0, static_cast<size_t>((p.Width + 7) / 8));
      for (int32_t x = 0; x < p.Width; ++x) {
        const bool ink = p.Ink(x, y);
        if (ink) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        expected.Samples.push_back(ink ? 1 : 0);
      }
    }
    for (const int32_t type : {ioJP2, ioJ2K}) {
      for (const bool frontEnd : {false, true}) {
        SCOPED_TRACE(::testing::Message() << p.Name << (type == ioJP2 ? " as JP2" : " as J2K")
                                          << (frontEnd ? " through the front end" : ""));
        Bytes file;
        if (frontEnd) {
          TVarnexaIO io(nullptr);
          io.SetAttachedVXBitmap(&bitmap);
          ASSERT_DOUBLE_EQ(io.Params()->J2000_Rate, 0.95);
          TMemoryStream stream;
          io.SaveToStream(&stream, type);
          ASSERT_FALSE(io.Aborting());
          io.SetAttachedVXBitmap(nullptr);
          const auto* data = static_cast<const uint8_t*>(stream.Memory());
          file.assign(data, data + stream.Size());
        } else {
          TIOParams params(nullptr);
          const Encoded e = encodeJ2000(bitmap, params, type == ioJP2 ? 0 : 1);
          ASSERT_FALSE(e.Aborting);
          file = e.Bytes;
        }
        const std::string name = path(type == ioJP2 ? "bilevel.jp2" : "bilevel.j2k");
        ASSERT_TRUE(writeFile(name, file));
        const Pnm tool = reference(name, 1);
        EXPECT_EQ(tool.MaxValue, 1);
        EXPECT_TRUE(tool.Samples == expected.Samples);

        const Decoded d = decodeJ2000(file);
        ASSERT_FALSE(d.Aborting);
        ASSERT_EQ(d.Bitmap->PixelFormat(), vx8g);
        EXPECT_EQ(d.Params->BitsPerSample, 1);
        Pnm ours = expected;
        for (uint32_t& v : ours.Samples) v *= 255;
        ours.MaxValue = 255;
        EXPECT_TRUE(samePnmPixels(*d.Bitmap, ours));
      }
    }
  }
}

TEST_F(Jpeg2000Test, LossyAndYCbCrFilesStayCloseToTheImage) {
  const Pnm source = patternPnm(64, 48, 3, 255);
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx24RGB);
  struct Case {
    TIOJ2000ColorSpace Space;
    double Rate;
    int32_t Step;
    double MostMeanError;
    const char* Dump;  // what OpenJPEG's dump shows of the coding
  };
  // The defaults of a new parameter set: rate 0.95 in RGB, coded
  // irreversibly. Subsampled chroma loses colour at the pattern's edges,
  // so the mean error is weighed.
  const Case cases[] = {{ioJ2000_RGB, 0.95, 1, 2.0, "qmfbid=0"},
                        {ioJ2000_YCbCr, 1, 1, 1.0, "qmfbid=1"},
                        {ioJ2000_YCbCr, 1, 2, 16.0, "dx=2, dy=2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "space " << c.Space << " rate " << c.Rate << " step " << c.Step);
    TIOParams params(nullptr);
    params.J2000_ColorSpace = c.Space;
    params.J2000_Rate = c.Rate;
    params.J2000_SubSamplingH = params.J2000_SubSamplingV = c.Step;
    const Encoded e = encodeJ2000(*bitmap, params, 0);
    ASSERT_FALSE(e.Aborting);
    ASSERT_TRUE(writeFile(path("ours.jp2"), e.Bytes));
    std::string dump;
    ASSERT_TRUE(runProgram({"opj_dump", "-i", path("ours.jp2")}, &dump));
    EXPECT_NE(dump.find(c.Dump), std::string::npos) << dump;
    const Decoded d = decodeJ2000(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    ASSERT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
    EXPECT_EQ(d.Params->J2000_ColorSpace, c.Space);
    double total = 0;
    for (int32_t y = 0; y < source.Height; ++y)
      for (int32_t x = 0; x < source.Width; ++x)
        for (int32_t ch = 0; ch < 3; ++ch)
          total += std::abs(static_cast<int32_t>(sampleOf(*d.Bitmap, x, y, ch)) -
                            static_cast<int32_t>(source.at(x, y, ch)));
    EXPECT_LE(total / (source.Width * source.Height * 3), c.MostMeanError);
  }
}

// J2000_Quality below 100 is the peak signal-to-noise ratio the encoder
// aims at: a lower one gives a smaller file that OpenJPEG's decompressor
// still reads, with more error but near the ratio asked for (the encoder
// reaches high ratios only roughly); 100 leaves the size to the rate.
TEST_F(Jpeg2000Test, LowerQualityGivesSmallerFilesTheToolReads) {
  const Pnm source = patternPnm(96, 64, 3, 255);
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx24RGB);
  TIOParams lossless(nullptr);
  lossless.J2000_Rate = 1;
  const Encoded full = encodeJ2000(*bitmap, lossless, 0);
  ASSERT_FALSE(full.Aborting);
  size_t previous = full.Bytes.size();
  double previousPsnr = 99.0;
  for (const double quality : {60.0, 40.0, 30.0, 20.0}) {
    SCOPED_TRACE(::testing::Message() << "quality " << quality);
    TIOParams params(nullptr);
    params.J2000_Rate = 1;
    params.J2000_Quality = quality;
    const Encoded e = encodeJ2000(*bitmap, params, 0);
    ASSERT_FALSE(e.Aborting);
    EXPECT_LT(e.Bytes.size(), previous);
    previous = e.Bytes.size();
    ASSERT_TRUE(writeFile(path("quality.jp2"), e.Bytes));
    const Pnm decoded = reference(path("quality.jp2"), 3);
    ASSERT_EQ(decoded.Width, source.Width);
    ASSERT_EQ(decoded.Height, source.Height);
    double squares = 0;
    for (size_t i = 0; i < source.Samples.size(); ++i) {
      const double d = double(decoded.Samples[i]) - double(source.Samples[i]);
      squares += d * d;
    }
    const double mse = squares / double(source.Samples.size());
    const double psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, std::min(quality, 40.0) - 3.0);
    EXPECT_LE(psnr, previousPsnr);
    previousPsnr = psnr;
  }
  // Out-of-range qualities leave the rate in charge.
  for (const double quality : {100.0, 0.0, -5.0, 250.0}) {
    TIOParams params(nullptr);
    params.J2000_Rate = 1;
    params.J2000_Quality = quality;
    const Encoded e = encodeJ2000(*bitmap, params, 0);
    ASSERT_FALSE(e.Aborting);
    EXPECT_EQ(e.Bytes.size(), full.Bytes.size()) << quality;
  }
}

TEST_F(Jpeg2000Test, AlphaChannelTravelsAsAFourthComponent) {
  const Pnm source = patternPnm(20, 10, 3, 255);
  std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx24RGB);
  TVXBitmap* alpha = bitmap->AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) static_cast<uint8_t*>(alpha->ScanLine(y))[x] = static_cast<uint8_t>(x * 12);
  alpha->SyncFull();
  TIOParams params(nullptr);
  params.J2000_Rate = 1;
  const Encoded e = encodeJ2000(*bitmap, params, 0);
  ASSERT_FALSE(e.Aborting);
  const Decoded d = decodeJ2000(e.Bytes);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->SamplesPerPixel, 4);
  EXPECT_TRUE(samePnmPixels(*d.Bitmap, source));
  ASSERT_TRUE(d.Bitmap->HasAlphaChannel());
  EXPECT_EQ(static_cast<uint8_t*>(d.Bitmap->AlphaChannel()->ScanLine(5))[7], 84);
}

// ---- the front end -----------------------------------------------------------------------------

TEST_F(Jpeg2000Test, FrontEndSavesAndDetectsBothForms) {
  const Pnm source = patternPnm(31, 17, 3, 255);
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx24RGB);
  for (const int32_t type : {ioJP2, ioJ2K}) {
    SCOPED_TRACE(type);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(bitmap.get());
    io.Params()->J2000_Rate = 1;
    TMemoryStream stream;
    io.SaveToStream(&stream, type);
    ASSERT_FALSE(io.Aborting());
    io.SetAttachedVXBitmap(nullptr);

    TVarnexaIO reader(nullptr);
    stream.SetPosition(0);
    ASSERT_TRUE(reader.LoadFromStream(&stream, ioNone));
    EXPECT_EQ(reader.Params()->FileType, type);
    EXPECT_EQ(reader.Params()->SamplesPerPixel, 3);
    EXPECT_TRUE(samePnmPixels(*reader.VXBitmap(), source));
  }
}

TEST_F(Jpeg2000Test, CodecLibraryEngineRaisesNamingTheLibrary) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TVXImagingEngine saved = settings->JPEG2000Engine();
  settings->SetJPEG2000Engine(vxenDLL);
  const Pnm source = patternPnm(4, 4, 1, 255);
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx8g);
  TIOParams params(nullptr);
  NullProgress progress;
  TMemoryStream stream;
  EXPECT_THROW(VXWriteJ2000Stream(&stream, bitmap.get(), params, 0, progress), EVXJPEG2000Exception);
  EXPECT_THROW(VXReadJ2000Stream(&stream, bitmap.get(), params, progress, false), EVXJPEG2000Exception);
  settings->SetJPEG2000Engine(saved);
}

// ---- content tests -----------------------------------------------------------------------------

TEST_F(Jpeg2000Test, ContentTestsWantTheSignatureBoxAndTheSizeMarker) {
  struct Case {
    const char* Name;
    Bytes Head;
    bool JP2;
    bool J2K;
  };
  const Case cases[] = {
      {"signature box", {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, true, false},
      {"another 12-byte box", {0, 0, 0, 0x0C, 0x6A, 0x50, 0x32, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, false, false},
      {"code stream", {0xFF, 0x4F, 0xFF, 0x51}, false, true},
      {"second marker not the size marker", {0xFF, 0x4F, 0xFF, 0x52}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes head = c.Head;
    head.resize(40, 0);
    TBytesStream stream(head);
    stream.SetPosition(0);
    EXPECT_EQ(VXIsJP2Stream(&stream), c.JP2);
    EXPECT_EQ(VXIsJ2KStream(&stream), c.J2K);
    EXPECT_EQ(stream.Position(), 0);
    // What neither test takes does not decode either.
    if (!c.JP2 && !c.J2K) {
      EXPECT_TRUE(decodeJ2000(head).Aborting);
    }
  }
}

// ---- damaged input -----------------------------------------------------------------------------

TEST_F(Jpeg2000Test, DamagedFilesFailCleanly) {
  const Pnm source = patternPnm(24, 16, 3, 255);
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(source, vx24RGB);
  TIOParams params(nullptr);
  params.J2000_Rate = 1;
  for (const int32_t format : {0, 1}) {
    const Encoded e = encodeJ2000(*bitmap, params, format);
    ASSERT_FALSE(e.Aborting);
    // Every prefix either fails or decodes to an image of the announced
    // size (the decoder fills what a cut stream lacks).
    forEachPrefix(e.Bytes, [](const Bytes& prefix) {
      const Decoded d = decodeJ2000(prefix);
      if (!d.Aborting) {
        EXPECT_EQ(d.Bitmap->Width(), 24);
        EXPECT_EQ(d.Bitmap->Height(), 16);
      }
    }, 7);
  }
  // Not a JPEG 2000 stream at all, and a header claiming a huge image.
  EXPECT_TRUE(decodeJ2000(bytesOf("not an image at all")).Aborting);
  Bytes huge = encodeJ2000(*bitmap, params, 1).Bytes;
  // SIZ: marker, length, capabilities, then Xsiz and Ysiz.
  ASSERT_GE(huge.size(), 16u);
  putBE32(huge, 8, 0x40000000);
  putBE32(huge, 12, 0x40000000);
  EXPECT_TRUE(decodeJ2000(huge).Aborting);
}

// A tile grid the code stream cannot hold (a tile of 1 x 1 pixels over a
// 24 x 16 image: 384 tiles of at least 14 bytes each in about a kilobyte) is
// refused before the decoder sets up a tile, in both forms, with or without
// pixels asked for.
TEST_F(Jpeg2000Test, TileCountsTheCodeStreamCannotHoldAreRefusedFirst) {
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(patternPnm(24, 16, 3, 255), vx24RGB);
  TIOParams params(nullptr);
  params.J2000_Rate = 1;
  for (const int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    Bytes file = encodeJ2000(*bitmap, params, format).Bytes;
    ASSERT_LT(file.size(), 384u * 14);
    const Bytes siz{0xFF, 0x4F, 0xFF, 0x51};
    const auto at = static_cast<size_t>(std::search(file.begin(), file.end(), siz.begin(), siz.end()) - file.begin());
    ASSERT_LT(at, file.size());
    // XTsiz and YTsiz follow the marker, its length, the capabilities and
    // four 32-bit sizes and offsets.
    putBE32(file, at + 24, 1);
    putBE32(file, at + 28, 1);
    for (const bool preview : {false, true}) {
      FailureScope failure;
      EXPECT_TRUE(decodeJ2000(file, 0, preview).Aborting);
      EXPECT_NE(failure.reason().find("cannot hold the 24 x 16 tiles"), std::string::npos) << failure.reason();
    }
  }
}

// A JP2 file of a 255 x 257 grey image whose tile grid is made 1 x 1 pixel
// (65535 tiles) and whose code stream box claims more bytes than the file
// has: the decoder reads such a box to the file's end, and so must the
// weighing of the grid, which a box it could not place would pass over. The
// decoder would set up every tile (hundreds of megabytes, seconds) and give
// an image of one decoded pixel as a success; it is refused before, by both
// the reader and the front end, in a child of 256 MB whose temporary folder
// stays empty.
TEST_F(Jpeg2000Test, AnOverlongCodeStreamBoxDoesNotHideATileGridTheDataCannotHold) {
  TVXBitmap flat;
  ASSERT_TRUE(flat.Allocate(255, 257, vx8g));
  for (int32_t y = 0; y < 257; ++y) std::memset(flat.ScanLine(y), 77, 255);
  TIOParams params(nullptr);
  params.J2000_Rate = 1;
  Bytes file = encodeJ2000(flat, params, 0).Bytes;
  const Bytes siz{0xFF, 0x4F, 0xFF, 0x51};
  const auto at = static_cast<size_t>(std::search(file.begin(), file.end(), siz.begin(), siz.end()) - file.begin());
  ASSERT_LT(at, file.size());
  ASSERT_EQ(Bytes(file.begin() + at - 4, file.begin() + at), bytesOf("jp2c"));
  putBE32(file, at + 24, 1);
  putBE32(file, at + 28, 1);
  putBE32(file, at - 8, 0x7FFFFFFF);
  ASSERT_LT(file.size(), 65535u * 14);

  {
    FailureScope failure;
    EXPECT_TRUE(decodeJ2000(file).Aborting);
    EXPECT_NE(failure.reason().find("cannot hold the 255 x 257 tiles"), std::string::npos) << failure.reason();
  }
  TempFolder temporary("vxj2ktmp");
  const BoundedRun run = runBounded(int64_t{256} << 20, temporary.path(), [&] {
    VXGetGlobalSettings()->DefTempPath.clear();
    TVXBitmap bitmap;
    const auto io = TVarnexaIO::CreateFromBitmap(&bitmap);
    TBytesStream stream(file);
    if (io->LoadFromStream(&stream, ioJP2)) return 1;
    if (io->LastFailure().find("cannot hold the 255 x 257 tiles") == std::string::npos) return 2;
    return bitmap.IsEmpty() ? 0 : 3;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.withinBound) << "the child grew by " << run.growth << " bytes";
  EXPECT_TRUE(folderEntries(temporary.path()).empty());

  // The box's own length, or one that runs to the end, decodes as before.
  Bytes whole = encodeJ2000(flat, params, 0).Bytes;
  putBE32(whole, at - 8, 0x7FFFFFFF);
  const Decoded d = decodeJ2000(whole);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(static_cast<uint8_t*>(d.Bitmap->ScanLine(256))[254], 77);
}

// A load killed midway, its image in a temporary store: the store has no
// name, so the temporary folder stays empty.
TEST_F(Jpeg2000Test, ALoadKilledMidwayLeavesNoTemporaryFile) {
  const std::unique_ptr<TVXBitmap> bitmap = bitmapOf(patternPnm(96, 80, 3, 255), vx24RGB);
  TIOParams params(nullptr);
  params.J2000_Rate = 1;
  const Bytes file = encodeJ2000(*bitmap, params, 1).Bytes;
  TempFolder temporary("vxj2ktmp");
  const bool killed = killAtPoint([&](const std::function<void()>& KillPoint) {
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    VXGetGlobalSettings()->DefTempPath.clear();
    VXGetGlobalSettings()->DefMinFileSize = 0;
    TVXBitmap image;
    const auto io = TVarnexaIO::CreateFromBitmap(&image);
    io->OnProgress = [&](TObject*, int32_t Percent) {
      if (Percent >= 50 && Percent < 100) KillPoint();
    };
    TBytesStream stream(file);
    (void)io->LoadFromStream(&stream, ioJ2K);
  });
  EXPECT_TRUE(killed);
  EXPECT_TRUE(folderEntries(temporary.path()).empty());
}

}  // namespace
}  // namespace varnexa::testing
