// The DICOM codec: files made by dcmtk in every transfer syntax it reads
// decode to the pixels dcmtk decodes; files we write pass dcmdump and decode
// in dcmj2pnm to what we wrote; the byte order and packing of what we
// write; hand-made edge cases and hostile input.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/dicom/dicom_codec.h"
#include "codecs/dicom/dicom_descriptor.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "io/dicom_tags.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// ---- helpers -------------------------------------------------------------------------

// The reason of the last failed read.
std::string gReason;

Decoded readDicom(const Bytes& File, bool Preview = false, int32_t Index = 0) {
  Decoded d;
  TBytesStream stream(File);
  NullProgress progress(d.Aborting);
  d.Params->SetImageIndex(Index);
  FailureScope scope;
  VXReadDICOMStream(stream, *d.Params, *d.Bitmap, Preview, progress);
  gReason = scope.reason();
  return d;
}

// Saves Bitmap as the front end does, with the given transfer syntax.
Bytes writeDicom(TVXBitmap& Bitmap, TVXDicomCompression Compression, TIOParams* Params = nullptr) {
  TIOParams own(nullptr);
  TIOParams& params = Params ? *Params : own;
  params.SetDICOM_Compression(Compression);
  TMemoryStream stream;
  bool aborting = false;
  NullProgress progress(aborting);
  detail::CodecSave save{stream, Bitmap, params, progress};
  detail::dicomCodec().save(save);
  EXPECT_FALSE(aborting);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return Bytes(p, p + stream.Size());
}

std::unique_ptr<TVXBitmap> dicomPattern(TVXPixelFormat Format, int32_t Width = 45, int32_t Height = 19) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      switch (Format) {
        case vx1g:
          if ((x * 3 + y * 5) % 7 < 3) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case vx8g: row[x] = static_cast<uint8_t>(x * 5 + y * 3); break;
        case vx16g: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(x * 1409 + y * 2671); break;
        default:
          row[3 * x] = static_cast<uint8_t>(x * 5);
          row[3 * x + 1] = static_cast<uint8_t>(y * 11);
          row[3 * x + 2] = static_cast<uint8_t>((x + y) * 4);
      }
    }
  }
  return b;
}

class DicomTest : public CodecTest {
protected:
  // dcmj2pnm's decoding of File (8-bit PGM or PPM).
  // MinMax: the window from the smallest to the largest value (dcmtk
  // shows a one-bit value of 1 without a window as mid-grey).
  ReferenceImage dcmtkDecode(const std::string& File, bool MinMax = false) {
    const std::string out = File + ".pnm";
    std::vector<std::string> argv{"dcmj2pnm", File, out};
    if (MinMax) argv.insert(argv.begin() + 1, "+Wm");
    EXPECT_TRUE(runProgram(argv)) << File;
    return readPnm(readFile(out));
  }
  // Runs a dcmtk program; fails the test when it fails.
  void tool(const std::vector<std::string>& Argv) {
    std::string output;
    ASSERT_TRUE(runProgram(Argv, &output)) << Argv[0] << ": " << output;
  }
  // The reference files: grey from a grey JPEG, colour from a BMP, each
  // in the syntaxes dcmconv and dcmcrle give.
  std::string fixture(const std::string& Name) {
    const std::string png = path("src.png"), file = path(Name + ".dcm");
    const bool grey = Name.rfind("grey", 0) == 0;
    if (grey) {
      EXPECT_TRUE(runImageMagick({"-size", "37x23", "gradient:black-white", "-swirl", "90", "-type", "grayscale",
                                  "-quality", "92", path("src.jpg")}));
      tool({"img2dcm", path("src.jpg"), path("grey-jpeg.dcm")});
      tool({"dcmdjpeg", path("grey-jpeg.dcm"), path("grey-le.dcm")});
    } else {
      EXPECT_TRUE(runImageMagick({"-size", "37x23", "-seed", "3", "plasma:fractal", "BMP3:" + path("src.bmp")}));
      EXPECT_TRUE(runImageMagick({path("src.bmp"), "-quality", "90", path("src.jpg")}));
      tool({"img2dcm", "-i", "BMP", path("src.bmp"), path("rgb-le.dcm")});
      tool({"img2dcm", path("src.jpg"), path("rgb-jpeg.dcm")});
    }
    const std::string le = path(grey ? "grey-le.dcm" : "rgb-le.dcm");
    if (Name.ends_with("-be")) tool({"dcmconv", "+tb", le, file});
    if (Name.ends_with("-implicit")) tool({"dcmconv", "+ti", le, file});
    if (Name.ends_with("-rle")) tool({"dcmcrle", le, file});
    // Lossless JPEG: process 14 with selection value 1, or with another
    // predictor and a point transform.
    if (Name.ends_with("-sv1")) tool({"dcmcjpeg", le, file});
    if (Name.ends_with("-sv7")) tool({"dcmcjpeg", "+el", "+sv", "7", le, file});
    if (Name.ends_with("-sv4pt2")) tool({"dcmcjpeg", "+el", "+sv", "4", "+pt", "2", le, file});
    return file;
  }
};

// ---- files made by dcmtk -------------------------------------------------------------

TEST_F(DicomTest, DcmtkFilesDecodeToDcmtkPixels) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    int32_t tolerance;
  };
  for (const Case& c : {Case{"grey-le", vx8g, 0}, Case{"grey-be", vx8g, 0}, Case{"grey-implicit", vx8g, 0},
                        Case{"grey-rle", vx8g, 0}, Case{"grey-jpeg", vx8g, 2}, Case{"rgb-le", vx24RGB, 0},
                        Case{"rgb-be", vx24RGB, 0}, Case{"rgb-implicit", vx24RGB, 0}, Case{"rgb-rle", vx24RGB, 0},
                        Case{"rgb-jpeg", vx24RGB, 3}, Case{"grey-sv1", vx8g, 0}, Case{"grey-sv7", vx8g, 0},
                        Case{"grey-sv4pt2", vx8g, 0}, Case{"rgb-sv1", vx24RGB, 0}, Case{"rgb-sv7", vx24RGB, 0}}) {
    SCOPED_TRACE(c.name);
    const std::string file = fixture(c.name);
    const Decoded d = readDicom(readFile(file));
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->GetPixelFormat(), c.format);
    EXPECT_EQ(d.Params->Width, 37);
    EXPECT_EQ(d.Params->Height, 23);
    EXPECT_EQ(d.Params->ImageCount(), 1);
    EXPECT_TRUE(samePixels(*d.Bitmap, dcmtkDecode(file), c.tolerance));
    // The element tree holds the file's attributes, values in our byte order.
    EXPECT_EQ(d.Params->DICOM_Tags()->GetTagNumeric(0x0028, 0x0011, 0), 37);
  }
}

// ---- files we write ------------------------------------------------------------------

TEST_F(DicomTest, WrittenFilesPassDcmtkAndReadBack) {
  struct Case {
    TVXPixelFormat format;
    TVXDicomCompression compression;
    int32_t tolerance;  // against dcmj2pnm's 8-bit output
  };
  const std::vector<Case> cases{
      {vx1g, vxdcUncompressed, 0},     {vx1g, vxdcUncompressed_BE, 0}, {vx8g, vxdcUncompressed, 0},
      {vx8g, vxdcUncompressed_BE, 0},  {vx8g, vxdcRLE, 0},             {vx8g, vxdcJPEG, 0},
      {vx16g, vxdcUncompressed, 1},    {vx16g, vxdcUncompressed_BE, 1}, {vx16g, vxdcRLE, 1},
      {vx24RGB, vxdcUncompressed, 0},  {vx24RGB, vxdcUncompressed_BE, 0}, {vx24RGB, vxdcRLE, 0},
      {vx24RGB, vxdcJPEG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + ", compression " + std::to_string(c.compression));
    const auto image = dicomPattern(c.format);
    const Bytes file = writeDicom(*image, c.compression);
    const std::string name = path("ours.dcm");
    ASSERT_TRUE(writeFile(name, file));
    std::string dump;
    EXPECT_TRUE(runProgram({"dcmdump", "-q", name}, &dump)) << dump;
    EXPECT_EQ(dump.find("E: "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("W: "), std::string::npos) << dump;
    const ReferenceImage ref = dcmtkDecode(name, c.format == vx1g);
    ASSERT_EQ(ref.Width, 45);
    const Decoded back = readDicom(file);
    ASSERT_FALSE(back.Aborting) << gReason;
    if (c.compression == vxdcJPEG) {
      // Both decoders see the same JPEG data; the compression loss is weighed
      // on average only.
      EXPECT_TRUE(samePixels(*back.Bitmap, ref, 2));
      EXPECT_LT(pixelDifference(*back.Bitmap, *image).Mean, 4);
      continue;
    }
    EXPECT_TRUE(samePixels(*image, ref, c.tolerance));
    if (c.format == vx16g) {
      // Read back by the range of the stored bits: the values as written.
      const auto strategy = VXGetGlobalSettings()->DICOMWindowingStrategy;
      VXGetGlobalSettings()->DICOMWindowingStrategy = vxwsCalculateFromBitsStored;
      const Decoded exact = readDicom(file);
      VXGetGlobalSettings()->DICOMWindowingStrategy = strategy;
      EXPECT_TRUE(sameStoredPixels(*exact.Bitmap, *image));
    } else {
      EXPECT_TRUE(sameStoredPixels(*back.Bitmap, *image, PaddingBits::Ignored));
    }
  }
}

// Where the value of (0028,0010) Rows and the first pixels sit in a file.
size_t find(const Bytes& File, std::initializer_list<uint8_t> Pattern) {
  const auto it = std::search(File.begin(), File.end(), Pattern.begin(), Pattern.end());
  return it == File.end() ? std::string::npos : static_cast<size_t>(it - File.begin());
}

TEST_F(DicomTest, SixteenBitLosslessJpegDecodesToTheWrittenValues) {
  const auto image = dicomPattern(vx16g, 33, 17);
  const std::string le = path("16.dcm"), file = path("16-lossless.dcm");
  ASSERT_TRUE(writeFile(le, writeDicom(*image, vxdcUncompressed)));
  for (const char* predictor : {"1", "5", "6"}) {
    SCOPED_TRACE(predictor);
    tool({"dcmcjpeg", "+el", "+sv", predictor, le, file});
    const auto strategy = VXGetGlobalSettings()->DICOMWindowingStrategy;
    VXGetGlobalSettings()->DICOMWindowingStrategy = vxwsCalculateFromBitsStored;
    const Decoded d = readDicom(readFile(file));
    VXGetGlobalSettings()->DICOMWindowingStrategy = strategy;
    ASSERT_FALSE(d.Aborting) << gReason;
    EXPECT_TRUE(sameStoredPixels(*d.Bitmap, *image));
  }
}

// JPEG 2000 frames: the lossless syntax reads back to the written values,
// and the encapsulated code stream is one opj_decompress decodes to them;
// the irreversible syntax stays close to them.
TEST_F(DicomTest, Jpeg2000FramesDecodeHereAndInOpenJpeg) {
  const auto strategy = VXGetGlobalSettings()->DICOMWindowingStrategy;
  VXGetGlobalSettings()->DICOMWindowingStrategy = vxwsCalculateFromBitsStored;
  struct Case {
    TVXPixelFormat format;
    const char* photometric;
  };
  for (const Case& c : {Case{vx8g, "MONOCHROME2"}, Case{vx16g, "MONOCHROME2"}, Case{vx24RGB, "YBR_RCT"}}) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const auto image = dicomPattern(c.format, 37, 21);
    const Bytes file = writeDicom(*image, vxdcLosslessJPEG2000);
    EXPECT_NE(find(file, {'1', '.', '2', '.', '8', '4', '0', '.', '1', '0', '0', '0', '8', '.', '1', '.', '2', '.', '4', '.', '9', '0'}),
              std::string::npos);
    const std::string pi = c.photometric;
    EXPECT_NE(std::search(file.begin(), file.end(), pi.begin(), pi.end()), file.end()) << pi;
    const Decoded d = readDicom(file);
    ASSERT_FALSE(d.Aborting) << gReason;
    EXPECT_TRUE(sameStoredPixels(*d.Bitmap, *image));

    // The first fragment: its item length sits just before the code stream.
    const size_t soc = find(file, {0xFF, 0x4F, 0xFF, 0x51});
    ASSERT_NE(soc, std::string::npos);
    ASSERT_GE(soc, 4u);
    const uint32_t length = file[soc - 4] | file[soc - 3] << 8 | file[soc - 2] << 16 | uint32_t{file[soc - 1]} << 24;
    ASSERT_LE(soc + length, file.size());
    const std::string stream = path("frame.j2k");
    const std::string out = path(c.format == vx24RGB ? "frame.ppm" : "frame.pgm");
    ASSERT_TRUE(writeFile(stream, Bytes(file.begin() + static_cast<std::ptrdiff_t>(soc),
                                        file.begin() + static_cast<std::ptrdiff_t>(soc + length))));
    tool({"opj_decompress", "-i", stream, "-o", out});
    if (c.format == vx16g) continue;  // a 16-bit graymap, compared above through our reader
    // opj_decompress names itself in a comment line after the magic.
    Bytes pnm = readFile(out);
    if (pnm.size() > 3 && pnm[3] == '#')
      pnm.erase(pnm.begin() + 3, std::find(pnm.begin() + 3, pnm.end(), '\n') + 1);
    const ReferenceImage reference = readPnm(pnm);
    const PixelDifference diff = pixelDifference(*image, reference);
    EXPECT_EQ(diff.Worst, 0);
  }
  {
    const auto image = dicomPattern(vx24RGB, 64, 48);
    TIOParams params(nullptr);
    params.DICOM_J2000Rate = 0.5;
    const Decoded d = readDicom(writeDicom(*image, vxdcJPEG2000, &params));
    ASSERT_FALSE(d.Aborting) << gReason;
    EXPECT_LT(pixelDifference(*d.Bitmap, *image).Mean, 4.0);
  }
  // One-bit images have no JPEG 2000 coding here: refused, not written wrong.
  EXPECT_THROW(writeDicom(*dicomPattern(vx1g, 8, 8), vxdcLosslessJPEG2000), EVXException);
  VXGetGlobalSettings()->DICOMWindowingStrategy = strategy;
}

TEST_F(DicomTest, BigEndianFilesHoldBigEndianValuesAndPixels) {
  auto image = dicomPattern(vx16g, 3, 258);
  reinterpret_cast<uint16_t*>(image->ScanLine(0))[0] = 0x1234;
  const Bytes be = writeDicom(*image, vxdcUncompressed_BE);
  // (0028,0010) US 258, all in big-endian order.
  EXPECT_NE(find(be, {0x00, 0x28, 0x00, 0x10, 'U', 'S', 0x00, 0x02, 0x01, 0x02}), std::string::npos);
  // The pixel data: OW, then the first pixel high byte first.
  const size_t pixels = find(be, {0x7F, 0xE0, 0x00, 0x10, 'O', 'W', 0, 0});
  ASSERT_NE(pixels, std::string::npos);
  EXPECT_EQ(be[pixels + 12], 0x12);
  EXPECT_EQ(be[pixels + 13], 0x34);
  // The meta group stays little-endian.
  EXPECT_NE(find(be, {0x02, 0x00, 0x10, 0x00, 'U', 'I'}), std::string::npos);
}

TEST_F(DicomTest, OneBitFramesArePackedWithoutRowPadding) {
  // 3 x 3 pixels: 9 bits, two bytes, the first pixel in the lowest bit.
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(3, 3, vx1g));
  for (int32_t y = 0; y < 3; ++y) static_cast<uint8_t*>(image.ScanLine(y))[0] = 0;
  static_cast<uint8_t*>(image.ScanLine(0))[0] = 0x80;  // (0, 0)
  static_cast<uint8_t*>(image.ScanLine(2))[0] = 0x20;  // (2, 2), the ninth pixel
  const Bytes file = writeDicom(image, vxdcUncompressed);
  const size_t pixels = find(file, {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0});
  ASSERT_NE(pixels, std::string::npos);
  ASSERT_EQ(file.size(), pixels + 14);
  EXPECT_EQ(file[pixels + 8], 2);  // the length
  EXPECT_EQ(file[pixels + 12], 0x01);
  EXPECT_EQ(file[pixels + 13], 0x01);
}

TEST_F(DicomTest, WriterOptions) {
  const auto grey = dicomPattern(vx8g, 8, 4);
  {
    // Without an image: every tag, "0" frames, no pixel data.
    TIOParams params(nullptr);
    params.DICOM_ContainsImage = false;
    params.DICOM_Tags()->SetTagString(0x0010, 0x0010, "Doe^Jane", true);
    const Bytes file = writeDicom(*grey, vxdcUncompressed, &params);
    EXPECT_EQ(find(file, {0xE0, 0x7F, 0x10, 0x00}), std::string::npos);
    const Decoded d = readDicom(file, true);
    EXPECT_FALSE(d.Aborting);
    EXPECT_EQ(d.Params->DICOM_Tags()->GetTagString(0x0028, 0x0008), "0 ");
    EXPECT_EQ(d.Params->DICOM_Tags()->GetTagString(0x0010, 0x0010), "Doe^Jane");
    EXPECT_FALSE(d.Params->DICOM_ContainsImage);
  }
  {
    // Syntaxes the writer has no coder for fall back to explicit little endian.
    TIOParams params(nullptr);
    writeDicom(*grey, vxdcLSJPEG1, &params);
    EXPECT_EQ(params.DICOM_Compression(), vxdcUncompressed);
  }
  for (const auto& [compression, planar] : {std::pair{vxdcRLE, 1}, std::pair{vxdcUncompressed, 0}}) {
    const Decoded d = readDicom(writeDicom(*dicomPattern(vx24RGB, 4, 4), compression), true);
    EXPECT_EQ(d.Params->DICOM_Tags()->GetTagNumeric(0x0028, 0x0006, -1), planar);
  }
  {
    TIOParams params(nullptr);
    params.DICOM_Range = vxdrSetBlackWhite;
    EXPECT_THROW(writeDicom(*grey, vxdcUncompressed, &params), EVXException);
    TVXBitmap colourMapped;
    ASSERT_TRUE(colourMapped.Allocate(4, 4, vx32RGB));
    EXPECT_THROW(writeDicom(colourMapped, vxdcUncompressed), EVXException);
    // RLE codes whole bytes: a one-bit image is refused, not written wrong.
    EXPECT_THROW(writeDicom(*dicomPattern(vx1g, 4, 4), vxdcRLE), EVXException);
  }
}

TEST_F(DicomTest, EncapsulatedItemsHaveEvenLengths) {
  // A 3 x 1 grey RLE frame: a 64-byte header and a 4-byte segment, padded to even.
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(3, 1, vx8g));
  std::memcpy(image.ScanLine(0), "\x01\x02\x03", 3);
  const Bytes file = writeDicom(image, vxdcRLE);
  const size_t table = find(file, {0xFE, 0xFF, 0x00, 0xE0, 4, 0, 0, 0});
  ASSERT_NE(table, std::string::npos);
  // The offset table, then the fragment's item: 64 + (2, 1, 2, 3) + 0 pad = 68.
  EXPECT_EQ(file[table + 16], 68);
  EXPECT_EQ(file[table + 20 + 64], 2);
  const Decoded d = readDicom(file);
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(sameStoredPixels(*d.Bitmap, image));
}

// ---- hand-made files ----------------------------------------------------------------

// An explicit little-endian element.
void element(Bytes& B, uint16_t Group, uint16_t Element, const char* VR, const Bytes& Value) {
  appendLE16(B, Group);
  appendLE16(B, Element);
  B.push_back(static_cast<uint8_t>(VR[0]));
  B.push_back(static_cast<uint8_t>(VR[1]));
  if (VR == std::string("OB") || VR == std::string("OW")) {
    appendLE16(B, 0);
    appendLE32(B, static_cast<uint32_t>(Value.size()));
  } else {
    appendLE16(B, static_cast<uint32_t>(Value.size()));
  }
  B.insert(B.end(), Value.begin(), Value.end());
}

// An implicit little-endian element.
void implicitElement(Bytes& B, uint16_t Group, uint16_t Element, const Bytes& Value) {
  appendLE16(B, Group);
  appendLE16(B, Element);
  appendLE32(B, static_cast<uint32_t>(Value.size()));
  B.insert(B.end(), Value.begin(), Value.end());
}

Bytes us(uint16_t V) { return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)}; }
Bytes text(const std::string& S) { return Bytes(S.begin(), S.end()); }

TEST_F(DicomTest, FileWithoutPreambleIsReadAsImplicitVR) {
  Bytes b;
  implicitElement(b, 0x0028, 0x0002, us(1));
  implicitElement(b, 0x0028, 0x0004, text("MONOCHROME1 "));
  implicitElement(b, 0x0028, 0x0010, us(1));
  implicitElement(b, 0x0028, 0x0011, us(2));
  implicitElement(b, 0x0028, 0x0100, us(8));
  implicitElement(b, 0x0028, 0x0101, us(8));
  implicitElement(b, 0x7FE0, 0x0010, {10, 200});
  TBytesStream stream(b);
  EXPECT_FALSE(VXIsDICOMStream(&stream));
  const Decoded d = readDicom(b);
  ASSERT_FALSE(d.Aborting);
  ASSERT_EQ(d.Bitmap->GetPixelFormat(), vx8g);
  // MONOCHROME1: the smallest value is white.
  EXPECT_EQ(static_cast<uint8_t*>(d.Bitmap->ScanLine(0))[0], 245);
  EXPECT_EQ(static_cast<uint8_t*>(d.Bitmap->ScanLine(0))[1], 55);
}

TEST_F(DicomTest, SequencesAndWindowing) {
  // 12-bit signed data with a rescale, a window, and a nested sequence of
  // undefined length.
  Bytes b(128, 0);
  b.insert(b.end(), {'D', 'I', 'C', 'M'});
  element(b, 0x0002, 0x0010, "UI", text("1.2.840.10008.1.2.1"));
  // (0008,1140) SQ, undefined length, one item of undefined length holding
  // (0008,1155) UI.
  appendLE16(b, 0x0008);
  appendLE16(b, 0x1140);
  b.insert(b.end(), {'S', 'Q', 0, 0});
  appendLE32(b, 0xFFFFFFFF);
  appendLE16(b, 0xFFFE);
  appendLE16(b, 0xE000);
  appendLE32(b, 0xFFFFFFFF);
  element(b, 0x0008, 0x1155, "UI", text("1.2.3"));
  appendLE16(b, 0xFFFE);
  appendLE16(b, 0xE00D);
  appendLE32(b, 0);
  appendLE16(b, 0xFFFE);
  appendLE16(b, 0xE0DD);
  appendLE32(b, 0);
  element(b, 0x0028, 0x0002, "US", us(1));
  element(b, 0x0028, 0x0004, "CS", text("MONOCHROME2 "));
  element(b, 0x0028, 0x0010, "US", us(1));
  element(b, 0x0028, 0x0011, "US", us(3));
  element(b, 0x0028, 0x0100, "US", us(16));
  element(b, 0x0028, 0x0101, "US", us(12));
  element(b, 0x0028, 0x0102, "US", us(11));
  element(b, 0x0028, 0x0103, "US", us(1));
  element(b, 0x0028, 0x1050, "DS", text("40\\50 "));
  element(b, 0x0028, 0x1051, "DS", text("401 "));
  element(b, 0x0028, 0x1052, "DS", text("-1024 "));
  element(b, 0x0028, 0x1053, "DS", text("1 "));
  // -4096 + 1024 ... stored values 0x0F00 (-256), 0x0400 (1024), 0x04C8 (1224)
  // and junk above the stored bits.
  element(b, 0x7FE0, 0x0010, "OW", {0x00, 0xFF, 0x00, 0x04, 0xC8, 0xF4});

  const auto strategy = VXGetGlobalSettings()->DICOMWindowingStrategy;
  VXGetGlobalSettings()->DICOMWindowingStrategy = vxwsUseProvidedPixelRanges;
  const Decoded d = readDicom(b);
  VXGetGlobalSettings()->DICOMWindowingStrategy = strategy;
  ASSERT_FALSE(d.Aborting) << gReason;
  int32_t index = -1;
  TVXDicomTags* item = d.Params->DICOM_Tags()->FindNestedTag(0x0008, 0x1155, index);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetTagString(index), "1.2.3");
  EXPECT_DOUBLE_EQ(d.Params->DICOM_WindowCenter, 40);
  EXPECT_DOUBLE_EQ(d.Params->DICOM_RescaleIntercept, -1024);
  ASSERT_EQ(d.Bitmap->GetPixelFormat(), vx16g);
  // Window 40 / 401: -160.5 .. 239.5. Values -1280 (black), 0 and 200.
  const auto* row = static_cast<const uint16_t*>(d.Bitmap->ScanLine(0));
  EXPECT_EQ(row[0], 0);
  EXPECT_NEAR(row[1], 65535.0 * 160.5 / 400, 1);
  EXPECT_NEAR(row[2], 65535.0 * 360.5 / 400, 1);
}

TEST_F(DicomTest, MultiFrameFilesCountAndPickFrames) {
  TVXBitmap frame;
  ASSERT_TRUE(frame.Allocate(2, 1, vx8g));
  TIOParams params(nullptr);
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  params.Width = 2;
  params.Height = 1;
  TMemoryStream stream;
  bool aborting = false;
  NullProgress progress(aborting);
  std::vector<int32_t> reported;
  progress.rec().fOnProgress = [&reported](TObject*, int32_t Percent) { reported.push_back(Percent); };
  auto context = VXDicomWriteBegin(stream, params, 3, progress);
  for (uint8_t v : {10, 20, 30, 40}) {
    std::memset(frame.ScanLine(0), v, 2);
    VXDicomWriteFrame(*context, frame);  // the fourth is ignored
  }
  VXDicomWriteEnd(std::move(context));
  // One row per frame: a third each.
  EXPECT_EQ(reported, (std::vector<int32_t>{33, 66, 100}));
  stream.SetPosition(0);
  EXPECT_EQ(VXDicomImageCount(stream), 3);
  EXPECT_EQ(stream.Position(), 0);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  const Bytes file(p, p + stream.Size());
  EXPECT_EQ(static_cast<uint8_t*>(readDicom(file, false, 2).Bitmap->ScanLine(0))[1], 30);
  ASSERT_TRUE(writeFile(path("frames.dcm"), file));
  EXPECT_EQ(VXDicomFileImageCount(path("frames.dcm")), 3);
  EXPECT_EQ(VXDicomFileImageCount(path("missing.dcm")), 0);
  EXPECT_TRUE(readDicom(file, false, 3).Aborting);
}

TEST_F(DicomTest, HostileAndTruncatedFilesFailCleanly) {
  const Bytes good = writeDicom(*dicomPattern(vx8g, 5, 4), vxdcRLE);
  EXPECT_TRUE(everyTruncationFails(good, [](const Bytes& Prefix) { return !readDicom(Prefix).Aborting; }));

  const auto header = [](uint32_t Rows, uint32_t Columns, const Bytes& Pixels) {
    Bytes b(128, 0);
    b.insert(b.end(), {'D', 'I', 'C', 'M'});
    element(b, 0x0028, 0x0002, "US", us(1));
    element(b, 0x0028, 0x0010, "US", us(static_cast<uint16_t>(Rows)));
    element(b, 0x0028, 0x0011, "US", us(static_cast<uint16_t>(Columns)));
    element(b, 0x0028, 0x0100, "US", us(8));
    element(b, 0x7FE0, 0x0010, "OB", Pixels);
    return b;
  };
  EXPECT_FALSE(readDicom(header(2, 2, {1, 2, 3, 4})).Aborting) << gReason;
  EXPECT_TRUE(readDicom(header(60000, 60000, {1, 2, 3, 4})).Aborting);
  EXPECT_TRUE(readDicom(header(2, 3, {1, 2, 3, 4})).Aborting);
  EXPECT_TRUE(readDicom(header(0, 3, {})).Aborting);

  // An element whose length runs past the file.
  Bytes longValue = header(1, 1, {1, 0});
  appendLE16(longValue, 0x0009);
  appendLE16(longValue, 0x0010);
  longValue.insert(longValue.end(), {'O', 'B', 0, 0});
  appendLE32(longValue, 0x7FFFFFF0);
  EXPECT_TRUE(readDicom(longValue).Aborting);

  // Sequences nested beyond any sane depth.
  Bytes deep(128, 0);
  deep.insert(deep.end(), {'D', 'I', 'C', 'M'});
  for (int i = 0; i < 5000; ++i) {
    appendLE16(deep, 0x0008);
    appendLE16(deep, 0x1140);
    deep.insert(deep.end(), {'S', 'Q', 0, 0});
    appendLE32(deep, 0xFFFFFFFF);
    appendLE16(deep, 0xFFFE);
    appendLE16(deep, 0xE000);
    appendLE32(deep, 0xFFFFFFFF);
  }
  EXPECT_TRUE(readDicom(deep).Aborting);
}

// A file that starts further into the stream (behind 37 bytes of other
// data, the stream at its start) reads as it does alone: its preamble and
// offsets count from where it begins; detection finds it there.
TEST_F(DicomTest, FileBehindOtherDataReadsFromItsStart) {
  auto image = dicomPattern(vx8g, 7, 5);
  for (const TVXDicomCompression syntax : {vxdcUncompressed, vxdcRLE, vxdcUncompressed_BE}) {
    SCOPED_TRACE(syntax);
    const Bytes alone = writeDicom(*image, syntax);
    Bytes behind(37, 0xA5);
    behind.insert(behind.end(), alone.begin(), alone.end());
    TBytesStream stream(behind);
    stream.SetPosition(37);
    EXPECT_TRUE(VXIsDICOMStream(&stream));
    EXPECT_EQ(stream.Position(), 37);
    EXPECT_EQ(VXDicomImageCount(stream), 1);
    EXPECT_EQ(stream.Position(), 37);
    Decoded d;
    NullProgress progress(d.Aborting);
    FailureScope scope;
    VXReadDICOMStream(stream, *d.Params, *d.Bitmap, false, progress);
    ASSERT_FALSE(d.Aborting) << scope.reason();
    EXPECT_TRUE(sameStoredPixels(*d.Bitmap, *image));
  }
}

// A header claiming a million frames over the data of one, native and
// encapsulated: the count is held to the frame the data hold, which loads
// (single and multi-image), and the claim is noted as the failure reason.
// The multi-image load goes through the front end's format dispatch.
class DicomFrameCounts : public AllFormatsTest {};

TEST_F(DicomFrameCounts, AreHeldToTheFramesTheDataHold) {
  const auto file = [](const char* Syntax, const Bytes& PixelData, bool Encapsulated) {
    Bytes b(128, 0);
    b.insert(b.end(), {'D', 'I', 'C', 'M'});
    element(b, 0x0002, 0x0010, "UI", text(Syntax));
    element(b, 0x0028, 0x0002, "US", us(1));
    element(b, 0x0028, 0x0004, "CS", text("MONOCHROME2 "));
    element(b, 0x0028, 0x0008, "IS", text("1000000 "));
    element(b, 0x0028, 0x0010, "US", us(4));
    element(b, 0x0028, 0x0011, "US", us(4));
    element(b, 0x0028, 0x0100, "US", us(8));
    element(b, 0x0028, 0x0101, "US", us(8));
    if (!Encapsulated) {
      element(b, 0x7FE0, 0x0010, "OB", PixelData);
      return b;
    }
    appendLE16(b, 0x7FE0);
    appendLE16(b, 0x0010);
    b.insert(b.end(), {'O', 'B', 0, 0});
    appendLE32(b, 0xFFFFFFFF);
    for (const Bytes& item : {Bytes{}, PixelData}) {  // the offset table, one fragment
      appendLE16(b, 0xFFFE);
      appendLE16(b, 0xE000);
      appendLE32(b, static_cast<uint32_t>(item.size()));
      b.insert(b.end(), item.begin(), item.end());
    }
    appendLE16(b, 0xFFFE);
    appendLE16(b, 0xE0DD);
    appendLE32(b, 0);
    return b;
  };
  Bytes rle(64, 0);  // one segment of 16 literal bytes
  rle[0] = 1;
  rle[4] = 64;
  rle.push_back(15);
  rle.insert(rle.end(), 16, 7);
  rle.push_back(0);
  for (const Bytes& f : {file("1.2.840.10008.1.2.1", Bytes(16, 7), false), file("1.2.840.10008.1.2.5", rle, true)}) {
    for (const bool preview : {true, false}) {
      const Decoded d = readDicom(f, preview);
      EXPECT_FALSE(d.Aborting) << gReason;
      EXPECT_EQ(d.Params->ImageCount(), 1);
      EXPECT_NE(gReason.find("claims 1000000 frames where the pixel data hold 1"), std::string::npos) << gReason;
      if (!preview) {
        EXPECT_EQ(d.Bitmap->Width(), 4);
      }
    }
    TBytesStream stream(f);
    EXPECT_EQ(VXDicomImageCount(stream), 1);
    ASSERT_TRUE(writeFile(path("million.dcm"), f));
    TVXMultiBitmap pages;
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
    EXPECT_TRUE(mio->LoadFromFile(path("million.dcm"), ioDICOM));
    EXPECT_EQ(pages.Count(), 1);
  }
}

// What a child process measured of the multi-image front end's work on a
// file: the growth of its peak memory, the parameter sets the probe made,
// the images the load made and whether it succeeded.
struct DicomChildMeasure {
  int64_t GrowthKB = -1;
  int32_t ProbedRecords = -1;
  int32_t LoadedImages = -1;
  int32_t LoadSucceeded = -1;
};

// Runs the parameter probe and the load of File in a child process. Without
// sanitizers the child's address space is held to what it has plus 256 MB,
// so work that grows with a claimed count fails there at once; under
// AddressSanitizer (which reserves terabytes of address space) the child's
// peak resident memory is measured instead.
DicomChildMeasure measureFramesInChild(const std::string& File) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipeEnds[0]);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
#if !defined(__SANITIZE_ADDRESS__) && !defined(VARNEXA_SANITIZER_RUNTIME)
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit space{};
    space.rlim_cur = space.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    if (pages > 0) ::setrlimit(RLIMIT_AS, &space);
#endif
    DicomChildMeasure m;
    try {
      TVarnexaMIO probe(nullptr);
      (void)probe.ParamsFromFile(File, ioDICOM);
      m.ProbedRecords = probe.ParamsList() != nullptr ? probe.ParamsList()->Count() : -1;
      TVXMultiBitmap pages;
      const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
      m.LoadSucceeded = mio->LoadFromFile(File, ioDICOM) ? 1 : 0;
      m.LoadedImages = pages.Count();
    } catch (...) {
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    m.GrowthKB = after.ru_maxrss - before.ru_maxrss;
    (void)!::write(pipeEnds[1], &m, sizeof m);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  DicomChildMeasure m;
  if (::read(pipeEnds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = {};
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return m;
}

// A header that claims 100000 frames over a description no frame can have
// (60000 x 60000, or no rows) and 200 KB of pixel data: the count must come
// from the data, which hold no such frame, so the parameter probe makes one
// record and the load fails at the size gate, both in little memory (the
// claimed count used to make a parameter set of about 7.5 KB per claimed
// frame before any pixel was read). Frames the data do hold (1 x 1 frames
// of 8 bits) are counted by the data, not by the larger claim: one record
// and one image each (their memory is theirs, and under AddressSanitizer
// its quarantine of freed blocks swells the peak, so only the refused
// claims are weighed).
TEST_F(DicomFrameCounts, ClaimsOverFramesOfNoSizeMakeNoRecords) {
  const auto file = [](uint16_t Rows, uint16_t Columns, size_t PixelBytes) {
    Bytes b(128, 0);
    b.insert(b.end(), {'D', 'I', 'C', 'M'});
    element(b, 0x0002, 0x0010, "UI", text("1.2.840.10008.1.2.1"));
    element(b, 0x0028, 0x0002, "US", us(1));
    element(b, 0x0028, 0x0004, "CS", text("MONOCHROME2 "));
    element(b, 0x0028, 0x0008, "IS", text("100000"));
    element(b, 0x0028, 0x0010, "US", us(Rows));
    element(b, 0x0028, 0x0011, "US", us(Columns));
    element(b, 0x0028, 0x0100, "US", us(8));
    element(b, 0x7FE0, 0x0010, "OB", Bytes(PixelBytes, 7));
    return b;
  };
  const struct {
    const char* Name;
    Bytes File;
    int32_t Records;
    int32_t Images;
  } cases[] = {
      {"60000 x 60000", file(60000, 60000, 200000), 1, 0},
      {"no rows", file(0, 4, 200000), 1, 0},
      {"1 x 1 frames, 300 present", file(1, 1, 300), 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = path("claims.dcm");
    ASSERT_TRUE(writeFile(name, c.File));
    const DicomChildMeasure m = measureFramesInChild(name);
    EXPECT_EQ(m.ProbedRecords, c.Records);
    EXPECT_EQ(m.LoadedImages, c.Images);
    EXPECT_EQ(m.LoadSucceeded, c.Images > 0 ? 1 : 0);
    ASSERT_GE(m.GrowthKB, 0) << "the child did not report";
    if (c.Images == 0) {
      EXPECT_LT(m.GrowthKB, 64 * 1024);
    }
  }
}

// Content the multi-image front end cannot read (a file without preamble
// whose implicit elements give no image) is a failed load: false, Aborting
// set and the reason recorded, never success with no images; the
// container's Read answers false with it.
TEST_F(DicomFrameCounts, UnreadableContentFailsTheMultiImageLoad) {
  Bytes b;
  implicitElement(b, 0x0028, 0x0010, us(5));
  implicitElement(b, 0x7FE0, 0x0010, {1, 2});
  for (const int32_t format : {0, int32_t{ioDICOM}}) {
    SCOPED_TRACE(format);
    TBytesStream stream(b);
    TVXMultiBitmap pages;
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
    FailureScope scope;
    EXPECT_FALSE(mio->LoadFromStream(&stream, format));
    EXPECT_TRUE(mio->Aborting());
    EXPECT_FALSE(scope.reason().empty());
    EXPECT_EQ(pages.Count(), 0);
    stream.SetPosition(0);
    EXPECT_FALSE(pages.Read(&stream, format, nullptr));
    EXPECT_EQ(pages.Count(), 0);
  }
  ASSERT_TRUE(writeFile(path("unreadable.dcm"), b));
  TVXMultiBitmap pages;
  EXPECT_FALSE(pages.Read(path("unreadable.dcm"), nullptr, true));
  EXPECT_EQ(pages.Count(), 0);
}

// A 12-bit JPEG (extended process) file that dcmcjpeg makes of 12-bit
// samples decodes to the samples dcmdjpeg decodes it to, read through the
// same windowing; the standalone 12-bit reader gives them widened to 16 bits.
TEST_F(DicomTest, TwelveBitJpegDecodesAsDcmtkDecodesIt) {
  constexpr int32_t kWidth = 37, kHeight = 23;
  Bytes b(128, 0);
  b.insert(b.end(), {'D', 'I', 'C', 'M'});
  element(b, 0x0002, 0x0002, "UI", text("1.2.840.10008.5.1.4.1.1.7"));
  element(b, 0x0002, 0x0003, "UI", text("1.2.3.4 "));
  element(b, 0x0002, 0x0010, "UI", text("1.2.840.10008.1.2.1"));
  element(b, 0x0008, 0x0016, "UI", text("1.2.840.10008.5.1.4.1.1.7"));
  element(b, 0x0008, 0x0018, "UI", text("1.2.3.4 "));
  element(b, 0x0028, 0x0002, "US", us(1));
  element(b, 0x0028, 0x0004, "CS", text("MONOCHROME2 "));
  element(b, 0x0028, 0x0010, "US", us(kHeight));
  element(b, 0x0028, 0x0011, "US", us(kWidth));
  element(b, 0x0028, 0x0100, "US", us(16));
  element(b, 0x0028, 0x0101, "US", us(12));
  element(b, 0x0028, 0x0102, "US", us(11));
  element(b, 0x0028, 0x0103, "US", us(0));
  Bytes pixels;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) appendLE16(pixels, static_cast<uint32_t>((x * 97 + y * 173) % 4096));
  element(b, 0x7FE0, 0x0010, "OW", pixels);
  const std::string le = path("le12.dcm"), jpeg = path("jpeg12.dcm"), back = path("back12.dcm");
  ASSERT_TRUE(writeFile(le, b));
  tool({"dcmcjpeg", "+ee", le, jpeg});
  tool({"dcmdjpeg", jpeg, back});
  std::string dump;
  ASSERT_TRUE(runProgram({"dcmdump", jpeg}, &dump));
  ASSERT_NE(dump.find("Used TransferSyntax: JPEG Extended, Process 2+4"), std::string::npos) << dump;

  const auto strategy = VXGetGlobalSettings()->DICOMWindowingStrategy;
  VXGetGlobalSettings()->DICOMWindowingStrategy = vxwsCalculateFromBitsStored;
  const Decoded ours = readDicom(readFile(jpeg));
  const std::string reason = gReason;
  const Decoded reference = readDicom(readFile(back));
  VXGetGlobalSettings()->DICOMWindowingStrategy = strategy;
  ASSERT_FALSE(ours.Aborting) << reason;
  ASSERT_FALSE(reference.Aborting) << gReason;
  ASSERT_EQ(ours.Bitmap->GetPixelFormat(), vx16g);
  EXPECT_TRUE(sameStoredPixels(*ours.Bitmap, *reference.Bitmap));
  // Lossy, but close to what was coded.
  EXPECT_NEAR(static_cast<const uint16_t*>(ours.Bitmap->ScanLine(5))[7] / 16.0, (7 * 97 + 5 * 173) % 4096, 40);

  // The JPEG data of the frame on their own: the first fragment after the
  // offset table.
  const Bytes file = readFile(jpeg);
  const size_t soi = find(file, {0xFF, 0xD8, 0xFF});
  ASSERT_NE(soi, std::string::npos);
  TBytesStream stream(Bytes(file.begin() + static_cast<std::ptrdiff_t>(soi), file.end()));
  TVXBitmap standalone;
  TIOParams params(nullptr);
  bool aborting = false;
  NullProgress progress(aborting);
  VXReadJPEG12Stream(&stream, &standalone, params, progress, true);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(params.BitsPerSample, 12);
  ASSERT_EQ(standalone.GetPixelFormat(), vx16g);
  // Widened: the value v of 12 bits becomes v * 16 + v / 256; the reference
  // was windowed by 65535 / 4095, which is the same within one.
  ASSERT_EQ(standalone.GetWidth(), kWidth);
  ASSERT_EQ(standalone.GetHeight(), kHeight);
  int32_t worst = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      worst = std::max(worst, std::abs(static_cast<const uint16_t*>(standalone.ScanLine(y))[x] -
                                       static_cast<const uint16_t*>(reference.Bitmap->ScanLine(y))[x]));
  EXPECT_LE(worst, 1);
}

TEST_F(AllFormatsTest, DicomThroughTheFrontEnd) {
  const auto image = dicomPattern(vx16g, 6, 5);
  const std::string file = path("front.dcm");
  {
    auto io = TVarnexaIO::CreateFromBitmap(image.get());
    io->SaveToFile(file);
  }
  TVXBitmap back;
  auto io = TVarnexaIO::CreateFromBitmap(&back);
  TBytesStream stream(readFile(file));
  EXPECT_EQ(VXDetectStreamFormat(&stream), ioDICOM);
  EXPECT_TRUE(io->LoadFromFile(file));
  EXPECT_EQ(back.GetPixelFormat(), vx16g);
  EXPECT_EQ(back.GetWidth(), 6);
}

}  // namespace
}  // namespace varnexa::testing
