// The GIF codec: files made by ImageMagick decoded to its pixels, files we
// write read back by ImageMagick and gifsicle, frame insertion, deletion and
// replacement, and hostile or truncated input.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/gif/gif_codec.h"
#include "coders/lzw/lzw_codecs.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/bounded_child.h"
#include "tests/support/kill_point.h"

namespace varnexa::testing {
namespace {

// ---- helpers -------------------------------------------------------------------------

struct GifReadResult {
  Decoded d;
  int32_t frames = 0;
};

GifReadResult readGif(const Bytes& File, int32_t Index = 0, bool Preview = false) {
  GifReadResult r;
  const std::unique_ptr<TMemoryStream> stream = memoryStreamOf(File);
  r.d.Params->SetGIF_ImageIndex(Index);
  NullProgress progress;
  TVXMask* alpha = nullptr;
  VXReadGIFStream(stream.get(), r.d.Bitmap.get(), r.frames, *r.d.Params, progress, Preview, alpha, false);
  r.d.Alpha.reset(alpha);
  r.d.Aborting = progress.aborting();
  return r;
}

Bytes writeGif(TVXBitmap& Image, TIOParams& Params, bool* Aborting = nullptr) {
  TMemoryStream stream;
  NullProgress progress;
  VXWriteGIFStream(&stream, &Image, Params, progress);
  if (Aborting) *Aborting = progress.aborting();
  return contentOf(stream);
}

// A GIF laid out by hand, for what no tool writes on purpose.
struct HandGif {
  int32_t screenW = 4, screenH = 4;
  std::vector<TRGB> global{{0, 0, 0}, {255, 255, 255}};  // b, g, r
  struct Frame {
    int32_t left = 0, top = 0, width = 4, height = 4;
    std::vector<uint8_t> pixels;  // width x height indices
    int32_t codeSizeByte = 2;     // the LZW minimum code size as stored
    bool tinyRaster = false;      // one coded pixel whatever the size claims
    bool control = false;
    uint8_t transparentIndex = 0;
  };
  std::vector<Frame> frames{Frame{}};
  bool trailer = true;

  Bytes bytes() const {
    Bytes b = bytesOf("GIF89a");
    appendLE16(b, static_cast<uint32_t>(screenW));
    appendLE16(b, static_cast<uint32_t>(screenH));
    if (global.empty()) {
      b.insert(b.end(), {0x00, 0, 0});
    } else {
      int bits = 1;
      while ((size_t{1} << bits) < global.size()) ++bits;
      b.insert(b.end(), {static_cast<uint8_t>(0x80 | (bits - 1)), 0, 0});
      for (size_t i = 0; i < (size_t{1} << bits); ++i) {
        const TRGB c = i < global.size() ? global[i] : TRGB{};
        b.insert(b.end(), {c.r, c.g, c.b});
      }
    }
    for (const Frame& f : frames) {
      if (f.control) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, f.transparentIndex, 0});
      b.push_back(0x2C);
      appendLE16(b, static_cast<uint32_t>(f.left));
      appendLE16(b, static_cast<uint32_t>(f.top));
      appendLE16(b, static_cast<uint32_t>(f.width));
      appendLE16(b, static_cast<uint32_t>(f.height));
      b.push_back(0);
      const int32_t w = f.tinyRaster ? 1 : f.width, h = f.tinyRaster ? 1 : f.height;
      std::vector<uint8_t> pixels = f.pixels;
      pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h), 1);
      TMemoryStream raster;
      VXGIFLZWCompress(&raster, h, w, false, reinterpret_cast<char*>(pixels.data()), 2);
      Bytes coded = contentOf(raster);
      coded[0] = static_cast<uint8_t>(f.codeSizeByte);
      b.insert(b.end(), coded.begin(), coded.end());
    }
    if (trailer) b.push_back(0x3B);
    return b;
  }
};

std::unique_ptr<TVXBitmap> rampImage(int32_t Width, int32_t Height, int32_t Levels) {
  auto image = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<TRGB*>(image->GetScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t k = (x + y * Width) % Levels;
      const auto v = static_cast<uint8_t>(k * 255 / std::max(1, Levels - 1));
      row[x] = TRGB{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>((k * 37) & 0xFF)};
    }
  }
  return image;
}

// Whether each pixel's transparency agrees with the reference's alpha, and
// its colour where it is visible.
::testing::AssertionResult sameVisiblePixels(const Decoded& D, const ReferenceImage& R) {
  if (D.Bitmap->Width() != R.Width || D.Bitmap->Height() != R.Height)
    return ::testing::AssertionFailure() << "size " << D.Bitmap->Width() << "x" << D.Bitmap->Height() << " against "
                                         << R.Width << "x" << R.Height;
  for (int32_t y = 0; y < R.Height; ++y) {
    const auto* row = static_cast<const TRGB*>(D.Bitmap->GetScanLine(y));
    for (int32_t x = 0; x < R.Width; ++x) {
      const uint8_t* ref = R.at(x, y);
      const bool hidden = D.alphaAt(x, y) == 0;
      if (hidden != (ref[3] == 0))
        return ::testing::AssertionFailure() << "transparency differs at " << x << "," << y;
      if (!hidden && (row[x].r != ref[0] || row[x].g != ref[1] || row[x].b != ref[2]))
        return ::testing::AssertionFailure() << "colour differs at " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string gifsicleInfo(const std::string& File) {
  std::string out;
  EXPECT_TRUE(runProgram({"gifsicle", "--info", File}, &out)) << out;
  return out;
}

using GifTest = AllFormatsTest;

// ---- reading what ImageMagick writes ----------------------------------------------------

TEST_F(GifTest, ImageMagickFilesDecodeToItsPixels) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"global table", {"-size", "37x23", "gradient:red-blue", "-colors", "60"}},
      {"two colours", {"-size", "33x9", "pattern:checkerboard", "-colors", "2"}},
      {"interlaced", {"-size", "29x31", "gradient:yellow-navy", "-colors", "200", "-interlace", "GIF"}},
      {"transparent", {"-size", "24x20", "xc:none", "-fill", "red", "-draw", "circle 12,10 12,3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(std::string(c.name) + ".gif");
    std::vector<std::string> args = c.args;
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    GifReadResult r = readGif(readFile(file));
    ASSERT_FALSE(r.d.Aborting);
    EXPECT_EQ(r.frames, 1);
    EXPECT_TRUE(sameVisiblePixels(r.d, decodeWithImageMagick(file)));
    EXPECT_EQ(r.d.Params->GIF_Interlaced, std::string(c.name) == "interlaced");
    EXPECT_EQ(r.d.Params->GIF_FlagTranspColor, std::string(c.name) == "transparent");
  }
}

TEST_F(GifTest, AnimationFramesKeepTheirPlacementDisposalAndDelay) {
  const std::string file = path("anim.gif");
  ASSERT_TRUE(runImageMagick({"-size", "60x40", "xc:white", "-dispose", "none", "-delay", "7", "(", "-size", "20x20",
                              "xc:red", "-repage", "+5+5", ")", "-dispose", "background", "-delay", "0", "(", "-size",
                              "20x20", "xc:blue", "-repage", "+30+10", ")", "-dispose", "previous", "(", "-size",
                              "25x10", "xc:lime", "-repage", "+10+25", ")", "-set", "page", "60x40", "-loop", "0",
                              file}));
  const Bytes bytes = readFile(file);
  struct Expect {
    int32_t index, x, y, w, h;
    TVXGIFAction action;
    int32_t delay;
    TRGB colour;
  };
  const Expect expected[] = {{1, 5, 5, 20, 20, ioGIF_DontRemove, 7, {0, 0, 255}},
                             {2, 30, 10, 20, 20, ioGIF_DrawBackground, 0, {255, 0, 0}},
                             {3, 10, 25, 25, 10, ioGIF_RestorePrev, 0, {0, 255, 0}}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    GifReadResult r = readGif(bytes, e.index);
    ASSERT_FALSE(r.d.Aborting);
    EXPECT_EQ(r.frames, 4);
    EXPECT_EQ(r.d.Params->GIF_ImageCount(), 4);
    EXPECT_EQ(r.d.Params->GIF_WinWidth, 60);
    EXPECT_EQ(r.d.Params->GIF_WinHeight, 40);
    EXPECT_EQ(r.d.Params->GIF_XPos, e.x);
    EXPECT_EQ(r.d.Params->GIF_YPos, e.y);
    EXPECT_EQ(r.d.Bitmap->Width(), e.w);
    EXPECT_EQ(r.d.Bitmap->Height(), e.h);
    EXPECT_EQ(r.d.Params->GIF_Action, e.action);
    EXPECT_EQ(r.d.Params->GIF_DelayTime, e.delay);
    EXPECT_EQ(*static_cast<TRGB*>(r.d.Bitmap->GetScanLine(0)), e.colour);
  }
  // The front end shows the delay in milliseconds and stores hundredths.
  TVXBitmap image;
  const auto io = TVarnexaIO::CreateFromBitmap(&image);
  io->Params()->SetImageIndex(1);
  EXPECT_EQ(io->LoadFromFileGIF(file), 4);
  EXPECT_EQ(io->Params()->ImageDelayTime(), 70);
  io->Params()->SetImageDelayTime(75);
  EXPECT_EQ(io->Params()->GIF_DelayTime, 7);
}

TEST_F(GifTest, FrontEndComposesTheFrameAsTheScreenShowsIt) {
  const std::string file = path("anim.gif");
  ASSERT_TRUE(runImageMagick({"-size", "30x20", "xc:white", "-dispose", "background", "(", "-size", "10x10",
                              "xc:blue", "-repage", "+15+5", ")", "-dispose", "previous", "(", "-size", "12x6",
                              "xc:lime", "-repage", "+2+12", ")", "-dispose", "none", "(", "-size", "8x8", "xc:none",
                              "-fill", "red", "-draw", "rectangle 2,2 5,5", "-repage", "+20+8", ")", "-set", "page",
                              "30x20", "-loop", "0", file}));
  ASSERT_TRUE(runImageMagick({file, "-coalesce", path("c_%d.png")}));
  for (int32_t index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    Decoded d;
    const auto io = TVarnexaIO::CreateFromBitmap(d.Bitmap.get());
    io->Params()->SetGIF_ImageIndex(index);
    ASSERT_EQ(io->LoadFromFileGIF(file), 4);
    EXPECT_EQ(io->Params()->GIF_ImageIndex(), index);
    EXPECT_EQ(io->Params()->GIF_XPos, 0);
    if (d.Bitmap->HasAlphaChannel()) {
      d.Alpha = std::make_unique<TVXMask>();
      d.Alpha->Assign(d.Bitmap->AlphaChannel(), false);
    }
    EXPECT_TRUE(sameVisiblePixels(d, decodeWithImageMagick(path("c_" + std::to_string(index) + ".png"))));
  }
  // The generic load composes alike.
  TVXBitmap generic;
  const auto any = TVarnexaIO::CreateFromBitmap(&generic);
  any->Params()->SetImageIndex(1);
  ASSERT_TRUE(any->LoadFromFile(file, ioGIF));
  EXPECT_EQ(generic.Width(), 30);
  EXPECT_EQ(static_cast<TRGB*>(generic.GetScanLine(5))[15], (TRGB{255, 0, 0}));
  // As stored: the frame at its own size and place.
  TVXBitmap raw;
  const auto io = TVarnexaIO::CreateFromBitmap(&raw);
  io->Params()->GIF_RAWLoad = true;
  io->Params()->SetGIF_ImageIndex(2);
  ASSERT_EQ(io->LoadFromFileGIF(file), 4);
  EXPECT_EQ(raw.Width(), 12);
  EXPECT_EQ(io->Params()->GIF_XPos, 2);
}

TEST_F(GifTest, ParametersOnlyReadTellsTheFileWithoutPixels) {
  const std::string file = path("p.gif");
  ASSERT_TRUE(runImageMagick({"-size", "31x17", "xc:red", "-size", "31x17", "xc:blue", "-loop", "0", file}));
  GifReadResult r = readGif(readFile(file), 1, true);
  EXPECT_FALSE(r.d.Aborting);
  EXPECT_EQ(r.d.Params->GIF_ImageCount(), 2);
  EXPECT_EQ(r.d.Params->GIF_WinWidth, 31);
  EXPECT_EQ(r.d.Params->Width, 31);
  EXPECT_EQ(r.d.Bitmap->Width(), 0);
}

// ---- loading one frame of a long file --------------------------------------------------

// A memory stream that counts the bytes its reads hand out.
class ReadCountingStream : public TMemoryStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t got = TMemoryStream::Read(Buffer, Count);
    bytesRead += std::max<int64_t>(got, 0);
    return got;
  }
  int64_t bytesRead = 0;
};

int gFramesDecoded = 0;

void decodeCountingFrames(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, char* Data,
                          bool Raw) {
  ++gFramesDecoded;
  VXGIFLZWDecompress(Stream, Height, Width, Interlaced, Data, Raw);
}

// Four frames: a 4 x 4 checkerboard, then three of 160 x 160 noise, the
// second of which holds a code size the decoder refuses and the third of
// which is cut short with the file. Loading frame 0 or 1 reads the file's
// blocks up to that frame, passes over the later rasters by their lengths
// only (the frame count is still all four) and decodes no frame after it.
TEST_F(GifTest, LoadingAFrameReadsAndDecodesNothingPastItButCountsEveryFrame) {
  HandGif g;
  g.screenW = g.screenH = 160;
  g.frames[0].pixels = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
  uint32_t seed = 12345;
  for (int i = 0; i < 3; ++i) {
    HandGif::Frame f;
    f.width = f.height = 160;
    f.pixels.resize(160 * 160);
    for (uint8_t& p : f.pixels) {
      seed = seed * 1664525u + 1013904223u;
      p = static_cast<uint8_t>((seed >> 16) & 1);
    }
    g.frames.push_back(f);
  }
  g.frames[2].codeSizeByte = 13;
  g.trailer = false;
  Bytes file = g.bytes();
  file.resize(file.size() - 100);
  const auto size = static_cast<int64_t>(file.size());
  const uint8_t noise00 = g.frames[1].pixels[0];

  struct Case {
    const char* name;
    bool frontEnd;
    bool raw;
    int32_t index;
    int decodes;
    int64_t mostBytes;
  };
  const Case cases[] = {
      {"reader, frame 0", false, true, 0, 1, size / 8},
      {"front end, frame 0", true, false, 0, 1, size / 8},
      {"front end, frame 1 as stored", true, true, 1, 1, size / 2},
      {"front end, frame 1 composed", true, false, 1, 2, size / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadCountingStream stream;
    stream.WriteBuffer(file.data(), size);
    stream.SetPosition(0);
    stream.bytesRead = 0;
    gFramesDecoded = 0;
    TVXBitmap image;
    int32_t frames = 0;
    if (c.frontEnd) {
      const auto io = TVarnexaIO::CreateFromBitmap(&image);
      io->Params()->GIF_LZWDecompFunc = decodeCountingFrames;
      io->Params()->GIF_RAWLoad = c.raw;
      io->Params()->SetGIF_ImageIndex(c.index);
      frames = io->LoadFromStreamGIF(&stream);
      EXPECT_FALSE(io->Aborting()) << io->LastFailure();
    } else {
      TIOParams params(nullptr);
      params.GIF_LZWDecompFunc = decodeCountingFrames;
      params.SetGIF_ImageIndex(c.index);
      NullProgress progress;
      TVXMask* alpha = nullptr;
      VXReadGIFStream(&stream, &image, frames, params, progress, false, alpha, false);
      delete alpha;
      EXPECT_FALSE(progress.aborting());
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(gFramesDecoded, c.decodes);
    EXPECT_LT(stream.bytesRead, c.mostBytes) << "of " << size;
    const TRGB first = *static_cast<TRGB*>(image.GetScanLine(0));
    const uint8_t index = c.index == 0 ? 0 : noise00;
    EXPECT_EQ(first, index == 0 ? (TRGB{0, 0, 0}) : (TRGB{255, 255, 255}));
  }
}

// ---- writing --------------------------------------------------------------------------

TEST_F(GifTest, WrittenFilesReadTheSameInImageMagickAndGifsicle) {
  struct Case {
    const char* name;
    int32_t levels;     // distinct colours of the image
    bool interlaced;
    bool transparent;   // an alpha channel hiding a corner
  };
  const Case cases[] = {{"few colours", 7, false, false},
                        {"256 colours", 256, false, false},
                        {"interlaced", 40, true, false},
                        {"alpha", 20, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = rampImage(41, 27, c.levels);
    if (c.transparent) {
      TVXBitmap* alpha = image->AlphaChannel();
      for (int32_t y = 0; y < 27; ++y)
        for (int32_t x = 0; x < 41; ++x) static_cast<uint8_t*>(alpha->GetScanLine(y))[x] = x < 10 && y < 8 ? 0 : 255;
    }
    TIOParams params(nullptr);
    params.GIF_Interlaced = c.interlaced;
    params.GIF_Comments()->Add("made by the test");
    bool aborting = false;
    const Bytes bytes = writeGif(*image, params, &aborting);
    ASSERT_FALSE(aborting);
    const std::string file = path(std::string(c.name) + ".gif");
    ASSERT_TRUE(writeFile(file, bytes));
    const ReferenceImage ref = decodeWithImageMagick(file);
    ASSERT_EQ(ref.Width, 41);
    for (int32_t y = 0; y < 27; ++y)
      for (int32_t x = 0; x < 41; ++x) {
        const bool hidden = c.transparent && x < 10 && y < 8;
        ASSERT_EQ(ref.at(x, y)[3] == 0, hidden) << x << "," << y;
        if (hidden) continue;
        const TRGB p = static_cast<TRGB*>(image->GetScanLine(y))[x];
        ASSERT_EQ(ref.at(x, y)[0], p.r) << x << "," << y;
        ASSERT_EQ(ref.at(x, y)[1], p.g);
        ASSERT_EQ(ref.at(x, y)[2], p.b);
      }
    const std::string info = gifsicleInfo(file);
    EXPECT_NE(info.find("1 image"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 41x27"), std::string::npos) << info;
    EXPECT_EQ(info.find("interlaced") != std::string::npos, c.interlaced) << info;
    EXPECT_EQ(info.find("transparent") != std::string::npos, c.transparent) << info;
    EXPECT_NE(info.find("made by the test"), std::string::npos) << info;
    // And our own reader gives the pixels back.
    GifReadResult back = readGif(bytes);
    ASSERT_FALSE(back.d.Aborting);
    EXPECT_EQ(back.d.Params->GIF_Comments()->Strings(0), "made by the test");
    EXPECT_TRUE(sameVisiblePixels(back.d, ref));
  }
}

TEST_F(GifTest, ManyColoursAreReducedToAPalette) {
  auto image = std::make_unique<TVXBitmap>(64, 64, vx24RGB);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) static_cast<TRGB*>(image->GetScanLine(y))[x] = TRGB{uint8_t(x * 4), uint8_t(y * 4), 128};
  TIOParams params(nullptr);
  bool aborting = false;
  const Bytes bytes = writeGif(*image, params, &aborting);
  ASSERT_FALSE(aborting);
  const std::string file = path("many.gif");
  ASSERT_TRUE(writeFile(file, bytes));
  const PixelDifference diff = pixelDifference(*image, decodeWithImageMagick(file));
  EXPECT_LT(diff.Mean, 6.0);
  EXPECT_LT(diff.Worst, 48);
}

// ---- frames of a file -----------------------------------------------------------------

TEST_F(GifTest, InsertDeleteAndReplaceFramesOfAFile) {
  const std::string file = path("five.gif");
  const TRGB colours[5] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}, {255, 0, 255}};
  TVXBitmap image;
  const auto io = TVarnexaIO::CreateFromBitmap(&image);
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(image.Allocate(12 + i, 10, vx24RGB));
    image.Fill(TRGBA{colours[i].b, colours[i].g, colours[i].r, 255});
    io->Params()->SetGIF_ImageIndex(i);
    if (i == 0) {
      io->SaveToFileGIF(file);
    } else {
      EXPECT_EQ(io->InsertToFileGIF(file), i);
    }
    ASSERT_FALSE(io->Aborting());
  }
  EXPECT_EQ(VXFileImageCount(file), 5);
  EXPECT_NE(gifsicleInfo(file).find("5 images"), std::string::npos);
  // Frame 2 replaced: five frames, the new one at position 2.
  ASSERT_TRUE(image.Allocate(7, 9, vx24RGB));
  image.Fill(TRGBA{10, 20, 30, 255});
  io->Params()->SetGIF_ImageIndex(2);
  EXPECT_EQ(io->ReplaceFileGIF(file), 2);
  const std::string info = gifsicleInfo(file);
  EXPECT_NE(info.find("5 images"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  const Bytes bytes = readFile(file);
  const int32_t widths[5] = {12, 13, 7, 15, 16};
  for (int32_t i = 0; i < 5; ++i) {
    GifReadResult r = readGif(bytes, i);
    ASSERT_FALSE(r.d.Aborting) << i;
    EXPECT_EQ(r.d.Bitmap->Width(), widths[i]) << i;
  }
  // Deleting the first frame keeps the looping extension before the rest.
  EXPECT_EQ(VXDeleteGIFFrame(file, 0), 4);
  EXPECT_EQ(VXDeleteGIFFrame(file, 9), -1);
  const std::string after = gifsicleInfo(file);
  EXPECT_NE(after.find("4 images"), std::string::npos) << after;
  EXPECT_NE(after.find("loop forever"), std::string::npos) << after;
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_NE(after.find("image #" + std::to_string(i) + " " + std::to_string(widths[i + 1]) + "x"), std::string::npos)
        << after;
}

TEST_F(GifTest, InsertionWidensTheScreenToTheFrameAtItsPlace) {
  const std::string file = path("screen.gif");
  TVXBitmap image(10, 10, vx24RGB);
  image.Fill(TRGBA{0, 0, 0, 255});
  const auto io = TVarnexaIO::CreateFromBitmap(&image);
  io->SaveToFileGIF(file);
  io->Params()->GIF_XPos = 30;
  io->Params()->GIF_YPos = 5;
  io->Params()->SetGIF_ImageIndex(1);
  EXPECT_EQ(io->InsertToFileGIF(file), 1);
  EXPECT_NE(gifsicleInfo(file).find("logical screen 40x15"), std::string::npos);
  // A size given is taken; 0 x 0 keeps a screen that covers every frame.
  VXSetGIFScreenSize(file, 0, 64, 48);
  EXPECT_NE(gifsicleInfo(file).find("logical screen 64x48"), std::string::npos);
  VXSetGIFScreenSize(file, 0, 0, 0);
  EXPECT_NE(gifsicleInfo(file).find("logical screen 64x48"), std::string::npos);
}

// ---- hostile and damaged input ----------------------------------------------------------

TEST_F(GifTest, DamagedFilesFailClearly) {
  struct Case {
    const char* name;
    HandGif gif;
    int32_t index = 0;
    bool aborts;
  };
  std::vector<Case> cases;
  {
    Case c{"frame index past the last", HandGif{}, 1, true};
    cases.push_back(c);
  }
  {
    HandGif g;
    g.frames[0].codeSizeByte = 13;
    cases.push_back({"code size above 12", g, 0, true});
  }
  {
    HandGif g;
    g.frames[0].width = 0;
    cases.push_back({"frame without pixels", g, 0, true});
  }
  {
    HandGif g;
    g.frames[0].width = 65535;
    g.frames[0].height = 65535;
    g.frames[0].tinyRaster = true;
    cases.push_back({"huge frame, little data", g, 0, true});
  }
  {
    HandGif g;
    g.trailer = false;
    cases.push_back({"no trailer", g, 0, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifReadResult r = readGif(c.gif.bytes(), c.index);
    EXPECT_EQ(r.d.Aborting, c.aborts);
  }
  EXPECT_TRUE(readGif(bytesOf("GIF89")).d.Aborting);
  EXPECT_TRUE(readGif(bytesOf("PNG89a-not-a-gif")).d.Aborting);
}

// Three 2 x 2 frames on a screen of Width x Height.
Bytes smallFramesOnAScreen(int32_t Width, int32_t Height) {
  HandGif g;
  g.screenW = Width;
  g.screenH = Height;
  g.frames.clear();
  for (int32_t i = 0; i < 3; ++i)
    g.frames.push_back({.left = 3 * i, .top = 3 * i, .width = 2, .height = 2, .pixels = {}});
  return g.bytes();
}

// The settings of a child that loads: the temporary folder from TMPDIR and
// every image, however small, in a temporary store, so that a store left
// behind would show in the folder.
void storeEveryImageOnDisk() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  settings->DefTempPath.clear();
  settings->DefMinFileSize = 0;
}

// A screen of 65535 x 65535 around three 2 x 2 frames: the composing loads
// (one frame, every frame) refuse the screen by the pixel limit before a
// canvas is made; the same frames on a screen within the limit compose, the
// canvas handed to the loading bitmap, which stays wired to its owner.
TEST_F(GifTest, AScreenPastThePixelLimitIsRefusedBeforeComposing) {
  struct Case {
    int32_t width, height;
    bool loads;
  };
  for (const Case& c : {Case{65535, 65535, false}, Case{200, 150, true}}) {
    SCOPED_TRACE(c.width);
    const std::string file = path("screen.gif");
    ASSERT_TRUE(writeFile(file, smallFramesOnAScreen(c.width, c.height)));
    TVXBitmap single;
    int32_t changes = 0;
    single.OnChanged = [&changes](TObject*) { ++changes; };
    const auto io = TVarnexaIO::CreateFromBitmap(&single);
    io->Params()->SetImageIndex(2);
    EXPECT_EQ(io->LoadFromFile(file, ioGIF), c.loads);
    TVXMultiBitmap pages;
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
    EXPECT_EQ(mio->LoadFromFile(file, ioGIF), c.loads);
    if (c.loads) {
      EXPECT_EQ(single.Width(), c.width);
      EXPECT_EQ(static_cast<TRGB*>(single.GetScanLine(6))[6], (TRGB{255, 255, 255}));
      changes = 0;
      single.Changed();
      EXPECT_EQ(changes, 1);
      ASSERT_EQ(pages.Count(), 3);
      EXPECT_EQ(pages.GetImageWidth(2), c.width);
    } else {
      EXPECT_NE(io->LastFailure().find("GIF screen"), std::string::npos) << io->LastFailure();
      EXPECT_NE(io->LastFailure().find("exceeds the limit"), std::string::npos) << io->LastFailure();
      EXPECT_EQ(single.Width(), 0);
      EXPECT_EQ(pages.Count(), 0);
    }
  }
}

// A 16384 x 16384 screen (within the pixel limit) around three 2 x 2 frames
// in 65 bytes: the composing loads of both front ends refuse it by the size
// gate, weighed against the file's bytes, before a canvas is made. The
// canvas alone would be a gigabyte; the child has 256 MB, and its temporary
// folder stays empty. A screen the file can fill still composes.
TEST_F(GifTest, AScreenTheFileCannotFillIsRefusedBeforeACanvasIsMade) {
  const Bytes hostile = smallFramesOnAScreen(16384, 16384);
  ASSERT_LT(hostile.size(), 70u);
  const std::string file = path("screen.gif");
  ASSERT_TRUE(writeFile(file, hostile));
  TempFolder temporary("vxgiftmp");
  const BoundedRun run = runBounded(int64_t{256} << 20, temporary.path(), [&] {
    VXGetGlobalSettings()->DefTempPath.clear();
    TVXBitmap single;
    const auto io = TVarnexaIO::CreateFromBitmap(&single);
    io->Params()->SetImageIndex(2);
    if (io->LoadFromFile(file, ioGIF)) return 1;
    const std::string& why = io->LastFailure();
    if (why.find("GIF screen") == std::string::npos || why.find("cannot hold the 16384 x 16384") == std::string::npos)
      return 2;
    if (!single.IsEmpty()) return 3;
    TVXMultiBitmap pages;
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
    FailureScope failure;
    if (mio->LoadFromFile(file, ioGIF)) return 4;
    if (failure.reason().find("cannot hold the 16384 x 16384") == std::string::npos) return 5;
    return pages.Count() == 0 ? 0 : 6;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.withinBound) << "the child grew by " << run.growth << " bytes";
  EXPECT_TRUE(folderEntries(temporary.path()).empty());

  // The largest screen 65 bytes may stand for, and one pixel more.
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits);
    // (65 + 16 slack) x 4096 pixels; the bytes stay 65 for any size.
    const int32_t height = fits ? 81 : 82;
    const Bytes file2 = smallFramesOnAScreen(4096, height);
    ASSERT_EQ(file2.size(), hostile.size());
    TVXBitmap single;
    const auto io = TVarnexaIO::CreateFromBitmap(&single);
    io->Params()->SetImageIndex(2);
    TBytesStream stream(file2);
    EXPECT_EQ(io->LoadFromStream(&stream, ioGIF), fits) << io->LastFailure();
    EXPECT_EQ(single.Width(), fits ? 4096 : 0);
  }
}

// A composing load killed midway, in both front ends, with every image in a
// temporary store: the stores have no name, so the folder stays empty.
TEST_F(GifTest, ALoadKilledMidwayLeavesNoTemporaryFile) {
  HandGif g;
  g.screenW = 96;
  g.screenH = 64;
  g.frames.clear();
  for (int32_t i = 0; i < 3; ++i)
    g.frames.push_back({.left = 8 * i, .top = 4 * i, .width = 40, .height = 30, .pixels = {}});
  const std::string file = path("animation.gif");
  ASSERT_TRUE(writeFile(file, g.bytes()));
  // The kill comes as the third frame is decoded, the canvas and the frames
  // before it in their stores.
  static const std::function<void()>* killPoint = nullptr;
  static TGIFLZWDecompFunc decode = nullptr;
  static int32_t decoded = 0;
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    TempFolder temporary("vxgiftmp");
    const bool killed = killAtPoint([&](const std::function<void()>& KillPoint) {
      ::setenv("TMPDIR", temporary.path().c_str(), 1);
      storeEveryImageOnDisk();
      killPoint = &KillPoint;
      decode = VXGetGlobalSettings()->DefGIF_LZWDECOMPFUNC;
      VXGetGlobalSettings()->DefGIF_LZWDECOMPFUNC = [](TStream* Stream, int32_t Height, int32_t Width,
                                                      bool Interlaced, char* Out, bool Flag) {
        decode(Stream, Height, Width, Interlaced, Out, Flag);
        if (++decoded == 3) (*killPoint)();
      };
      if (multi) {
        TVXMultiBitmap pages;
        const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
        (void)mio->LoadFromFile(file, ioGIF);
      } else {
        TVXBitmap single;
        const auto io = TVarnexaIO::CreateFromBitmap(&single);
        io->Params()->SetImageIndex(2);
        (void)io->LoadFromFile(file, ioGIF);
      }
    });
    EXPECT_TRUE(killed);
    EXPECT_TRUE(folderEntries(temporary.path()).empty());
  }
}

TEST_F(GifTest, MissingColourTablesAndIndicesPastTheTableReadSafely) {
  HandGif g;
  g.global.clear();
  g.frames[0].pixels = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  GifReadResult r = readGif(g.bytes());
  ASSERT_FALSE(r.d.Aborting);
  const auto* row = static_cast<TRGB*>(r.d.Bitmap->GetScanLine(0));
  EXPECT_EQ(row[0], (TRGB{0, 0, 0}));
  EXPECT_EQ(row[1], (TRGB{255, 255, 255}));
  // A two-entry table and indices 2 and 3: black.
  HandGif small;
  small.frames[0].pixels = g.frames[0].pixels;
  GifReadResult s = readGif(small.bytes());
  ASSERT_FALSE(s.d.Aborting);
  const auto* srow = static_cast<TRGB*>(s.d.Bitmap->GetScanLine(0));
  EXPECT_EQ(srow[1], (TRGB{255, 255, 255}));
  EXPECT_EQ(srow[2], (TRGB{0, 0, 0}));
  EXPECT_EQ(srow[3], (TRGB{0, 0, 0}));
}

TEST_F(GifTest, FrameOutsideTheScreenIsReadAtItsOwnSize) {
  HandGif g;
  g.frames[0].left = 3;
  g.frames[0].top = 2;
  g.frames[0].control = true;
  g.frames[0].transparentIndex = 0;
  GifReadResult r = readGif(g.bytes());
  ASSERT_FALSE(r.d.Aborting);
  EXPECT_EQ(r.d.Bitmap->Width(), 4);
  EXPECT_EQ(r.d.Params->GIF_XPos, 3);
  EXPECT_EQ(r.d.Params->GIF_WinWidth, 4);
  ASSERT_TRUE(r.d.Params->GIF_FlagTranspColor);
  ASSERT_NE(r.d.Alpha, nullptr);
}

TEST_F(GifTest, EveryTruncationFailsOrReadsWithoutFault) {
  const std::string file = path("t.gif");
  ASSERT_TRUE(runImageMagick({"-size", "19x13", "gradient:red-blue", "-colors", "30", "-size", "19x13",
                              "gradient:green-white", "-colors", "30", "-loop", "0", file}));
  const Bytes bytes = readFile(file);
  forEachPrefix(bytes, [](const Bytes& Prefix) {
    for (int32_t index : {0, 1}) (void)readGif(Prefix, index);
    TMemoryStream stream;
    stream.Write(Prefix.data(), static_cast<int64_t>(Prefix.size()));
    stream.SetPosition(0);
    EXPECT_LE(gifStreamFrameCount(&stream), 2);
  });
}

}  // namespace
}  // namespace varnexa::testing
