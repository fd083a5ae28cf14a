// The Photoshop reader: header, colour mode data, image resources, the
// layers when asked for (a document whose layers cannot be read keeps its
// merged image), and the merged image after the layer and mask section.
//
// Every section length is checked against the bytes the stream still holds
// before it is read or skipped, and the image through the pack's size gate
// before any plane is allocated.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "bitmap/mask.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/psd/psd_codec.h"
#include "codecs/psd/psd_format_p.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/pack_startup.h"
#include "foundation/packbits.h"
#include "foundation/vxsettings.h"
#include "io/exif_block.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "layers/image_layer.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail::psd;

// The constant false lets a bool function abort and leave in one statement; the void entry point
// casts it away.
bool fail(TProgressRec& Progress, const std::string& Why) {
  abortWith(Progress, "PSD: " + Why);
  return false;
}

// Big-endian fields from the stream; ok goes false at the end of data.
class Reader {
public:
  explicit Reader(TStream& Stream) : s(Stream), size(Stream.Size()) {}

  // Failure is sticky: once ok is false, further reads fail without touching the stream until a
  // caller sets ok again. A run of fields can therefore be read first and ok tested once after it.
  // A count beyond the end is refused before the stream is asked.
  bool read(void* Dest, int64_t Count) {
    if (!ok || Count < 0 || Count > left() || s.Read(Dest, Count) != Count) ok = false;
    return ok;
  }
  // Takes 1 to 8 bytes. A failed read gives 0, which is also a possible field value, so callers
  // must look at ok and not at the result. The bytes 01 02 give 1 * 256 + 2 = 258.
  uint64_t be(int Bytes) {
    uint8_t b[8] = {};
    if (!read(b, Bytes)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < Bytes; ++i) v = v << 8 | b[i];
    return v;
  }
  uint16_t be16() { return static_cast<uint16_t>(be(2)); }
  uint32_t be32() { return static_cast<uint32_t>(be(4)); }
  // Goes negative when a seek went past the end, which makes the next read fail.
  int64_t left() { return size - s.Position(); }
  int64_t pos() { return s.Position(); }
  // Tests neither the target nor ok, so a bad length has to be caught by the caller or by the next
  // read.
  void seek(int64_t Pos) { s.SetPosition(Pos); }

  TStream& s;
  int64_t size;
  bool ok = true;
};

// What the sections ahead of the image data leave for the conversion to pixels. transparentIndex
// stays -1 when the document names none.
struct Document {
  Header h;
  std::vector<uint8_t> colormap;  // 256 red, 256 green, 256 blue
  int32_t transparentIndex = -1;
};

// The thumbnail resource: a 28-byte header, then a JPEG image, which
// becomes the parameters' EXIF thumbnail. A thumbnail that does not decode
// leaves it as it was.
void readThumbnail(const std::vector<uint8_t>& V, TIOParams& P) {
  // The caller passes at least 28 bytes, without which the subtraction below would wrap to a huge
  // size.
  TMemoryStream stream;
  stream.Write(V.data() + 28, static_cast<int64_t>(V.size() - 28));
  stream.SetPosition(0);
  auto thumbnail = std::make_unique<TVXBitmap>();
  TIOParams params(nullptr);
  // The thumbnail decodes under a stop flag and a progress record of its own, so a broken one ends
  // only this function and not the load of the document.
  bool stop = false;
  TProgressRec progress{};
  progress.Aborting = &stop;
  {
    ToleratedFailures quiet;
    VXReadJPEGStream(&stream, nullptr, thumbnail.get(), params, progress, false, false, false, false, false, false,
                     -1, false);
  }
  if (stop || thumbnail->IsEmpty()) return;
  P.SetEXIF_Bitmap(std::move(thumbnail));
}

// Walks the resource blocks up to End and copies the known ones into the parameters or D. It
// reports nothing: a damaged block ends the walk, what was taken before it stays, and the caller
// resets ok and seeks to the section's end.
void readResources(Reader& r, int64_t End, Document& D, TIOParams& P) {
  std::vector<uint8_t> thumbnail;
  // 12 bytes are the smallest block: signature 4, id 2, empty name with its pad 2, length 4.
  while (r.ok && r.pos() + 12 <= End) {
    uint8_t signature[4];
    r.read(signature, 4);
    const uint16_t id = r.be16();
    // The name: a Pascal string padded to an even length.
    const uint8_t nameLength = static_cast<uint8_t>(r.be(1));
    // The length byte counts towards the even size. A name of 0 characters skips 1 pad byte (2 in
    // all), one of 3 skips none (4 in all).
    r.seek(r.pos() + nameLength + (nameLength % 2 == 0 ? 1 : 0));
    const uint32_t length = r.be32();
    const int64_t data = r.pos();
    // Tested before the buffer is made, so a block never allocates more than the section has left.
    // A position already past End makes the difference negative and ends the walk too.
    if (!r.ok || length > End - data) return;
    std::vector<uint8_t> v(length);
    if (id == kResResolution || id == kResIPTC || id == kResThumbnail || id == kResICC ||
        id == kResTransparentIndex || id == kResVersion || id == kResEXIF || id == kResXMP)
      r.read(v.data(), length);
    // The two resolutions are 16.16 fixed point at offsets 0 and 8, and the division drops the
    // fraction: 00 48 80 00 is 72.5 and gives 72.
    if (id == kResResolution && length >= 16) {
      const auto fixed = [&v](size_t at) {
        return uint32_t{v[at]} << 24 | uint32_t{v[at + 1]} << 16 | uint32_t{v[at + 2]} << 8 | v[at + 3];
      };
      P.SetDpiX(static_cast<int32_t>(fixed(0) / 65536));
      P.SetDpiY(static_cast<int32_t>(fixed(8) / 65536));
    } else if (id == kResIPTC && length > 0) {
      (void)P.IPTC_Info()->LoadFromStandardBuffer(v.data(), static_cast<int32_t>(length));
    } else if (id == kResICC && length > 0) {
      P.InputICCProfile()->LoadFromBuffer(v.data(), v.size());
    } else if (id == kResTransparentIndex && length >= 2) {
      D.transparentIndex = v[0] << 8 | v[1];
    } else if (id == kResVersion && length >= 5) {
      // The flag follows a four-byte field. It overrides the true that the caller set before the
      // resources were read.
      P.PSD_HasMergedImage = v[4] != 0;
    } else if (id == kResThumbnail && length >= 28) {
      // Kept until the loop is over, because the EXIF block may come later and has to be loaded
      // first.
      thumbnail = std::move(v);
    } else if (id == kResEXIF && length > 0) {
      // The TIFF structure of the EXIF data, without the "Exif" marker.
      (void)VXLoadEXIFFromBuffer(P, v.data(), static_cast<int32_t>(length), false);
    } else if (id == kResXMP && length > 0) {
      P.SetXMP_Info(std::string(v.begin(), v.end()));
    }
    // Starts from the data's own position, so blocks that were not read are skipped in the same
    // way. Data of odd length carry one pad byte: 5 bytes advance by 6.
    r.seek(data + length + (length % 2));
  }
  // After the EXIF data, which would otherwise leave an empty thumbnail in
  // its place.
  if (!thumbnail.empty() && (P.EXIF_Bitmap() == nullptr || P.EXIF_Bitmap()->IsEmpty())) readThumbnail(thumbnail, P);
}

// The planes of the merged image, channel after channel, each row of
// RowBytes bytes.
bool readPlanes(Reader& r, TProgressRec& Progress, const Header& h, int32_t Needed, std::vector<uint8_t>& Planes) {
  // Rows are rounded up to whole bytes: 10 columns of 1 bit take (10 + 7) / 8 = 2 bytes.
  const int64_t rowBytes = (int64_t{h.Columns} * h.Depth + 7) / 8;
  const int64_t planeBytes = rowBytes * h.Rows;
  const uint16_t compression = r.be16();
  if (!r.ok) return fail(Progress, "the image data are missing");
  if (compression > 1)
    return fail(Progress, "compression " + std::to_string(compression) + " of the merged image is not supported");

  // Only the Needed channels are weighed, as no others are decoded. PackBits makes at most 128
  // bytes from two, so compressed data may claim up to 64 times the bytes that are left.
  ImageClaim claim;
  claim.codec = "PSD";
  claim.width = h.Columns;
  claim.height = h.Rows;
  claim.bitsPerPixel = int64_t{h.Depth} * Needed;
  claim.available = r.left();
  if (compression == 1) claim.ratio = CodingRatio{128, 2};
  if (!checkImageClaim(Progress, claim)) return false;

  Planes.assign(static_cast<size_t>(planeBytes * Needed), 0);
  // Raw planes lie one after another, so the first Needed of them come in a single read and the
  // channels behind them are left unread.
  if (compression == 0) {
    if (!r.read(Planes.data(), planeBytes * Needed)) return fail(Progress, "the image data are cut short");
    return true;
  }
  const int countBytes = h.Version == 2 ? 4 : 2;
  // The table of byte counts covers all channels of the document, not just the Needed ones. It has
  // to be read whole, or the first coded row would be looked for inside the table.
  const int64_t rows = int64_t{h.Rows} * h.Channels;
  if (rows * countBytes > r.left()) return fail(Progress, "the row byte counts are cut short");
  std::vector<uint32_t> counts(static_cast<size_t>(rows));
  for (auto& c : counts) c = static_cast<uint32_t>(r.be(countBytes));
  std::vector<uint8_t> coded;
  // i runs through the rows of channel 0, then of channel 1 and so on, so i / Rows is the channel
  // and i % Rows the row. With 100 rows, i = 250 is row 50 of channel 2.
  for (int64_t i = 0; i < int64_t{h.Rows} * Needed; ++i) {
    coded.resize(counts[static_cast<size_t>(i)]);
    if (!r.read(coded.data(), static_cast<int64_t>(coded.size()))) return fail(Progress, "the image data are cut short");
    if (!detail::packBitsDecode(coded.data(), static_cast<int64_t>(coded.size()), Planes.data() + i * rowBytes, rowBytes))
      return fail(Progress, "row " + std::to_string(i % h.Rows) + " of channel " + std::to_string(i / h.Rows) +
                                " does not decode");
  }
  return true;
}

// A sample of a plane at 8 bits.
uint8_t sample8(const uint8_t* Plane, int32_t Depth, int64_t Index) {
  // Index counts samples, not bytes. Depths other than 8 and 16 are taken as 32-bit floats; 1-bit
  // images are converted without this function.
  if (Depth == 8) return Plane[Index];
  // Samples are big-endian, so the first byte is the high one and the low one is dropped.
  if (Depth == 16) return Plane[2 * Index];
  float f = 0;
  const uint8_t* p = Plane + 4 * Index;
  const uint32_t bits = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  std::memcpy(&f, &bits, 4);
  // Written as a negation so that NaN also gives 0, along with zero and negative values. Above 1
  // the value is held at 1, and 0.5 gives 127.5, rounded to 128.
  if (!(f > 0)) return 0;
  return static_cast<uint8_t>(std::lround(std::min(f, 1.0f) * 255));
}


// ---- layers ----------------------------------------------------------------------------

struct ChannelInfo {
  // 0 and up are colours, -1 is the transparency; readLayers skips the ids it has no plane for.
  int16_t id = 0;
  // Counts the two bytes of the compression code as well as the data.
  uint64_t length = 0;
};

// One layer as the records describe it. The bounds are half-open: width is right - left and height
// is bottom - top, and either may be 0. The channel data are not here; they follow after the last
// record, in the order of the records.
struct LayerRecord {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<ChannelInfo> channels;
  char key[4] = {'n', 'o', 'r', 'm'};
  uint8_t opacity = 255, clipping = 0, flags = 0;
  std::string name;
};

// Reads one record and leaves the stream at the start of the next. L is filled as the fields come,
// so after a false return it may be half set.
bool readLayerRecord(Reader& r, int64_t End, bool Large, LayerRecord& L, TProgressRec& Progress) {
  const auto s32 = [&r] { return static_cast<int32_t>(r.be32()); };
  L.top = s32();
  L.left = s32();
  L.bottom = s32();
  L.right = s32();
  const uint16_t channels = r.be16();
  // The same limit of 56 as for the document's channels; it also bounds the loop below should the
  // count be garbage.
  if (!r.ok || channels > 56) return fail(Progress, "a layer record is damaged");
  for (uint16_t c = 0; c < channels; ++c) {
    ChannelInfo ch;
    ch.id = static_cast<int16_t>(r.be16());
    ch.length = r.be(Large ? 8 : 4);
    L.channels.push_back(ch);
  }
  uint8_t signature[4] = {};
  r.read(signature, 4);
  r.read(L.key, 4);
  L.opacity = static_cast<uint8_t>(r.be(1));
  L.clipping = static_cast<uint8_t>(r.be(1));
  L.flags = static_cast<uint8_t>(r.be(1));
  (void)r.be(1);
  const uint32_t extra = r.be32();
  if (!r.ok || std::memcmp(signature, "8BIM", 4) != 0 || extra > End - r.pos())
    return fail(Progress, "a layer record is damaged");
  // The extra data are bounded by this position, and each part inside them is tested against it
  // rather than against the end of the stream.
  const int64_t extraEnd = r.pos() + extra;
  // The layer mask and the blending ranges are passed over.
  for (int i = 0; i < 2; ++i) {
    const uint32_t length = r.be32();
    if (!r.ok || length > extraEnd - r.pos()) return fail(Progress, "a layer record is damaged");
    r.seek(r.pos() + length);
  }
  // The name: a Pascal string padded to a multiple of four bytes.
  const uint8_t nameLength = static_cast<uint8_t>(r.be(1));
  if (!r.ok || nameLength > extraEnd - r.pos()) return fail(Progress, "a layer record is damaged");
  L.name.resize(nameLength);
  r.read(L.name.data(), nameLength);
  // Jumps over the name's padding and any further blocks of the extra data, which are not read
  // here.
  r.seek(extraEnd);
  return r.ok;
}

// The operation of a blend key; any other key is the normal one.
TVXRenderOperation operationOfKey(const char* Key) {
  // All four bytes are compared, trailing space included.
  for (const BlendKey& k : kBlendKeys)
    if (std::memcmp(k.key, Key, 4) == 0) return k.operation;
  return vxlNormal;
}

// Channel image data compressions.
constexpr uint16_t kRaw = 0, kPackBits = 1, kZip = 2, kZipPredicted = 3;

// The most decoded bytes each compression makes of one stored byte: raw
// data as they are, PackBits a run of 128 from two bytes, deflate 1032
// from one (its longest match, 258 bytes, from two bits).
CodingRatio ratioOf(uint16_t Compression) {
  // Unknown codes count as stored as they are; this is only an estimate for the size gate, and
  // readLayerChannel refuses such a code itself.
  switch (Compression) {
    case kPackBits: return CodingRatio{128, 2};
    case kZip:
    case kZipPredicted: return CodingRatio{1032, 1};
    default: return kStoredAsIs;
  }
}

// Inflates Coded into Plane, which the data must fill exactly.
bool inflateChannel(const std::vector<uint8_t>& Coded, std::vector<uint8_t>& Plane) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(Coded.data());
  z.avail_in = static_cast<uInt>(Coded.size());
  z.next_out = Plane.data();
  z.avail_out = static_cast<uInt>(Plane.size());
  // The output buffer has its final size, so one call with Z_FINISH is enough.
  const int result = inflate(&z, Z_FINISH);
  // A full plane decides. zlib may answer Z_OK or Z_BUF_ERROR when the output fills up before the
  // end of the stream is seen, so those count as success here, while a plane left short does not.
  const bool filled = z.avail_out == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
  inflateEnd(&z);
  return filled;
}

// Undoes the prediction of compression 3: each sample of a row is stored as
// its difference from the sample before it (16-bit samples big-endian,
// wrapping).
void undoPrediction(std::vector<uint8_t>& Plane, int64_t RowBytes, int32_t Depth) {
  // Each row starts afresh, its first sample being stored as it is. RowBytes must be above 0, or
  // row would never advance; readLayers asks for no channel of an empty layer.
  for (size_t row = 0; row + static_cast<size_t>(RowBytes) <= Plane.size(); row += static_cast<size_t>(RowBytes)) {
    uint8_t* p = Plane.data() + row;
    if (Depth == 8) {
      // Goes left to right, since each sum needs the neighbour already restored. Stored 10, 5, 250
      // become 10, 15, and 265 - 256 = 9.
      for (int64_t x = 1; x < RowBytes; ++x) p[x] = static_cast<uint8_t>(p[x] + p[x - 1]);
      continue;
    }
    for (int64_t x = 2; x + 1 < RowBytes; x += 2) {
      // The sum is taken on whole 16-bit values so that the carry reaches the high byte: 00 FF
      // followed by 00 01 gives 01 00.
      const auto v = static_cast<uint16_t>((p[x] << 8 | p[x + 1]) + (p[x - 2] << 8 | p[x - 1]));
      p[x] = static_cast<uint8_t>(v >> 8);
      p[x + 1] = static_cast<uint8_t>(v);
    }
  }
}

// One channel's image data (Rows rows of Width samples of Depth bits) into
// Plane; the data take Length bytes from the stream position.
bool readLayerChannel(Reader& r, uint64_t Length, bool Large, int32_t Depth, int64_t Width, int64_t Rows,
                      std::vector<uint8_t>& Plane, TProgressRec& Progress) {
  // Length is measured from here, so the compression code is part of it and the data themselves
  // have Length - 2 bytes.
  const int64_t start = r.pos();
  const int64_t rowBytes = Width * (Depth / 8);
  if (Length < 2) return fail(Progress, "a layer channel is cut short");
  const uint16_t compression = r.be16();
  if (compression > kZipPredicted)
    return fail(Progress, "layer channel compression " + std::to_string(compression) + " is not supported");
  if (compression == kZipPredicted && Depth != 8 && Depth != 16)
    return fail(Progress, "predicted layer channels of " + std::to_string(Depth) + " bits are not supported");
  ImageClaim claim;
  claim.codec = "PSD";
  claim.width = Width;
  claim.height = Rows;
  claim.bitsPerPixel = Depth;
  claim.available = static_cast<int64_t>(std::min<uint64_t>(Length - 2, INT64_MAX));
  claim.ratio = ratioOf(compression);
  // Has to come before the plane is allocated, because the layer's bounds are only claims of the
  // file.
  if (!checkImageClaim(Progress, claim)) return false;
  Plane.assign(static_cast<size_t>(rowBytes * Rows), 0);
  if (compression == kRaw) {
    if (static_cast<uint64_t>(rowBytes * Rows) > Length - 2) return fail(Progress, "a layer channel is cut short");
    // The result is not tested here; a failed read leaves ok false and the last line reports it.
    r.read(Plane.data(), rowBytes * Rows);
  } else if (compression == kPackBits) {
    const int countBytes = Large ? 4 : 2;
    // Each row has a byte count in front of the coded rows, four bytes wide in a large document
    // and two otherwise.
    if (static_cast<uint64_t>(Rows * countBytes) > Length - 2) return fail(Progress, "a layer channel is cut short");
    std::vector<uint32_t> counts(static_cast<size_t>(Rows));
    for (auto& c : counts) c = static_cast<uint32_t>(r.be(countBytes));
    std::vector<uint8_t> coded;
    for (int64_t y = 0; y < Rows; ++y) {
      const uint32_t n = counts[static_cast<size_t>(y)];
      // What is left of this channel, not of the stream: a wrong count must not run into the next
      // channel. Earlier rows were held to the same limit, so the subtraction cannot wrap.
      if (n > static_cast<uint64_t>(start) + Length - static_cast<uint64_t>(r.pos()))
        return fail(Progress, "a layer channel is cut short");
      coded.resize(n);
      if (!r.read(coded.data(), n) ||
          !detail::packBitsDecode(coded.data(), static_cast<int64_t>(n), Plane.data() + y * rowBytes, rowBytes))
        return fail(Progress, "a layer channel does not decode");
    }
  } else {
    // The whole channel is one deflate stream.
    std::vector<uint8_t> coded(static_cast<size_t>(Length - 2));
    if (!r.read(coded.data(), static_cast<int64_t>(coded.size()))) return fail(Progress, "a layer channel is cut short");
    if (!inflateChannel(coded, Plane)) return fail(Progress, "a ZIP-compressed layer channel does not decode");
    if (compression == kZipPredicted) undoPrediction(Plane, rowBytes, Depth);
  }
  // The next channel is found by Length alone, whatever this one left unread.
  r.seek(start + static_cast<int64_t>(Length));
  return r.ok || fail(Progress, "a layer channel is cut short");
}

// The layer records and their channels as image layers, bottom first. Only
// RGB and greyscale documents of 8 or 16 bits give layers; the others give
// none.
bool readLayers(Reader& r, int64_t End, const Header& h, std::vector<std::unique_ptr<TVXLayer>>& Layers,
                TProgressRec& Progress) {
  // True means there was nothing wrong, which includes a document that gives no layers. After
  // false, Layers may already hold some of them, and the caller has to remove those.
  const bool large = h.Version == 2;
  const int lengthBytes = large ? 8 : 4;
  if (End - r.pos() < lengthBytes) return true;
  const uint64_t infoLength = r.be(lengthBytes);
  if (!r.ok || infoLength > static_cast<uint64_t>(End - r.pos()))
    return fail(Progress, "the layer information is cut short");
  if (infoLength < 2) return true;
  const bool rgb = h.Mode == kModeRGB;
  if ((!rgb && h.Mode != kModeGrey) || (h.Depth != 8 && h.Depth != 16)) return true;
  const int64_t infoEnd = r.pos() + static_cast<int64_t>(infoLength);
  // A negative count says the first alpha channel is the merged image's.
  const int32_t count = std::abs(static_cast<int32_t>(static_cast<int16_t>(r.be16())));
  std::vector<LayerRecord> records(static_cast<size_t>(count));
  for (LayerRecord& L : records) {
    if (!readLayerRecord(r, infoEnd, large, L, Progress)) return false;
    // Subtracted in 64 bits, as bounds of opposite sign could overflow 32. Equal bounds pass: such
    // a record has no pixels and is handled further down.
    if (L.bottom < L.top || L.right < L.left || int64_t{L.bottom} - L.top > 300000 ||
        int64_t{L.right} - L.left > 300000)
      return fail(Progress, "layer \"" + L.name + "\" has the bounds of no image");
  }
  const int32_t bytes = h.Depth / 8;
  // Takes the first byte of a sample, which at 16 bits is the high one. A channel the layer lacks
  // has an empty plane and reads as 0.
  const auto sample = [bytes](const std::vector<uint8_t>& Plane, int64_t I) {
    return Plane.empty() ? uint8_t{0} : Plane[static_cast<size_t>(I * bytes)];
  };
  for (const LayerRecord& L : records) {
    const int64_t w = int64_t{L.right} - L.left, rows = int64_t{L.bottom} - L.top;
    const auto room = static_cast<uint64_t>(std::max<int64_t>(0, infoEnd - r.pos()));
    uint64_t total = 0;
    for (const ChannelInfo& ch : L.channels) {
      // total never exceeds room, so the subtraction cannot wrap, and a huge length is refused
      // before it is added. The seeks over skipped channels rely on this.
      if (ch.length > room - total) return fail(Progress, "the layer channels are cut short");
      total += ch.length;
    }
    if (w > 0 && rows > 0) {
      // The layer's image is weighed against all of its channels' data at
      // the loosest of their compressions; each channel read is weighed
      // again at its own.
      CodingRatio loosest = kStoredAsIs;
      const int64_t channelsAt = r.pos();
      for (int64_t at = channelsAt; const ChannelInfo& ch : L.channels) {
        if (ch.length >= 2) {
          r.seek(at);
          const CodingRatio ratio = ratioOf(r.be16());
          // Compares the two fractions by cross-multiplying: deflate's 1032/1 against PackBits'
          // 128/2 is 1032 * 2 = 2064 over 128 * 1, so deflate is the looser.
          if (ratio.decoded * loosest.stored > loosest.decoded * ratio.stored) loosest = ratio;
        }
        at += static_cast<int64_t>(ch.length);
      }
      // The loop above only looked at the compression codes; the channels are read from their
      // start again below.
      r.seek(channelsAt);
      ImageClaim claim;
      claim.codec = "PSD";
      claim.width = w;
      claim.height = rows;
      claim.bitsPerPixel = int64_t{h.Depth} * std::max<int64_t>(1, static_cast<int64_t>(L.channels.size()));
      claim.available = static_cast<int64_t>(total);
      claim.ratio = loosest;
      if (!r.ok || !checkImageClaim(Progress, claim)) return fail(Progress, "the layer channels are cut short");
    }
    std::vector<uint8_t> planes[4];  // red (or grey), green, blue, transparency
    for (const ChannelInfo& ch : L.channels) {
      // RGB takes ids 0 to 2 and greyscale only id 0; -1 goes to the transparency plane. Any other
      // id gives -1 and its data are jumped over.
      const int slot = ch.id == -1 ? 3 : ch.id >= 0 && ch.id < (rgb ? 3 : 1) ? ch.id : -1;
      if (slot < 0 || w == 0 || rows == 0) {
        r.seek(r.pos() + static_cast<int64_t>(ch.length));
        continue;
      }
      if (!readLayerChannel(r, ch.length, large, h.Depth, w, rows, planes[slot], Progress)) return false;
    }
    // A record without pixels (a group's end, say) is a transparent pixel.
    auto layer = std::make_unique<TVXImageLayer>(nullptr, static_cast<int32_t>(std::max<int64_t>(1, w)),
                                                 static_cast<int32_t>(std::max<int64_t>(1, rows)));
    TVXBitmap& b = *layer->GetBitmap();
    const bool empty = w == 0 || rows == 0;
    if (!empty) {
      for (int64_t y = 0; y < rows; ++y) {
        auto* row = static_cast<TRGB*>(b.ScanLine(static_cast<int32_t>(y)));
        for (int64_t x = 0; x < w; ++x) {
          const int64_t i = y * w + x;
          const uint8_t red = sample(planes[0], i);
          // TRGB is filled blue first. A grey layer repeats its one sample in all three, which the
          // reader of the merged image later relies on when it takes just the red.
          row[x] = rgb ? TRGB{sample(planes[2], i), sample(planes[1], i), red} : TRGB{red, red, red};
        }
      }
    }
    // A layer without a transparency channel keeps the alpha it was created with. For a record
    // without pixels the planes are empty, so 0 is written directly.
    if (empty || !planes[3].empty()) {
      TVXBitmap& alpha = *b.AlphaChannel();
      for (int64_t y = 0; y < b.GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(alpha.ScanLine(static_cast<int32_t>(y)));
        for (int64_t x = 0; x < b.GetWidth(); ++x) row[x] = empty ? 0 : sample(planes[3], y * w + x);
      }
      alpha.SyncFull();
    }
    b.Changed();
    layer->SetPosX(L.left);
    layer->SetPosY(L.top);
    layer->SetOperation(operationOfKey(L.key));
    layer->SetOpacity(L.opacity / 255.0);
    layer->SetName(L.name);
    // Bit 1 of the flags, when set, hides the layer.
    layer->SetVisible((L.flags & 2) == 0);
    layer->SetCropped(L.clipping == 0);
    Layers.push_back(std::move(layer));
  }
  return true;
}

}  // namespace

// Goes through the sections in file order, since each one's length is what locates the next.
// Damage to the header or to a section's length aborts Progress; damage inside the resources or
// the layers does not, and reading resumes at the end of that section.
void VXReadPSDStream(TStream& Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview,
                     TVXMask** Alpha, bool LoadLayers, std::vector<std::unique_ptr<TVXLayer>>* Layers) {
  Reader r(Stream);
  Document d;
  Header& h = d.h;
  uint8_t raw[kHeaderSize];
  if (!r.read(raw, kHeaderSize)) return (void)fail(Progress, "the header is cut short");
  h = Header::parse(raw);
  if (std::memcmp(raw, "8BPS", 4) != 0 || (h.Version != 1 && h.Version != 2))
    return (void)fail(Progress, "not a Photoshop document");
  if (h.Channels < 1 || h.Channels > 56 || h.Rows < 1 || h.Columns < 1 ||
      h.Rows > (h.Version == 2 ? 300000u : 30000u) || h.Columns > (h.Version == 2 ? 300000u : 30000u))
    return (void)fail(Progress, "a " + std::to_string(h.Columns) + " x " + std::to_string(h.Rows) + " image of " +
                                    std::to_string(h.Channels) + " channels");
  if (h.Depth != 1 && h.Depth != 8 && h.Depth != 16 && h.Depth != 32)
    return (void)fail(Progress, "depth " + std::to_string(h.Depth) + " is not supported");
  const bool grey = h.Mode == kModeGrey || h.Mode == kModeDuotone || h.Mode == kModeMultichannel;
  const bool rgb = h.Mode == kModeRGB, cmyk = h.Mode == kModeCMYK, indexed = h.Mode == kModeIndexed;
  const bool bilevel = h.Mode == kModeBitmap;
  if (!grey && !rgb && !cmyk && !indexed && !bilevel)
    return (void)fail(Progress, "colour mode " + std::to_string(h.Mode) + " is not supported");
  // Both ways round: bitmap mode needs 1 bit and no other mode may have it, so sample8 is never
  // asked for 1-bit samples.
  if (bilevel != (h.Depth == 1)) return (void)fail(Progress, "a depth of 1 bit belongs to bitmap mode only");
  const int32_t colours = rgb ? 3 : cmyk ? 4 : 1;
  if (h.Channels < colours) return (void)fail(Progress, "too few channels for the colour mode");
  // The first channel after the colours is the alpha. Multichannel documents are left out, because
  // their further channels are more inks, not transparency.
  const bool hasAlpha = !bilevel && !indexed && h.Channels > colours && h.Mode != kModeMultichannel;

  IOParams.Width = IOParams.OriginalWidth = static_cast<int32_t>(h.Columns);
  IOParams.Height = IOParams.OriginalHeight = static_cast<int32_t>(h.Rows);
  // Defaults, set before the resources are read so that the document's own resolution can replace
  // them.
  IOParams.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  IOParams.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  IOParams.SetImageCount(1);
  IOParams.PSD_LargeDocumentFormat = h.Version == 2;
  IOParams.PSD_HasMergedImage = true;
  // 16 bits survive only in grey modes; colour images are brought down to 8 bits a sample.
  const TVXPixelFormat format = bilevel ? vx1g : grey ? (h.Depth == 16 ? vx16g : vx8g) : vx24RGB;
  IOParams.BitsPerSample = format == vx1g ? 1 : format == vx16g ? 16 : 8;
  IOParams.SamplesPerPixel = format == vx24RGB ? 3 : 1;

  const uint32_t modeLength = r.be32();
  if (!r.ok || modeLength > r.left()) return (void)fail(Progress, "the colour mode data are cut short");
  if (indexed) {
    if (modeLength < 768) return (void)fail(Progress, "the indexed image has no colour table");
    d.colormap.resize(768);
    r.read(d.colormap.data(), 768);
  }
  // Skips the rest of the section: the 768 bytes of the table have already moved the position, and
  // modeLength is at least that for an indexed image.
  r.seek(r.pos() + modeLength - (indexed ? 768 : 0));

  const uint32_t resourcesLength = r.be32();
  if (!r.ok || resourcesLength > r.left()) return (void)fail(Progress, "the image resources are cut short");
  const int64_t resourcesEnd = r.pos() + resourcesLength;
  readResources(r, resourcesEnd, d, IOParams);
  // A resource that failed to read leaves ok false, which would make all later reads fail.
  r.ok = true;
  r.seek(resourcesEnd);

  const uint64_t layersLength = r.be(h.Version == 2 ? 8 : 4);
  if (!r.ok || layersLength > static_cast<uint64_t>(r.left()))
    return (void)fail(Progress, "the layer and mask information is cut short");
  const int64_t layersEnd = r.pos() + static_cast<int64_t>(layersLength);
  // A negative layer count says the merged image's first extra channel is
  // its transparency, and its colours are composed over white.
  bool mergedTransparency = false;
  // Only peeks at the layer count and goes back, so that readLayers starts at the section's
  // beginning. A count stored as FF FF is -1 and sets the flag.
  if (const int lengthBytes = h.Version == 2 ? 8 : 4; layersEnd - r.pos() >= lengthBytes + 2) {
    const int64_t at = r.pos();
    if (r.be(lengthBytes) >= 2) mergedTransparency = static_cast<int16_t>(r.be16()) < 0;
    r.seek(at);
  }
  // A transparent document of one layer (what the writer makes of an image
  // with transparency) has that layer's colours as they were, where the
  // merged image holds them composed over white: the layer is read for
  // them even when layers are not loaded.
  std::vector<std::unique_ptr<TVXLayer>> own;
  const bool layersWanted = LoadLayers && Layers != nullptr && !Preview;
  std::vector<std::unique_ptr<TVXLayer>>& layerList = layersWanted ? *Layers : own;
  // The caller's list may hold layers already; this mark separates them from the ones read here.
  const size_t before = layerList.size();
  if (layersWanted || (mergedTransparency && !Preview && Bitmap != nullptr && h.Depth == 8)) {
    // Layers that cannot be read are left out; the merged image is read
    // all the same.
    bool skipped = false;
    // A record apart from Progress: a failure among the layers must not abort the merged image.
    TProgressRec layerProgress{};
    VXInitNullProgress(skipped, true, layerProgress);
    ToleratedFailures why;
    if (!readLayers(r, layersEnd, h, layerList, layerProgress) || skipped) {
      // Drops a partly read set as a whole, but none of the caller's earlier layers.
      layerList.erase(layerList.begin() + static_cast<std::ptrdiff_t>(before), layerList.end());
      if (layersWanted) {
        // A log that cannot be written must not cost the image either, so the exception ends here.
        try {
          VXLogWrite("PSD: the layers are left out: " + why.reason());
        } catch (...) {
        }
      }
    }
  }
  r.ok = true;
  // readLayers may stop anywhere in the section, so the image data are located by its length.
  r.seek(layersEnd);
  if (Preview || Bitmap == nullptr) return;

  const int32_t needed = colours + (hasAlpha ? 1 : 0);
  std::vector<uint8_t> planes;
  if (!readPlanes(r, Progress, h, needed, planes)) return;
  if (!Bitmap->Allocate(static_cast<int32_t>(h.Columns), static_cast<int32_t>(h.Rows), format))
    return (void)fail(Progress, "no storage for the image");
  const int64_t w = h.Columns, rowBytes = (w * h.Depth + 7) / 8, planeBytes = rowBytes * h.Rows;
  const auto plane = [&](int32_t c) { return planes.data() + c * planeBytes; };
  // Colours composed over white are taken off it again: c = (c' - (1 - a)) / a.
  const bool unblend = mergedTransparency && hasAlpha && (rgb || grey);
  const auto unblended = [&](uint32_t C, int64_t I, uint32_t Max) -> uint32_t {
    if (!unblend) return C;
    // The alpha is taken at the scale of the colour: 8 bits for Max 255, the full 16 for vx16g.
    const uint32_t a = Max == 255 ? sample8(plane(colours), h.Depth, I)
                                  : static_cast<uint32_t>(plane(colours)[2 * I] << 8 | plane(colours)[2 * I + 1]);
    // At 0 there is nothing to divide by and the colour cannot be recovered; at full alpha no
    // white was mixed in.
    if (a == 0 || a >= Max) return C;
    const int64_t v = (int64_t{C} - (Max - a)) * Max;
    // a / 2 rounds to nearest, and the clamp catches colours darker than the white share allows.
    // With a = 128, a colour of 100 was composed to 177; (177 - 127) * 255 = 12750, plus 64, over
    // 128 gives 100 again.
    return static_cast<uint32_t>(std::clamp<int64_t>((v + a / 2) / a, 0, Max));
  };
  for (int64_t y = 0; y < h.Rows; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(static_cast<int32_t>(y)));
    if (bilevel) {
      // Photoshop's set bits are black.
      for (int64_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~plane(0)[y * rowBytes + i]);
      continue;
    }
    for (int64_t x = 0; x < w; ++x) {
      const int64_t i = y * w + x;
      if (format == vx16g) {
        const uint8_t* p = plane(0) + 2 * i;
        // Puts the two big-endian bytes together as a native 16-bit value.
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(unblended(p[0] << 8 | p[1], i, 65535));
      } else if (format == vx8g) {
        row[x] = static_cast<uint8_t>(unblended(sample8(plane(0), h.Depth, i), i, 255));
      } else {
        TRGB& px = reinterpret_cast<TRGB*>(row)[x];
        if (indexed) {
          const uint8_t v = sample8(plane(0), h.Depth, i);
          // The table holds whole planes, not triples: index 5 finds its red at 5, green at 261
          // and blue at 517.
          px = TRGB{d.colormap[512 + v], d.colormap[256 + v], d.colormap[v]};
        } else if (cmyk) {
          // Photoshop stores ink inverted: 255 is no ink.
          const int32_t k = sample8(plane(3), h.Depth, i);
          // Each ink is scaled by black and rounded: 200 under a black of 128 gives (25600 + 127)
          // / 255 = 100.
          const auto ink = [&](int32_t c) { return static_cast<uint8_t>((sample8(plane(c), h.Depth, i) * k + 127) / 255); };
          px = TRGB{ink(2), ink(1), ink(0)};
        } else {
          const auto colour = [&](int32_t c) { return static_cast<uint8_t>(unblended(sample8(plane(c), h.Depth, i), i, 255)); };
          px = TRGB{colour(2), colour(1), colour(0)};
        }
      }
    }
  }
  // Taking white off again is inexact at low alpha and impossible at 0, so a lone layer's own
  // colours replace the result. The layer must be the only one read now.
  if (mergedTransparency && h.Depth == 8 && (format == vx24RGB || format == vx8g) && !indexed && !cmyk &&
      layerList.size() == before + 1) {
    TVXLayer& only = *layerList.back();
    TVXBitmap* layerColours = only.GetBitmap();
    // The layer equals the merged image only if it covers it exactly, at full opacity and with the
    // normal operation; otherwise the colours computed above stay.
    if (layerColours != nullptr && only.PosX() == 0 && only.PosY() == 0 && only.Opacity() == 1.0 &&
        only.Operation() == vxlNormal && layerColours->Width() == Bitmap->Width() &&
        layerColours->Height() == Bitmap->Height() && layerColours->PixelFormat() == vx24RGB) {
      for (int32_t y = 0; y < Bitmap->Height(); ++y) {
        const auto* from = static_cast<const TRGB*>(layerColours->ScanLine(y));
        auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
        if (format == vx24RGB)
          std::memcpy(row, from, static_cast<size_t>(Bitmap->Width()) * sizeof(TRGB));
        else
          for (int32_t x = 0; x < Bitmap->Width(); ++x) row[x] = from[x].r;
      }
    }
  }
  Bitmap->Changed();
  // A palette index above 255 could match no pixel, so it counts as none.
  const bool transparentIndex = indexed && d.transparentIndex >= 0 && d.transparentIndex < 256;
  // Alpha is written only when there is a mask to hand over; otherwise the caller's pointer stays
  // as it was.
  if (Alpha != nullptr && (hasAlpha || transparentIndex)) {
    auto mask = std::make_unique<TVXMask>();
    mask->AllocateBits(static_cast<int32_t>(w), static_cast<int32_t>(h.Rows), 8);
    for (int64_t y = 0; y < h.Rows; ++y) {
      uint8_t* m = mask->GetScanLine(static_cast<int32_t>(y));
      for (int64_t x = 0; x < w; ++x) {
        const int64_t i = y * w + x;
        // The two sources exclude each other, as an indexed image never has hasAlpha. Pixels of
        // the transparent index become 0 and all others 255.
        m[x] = hasAlpha ? sample8(plane(colours), h.Depth, i)
                        : sample8(plane(0), h.Depth, i) == d.transparentIndex ? 0 : 255;
      }
    }
    mask->SyncRect();
    mask->SyncFull();
    *Alpha = mask.release();
  }
}

}  // namespace varnexa
