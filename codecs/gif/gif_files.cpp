// Frame-level work on whole GIF files: counting, deleting, inserting and the
// logical screen size.

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/gif/gif_codec.h"
#include "codecs/gif/gif_format_p.h"
#include "foundation/file_rewrite.h"
#include "foundation/progress_steps.h"
#include "foundation/wide_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Edits a GIF by its block offsets, without decoding a raster. The stream's bytes from its
// position are read whole and parsed into a layout, whose offsets then index those same bytes.
// Deletion splices around a frame's range, and the screen size is patched in the header. Counting
// needs no bytes kept and walks the stream instead. The file-level functions run this work inside
// rewriteFile callbacks that return false when the edit failed.
bool layoutOf(TStream& Stream, std::vector<uint8_t>& Data, gif::Layout& L) {
  std::string reason;
  return gif::readAll(Stream, Data) && gif::parse(Data, L, reason);
}

}  // namespace

// Counting walks the blocks without keeping the file.
int32_t gifStreamFrameCount(TStream* Stream) {
  if (Stream == nullptr) return 0;
  const int64_t start = Stream->Position();
  gif::Layout L;
  std::string reason;
  const bool ok = gif::walk(*Stream, L, reason);
  // The walk leaves the stream past the blocks it read, so the position goes back on failure too.
  Stream->SetPosition(start);
  return ok ? static_cast<int32_t>(L.frames.size()) : 0;
}

int32_t gifStreamDeleteFrame(TStream* Stream, int32_t Index) {
  if (Stream == nullptr) return -1;
  const int64_t start = Stream->Position();
  std::vector<uint8_t> data;
  gif::Layout L;
  if (!layoutOf(*Stream, data, L) || Index < 0 || Index >= static_cast<int32_t>(L.frames.size())) {
    Stream->SetPosition(start);
    return -1;
  }
  const gif::Frame& f = L.frames[static_cast<size_t>(Index)];
  std::vector<uint8_t> out(data.begin(), data.begin() + f.start);
  // The range starts at the frame's graphic control, if it has one, so that goes too. With a frame
  // at 800 to 1200 and the trailer at 3000, 800 + 1800 bytes stay.
  out.insert(out.end(), data.begin() + f.end, data.begin() + L.trailer);
  // Written afresh, as a file cut short may have none to copy.
  out.push_back(gif::kTrailer);
  Stream->SetPosition(start);
  Stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  // Cuts off the old tail that the shorter result leaves behind.
  Stream->SetSize(start + static_cast<int64_t>(out.size()));
  Stream->SetPosition(start);
  return static_cast<int32_t>(L.frames.size()) - 1;
}

int32_t VXGIFFileFrames(const std::string& FileName, int32_t Index, bool Delete) {
  if (!Delete) {
    TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return gifStreamFrameCount(&file);
  }
  int32_t result = -1;
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
    result = gifStreamDeleteFrame(&Data, Index);
    // 0 is a success: the only frame was removed.
    return result >= 0;
  });
  return result;
}

int32_t VXInsertGIFFile(const std::string& FileName, TVXBitmap* Bitmap, TIOParams& IOParams,
                        TProgressRec& Progress) {
  int32_t result = -1;
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
    result = insertGIFStream(&Data, Bitmap, IOParams, Progress);
    return result >= 0 && !isAborting(Progress);
  });
  return result;
}

void VXSetGIFScreenSize(const std::string& FileName, int32_t /*Options*/, int32_t Width, int32_t Height) {
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& file) {
    std::vector<uint8_t> data;
    gif::Layout L;
    if (!layoutOf(file, data, L)) return false;
    // One size of zero or less recomputes both. A 100 wide screen with a frame at 90, 30 wide,
    // becomes 120.
    if (Width <= 0 || Height <= 0) {
      Width = L.screenWidth;
      Height = L.screenHeight;
      for (const gif::Frame& f : L.frames) {
        Width = std::max(Width, f.left + f.width);
        Height = std::max(Height, f.top + f.height);
      }
    }
    // The fields are 16 bits, but left plus width can reach 131070.
    Width = std::min(Width, 65535);
    Height = std::min(Height, 65535);
    // Low byte first: 300 is stored as 2C 01.
    const uint8_t size[4] = {static_cast<uint8_t>(Width & 0xFF), static_cast<uint8_t>(Width >> 8),
                             static_cast<uint8_t>(Height & 0xFF), static_cast<uint8_t>(Height >> 8)};
    file.SetPosition(6);
    file.WriteBuffer(size, 4);
    return true;
  });
}

}  // namespace varnexa
