#pragma once
// The video layer under the capture objects: cameras, media files and media
// addresses through GStreamer, with the frames handed over as plain records.
//
// GStreamer is opened at the first call (like SANE): a program that never
// captures maps none of it. Without the library, or when it does not start,
// every call reports failure and the device list is empty.
//
// Devices: the video sources GStreamer's device monitor finds (cameras
// through video4linux). With the environment variable
// VARNEXA_TEST_VIDEO_SOURCE set to 1 the list ends with one more device,
// "Varnexa test source", GStreamer's videotestsrc showing the SMPTE colour
// bars; with the value "solid" it shows a solid colour instead (white, or the
// 0xAARRGGBB value of VARNEXA_TEST_VIDEO_COLOR). Tests and machines without a
// camera capture from it.
//
// Frames: a pipeline decodes its source into the frame type it was opened
// with and hands each frame to OnFrame on GStreamer's streaming thread.
// Frame data always comes with its rows packed tight (Stride is the bytes of
// one row of the first plane; the planes of I420 and NV12 follow each other
// without gaps), whatever padding GStreamer used.
//
// Threads: OnFrame, OnEndOfStream and OnError run on GStreamer's threads; the
// other calls belong to the thread that opened the pipeline. Waits for a
// state change or a frame use GStreamer's own waits with a time-out; nothing
// polls.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

// One frame type: the subtype's text ("YUY2", "RGB24" (blue, green, red
// bytes), "RGB32" (blue, green, red, unused), "I420", "NV12", "MJPG"), the
// frame size and the frame rate as a fraction (0/1 when not known).
struct VARNEXA_API GstVideoFormat {
  std::string SubType;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RateNumerator = 0;
  int32_t RateDenominator = 1;
  bool operator==(const GstVideoFormat&) const = default;
};

// The subtypes a pipeline can hand over, in the order the capture objects
// offer them.
VARNEXA_API const std::vector<std::string>& gstVideoSubTypes();

struct VARNEXA_API GstVideoDeviceInfo {
  std::string Name;
  // The frame types the device announces with a fixed size and rate.
  std::vector<GstVideoFormat> Formats;
  bool IsTestSource = false;
};

// What a pipeline does to the frames between the source and the consumer:
// crop (pixels taken off each edge of the source frame), rotate clockwise
// (0, 90, 180 or 270 degrees), mirror (in the rotated frame's own axes), and
// scale to Width x Height (0: the size the crop and rotation give).
struct VARNEXA_API GstVideoProcessing {
  int32_t CropLeft = 0;
  int32_t CropTop = 0;
  int32_t CropRight = 0;
  int32_t CropBottom = 0;
  int32_t Rotation = 0;
  bool MirrorHorizontal = false;
  bool MirrorVertical = false;
  int32_t Width = 0;
  int32_t Height = 0;
  bool active() const noexcept {
    return CropLeft != 0 || CropTop != 0 || CropRight != 0 || CropBottom != 0 || Rotation != 0 || MirrorHorizontal ||
           MirrorVertical || Width != 0 || Height != 0;
  }
  bool operator==(const GstVideoProcessing&) const = default;
};

// One audio sample type: "PCM" (signed integers, little-endian, 8 bits
// unsigned) or "Float" (32-bit floats), interleaved channels.
struct VARNEXA_API GstAudioFormat {
  std::string SubType;
  int32_t BitsPerSample = 0;
  int32_t Channels = 0;
  int32_t SamplesPerSecond = 0;
  bool operator==(const GstAudioFormat&) const = default;
};

struct VARNEXA_API GstAudioFrame {
  std::vector<uint8_t> Data;
  GstAudioFormat Format;
  // 100-nanosecond units (-1 unknown).
  int64_t TimeStamp = -1;
  int64_t Duration = -1;
};

// Which clock a pipeline runs by: GStreamer's own choice (a live source's,
// an audio output's or the system clock), the system clock, or none (frames
// pass as fast as they come).
enum class GstClockChoice : uint8_t { Default, System, None };

struct VARNEXA_API GstVideoFrame {
  std::vector<uint8_t> Data;
  GstVideoFormat Format;
  int32_t Stride = 0;
  // Presentation time and duration in 100-nanosecond units (-1 unknown).
  int64_t TimeStamp = -1;
  int64_t Duration = -1;
};

// True when GStreamer is loaded and started.
[[nodiscard]] VARNEXA_API bool gstVideoAvailable();
// Why GStreamer is not available ("" when it is).
VARNEXA_API std::string gstVideoFailure();
// The capture devices, in the device monitor's order (the test source last).
VARNEXA_API std::vector<GstVideoDeviceInfo> gstVideoDevices();
// The video encoders a pipeline can write files with, of "MJPEG", "PNG" and
// "VP8", those GStreamer has (with its AVI multiplexer).
VARNEXA_API std::vector<std::string> gstVideoEncoders();
// The audio encoders for those files, of "PCM" (uncompressed), "MP3",
// "A-law" and "mu-law", those GStreamer has.
VARNEXA_API std::vector<std::string> gstAudioEncoders();
// The names of the audio capture devices. With the test switch on (see
// above) the list ends with "Varnexa test audio source", GStreamer's
// audiotestsrc (a 440 Hz sine).
VARNEXA_API std::vector<std::string> gstAudioDevices();
// True when GStreamer has the elements of GstVideoProcessing (videocrop,
// videoflip, videoscale).
VARNEXA_API bool gstVideoProcessingAvailable();
// A file URI for FileName (absolute path, reserved characters escaped); a
// text that already has a scheme ("http://...") is returned as it is.
VARNEXA_API std::string gstUriOf(const std::string& FileName);
// True when FileName (a local file, not an address with a scheme) is a
// regular file that can be opened for reading; else false with Failure
// naming the file and the reason.
VARNEXA_API bool gstFileReadable(const std::string& FileName, std::string& Failure);

enum class GstPipelineState : uint8_t { Stopped, Paused, Running };

class VARNEXA_API GstVideoPipeline {
public:
  GstVideoPipeline();
  ~GstVideoPipeline();
  GstVideoPipeline(const GstVideoPipeline&) = delete;
  GstVideoPipeline& operator=(const GstVideoPipeline&) = delete;

  // Runs on a streaming thread for every frame (also the prerolled one of a
  // paused pipeline when FramesWhilePaused is set).
  std::function<void(GstVideoFrame&& Frame)> OnFrame;
  // Runs on a GStreamer thread when the stream ended, respectively failed
  // (with the reason). After a failure no more frames come; stop() or
  // close() then take the pipeline down and leave no output file.
  std::function<void()> OnEndOfStream;
  std::function<void(const std::string& Reason)> OnError;
  bool FramesWhilePaused = false;
  // Frames are handed over at the pace of their time stamps (playback) or
  // as soon as they arrive (capture).
  bool Synchronised = false;
  // The clock (ClockChoice None also hands frames over unsynchronised).
  GstClockChoice ClockChoice = GstClockChoice::Default;
  // How far, in milliseconds, the sound played (RenderAudio) may drift from
  // the clock before the output corrects it; 0 leaves the output's own.
  int32_t AudioDriftTolerance = 0;

  // Settings read by the next open:
  // The frame type asked of the device itself (openDevice; an empty SubType:
  // what the device offers), converted from there to the delivered type.
  GstVideoFormat DeviceFormat;
  // Applied to the frames after they have been converted to the delivered
  // subtype (not for MJPG).
  GstVideoProcessing Processing;
  // The encoder of a written file (one of gstVideoEncoders; empty: MJPEG)
  // and its quality, 0 (smallest) to 100 (best), -1 the encoder's default.
  std::string VideoEncoder;
  int32_t EncoderQuality = -1;
  // Audio written into the file as well (openDevice with an output file):
  // the device (index in gstAudioDevices, -1 none) and its encoder (one of
  // gstAudioEncoders; empty: PCM).
  int32_t AudioDeviceIndex = -1;
  std::string AudioEncoder;
  // A file's audio (openUri): played through the audio output (RenderAudio;
  // on a machine without one it is dropped), or handed to OnAudio in
  // AudioFormat (SubType "PCM" or "Float"; 0 bits, channels or rate: the
  // file's own, 16 bits for PCM). Neither: dropped.
  bool RenderAudio = false;
  std::function<void(GstAudioFrame&& Frame)> OnAudio;
  GstAudioFormat AudioFormat;

  // Opens device DeviceIndex of gstVideoDevices() delivering Format (an
  // empty SubType: RGB24 at the device's own size). OutputFile not empty:
  // the frames are also written to that file (AVI, VideoEncoder, with the
  // sound of AudioDeviceIndex); the file
  // appears only when the capture ends normally (Stop), a failed capture
  // leaves nothing behind; once stopped such a pipeline does not play
  // again. False, with Failure() saying why, when the pipeline cannot be
  // built.
  [[nodiscard]] bool openDevice(int32_t DeviceIndex, const GstVideoFormat& Format,
                                const std::string& OutputFile = {});
  // Opens a media file or address (a URI, see gstUriOf) whose video is
  // decoded into Format's subtype (empty: RGB24) at its own size; its sound
  // goes where RenderAudio and OnAudio say.
  [[nodiscard]] bool openUri(const std::string& Uri, const GstVideoFormat& Format);
  // Stops and frees the pipeline (the output file is finished first).
  void close();
  bool isOpen() const noexcept;

  // State changes wait (up to a few seconds) until the pipeline is there;
  // pause(false) returns at once (a paused pipeline completes its pause
  // only once a frame reaches the end, which a consumer holding up the
  // streaming thread would prevent).
  [[nodiscard]] bool play();
  [[nodiscard]] bool pause(bool Wait = true);
  // Ends the stream: an output file is finished and moved in place.
  [[nodiscard]] bool stop();
  GstPipelineState state() const noexcept;

  // In 100-nanosecond units; 0 when not known.
  int64_t duration();
  int64_t position();
  // Seeks to Position (100-nanosecond units) exactly; a paused pipeline
  // waits until the frame there is ready.
  [[nodiscard]] bool seek(int64_t Position);
  // Steps a paused pipeline Frames frames forward.
  [[nodiscard]] bool step(int32_t Frames);
  // The frame a paused pipeline holds (after open+pause or a seek); false
  // when none comes within TimeoutMs.
  [[nodiscard]] bool prerolledFrame(GstVideoFrame& Frame, uint32_t TimeoutMs = 5000);
  // The frame type delivered (known once the first frame was negotiated).
  GstVideoFormat currentFormat() const;
  // The frame type the device delivers (openDevice, once negotiated; an
  // empty SubType before, or for a type that is not one of ours).
  GstVideoFormat sourceFormat() const;
  // The audio sample a paused pipeline holds (OnAudio set); false when none
  // comes within TimeoutMs.
  [[nodiscard]] bool prerolledAudio(GstAudioFrame& Frame, uint32_t TimeoutMs = 5000);
  // The number of audio streams of an opened address (known once paused).
  int32_t audioStreams() const;
  // True when the pipeline runs without a clock.
  bool hasClock() const;
  // GStreamer's description of the pipeline in Graphviz text.
  std::string graphText() const;

  const std::string& Failure() const noexcept { return fFailure; }

  // Test support: makes the source element fail as a broken device would.
  void injectSourceError(const std::string& Text);
  // Test support: makes the file's muxer fail as a full disk would.
  void injectFileError(const std::string& Text);

  struct Impl;

private:
  void prepareSink(void* AppSink, bool Live);
  // Adds the audio device's branch to a file's multiplexer (Builder the
  // pipeline's builder).
  void addAudioCapture(void* Builder, void* Mux);
  std::shared_ptr<Impl> fImpl;
  std::string fFailure;
};

}  // namespace varnexa
