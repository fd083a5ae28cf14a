// JPEG rewriting without decoding: EXIF and IPTC injection checked by their
// placement and by exiftool reading the values back, lossless transforms
// checked against jpegtran doing the same operation (both decoded by djpeg),
// and truncated or hostile input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec_fixture.h"
#include "formats/builtin_formats.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// ---- helpers ----

struct Seg {
  uint8_t Code;
  // The bytes after the length field; the marker and the length itself are not included.
  std::vector<uint8_t> Payload;
};

// The segments after SOI up to the first SOS (SOS included, without payload).
std::vector<Seg> segmentsOf(const std::vector<uint8_t>& Jpeg) {
  std::vector<Seg> out;
  // Starts right after the two SOI bytes, which are taken for granted. The walk expects each
  // marker to follow the previous segment directly, so a file with fill bytes between segments is
  // not listed correctly.
  size_t p = 2;
  while (p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF) {
    const uint8_t code = Jpeg[p + 1];
    if (code == 0xDA) {
      out.push_back({code, {}});
      break;
    }
    // The length is big-endian and counts its own two bytes but not the marker. For FF E0 00 04 it
    // is 4, so the payload is 2 bytes and the next marker lies 6 bytes further on.
    const size_t length = (size_t{Jpeg[p + 2]} << 8) | Jpeg[p + 3];
    // A length that is too small or runs past the data ends the walk, and the segments found so
    // far are still returned.
    if (length < 2 || p + 2 + length > Jpeg.size()) break;
    out.push_back({code, std::vector<uint8_t>(Jpeg.begin() + static_cast<std::ptrdiff_t>(p + 4),
                                              Jpeg.begin() + static_cast<std::ptrdiff_t>(p + 2 + length))});
    p += 2 + length;
  }
  return out;
}

bool startsWith(const std::vector<uint8_t>& Payload, const std::string& Text) {
  return Payload.size() >= Text.size() && std::memcmp(Payload.data(), Text.data(), Text.size()) == 0;
}

// "E0 E1x ..." style description of the segment order: an APP1 holding EXIF
// shows as "E1x", one holding anything else as "E1".
std::string orderOf(const std::vector<uint8_t>& Jpeg) {
  std::string s;
  char text[8];
  for (const Seg& seg : segmentsOf(Jpeg)) {
    std::snprintf(text, sizeof text, "%02X", seg.Code);
    if (!s.empty()) s += ' ';
    s += text;
    // The "x" is what lets the tests tell EXIF from XMP, since both are stored in APP1 segments.
    if (seg.Code == 0xE1 && startsWith(seg.Payload, "Exif")) s += 'x';
  }
  return s;
}

// Builds one marker segment. The length field covers itself as well as the payload, so the 9
// characters of "a comment" are written with length 00 0B. The payload can hold at most 65533
// bytes for the length to fit its 16 bits.
std::vector<uint8_t> segment(uint8_t Code, const std::string& Payload) {
  std::vector<uint8_t> s = {0xFF, Code, static_cast<uint8_t>((Payload.size() + 2) >> 8),
                            static_cast<uint8_t>((Payload.size() + 2) & 0xFF)};
  s.insert(s.end(), Payload.begin(), Payload.end());
  return s;
}

// Jpeg with its APP segments removed and Extra put right after SOI.
std::vector<uint8_t> withHeadSegments(const std::vector<uint8_t>& Jpeg, const std::vector<uint8_t>& Extra) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  out.insert(out.end(), Extra.begin(), Extra.end());
  // The loop steps over each APP0 to APP15 segment at the head and stops at the first other
  // marker. An APP0 of length 16 moves p from 2 to 20.
  size_t p = 2;
  while (Jpeg[p + 1] >= 0xE0 && Jpeg[p + 1] <= 0xEF) p += 2 + ((size_t{Jpeg[p + 2]} << 8) | Jpeg[p + 3]);
  out.insert(out.end(), Jpeg.begin() + static_cast<std::ptrdiff_t>(p), Jpeg.end());
  return out;
}

// Out receives whatever was written even when the injection fails, so tests can look at partial
// output as well as at the result.
bool injectEXIF(const std::vector<uint8_t>& In, TIOParams& Params, std::vector<uint8_t>& Out) {
  TBytesStream in(In);
  TMemoryStream out;
  bool aborting = false;
  NullProgress progress(aborting);
  const bool ok = VXInjectJPEGEXIF(&in, &out, Params, progress);
  Out = contentOf(out);
  return ok;
}

// The counterpart of injectEXIF for an IPTC list; here too Out is filled whatever the result.
bool injectIPTC(const std::vector<uint8_t>& In, TVXIPTCInfoList* Iptc, std::vector<uint8_t>& Out) {
  TBytesStream in(In);
  TMemoryStream out;
  bool aborting = false;
  NullProgress progress(aborting);
  const bool ok = VXInjectJPEGIPTC(&in, &out, Iptc, progress);
  Out = contentOf(out);
  return ok;
}

// Runs the transform; true when it did not abort.
bool transformJpeg(const std::vector<uint8_t>& In, std::vector<uint8_t>& Out, int32_t Transform, bool Gray,
                   int32_t CopyMarkers, TRect Cut = {}, bool UpdateEXIF = false) {
  TBytesStream in(In);
  TMemoryStream out;
  // The transform returns nothing, so the progress object's aborting flag is the only sign of
  // failure.
  NullProgress progress;
  VXJpegLosslessTransformStream(&in, &out, progress, Transform, Gray, CopyMarkers, Cut, UpdateEXIF);
  Out = contentOf(out);
  return !progress.aborting();
}

class JpegTransformTest : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    registerBuiltinFormats();
    // The EXIF thumbnail is resampled by the processing module.
    installProcessingServices();
  }
  void TearDown() override {
    unregisterBuiltinFormats();
    CodecTest::TearDown();
  }

  // A 4:2:0 JFIF file made by cjpeg from a 131 x 93 pattern (neither side a
  // multiple of the 16-pixel MCU), with CjpegArgs added.
  std::vector<uint8_t> sourceJpeg(const std::vector<std::string>& CjpegArgs = {}) {
    // 131 is 8 * 16 + 3 and 93 is 5 * 16 + 13, so there is a partial MCU at the right and at the
    // bottom. Lossless mirroring cannot move those, which is why the expected sizes shrink to 128
    // and 80.
    const int w = 131;
    const int h = 93;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // One channel rises from left to right, the next from top to bottom, and the third is a
        // checkerboard of 8-pixel squares with the values 20 and 220. A wrong mirror or rotation
        // therefore changes the decoded pixels.
        ppm += static_cast<char>(x * 255 / (w - 1));
        ppm += static_cast<char>(y * 255 / (h - 1));
        ppm += static_cast<char>(((x / 8 + y / 8) % 2) * 200 + 20);
      }
    writeFile(path("src.ppm"), std::vector<uint8_t>(ppm.begin(), ppm.end()));
    std::vector<std::string> argv = {"cjpeg", "-quality", "90", "-sample", "2x2"};
    argv.insert(argv.end(), CjpegArgs.begin(), CjpegArgs.end());
    argv.insert(argv.end(), {"-outfile", path("src.jpg"), path("src.ppm")});
    EXPECT_TRUE(runProgram(argv));
    // The file also stays on disk as src.jpg. Several tests ignore the returned bytes and let
    // exiftool edit that file, or hand it to jpegtran.
    return readFile(path("src.jpg"));
  }

  // djpeg's PPM (or PGM) of a JPEG.
  std::vector<uint8_t> decoded(const std::vector<uint8_t>& Jpeg, const std::string& Name) {
    // Name keeps the temporary files of two decoded images apart when a test compares them.
    writeFile(path(Name + ".jpg"), Jpeg);
    EXPECT_TRUE(runProgram({"djpeg", "-pnm", "-outfile", path(Name + ".pnm"), path(Name + ".jpg")}));
    return readFile(path(Name + ".pnm"));
  }

  // exiftool's short-name output of Tags for a JPEG ("Name: value" lines).
  std::string exiftool(const std::vector<uint8_t>& Jpeg, const std::vector<std::string>& Tags) {
    writeFile(path("probe.jpg"), Jpeg);
    // With -n exiftool prints raw numbers, so an orientation appears as 6 and not as a phrase.
    // With -s the tag names are padded to a fixed width, which is why the expected strings contain
    // runs of spaces.
    std::vector<std::string> argv = {"exiftool", "-s", "-n"};
    argv.insert(argv.end(), Tags.begin(), Tags.end());
    argv.push_back(path("probe.jpg"));
    std::string out;
    EXPECT_TRUE(runProgram(argv, &out));
    return out;
  }
};

// ---- lossless transforms against jpegtran ----

struct TransformCase {
  int32_t Transform;
  bool Gray;
  // Used by transform 1 only in these cases. Right and bottom are inclusive: {16, 16, 111, 79}
  // spans 111 - 16 + 1 = 96 columns and 79 - 16 + 1 = 64 rows.
  TRect Cut;
  std::vector<std::string> JpegtranArgs;
  const char* Size;  // expected PNM size line
};

TEST_F(JpegTransformTest, MatchesJpegtranForEveryOperation) {
  const std::vector<uint8_t> src = sourceJpeg();
  // Only a side that gets mirrored loses its partial MCU. Transform 2 trims the width from 131 to
  // 128 and keeps 93 rows. Transform 6 trims the height from 93 to 80, and that height then
  // becomes the width, giving 80 x 131. Transform 8 trims the width instead and gives 93 x 128. A
  // plain transpose mirrors nothing at the far edges and keeps everything.
  const std::vector<TransformCase> cases = {
      {0, false, {}, {}, "131 93"},
      {1, false, {16, 16, 111, 79}, {"-crop", "96x64+16+16"}, "96 64"},
      // An origin off the MCU grid moves to it and the area grows.
      {1, false, {20, 18, 111, 79}, {"-crop", "92x62+20+18"}, "96 64"},
      {2, false, {}, {"-flip", "horizontal", "-trim"}, "128 93"},
      {3, false, {}, {"-flip", "vertical", "-trim"}, "131 80"},
      {4, false, {}, {"-transpose", "-trim"}, "93 131"},
      {5, false, {}, {"-transverse", "-trim"}, "80 128"},
      {6, false, {}, {"-rotate", "90", "-trim"}, "80 131"},
      {7, false, {}, {"-rotate", "180", "-trim"}, "128 80"},
      {8, false, {}, {"-rotate", "270", "-trim"}, "93 128"},
      {0, true, {}, {"-grayscale"}, "131 93"},
      // One grey component: 8-pixel MCUs, so less is trimmed.
      {6, true, {}, {"-grayscale", "-rotate", "90", "-trim"}, "88 131"},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE("transform " + std::to_string(c.Transform) + (c.Gray ? " gray" : ""));
    std::vector<uint8_t> ours;
    // Markers are dropped here just as jpegtran does with -copy none, so both results are built
    // from image data alone.
    ASSERT_TRUE(transformJpeg(src, ours, c.Transform, c.Gray, 0, c.Cut));
    std::vector<std::string> argv = {"jpegtran", "-copy", "none"};
    argv.insert(argv.end(), c.JpegtranArgs.begin(), c.JpegtranArgs.end());
    argv.insert(argv.end(), {"-outfile", path("ref.jpg"), path("src.jpg")});
    ASSERT_TRUE(runProgram(argv));
    const std::vector<uint8_t> expected = decoded(readFile(path("ref.jpg")), "ref");
    const std::vector<uint8_t> actual = decoded(ours, "ours");
    // The first 20 bytes are enough for the PNM magic number and the size line; the minimum keeps
    // the range valid if the output is shorter.
    const std::string header(actual.begin(), actual.begin() + std::min<size_t>(actual.size(), 20));
    EXPECT_NE(header.find(c.Size), std::string::npos) << header;
    // P5 is a grey PNM and P6 a colour one, so this shows whether the colour components were
    // really dropped.
    EXPECT_EQ(header.substr(0, 2), c.Gray ? "P5" : "P6");
    // The comparison can be exact because both programs only rearrange the same DCT coefficients
    // and the same decoder reads both results.
    EXPECT_TRUE(actual == expected);
  }
}

TEST_F(JpegTransformTest, FindsTheStartBehindLeadingBytes) {
  std::vector<uint8_t> src = sourceJpeg();
  // Neither FF nor D8 occurs in the 100 zero bytes, so the first possible start of an image is the
  // real one. The output must equal that of the unpadded source byte for byte.
  std::vector<uint8_t> padded(100, 0x00);
  padded.insert(padded.end(), src.begin(), src.end());
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(transformJpeg(src, a, 7, false, 0));
  ASSERT_TRUE(transformJpeg(padded, b, 7, false, 0));
  EXPECT_EQ(a, b);
}

TEST_F(JpegTransformTest, CopiesTheMarkersAsAsked) {
  sourceJpeg();
  ASSERT_TRUE(runProgram(
      {"exiftool", "-q", "-overwrite_original", "-Make=Acme", "-Comment=hello there", path("src.jpg")}));
  const std::vector<uint8_t> src = readFile(path("src.jpg"));
  // Both markers must be in the source; without them the cases that expect a marker to be gone
  // would pass without testing anything.
  ASSERT_NE(orderOf(src).find("FE"), std::string::npos);
  ASSERT_NE(orderOf(src).find("E1x"), std::string::npos);

  struct Case {
    int32_t Copy;
    bool Comment;
    bool Exif;
  };
  // Mode 0 keeps neither block, 1 keeps the comment, and 2 keeps the comment and the EXIF block.
  // Mode 3 also leaves EXIF out, so in these checks it gives the same result as 1.
  for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{3, true, false}}) {
    SCOPED_TRACE(c.Copy);
    std::vector<uint8_t> out;
    ASSERT_TRUE(transformJpeg(src, out, 6, false, c.Copy));
    const std::string order = orderOf(out);
    EXPECT_EQ(order.find("FE") != std::string::npos, c.Comment) << order;
    EXPECT_EQ(order.find("E1x") != std::string::npos, c.Exif) << order;
    EXPECT_EQ(order.substr(0, 2), "E0") << order;  // JFIF kept in front
    // Reads the values back as well, since a marker could be present while its content is damaged.
    const std::string tags = exiftool(out, {"-Comment", "-Make"});
    EXPECT_EQ(tags.find("hello there") != std::string::npos, c.Comment) << tags;
    EXPECT_EQ(tags.find("Acme") != std::string::npos, c.Exif) << tags;
  }
}

TEST_F(JpegTransformTest, UpdateEXIFResetsOrientationAndRemakesThumbnail) {
  sourceJpeg();
  // The # after the tag name makes exiftool take 6 as the raw number.
  ASSERT_TRUE(runProgram({"exiftool", "-q", "-overwrite_original", "-Make=Acme", "-Model=X1", "-Orientation#=6",
                          path("src.jpg")}));
  const std::vector<uint8_t> src = readFile(path("src.jpg"));

  std::vector<uint8_t> out;
  // Copy mode 2 is needed here because it is the one shown to carry the EXIF block over; with it
  // dropped there would be nothing to update.
  ASSERT_TRUE(transformJpeg(src, out, 6, false, 2, {}, true));
  std::string tags = exiftool(out, {"-Orientation", "-Make", "-ImageWidth", "-ImageHeight", "-ThumbnailLength"});
  // The pixels themselves have been turned, so a viewer that still applied orientation 6 would
  // turn them a second time. The value 1 means no further rotation.
  EXPECT_NE(tags.find("Orientation                     : 1"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Acme"), std::string::npos) << tags;
  // The width is the source height of 93 trimmed to 80, the largest multiple of 16 that fits.
  EXPECT_NE(tags.find("ImageWidth                      : 80"), std::string::npos) << tags;
  EXPECT_NE(tags.find("ThumbnailLength"), std::string::npos) << tags;
  // The pixels are still those of the plain transform.
  std::vector<uint8_t> plain;
  // Same transform without markers or EXIF update, as the reference for the pixels.
  ASSERT_TRUE(transformJpeg(src, plain, 6, false, 0));
  EXPECT_TRUE(decoded(out, "a") == decoded(plain, "b"));

  // A crop keeps the stored orientation, which still describes the pixels.
  ASSERT_TRUE(transformJpeg(src, out, 1, false, 2, {16, 16, 111, 79}, true));
  tags = exiftool(out, {"-Orientation"});
  EXPECT_NE(tags.find("Orientation                     : 6"), std::string::npos) << tags;
}

TEST_F(JpegTransformTest, FailuresSetAborting) {
  const std::vector<uint8_t> src = sourceJpeg();
  std::vector<uint8_t> out;
  std::vector<uint8_t> headerOnly(src.begin(), src.begin() + 200);
  headerOnly.push_back(0xFF);
  headerOnly.push_back(0x02);  // not a marker
  struct Case {
    const char* Name;
    std::vector<uint8_t> Input;
    int32_t Transform;
    TRect Cut;
  };
  // Crop edges are inclusive, so in an image 131 wide the last valid right edge is 130, and 131 is
  // one too far. The empty crop has its right edge at 15 and its left at 16, which gives a width
  // of 15 - 16 + 1 = 0.
  const std::vector<Case> cases = {
      {"empty", {}, 0, {}},
      {"not a JPEG", std::vector<uint8_t>(300, 0x41), 0, {}},
      {"SOI only", {0xFF, 0xD8, 0xFF}, 0, {}},
      {"broken header", headerOnly, 6, {}},
      {"unknown code", src, 9, {}},
      {"negative code", src, -1, {}},
      {"crop past the edge", src, 1, {16, 16, 131, 79}},
      {"empty crop", src, 1, {16, 16, 15, 79}},
      {"negative crop", src, 1, {-16, 0, 15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(transformJpeg(c.Input, out, c.Transform, false, 0, c.Cut));
  }

  bool aborting = false;
  NullProgress progress(aborting);
  // The input is a good file this time, so the abort has to come from the output stream.
  TBytesStream in(src);
  ShortStream full(100);
  VXJpegLosslessTransformStream(&in, &full, progress, 6, false, 0, {}, false);
  EXPECT_TRUE(aborting);
  // The same flag serves both calls, so it is cleared first; otherwise the check for the missing
  // input would pass on the earlier failure.
  aborting = false;
  VXJpegLosslessTransformStream(nullptr, &full, progress, 6, false, 0, {}, false);
  EXPECT_TRUE(aborting);
}

TEST_F(JpegTransformTest, TruncatedInputStillTransforms) {
  // libjpeg pads a truncated scan and warns; the result stands, as the
  // decoder's own warnings do.
  const std::vector<uint8_t> src = sourceJpeg();
  // Two thirds of the file keeps the headers whole and cuts the scan data.
  const std::vector<uint8_t> cut(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(src.size() * 2 / 3));
  std::vector<uint8_t> out;
  EXPECT_TRUE(transformJpeg(cut, out, 6, false, 0));
  const std::vector<uint8_t> pnm = decoded(out, "t");
  // The size comes from the header, so it is the full 80 x 131 of a normal rotation even though
  // part of the scan is gone. The compared text is exactly 10 bytes long.
  EXPECT_EQ(std::string(pnm.begin(), pnm.begin() + 10), "P6\n80 131\n");
}

// ---- EXIF injection ----

class JpegInjectTest : public JpegTransformTest {
protected:
  static void setCamera(TIOParams& Params) {
    // This flag goes with the fields below: default parameters, which lack both, make the injector
    // remove an old EXIF block without writing a new one.
    Params.EXIF_HasEXIFData = true;
    Params.EXIF_Make = "Acme";
    Params.EXIF_Model = "X1";
    Params.SetEXIF_Orientation(6);
  }
};

TEST_F(JpegInjectTest, EXIFIntoJFIFFollowsAPP0AndReadsBack) {
  const std::vector<uint8_t> src = sourceJpeg();
  // The source must have its quantization table right behind APP0, so that the E1x found between
  // them later is the inserted block.
  ASSERT_EQ(orderOf(src).substr(0, 5), "E0 DB");
  TIOParams params(nullptr);
  setCamera(params);
  std::vector<uint8_t> out;
  ASSERT_TRUE(injectEXIF(src, params, out));
  EXPECT_EQ(orderOf(out).substr(0, 9), "E0 E1x DB");
  const std::string tags = exiftool(out, {"-Make", "-Model", "-Orientation"});
  EXPECT_NE(tags.find("Make                            : Acme"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Model                           : X1"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Orientation                     : 6"), std::string::npos) << tags;
  // The image data is untouched.
  EXPECT_TRUE(decoded(out, "a") == decoded(src, "b"));
}

TEST_F(JpegInjectTest, EXIFTakesTheOldBlocksPlaceAndKeepsXMP) {
  const std::vector<uint8_t> src = sourceJpeg();
  // The explicit length keeps the two zero bytes of the EXIF identifier; built from the literal
  // alone, the string would end after "Exif". The text that follows is not a valid EXIF body, so
  // the block has to be replaced on the strength of its identifier.
  const std::string oldExif = std::string("Exif\0\0", 6) + "OLDBLOCK";
  // 28 characters of the XMP identifier plus its closing zero byte make 29. As it does not begin
  // with "Exif", this APP1 must survive.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>";
  std::vector<uint8_t> head = segment(0xE1, oldExif);
  const std::vector<uint8_t> xmpSeg = segment(0xE1, xmp);
  head.insert(head.end(), xmpSeg.begin(), xmpSeg.end());
  const std::vector<uint8_t> noApp0 = withHeadSegments(src, head);
  // withHeadSegments strips the APP segments of the source, so the JFIF payload is saved here and
  // put back in front to build the second input.
  std::vector<uint8_t> app0 = segmentsOf(src)[0].Payload;
  std::vector<uint8_t> withApp0Head = segment(0xE0, std::string(app0.begin(), app0.end()));
  withApp0Head.insert(withApp0Head.end(), head.begin(), head.end());
  const std::vector<uint8_t> withApp0 = withHeadSegments(src, withApp0Head);

  TIOParams params(nullptr);
  setCamera(params);
  std::vector<uint8_t> out;
  ASSERT_TRUE(injectEXIF(noApp0, params, out));
  // The new block stands first, where the old one was, and the XMP segment keeps its place behind
  // it.
  EXPECT_EQ(orderOf(out).substr(0, 9), "E1x E1 DB");
  ASSERT_TRUE(injectEXIF(withApp0, params, out));
  EXPECT_EQ(orderOf(out).substr(0, 12), "E0 E1x E1 DB");
  // Looks for the complete old payload, because the new block also begins with "Exif".
  for (const Seg& s : segmentsOf(out)) EXPECT_FALSE(startsWith(s.Payload, oldExif));
  EXPECT_NE(exiftool(out, {"-Make"}).find("Acme"), std::string::npos);

  // Without EXIF data the old block goes and nothing takes its place.
  TIOParams none(nullptr);
  ASSERT_TRUE(injectEXIF(noApp0, none, out));
  EXPECT_EQ(orderOf(out).substr(0, 5), "E1 DB");
}

TEST_F(JpegInjectTest, FileWithoutAPP0OrAPP1IsCopiedUnchanged) {
  // The comment sits directly after SOI and the APP segments are gone, so the injector finds no
  // APP0 or APP1 to anchor the new block to.
  const std::vector<uint8_t> src = withHeadSegments(sourceJpeg(), segment(0xFE, "a comment"));
  TIOParams params(nullptr);
  setCamera(params);
  std::vector<uint8_t> out;
  // Here false means that nothing was inserted; the output is still a complete copy of the input.
  EXPECT_FALSE(injectEXIF(src, params, out));
  EXPECT_EQ(out, src);
}

// ---- IPTC injection ----

TEST_F(JpegInjectTest, IPTCPlacementAndReadBack) {
  sourceJpeg();
  ASSERT_TRUE(runProgram({"exiftool", "-q", "-overwrite_original", "-Make=Acme", path("src.jpg")}));
  const std::vector<uint8_t> jfifExif = readFile(path("src.jpg"));
  ASSERT_EQ(orderOf(jfifExif).substr(0, 9), "E0 E1x DB");
  TVXIPTCInfoList iptc;
  // Record 2 with dataset 5 is the object name, and dataset 25 holds the keywords, matching the
  // tags read back below.
  iptc.AddStringItem(2, 5, "Harbour at dawn");
  iptc.AddStringItem(2, 25, "boats");

  std::vector<uint8_t> out;
  ASSERT_TRUE(injectIPTC(jfifExif, &iptc, out));
  // The APP13 block goes behind the existing APP0 and EXIF segments and in front of the first
  // quantization table.
  EXPECT_EQ(orderOf(out).substr(0, 12), "E0 E1x ED DB");
  const std::string tags = exiftool(out, {"-IPTC:ObjectName", "-IPTC:Keywords", "-Make"});
  EXPECT_NE(tags.find("Harbour at dawn"), std::string::npos) << tags;
  EXPECT_NE(tags.find("boats"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Acme"), std::string::npos) << tags;

  // Injecting again replaces the block rather than adding a second one.
  TVXIPTCInfoList other;
  other.AddStringItem(2, 5, "Second title");
  std::vector<uint8_t> again;
  // The input is the previous result, which already holds an APP13 block. The new list replaces it
  // as a whole, so the old title must not be merged in.
  ASSERT_TRUE(injectIPTC(out, &other, again));
  EXPECT_EQ(orderOf(again).substr(0, 12), "E0 E1x ED DB");
  const std::string tags2 = exiftool(again, {"-IPTC:ObjectName"});
  EXPECT_NE(tags2.find("Second title"), std::string::npos) << tags2;
  EXPECT_EQ(tags2.find("Harbour"), std::string::npos) << tags2;

  // No application markers: before the first quantization table.
  const std::vector<uint8_t> bare = withHeadSegments(jfifExif, {});
  ASSERT_EQ(orderOf(bare).substr(0, 2), "DB");
  ASSERT_TRUE(injectIPTC(bare, &iptc, out));
  EXPECT_EQ(orderOf(out).substr(0, 5), "ED DB");
  EXPECT_NE(exiftool(out, {"-IPTC:ObjectName"}).find("Harbour at dawn"), std::string::npos);

  // An empty list writes nothing but still has its place.
  TVXIPTCInfoList empty;
  // The result is true although the output equals the input, unlike the EXIF case without APP0 or
  // APP1, where an unchanged copy is reported as false.
  ASSERT_TRUE(injectIPTC(jfifExif, &empty, out));
  EXPECT_EQ(out, jfifExif);
}

// ---- hostile input ----

TEST_F(JpegInjectTest, HostileInputEndsCleanly) {
  // A valid start with a 4-byte APP0 segment, then 100000 FF bytes that never lead to a marker
  // code. The walk has to end with the data.
  std::vector<uint8_t> fill = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00};
  fill.insert(fill.end(), 100000, 0xFF);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Input;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"SOI only", {0xFF, 0xD8}},
      {"lone FF", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF}},
      {"length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}},
      {"APP1 length below 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xD9}},
      {"APP13 length below 2", {0xFF, 0xD8, 0xFF, 0xED, 0x00, 0x01, 0xFF, 0xD9}},
      {"length past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 0x01, 0x02}},
      {"APP1 past the end", {0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 'E', 'x', 'i', 'f'}},
      {"invalid code", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0x05, 0xFF, 0xD9}},
      {"endless fill bytes", fill},
      {"no end of image", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0x34}},
  };
  TIOParams params(nullptr);
  // The parameters and the list both hold real data, so the failures below are due to the input
  // and not to having nothing to write.
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "Acme";
  TVXIPTCInfoList iptc;
  iptc.AddStringItem(2, 5, "Title");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> out;
    // Each input goes through both injectors, since APP1 and APP13 segments matter differently to
    // the two of them.
    EXPECT_FALSE(injectEXIF(c.Input, params, out));
    EXPECT_FALSE(injectIPTC(c.Input, &iptc, out));
  }

  // The walk stops at the invalid code; what came before is in the output.
  std::vector<uint8_t> out;
  // The comment segment has length 3, its own two bytes plus the "x". FF 05 then ends the walk, so
  // 7 bytes come out and neither the bad code nor the FF D9 behind it is copied.
  EXPECT_FALSE(injectIPTC({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x', 0xFF, 0x05, 0xFF, 0xD9}, &iptc, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x'}));

  // Fill bytes before a marker are legal and copied.
  const std::vector<uint8_t> src = sourceJpeg();
  // Three FF bytes follow SOI, and the source is appended from index 3, which is the code byte of
  // its first marker. That marker thus gets two fill bytes in front of its own FF.
  std::vector<uint8_t> padded = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF};
  padded.insert(padded.end(), src.begin() + 3, src.end());
  ASSERT_TRUE(injectEXIF(padded, params, out));
  EXPECT_TRUE(decoded(out, "a") == decoded(src, "b"));

  // A failing output is reported.
  TBytesStream in(src);
  // The source is the valid one, so both the false result and the raised flag must come from the
  // output stream.
  ShortStream full(50);
  bool aborting = false;
  NullProgress progress(aborting);
  EXPECT_FALSE(VXInjectJPEGEXIF(&in, &full, params, progress));
  EXPECT_TRUE(aborting);
  // A null input must also give false. The flag is still set from the call before, so only the
  // return value is checked.
  EXPECT_FALSE(VXInjectJPEGIPTC(nullptr, &full, &iptc, progress));
}

}  // namespace
}  // namespace varnexa::testing
