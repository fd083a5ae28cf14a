#pragma once
// TVXDirectShow: a capture and playback graph over GStreamer
// (platform/devices/gst_video.h): live video from a capture device
// (optionally written to a file), playback of media files, and frame
// grabbing. Frames and graph events reach a window as posted messages (the
// viewer's OnDShowNewFrame and OnDShowEvent); the application then takes the
// frame with GetSample.
//
// Notification protocol: per grabbed frame, while AcceptNextFrame, the
// new-frame message (WParam 0, LParam the graph) goes to NotifyWindow; the
// viewer clears AcceptNextFrame while its handler runs, so frames arriving
// meanwhile are dropped, not queued. Per graph event (1 the end of the
// stream, 3 a failure) the event message goes there; GetEventCode takes the
// codes in order.
//
// Writing a file (FileOutput, capture mode): AVI with the video codec chosen
// (SetVideoCodec, at VideoCodecQuality) and, when an audio input is chosen,
// its audio (SetAudioCodec), written to a temporary file beside FileOutput
// and moved in place by Stop. A capture that fails (event 3, LastError says
// why) leaves no file.
//
// The video window (RenderVideo): every frame of the graph is kept and the
// destination rectangle of NotifyWindow invalidated; the window's paint
// calls RepaintVideo, which draws the source rectangle of the last frame
// scaled into the destination rectangle. The viewer does this for the graph
// of its front end while the graph is not stopped.
//
// Clocks (ReferenceClock): rcNone runs the graph without a clock, so frames
// are handed over as fast as they come; rcSystemClock uses the system clock;
// the others leave the choice to GStreamer (a live source's, an audio
// output's, or the system clock).
//
// What has no counterpart here behaves as on a device without the feature:
// crossbar inputs (VideoInputSources empty), the TV tuner and the analog
// video decoder (no standards, setters without effect), DVD playback (DVD
// calls do nothing, DVDGetProperty gives "" for a known property name) and
// the property pages (ShowPropertyPage false).
//
// Threads: the graph is made, used and freed on one thread (the viewer's);
// frames and events arrive on GStreamer's threads, which only copy the frame
// under the graph's lock and post messages.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/varnexa_io.h"
#include "platform/devices/gst_video.h"
#include "platform/gui/gdi_handles.h"
#include "platform/gui/handles.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXDirectShow;

enum TVXDirectShowState : uint8_t { gsStopped, gsPaused, gsRunning };
enum TVXTVStandard : uint8_t {
  vxvsNONE, vxvsNTSC_M, vxvsNTSC_M_J, vxvsNTSC_433, vxvsPAL_B, vxvsPAL_D, vxvsPAL_H, vxvsPAL_I, vxvsPAL_M,
  vxvsPAL_N, vxvsPAL_60, vxvsSECAM_B, vxvsSECAM_D, vxvsSECAM_G, vxvsSECAM_H, vxvsSECAM_K, vxvsSECAM_K1,
  vxvsSECAM_L, vxvsSECAM_L1, vxvsPAL_N_COMBO
};
using TVXTVStandards = TSet<TVXTVStandard, 20>;
// The display name of a TV standard: its value name without the prefix.
VARNEXA_API std::string TVStandardName(TVXTVStandard Value);
enum TVXDVDMenu : uint8_t { vxdmTITLE, vxdmROOT, vxdmSUBPICTURE, vxdmAUDIO, vxdmANGLE, vxdmCHAPTER };
enum TVXReferenceClock : uint8_t {
  rcDefault, rcNone, rcSystemClock, rcVideoInput, rcVideoOutput, rcAudioInput, rcAudioOutput
};
enum TVXDSCapturemode : uint8_t { vxdscCapture, vxdscPreview };
enum TVXDSRunResult : uint8_t { vxdsSuccess, vxdsError, vxdsBusy };
// The property pages ShowPropertyPage is asked for, and the part of a
// filter they belong to.
enum TVXPropertyPage : uint8_t { vxppVideoInput, vxppAudioInput, vxppVideoCodec, vxppAudioCodec,
                                 vxppVideoInputSource, vxppTuner };
enum TVXPropertyPageType : uint8_t { vxpptFilter, vxpptInput, vxpptOutput };

// Graph event codes.
inline constexpr int32_t kVXDSEventComplete = 1;
inline constexpr int32_t kVXDSEventErrorAbort = 3;

struct VARNEXA_API TVXVideoFormat {
  std::string Format;
  int32_t BitRate = 0;
  int32_t VideoStandard = 0;
  int32_t MinWidth = 0;
  int32_t MinHeight = 0;
  int32_t MaxWidth = 0;
  int32_t MaxHeight = 0;
  int32_t GranularityX = 0;
  int32_t GranularityY = 0;
  int32_t BitmapWidth = 0;
  int32_t BitmapHeight = 0;
};

// The grabber's callback object: the pipeline hands it every frame.
class VARNEXA_API TVXSampleGrabberCB {
public:
  explicit TVXSampleGrabberCB(TVXDirectShow* Owner) : fOwner(Owner) {}
  // Not used: frames come through BufferCB.
  int32_t SampleCB(double SampleTime, void* pSample);
  // One frame (SampleTime in seconds): kept as the last frame and announced
  // to the owner's window while the owner accepts the next frame.
  int32_t BufferCB(double SampleTime, const uint8_t* pBuffer, int32_t BufferLen);

private:
  TVXDirectShow* fOwner;
};

class VARNEXA_API TVXDirectShow : public TObject, public IVXIODirectShow {
public:
  TVXDirectShow();
  ~TVXDirectShow() override;
  TVXDirectShow(const TVXDirectShow&) = delete;
  TVXDirectShow& operator=(const TVXDirectShow&) = delete;

  // Chooses the video device (index in VideoInputs), the frame size (0 x 0:
  // the device's own) and the frame type asked of the device (a name of
  // VideoFormats, "" what it offers). The grabber takes the frames as RGB24
  // at that size whatever the device's type; the instance index and the bit
  // rate have no effect here.
  void SetVideoInput(int32_t idx, int32_t instanceIndex = 0, int32_t width = 0, int32_t height = 0,
                     const std::string& format = {}, int32_t bitRate = 0);
  // Chooses the audio device (index in AudioInputs, -1 none) whose sound is
  // written into FileOutput with the video.
  void SetAudioInput(int32_t idx, int32_t instanceIndex = 0);
  // The compressors of a written file: an index in VideoCodecs
  // (respectively AudioCodecs); -1 the first (MJPEG, uncompressed PCM). An
  // index outside the list makes Connect fail when a file is written.
  void SetVideoCodec(int32_t idx);
  void SetAudioCodec(int32_t idx);
  // Writes the graph's description (Graphviz text) to filename.
  void SaveGraph(const std::string& filename);

  // Builds the graph for FileInput, else for the video input (writing
  // FileOutput in capture mode); LastError says why when Connected stays
  // false.
  void Connect() override;
  void Disconnect() override;
  void Run();
  // Stops the graph; a file being written is finished (or, after a
  // failure, removed).
  void Stop();
  void Pause() override;
  TVXDirectShowState State() const;

  // The last grabbed frame into DestBitmap at the frame's size (vx24RGB);
  // the bitmap is left alone when no frame was grabbed. resample has no
  // further effect: frames are always converted to the bitmap's format.
  void GetSample(TVXBitmap* DestBitmap, bool resample) override;
  // An RGB24 frame of the current grabbed size (tight rows, top row first)
  // into DestBitmap; nothing when len is shorter than the frame.
  void BufferToTVXBitmap(const uint8_t* buffer, int32_t len, TVXBitmap* DestBitmap);
  void SetNotifyWindow(HWND WindowHandle, uint32_t NewFrameMessage, uint32_t EventMessage) override;
  HWND NotifyWindow() const override;
  void GetEventCode(int32_t& Event) override;
  bool ShowPropertyPage(TVXPropertyPage proppage, TVXPropertyPageType proptype, bool checkOnly);
  // The frame size and type asked of the device, as SetVideoInput sets
  // them; taken by the next Connect.
  void SetCurrentVideoFormat(int32_t width, int32_t height, const std::string& format);
  // The device's frame type once the running graph negotiated it (a file:
  // the grabbed frames'), else what was asked for.
  void GetCurrentVideoFormat(int32_t& width, int32_t& height, std::string& format) override;
  void TunerFindSignal() {}
  TVXTVStandards GetSupportedTVStandards() const { return {}; }
  void SetTVStandard(TVXTVStandard) {}
  void SetVCRHorizontalLocking(bool) {}
  // Steps a paused graph frames frames forward.
  void Step(int32_t frames);
  // Between tfTime and tfFrame by the average time per frame; the same
  // format gives source; anything else 0.
  int64_t ConvertTimeFormat(int64_t source, TVXTimeFormat sourceFormat, TVXTimeFormat targetFormat);
  int64_t GetAverageTimePerFrame() override;
  // The part of the frame shown (an empty rectangle: all of it) and where it
  // is drawn in NotifyWindow's client area (empty: all of it).
  void SetVideoRenderRect(const TRect& SrcRect, const TRect& DstRect) override;
  void GetVideoRenderRect(TRect& SrcRect, TRect& DstRect) const;
  // The size of the rendered frames (0 x 0 before the first).
  void GetVideoRenderNativeSize(int32_t& Width, int32_t& Height) override;
  // Draws the last frame into hdc (nullptr: the window's own context), as
  // SetVideoRenderRect says; nothing while RenderVideo is off or before
  // the first frame.
  void RepaintVideo(HWND hwnd, HDC hdc) override;
  void DVDSelectAt(int32_t, int32_t) {}
  void DVDActivateButton() {}
  void DVDPlayAt(int32_t, int32_t) {}
  void DVDPlayAt(int32_t, int32_t, int32_t, int32_t, int32_t) {}
  std::string DVDGetProperty(const std::string& Prop, const std::string& SubProp);
  void DVDPlayAdvanced(bool, double) {}
  void DVDShowMenu(TVXDVDMenu) {}

  // ---- properties ----
  TStringList* AudioInputs();
  TStringList* VideoInputs();
  TStringList* VideoCodecs();
  TStringList* AudioCodecs();
  const std::vector<TVXVideoFormat>& VideoFormats();
  int32_t VideoFormatsCount() { return static_cast<int32_t>(VideoFormats().size()); }
  TStringList* VideoInputSources() { return &fVideoInputSources; }
  int32_t VideoInputSource() const noexcept { return -1; }
  void SetVideoInputSource(int32_t) {}
  // 0 (smallest file) to 1 (best picture); negative: the codec's default.
  // Larger values count as 1.
  double VideoCodecQuality() const noexcept { return fVideoCodecQuality; }
  void SetVideoCodecQuality(double Value) noexcept { fVideoCodecQuality = Value; }
  const std::string& FileInput() const noexcept { return fFileInput; }
  void SetFileInput(const std::string& Value) override { fFileInput = Value; }
  const std::string& FileOutput() const noexcept { return fFileOutput; }
  void SetFileOutput(const std::string& Value) { fFileOutput = Value; }
  bool Connected() const override;
  int64_t Position();
  void SetPosition(int64_t Value) override;
  int64_t Duration() override;
  bool EndOfStream() const override { return fEndOfStream; }
  void SetEndOfStream(bool Value) override { fEndOfStream = Value; }
  bool EnableSampleGrabber() const noexcept { return fEnableSampleGrabber; }
  void SetEnableSampleGrabber(bool Value) override { fEnableSampleGrabber = Value; }
  TVXTimeFormat TimeFormat() const noexcept { return fTimeFormat; }
  // tfFrame is taken only when the graph knows its frame rate; the other
  // counting formats are not offered. A refused format leaves TimeFormat.
  void SetTimeFormat(TVXTimeFormat Value) override;
  int32_t TunerChannel() const noexcept { return 0; }
  void SetTunerChannel(int32_t) {}
  // A played file's sound goes to the audio output (dropped on a machine
  // without one); read by Connect.
  bool RenderAudio() const noexcept { return fRenderAudio; }
  void SetRenderAudio(bool Value) noexcept { fRenderAudio = Value; }
  bool RenderVideo() const noexcept override { return fRenderVideo; }
  void SetRenderVideo(bool Value);
  bool GraphStopped() const override { return State() == gsStopped; }
  bool AcceptNextFrame() const override { return fAcceptNextFrame; }
  void SetAcceptNextFrame(bool Value) override { fAcceptNextFrame = Value; }
  TVXReferenceClock ReferenceClock() const noexcept { return fReferenceClock; }
  void SetReferenceClock(TVXReferenceClock Value) noexcept { fReferenceClock = Value; }
  // Milliseconds the played sound may drift from the clock before the sound
  // output corrects it (read by the next Connect; 0: the output's own).
  int32_t ClockErrorTolerance() const noexcept { return fClockErrorTolerance; }
  void SetClockErrorTolerance(int32_t Value) noexcept { fClockErrorTolerance = Value; }
  const std::string& DVDInputPath() const noexcept { return fDVDInputPath; }
  void SetDVDInputPath(const std::string& Value) { fDVDInputPath = Value; }
  TVXDSCapturemode CaptureMode() const noexcept { return fCaptureMode; }
  void SetCaptureMode(TVXDSCapturemode Value) noexcept { fCaptureMode = Value; }
  // The pipeline (nullptr while not connected).
  GstVideoPipeline* GraphBuilder() noexcept { return fGraph.get(); }
  // The grabbed frames' layout; only RGB24 is grabbed (and rendered).
  const std::string& SampleGrabberCapturePixelFormat() const noexcept { return fSampleGrabberCapturePixelFormat; }
  std::string LastError() const;

  // Test support: the running graph's source fails as a broken device
  // would.
  void InjectSourceError(const std::string& Text);

private:
  friend class TVXSampleGrabberCB;
  void storeFrame(const uint8_t* Data, int32_t Length);
  void renderFrame(GstVideoFrame&& Frame);
  void announceFrame();
  void pushEvent(int32_t Code);
  GstVideoFormat grabbedFormat() const;

  TStringList fAudioInputs;
  TStringList fVideoInputs;
  TStringList fVideoCodecs;
  TStringList fAudioCodecs;
  TStringList fVideoInputSources;
  std::vector<GstVideoDeviceInfo> fDevices;
  std::vector<TVXVideoFormat> fVideoFormats;
  int32_t fCurVideoInput = -1;
  int32_t fCurAudioInput = -1;
  int32_t fCurVideoCodec = 0;
  int32_t fCurAudioCodec = -1;
  GstVideoFormat fCurVideoFormat;
  double fVideoCodecQuality = 0.75;
  std::string fFileInput;
  std::string fFileOutput;
  std::unique_ptr<GstVideoPipeline> fGraph;
  bool fEnableSampleGrabber = false;
  std::unique_ptr<TVXSampleGrabberCB> fSampleGrabberCB;
  // The last grabbed frame and its type, guarded by fLock.
  mutable std::mutex fLock;
  std::vector<uint8_t> fSampleGrabberTempBuffer;
  GstVideoFormat fSampleGrabberFormat;
  // The type of the frame being handed to BufferCB (streaming thread only).
  GstVideoFormat fIncomingFormat;
  std::string fSampleGrabberCapturePixelFormat = "RGB24";
  std::atomic<bool> fRenderVideo{false};
  // The last frame for the video window, its type and the rectangles,
  // guarded by fLock.
  std::vector<uint8_t> fRenderFrame;
  GstVideoFormat fRenderFormat;
  TRect fRenderSource{};
  TRect fRenderDestination{};
  // A repaint of the video window is queued (shared with the queued call,
  // which may run after the graph is gone).
  std::shared_ptr<std::atomic<bool>> fRepaintPending = std::make_shared<std::atomic<bool>>(false);
  std::atomic<HWND> fNotifyWindow{nullptr};
  std::atomic<uint32_t> fNewFrameMessage{0};
  std::atomic<uint32_t> fEventMessage{0};
  std::atomic<bool> fAcceptNextFrame{true};
  std::atomic<bool> fEndOfStream{false};
  bool fRenderAudio = false;
  TVXReferenceClock fReferenceClock = rcDefault;
  int32_t fClockErrorTolerance = 0;
  TVXDSCapturemode fCaptureMode = vxdscCapture;
  std::string fDVDInputPath;
  TVXTimeFormat fTimeFormat = tfTime;
  std::deque<int32_t> fEvents;
  std::string fLastError;
};

}  // namespace varnexa
