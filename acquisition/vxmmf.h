#pragma once
// The source reader: video frames from cameras, media files and media
// addresses (over platform/devices/gst_video.h), buffered as received
// samples and announced to notification receivers.
//
// The sequence: read VideoInputs, choose a device with SetVideoInput (or a
// file or address), optionally choose a media type, StartCapture. Each frame
// is stored as a TVXMFReceivedSample (at most SamplesBufferSize of them) and
// every receiver gets vxmfnFRAME; the window receiver posts it to a window,
// whose thread calls GetNextSample and DecodeSample. vxmfnSTARTINGCAPTURE
// comes when a capture starts, vxmfnENDOFSTREAM at the end of the stream
// and when the capture fails (LastError then says why).
//
// Buffering: a camera's frames replace the oldest buffered sample when the
// buffer is full; a file's frames wait (on a condition, without polling)
// until the application has taken one, so none is lost.
//
// Streams: stream 0 is the video stream; a file with sound has the audio
// stream 1, read as 16-bit PCM or 32-bit floats (SetMediaTypeAudio "PCM" or
// "Float", at the file's channels and rate) while it is selected. Its
// samples are announced to the receivers; with DiscardAudioSamples (the
// default) they are not buffered, since the window receiver drops them and
// nobody would take them. A camera's sound is not read.
//
// Threads: the reader is made, used and freed on one thread; frames arrive
// on GStreamer's threads, which store them under the reader's lock and
// notify the receivers from there.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/mf_media_types.h"
#include "foundation/enumerations.h"
#include "io/varnexa_io.h"
#include "platform/devices/gst_video.h"
#include "platform/gui/handles.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXDictionary;
class TVXMediaFoundationSourceReader;

// GStreamer stands where the platform's media libraries stood: loading them
// is starting GStreamer (true when it runs); start-up and shut-down have no
// apartment to join or leave.
VARNEXA_API bool VXMFLoadLibraries();
VARNEXA_API bool VXMFStartup();
VARNEXA_API void VXMFShutdown();

// One capture device as the device list holds it.
class VARNEXA_API VX_IMFActivate {
public:
  VX_IMFActivate(int32_t DeviceIndex, GstVideoDeviceInfo Info) : fIndex(DeviceIndex), fInfo(std::move(Info)) {}
  int32_t DeviceIndex() const noexcept { return fIndex; }
  const GstVideoDeviceInfo& Info() const noexcept { return fInfo; }

private:
  int32_t fIndex;
  GstVideoDeviceInfo fInfo;
};
using TVXMFActivateRef = std::shared_ptr<VX_IMFActivate>;

class VARNEXA_API TVXMFDeviceList {
public:
  TVXMFDeviceList() = default;
  ~TVXMFDeviceList() { Clear(); }
  TVXMFDeviceList(const TVXMFDeviceList&) = delete;
  TVXMFDeviceList& operator=(const TVXMFDeviceList&) = delete;

  void Clear();
  // Enumerates the video capture devices again; Populated tells whether it
  // could.
  void Populate();
  uint32_t GetCount() const noexcept { return m_devicesCount; }
  // Index in 0 .. GetCount() - 1; "" / nullptr outside.
  std::string GetName(int32_t index) const;
  TVXMFActivateRef GetDevice(int32_t index) const;
  // Built on the first call after Populate; the list belongs to the device
  // list.
  TStringList* GetNames();
  bool Populated() const noexcept { return m_populated; }

private:
  std::vector<TVXMFActivateRef> m_devices;
  uint32_t m_devicesCount = 0;
  bool m_populated = false;
  std::unique_ptr<TStringList> m_names;
};

enum TVXMediaFoundationSourceReaderCallbackEventType : uint8_t { mfrceONREADSAMPLE, mfrceONFLUSH, mfrceONEVENT };

// Results of the callbacks: success, and the general failure.
using HRESULT = int32_t;
inline constexpr HRESULT kMFResultOk = 0;
inline constexpr HRESULT kMFResultFail = static_cast<HRESULT>(0x80004005u);

using TVXMediaFoundationSourceReaderCallbackEvent = std::function<HRESULT(
    TVXMediaFoundationSourceReaderCallbackEventType event, HRESULT hrStatus, uint32_t dwStreamIndex,
    uint32_t dwStreamFlags, int64_t llTimestamp, TVXMFSampleRef pSample, TVXMFMediaEventRef pEvent)>;

// What the pipeline's threads call; each forwards to m_onCallBack.
class VARNEXA_API TVXMediaFoundationSourceReaderCallback {
public:
  explicit TVXMediaFoundationSourceReaderCallback(TVXMediaFoundationSourceReaderCallbackEvent OnCallBack)
      : m_onCallBack(std::move(OnCallBack)) {}
  HRESULT OnReadSample(HRESULT hrStatus, uint32_t dwStreamIndex, uint32_t dwStreamFlags, int64_t llTimestamp,
                       TVXMFSampleRef pSample);
  HRESULT OnFlush(uint32_t dwStreamIndex);
  HRESULT OnEvent(uint32_t dwStreamIndex, TVXMFMediaEventRef pEvent);

private:
  TVXMediaFoundationSourceReaderCallbackEvent m_onCallBack;
};

class VARNEXA_API IVXMediaFoundationReaderNotifyReceiver {
public:
  virtual ~IVXMediaFoundationReaderNotifyReceiver() = default;
  // Called on the pipeline's threads (and on the reader's thread for
  // vxmfnSTARTINGCAPTURE).
  virtual void ReceiveNotify(TVXMediaFoundationSourceReader* sender, TVXMediaFountationNotifyType notifyType,
                             uint32_t dwStreamIndex, uint32_t dwStreamFlags, int64_t llTimestamp,
                             TVXMFSampleRef pSample, TVXMFMediaTypeRef mediaType, TVXMFMediaEventRef pEvent) = 0;
};
using TVXMFNotifyReceiverRef = std::shared_ptr<IVXMediaFoundationReaderNotifyReceiver>;

// Posts each notification to a window: WParam the notify type, LParam the
// reader. Audio frames are dropped while the reader's DiscardAudioSamples.
class VARNEXA_API TVXMediaFoundationReaderWindowNotifyReceiver : public IVXMediaFoundationReaderNotifyReceiver {
public:
  TVXMediaFoundationReaderWindowNotifyReceiver(HWND notifyWindow, uint32_t notifyMessage)
      : m_notifyWindow(notifyWindow), m_notifyMessage(notifyMessage) {}
  void ReceiveNotify(TVXMediaFoundationSourceReader* sender, TVXMediaFountationNotifyType notifyType,
                     uint32_t dwStreamIndex, uint32_t dwStreamFlags, int64_t llTimestamp, TVXMFSampleRef pSample,
                     TVXMFMediaTypeRef mediaType, TVXMFMediaEventRef pEvent) override;

private:
  HWND m_notifyWindow;
  uint32_t m_notifyMessage;
};

enum TVXMediaFoundationVideoProcessorMirror : uint8_t { mfpmNone, mfpmHorizontal, mfpmVertical };
enum TVXMediaFoundationVideoProcessorRotation : uint8_t { mfprNone, mfprNormal };

// The reader's video processor: what it does to the frames of the captures
// started after its settings were made. The source rectangle is the part of
// the frame kept (an empty rectangle: all of it; it must lie inside the
// frame of the current media type); with mfprNormal the frame is then turned
// clockwise by the media type's VideoRotation (0, 90, 180 or 270 degrees);
// the mirror flips the result along its own axes; the destination
// rectangle's size is the size of the delivered frames (an empty rectangle:
// the size the steps before give). IsAvailable is true when GStreamer has
// the elements for it; StartCapture fails (LastError says why) when the
// settings cannot be applied, and for MJPG frames, which it cannot process.
class VARNEXA_API TVXMediaFoundationVideoProcessor {
public:
  void SetSourceRectangle(const TRect& Rect) { m_source = Rect; }
  void SetDestinationRectangle(const TRect& Rect) { m_destination = Rect; }
  void SetMirror(TVXMediaFoundationVideoProcessorMirror Value) { m_mirror = Value; }
  void SetRotation(TVXMediaFoundationVideoProcessorRotation Value) { m_rotation = Value; }
  bool IsAvailable() const;
  // The pipeline's processing of frames of Width x Height whose media type
  // says VideoRotation; false, with Failure, when the settings do not fit.
  bool processingFor(int32_t Width, int32_t Height, uint32_t VideoRotation, GstVideoProcessing& Out,
                     std::string& Failure) const;

private:
  TRect m_source{};
  TRect m_destination{};
  TVXMediaFoundationVideoProcessorMirror m_mirror = mfpmNone;
  TVXMediaFoundationVideoProcessorRotation m_rotation = mfprNone;
};

class VARNEXA_API TVXMediaFoundationSourceReader : public TObject, public IVXIOMediaFoundationSourceReader {
public:
  TVXMediaFoundationSourceReader();
  ~TVXMediaFoundationSourceReader() override;
  TVXMediaFoundationSourceReader(const TVXMediaFoundationSourceReader&) = delete;
  TVXMediaFoundationSourceReader& operator=(const TVXMediaFoundationSourceReader&) = delete;

  void Lock();
  void Unlock();

  void PushNotifyReceiver(TVXMFNotifyReceiverRef notifyReceiver);
  void PopNotifyReceiver();
  void ClearNotifyReceivers() override;
  void PushWindowNotifyReceiver(HWND WindowHandle, uint32_t Message) override;

  void UpdateVideoInputs();
  // The device names (populated on first read).
  TStringList* VideoInputs();
  [[nodiscard]] bool SetVideoInput(int32_t index);
  [[nodiscard]] bool SetVideoInput(const std::string& name);
  [[nodiscard]] bool SetFileInput(const std::string& filename);
  [[nodiscard]] bool SetURLInput(const std::string& URL);

  int32_t StreamCount() const;
  std::string GetStreamType(int32_t streamIndex) const;
  int32_t IndexOfFirstStream(const std::string& streamType) const;
  void SetSelectedStreams(int32_t streamIndex, bool selected);
  void SetSelectedStreams(const std::string& streamType, bool selected);
  int32_t GetMediaTypesCount(int32_t streamIndex) const;
  int32_t GetMediaTypesCount(const std::string& streamType) const;
  // New dictionaries owned by the caller (nullptr for a bad index).
  TVXDictionary* GetMediaType(int32_t streamIndex, int32_t mediaTypeIndex) const;
  TVXDictionary* GetMediaType(const std::string& streamType, int32_t mediaTypeIndex) const;
  [[nodiscard]] bool SelectMediaType(int32_t streamIndex, int32_t mediaTypeIndex);
  [[nodiscard]] bool SelectMediaType(const std::string& streamType, int32_t mediaTypeIndex);
  [[nodiscard]] bool SetMediaTypeCustom(int32_t streamIndex, const std::string& jsonDescription);
  [[nodiscard]] bool SetMediaTypeCustom(const std::string& streamType, const std::string& jsonDescription);
  [[nodiscard]] bool SetMediaTypeVideo(int32_t streamIndex, const std::string& subTypeStr, int32_t frameWidth,
                                       int32_t frameHeight, double frameRate, const std::string& videoLighting);
  [[nodiscard]] bool SetMediaTypeVideo(const std::string& subTypeStr, int32_t frameWidth, int32_t frameHeight,
                                       double frameRate, const std::string& videoLighting);
  // "PCM" or "Float" for an audio stream (see above); false for anything
  // else.
  [[nodiscard]] bool SetMediaTypeAudio(int32_t streamIndex, const std::string& subTypeStr);
  [[nodiscard]] bool SetMediaTypeAudio(const std::string& subTypeStr);
  TVXDictionary* GetCurrentMediaType(int32_t streamIndex) const;
  TVXDictionary* GetCurrentMediaType(const std::string& streamType) const;

  // 100-nanosecond units; a file only.
  void SetPosition(int64_t position);
  [[nodiscard]] bool StartCapture();
  [[nodiscard]] bool PauseCapture();
  void ResumeCapture();
  void StopCapture();
  // Drops the buffered samples.
  void Flush();
  bool Capturing() const;
  // The oldest buffered sample, now the caller's; nullptr when none.
  std::unique_ptr<TVXMFReceivedSample> GetNextSample();

  int32_t SamplesBufferSize() const noexcept { return m_samplesBufferSize; }
  // At least 1.
  void SetSamplesBufferSize(int32_t Value);
  bool DiscardAudioSamples() const noexcept { return m_discardAudioSamples; }
  void SetDiscardAudioSamples(bool Value) noexcept { m_discardAudioSamples = Value; }
  int64_t Duration() const noexcept { return m_duration; }
  bool IsAvailable() const noexcept { return m_isAvailable; }
  TVXMediaFoundationVideoProcessor* VideoProcessor() noexcept { return &m_videoProcessor; }
  // Why the last open or capture failed ("" after success).
  std::string LastError() const;

  // Test support: the running capture's source fails as a broken device
  // would.
  void InjectSourceError(const std::string& Text);

private:
  struct StreamInfo {
    std::string majorType;
    std::vector<TVXMFMediaTypeRef> nativeTypes;
    TVXMFMediaTypeRef currentType;
    bool selected = true;
  };

  HRESULT OnCallBack(TVXMediaFoundationSourceReaderCallbackEventType event, HRESULT hrStatus, uint32_t dwStreamIndex,
                     uint32_t dwStreamFlags, int64_t llTimestamp, TVXMFSampleRef pSample,
                     TVXMFMediaEventRef pEvent);
  void notifyAll(TVXMediaFountationNotifyType Type, uint32_t StreamIndex, uint32_t StreamFlags, int64_t TimeStamp,
                 TVXMFSampleRef Sample, TVXMFMediaTypeRef MediaType, TVXMFMediaEventRef Event);
  bool openActivate(TVXMFActivateRef Activate);
  bool openUri(const std::string& Uri);
  void releaseSource();
  int32_t streamIndexOf(const std::string& streamType) const;
  bool setCurrentType(int32_t streamIndex, TVXMFMediaTypeRef MediaType);
  void setFailure(const std::string& Text);

  // Guards the samples, the capture flags and the receivers against the
  // pipeline's threads.
  mutable TCriticalSection m_lock;
  std::condition_variable_any m_roomForSample;
  bool m_isAvailable = false;
  TVXMFDeviceList m_videoInputs;
  std::vector<TVXMFNotifyReceiverRef> m_notifyReceivers;
  bool m_capturing = false;
  std::deque<std::unique_ptr<TVXMFReceivedSample>> m_receivedSamples;
  int64_t m_firstTimeStamp = -1;
  // The open source is a camera (not a file or address).
  bool m_live = false;
  // A seek is under way: file frames do not wait for room.
  bool m_seeking = false;
  // The media types of the video and the audio sample being delivered.
  TVXMFMediaTypeRef m_frameTypes[2];
  std::shared_ptr<TVXMediaFoundationSourceReaderCallback> m_callback;
  std::unique_ptr<GstVideoPipeline> m_source;
  std::string m_sourceUri;
  std::vector<StreamInfo> m_streams;
  TVXMFActivateRef m_selectedActivate;
  int64_t m_duration = 0;
  TVXMediaFoundationVideoProcessor m_videoProcessor;
  int32_t m_samplesBufferSize = 1;
  bool m_discardAudioSamples = true;
  std::string m_lastError;
};

}  // namespace varnexa
