/*
 * Plays a file or captures from a device through a GStreamer pipeline, behind an interface of
 * inputs, codecs, states and positions. Connect reads the chosen settings, builds the pipeline and
 * hooks up its callbacks, so inputs, codecs and clock must be set before it. Each frame can go two
 * ways: to a copy that RepaintVideo draws in the window, and to the grabber's buffer, which
 * GetSample turns into a bitmap. Events are queued and announced to the notify window by a posted
 * message. One mutex guards the frame buffers, the event queue, the last error and the drawing
 * rectangles.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "acquisition/vxds.h"
#include "bitmap/bitmap.h"
#include "platform/gui/gdi.h"
#include "platform/gui/window.h"

namespace varnexa {

namespace {

// TVStandardName uses the enumeration value as the index, so the names must stay in the order of
// TVXTVStandard, ending with PAL_N_COMBO.
const char* const kDscTVStandardNames[] = {
    "NONE",     "NTSC_M",   "NTSC_M_J", "NTSC_433", "PAL_B",    "PAL_D",    "PAL_H",
    "PAL_I",    "PAL_M",    "PAL_N",    "PAL_60",   "SECAM_B",  "SECAM_D",  "SECAM_G",
    "SECAM_H",  "SECAM_K",  "SECAM_K1", "SECAM_L",  "SECAM_L1", "PAL_N_COMBO"};

const char* const kDscDVDProperties[] = {"NUMOFVOLUMES", "VOLUME", "SIDE",  "NUMOFTITLES", "DISCID",
                                         "NUMOFCHAPTERS", "TITLE", "CHAPTER", "TIME",      "TOTALTITLETIME"};

// Times are counted in units of 100 nanoseconds, so 2.5 seconds are 25000000 units.
constexpr int64_t kDscUnitsPerSecond = 10000000;

// The quality of a codec (0 to 1, negative its default) as the pipeline's 0
// to 100.
int32_t dscQualityPercent(double Quality) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives -1.
  // Larger values are held to 1: 0.125 gives 13, 1.7 gives 100.
  if (!(Quality >= 0)) return -1;
  return static_cast<int32_t>(std::lround(std::min(Quality, 1.0) * 100));
}

// Any value other than the two named ones selects the pipeline's default clock.
GstClockChoice dscClockOf(TVXReferenceClock Clock) {
  switch (Clock) {
    case rcNone: return GstClockChoice::None;
    case rcSystemClock: return GstClockChoice::System;
    default: return GstClockChoice::Default;
  }
}

// The codec at Index of Names (-1: the first); false when there is none.
bool dscCodecAt(const std::vector<std::string>& Names, int32_t Index, std::string& Name) {
  // Every negative index means the first codec, and removing the sign here keeps the cast below in
  // range. With an empty list even index 0 fails, and Name is left untouched.
  if (Index < 0) Index = 0;
  if (static_cast<size_t>(Index) >= Names.size()) return false;
  Name = Names[static_cast<size_t>(Index)];
  return true;
}

}  // namespace

std::string TVStandardName(TVXTVStandard Value) {
  return Value <= vxvsPAL_N_COMBO ? kDscTVStandardNames[Value] : "";
}

// ---- grabber callback --------------------------------------------------------------------------

int32_t TVXSampleGrabberCB::SampleCB(double, void*) { return 0; }

// The frame is stored before it is announced, so a window that reacts to the message at once finds
// it in the buffer.
int32_t TVXSampleGrabberCB::BufferCB(double, const uint8_t* pBuffer, int32_t BufferLen) {
  fOwner->storeFrame(pBuffer, BufferLen);
  fOwner->announceFrame();
  return 0;
}

// ---- the graph -------------------------------------------------------------------------------

TVXDirectShow::TVXDirectShow() : fSampleGrabberCB(std::make_unique<TVXSampleGrabberCB>(this)) {
  registerCaptureObject(this);
}

TVXDirectShow::~TVXDirectShow() {
  // The object leaves the register before its graph is taken down, so nobody finds it there half
  // closed.
  unregisterCaptureObject(this);
  Disconnect();
}

// The format starts from an empty one, so nothing of the previous device's format remains. The
// list of formats belonged to the old input and is dropped too. A graph already connected keeps
// running as it was built.
void TVXDirectShow::SetVideoInput(int32_t idx, int32_t, int32_t width, int32_t height, const std::string& format,
                                  int32_t) {
  fCurVideoInput = idx;
  fCurVideoFormat = {};
  fCurVideoFormat.SubType = format;
  fCurVideoFormat.Width = width;
  fCurVideoFormat.Height = height;
  fVideoFormats.clear();
}

void TVXDirectShow::SetAudioInput(int32_t idx, int32_t) { fCurAudioInput = idx; }
void TVXDirectShow::SetVideoCodec(int32_t idx) { fCurVideoCodec = idx; }
void TVXDirectShow::SetAudioCodec(int32_t idx) { fCurAudioCodec = idx; }

// Without a graph no file is created and an existing one keeps its contents; otherwise the file is
// replaced.
void TVXDirectShow::SaveGraph(const std::string& filename) {
  if (fGraph == nullptr) return;
  std::ofstream out(filename, std::ios::binary | std::ios::trunc);
  out << fGraph->graphText();
}

void TVXDirectShow::Connect() {
  // The old pipeline is closed before the state is reset, as its late frames or events would
  // otherwise land in the buffers and queue of the new one.
  Disconnect();
  {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError.clear();
    fEvents.clear();
    fSampleGrabberTempBuffer.clear();
    fSampleGrabberFormat = {};
    fRenderFrame.clear();
    fRenderFormat = {};
  }
  fEndOfStream = false;
  auto graph = std::make_unique<GstVideoPipeline>();
  graph->FramesWhilePaused = true;
  graph->ClockChoice = dscClockOf(fReferenceClock);
  graph->AudioDriftTolerance = fClockErrorTolerance;
  // The callbacks hold this object as a plain pointer, so the pipeline must be closed before the
  // object goes; the destructor does so through Disconnect.
  graph->OnFrame = [this](GstVideoFrame&& Frame) {
    // The flag is read once per frame. Read again below, it could have been switched on in
    // between, and the grabber would then use a frame whose data was already moved away.
    const bool grab = fEnableSampleGrabber;
    // The window's copy takes the frame itself unless the grabber needs it
    // too.
    if (fRenderVideo) renderFrame(grab ? GstVideoFrame(Frame) : std::move(Frame));
    if (!grab) return;
    // Set before the callback, because storeFrame saves this format together with the bytes.
    fIncomingFormat = Frame.Format;
    // A negative time stamp, meaning none is known, is passed on as 0 seconds.
    fSampleGrabberCB->BufferCB(Frame.TimeStamp < 0 ? 0.0 : static_cast<double>(Frame.TimeStamp) / kDscUnitsPerSecond,
                               Frame.Data.data(), static_cast<int32_t>(Frame.Data.size()));
  };
  graph->OnEndOfStream = [this] { pushEvent(kVXDSEventComplete); };
  // The lock is released before pushEvent, which takes the same mutex; holding it across the call
  // would deadlock.
  graph->OnError = [this](const std::string& Reason) {
    {
      std::lock_guard<std::mutex> lock(fLock);
      fLastError = Reason;
    }
    pushEvent(kVXDSEventErrorAbort);
  };
  bool opened = false;
  // Frames are requested as RGB24, the only type that renderFrame and BufferToTVXBitmap accept.
  GstVideoFormat grab;
  grab.SubType = "RGB24";
  // The first input that is set decides: a file comes before a DVD path, and the device is used
  // when both are empty.
  if (!fFileInput.empty()) {
    std::string unreadable;
    if (!gstFileReadable(fFileInput, unreadable)) {
      std::lock_guard<std::mutex> lock(fLock);
      fLastError = unreadable;
      // Returning here destroys the local pipeline and leaves fGraph empty, so Connected tells the
      // caller of the failure and LastError gives the reason.
      return;
    }
    graph->Synchronised = true;
    graph->RenderAudio = fRenderAudio;
    const std::string uri = gstUriOf(fFileInput);
    opened = !uri.empty() && graph->openUri(uri, grab);
  } else if (!fDVDInputPath.empty()) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = "DVD playback is not available";
    return;
  } else {
    // The device is asked for its frame type; the grabber takes RGB24 frames
    // at the size asked for, and a file written meanwhile gets the same
    // frames.
    grab.Width = fCurVideoFormat.Width;
    grab.Height = fCurVideoFormat.Height;
    if (!fCurVideoFormat.SubType.empty()) graph->DeviceFormat = fCurVideoFormat;
    // Outside capture mode the output name stays empty and the codec indexes are not looked at, so
    // an unusable index does not prevent a preview.
    const std::string output = fCaptureMode == vxdscCapture ? fFileOutput : std::string();
    if (!output.empty()) {
      std::string failure;
      if (!dscCodecAt(gstVideoEncoders(), fCurVideoCodec, graph->VideoEncoder))
        failure = "No video codec at index " + std::to_string(fCurVideoCodec);
      graph->EncoderQuality = dscQualityPercent(fVideoCodecQuality);
      // A negative audio input means a file without sound; the audio codec is then not checked.
      if (fCurAudioInput >= 0) {
        graph->AudioDeviceIndex = fCurAudioInput;
        if (!dscCodecAt(gstAudioEncoders(), fCurAudioCodec, graph->AudioEncoder))
          failure = "No audio codec at index " + std::to_string(fCurAudioCodec);
      }
      if (!failure.empty()) {
        std::lock_guard<std::mutex> lock(fLock);
        fLastError = failure;
        return;
      }
    }
    opened = graph->openDevice(fCurVideoInput, grab, output);
  }
  if (!opened) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = graph->Failure().empty() ? "The graph cannot be built" : graph->Failure();
    return;
  }
  // The member is set only once the pipeline has opened, so a non-null fGraph means a graph that
  // was built completely.
  fGraph = std::move(graph);
}

void TVXDirectShow::Disconnect() {
  if (fGraph == nullptr) return;
  // A capture still running or paused is finished here; its file's fate is
  // told as Stop tells it.
  if (fGraph->state() != GstPipelineState::Stopped && !fGraph->stop()) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = fGraph->Failure();
  }
  fGraph->close();
  fGraph.reset();
}

void TVXDirectShow::Run() {
  if (fGraph == nullptr) return;
  fEndOfStream = false;
  // Nothing is returned to the caller, so a failed start shows only in LastError.
  if (!fGraph->play()) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = fGraph->Failure();
  }
}

void TVXDirectShow::Stop() {
  if (fGraph == nullptr) return;
  if (!fGraph->stop()) {
    // The failure starts with the first reason (a source's own, already
    // reported), followed by what became of the file.
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = fGraph->Failure();
  }
}

void TVXDirectShow::Pause() {
  if (fGraph == nullptr) return;
  if (!fGraph->pause()) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = fGraph->Failure();
  }
}

// No graph counts as stopped, and so does any pipeline state other than running or paused.
TVXDirectShowState TVXDirectShow::State() const {
  if (fGraph == nullptr) return gsStopped;
  switch (fGraph->state()) {
    case GstPipelineState::Running: return gsRunning;
    case GstPipelineState::Paused: return gsPaused;
    default: return gsStopped;
  }
}

bool TVXDirectShow::Connected() const { return fGraph != nullptr; }

std::string TVXDirectShow::LastError() const {
  // The text is copied under the lock, because the pipeline's error callback may replace it
  // meanwhile.
  std::lock_guard<std::mutex> lock(fLock);
  return fLastError;
}

void TVXDirectShow::storeFrame(const uint8_t* Data, int32_t Length) {
  std::lock_guard<std::mutex> lock(fLock);
  // An empty buffer is ignored, so the last good frame stays available. Bytes and format change
  // under one lock and therefore belong together for a reader.
  if (Data == nullptr || Length <= 0) return;
  fSampleGrabberTempBuffer.assign(Data, Data + Length);
  fSampleGrabberFormat = fIncomingFormat;
}

void TVXDirectShow::renderFrame(GstVideoFrame&& Frame) {
  if (Frame.Format.SubType != "RGB24") return;
  HWND window = nullptr;
  TRect destination{};
  {
    // Only buffers change hands under the lock; the previous frame is freed
    // after it.
    std::lock_guard<std::mutex> lock(fLock);
    fRenderFrame.swap(Frame.Data);
    fRenderFormat = std::move(Frame.Format);
    destination = fRenderDestination;
    window = fNotifyWindow;
  }
  // One repaint queued at a time: frames coming faster than the window
  // paints are shown as the latest when it does.
  if (window == nullptr || fRepaintPending->exchange(true)) return;
  // The queued call may run after this object is gone, so it shares ownership of the flag and does
  // not touch the object.
  std::shared_ptr<std::atomic<bool>> pending = fRepaintPending;
  const bool all = destination.Right <= destination.Left || destination.Bottom <= destination.Top;
  // The flag is cleared before the window is invalidated, so the next frame can queue a repaint
  // again. When queuing fails it is cleared as well, or no later frame would be shown. An empty
  // destination invalidates the whole window.
  if (!postGuiCall([window, destination, all, pending] {
        pending->store(false);
        InvalidateRect(window, all ? nullptr : &destination, false);
      }))
    pending->store(false);
}

// Switching rendering off also drops the kept frame, so an old picture does not reappear when it
// is switched on again.
void TVXDirectShow::SetRenderVideo(bool Value) {
  fRenderVideo = Value;
  if (Value) return;
  std::lock_guard<std::mutex> lock(fLock);
  fRenderFrame.clear();
  fRenderFormat = {};
}

void TVXDirectShow::RepaintVideo(HWND hwnd, HDC hdc) {
  if (!fRenderVideo) return;
  std::vector<uint8_t> frame;
  GstVideoFormat format;
  TRect source{};
  TRect destination{};
  {
    // The frame and rectangles are copied so that the drawing runs without the lock and does not
    // hold up incoming frames.
    std::lock_guard<std::mutex> lock(fLock);
    if (fRenderFrame.empty()) return;
    frame = fRenderFrame;
    format = fRenderFormat;
    source = fRenderSource;
    destination = fRenderDestination;
  }
  const int64_t row = static_cast<int64_t>(format.Width) * 3;
  // A frame shorter than its format claims is not drawn, as the row copies would read past its
  // end. A 640 by 480 frame needs 1920 * 480 = 921600 bytes.
  if (format.Width <= 0 || format.Height <= 0 || static_cast<int64_t>(frame.size()) < row * format.Height) return;
  // The part shown, held to the frame.
  if (source.Right <= source.Left || source.Bottom <= source.Top) source = TRect{0, 0, format.Width, format.Height};
  // Left is clamped first and then serves as the lower limit for Right, so the edges cannot cross.
  // With a width of 640, 600 to 700 becomes 600 to 640, while 700 to 800 becomes 640 to 640 and
  // nothing is drawn.
  source.Left = std::clamp(source.Left, 0, format.Width);
  source.Right = std::clamp(source.Right, source.Left, format.Width);
  source.Top = std::clamp(source.Top, 0, format.Height);
  source.Bottom = std::clamp(source.Bottom, source.Top, format.Height);
  if (source.Right == source.Left || source.Bottom == source.Top) return;
  // An empty destination means the window's whole client area, so this case needs a window even
  // when a device context was given.
  if (destination.Right <= destination.Left || destination.Bottom <= destination.Top) {
    if (hwnd == nullptr || !GetClientRect(hwnd, destination)) return;
  }
  HDC dc = hdc;
  if (dc == nullptr && (hwnd == nullptr || (dc = GetDC(hwnd)) == nullptr)) return;
  // A top-down DIB with rows padded to four bytes.
  const int64_t padded = (row + 3) / 4 * 4;
  // A width of 641 gives rows of 1923 bytes, padded to 1924; a width of 640 gives 1920 and needs
  // no padding.
  std::vector<uint8_t> bits(static_cast<size_t>(padded * format.Height), 0);
  for (int32_t y = 0; y < format.Height; ++y)
    std::memcpy(bits.data() + padded * y, frame.data() + row * y, static_cast<size_t>(row));
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = format.Width;
  // The negative height marks the first row as the top one; a positive height would show the
  // picture upside down.
  info.bmiHeader.biHeight = -format.Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  StretchDIBits(dc, destination.Left, destination.Top, destination.Right - destination.Left,
                destination.Bottom - destination.Top, source.Left, source.Top, source.Right - source.Left,
                source.Bottom - source.Top, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  // Only a context obtained here is released; one passed in stays with the caller.
  if (hdc == nullptr) ReleaseDC(hwnd, dc);
}

void TVXDirectShow::announceFrame() {
  HWND window = fNotifyWindow;
  if (window == nullptr || !fAcceptNextFrame) return;
  // The pointer is converted to TObject before it becomes a number, so the receiver must convert
  // it back to TObject first and only then to this class.
  PostMessage(window, fNewFrameMessage, 0, reinterpret_cast<LPARAM>(static_cast<TObject*>(this)));
}

// The code is queued before the message is posted, so the receiver can fetch it with GetEventCode.
// Without a window the codes wait in the queue until they are read or Connect clears them.
void TVXDirectShow::pushEvent(int32_t Code) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    fEvents.push_back(Code);
  }
  if (HWND window = fNotifyWindow; window != nullptr)
    PostMessage(window, fEventMessage, 0, reinterpret_cast<LPARAM>(static_cast<TObject*>(this)));
}

GstVideoFormat TVXDirectShow::grabbedFormat() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fSampleGrabberFormat;
}

// The bitmap is left unchanged when no frame can be had.
void TVXDirectShow::GetSample(TVXBitmap* DestBitmap, bool) {
  if (DestBitmap == nullptr) return;
  std::vector<uint8_t> frame;
  {
    std::lock_guard<std::mutex> lock(fLock);
    frame = fSampleGrabberTempBuffer;
  }
  if (frame.empty() && fGraph != nullptr && fGraph->state() == GstPipelineState::Paused) {
    // A paused graph holds its frame even when the grabber saw it before
    // it was enabled.
    GstVideoFrame held;
    if (fGraph->prerolledFrame(held, 1000) && held.Format.SubType == "RGB24") {
      fIncomingFormat = held.Format;
      // The held frame is stored first because BufferToTVXBitmap takes the size from the stored
      // format. Storing copies the bytes, so they can be moved afterwards.
      storeFrame(held.Data.data(), static_cast<int32_t>(held.Data.size()));
      frame = std::move(held.Data);
    }
  }
  if (!frame.empty()) BufferToTVXBitmap(frame.data(), static_cast<int32_t>(frame.size()), DestBitmap);
}

void TVXDirectShow::BufferToTVXBitmap(const uint8_t* buffer, int32_t len, TVXBitmap* DestBitmap) {
  // The size comes from the last frame grabbed, not from the buffer, so the buffer must hold a
  // frame of that same format.
  const GstVideoFormat format = grabbedFormat();
  if (buffer == nullptr || DestBitmap == nullptr || format.SubType != "RGB24" || format.Width <= 0 ||
      format.Height <= 0)
    return;
  const int64_t row = static_cast<int64_t>(format.Width) * 3;
  // A buffer that is too short is refused before the bitmap is allocated; bytes beyond the last
  // row are ignored.
  if (len < row * format.Height) return;
  if (!DestBitmap->Allocate(format.Width, format.Height, vx24RGB)) return;
  // Rows are copied one by one, since the bitmap's rows may be spaced differently from the tightly
  // packed source.
  for (int32_t y = 0; y < format.Height; ++y)
    std::memcpy(DestBitmap->GetScanLine(y), buffer + row * y, static_cast<size_t>(row));
  DestBitmap->Changed();
}

void TVXDirectShow::SetNotifyWindow(HWND WindowHandle, uint32_t NewFrameMessage, uint32_t EventMessage) {
  fNewFrameMessage = NewFrameMessage;
  fEventMessage = EventMessage;
  // The window is set last: the posting methods test it first, and by then the message numbers
  // should be in place.
  fNotifyWindow = WindowHandle;
}

HWND TVXDirectShow::NotifyWindow() const { return fNotifyWindow; }

void TVXDirectShow::GetEventCode(int32_t& Event) {
  std::lock_guard<std::mutex> lock(fLock);
  // With an empty queue Event keeps its value, so the caller must give it one that is no event
  // code. Each call takes one event, the oldest first.
  if (fEvents.empty()) return;
  Event = fEvents.front();
  fEvents.pop_front();
}

bool TVXDirectShow::ShowPropertyPage(TVXPropertyPage, TVXPropertyPageType, bool) { return false; }

// The values are used at the next Connect; a graph already built does not change.
void TVXDirectShow::SetCurrentVideoFormat(int32_t width, int32_t height, const std::string& format) {
  fCurVideoFormat.Width = width;
  fCurVideoFormat.Height = height;
  fCurVideoFormat.SubType = format;
}

void TVXDirectShow::GetCurrentVideoFormat(int32_t& width, int32_t& height, std::string& format) {
  // A device's own frame type once it is negotiated, else the grabbed one.
  GstVideoFormat current = fGraph != nullptr ? fGraph->sourceFormat() : GstVideoFormat{};
  // An empty type means that a source knows no format, and the next one is asked. The format
  // requested by the caller is the last resort.
  if (current.SubType.empty()) current = grabbedFormat();
  if (current.SubType.empty() && fGraph != nullptr) current = fGraph->currentFormat();
  if (current.SubType.empty()) current = fCurVideoFormat;
  width = current.Width;
  height = current.Height;
  format = current.SubType;
}

void TVXDirectShow::Step(int32_t frames) {
  if (fGraph != nullptr) (void)fGraph->step(frames);
}

int64_t TVXDirectShow::GetAverageTimePerFrame() {
  GstVideoFormat current = grabbedFormat();
  if (current.RateNumerator <= 0 && fGraph != nullptr) current = fGraph->currentFormat();
  // A result of 0 means that the rate is unknown, and this test also prevents a division by zero.
  // At 25/1 a frame lasts 400000 units; at 30000/1001 it lasts 333666, the fraction being cut off.
  if (current.RateNumerator <= 0 || current.RateDenominator <= 0) return 0;
  return kDscUnitsPerSecond * current.RateDenominator / current.RateNumerator;
}

int64_t TVXDirectShow::ConvertTimeFormat(int64_t source, TVXTimeFormat sourceFormat, TVXTimeFormat targetFormat) {
  // Equal formats return before the frame rate is needed, so plain times work even while the rate
  // is unknown.
  if (sourceFormat == targetFormat) return source;
  const int64_t perFrame = GetAverageTimePerFrame();
  if (perFrame <= 0) return 0;
  if (sourceFormat == tfFrame && targetFormat == tfTime) return source * perFrame;
  // Half a frame is added to round to the nearest one. At 400000 units a frame, 4100000 gives
  // frame 10 and 4200000 gives frame 11.
  if (sourceFormat == tfTime && targetFormat == tfFrame) return (source + perFrame / 2) / perFrame;
  return 0;
}

// Both rectangles may be empty: RepaintVideo then takes the whole frame as the source and the
// whole client area as the destination.
void TVXDirectShow::SetVideoRenderRect(const TRect& SrcRect, const TRect& DstRect) {
  std::lock_guard<std::mutex> lock(fLock);
  fRenderSource = SrcRect;
  fRenderDestination = DstRect;
}

void TVXDirectShow::GetVideoRenderRect(TRect& SrcRect, TRect& DstRect) const {
  std::lock_guard<std::mutex> lock(fLock);
  SrcRect = fRenderSource;
  DstRect = fRenderDestination;
}

void TVXDirectShow::GetVideoRenderNativeSize(int32_t& Width, int32_t& Height) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    Width = fRenderFormat.Width;
    Height = fRenderFormat.Height;
  }
  // Until a frame has been kept for the window, the size comes from the grabbed frame or the
  // pipeline, and it can still be 0.
  if (Width > 0 && Height > 0) return;
  GstVideoFormat current = grabbedFormat();
  if (current.SubType.empty() && fGraph != nullptr) current = fGraph->currentFormat();
  Width = current.Width;
  Height = current.Height;
}

std::string TVXDirectShow::DVDGetProperty(const std::string& Prop, const std::string&) {
  for (const char* name : kDscDVDProperties)
    if (Prop == name) return {};
  return "Invalid Property";
}

void TVXDirectShow::SetTimeFormat(TVXTimeFormat Value) {
  // Counting in frames is accepted only once the frame rate is known; otherwise the earlier format
  // stays in force without an error.
  if (Value == tfTime || (Value == tfFrame && GetAverageTimePerFrame() > 0)) fTimeFormat = Value;
}

int64_t TVXDirectShow::Position() {
  if (fGraph == nullptr) return 0;
  return ConvertTimeFormat(fGraph->position(), tfTime, fTimeFormat);
}

void TVXDirectShow::SetPosition(int64_t Value) {
  if (fGraph == nullptr) return;
  // The value is read in the current time format. In frames at 25 per second, 50 becomes 20000000
  // units, which is 2 seconds.
  if (!fGraph->seek(ConvertTimeFormat(Value, fTimeFormat, tfTime))) {
    std::lock_guard<std::mutex> lock(fLock);
    fLastError = "The graph cannot be positioned";
  }
}

int64_t TVXDirectShow::Duration() {
  if (fGraph == nullptr) return 0;
  // In frames at 25 per second, a clip of 10 seconds gives 250.
  return ConvertTimeFormat(fGraph->duration(), tfTime, fTimeFormat);
}

TStringList* TVXDirectShow::VideoInputs() {
  // The device list is read afresh and kept for VideoFormats. The returned list belongs to this
  // object and is refilled by the next call.
  fDevices = gstVideoDevices();
  fVideoInputs.Clear();
  for (const GstVideoDeviceInfo& device : fDevices) fVideoInputs.Add(device.Name);
  return &fVideoInputs;
}

TStringList* TVXDirectShow::AudioInputs() {
  fAudioInputs.Clear();
  for (const std::string& name : gstAudioDevices()) fAudioInputs.Add(name);
  return &fAudioInputs;
}

TStringList* TVXDirectShow::VideoCodecs() {
  fVideoCodecs.Clear();
  // The names keep the order of gstVideoEncoders, which Connect indexes with the number given to
  // SetVideoCodec.
  for (const std::string& name : gstVideoEncoders()) fVideoCodecs.Add(name);
  return &fVideoCodecs;
}

TStringList* TVXDirectShow::AudioCodecs() {
  fAudioCodecs.Clear();
  for (const std::string& name : gstAudioEncoders()) fAudioCodecs.Add(name);
  return &fAudioCodecs;
}

const std::vector<TVXVideoFormat>& TVXDirectShow::VideoFormats() {
  fVideoFormats.clear();
  // The devices are looked up only when none are known yet, so one plugged in later appears after
  // VideoInputs has been called.
  if (fDevices.empty()) fDevices = gstVideoDevices();
  if (fCurVideoInput < 0 || fCurVideoInput >= static_cast<int32_t>(fDevices.size())) return fVideoFormats;
  for (const GstVideoFormat& format : fDevices[static_cast<size_t>(fCurVideoInput)].Formats) {
    TVXVideoFormat entry;
    entry.Format = format.SubType;
    // Each device format names a single size, so minimum, maximum and bitmap size are the same.
    entry.MinWidth = entry.MaxWidth = entry.BitmapWidth = format.Width;
    entry.MinHeight = entry.MaxHeight = entry.BitmapHeight = format.Height;
    fVideoFormats.push_back(entry);
  }
  return fVideoFormats;
}

void TVXDirectShow::InjectSourceError(const std::string& Text) {
  if (fGraph != nullptr) fGraph->injectSourceError(Text);
}

}  // namespace varnexa
