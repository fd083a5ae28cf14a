// TVarnexaIO's media-file frames and the video-capture objects. A media file
// is read frame by frame through the pack's own AVI reader (io/avi_riff.h);
// other media files through a private capture graph made by the devices'
// factory, positioned frame by frame.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/pack_startup.h"
#include "foundation/wide_file_stream.h"
#include "io/avi_riff.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

struct MediaFileState {
  std::unique_ptr<TStream> file;
  std::unique_ptr<detail::AviReader> reader;
  // A file the AVI reader does not take: the capture graph reading it, and
  // the units of one frame in its Position (1 in frames, the average time
  // per frame when the graph cannot count frames).
  std::unique_ptr<IVXIODirectShow> graph;
  int64_t positionPerFrame = 1;
  int32_t frames = 0;
  // Milliseconds per frame.
  double rate = 0;
};

namespace {

// The graph path of OpenMediaFile: its frame count, 0 when the file has no
// duration (or no whole frame); the state stays open either way.
int32_t iomOpenGraph(MediaFileState& State, const std::string& FileName, int32_t& Width, int32_t& Height) {
  IVXIODirectShow& graph = *State.graph;
  graph.SetFileInput(FileName);
  graph.SetEnableSampleGrabber(true);
  graph.Connect();
  graph.Pause();
  graph.SetTimeFormat(tfTime);
  const int64_t duration = graph.Duration();
  if (duration <= 0) return 0;
  graph.SetTimeFormat(tfFrame);
  int64_t frames = graph.Duration();
  const int64_t perFrame = graph.GetAverageTimePerFrame();
  State.positionPerFrame = 1;
  if (frames == duration) {
    // The graph cannot count frames: they are told by the average time per
    // frame; without one the frames cannot be told at all.
    if (perFrame <= 0) return 0;
    frames = duration / perFrame;
    State.positionPerFrame = perFrame;
  }
  // Shorter than one frame: nothing to read, as for a file without duration.
  if (frames <= 0 || frames > INT32_MAX) return 0;
  State.frames = static_cast<int32_t>(frames);
  State.rate = static_cast<double>(duration) / 10000000.0 / static_cast<double>(frames) * 1000.0;
  std::string format;
  graph.GetCurrentVideoFormat(Width, Height, format);
  return State.frames;
}

}  // namespace

int32_t TVarnexaIO::OpenMediaFile(const std::string& FileName) {
  CloseMediaFile();
  // Aborting stays set unless the file opens with frames.
  fImpl->failWithoutWork();
  auto state = std::make_shared<MediaFileState>();
  int32_t frames = 0;
  int32_t width = 0;
  int32_t height = 0;
  try {
    state->file = std::make_unique<TVXWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    state->reader = std::make_unique<detail::AviReader>(*state->file);
  } catch (const std::exception& e) {
    state->reader.reset();
    state->file.reset();
    const IoAcquisitionFactories& factories = ioAcquisitionFactories();
    if (factories.CreateDirectShow == nullptr) {
      VXLogWrite(std::string("Media file open failed: ") + e.what());
      return 0;
    }
    state->graph = factories.CreateDirectShow();
  }
  if (state->graph != nullptr) {
    // A file without a duration stays open, with nothing to read.
    fImpl->documents.mediaFile = state;
    frames = iomOpenGraph(*state, FileName, width, height);
    if (frames == 0) return 0;
  } else {
    const detail::AviVideoFormat& format = state->reader->format();
    frames = state->reader->frameCount();
    fImpl->documents.mediaFile = state;
    if (frames == 0 || format.rate == 0 || format.scale == 0) return 0;
    state->frames = frames;
    state->rate = detail::aviFrameDelay(format);
    width = format.width;
    height = format.height < 0 ? -format.height : format.height;
  }
  SetAborting(false);
  TIOParams* params = Params();
  params->SetImageCount(frames);
  params->FileType = ioNone;
  ClearModified(false);
  params->FileName = FileName;
  params->Width = params->OriginalWidth = width;
  params->Height = params->OriginalHeight = height;
  return frames;
}

bool TVarnexaIO::LoadFromMediaFile(int32_t FrameIndex) {
  CheckHasBitmap();
  const std::shared_ptr<MediaFileState> state = fImpl->documents.mediaFile;
  if (state == nullptr || FrameIndex < 0 || FrameIndex >= state->frames) return false;
  TIOParams* params = Params();
  if (state->graph != nullptr) {
    params->SetImageIndex(FrameIndex);
    state->graph->SetPosition(static_cast<int64_t>(FrameIndex) * state->positionPerFrame);
    state->graph->GetSample(fImpl->image.vxBitmap, true);
  } else {
    TVXBitmap frame;
    try {
      if (!detail::decodeAviFrame(state->reader->format(), state->reader->frameData(FrameIndex), frame)) return false;
    } catch (const EVXException& e) {
      VXLogWrite(std::string("Media file frame failed: ") + e.what());
      return false;
    }
    params->SetImageIndex(FrameIndex);
    fImpl->image.vxBitmap->Assign(&frame);
  }
  params->MEDIAFILE_FrameDelayTime = state->rate;
  Update();
  ClearModified(false);
  return true;
}

void TVarnexaIO::CloseMediaFile() {
  std::shared_ptr<MediaFileState> state = std::move(fImpl->documents.mediaFile);
  if (state != nullptr && state->graph != nullptr) state->graph->Disconnect();
}

bool TVarnexaIO::IsOpenMediaFile() const noexcept { return fImpl->documents.mediaFile != nullptr; }

IVXIODirectShow* TVarnexaIO::GetDShowParams() {
  Impl::Acquisition& acquisition = fImpl->acquisition;
  if (acquisition.dshow == nullptr && ioAcquisitionFactories().CreateDirectShow != nullptr) {
    acquisition.dshow = ioAcquisitionFactories().CreateDirectShow();
    if (IVXIOViewer* view = fImpl->image.view; view != nullptr && acquisition.dshow != nullptr)
      acquisition.dshow->SetNotifyWindow(view->WindowHandle(), kIOMsgDShowNewFrame, kIOMsgDShowEvent);
  }
  return acquisition.dshow.get();
}

IVXIODirectShow* TVarnexaIO::CaptureGraph() const noexcept { return fImpl->acquisition.dshow.get(); }

IVXIOMediaFoundationSourceReader* TVarnexaIO::MediaFoundationSourceReader() {
  Impl::Acquisition& acquisition = fImpl->acquisition;
  if (acquisition.mfReader == nullptr && ioAcquisitionFactories().CreateMediaFoundationReader != nullptr) {
    acquisition.mfReader = ioAcquisitionFactories().CreateMediaFoundationReader();
    if (IVXIOViewer* view = fImpl->image.view; view != nullptr && acquisition.mfReader != nullptr)
      acquisition.mfReader->PushWindowNotifyReceiver(view->WindowHandle(), kIOMsgMediaFoundation);
  }
  return acquisition.mfReader.get();
}

void TVarnexaIO::RecreatedTVarnexaViewHandle() {
  IVXIOViewer* view = fImpl->image.view;
  Impl::Acquisition& acquisition = fImpl->acquisition;
  if (view == nullptr) return;
  if (acquisition.dshow != nullptr) {
    HWND handle = view->WindowHandle();
    if (handle != acquisition.dshow->NotifyWindow())
      acquisition.dshow->SetNotifyWindow(handle, kIOMsgDShowNewFrame, kIOMsgDShowEvent);
  }
  if (acquisition.mfReader != nullptr) {
    acquisition.mfReader->ClearNotifyReceivers();
    acquisition.mfReader->PushWindowNotifyReceiver(view->WindowHandle(), kIOMsgMediaFoundation);
  }
}

// ---- live capture objects ----------------------------------------------------------------------

namespace {

struct IomCaptureRegistry {
  std::mutex mutex;
  std::unordered_set<const TObject*> objects;
};

IomCaptureRegistry& iomCaptureRegistry() {
  static IomCaptureRegistry registry;
  return registry;
}

}  // namespace

void registerCaptureObject(TObject* Object) {
  IomCaptureRegistry& registry = iomCaptureRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.objects.insert(Object);
}

void unregisterCaptureObject(TObject* Object) {
  IomCaptureRegistry& registry = iomCaptureRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.objects.erase(Object);
}

bool captureObjectAlive(const TObject* Object) {
  if (Object == nullptr) return false;
  IomCaptureRegistry& registry = iomCaptureRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.objects.count(Object) != 0;
}

}  // namespace varnexa
