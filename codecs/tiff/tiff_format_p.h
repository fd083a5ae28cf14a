#pragma once
// Private to the TIFF codec: the reading context of one page and the block
// decoder the reader hands the strips and tiles to.

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/tiff/tiff_codec.h"
#include "foundation/pixel_records.h"
#include "io/tiff_ifd.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

namespace tiff {

// Tag numbers the codec uses.
enum Tag : uint16_t {
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kDocumentName = 269,
  kImageDescription = 270,
  kMake = 271,
  kModel = 272,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kPageName = 285,
  kXPosition = 286,
  kYPosition = 287,
  kT4Options = 292,
  kT6Options = 293,
  kResolutionUnit = 296,
  kPageNumber = 297,
  kSoftware = 305,
  kDateTime = 306,
  kArtist = 315,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kCleanFaxData = 327,
  kSubIFDs = 330,
  kExtraSamples = 338,
  kSampleFormat = 339,
  kJPEGTables = 347,
  kJPEGProc = 512,
  kJPEGInterchangeFormat = 513,
  kJPEGInterchangeFormatLength = 514,
  kJPEGQTables = 519,
  kJPEGDCTables = 520,
  kJPEGACTables = 521,
  kYCbCrSubSampling = 530,
  kXMP = 700,
  kImagingAnnot = 32932,
  kCopyright = 33432,
  kIPTC = 33723,
  kPhotoshop = 34377,
  kExifIFD = 34665,
  kICCProfile = 34675,
  kGpsIFD = 34853,
  kPhotoshopSourceData = 37724,
};

// The most samples per pixel a page may have (libtiff allows as many; no
// real file comes near).
inline constexpr int32_t kMaxSamples = 64;

}  // namespace tiff

// The state of reading one page.
struct TTIFFReaderContext {
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t SamplesPerPixel = 1;
  int32_t BitsPerSample = 1;
  int32_t RowsPerStrip = 0;
  int32_t TileWidth = -1;
  int32_t TileLength = -1;
  uint16_t PhotometricInterpretation = 2;
  uint16_t PlanarConfiguration = 1;
  uint16_t Orientation = 1;
  uint16_t Compression = 1;
  uint16_t SampleFormat = 1;
  std::vector<int64_t> StripOffsets;
  std::vector<int64_t> StripByteCounts;
  std::vector<int64_t> TileOffsets;
  std::vector<int64_t> TileByteCounts;
  std::vector<TRGB> ColorMap;
  int32_t Predictor = 1;
  TVXArrayOfByte JPEGTables;
  int32_t T4Options = 0;
  int32_t T6Options = 0;
  int32_t FillOrder = 1;
  std::string Software;
  int32_t YCbCrSubSampling[2] = {2, 2};
  int64_t JPEGProc = 0;
  int64_t JPEGInterchangeFormat = 0;
  int64_t JPEGInterchangeFormatLength = 0;
  TTIFFLZWDecompFunc LZWDecompFunc = nullptr;
  bool LittleEndian = true;
  TIOParams* RefParams = nullptr;
  TVXMask* AlphaChannel = nullptr;
  bool IgnoreAlpha = false;
  int32_t ExtraSamples = 0;
  int32_t ExtraSamplesCount = 0;
  int32_t ExtraSamplesVal[10] = {};
  TVXTIFFIFDReader MainIFD;

  // Where the page's offsets count from, and the stream.
  TStream* Stream = nullptr;
  int64_t Base = 0;

  void ReadStream(TVXBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                  bool Preview, std::unique_ptr<TVXMask>& AlphaChannel, bool TranslateBase, bool IgnoreAlpha,
                  bool IsExifThumb, bool IsEXIFData, const TTIFFHeader* ProvidedHeader);
};

namespace tiff {

// Decodes every strip or tile of the page into Bitmap (allocated at the
// page's size in the chosen format) and the context's alpha mask. False
// (with the reason given to abortWith) when the page cannot be decoded.
bool decodePage(TTIFFReaderContext& Ctx, TVXBitmap& Bitmap, TProgressRec& Progress, int32_t OnlyTile);
// The pack's size gate over the page (all its samples, alpha included) and
// over one tile: false (with the gate's reason) for a size that may not be
// allocated or that the stored data could never fill. Runs before the page,
// its mask or any strip or tile buffer is allocated. OldJPEG: the page is
// one JPEG stream (weighed by JPEG's ratio whatever its compression tag).
bool checkPageSize(const TTIFFReaderContext& Ctx, TProgressRec& Progress, bool OldJPEG);
// The old JPEG form: a whole JPEG stream at the interchange offset or at the
// first strip.
bool decodeOldJPEG(TTIFFReaderContext& Ctx, TVXBitmap& Bitmap, TProgressRec& Progress);

// While one lives on a thread, pages are read without their EXIF group:
// for embedded images (a thumbnail), and for the pages the EXIF reader
// itself decodes while a page's EXIF is read.
class WithoutExif {
public:
  WithoutExif() noexcept { ++depth(); }
  ~WithoutExif() { --depth(); }
  WithoutExif(const WithoutExif&) = delete;
  WithoutExif& operator=(const WithoutExif&) = delete;
  static bool active() noexcept { return depth() > 0; }

private:
  static int& depth() noexcept {
    static thread_local int d = 0;
    return d;
  }
};

// PackBits coding of one row.
void packBitsEncode(const uint8_t* Row, int32_t Length, TStream* Stream, bool& Aborting);
// Inflates Size bytes straight into Out, at most Limit of them; damaged or
// short data leaves what it gave so far. The count written.
std::size_t inflateInto(const uint8_t* Data, std::size_t Size, uint8_t* Out, std::size_t Limit);

}  // namespace tiff

}  // namespace varnexa
