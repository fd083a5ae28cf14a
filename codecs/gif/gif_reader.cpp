// Reading one frame of a GIF file.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/gif/gif_codec.h"
#include "codecs/gif/gif_format_p.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "io/io_params.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

void gifFail(TProgressRec& Progress, const std::string& Why) { abortWith(Progress, "GIF: " + Why); }

// The colours a frame's indices stand for: its own table, the file's, or
// without either a grey ramp with black and white first.
std::vector<TRGB> frameColours(const gif::Layout& L, const gif::Frame& F) {
  if (F.hasLocalTable) return F.localTable;
  if (L.hasGlobalTable) return L.globalTable;
  std::vector<TRGB> ramp(256);
  for (size_t i = 0; i < ramp.size(); ++i) {
    const auto v = static_cast<uint8_t>(i);
    ramp[i] = TRGB{v, v, v};
  }
  ramp[1] = TRGB{255, 255, 255};
  return ramp;
}

void fillParams(const gif::Layout& L, const gif::Frame& F, TIOParams& P) {
  P.GIF_Version = L.version;
  P.GIF_WinWidth = L.screenWidth;
  P.GIF_WinHeight = L.screenHeight;
  P.GIF_Ratio = L.aspectRatio;
  P.GIF_Background = L.hasGlobalTable && L.backgroundIndex < L.globalTable.size() ? L.globalTable[L.backgroundIndex]
                                                                                    : TRGB{};
  P.GIF_XPos = F.left;
  P.GIF_YPos = F.top;
  P.GIF_Interlaced = F.interlaced;
  P.GIF_DelayTime = F.hasControl ? F.delay : 0;
  // Disposal values past the four defined ones are treated as none.
  P.GIF_Action = F.hasControl && F.disposal <= ioGIF_RestorePrev ? static_cast<TVXGIFAction>(F.disposal) : ioGIF_None;
  P.GIF_FlagTranspColor = F.hasControl && F.transparent;
  const std::vector<TRGB> colours = frameColours(L, F);
  P.GIF_TranspColor = P.GIF_FlagTranspColor && F.transparentIndex < colours.size() ? colours[F.transparentIndex]
                                                                                   : TRGB{};
  P.GIF_Comments()->Clear();
  for (const std::string& text : F.comments) P.GIF_Comments()->Add(text);
  P.Width = F.width;
  P.Height = F.height;
  P.BitsPerSample = 8;
  P.SamplesPerPixel = 1;
  if (F.hasLocalTable || L.hasGlobalTable) {
    TRGB* map = P.AllocColorMap(static_cast<int32_t>(colours.size()));
    std::copy(colours.begin(), colours.end(), map);
  } else {
    P.FreeColorMap();
  }
}

// The buffers a frame is decoded through: its raster (the code size byte to
// the terminator of its sub-blocks, read from the file only when the frame
// is decoded, so no other frame's data is ever held) and its palette
// indices. A reader of many frames keeps them from frame to frame, which
// spares the allocator a fresh megabyte-sized block, and the pages of it
// the kernel must fault in, for every frame.
struct FrameScratch {
  std::vector<uint8_t> raster;
  std::vector<uint8_t> indices;
};

// A read-only stream over bytes that live elsewhere.
class BytesStream : public TCustomMemoryStream {
public:
  BytesStream(uint8_t* Bytes, int64_t Size) { SetPointer(Bytes, Size); }
  int64_t Write(const void* /*Buffer*/, int64_t /*Count*/) override { return 0; }
};

// Frame GIF_ImageIndex of the file laid out as L, which starts at Base in
// the stream.
void readFrame(TStream& Stream, int64_t Base, const gif::Layout& L, FrameScratch& Scratch, TVXBitmap& Bitmap,
               int32_t& FrameCount, TIOParams& P, TProgressRec& Progress, bool Preview, TVXMask*& AlphaChannel,
               bool IgnoreAlpha) {
  FrameCount = static_cast<int32_t>(L.frames.size());
  P.SetImageCount(FrameCount);
  const int32_t index = P.GIF_ImageIndex();
  if (index < 0 || index >= FrameCount) {
    P.GIF_Version = L.version;
    P.GIF_WinWidth = L.screenWidth;
    P.GIF_WinHeight = L.screenHeight;
    return gifFail(Progress, "there is no frame " + std::to_string(index) + " among " + std::to_string(FrameCount));
  }
  const gif::Frame& F = L.frames[static_cast<size_t>(index)];
  fillParams(L, F, P);
  if (Preview) return;
  if (F.width == 0 || F.height == 0) return gifFail(Progress, "frame " + std::to_string(index) + " has no pixels");
  // Each LZW code (at least one byte and a half) stands for at most 4096
  // pixels.
  ImageClaim claim;
  claim.codec = "GIF";
  claim.width = F.width;
  claim.height = F.height;
  claim.bitsPerPixel = 8;
  claim.available = F.end - F.raster;
  claim.ratio = CodingRatio{4096, 1};
  claim.slack = 16;
  if (!checkImageClaim(Progress, claim)) return;
  if (P.GIF_LZWDecompFunc == nullptr) return gifFail(Progress, "no LZW decoder is installed");

  // The walk found these bytes in the stream.
  std::vector<uint8_t>& bytes = Scratch.raster;
  bytes.resize(static_cast<size_t>(F.end - F.raster));
  Stream.SetPosition(Base + F.raster);
  const auto length = static_cast<int64_t>(bytes.size());
  if (length > 0 && Stream.Read(bytes.data(), length) != length)
    return gifFail(Progress, "the data of frame " + std::to_string(index) + " could not be read");
  BytesStream raster(bytes.data(), length);
  // Pixels a short raster does not reach stay index 0.
  std::vector<uint8_t>& indices = Scratch.indices;
  indices.assign(static_cast<size_t>(F.width) * static_cast<size_t>(F.height), 0);
  P.GIF_LZWDecompFunc(&raster, F.height, F.width, F.interlaced, reinterpret_cast<char*>(indices.data()), false);
  if (raster.Position() == 0) {
    const int codeSize = length > 0 ? bytes[0] : -1;
    return gifFail(Progress, "frame " + std::to_string(index) + " has the LZW code size " + std::to_string(codeSize) +
                                 ", which the decoder refuses");
  }

  if (!Bitmap.Allocate(F.width, F.height, vx24RGB))
    return gifFail(Progress,
                   "no storage for the " + std::to_string(F.width) + " x " + std::to_string(F.height) + " frame");
  const std::vector<TRGB> colours = frameColours(L, F);
  const bool transparent = F.hasControl && F.transparent && !IgnoreAlpha;
  std::unique_ptr<TVXMask> mask;
  if (transparent) {
    mask = std::make_unique<TVXMask>();
    mask->AllocateBits(F.width, F.height, 8);
  }
  for (int32_t y = 0; y < F.height; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap.GetScanLine(y));
    const uint8_t* src = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(F.width);
    uint8_t* alpha = mask ? mask->GetScanLine(y) : nullptr;
    for (int32_t x = 0; x < F.width; ++x) {
      const uint8_t i = src[x];
      row[x] = i < colours.size() ? colours[i] : TRGB{};
      if (alpha) alpha[x] = i == F.transparentIndex ? 0 : 255;
    }
  }
  Bitmap.Changed();
  if (mask) {
    mask->SyncRect();
    mask->SyncFull();
    AlphaChannel = mask.release();
  }
  if (F.truncated) gifFail(Progress, "the data of frame " + std::to_string(index) + " ends early");
}

void readGIF(TStream& Stream, TVXBitmap& Bitmap, int32_t& FrameCount, TIOParams& P, TProgressRec& Progress,
             bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha) {
  const int64_t start = Stream.Position();
  gif::Layout L;
  std::string reason;
  if (!gif::walk(Stream, L, reason)) return gifFail(Progress, reason);
  const int64_t end = Stream.Position();
  FrameScratch scratch;
  readFrame(Stream, start, L, scratch, Bitmap, FrameCount, P, Progress, Preview, AlphaChannel, IgnoreAlpha);
  // Left where the file's blocks end, as after reading it through.
  Stream.SetPosition(end);
}

}  // namespace

bool isGIFStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  const int64_t start = Stream->Position();
  char signature[6] = {};
  const bool whole = Stream->Read(signature, 6) == 6;
  Stream->SetPosition(start);
  return whole && std::string_view(signature, 3) == "GIF" && signature[3] >= '0' && signature[3] <= '9' &&
         signature[4] >= '0' && signature[4] <= '9';
}

std::function<void(TStream&, TVXBitmap*, int32_t&, TIOParams&, TProgressRec&, bool, TVXMask*&, bool)>
gifFrameReader(TStream& Stream) {
  const int64_t start = Stream.Position();
  auto layout = std::make_shared<gif::Layout>();
  auto buffers = std::make_shared<FrameScratch>();
  std::string reason;
  try {
    if (!gif::walk(Stream, *layout, reason)) return {};
  } catch (const std::exception&) {
    return {};
  }
  return [start, layout, buffers](TStream& From, TVXBitmap* Bitmap, int32_t& FrameCount, TIOParams& P,
                                  TProgressRec& Progress, bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha) {
    FrameCount = 0;
    if (Bitmap == nullptr && !Preview) return gifFail(Progress, "no image to read into");
    try {
      TVXBitmap scratch;
      readFrame(From, start, *layout, *buffers, Bitmap ? *Bitmap : scratch, FrameCount, P, Progress, Preview,
                AlphaChannel, IgnoreAlpha);
    } catch (const std::exception& e) {
      gifFail(Progress, e.what());
    }
  };
}

void VXReadGIFStream(TStream* Stream, TVXBitmap* Bitmap, int32_t& FrameCount, TIOParams& IOParams,
                     TProgressRec& Progress, bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha) {
  FrameCount = 0;
  if (Stream == nullptr || (Bitmap == nullptr && !Preview)) return gifFail(Progress, "no stream or image to read");
  try {
    TVXBitmap scratch;
    readGIF(*Stream, Bitmap ? *Bitmap : scratch, FrameCount, IOParams, Progress, Preview, AlphaChannel, IgnoreAlpha);
  } catch (const std::exception& e) {
    // Storage that could not be had, or a stream that failed under us.
    gifFail(Progress, e.what());
  }
}

}  // namespace varnexa
