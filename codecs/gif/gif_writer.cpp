// Writing GIF frames: a whole one-frame file, or a frame added to the file a
// stream holds.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/gif/gif_codec.h"
#include "codecs/gif/gif_format_p.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/failure.h"
#include "io/io_params.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using Bytes = std::vector<uint8_t>;

// Only records the failure in Progress, so every caller still has to leave by itself; the
// functions below pass it up as false, -1 or an early return.
void gifWriteFail(TProgressRec& Progress, const std::string& Why) { abortWith(Progress, "GIF: " + Why); }

// Screen size, frame size and frame position are all stored as 16-bit words, which putWord would
// silently cut if a larger value got through.
constexpr int32_t kMaxSide = 65535;

// Packs a colour into the low 24 bits, so red 1, green 2, blue 3 gives 0x010203. The top byte
// stays zero, which lets 0xFFFFFFFF serve below as "empty slot" and "no previous colour".
uint32_t key(const TRGB& c) noexcept { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// One frame's pixels as palette indices.
struct Indexed {
  int32_t width = 0, height = 0;
  // May hold fewer entries than a colour table needs; putTable pads it when writing.
  std::vector<TRGB> palette;
  // One byte per pixel, row after row from the top without padding, so pixel (x, y) is at y *
  // width + x.
  Bytes indices;
  bool transparent = false;
  // Means something only when transparent is true, and then lies inside palette.
  uint8_t transparentIndex = 0;
};

// Bits per index for Count colours: 1 to 8.
int32_t bitsFor(size_t Count) {
  // Starts at 1 because the smallest GIF colour table has two entries: 0, 1 or 2 colours give 1
  // bit, 5 colours give 3, 256 give 8.
  int32_t bits = 1;
  while ((size_t{1} << bits) < Count) ++bits;
  return bits;
}

// The index of C in Palette, adding it while there is room, else the
// nearest entry.
uint8_t placeColour(std::vector<TRGB>& Palette, const TRGB& C) {
  for (size_t i = 0; i < Palette.size(); ++i)
    if (Palette[i] == C) return static_cast<uint8_t>(i);
  // The limit of 256 keeps each index within a byte. An exact match was looked for first, so a
  // full palette that already has C still returns it unchanged.
  if (Palette.size() < 256) {
    Palette.push_back(C);
    return static_cast<uint8_t>(Palette.size() - 1);
  }
  size_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < Palette.size(); ++i) {
    // Widened to 64 bits before subtracting, so differences are signed and the sum of squares
    // cannot overflow. On equal distances the lower index wins, because the comparison is strict.
    const int64_t dr = int64_t{Palette[i].r} - C.r, dg = int64_t{Palette[i].g} - C.g, db = int64_t{Palette[i].b} - C.b;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

// The palette index of each exact colour of a frame with at most 256:
// open addressing over four times as many slots, so a look-up is a probe or
// two.
class ExactColours {
public:
  ExactColours() { keys_.fill(kEmpty); }
  // The index of Key, or -1 when it has none.
  int32_t find(uint32_t Key) const noexcept {
    // Linear probing that wraps at the end of the table. It stops because at most 256 of the 1024
    // slots are filled, so an empty one always follows; nothing is ever removed, so an empty slot
    // proves the key absent.
    for (size_t i = slot(Key);; i = (i + 1) & (kSlots - 1)) {
      if (keys_[i] == Key) return index_[i];
      if (keys_[i] == kEmpty) return -1;
    }
  }
  // Stores a key that find does not know; at most 256 are ever stored.
  void add(uint32_t Key, uint8_t Index) noexcept {
    // Takes the first free slot on the same probe path that find walks; a different path would
    // make stored keys unreachable.
    size_t i = slot(Key);
    while (keys_[i] != kEmpty) i = (i + 1) & (kSlots - 1);
    keys_[i] = Key;
    index_[i] = Index;
  }

private:
  static constexpr size_t kSlots = 1024;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour
  // Multiplicative hashing: the product wraps at 32 bits and its top 10 bits pick one of the 1024
  // slots. kSlots and the shift must change together.
  static size_t slot(uint32_t Key) noexcept { return (Key * 2654435761u) >> 22; }
  std::array<uint32_t, kSlots> keys_;
  std::array<uint8_t, kSlots> index_{};
};

// The quantizer's answers for the colours met so far, direct-mapped: a
// colour whose slot another took is simply asked again, so the indices are
// the quantizer's whatever the order of the pixels.
class QuantizedColours {
public:
  explicit QuantizedColours(TVXQuantizer& Quantizer) : quantizer_(Quantizer), keys_(kSlots, kEmpty), index_(kSlots) {}
  uint8_t operator()(const TRGB& C) {
    const uint32_t k = key(C);
    // The top 16 bits of the wrapped product, matching the 65536 slots.
    const size_t i = (k * 2654435761u) >> 16;
    // A miss overwrites whatever colour held the slot. There is no probing, so a collision costs
    // another quantizer call but never gives a wrong index.
    if (keys_[i] != k) {
      keys_[i] = k;
      index_[i] = static_cast<uint8_t>(std::clamp(quantizer_.GetRGBIndex(C), 0, 255));
    }
    return index_[i];
  }

private:
  static constexpr size_t kSlots = size_t{1} << 16;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  // Held by reference, so the quantizer must outlive this cache; indexImage declares the quantizer
  // first for that reason.
  TVXQuantizer& quantizer_;
  std::vector<uint32_t> keys_;
  std::vector<uint8_t> index_;
};

// Reduces the image to at most 256 indices (255 and a transparent one when
// the alpha channel hides pixels).
bool indexImage(TVXBitmap& Source, TIOParams& P, Indexed& Out, TProgressRec& Progress) {
  Out.width = Source.Width();
  Out.height = Source.Height();
  if (Out.width <= 0 || Out.height <= 0) {
    gifWriteFail(Progress, "the image is empty");
    return false;
  }
  if (Out.width > kMaxSide || Out.height > kMaxSide) {
    gifWriteFail(Progress, "a frame of " + std::to_string(Out.width) + " x " + std::to_string(Out.height) +
                          " pixels is larger than GIF allows");
    return false;
  }
  // Declared at function level because image may point to it through both passes and while the
  // quantizer is in use. The caller's bitmap is not converted itself.
  TVXBitmap converted;
  TVXBitmap* image = &Source;
  if (Source.PixelFormat() != vx24RGB) {
    converted.AssignImage(&Source);
    if (!converted.SetPixelFormat(vx24RGB)) {
      gifWriteFail(Progress, "the image could not be made 24-bit");
      return false;
    }
    image = &converted;
  }
  TVXBitmap* alpha = Source.HasAlphaChannel() ? Source.AlphaChannelOpt() : nullptr;
  // A row's alpha, or nothing when no pixel is hidden.
  auto alphaRow = [alpha](int32_t y) {
    return alpha != nullptr ? static_cast<const uint8_t*>(alpha->GetScanLine(y)) : nullptr;
  };
  // The whole image is checked before any colour is collected, since one hidden pixel lowers the
  // room for colours from 256 to 255. Alpha below 128 counts as hidden, and the same threshold is
  // used in both passes below.
  bool anyHidden = false;
  for (int32_t y = 0; alpha != nullptr && y < Out.height && !anyHidden; ++y) {
    const uint8_t* a = alphaRow(y);
    for (int32_t x = 0; x < Out.width && !anyHidden; ++x) anyHidden = a[x] < 128;
  }
  const size_t room = anyHidden ? 255 : 256;

  // The exact colours when they fit, else the quantizer's palette. Runs of
  // one colour are common, so the last colour's index is kept at hand.
  ExactColours exactIndex;
  bool exact = true;
  for (int32_t y = 0; y < Out.height && exact; ++y) {
    const auto* row = static_cast<const TRGB*>(image->GetScanLine(y));
    const uint8_t* a = anyHidden ? alphaRow(y) : nullptr;
    uint32_t last = 0xFFFFFFFFu;
    for (int32_t x = 0; x < Out.width; ++x) {
      // Hidden pixels add no colour, so whatever lies under them cannot push the image over the
      // limit.
      if (a != nullptr && a[x] < 128) continue;
      const uint32_t k = key(row[x]);
      if (k == last || exactIndex.find(k) >= 0) {
        last = k;
        continue;
      }
      // A colour that is new while the palette is full ends the exact attempt: the break leaves
      // this row and exact stops the outer loop. The partial palette is replaced by the
      // quantizer's below.
      if (Out.palette.size() == room) {
        exact = false;
        break;
      }
      exactIndex.add(k, static_cast<uint8_t>(Out.palette.size()));
      Out.palette.push_back(row[x]);
      last = k;
    }
  }
  std::unique_ptr<TVXQuantizer> quantizer;
  std::unique_ptr<QuantizedColours> quantized;
  if (!exact) {
    // The quantizer fills only the first room entries. With hidden pixels that is 255, leaving
    // index 255 for transparency.
    std::array<TRGB, 256> map{};
    quantizer = std::make_unique<TVXQuantizer>(image, std::span<TRGB>(map.data(), room), static_cast<int32_t>(room));
    Out.palette.assign(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(room));
    quantized = std::make_unique<QuantizedColours>(*quantizer);
  }
  Out.indices.resize(static_cast<size_t>(Out.width) * static_cast<size_t>(Out.height));
  // The first index after the colours: 10 colours give 10, a full 255 give 255. It is used only
  // when pixels are hidden; without them a full palette would make the cast wrap to 0.
  const auto transparentIndex = static_cast<uint8_t>(Out.palette.size() < room ? Out.palette.size() : room);
  for (int32_t y = 0; y < Out.height; ++y) {
    const auto* row = static_cast<const TRGB*>(image->GetScanLine(y));
    const uint8_t* a = anyHidden ? alphaRow(y) : nullptr;
    uint8_t* dest = Out.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(Out.width);
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int32_t x = 0; x < Out.width; ++x) {
      if (a != nullptr && a[x] < 128) {
        dest[x] = transparentIndex;
        continue;
      }
      const uint32_t k = key(row[x]);
      if (k != last) {
        last = k;
        // In the exact case find cannot return -1, because the first pass stored the colour of
        // every pixel that is not hidden.
        lastIndex = exact ? static_cast<uint8_t>(exactIndex.find(k)) : (*quantized)(row[x]);
      }
      dest[x] = lastIndex;
    }
  }
  if (anyHidden) {
    // Adds the transparent entry itself, black by default, so the index written for hidden pixels
    // exists in the table.
    Out.palette.resize(transparentIndex + size_t{1});
    Out.transparent = true;
    Out.transparentIndex = transparentIndex;
  } else if (P.GIF_FlagTranspColor) {
    const auto found = std::find(Out.palette.begin(), Out.palette.end(), P.GIF_TranspColor);
    if (found != Out.palette.end()) {
      Out.transparent = true;
      Out.transparentIndex = static_cast<uint8_t>(found - Out.palette.begin());
    }
  }
  if (Out.palette.empty()) Out.palette.push_back(TRGB{});
  return true;
}

// Low byte first, as GIF stores its words; 300 becomes 0x2C, 0x01.
void putWord(Bytes& Out, int32_t V) {
  Out.push_back(static_cast<uint8_t>(V & 0xFF));
  Out.push_back(static_cast<uint8_t>((V >> 8) & 0xFF));
}

void putTable(Bytes& Out, const std::vector<TRGB>& Palette, int32_t Bits) {
  // A table's size is stored only as a power of two, so missing entries are written as black: 5
  // colours at 3 bits still give 8 entries, 24 bytes.
  const size_t entries = size_t{1} << Bits;
  for (size_t i = 0; i < entries; ++i) {
    const TRGB c = i < Palette.size() ? Palette[i] : TRGB{};
    Out.push_back(c.r);
    Out.push_back(c.g);
    Out.push_back(c.b);
  }
}

void putSubBlocks(Bytes& Out, const std::string& Text) {
  // A sub-block's length is one byte, so text is cut into pieces of at most 255: 300 characters
  // give blocks of 255 and 45. The closing zero ends the chain.
  for (size_t at = 0; at < Text.size(); at += 255) {
    const size_t n = std::min<size_t>(255, Text.size() - at);
    Out.push_back(static_cast<uint8_t>(n));
    Out.insert(Out.end(), Text.begin() + static_cast<std::ptrdiff_t>(at),
               Text.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  Out.push_back(0);
}

// The looping extension: repeat for ever.
Bytes loopingExtension() {
  Bytes out{gif::kExtensionIntroducer, gif::kApplicationLabel, 11};
  out.insert(out.end(), gif::kLoopingIdentifier, gif::kLoopingIdentifier + 11);
  // A sub-block of 3 bytes: the 1 marks the loop count, the next two are the count as a word,
  // where 0 means endless, and the last 0 ends the extension.
  out.insert(out.end(), {3, 1, 0, 0, 0});
  return out;
}

// Graphic control, comments, image descriptor, local table (when the frame
// has its own) and raster of one frame.
bool frameBlocks(const Indexed& F, TIOParams& P, bool LocalTable, Bytes& Out, TProgressRec& Progress) {
  // Checked before anything is appended to Out.
  if (P.GIF_LZWCompFunc == nullptr) {
    gifWriteFail(Progress, "no LZW encoder is installed");
    return false;
  }
  const int32_t delay = std::clamp(P.GIF_DelayTime, 0, 65535);
  const auto action = static_cast<uint8_t>(std::min<int32_t>(P.GIF_Action, ioGIF_RestorePrev));
  // The disposal action sits from bit 2 up and the transparency flag in bit 0, so action 2 with
  // transparency gives 9.
  Out.insert(Out.end(), {gif::kExtensionIntroducer, gif::kGraphicControlLabel, 4,
                         static_cast<uint8_t>((action << 2) | (F.transparent ? 1 : 0))});
  putWord(Out, delay);
  Out.insert(Out.end(), {F.transparent ? F.transparentIndex : uint8_t{0}, 0});
  for (int32_t i = 0; i < P.GIF_Comments()->Count(); ++i) {
    const std::string text = P.GIF_Comments()->Strings(i);
    if (text.empty()) continue;
    Out.insert(Out.end(), {gif::kExtensionIntroducer, gif::kCommentLabel});
    putSubBlocks(Out, text);
  }
  // Counted from the frame's own palette, even when the global table is larger because a
  // background colour was added. The indices still fit.
  const int32_t bits = bitsFor(F.palette.size());
  Out.push_back(gif::kImageSeparator);
  putWord(Out, std::clamp(P.GIF_XPos, 0, kMaxSide));
  putWord(Out, std::clamp(P.GIF_YPos, 0, kMaxSide));
  putWord(Out, F.width);
  putWord(Out, F.height);
  // Bit 7 announces a local table, with its size as bits - 1 in the low three bits; 0x40 marks
  // interlacing. A local table of 8 entries, interlaced, gives 0xC2.
  Out.push_back(static_cast<uint8_t>((LocalTable ? 0x80 | (bits - 1) : 0) | (P.GIF_Interlaced ? 0x40 : 0)));
  if (LocalTable) putTable(Out, F.palette, bits);
  TMemoryStream raster;
  // The encoder takes a non-const pointer, so it gets a copy and F stays unchanged.
  Bytes pixels = F.indices;
  // Nothing is added around the encoder's output, so it has to supply the code size byte, the
  // sub-blocks and their terminator. GIF requires a code size of at least 2, even for two colours.
  // Height is passed before width.
  P.GIF_LZWCompFunc(&raster, F.height, F.width, P.GIF_Interlaced, reinterpret_cast<char*>(pixels.data()),
                    std::max(2, bits));
  const auto* coded = static_cast<const uint8_t*>(raster.Memory());
  Out.insert(Out.end(), coded, coded + raster.Size());
  return true;
}

// The screen size a frame needs at its position.
int32_t cover(int32_t Screen, int32_t Pos, int32_t Side) {
  // Never shrinks the screen: a 100 wide screen with a 50 wide frame at 80 becomes 130. Negative
  // positions count as 0, as they do in the image descriptor.
  return std::min(kMaxSide, std::max(Screen, std::max(0, Pos) + Side));
}

bool writeAt(TStream& Stream, int64_t Position, const Bytes& Data, TProgressRec& Progress) {
  Stream.SetPosition(Position);
  if (!Data.empty() && Stream.Write(Data.data(), static_cast<int64_t>(Data.size())) !=
                           static_cast<int64_t>(Data.size())) {
    gifWriteFail(Progress, "the stream took fewer bytes than given");
    return false;
  }
  return true;
}

void writeGIF(TStream& Stream, TVXBitmap& Bitmap, TIOParams& P, TProgressRec& Progress) {
  Indexed frame;
  if (!indexImage(Bitmap, P, frame, Progress)) return;
  // A copy, so adding the background colour leaves the frame's palette and indices alone. When all
  // 256 entries are taken, the background becomes the nearest one.
  std::vector<TRGB> table = frame.palette;
  const uint8_t background = placeColour(table, P.GIF_Background);
  const int32_t bits = bitsFor(table.size());
  const int32_t width = cover(P.GIF_WinWidth, P.GIF_XPos, frame.width);
  const int32_t height = cover(P.GIF_WinHeight, P.GIF_YPos, frame.height);
  Bytes out;
  // Every frame carries a graphic control extension, which the earlier
  // version does not know.
  const std::string version = "GIF89a";
  out.insert(out.end(), version.begin(), version.end());
  putWord(out, width);
  putWord(out, height);
  // Bit 7 announces the global table; bits - 1 is stored twice, as colour resolution and as table
  // size. Five colours need 3 bits and give 0xA2.
  out.push_back(static_cast<uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  out.push_back(background);
  out.push_back(static_cast<uint8_t>(std::clamp(P.GIF_Ratio, 0, 255)));
  putTable(out, table, bits);
  // No local table, because the global one begins with the frame's palette in the same order. The
  // file is built in memory, so a failure here leaves the stream untouched.
  if (!frameBlocks(frame, P, false, out, Progress)) return;
  out.push_back(gif::kTrailer);
  (void)writeAt(Stream, Stream.Position(), out, Progress);
}

// Rewrites the GIF held from Start with Frame inserted before the frame at
// Index (or appended with Index -1).
int32_t addFrame(TStream& Stream, TVXBitmap& Bitmap, TIOParams& P, TProgressRec& Progress, int32_t Index) {
  // Kept because reading moves the position, and the rewritten file has to go back to the same
  // place. The offsets in L count from the start of data, not of the stream.
  const int64_t start = Stream.Position();
  Bytes data;
  if (!gif::readAll(Stream, data)) {
    gifWriteFail(Progress, "the stream could not be read");
    return -1;
  }
  gif::Layout L;
  std::string reason;
  if (!gif::parse(data, L, reason)) {
    gifWriteFail(Progress, reason);
    return -1;
  }
  const auto count = static_cast<int32_t>(L.frames.size());
  // A negative index appends, and one past the end is limited to count, which also appends. With 3
  // frames, 7 becomes 3.
  const int32_t at = Index < 0 ? count : std::clamp(Index, 0, count);
  Indexed frame;
  if (!indexImage(Bitmap, P, frame, Progress)) return -1;
  Bytes blocks;
  // An added frame brings its own colour table, since the file's global table belongs to the image
  // it was written with.
  if (!frameBlocks(frame, P, true, blocks, Progress)) return -1;

  // Widen the screen to the frame at its place.
  int32_t width = cover(L.screenWidth, P.GIF_XPos, frame.width);
  int32_t height = cover(L.screenHeight, P.GIF_YPos, frame.height);
  // Bytes 6 to 9 of the header hold screen width and height, low byte first. cover keeps both
  // within 65535, so the high parts fit a byte.
  data[6] = static_cast<uint8_t>(width & 0xFF);
  data[7] = static_cast<uint8_t>(width >> 8);
  data[8] = static_cast<uint8_t>(height & 0xFF);
  data[9] = static_cast<uint8_t>(height >> 8);
  // Extensions need the later version.
  std::memcpy(data.data(), "GIF89a", 6);

  const int64_t insertAt = at < count ? L.frames[static_cast<size_t>(at)].start : L.trailer;
  Bytes out;
  out.reserve(data.size() + blocks.size() + 32);
  // The looping extension goes directly after the header, ahead of the first frame, and only if
  // the file has none, so repeated appending does not pile up copies.
  if (!L.hasLooping) {
    out.insert(out.end(), data.begin(), data.begin() + L.headerEnd);
    const Bytes looping = loopingExtension();
    out.insert(out.end(), looping.begin(), looping.end());
    out.insert(out.end(), data.begin() + L.headerEnd, data.begin() + insertAt);
  } else {
    out.insert(out.end(), data.begin(), data.begin() + insertAt);
  }
  out.insert(out.end(), blocks.begin(), blocks.end());
  // Stops short of the old trailer and writes a new one, so bytes that followed the trailer are
  // dropped.
  out.insert(out.end(), data.begin() + insertAt, data.begin() + L.trailer);
  out.push_back(gif::kTrailer);
  if (!writeAt(Stream, start, out, Progress)) return -1;
  // Cuts off whatever the stream held beyond the new end, which matters when dropped bytes made
  // the file shorter.
  Stream.SetSize(start + static_cast<int64_t>(out.size()));
  P.SetImageCount(count + 1);
  return at;
}

// Runs Body and turns standard exceptions, such as running out of memory, into a failure in
// Progress with Failed as the result. EVXException passes through to the caller, so its handler
// has to come first.
template <typename Body>
auto guarded(TProgressRec& Progress, Body&& Run, decltype(Run()) Failed) -> decltype(Run()) {
  try {
    return Run();
  } catch (const EVXException&) {
    throw;
  } catch (const std::exception& e) {
    gifWriteFail(Progress, e.what());
    return Failed;
  }
}

}  // namespace

void VXWriteGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr) return gifWriteFail(Progress, "no stream or image to write");
  // The comma expression gives the lambda an int result, since guarded needs a value type for
  // Failed and writeGIF returns nothing.
  guarded(
      Progress, [&] { return (writeGIF(*Stream, *Bitmap, IOParams, Progress), 0); }, 0);
}

void VXAppendGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr) return gifWriteFail(Progress, "no stream or image to write");
  // -1 asks addFrame to append; the position it returns is not needed here.
  guarded(Progress, [&] { return addFrame(*Stream, *Bitmap, IOParams, Progress, -1); }, -1);
}

int32_t insertGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr) {
    gifWriteFail(Progress, "no stream or image to write");
    return -1;
  }
  // Negative indices are raised to 0, because addFrame would read them as a request to append.
  const int32_t index = std::max(0, IOParams.GIF_ImageIndex());
  return guarded(Progress, [&] { return addFrame(*Stream, *Bitmap, IOParams, Progress, index); }, -1);
}

}  // namespace varnexa
