// WAV files from outside bytes: the header reader either refuses them or
// names samples that lie inside the data, a whole number of blocks; those
// samples then go into a small AVI file beside its frames, which reads back
// with the same frames.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "io/avi_riff.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

// A stream the writer may own while the bytes stay with the caller.
class Borrowed : public TStream {
public:
  explicit Borrowed(TStream& Target) : fTarget(Target) {}
  int64_t Read(void* Buffer, int64_t Count) override { return fTarget.Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override { return fTarget.Write(Buffer, Count); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return fTarget.Seek(Offset, Origin); }

private:
  TStream& fTarget;
};

constexpr int32_t kFrames = 2;

// kFrames uncompressed 2 x 2 frames.
void writeVideo(TMemoryStream& Video) {
  detail::AviWriter writer(std::make_unique<Borrowed>(Video), 25, 1, 2, 2, 0);
  const std::vector<uint8_t> format = detail::bitmapInfoHeader(2, 2, 24, 0, 16, 0);
  const std::vector<uint8_t> pixels(16, 0x80);
  for (int32_t i = 0; i < kFrames; ++i) writer.addFrame(format, pixels.data(), 16);
  writer.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream wav;
  if (size > 0) wav.WriteBuffer(data, static_cast<int64_t>(size));
  detail::WavSound sound;
  std::string why;
  if (detail::readWavSound(wav, sound, why) != detail::WavProblem::None) return 0;
  if (sound.blockAlign == 0 || sound.dataOffset < 0 || sound.dataSize < 0 ||
      sound.dataOffset + sound.dataSize > static_cast<int64_t>(size) || sound.dataSize % sound.blockAlign != 0)
    std::abort();

  TMemoryStream video;
  writeVideo(video);
  TMemoryStream out;
  detail::addSoundToAvi(video, wav, sound, std::make_unique<Borrowed>(out));
  // The sound chunks cost at most a chunk header and a pad byte per block.
  if (out.Size() > video.Size() + sound.dataSize + 10 * (sound.dataSize / sound.blockAlign + 1) + 4096) std::abort();
  detail::AviReader reader(out);
  if (reader.frameCount() != kFrames || reader.frameData(kFrames - 1).size() != 16) std::abort();
  return 0;
}
