// The readers' one size gate and the codecs' one failure path: claims the
// data cannot code are refused before anything is allocated, with a reason
// naming the codec and the value; legitimately small files of independent
// tools still load; every codec family gives its reason.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/bmp/bmp_codec.h"
#include "codecs/ico/ico_codec.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/pcx/pcx_codec.h"
#include "codecs/png/png_codec.h"
#include "codecs/pnm/pnm_codec.h"
#include "codecs/rawpixels/raw_pixels_codec.h"
#include "codecs/targa/targa_codec.h"
#include "foundation/failure.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "png_crc.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// What a read left: the flag, the recorded reason and the bitmap.
struct Outcome {
  // The progress record that run builds is bound to this flag while the reader works; after run
  // returns it is plain data saying whether the reader gave up.
  bool Aborting = false;
  std::string Reason;
  // Made up front, so a test can ask for the bitmap's size or emptiness after a refusal without
  // checking for null first.
  std::unique_ptr<TVXBitmap> Bitmap = std::make_unique<TVXBitmap>();
  std::unique_ptr<TIOParams> Params = std::make_unique<TIOParams>(nullptr);
};

using Reader = std::function<void(TStream&, TVXBitmap&, TIOParams&, TProgressRec&)>;

// Runs one reader on a fresh bitmap and fresh parameters. The failure scope must be open before
// Read starts and must be asked for the reason before it closes at the end of this function. A
// read that succeeds is expected to leave the reason empty, which the tests of loadable files
// check.
Outcome run(TStream& Stream, const Reader& Read) {
  Outcome o;
  FailureScope scope;
  TProgressRec progress;
  VXInitNullProgress(o.Aborting, true, progress);
  Read(Stream, *o.Bitmap, *o.Params, progress);
  o.Reason = scope.reason();
  return o;
}

Outcome run(const Bytes& Data, const Reader& Read) {
  TBytesStream stream(Data);
  return run(stream, Read);
}

// The return value is dropped, since the tests judge a read by the flag and the reason. The first
// boolean is the header-only switch: false here for a full decode, true in the header-alone check
// further down.
void readJpegStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
  (void)VXReadJPEGStream(&S, nullptr, &B, P, R, false, false, true, false, true, true, -1, false);
}

void readPngStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) { VXReadPNGStream(&S, &B, P, false, R); }

// The size argument covers the whole stream, headers included. A mask handed back through alpha is
// released on return, because these tests look at the bitmap and the reason, not at the mask.
void readBmpStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
  std::unique_ptr<TVXMask> alpha;
  VXReadBMPStream(&S, &B, static_cast<int32_t>(S.Size()), &P, R, false, false, alpha, false);
}

void readPcxStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
  VXReadPCXStream(&S, &B, P, S.Size(), R, false);
}

void readDcxStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) { VXReadDCXStream(&S, &B, P, false, R); }

// This reader hands its mask back through a raw pointer that the caller owns, hence the delete. If
// no mask was made the pointer is still null and deleting it does nothing.
void readTgaStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
  TVXMask* alpha = nullptr;
  VXReadTGAStream(S, B, P, R, false, alpha, false);
  delete alpha;
}

void readPnmStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) { VXReadPXMStream(&S, &B, P, R, false); }

void readWbmpStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) { VXReadWBMPStream(&S, &B, P, R, false); }

void readIcoStream(TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
  std::unique_ptr<TVXMask> alpha;
  VXReadICOStream(&S, &B, P, false, R, alpha, false, kIcoCheck256Accept);
}

// Stores the low 16 bits, low byte first, and overwrites in place: both bytes must already exist
// in B. For example 639 (0x027F) becomes 7F 02.
void put16(Bytes& B, size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
// Low half first. The first call may be given the full value because put16 keeps just its low 16
// bits.
void put32(Bytes& B, size_t At, uint32_t V) {
  put16(B, At, V);
  put16(B, At + 2, V >> 16);
}
// High byte first, the order JPEG and PNG use for their header fields, with the same need for
// existing bytes as put16.
void putBig16(Bytes& B, size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V >> 8);
  B[At + 1] = static_cast<uint8_t>(V);
}
// High half first, so 16384 (0x00004000) is stored as 00 00 40 00.
void putBig32(Bytes& B, size_t At, uint32_t V) {
  putBig16(B, At, V >> 16);
  putBig16(B, At + 2, V);
}

Bytes textBytes(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

// A is taken by value, so the caller's bytes stay as they were and the extended copy is returned.
Bytes joined(Bytes A, const Bytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// A Windows 3 bitmap: file header, 40-byte info header, Pixels.
Bytes bmpFile(int32_t Width, int32_t Height, int BitCount, uint32_t Compression, const Bytes& Palette,
              const Bytes& Pixels) {
  // 54 is the 14-byte file header plus the 40-byte info header, and the pixel data starts right
  // after the palette. An 8-byte palette with 2 pixel bytes gives a file size of 64, a pixel
  // offset of 62 and 2 colours used. Pixels is appended as given, so the dimensions may claim far
  // more than is there.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(54 + Palette.size() + Pixels.size()));
  put32(b, 10, static_cast<uint32_t>(54 + Palette.size()));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(Width));
  put32(b, 22, static_cast<uint32_t>(Height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<uint32_t>(BitCount));
  put32(b, 30, Compression);
  put32(b, 46, static_cast<uint32_t>(Palette.size() / 4));
  return joined(joined(b, Palette), Pixels);
}

// The first segment of that marker code: its offset (of the FF).
size_t segmentAt(const Bytes& Jpeg, uint8_t Code) {
  // The walk starts behind the two-byte start of image marker. A segment's length field counts
  // itself but not the marker, so the step is 2 plus that length. It ends at the first position
  // that does not hold FF. Offset 0 can stand for "not found" because no segment can start before
  // offset 2.
  size_t pos = 2;
  while (pos + 4 <= Jpeg.size() && Jpeg[pos] == 0xFF) {
    if (Jpeg[pos + 1] == Code) return pos;
    pos += 2 + (size_t{Jpeg[pos + 2]} << 8 | Jpeg[pos + 3]);
  }
  return 0;
}

// The JPEG with its frame claiming Width x Height, a comment segment after
// the start of image padding it to Length bytes.
Bytes claimingJpeg(Bytes Jpeg, uint8_t Frame, uint16_t Width, uint16_t Height, size_t Length) {
  // Counted from the marker, the frame segment holds FF and the code, two length bytes and the
  // precision, so the height sits at +5 and the width at +7. Both are patched before the comment
  // goes in, because the insertion shifts what follows and would make this offset stale.
  const size_t sof = segmentAt(Jpeg, Frame);
  EXPECT_GT(sof, 0u);
  putBig16(Jpeg, sof + 5, Height);
  putBig16(Jpeg, sof + 7, Width);
  EXPECT_LE(Jpeg.size() + 4, Length);
  // Length must be at least the JPEG's size plus 4, the size of an empty comment segment. A
  // 300-byte JPEG brought to 704 bytes gets 400 blanks: the length field says 402, as it counts
  // its own two bytes, and the whole segment takes 404.
  const size_t pad = Length - Jpeg.size() - 4;
  Bytes comment{0xFF, 0xFE, 0, 0};
  putBig16(comment, 2, static_cast<uint32_t>(pad + 2));
  comment.resize(4 + pad, ' ');
  Jpeg.insert(Jpeg.begin() + 2, comment.begin(), comment.end());
  return Jpeg;
}

// The PNG with its header claiming Width x Height (the CRC made anew).
Bytes claimingPng(Bytes Png, uint32_t Width, uint32_t Height) {
  // The header chunk follows the 8-byte signature: length at 8, type at 12, width at 16, height at
  // 20, CRC at 29. The CRC covers the type and the 13 data bytes, hence 17 bytes from offset 12.
  // With a stale CRC the reader would stop at the checksum and the size check would go untested.
  putBig32(Png, 16, Width);
  putBig32(Png, 20, Height);
  putBig32(Png, 29, pngCrc32(Png.data() + 12, 17));
  return Png;
}

// The bytes of a PNG's image data chunks.
size_t idatBytes(const Bytes& Png) {
  // A chunk takes 12 bytes besides its data: length, type and CRC, four each. The loop header has
  // no step because the advance depends on the length just read.
  size_t total = 0;
  for (size_t p = 8; p + 8 <= Png.size();) {
    const size_t length = size_t{Png[p]} << 24 | size_t{Png[p + 1]} << 16 | size_t{Png[p + 2]} << 8 | Png[p + 3];
    if (std::memcmp(&Png[p + 4], "IDAT", 4) == 0) total += length;
    p += 12 + length;
  }
  return total;
}

class SizeGate : public NativeJpegTest {
protected:
  // A uniform grey pixmap, or a uniform colour one.
  std::string uniformPnm(int32_t Width, int32_t Height, bool Colour) {
    // The name depends on the colour choice alone, so a second call of the same kind overwrites
    // the first file. Callers that need both kinds at once can have them, since the extensions
    // differ.
    const std::string file = path(Colour ? "uniform.ppm" : "uniform.pgm");
    Bytes b = textBytes(std::string(Colour ? "P6\n" : "P5\n") + std::to_string(Width) + " " +
                        std::to_string(Height) + "\n255\n");
    const Bytes pixel = Colour ? Bytes{200, 100, 50} : Bytes{128};
    for (int64_t i = 0; i < int64_t{Width} * Height; ++i) b.insert(b.end(), pixel.begin(), pixel.end());
    writeFile(file, b);
    return file;
  }

  Bytes cjpeg(const std::string& Source, const std::vector<std::string>& Options) {
    // Each call writes the same output file and returns its bytes, so earlier results stay valid
    // when a later call replaces the file.
    const std::string out = path("cjpeg.jpg");
    std::vector<std::string> argv{"cjpeg"};
    argv.insert(argv.end(), Options.begin(), Options.end());
    argv.insert(argv.end(), {"-outfile", out, Source});
    EXPECT_TRUE(runProgram(argv));
    return readFile(out);
  }

  // The extension of Name selects the output format, and the output path has to be the last
  // argument.
  Bytes imageMagick(const std::vector<std::string>& Args, const std::string& Name) {
    std::vector<std::string> args = Args;
    args.push_back(path(Name));
    EXPECT_TRUE(runImageMagick(args));
    return readFile(path(Name));
  }
};

// ---- the motivating fault: a few hundred bytes claiming 16384 x 16384 --------------------

TEST_F(SizeGate, JpegClaimingMoreThanItsBytesCanCodeIsRefusedBeforeDecoding) {
  // An 8 x 8 image codes to very little, which leaves room for the padding comment within 704
  // bytes; the frame header is then changed to claim 16384 x 16384.
  const std::string tiny = uniformPnm(8, 8, false);
  const struct {
    const char* Name;
    Bytes File;
  } cases[] = {
      {"baseline", claimingJpeg(cjpeg(tiny, {"-grayscale"}), 0xC0, 16384, 16384, 704)},
      {"progressive", claimingJpeg(cjpeg(tiny, {"-grayscale", "-progressive"}), 0xC2, 16384, 16384, 704)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.File.size(), 704u);
    Outcome o = run(c.File, readJpegStream);
    EXPECT_TRUE(o.Aborting);
    // 16384 x 16384 is 268435456 pixels, exactly the pixel limit and not above it, so it is the
    // byte count that refuses the file. The image has 2048 x 2048 = 4194304 blocks; at 2 bits a
    // block that makes 1048576 bytes for baseline, and at 1 bit 524288 for progressive.
    EXPECT_EQ(o.Reason, "JPEG: 704 bytes cannot hold the 16384 x 16384 image (it needs at least " +
                            std::string(c.Name[0] == 'b' ? "1048576" : "524288") + ")");
    // Refused before the image, or the decoder's buffers, were allocated.
    EXPECT_TRUE(o.Bitmap->IsEmpty());

    // The header alone still reads: the size is what the file says.
    TBytesStream stream(c.File);
    TIOParams params(nullptr);
    TVXBitmap bitmap;
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    (void)VXReadJPEGStream(&stream, nullptr, &bitmap, params, progress, true, false, false, false, true, false, -1,
                           false);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(params.Width, 16384);

    // The lossless transform decodes every coefficient: refused the same way.
    TBytesStream in(c.File);
    TBytesStream out;
    // The transform writes to the captured stream and leaves the bitmap and parameters that run
    // supplies alone. An output still empty afterwards shows that the refusal came before the
    // first byte was written.
    Outcome t = run(in, [&out](TStream& S, TVXBitmap&, TIOParams&, TProgressRec& R) {
      VXJpegLosslessTransformStream(&S, &out, R, 6, false, 0, TRect{}, false);
    });
    EXPECT_TRUE(t.Aborting);
    EXPECT_NE(t.Reason.find("JPEG: 704 bytes cannot hold the 16384 x 16384 image"), std::string::npos) << t.Reason;
    EXPECT_EQ(out.Size(), 0);
  }
}

// The 512 x 512 claim needs 262144 / 256 = 1024 bytes and the thumbnail has 400, so reading it
// alone is refused. That is asserted first; otherwise the clean result for the outer image would
// prove nothing about a failing thumbnail.
TEST_F(SizeGate, AThumbnailTheGateRefusesKeepsItsReasonAwayFromTheImage) {
  const std::string tiny = uniformPnm(8, 8, false);
  const Bytes thumbnail = claimingJpeg(cjpeg(tiny, {"-grayscale"}), 0xC0, 512, 512, 400);
  ASSERT_TRUE(run(thumbnail, readJpegStream).Reason.starts_with("JPEG: 400 bytes cannot hold the 512 x 512 image"));
  // exiftool puts it into the EXIF block of a small image.
  writeFile(path("thumbnail.jpg"), thumbnail);
  writeFile(path("image.jpg"), cjpeg(tiny, {}));
  ASSERT_TRUE(runProgram({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + path("thumbnail.jpg"),
                          path("image.jpg")}));
  // The EXIF reader decodes its thumbnail through the registered codecs.
  registerBuiltinFormats();
  // The registration is global, so it has to be undone even when the test leaves early; the
  // destructor does that on each way out.
  struct Unregister {
    ~Unregister() { unregisterBuiltinFormats(); }
  } unregister;
  // Metadata reading is switched on before the decode, so that the EXIF block and the thumbnail
  // inside it are visited during the same read.
  Outcome o = run(readFile(path("image.jpg")), [](TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
    P.GetMetaData = true;
    readJpegStream(S, B, P, R);
  });
  EXPECT_FALSE(o.Aborting);
  // The thumbnail's failure must not reach the scope opened in run: the outer image loaded, so its
  // flag stays clear and its reason empty.
  EXPECT_EQ(o.Reason, "");
  EXPECT_EQ(o.Bitmap->Width(), 8);
  EXPECT_TRUE(o.Params->EXIF_HasEXIFData);
  EXPECT_TRUE(o.Params->EXIF_Bitmap() == nullptr || o.Params->EXIF_Bitmap()->IsEmpty());
}

// ---- legitimately high compression of independent tools loads ---------------------------------

TEST_F(SizeGate, UniformImagesOfCjpegAndImageMagickStillLoad) {
  // A uniform image is as small as its coding allows: optimal Huffman codes
  // spend 2 bits a block, right at the gate's bound (and the headers above
  // it); arithmetic coding spends next to nothing.
  const std::string grey = uniformPnm(2048, 1024, false);
  const std::string colour = uniformPnm(1024, 1024, true);
  const struct {
    const char* Name;
    Bytes File;
    int32_t Width;
    bool Grey;
  } jpegs[] = {
      {"baseline grey, optimal codes", cjpeg(grey, {"-grayscale", "-optimize"}), 2048, true},
      {"progressive grey", cjpeg(grey, {"-grayscale", "-progressive"}), 2048, true},
      {"arithmetic grey", cjpeg(grey, {"-grayscale", "-arithmetic"}), 2048, true},
      {"progressive arithmetic grey", cjpeg(grey, {"-grayscale", "-progressive", "-arithmetic"}), 2048, true},
      {"baseline 4:2:0 colour, optimal codes", cjpeg(colour, {"-optimize"}), 1024, false},
      {"progressive 4:2:0 colour", cjpeg(colour, {"-progressive"}), 1024, false},
  };
  for (const auto& c : jpegs) {
    SCOPED_TRACE(c.Name);
    Outcome o = run(c.File, readJpegStream);
    EXPECT_FALSE(o.Aborting) << o.Reason;
    EXPECT_EQ(o.Reason, "");
    // The size is asserted, not just expected, because the pixel check below reads the last column
    // of the last row and needs the bitmap to have it.
    ASSERT_EQ(o.Bitmap->Width(), c.Width);
    ASSERT_EQ(o.Bitmap->Height(), 1024);
    if (c.Grey) {
      EXPECT_EQ(o.Bitmap->GetPixels(c.Width - 1, 1023), (TRGB{128, 128, 128}));
    }
  }
  // The optimal-code files are within a few hundred bytes of the bound
  // (2048 x 1024 / 256 for grey, 1024 x 1024 x 1.5 / 256 for 4:2:0 colour):
  // the bound is as tight as a real encoder.
  EXPECT_LT(jpegs[0].File.size(), 2048u * 1024 / 256 + 512);
  // For 4:2:0, two chroma planes of a quarter size each add half to the luma samples, hence the
  // factor 3 / 2. The bound is 6144 bytes, and the test allows 1024 more for headers and tables.
  EXPECT_LT(jpegs[4].File.size(), 1024u * 1024 * 3 / 2 / 256 + 1024);

  const struct {
    const char* Name;
    Bytes File;
  } pngs[] = {
      {"8-bit grey", imageMagick({"-size", "2048x1024", "xc:gray50", "-depth", "8", "-quality", "90"}, "grey.png")},
      {"one colour, palette", imageMagick({"-size", "2048x1024", "xc:#c86432"}, "palette.png")},
      {"white", imageMagick({"-size", "2048x1024", "xc:white"}, "white.png")},
  };
  for (const auto& c : pngs) {
    SCOPED_TRACE(c.Name);
    Outcome o = run(c.File, readPngStream);
    EXPECT_FALSE(o.Aborting) << o.Reason;
    EXPECT_EQ(o.Bitmap->Width(), 2048);
    EXPECT_EQ(o.Bitmap->Height(), 1024);
  }
  // The image data inflates some 600 times (rows of 2049 bytes with the
  // filter byte); deflate's bound is 1032.
  EXPECT_GT(2049u * 1024 / idatBytes(pngs[0].File), 400u);
}

// ---- where the stream cannot tell its size ------------------------------------------------------

// A stream over bytes that cannot tell its position or size, as a pipe
// cannot.
class PipeStream : public TStream {
public:
  explicit PipeStream(Bytes Data) : fData(std::move(Data)) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // The count is cut to what is left, and a negative request becomes 0. Past the end this yields
    // 0 bytes, which is how a reader learns that the data is over.
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(fData.size()) - fNext));
    if (n > 0) std::memcpy(Buffer, fData.data() + fNext, static_cast<size_t>(n));
    fNext += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  // Seeking fails whatever is asked and leaves fNext alone, so the data can be read forward just
  // once.
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

private:
  Bytes fData;
  int64_t fNext = 0;
};

TEST_F(SizeGate, WithoutAStreamSizeThePixelLimitHoldsAndReadingStopsAtTheEnd) {
  // The pixel limit needs no size.
  PipeStream huge(joined(textBytes("P5\n20000 20000\n255\n"), Bytes(10, 7)));
  // 20000 x 20000 is 400000000 pixels, above the limit of 268435456, so the header alone is enough
  // to refuse it.
  Outcome refused = run(huge, readPnmStream);
  EXPECT_TRUE(refused.Aborting);
  EXPECT_EQ(refused.Reason, "PNM: the 20000 x 20000 image exceeds the limit of 268435456 pixels");
  EXPECT_TRUE(refused.Bitmap->IsEmpty());
  // A size within it is read until the data ends.
  for (const auto& [name, data, read] : std::vector<std::tuple<const char*, Bytes, Reader>>{
           {"PNM", joined(textBytes("P5\n300 200\n255\n"), Bytes(1000, 7)), readPnmStream},
           {"WBMP", joined(Bytes{0, 0, 0x82, 0x2C, 0x81, 0x48}, Bytes(1000, 0xF0)), readWbmpStream},
       }) {
    SCOPED_TRACE(name);
    // The PNM needs 300 x 200 = 60000 bytes and gets 1000. WBMP codes numbers in 7-bit groups: 82
    // 2C is 2 x 128 + 44 = 300 and 81 48 is 128 + 72 = 200, so its 200 rows of 38 bytes need 7600.
    // Both must stop with a reason when the data runs out.
    PipeStream pipe(data);
    Outcome o = run(pipe, read);
    EXPECT_TRUE(o.Aborting);
    EXPECT_NE(o.Reason.find("before"), std::string::npos) << o.Reason;
  }
}

// ---- every codec family gives its reason --------------------------------------------------------

TEST_F(SizeGate, EveryReaderRefusesWithTheCodecAndTheOffendingValue) {
  const Bytes jpeg = cjpeg(uniformPnm(16, 16, false), {"-grayscale"});
  Bytes precision12 = jpeg;
  // Byte 4 of the frame segment is the sample precision, between the length field and the height.
  precision12[segmentAt(jpeg, 0xC0) + 4] = 12;
  const Bytes png = imageMagick({"-size", "16x16", "xc:gray50"}, "small.png");
  Bytes badCrc = png;
  // Offset 29 is the first byte of the header chunk's CRC. Flipping bits in it leaves the header
  // fields intact, so the checksum is the one thing wrong.
  badCrc[29] ^= 0x55;
  Bytes tga(18, 0);
  tga[2] = 5;
  Bytes rleTga(18, 0);
  // Type 10 is run-length true colour. A packet of 4 bytes covers at most 128 pixels, so 4096 x
  // 4096 = 16777216 pixels take at least 131072 packets, or 524288 bytes.
  rleTga[2] = 10;
  put16(rleTga, 12, 4096);
  put16(rleTga, 14, 4096);
  rleTga[16] = 24;
  rleTga.resize(18 + 1000, 0);
  Bytes pcx(128, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  // PCX stores the last column and row, not the size, so 639 and 479 mean 640 x 480. Two bytes
  // code at most 63 pixels: 307200 x 2 / 63 rounds up to 9753. The 1768 bytes available are those
  // behind the 128-byte header, the 768 at the end included.
  put16(pcx, 8, 639);
  put16(pcx, 10, 479);
  pcx[65] = 1;
  put16(pcx, 66, 640);
  pcx.resize(128 + 1000 + 768, 0);
  // An icon whose one image has 3 bits a pixel.
  Bytes ico(6 + 16 + 40 + 32, 0);
  put16(ico, 2, 1);
  put16(ico, 4, 1);
  ico[6] = 16;
  ico[7] = 16;
  // The image starts at 22, behind the 6-byte file header and one 16-byte directory entry. Its
  // info header gives the height as 32 for a 16-row icon, because the colour rows and the mask
  // rows are counted together.
  put32(ico, 6 + 12, 22);
  put32(ico, 22, 40);
  put32(ico, 26, 16);
  put32(ico, 30, 32);
  put16(ico, 34, 1);
  put16(ico, 36, 3);
  const Bytes raw(50, 0);

  const struct {
    const char* Name;
    Bytes Data;
    Reader Read;
    std::string Reason;
  } cases[] = {
      {"BMP bit count", bmpFile(4, 4, 7, 0, {}, Bytes(16, 0)), readBmpStream, "BMP: bit count 7 is not supported"},
      {"BMP pixel limit", bmpFile(100000, 100000, 24, 0, {}, Bytes(8, 0)), readBmpStream,
       "BMP: the 100000 x 100000 image exceeds the limit of 268435456 pixels"},
      {"BMP RLE ratio", bmpFile(1000, 1000, 8, 1, Bytes(8, 0), {0, 1}), readBmpStream,
       "BMP: 2 bytes cannot hold the 1000 x 1000 image (it needs at least 3651)"},
      {"PCX header", Bytes(12, 10), readPcxStream, "PCX: 12 bytes cannot hold the 128-byte header"},
      {"PCX run ratio", pcx, readPcxStream, "PCX: 1768 bytes cannot hold the 640 x 480 image (it needs at least 9753)"},
      {"DCX table", Bytes(20, 1), readDcxStream, "DCX: there is no page table of any page"},
      {"TGA type", tga, readTgaStream, "TGA: image type 5 is not supported"},
      {"TGA run ratio", rleTga, readTgaStream,
       "TGA: 1000 bytes cannot hold the 4096 x 4096 image (it needs at least 524288)"},
      {"PNM raster", joined(textBytes("P6\n1000 1000\n255\n"), Bytes(10, 0)), readPnmStream,
       "PNM: 10 bytes cannot hold the 1000 x 1000 image (it needs at least 3000000)"},
      {"PNM maximum", textBytes("P5\n4 4\n70000\n"), readPnmStream, "PNM: the maximum value 70000 is out of range"},
      {"WBMP rows", Bytes{0, 0, 0x87, 0x68, 0x87, 0x68, 1, 2}, readWbmpStream,
       "WBMP: 2 bytes cannot hold the 1000 x 1000 image (it needs at least 125000)"},
      {"ICO bit count", ico, readIcoStream, "ICO: bit count 3 is not supported"},
      {"PNG header CRC (the library's message)", badCrc, readPngStream, "PNG: IHDR: CRC error"},
      {"PNG inflate ratio", claimingPng(png, 16384, 16384), readPngStream, "PNG: "},
      {"JPEG precision (the library's message)", precision12, readJpegStream,
       "JPEG: Unsupported JPEG data precision 12"},
      {"JPEG without a start", Bytes(200, 0), readJpegStream, "JPEG: no start of image in the first 150 bytes"},
      {"raw pixels", raw,
       [](TStream& S, TVXBitmap& B, TIOParams& P, TProgressRec& R) {
         // Raw pixels carry no dimensions, so the bitmap allocated beforehand supplies them: 10
         // pixels of 3 bytes make 30 bytes a row, and 10 rows make 300. The 8-bit alignment adds
         // no padding.
         ASSERT_TRUE(B.Allocate(10, 10, vx24RGB));
         P.BMPRAW_RowAlign = 8;
         VXReadBMPRAWStream(&S, &B, P, R);
       },
       "Raw pixels: 50 bytes cannot hold a header of 0 and 300 bytes of pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Outcome o = run(c.Data, c.Read);
    EXPECT_TRUE(o.Aborting);
    // Compared as a prefix, since some reasons go on with details; for the PNG inflate case the
    // table gives just the codec name, and the check after the loop looks for the size.
    EXPECT_EQ(o.Reason.substr(0, c.Reason.size()), c.Reason) << o.Reason;
  }
  // The PNG claim names the size the data cannot hold.
  Outcome hugePng = run(claimingPng(png, 16384, 16384), readPngStream);
  EXPECT_NE(hugePng.Reason.find("cannot hold the 16384 x 16384 image"), std::string::npos) << hugePng.Reason;
  EXPECT_TRUE(hugePng.Bitmap->IsEmpty());
}

TEST_F(SizeGate, EveryWriterReportsAShortWriteWithItsCodec) {
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(64, 64, vx24RGB));
  image.Fill(TRGBA{10, 200, 30, 255});
  using Writer = std::function<void(TStream&, TIOParams&, TProgressRec&)>;
  // The icon writer takes a list of sizes and a matching list of bit depths; here one 32 x 32
  // image at 24 bits.
  const std::array<ICOSize, 1> sizes{ICOSize{32, 32}};
  const std::array<int32_t, 1> depths{24};
  const struct {
    const char* Codec;
    Writer Write;
  } cases[] = {
      {"BMP", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWriteBMPStream(&S, &image, &P, R, false); }},
      {"PNG", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWritePNGStream(&S, &image, P, nullptr, R); }},
      {"JPEG", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWriteJPEGStream(&S, &image, P, R); }},
      {"PCX", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWritePCXStream(&S, &image, P, R); }},
      {"TGA", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWriteTGAStream(S, image, P, nullptr, R); }},
      {"PNM", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWritePXMStream(&S, &image, P, R); }},
      {"WBMP", [&](TStream& S, TIOParams&, TProgressRec& R) { VXWriteWBMPStream(&S, &image, R); }},
      {"ICO", [&](TStream& S, TIOParams& P, TProgressRec& R) { VXWriteICOStream(&S, &image, P, R, sizes, depths); }},
      {"Raw pixels", [&](TStream& S, TIOParams& P, TProgressRec& R) {
         P.BMPRAW_RowAlign = 8;
         VXWriteBMPRAWStream(&S, &image, P, R);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Codec);
    // Ten bytes hold none of these files; even the 1-bit WBMP needs 512 bytes for 64 rows of 64
    // pixels.
    ShortStream full(10);
    TIOParams params(nullptr);
    bool aborting = false;
    // Opened anew for each case, so a reason left by one writer cannot satisfy the check for the
    // next.
    FailureScope scope;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    c.Write(full, params, progress);
    EXPECT_TRUE(aborting);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for the prefix.
    EXPECT_EQ(scope.reason().rfind(std::string(c.Codec) + ": ", 0), 0u) << scope.reason();
  }
}

}  // namespace
}  // namespace varnexa::testing
