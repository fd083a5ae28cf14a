// TVarnexaIO's media-file frames and the video-capture objects. A media file
// is read frame by frame through the pack's own AVI reader (io/avi_riff.h);
// the frames of other media files and the capture objects need a decoding
// graph the devices do not provide yet.

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/pack_startup.h"
#include "foundation/wide_file_stream.h"
#include "io/avi_riff.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

struct MediaFileState {
  std::unique_ptr<TStream> file;
  std::unique_ptr<detail::AviReader> reader;
  // Milliseconds per frame.
  double rate = 0;
};

int32_t TVarnexaIO::OpenMediaFile(const std::string& FileName) {
  CloseMediaFile();
  // Aborting stays set unless the file opens with frames.
  fImpl->failWithoutWork();
  auto state = std::make_shared<MediaFileState>();
  try {
    state->file = std::make_unique<TVXWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    state->reader = std::make_unique<detail::AviReader>(*state->file);
  } catch (const std::exception& e) {
    VXLogWrite(std::string("Media file open failed: ") + e.what());
    return 0;
  }
  const detail::AviVideoFormat& format = state->reader->format();
  const int32_t frames = state->reader->frameCount();
  // A file without a duration stays open, with nothing to read.
  fImpl->documents.mediaFile = state;
  if (frames == 0 || format.rate == 0 || format.scale == 0) return 0;
  state->rate = detail::aviFrameDelay(format);
  SetAborting(false);
  TIOParams* params = Params();
  params->SetImageCount(frames);
  params->FileType = ioNone;
  ClearModified(false);
  params->FileName = FileName;
  params->Width = params->OriginalWidth = format.width;
  params->Height = params->OriginalHeight = format.height < 0 ? -format.height : format.height;
  return frames;
}

bool TVarnexaIO::LoadFromMediaFile(int32_t FrameIndex) {
  CheckHasBitmap();
  const std::shared_ptr<MediaFileState> state = fImpl->documents.mediaFile;
  if (state == nullptr || state->reader == nullptr || FrameIndex < 0 || FrameIndex >= state->reader->frameCount())
    return false;
  TVXBitmap frame;
  try {
    if (!detail::decodeAviFrame(state->reader->format(), state->reader->frameData(FrameIndex), frame)) return false;
  } catch (const EVXException& e) {
    VXLogWrite(std::string("Media file frame failed: ") + e.what());
    return false;
  }
  TIOParams* params = Params();
  params->SetImageIndex(FrameIndex);
  fImpl->image.vxBitmap->Assign(&frame);
  params->MEDIAFILE_FrameDelayTime = state->rate;
  Update();
  ClearModified(false);
  return true;
}

void TVarnexaIO::CloseMediaFile() { fImpl->documents.mediaFile.reset(); }

bool TVarnexaIO::IsOpenMediaFile() const noexcept { return fImpl->documents.mediaFile != nullptr; }

// Not built yet: the capture objects come with the capture devices.
IVXIODirectShow* TVarnexaIO::GetDShowParams() { throw EVXException("DirectShow capture is not available yet"); }

// Not built yet: the capture objects come with the capture devices.
IVXIOMediaFoundationSourceReader* TVarnexaIO::MediaFoundationSourceReader() {
  throw EVXException("Media Foundation source reader is not available yet");
}

// Partly built: no capture object exists yet that would be told of the
// viewer's new window.
void TVarnexaIO::RecreatedTVarnexaViewHandle() {}

}  // namespace varnexa
