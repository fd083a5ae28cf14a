/*
 * Opens a camera, file or URL and delivers its frames and sound as timed samples, through a
 * bounded buffer and through notify receivers. Opening fills m_streams with native types and
 * usually a current one. StartCapture turns the current types into pipeline formats and connects
 * the pipeline's handlers to m_callback, which leads back to OnCallBack, where samples are
 * stamped, buffered and announced. m_lock guards the buffer, the capture flags, the frame types,
 * the receivers and the last error, and m_roomForSample holds back file streams while the buffer
 * is full. Receivers and pipeline calls run outside that lock, because pipeline handlers take it
 * too.
 */
#include <algorithm>
#include <mutex>

#include "acquisition/vxmmf.h"
#include "foundation/dictionary.h"
#include "foundation/number_texts.h"
#include "platform/gui/window.h"

namespace varnexa {

namespace {

// The reader's critical section as a lock a condition can wait with.
struct MfsrLockable {
  // A reference, so the wrapper locks the reader's own m_lock and must not outlive it. The
  // lower-case lock and unlock are the names std::unique_lock calls.
  TCriticalSection& section;
  void lock() { section.Enter(); }
  void unlock() { section.Leave(); }
};

// The widening cast has to come before the shift, as shifting a 32-bit value by 32 is undefined.
// Width or numerator goes into the upper half: 640 x 480 gives 0x00000280000001E0.
uint64_t mfsrPack(uint32_t High, uint32_t Low) { return (static_cast<uint64_t>(High) << 32) | Low; }

// The media type of a frame type; Stride 0 leaves the stride to the subtype.
TVXMFMediaTypeRef mfsrMediaTypeOf(const GstVideoFormat& Format, int32_t Stride) {
  auto type = std::make_shared<VX_IMFMediaType>();
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, StrToSubType(Format.SubType));
  type->SetUINT32(MF_MT_COMPRESSED, Format.SubType == "MJPG" ? 1 : 0);
  type->SetUINT64(MF_MT_FRAME_SIZE, mfsrPack(static_cast<uint32_t>(Format.Width), static_cast<uint32_t>(Format.Height)));
  // The rate is stored when both parts are positive, so the unsigned casts cannot turn a negative
  // part into a huge one and readers find no attribute instead of a zero denominator.
  if (Format.RateNumerator > 0 && Format.RateDenominator > 0)
    type->SetUINT64(MF_MT_FRAME_RATE, mfsrPack(static_cast<uint32_t>(Format.RateNumerator),
                                               static_cast<uint32_t>(Format.RateDenominator)));
  type->SetUINT32(MF_MT_INTERLACE_MODE, 2);
  type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
  // A bottom-up frame's negative stride is kept as its 32-bit pattern: -1920 is stored as
  // 0xFFFFF880 and has to be read back as signed.
  if (Stride != 0) type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(Stride));
  return type;
}

// The media type of an audio sample type.
TVXMFMediaTypeRef mfsrAudioTypeOf(const GstAudioFormat& Format) {
  auto type = std::make_shared<VX_IMFMediaType>();
  const auto channels = static_cast<uint32_t>(Format.Channels);
  const auto bits = static_cast<uint32_t>(Format.BitsPerSample);
  const auto rate = static_cast<uint32_t>(Format.SamplesPerSecond);
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  type->SetGUID(MF_MT_SUBTYPE, StrToSubType(Format.SubType));
  type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
  type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
  type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
  // Bytes of one sample across all channels, and below it the bytes of one second. 16-bit stereo
  // at 48000 gives 2 * 16 / 8 = 4 and 48000 * 2 * 16 / 8 = 192000.
  type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, channels * bits / 8);
  type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, rate * channels * bits / 8);
  type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
  return type;
}

// The sample type an audio media type asks for; an empty SubType when the
// pipeline cannot deliver it (PCM of 8, 16, 24 or 32 bits, or 32-bit Float).
GstAudioFormat mfsrAudioFormatOf(const VX_IMFMediaType* Type) {
  GstAudioFormat format;
  TGUID sub;
  if (Type == nullptr || GetMajorTypeName(Type) != "Audio" || !Type->GetGUID(MF_MT_SUBTYPE, sub)) return format;
  const std::string name = SubTypeToStr(sub);
  // The reads below leave these at 0 when an attribute is missing. Zero bits get a default further
  // down, while zero channels or rate pass through unchanged.
  uint32_t bits = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  (void)Type->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
  (void)Type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
  (void)Type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
  // These bounds keep the byte rate computed in mfsrAudioTypeOf within 32 bits: 1000000 * 64 * 32
  // is 2048000000, still below 2^32.
  if (channels > 64 || rate > 1000000) return format;
  if (name == "PCM") {
    // A type that names no sample size gets the usual one, so SetMediaTypeAudio can ask for "PCM"
    // by name alone.
    if (bits == 0) bits = 16;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return format;
  } else if (name == "Float") {
    if (bits == 0) bits = 32;
    if (bits != 32) return format;
  } else {
    return format;
  }
  format = {name, static_cast<int32_t>(bits), static_cast<int32_t>(channels), static_cast<int32_t>(rate)};
  return format;
}

// The frame type a media type asks for; an empty SubType when the pipeline
// cannot deliver it.
GstVideoFormat mfsrFormatOf(const VX_IMFMediaType* Type) {
  GstVideoFormat format;
  TGUID sub;
  if (Type == nullptr || GetMajorTypeName(Type) != "Video" || !Type->GetGUID(MF_MT_SUBTYPE, sub)) return format;
  const std::string name = SubTypeToStr(sub);
  // The pipeline's own list decides what is accepted. A subtype that has a name but is not in that
  // list counts as not deliverable.
  const std::vector<std::string>& known = gstVideoSubTypes();
  if (std::find(known.begin(), known.end(), name) == known.end()) return format;
  format.SubType = name;
  uint32_t width = 0;
  uint32_t height = 0;
  // The limit keeps the casts to int32_t from giving negative sizes. A missing or oversized frame
  // size does not reject the type; Width and Height keep their initial values.
  if (GetFrameSize(Type, width, height) && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
    format.Width = static_cast<int32_t>(width);
    format.Height = static_cast<int32_t>(height);
  }
  uint64_t rate = 0;
  if (Type->GetUINT64(MF_MT_FRAME_RATE, rate)) {
    // Undoes mfsrPack: a rate of 30000/1001 has 30000 in the upper half and 1001 in the lower. A
    // rate with a zero or oversized part is ignored, and the type is still accepted.
    const auto numerator = static_cast<uint32_t>(rate >> 32);
    const auto denominator = static_cast<uint32_t>(rate & 0xFFFFFFFFu);
    if (numerator > 0 && denominator > 0 && numerator <= 0x7FFFFFFF && denominator <= 0x7FFFFFFF) {
      format.RateNumerator = static_cast<int32_t>(numerator);
      format.RateDenominator = static_cast<int32_t>(denominator);
    }
  }
  return format;
}

constexpr const char* kMfsrUnavailable = "Video capture is not available";

}  // namespace

// ---- library start-up ------------------------------------------------------------------------

bool VXMFLoadLibraries() { return gstVideoAvailable(); }
// Start-up asks whether the video pipeline is available and acquires nothing itself, which is why
// VXMFShutdown has nothing to release.
bool VXMFStartup() { return VXMFLoadLibraries(); }
void VXMFShutdown() {}

// ---- device list -----------------------------------------------------------------------------

void TVXMFDeviceList::Clear() {
  m_devices.clear();
  m_devicesCount = 0;
  // This destroys the list GetNames handed out, so a caller must not keep that pointer across
  // Clear or Populate.
  m_names.reset();
}

// Rebuilds the list from the devices present now, so an index may mean another device afterwards.
// Without the pipeline m_populated stays false, and VideoInputs and SetVideoInput will try again
// on their next call.
void TVXMFDeviceList::Populate() {
  Clear();
  m_populated = gstVideoAvailable();
  if (!m_populated) return;
  std::vector<GstVideoDeviceInfo> devices = gstVideoDevices();
  for (size_t i = 0; i < devices.size(); ++i)
    m_devices.push_back(std::make_shared<VX_IMFActivate>(static_cast<int32_t>(i), std::move(devices[i])));
  m_devicesCount = static_cast<uint32_t>(m_devices.size());
}

std::string TVXMFDeviceList::GetName(int32_t index) const {
  // The sign is tested before the cast, since a negative index would otherwise become a large
  // unsigned one. An index out of range gives an empty name.
  if (index < 0 || static_cast<uint32_t>(index) >= m_devicesCount) return {};
  return m_devices[static_cast<size_t>(index)]->Info().Name;
}

TVXMFActivateRef TVXMFDeviceList::GetDevice(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_devicesCount) return nullptr;
  return m_devices[static_cast<size_t>(index)];
}

// Builds the names on the first request and caches them until Clear. The list belongs to this
// object, in the same order as the devices, so a position in it works as a device index.
TStringList* TVXMFDeviceList::GetNames() {
  if (m_names == nullptr) {
    m_names = std::make_unique<TStringList>();
    for (uint32_t i = 0; i < m_devicesCount; ++i) m_names->Add(GetName(static_cast<int32_t>(i)));
  }
  return m_names.get();
}

// ---- callback object and window receiver -------------------------------------------------------

HRESULT TVXMediaFoundationSourceReaderCallback::OnReadSample(HRESULT hrStatus, uint32_t dwStreamIndex,
                                                             uint32_t dwStreamFlags, int64_t llTimestamp,
                                                             TVXMFSampleRef pSample) {
  return m_onCallBack(mfrceONREADSAMPLE, hrStatus, dwStreamIndex, dwStreamFlags, llTimestamp, std::move(pSample),
                      nullptr);
}

// The reader's OnCallBack has no branch for a flush and just returns success; Flush has emptied
// the buffer before it calls this.
HRESULT TVXMediaFoundationSourceReaderCallback::OnFlush(uint32_t dwStreamIndex) {
  return m_onCallBack(mfrceONFLUSH, kMFResultOk, dwStreamIndex, 0, 0, nullptr, nullptr);
}

HRESULT TVXMediaFoundationSourceReaderCallback::OnEvent(uint32_t dwStreamIndex, TVXMFMediaEventRef pEvent) {
  return m_onCallBack(mfrceONEVENT, kMFResultOk, dwStreamIndex, 0, 0, nullptr, std::move(pEvent));
}

void TVXMediaFoundationReaderWindowNotifyReceiver::ReceiveNotify(TVXMediaFoundationSourceReader* sender,
                                                                 TVXMediaFountationNotifyType notifyType,
                                                                 uint32_t, uint32_t, int64_t, TVXMFSampleRef,
                                                                 TVXMFMediaTypeRef mediaType, TVXMFMediaEventRef) {
  // The message carries the sender as its LPARAM, so a notification without one is dropped.
  if (sender == nullptr) return;
  // The reader announces discarded audio without buffering it. Posting a message for it would send
  // the window to fetch a sample that is not in the buffer.
  if (sender->DiscardAudioSamples() && notifyType == vxmfnFRAME && GetMajorTypeName(mediaType.get()) == "Audio")
    return;
  // The message carries the notify type and the reader, not the sample, which the window fetches
  // with GetNextSample. The LPARAM holds a TObject pointer and must be cast back to TObject first.
  // The message is handled later, so the pointer is good only while the reader lives.
  PostMessage(m_notifyWindow, m_notifyMessage, static_cast<WPARAM>(notifyType),
              reinterpret_cast<LPARAM>(static_cast<TObject*>(sender)));
}

// ---- video processor ---------------------------------------------------------------------------

bool TVXMediaFoundationVideoProcessor::IsAvailable() const { return gstVideoProcessingAvailable(); }

// Translates the processor's rectangles, rotation and mirroring into pipeline settings for a Width
// x Height frame. On false, Failure holds the reason and Out may be partly filled, so it must not
// be used.
bool TVXMediaFoundationVideoProcessor::processingFor(int32_t Width, int32_t Height, uint32_t VideoRotation,
                                                     GstVideoProcessing& Out, std::string& Failure) const {
  Out = {};
  // A rectangle of four zeros means none was set: the whole frame as source, or no scaling as
  // destination.
  const auto empty = [](const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; };
  if (!empty(m_source)) {
    if (m_source.Left < 0 || m_source.Top < 0 || m_source.Right <= m_source.Left ||
        m_source.Bottom <= m_source.Top || m_source.Right > Width || m_source.Bottom > Height) {
      Failure = "The video processor's source rectangle does not lie inside the frame";
      return false;
    }
    // The pipeline takes margins, not edges. For a 640 x 480 frame, a source of 10, 20, 630, 460
    // gives left 10, top 20, right 640 - 630 = 10 and bottom 480 - 460 = 20.
    Out.CropLeft = m_source.Left;
    Out.CropTop = m_source.Top;
    Out.CropRight = Width - m_source.Right;
    Out.CropBottom = Height - m_source.Bottom;
  }
  // The media type's rotation is applied in the mfprNormal mode alone. In another mode it is
  // neither checked nor used, and Out.Rotation keeps its reset value.
  if (m_rotation == mfprNormal) {
    if (VideoRotation != 0 && VideoRotation != 90 && VideoRotation != 180 && VideoRotation != 270) {
      Failure = "The video processor turns frames by 0, 90, 180 or 270 degrees only";
      return false;
    }
    Out.Rotation = static_cast<int32_t>(VideoRotation);
  }
  Out.MirrorHorizontal = m_mirror == mfpmHorizontal;
  Out.MirrorVertical = m_mirror == mfpmVertical;
  // Just the size of the destination counts, not its position: 100, 100, 420, 340 scales the frame
  // to 320 x 240.
  if (!empty(m_destination)) {
    if (m_destination.Right <= m_destination.Left || m_destination.Bottom <= m_destination.Top) {
      Failure = "The video processor's destination rectangle is empty";
      return false;
    }
    Out.Width = m_destination.Right - m_destination.Left;
    Out.Height = m_destination.Bottom - m_destination.Top;
  }
  // Checked last, when Out shows whether there is work to do, so that a capture without processing
  // runs even where the processor is missing.
  if (Out.active() && !IsAvailable()) {
    Failure = "The video processor is not available";
    return false;
  }
  return true;
}

// ---- the reader ------------------------------------------------------------------------------

TVXMediaFoundationSourceReader::TVXMediaFoundationSourceReader() {
  m_isAvailable = VXMFStartup();
  if (!m_isAvailable) m_lastError = gstVideoFailure();
  // The callback object forwards to this reader through a raw pointer. The pipeline's handlers
  // hold it weakly, so they do nothing once it is gone.
  m_callback = std::make_shared<TVXMediaFoundationSourceReaderCallback>(
      [this](TVXMediaFoundationSourceReaderCallbackEventType event, HRESULT hrStatus, uint32_t dwStreamIndex,
             uint32_t dwStreamFlags, int64_t llTimestamp, TVXMFSampleRef pSample, TVXMFMediaEventRef pEvent) {
        return OnCallBack(event, hrStatus, dwStreamIndex, dwStreamFlags, llTimestamp, std::move(pSample),
                          std::move(pEvent));
      });
  registerCaptureObject(this);
}

TVXMediaFoundationSourceReader::~TVXMediaFoundationSourceReader() {
  unregisterCaptureObject(this);
  // Without the pipeline, no input could be opened and no capture started, so there is nothing to
  // stop or release.
  if (!m_isAvailable) return;
  // Capture ends before anything is released, as a pipeline handler may still be using the buffer,
  // the streams and the receivers.
  StopCapture();
  Flush();
  releaseSource();
  ClearNotifyReceivers();
  VXMFShutdown();
}

void TVXMediaFoundationSourceReader::Lock() { m_lock.Enter(); }
void TVXMediaFoundationSourceReader::Unlock() { m_lock.Leave(); }

void TVXMediaFoundationSourceReader::PushNotifyReceiver(TVXMFNotifyReceiverRef notifyReceiver) {
  // Null is refused here so that notifyAll can call each receiver without testing it.
  if (notifyReceiver == nullptr) return;
  TCriticalSectionLock lock(m_lock);
  m_notifyReceivers.push_back(std::move(notifyReceiver));
}

void TVXMediaFoundationSourceReader::PopNotifyReceiver() {
  TCriticalSectionLock lock(m_lock);
  // Removes the receiver pushed last; with none left the call does nothing.
  if (!m_notifyReceivers.empty()) m_notifyReceivers.pop_back();
}

void TVXMediaFoundationSourceReader::ClearNotifyReceivers() {
  TCriticalSectionLock lock(m_lock);
  m_notifyReceivers.clear();
}

void TVXMediaFoundationSourceReader::PushWindowNotifyReceiver(HWND WindowHandle, uint32_t Message) {
  PushNotifyReceiver(std::make_shared<TVXMediaFoundationReaderWindowNotifyReceiver>(WindowHandle, Message));
}

void TVXMediaFoundationSourceReader::UpdateVideoInputs() {
  if (m_isAvailable) m_videoInputs.Populate();
}

// Looks for devices on the first call and returns the cached names after that. The list is owned
// by m_videoInputs, and UpdateVideoInputs invalidates it. Without the pipeline it is empty.
TStringList* TVXMediaFoundationSourceReader::VideoInputs() {
  if (!m_videoInputs.Populated()) UpdateVideoInputs();
  return m_videoInputs.GetNames();
}

bool TVXMediaFoundationSourceReader::SetVideoInput(int32_t index) {
  if (!m_isAvailable) return false;
  if (!m_videoInputs.Populated()) UpdateVideoInputs();
  TVXMFActivateRef device = m_videoInputs.GetDevice(index);
  if (device == nullptr) {
    setFailure("No video device at index " + std::to_string(index));
    return false;
  }
  return openActivate(std::move(device));
}

// The first exact match wins, so the second of two cameras with the same name can be reached by
// index alone.
bool TVXMediaFoundationSourceReader::SetVideoInput(const std::string& name) {
  TStringList* names = VideoInputs();
  for (int32_t i = 0; i < names->Count(); ++i)
    if (names->Strings(i) == name) return SetVideoInput(i);
  setFailure("No video device named \"" + name + "\"");
  return false;
}

bool TVXMediaFoundationSourceReader::SetFileInput(const std::string& filename) {
  if (!m_isAvailable) return false;
  std::string unreadable;
  // Both checks come before openUri, which releases the current source. A file that cannot be read
  // therefore leaves the open source in place.
  if (!gstFileReadable(filename, unreadable)) {
    setFailure(unreadable);
    return false;
  }
  const std::string uri = gstUriOf(filename);
  if (uri.empty()) {
    setFailure("Cannot open \"" + filename + "\"");
    return false;
  }
  return openUri(uri);
}

bool TVXMediaFoundationSourceReader::SetURLInput(const std::string& URL) {
  if (!m_isAvailable) return false;
  return openUri(URL);
}

// Returns the reader to having no input. Capture stops first because OnCallBack looks up stream
// types in m_streams. Since both open methods start here, either m_selectedActivate or m_sourceUri
// is set afterwards, not both, and StartCapture tells camera from file by that.
void TVXMediaFoundationSourceReader::releaseSource() {
  StopCapture();
  m_source.reset();
  m_selectedActivate.reset();
  m_sourceUri.clear();
  m_streams.clear();
  m_duration = 0;
}

// The types come from the formats the device listed, without running a pipeline. A camera gets one
// video stream at index 0 and a duration of 0.
bool TVXMediaFoundationSourceReader::openActivate(TVXMFActivateRef Activate) {
  releaseSource();
  m_selectedActivate = std::move(Activate);
  StreamInfo video;
  video.majorType = "Video";
  for (const GstVideoFormat& format : m_selectedActivate->Info().Formats)
    video.nativeTypes.push_back(mfsrMediaTypeOf(format, 0));
  // The device's first format is the default until another type is selected.
  if (!video.nativeTypes.empty()) video.currentType = video.nativeTypes.front();
  m_streams.push_back(std::move(video));
  setFailure({});
  return true;
}

bool TVXMediaFoundationSourceReader::openUri(const std::string& Uri) {
  releaseSource();
  // The file's frame size, rate and duration, and its sound's channels and
  // rate, come from a paused pipeline holding its first frame.
  GstVideoPipeline probe;
  // Sound is requested from the probe so that a first block can be read below. The blocks passed
  // to this handler are not needed and are dropped.
  probe.OnAudio = [](GstAudioFrame&&) {};
  probe.AudioFormat.SubType = "PCM";
  GstVideoFrame first;
  // Each step needs the one before it, and the chain stops at the first failure. The previous
  // source is already released by then, so a failed open leaves the reader without an input.
  if (!probe.openUri(Uri, {}) || !probe.pause() || !probe.prerolledFrame(first)) {
    setFailure(probe.Failure().empty() ? "Cannot read \"" + Uri + "\"" : probe.Failure());
    return false;
  }
  m_duration = probe.duration();
  GstAudioFrame sound;
  // A sound stream counts when its first block really arrives, because the channels and rate are
  // taken from that block.
  const bool hasAudio = probe.audioStreams() > 0 && probe.prerolledAudio(sound, 2000);
  probe.close();
  m_sourceUri = Uri;
  StreamInfo video;
  video.majorType = "Video";
  for (const std::string& sub : gstVideoSubTypes()) {
    // A file is offered in the other layouts, each with the size and rate of its first frame.
    // RGB24 becomes the current type, whatever its place in the list.
    if (sub == "MJPG") continue;
    GstVideoFormat format = first.Format;
    format.SubType = sub;
    video.nativeTypes.push_back(mfsrMediaTypeOf(format, 0));
    if (sub == "RGB24") video.currentType = video.nativeTypes.back();
  }
  m_streams.push_back(std::move(video));
  if (hasAudio) {
    // The file's first sound: 16-bit PCM or 32-bit floats at its own
    // channels and rate.
    StreamInfo audio;
    audio.majorType = "Audio";
    // A stereo file at 44100 offers PCM with 4 bytes per sample and Float with 8, both at 44100.
    // PCM comes first and becomes the current type.
    for (const GstAudioFormat& format : {GstAudioFormat{"PCM", 16, sound.Format.Channels, sound.Format.SamplesPerSecond},
                                         GstAudioFormat{"Float", 32, sound.Format.Channels, sound.Format.SamplesPerSecond}})
      audio.nativeTypes.push_back(mfsrAudioTypeOf(format));
    audio.currentType = audio.nativeTypes.front();
    // Audio goes in after video, so video has index 0 and audio index 1. The frame handler in
    // StartCapture reports stream 0 and depends on this order.
    m_streams.push_back(std::move(audio));
  }
  setFailure({});
  return true;
}

int32_t TVXMediaFoundationSourceReader::StreamCount() const { return static_cast<int32_t>(m_streams.size()); }

std::string TVXMediaFoundationSourceReader::GetStreamType(int32_t streamIndex) const {
  if (streamIndex < 0 || streamIndex >= StreamCount()) return {};
  return m_streams[static_cast<size_t>(streamIndex)].majorType;
}

// A result of -1 can be passed on to the overloads that take an index, as they check the range and
// treat it as no stream.
int32_t TVXMediaFoundationSourceReader::IndexOfFirstStream(const std::string& streamType) const {
  for (int32_t i = 0; i < StreamCount(); ++i)
    if (m_streams[static_cast<size_t>(i)].majorType == streamType) return i;
  return -1;
}

int32_t TVXMediaFoundationSourceReader::streamIndexOf(const std::string& streamType) const {
  return IndexOfFirstStream(streamType);
}

void TVXMediaFoundationSourceReader::SetSelectedStreams(int32_t streamIndex, bool selected) {
  // The choice is read by StartCapture, so it does not change a capture that is already running.
  if (streamIndex >= 0 && streamIndex < StreamCount()) m_streams[static_cast<size_t>(streamIndex)].selected = selected;
}

void TVXMediaFoundationSourceReader::SetSelectedStreams(const std::string& streamType, bool selected) {
  SetSelectedStreams(streamIndexOf(streamType), selected);
}

int32_t TVXMediaFoundationSourceReader::GetMediaTypesCount(int32_t streamIndex) const {
  if (streamIndex < 0 || streamIndex >= StreamCount()) return 0;
  return static_cast<int32_t>(m_streams[static_cast<size_t>(streamIndex)].nativeTypes.size());
}

int32_t TVXMediaFoundationSourceReader::GetMediaTypesCount(const std::string& streamType) const {
  return GetMediaTypesCount(streamIndexOf(streamType));
}

TVXDictionary* TVXMediaFoundationSourceReader::GetMediaType(int32_t streamIndex, int32_t mediaTypeIndex) const {
  // GetMediaTypesCount gives 0 for a bad stream index, so this one test covers both indexes. The
  // dictionary returned is new and belongs to the caller.
  if (mediaTypeIndex < 0 || mediaTypeIndex >= GetMediaTypesCount(streamIndex)) return nullptr;
  return MediaTypeToDictionary(
      m_streams[static_cast<size_t>(streamIndex)].nativeTypes[static_cast<size_t>(mediaTypeIndex)].get());
}

TVXDictionary* TVXMediaFoundationSourceReader::GetMediaType(const std::string& streamType,
                                                            int32_t mediaTypeIndex) const {
  return GetMediaType(streamIndexOf(streamType), mediaTypeIndex);
}

// The type-setting methods all end here. The type is completed from the current one, checked
// against what the pipeline delivers, and stored on success; a type of the wrong major type fails
// that check. A running capture keeps its format, as StartCapture reads the current type once.
bool TVXMediaFoundationSourceReader::setCurrentType(int32_t streamIndex, TVXMFMediaTypeRef MediaType) {
  if (streamIndex < 0 || streamIndex >= StreamCount() || MediaType == nullptr) return false;
  StreamInfo& stream = m_streams[static_cast<size_t>(streamIndex)];
  if (stream.majorType == "Audio") {
    // A type without channels or a rate keeps the current one's.
    for (TVXMFAttributeKey key : {MF_MT_AUDIO_NUM_CHANNELS, MF_MT_AUDIO_SAMPLES_PER_SECOND}) {
      uint32_t value = 0;
      if (!MediaType->GetUINT32(key, value) && stream.currentType != nullptr &&
          stream.currentType->GetUINT32(key, value))
        MediaType->SetUINT32(key, value);
    }
    const GstAudioFormat format = mfsrAudioFormatOf(MediaType.get());
    if (format.SubType.empty()) {
      setFailure("Unsupported media type");
      return false;
    }
    // The type is rebuilt from the checked format, so block alignment and byte rate agree with the
    // bits, channels and rate. Other attributes of the given type are not kept.
    stream.currentType = mfsrAudioTypeOf(format);
    return true;
  }
  // A type without a frame size keeps the current one's.
  uint32_t width = 0;
  uint32_t height = 0;
  // The first call sets both sizes to 0 when the attribute is missing, and the second then reads
  // the current type's. RGB32 without a size on a 1280 x 720 stream becomes 1280 x 720 RGB32.
  if (!GetFrameSize(MediaType.get(), width, height) && stream.currentType != nullptr &&
      GetFrameSize(stream.currentType.get(), width, height))
    MediaType->SetUINT64(MF_MT_FRAME_SIZE, mfsrPack(width, height));
  if (mfsrFormatOf(MediaType.get()).SubType.empty()) {
    setFailure("Unsupported media type");
    return false;
  }
  // Unlike audio, the given object itself is kept, so further attributes such as the rotation
  // survive until StartCapture reads them.
  stream.currentType = std::move(MediaType);
  return true;
}

bool TVXMediaFoundationSourceReader::SelectMediaType(int32_t streamIndex, int32_t mediaTypeIndex) {
  if (mediaTypeIndex < 0 || mediaTypeIndex >= GetMediaTypesCount(streamIndex)) return false;
  // The native type object is shared, not copied. It already carries its size, or its channels and
  // rate, so setCurrentType does not write to it.
  return setCurrentType(streamIndex,
                        m_streams[static_cast<size_t>(streamIndex)].nativeTypes[static_cast<size_t>(mediaTypeIndex)]);
}

bool TVXMediaFoundationSourceReader::SelectMediaType(const std::string& streamType, int32_t mediaTypeIndex) {
  return SelectMediaType(streamIndexOf(streamType), mediaTypeIndex);
}

bool TVXMediaFoundationSourceReader::SetMediaTypeCustom(int32_t streamIndex, const std::string& jsonDescription) {
  // Built like the dictionaries GetMediaType returns, with keys that ignore case. Text that does
  // not parse returns false and leaves LastError as it was.
  TVXDictionary dictionary(103, false);
  if (!dictionary.Parse(jsonDescription)) return false;
  TVXMFMediaTypeRef type;
  DictionaryToMediaType(&dictionary, type);
  return setCurrentType(streamIndex, std::move(type));
}

bool TVXMediaFoundationSourceReader::SetMediaTypeCustom(const std::string& streamType,
                                                        const std::string& jsonDescription) {
  return SetMediaTypeCustom(streamIndexOf(streamType), jsonDescription);
}

bool TVXMediaFoundationSourceReader::SetMediaTypeVideo(int32_t streamIndex, const std::string& subTypeStr,
                                                       int32_t frameWidth, int32_t frameHeight, double frameRate,
                                                       const std::string& videoLighting) {
  auto type = std::make_shared<VX_IMFMediaType>();
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, StrToSubType(subTypeStr));
  // Unless both sides are positive no size is stored, and setCurrentType then keeps the current
  // one. A missing rate is not filled in that way.
  if (frameWidth > 0 && frameHeight > 0)
    type->SetUINT64(MF_MT_FRAME_SIZE, mfsrPack(static_cast<uint32_t>(frameWidth), static_cast<uint32_t>(frameHeight)));
  if (frameRate > 0) {
    int32_t numerator = 0;
    int32_t denominator = 1;
    // The attribute needs a fraction, so the real rate is converted within the given tolerance:
    // 12.5 is 25/2, stored with 25 in the upper half.
    VXFloatToRational(numerator, denominator, frameRate, 5E-9);
    if (numerator > 0 && denominator > 0)
      type->SetUINT64(MF_MT_FRAME_RATE, mfsrPack(static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)));
  }
  if (const uint32_t lighting = StrToVideoLighting(videoLighting); lighting != 0)
    type->SetUINT32(MF_MT_VIDEO_LIGHTING, lighting);
  return setCurrentType(streamIndex, std::move(type));
}

bool TVXMediaFoundationSourceReader::SetMediaTypeVideo(const std::string& subTypeStr, int32_t frameWidth,
                                                       int32_t frameHeight, double frameRate,
                                                       const std::string& videoLighting) {
  return SetMediaTypeVideo(IndexOfFirstStream("Video"), subTypeStr, frameWidth, frameHeight, frameRate,
                           videoLighting);
}

// Sets the subtype alone and lets the rest follow: setCurrentType supplies channels and rate,
// mfsrAudioFormatOf the bits. "Float" on a 48000 stereo stream gives 32 bits, 8 bytes per sample
// and 384000 bytes per second.
bool TVXMediaFoundationSourceReader::SetMediaTypeAudio(int32_t streamIndex, const std::string& subTypeStr) {
  if (GetStreamType(streamIndex) != "Audio") {
    setFailure("No audio stream at index " + std::to_string(streamIndex));
    return false;
  }
  auto type = std::make_shared<VX_IMFMediaType>();
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  type->SetGUID(MF_MT_SUBTYPE, StrToSubType(subTypeStr));
  return setCurrentType(streamIndex, std::move(type));
}

bool TVXMediaFoundationSourceReader::SetMediaTypeAudio(const std::string& subTypeStr) {
  return SetMediaTypeAudio(IndexOfFirstStream("Audio"), subTypeStr);
}

TVXDictionary* TVXMediaFoundationSourceReader::GetCurrentMediaType(int32_t streamIndex) const {
  if (streamIndex < 0 || streamIndex >= StreamCount()) return nullptr;
  return MediaTypeToDictionary(m_streams[static_cast<size_t>(streamIndex)].currentType.get());
}

TVXDictionary* TVXMediaFoundationSourceReader::GetCurrentMediaType(const std::string& streamType) const {
  return GetCurrentMediaType(streamIndexOf(streamType));
}

void TVXMediaFoundationSourceReader::SetPosition(int64_t position) {
  // Seeking needs an open pipeline on a file or URL; a camera, or a reader not yet started,
  // ignores the call.
  if (m_source == nullptr || m_sourceUri.empty()) return;
  // A frame waiting for room would hold the streaming thread the seek
  // needs: while seeking, frames pass without waiting (and are dropped
  // with the buffered ones).
  {
    TCriticalSectionLock lock(m_lock);
    m_seeking = true;
    m_receivedSamples.clear();
  }
  // The flag is set before the wake-up, so a waiting frame sees it and returns. The lock is free
  // during the seek because OnCallBack needs it.
  m_roomForSample.notify_all();
  (void)m_source->seek(position);
  TCriticalSectionLock lock(m_lock);
  m_seeking = false;
  m_receivedSamples.clear();
}

// Builds a new pipeline from the current types, connects its handlers, opens it, marks the reader
// as capturing and then plays. Until the open succeeds the reader's capture state is untouched, so
// an early return has nothing to undo but the error text.
bool TVXMediaFoundationSourceReader::StartCapture() {
  if (!m_isAvailable) {
    setFailure(kMfsrUnavailable);
    return false;
  }
  if (Capturing()) return true;
  const int32_t video = IndexOfFirstStream("Video");
  if (video < 0 || (m_selectedActivate == nullptr && m_sourceUri.empty())) {
    setFailure("No video source is open");
    return false;
  }
  const StreamInfo& stream = m_streams[static_cast<size_t>(video)];
  if (!stream.selected) {
    setFailure("The video stream is not selected");
    return false;
  }
  GstVideoFormat format = mfsrFormatOf(stream.currentType.get());
  auto pipeline = std::make_unique<GstVideoPipeline>();
  uint32_t rotation = 0;
  if (!stream.currentType->GetUINT32(MF_MT_VIDEO_ROTATION, rotation)) rotation = 0;
  std::string failure;
  if (!m_videoProcessor.processingFor(format.Width, format.Height, rotation, pipeline->Processing, failure)) {
    setFailure(failure);
    return false;
  }
  const bool live = m_selectedActivate != nullptr;
  // Held weakly, so the pipeline does not keep the callback object alive. The handlers also
  // capture the reader itself, which is why the destructor stops the capture first.
  std::weak_ptr<TVXMediaFoundationSourceReaderCallback> callback = m_callback;
  pipeline->OnFrame = [this, callback](GstVideoFrame&& Frame) {
    auto target = callback.lock();
    if (target == nullptr) return;
    // The type describes the frame as delivered, including its stride, and may differ from the
    // selected type after cropping, turning or scaling.
    TVXMFMediaTypeRef type = mfsrMediaTypeOf(Frame.Format, Frame.Stride);
    {
      TCriticalSectionLock lock(m_lock);
      // OnReadSample has no parameter for a type, so it is left here for OnCallBack to pick up.
      // Video uses slot 0 and audio slot 1, so neither overwrites the other's.
      m_frameTypes[0] = type;
    }
    target->OnReadSample(kMFResultOk, 0, 0, Frame.TimeStamp,
                         std::make_shared<VX_IMFSample>(std::move(Frame.Data), Frame.TimeStamp, Frame.Duration));
  };
  const int32_t audio = IndexOfFirstStream("Audio");
  // Sound is delivered for files and URLs when its stream is selected. A camera source has no
  // audio stream.
  if (!live && audio >= 0 && m_streams[static_cast<size_t>(audio)].selected) {
    pipeline->AudioFormat = mfsrAudioFormatOf(m_streams[static_cast<size_t>(audio)].currentType.get());
    pipeline->OnAudio = [this, callback, audio](GstAudioFrame&& Frame) {
      auto target = callback.lock();
      if (target == nullptr) return;
      TVXMFMediaTypeRef type = mfsrAudioTypeOf(Frame.Format);
      {
        TCriticalSectionLock lock(m_lock);
        m_frameTypes[1] = type;
      }
      target->OnReadSample(kMFResultOk, static_cast<uint32_t>(audio), 0, Frame.TimeStamp,
                           std::make_shared<VX_IMFSample>(std::move(Frame.Data), Frame.TimeStamp, Frame.Duration));
    };
  }
  pipeline->OnEndOfStream = [callback] {
    if (auto target = callback.lock())
      target->OnEvent(0, std::make_shared<VX_IMFMediaEvent>(vxmfnENDOFSTREAM, kMFResultOk));
  };
  pipeline->OnError = [this, callback](const std::string& Reason) {
    // The text is stored before the event goes out, so a receiver can already read it from
    // LastError. An error ends the stream like a normal end does; the event's status tells them
    // apart.
    setFailure(Reason);
    if (auto target = callback.lock())
      target->OnEvent(0, std::make_shared<VX_IMFMediaEvent>(vxmfnENDOFSTREAM, kMFResultFail));
  };
  const bool opened = live ? pipeline->openDevice(m_selectedActivate->DeviceIndex(), format)
                           : pipeline->openUri(m_sourceUri, format);
  if (!opened) {
    setFailure(pipeline->Failure());
    return false;
  }
  {
    TCriticalSectionLock lock(m_lock);
    // Set before play, because OnCallBack drops samples while m_capturing is false. The -1 means
    // that no first frame has set the time origin yet.
    m_capturing = true;
    m_live = live;
    m_firstTimeStamp = -1;
    m_receivedSamples.clear();
  }
  // After an end of stream the old pipeline is still held here, and this assignment destroys it.
  m_source = std::move(pipeline);
  setFailure({});
  // Sent before play is called, so receivers learn of the start ahead of the frames that playing
  // brings. They get it even if play then fails.
  notifyAll(vxmfnSTARTINGCAPTURE, static_cast<uint32_t>(video), 0, 0, nullptr, stream.currentType, nullptr);
  if (!m_source->play()) {
    // Copied first, since StopCapture destroys the pipeline that holds the text.
    const std::string reason = m_source->Failure();
    StopCapture();
    setFailure(reason);
    return false;
  }
  return true;
}

// The reader still counts as capturing while paused, so buffered samples remain available and
// ResumeCapture can continue.
bool TVXMediaFoundationSourceReader::PauseCapture() {
  if (m_source == nullptr || !Capturing()) return false;
  return m_source->pause(false);
}

void TVXMediaFoundationSourceReader::ResumeCapture() {
  if (m_source != nullptr && Capturing()) (void)m_source->play();
}

// The order matters: the flag goes down, waiting frames wake and return, and then the pipeline
// closes with m_lock free. Closing under the lock could block against a handler waiting for it.
// Samples already buffered can still be fetched until Flush or the next start.
void TVXMediaFoundationSourceReader::StopCapture() {
  {
    TCriticalSectionLock lock(m_lock);
    m_capturing = false;
  }
  // A frame waiting for room gives up, so that the pipeline can stop.
  m_roomForSample.notify_all();
  if (m_source != nullptr) {
    m_source->close();
    m_source.reset();
  }
}

void TVXMediaFoundationSourceReader::Flush() {
  {
    TCriticalSectionLock lock(m_lock);
    m_receivedSamples.clear();
  }
  // The emptied buffer has room again, so a file stream that was waiting can go on.
  m_roomForSample.notify_all();
  m_callback->OnFlush(0);
}

bool TVXMediaFoundationSourceReader::Capturing() const {
  TCriticalSectionLock lock(m_lock);
  return m_capturing;
}

// Passes the oldest sample to the caller, who then owns it, or returns null when the buffer is
// empty. Taking samples is what lets a file capture advance once the buffer is full.
std::unique_ptr<TVXMFReceivedSample> TVXMediaFoundationSourceReader::GetNextSample() {
  std::unique_ptr<TVXMFReceivedSample> sample;
  {
    TCriticalSectionLock lock(m_lock);
    if (m_receivedSamples.empty()) return nullptr;
    sample = std::move(m_receivedSamples.front());
    m_receivedSamples.pop_front();
  }
  m_roomForSample.notify_all();
  return sample;
}

void TVXMediaFoundationSourceReader::SetSamplesBufferSize(int32_t Value) {
  {
    TCriticalSectionLock lock(m_lock);
    // At least 1: with 0 a file's frame would wait for room that cannot appear, and the camera's
    // trimming loop would pop from an empty buffer.
    m_samplesBufferSize = std::max<int32_t>(1, Value);
  }
  m_roomForSample.notify_all();
}

std::string TVXMediaFoundationSourceReader::LastError() const {
  TCriticalSectionLock lock(m_lock);
  return m_lastError;
}

void TVXMediaFoundationSourceReader::setFailure(const std::string& Text) {
  TCriticalSectionLock lock(m_lock);
  m_lastError = Text;
}

void TVXMediaFoundationSourceReader::InjectSourceError(const std::string& Text) {
  if (m_source != nullptr) m_source->injectSourceError(Text);
}

void TVXMediaFoundationSourceReader::notifyAll(TVXMediaFountationNotifyType Type, uint32_t StreamIndex,
                                               uint32_t StreamFlags, int64_t TimeStamp, TVXMFSampleRef Sample,
                                               TVXMFMediaTypeRef MediaType, TVXMFMediaEventRef Event) {
  // Receivers are called from a copy with the lock released, so they may fetch samples or change
  // the receiver list. The copy keeps them alive, and one removed meanwhile may still get this
  // call. They run on the calling thread, which for frames is the pipeline's.
  std::vector<TVXMFNotifyReceiverRef> receivers;
  {
    TCriticalSectionLock lock(m_lock);
    receivers = m_notifyReceivers;
  }
  for (const TVXMFNotifyReceiverRef& receiver : receivers)
    receiver->ReceiveNotify(this, Type, StreamIndex, StreamFlags, TimeStamp, Sample, MediaType, Event);
}

HRESULT TVXMediaFoundationSourceReader::OnCallBack(TVXMediaFoundationSourceReaderCallbackEventType event,
                                                   HRESULT hrStatus, uint32_t dwStreamIndex, uint32_t dwStreamFlags,
                                                   int64_t llTimestamp, TVXMFSampleRef pSample,
                                                   TVXMFMediaEventRef pEvent) {
  if (event == mfrceONREADSAMPLE) {
    // A failed or empty sample is skipped and still answered with success.
    if (hrStatus != kMFResultOk || pSample == nullptr) return kMFResultOk;
    TVXMFMediaTypeRef type;
    int64_t stamp = llTimestamp;
    const bool isAudio = GetStreamType(static_cast<int32_t>(dwStreamIndex)) == "Audio";
    {
      MfsrLockable lockable{m_lock};
      std::unique_lock<MfsrLockable> lock(lockable);
      // Frames that arrive after a stop or an end of stream are dropped here.
      if (!m_capturing) return kMFResultOk;
      type = m_frameTypes[isAudio ? 1 : 0];
      if (isAudio && m_discardAudioSamples) {
        // Announced (the window receiver drops it) but not kept: nobody takes
        // it from the buffer, where it would hold up the video.
        lock.unlock();
        notifyAll(vxmfnFRAME, dwStreamIndex, dwStreamFlags, stamp, pSample, type, nullptr);
        return kMFResultOk;
      }
      // A camera cannot be held back, so its oldest samples make way for the new one. A file can,
      // so its stream waits and no frame is lost. With a first stamp of 5000000, a frame at
      // 5333333 is told as 333333.
      if (m_live) {
        // A camera's clock runs from when its pipeline started: stamps are
        // told from the capture's first frame.
        if (m_firstTimeStamp < 0) m_firstTimeStamp = llTimestamp;
        stamp = llTimestamp - m_firstTimeStamp;
        while (static_cast<int32_t>(m_receivedSamples.size()) >= m_samplesBufferSize) m_receivedSamples.pop_front();
      } else {
        // The lock is released while waiting, so GetNextSample can take a sample and wake this.
        // Audio and video share one buffer and one limit.
        m_roomForSample.wait(lock, [&] {
          return !m_capturing || m_seeking || static_cast<int32_t>(m_receivedSamples.size()) < m_samplesBufferSize;
        });
        // The wait may also have ended because of a stop or a seek, and the sample then belongs to
        // the old position or to no capture.
        if (!m_capturing || m_seeking) return kMFResultOk;
      }
      // Stored before it is announced, so a receiver can fetch it at once. Another thread may get
      // there first, and GetNextSample can then return null.
      m_receivedSamples.push_back(
          std::make_unique<TVXMFReceivedSample>(pSample, dwStreamIndex, dwStreamFlags, stamp, type));
    }
    notifyAll(vxmfnFRAME, dwStreamIndex, dwStreamFlags, stamp, pSample, type, nullptr);
    return kMFResultOk;
  }
  if (event == mfrceONEVENT && pEvent != nullptr && pEvent->GetType() == vxmfnENDOFSTREAM) {
    {
      TCriticalSectionLock lock(m_lock);
      // The end is announced once per capture; an end that follows a stop or an earlier end is
      // ignored.
      if (!m_capturing) return kMFResultOk;
      // The pipeline is not closed here, as this runs inside one of its own handlers. StopCapture
      // or the next start does that, and the buffered samples can still be fetched.
      m_capturing = false;
    }
    m_roomForSample.notify_all();
    notifyAll(vxmfnENDOFSTREAM, dwStreamIndex, 0, 0, nullptr, nullptr, pEvent);
  }
  return kMFResultOk;
}

}  // namespace varnexa
