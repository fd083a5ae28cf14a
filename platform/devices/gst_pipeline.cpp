// The pipeline of the video layer: building it for a device or an address,
// its state changes, positioning, and the frames, the end and the failures
// it reports from GStreamer's threads.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/devices/gst_video.h"
#include "platform/devices/gst_video_p.h"

namespace varnexa {

// ---- the pipeline ----------------------------------------------------------------------------

struct GstVideoPipeline::Impl {
  // Back pointer set by the constructor. The static callbacks receive the Impl as their data and
  // reach OnFrame, OnAudio, OnEndOfStream, OnError and FramesWhilePaused through it.
  GstVideoPipeline* owner = nullptr;
  // Null means closed, which is what isOpen and the guards of the other methods test. This and the
  // sink, audioSink, source, sourceEnd and fileStart pointers each hold a reference of their own,
  // dropped in teardown.
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;
  GstElement* audioSink = nullptr;
  GstElement* source = nullptr;
  // Where the device's own frame type is read (its caps filter or itself).
  GstElement* sourceEnd = nullptr;
  // The pair tells how far a capture got: both set while a file is being written, outputFile alone
  // once stop has moved or removed the temporary file, both empty without a file. play relies on
  // the middle case to refuse a second run.
  std::string outputFile;
  std::string tempFile;
  // The file branch: where an end of stream enters it when the source is
  // gone, and the elements whose failure leaves the file unfinished (held
  // by the pipeline, not referenced here).
  GstElement* fileStart = nullptr;
  GstElement* fileMux = nullptr;
  GstElement* fileSink = nullptr;

  // Guards the flags, error and current, which GStreamer's threads and the caller share. The
  // element pointers and file names are not under it. The condition variable is notified when the
  // stream ends, when the pipeline fails and when the end reaches the file's sink; stop waits on
  // it.
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  // Stays set until close: play refuses to start and the sample callbacks return GST_FLOW_ERROR as
  // long as it is true.
  bool failed = false;
  // The end of stream reached the file's sink: the muxer wrote everything.
  bool fileEnded = false;
  // The muxer or the file's sink failed: the file cannot be finished.
  bool fileBroken = false;
  // Text of the first failure; later ones do not replace it, since they tend to be consequences.
  // stop also puts its own reasons here when the capture did not run or did not finish in time.
  std::string error;
  GstVideoFormat current;
  // Atomic, because state() reads it without the mutex. It records the last change that play,
  // pause or stop carried through; an error or the end of the stream does not alter it. Stopped
  // also stands for "never ran", which close and stop use to decide whether a file is worth
  // finishing.
  std::atomic<GstPipelineState> state{GstPipelineState::Stopped};
  bool playbin = false;

  // Runs on the streaming thread: hands the frame over.
  void deliver(GstSample* Sample) {
    // A sample that cannot be turned into a frame is dropped silently. The lock ends before
    // OnFrame is called, so the handler may call currentFormat, which takes the same non-recursive
    // mutex.
    GstVideoFrame frame;
    if (!detail::gstvFrameOf(Sample, frame)) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      current = frame.Format;
    }
    if (owner->OnFrame) owner->OnFrame(std::move(frame));
  }

  // The zero timeout keeps the streaming thread from blocking: the callback announces a sample
  // that is already there. Once the pipeline has failed, the error return makes the elements
  // upstream stop pushing.
  static GstFlowReturn onNewSample(GstAppSink* Sink, gpointer Data) {
    auto* impl = static_cast<Impl*>(Data);
    detail::GstvSample sample(detail::gstv().app_sink_try_pull_sample(Sink, 0));
    {
      std::lock_guard<std::mutex> lock(impl->mutex);
      if (impl->failed) return GST_FLOW_ERROR;
    }
    if (sample != nullptr) impl->deliver(sample.get());
    return GST_FLOW_OK;
  }

  // Same course as onNewSample, but for the sound and without recording a format. OnAudio is
  // tested on each call, although openUri installs this callback only if the handler was set by
  // then.
  static GstFlowReturn onNewAudioSample(GstAppSink* Sink, gpointer Data) {
    auto* impl = static_cast<Impl*>(Data);
    detail::GstvSample sample(detail::gstv().app_sink_try_pull_sample(Sink, 0));
    {
      std::lock_guard<std::mutex> lock(impl->mutex);
      if (impl->failed) return GST_FLOW_ERROR;
    }
    GstAudioFrame frame;
    if (sample != nullptr && detail::gstvAudioFrameOf(sample.get(), frame) && impl->owner->OnAudio)
      impl->owner->OnAudio(std::move(frame));
    return GST_FLOW_OK;
  }

  static GstFlowReturn onNewPreroll(GstAppSink* Sink, gpointer Data) {
    auto* impl = static_cast<Impl*>(Data);
    // Pulling a preroll takes it out of the sink. With FramesWhilePaused off it is left there for
    // prerolledFrame; with it on, the handler gets the frame and prerolledFrame does not find that
    // one any more.
    if (!impl->owner->FramesWhilePaused) return GST_FLOW_OK;
    detail::GstvSample sample(detail::gstv().app_sink_try_pull_preroll(Sink, 0));
    if (sample != nullptr) impl->deliver(sample.get());
    return GST_FLOW_OK;
  }

  // Runs on the thread that posts the message; only end and failure matter.
  static GstBusSyncReply onBusMessage(GstBus*, GstMessage* Message, gpointer Data) {
    // As a sync handler this runs inside the posting call, so OnEndOfStream and OnError run on
    // that thread, with the mutex released. A handler must not take the pipeline down to NULL from
    // a streaming thread, because that change waits for the same thread to finish.
    auto* impl = static_cast<Impl*>(Data);
    const detail::GstvEntries& g = detail::gstv();
    if (GST_MESSAGE_TYPE(Message) == GST_MESSAGE_EOS) {
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->ended = true;
      }
      impl->changed.notify_all();
      if (impl->owner->OnEndOfStream) impl->owner->OnEndOfStream();
    } else if (GST_MESSAGE_TYPE(Message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      g.message_parse_error(Message, &error, &debug);
      // The error may carry no message, hence the fallback text. Both the GError and the debug
      // string belong to the caller after parsing and are freed here.
      std::string reason = error != nullptr && error->message != nullptr ? error->message : "unknown failure";
      if (error != nullptr) g.error_free(error);
      if (debug != nullptr) g.free(debug);
      // OnError and the stored text are for the first failure, but fileBroken is examined for
      // later ones too. If the camera fails first and the muxer second, error keeps the camera's
      // reason while stop still learns that the file cannot be finished.
      bool first = false;
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        first = !impl->failed;
        impl->failed = true;
        if (first) impl->error = reason;
        const void* from = GST_MESSAGE_SRC(Message);
        if (from != nullptr && (from == impl->fileMux || from == impl->fileSink)) impl->fileBroken = true;
      }
      impl->changed.notify_all();
      if (first && impl->owner->OnError) impl->owner->OnError(reason);
    }
    return GST_BUS_PASS;
  }

  // Runs on the file branch's streaming thread: notes the end of stream
  // reaching the file's sink.
  static GstPadProbeReturn onFileEvent(GstPad*, GstPadProbeInfo* Info, gpointer Data) {
    // A probe on the sink pad of the file's sink. Returning OK lets the event pass on, so the
    // probe observes the end without consuming it.
    auto* impl = static_cast<Impl*>(Data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(Info);
    if (event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->fileEnded = true;
      }
      impl->changed.notify_all();
    }
    return GST_PAD_PROBE_OK;
  }

  // Waits for the pipeline's pending state change; false when it failed.
  bool settle() {
    // A state change may complete asynchronously, so this blocks for at most kGstvStateWait. Just
    // an outright failure gives false: a change still pending at the timeout, or a live source
    // that reports no preroll in PAUSED, counts as success.
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_NULL;
    return detail::gstv().element_get_state(pipeline, &current, &pending, detail::kGstvStateWait) != GST_STATE_CHANGE_FAILURE;
  }

  bool setState(GstState Target) {
    if (pipeline == nullptr) return false;
    if (detail::gstv().element_set_state(pipeline, Target) == GST_STATE_CHANGE_FAILURE) return false;
    return settle();
  }

  // Does nothing when the name is empty. stop clears the name after a successful rename, so the
  // finished file is not touched here.
  void removeTemp() {
    if (!tempFile.empty()) std::remove(tempFile.c_str());
    tempFile.clear();
  }

  // Order matters: going to NULL first ends the streaming threads, so no callback is using the
  // Impl while the handler is removed and the references are dropped. Calling it with nothing open
  // returns at once, which lets close run at any time.
  void teardown() {
    const detail::GstvEntries& g = detail::gstv();
    if (pipeline == nullptr) return;
    g.element_set_state(pipeline, GST_STATE_NULL);
    if (GstBus* bus = g.element_get_bus(pipeline)) {
      g.bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      g.object_unref(bus);
    }
    // source and sourceEnd may be the same element, but each took its own reference, so both are
    // released. fileMux and fileSink took none and are just cleared below, before anyone could
    // follow a pointer into the freed pipeline.
    for (GstElement* element : {sink, audioSink, source, sourceEnd, fileStart})
      if (element != nullptr) g.object_unref(element);
    g.object_unref(pipeline);
    pipeline = sink = audioSink = source = sourceEnd = fileStart = nullptr;
    fileMux = fileSink = nullptr;
    playbin = false;
    state = GstPipelineState::Stopped;
  }
};

GstVideoPipeline::GstVideoPipeline() : fImpl(std::make_shared<Impl>()) { fImpl->owner = this; }

// Closing finishes a capture that ran, so destruction can block while stop waits for the file: up
// to 10 seconds, and up to 5 more when a failure has to be worked around.
GstVideoPipeline::~GstVideoPipeline() { close(); }

namespace {

// Writes the reason only into an empty Failure, so the first missing element is the one reported.
// The element comes back with a floating reference: adding it to a bin hands it over, otherwise
// the caller must drop it.
GstElement* gstvMake(const char* Factory, std::string& Failure) {
  GstElement* element = detail::gstv().element_factory_make(Factory, nullptr);
  if (element == nullptr && Failure.empty()) Failure = std::string("GStreamer has no element \"") + Factory + "\"";
  return element;
}

// Builds one pipeline: elements go into the bin as they are made, so that
// tearing the bin down frees them whatever failed.
class GstvBuilder {
public:
  // Failure is sticky. After a null element or a refused link, fOk stays false and later links do
  // nothing, so callers can write out a whole chain without checks and test ok() once at the end.
  // The Failure string is held by reference and must outlive the builder.
  GstvBuilder(GstElement* Bin, std::string& Failure) : fBin(Bin), fFailure(Failure) {}

  GstElement* add(GstElement* Element) {
    if (Element == nullptr) {
      fOk = false;
      return nullptr;
    }
    // The bin takes over the element's floating reference here; whoever wants to keep the pointer
    // beyond the bin's life takes a reference of its own.
    detail::gstv().bin_add(GST_BIN_CAST(fBin), Element);
    return Element;
  }
  GstElement* make(const char* Factory) { return add(gstvMake(Factory, fFailure)); }
  void link(GstElement* From, GstElement* To) {
    if (!fOk || From == nullptr || To == nullptr) {
      fOk = false;
      return;
    }
    if (!detail::gstv().element_link(From, To)) {
      if (fFailure.empty()) fFailure = "The video pipeline's elements do not fit together";
      fOk = false;
    }
  }
  bool ok() const { return fOk; }
  void fail() { fOk = false; }

private:
  GstElement* fBin;
  std::string& fFailure;
  bool fOk = true;
};

// A null filter returns false without a text, since gstvMake has already left the reason for it.
// The property takes its own reference to the caps, so the local holder can release its own on
// return.
bool gstvSetCaps(GstElement* Filter, const GstVideoFormat& Format, std::string& Failure) {
  if (Filter == nullptr) return false;
  const std::string text = detail::gstvCapsText(Format);
  detail::GstvCaps caps(text.empty() ? nullptr : detail::gstv().caps_from_string(text.c_str()));
  if (caps == nullptr) {
    Failure = "Unsupported video format \"" + Format.SubType + "\"";
    return false;
  }
  detail::gstv().object_set(Filter, "caps", caps.get(), nullptr);
  return true;
}

// The processing chain as pipeline text (our own numbers and names only);
// "" with Failure set for settings that are not valid.
std::string gstvProcessingText(const GstVideoProcessing& P, const std::string& SubType, std::string& Failure) {
  // Width and Height go together: both 0, or both positive. 640 by 0 is refused, as are negative
  // crops and a rotation such as 45.
  if (P.CropLeft < 0 || P.CropTop < 0 || P.CropRight < 0 || P.CropBottom < 0 || P.Width < 0 || P.Height < 0 ||
      (P.Width == 0) != (P.Height == 0) || (P.Rotation != 0 && P.Rotation != 90 && P.Rotation != 180 && P.Rotation != 270)) {
    Failure = "The video processing settings are not valid";
    return {};
  }
  // The order of the steps decides what the numbers mean: crop in the source's orientation, then
  // rotate, then mirror, then scale. A 640x480 frame with CropLeft 40 becomes 600x480, Rotation 90
  // makes it 480x600, and Width 240 with Height 300 then scales that to half. Swapping steps would
  // apply the crop to other edges.
  std::string text;
  if (P.CropLeft != 0 || P.CropTop != 0 || P.CropRight != 0 || P.CropBottom != 0)
    text += "videocrop left=" + std::to_string(P.CropLeft) + " top=" + std::to_string(P.CropTop) +
            " right=" + std::to_string(P.CropRight) + " bottom=" + std::to_string(P.CropBottom) + " ! ";
  // videoflip's directions: 90r clockwise, 180, 90l counter-clockwise,
  // horiz and vert the mirrors.
  if (P.Rotation != 0)
    text += std::string("videoflip video-direction=") +
            (P.Rotation == 90 ? "90r" : P.Rotation == 180 ? "180" : "90l") + " ! ";
  if (P.MirrorHorizontal) text += "videoflip video-direction=horiz ! ";
  if (P.MirrorVertical) text += "videoflip video-direction=vert ! ";
  // The closing caps name SubType again, so that videoconvert has to return to the type the caller
  // asked for after the steps before it. The converter and scaler are part of the text even
  // without any crop or turn, so a valid result is not empty and "" can stand for failure.
  GstVideoFormat out;
  out.SubType = SubType;
  out.Width = P.Width;
  out.Height = P.Height;
  const std::string caps = detail::gstvCapsText(out);
  if (caps.empty()) {
    Failure = "Unsupported video format \"" + SubType + "\"";
    return {};
  }
  return text + "videoconvert ! videoscale ! capsfilter caps=\"" + caps + "\"";
}

// The processing chain as one element (a bin), added to the builder's bin.
GstElement* gstvAddProcessing(GstvBuilder& B, GstElement* From, const GstVideoProcessing& P,
                              const std::string& SubType, std::string& Failure) {
  // An empty text means refused settings, with the reason already in Failure; the builder is
  // marked failed so that the caller's final check sees it.
  const std::string text = gstvProcessingText(P, SubType, Failure);
  if (text.empty()) {
    B.fail();
    return nullptr;
  }
  // TRUE gives the bin ghost pads for its unlinked ends, which lets the chain be linked like a
  // single element. The parser can return a partly built bin together with an error, so the error
  // decides and not the pointer.
  GError* error = nullptr;
  GstElement* bin = detail::gstv().parse_bin_from_description(text.c_str(), TRUE, &error);
  if (error != nullptr) {
    Failure = std::string("The video processing cannot be built: ") + (error->message != nullptr ? error->message : "");
    detail::gstv().error_free(error);
    // What GStreamer built up to the fault is no chain to use.
    detail::gstvDropFloating(bin);
    bin = nullptr;
  }
  // After a parse error bin is null here: add turns that into a failed builder, and link then does
  // nothing.
  B.add(bin);
  B.link(From, bin);
  return bin;
}

// Appends the encoder Name (of gstVideoEncoders; empty: MJPEG) at Quality
// (0 to 100, -1 its default) after From, which delivers raw frames.
GstElement* gstvAddVideoEncoder(GstvBuilder& B, GstElement* From, const std::string& Name, int32_t Quality,
                                std::string& Failure) {
  const detail::GstvEntries& g = detail::gstv();
  const std::string name = Name.empty() ? std::string("MJPEG") : Name;
  const char* factory = nullptr;
  // Names are matched exactly, case included, and factory stays null when no entry fits.
  for (const detail::GstvEncoder& encoder : detail::gstvVideoEncoderTable())
    if (name == encoder.name) factory = encoder.factory;
  if (factory == nullptr) {
    Failure = "Unknown video encoder \"" + name + "\"";
    B.fail();
    return nullptr;
  }
  // Encoders accept particular raw formats, so a converter stands in front to bring the frames
  // into one that the encoder takes.
  GstElement* convert = B.make("videoconvert");
  GstElement* encoder = B.make(factory);
  B.link(From, convert);
  B.link(convert, encoder);
  if (encoder == nullptr || Quality < 0) return encoder;
  // Values above 100 are cut. Without that, a quality of 150 would give VP8 a negative quantizer,
  // (100 - 150) * 63 / 100 = -31.
  const int32_t q = std::min(Quality, 100);
  if (name == "MJPEG") {
    g.object_set(encoder, "quality", gint(q), nullptr);
  } else if (name == "VP8") {
    // A fixed quantizer: 0 is the best, 63 the coarsest.
    const gint quantizer = gint((100 - q) * 63 / 100);
    // Equal minimum and maximum pin the quantizer. Quality 100 gives 0, 50 gives 50 * 63 / 100 =
    // 31 in integer arithmetic, and 0 gives 63.
    g.object_set(encoder, "min-quantizer", quantizer, "max-quantizer", quantizer, nullptr);
  }
  // PNG is lossless: the quality has nothing to choose.
  return encoder;
}

// Gives the sound output that the automatic sink chose (its child, made
// when it went to READY) the drift tolerance, when that output has one.
void gstvSetDriftTolerance(GstElement* Output, int32_t Milliseconds) {
  const detail::GstvEntries& g = detail::gstv();
  // Zero or less leaves the output's own tolerance in place.
  if (Milliseconds <= 0) return;
  auto* proxy = reinterpret_cast<GstChildProxy*>(Output);
  for (guint i = 0, n = g.child_proxy_get_children_count(proxy); i < n; ++i) {
    GObject* child = g.child_proxy_get_child_by_index(proxy, i);
    if (child == nullptr) continue;
    // The class is asked first because setting a property the object lacks makes GObject warn. The
    // property counts microseconds, so 40 ms becomes 40000; the gint64 cast is needed since the
    // variadic call reads a value of exactly that width.
    if (g.object_class_find_property(G_OBJECT_GET_CLASS(child), "drift-tolerance") != nullptr)
      g.object_set(child, "drift-tolerance", gint64(Milliseconds) * 1000, nullptr);
    g.object_unref(child);
  }
}

// The audio output; a fake one that drops the samples on a machine without
// a working output.
GstElement* gstvAudioOutput(std::string& Failure, int32_t DriftTolerance) {
  const detail::GstvEntries& g = detail::gstv();
  if (GstElement* output = g.element_factory_make("autoaudiosink", nullptr)) {
    // Going to READY makes the automatic sink choose and open a real output, so a failure here
    // shows that none is usable. It goes back to NULL in both cases: an element must be in NULL
    // before its last reference is dropped.
    const bool works = g.element_set_state(output, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (works) gstvSetDriftTolerance(output, DriftTolerance);
    g.element_set_state(output, GST_STATE_NULL);
    if (works) return output;
    detail::gstvDropFloating(output);
  }
  GstElement* fake = gstvMake("fakesink", Failure);
  // With sync on, the fake sink discards samples at their due time instead of at once, so playback
  // without an output keeps its pace.
  if (fake != nullptr) g.object_set(fake, "sync", TRUE, nullptr);
  return fake;
}

// None fixes the pipeline to no clock at all, and System fixes it to the system clock in place of
// one offered by an element. Any other choice leaves GStreamer's automatic selection alone. The
// pipeline keeps its own reference, so the obtained one is released.
void gstvApplyClock(GstElement* Pipeline, GstClockChoice Choice) {
  const detail::GstvEntries& g = detail::gstv();
  if (Choice == GstClockChoice::None) {
    g.pipeline_use_clock(reinterpret_cast<GstPipeline*>(Pipeline), nullptr);
  } else if (Choice == GstClockChoice::System) {
    GstClock* clock = g.system_clock_obtain();
    g.pipeline_use_clock(reinterpret_cast<GstPipeline*>(Pipeline), clock);
    if (clock != nullptr) g.object_unref(clock);
  }
}

}  // namespace

// Final step of both open methods; fImpl->pipeline must already be set, as the clock and the bus
// handler are applied to it. Frames wait for their time only if Synchronised is set and there is a
// clock to wait on.
void GstVideoPipeline::prepareSink(void* AppSink, bool Live) {
  const detail::GstvEntries& g = detail::gstv();
  auto* sink = static_cast<GstElement*>(AppSink);
  g.object_set(sink, "sync", Synchronised && ClockChoice != GstClockChoice::None ? TRUE : FALSE, nullptr);
  gstvApplyClock(fImpl->pipeline, ClockChoice);
  // A live source cannot be held back. At most two frames queue and the oldest is discarded, so a
  // slow handler loses frames instead of falling ever further behind.
  if (Live) g.object_set(sink, "max-buffers", 2u, "drop", TRUE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Impl::onNewSample;
  callbacks.new_preroll = &Impl::onNewPreroll;
  // GStreamer copies the callback table, so a local is enough, but the data is a bare Impl pointer
  // without a reference. That works because teardown brings the pipeline to NULL before the Impl
  // goes.
  g.app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(sink), &callbacks, fImpl.get(), nullptr);
  fImpl->sink = static_cast<GstElement*>(g.object_ref(sink));
  if (GstBus* bus = g.element_get_bus(fImpl->pipeline)) {
    g.bus_set_sync_handler(bus, &Impl::onBusMessage, fImpl.get(), nullptr);
    g.object_unref(bus);
  }
}

bool GstVideoPipeline::openDevice(int32_t DeviceIndex, const GstVideoFormat& Format, const std::string& OutputFile) {
  // Closing comes before the clearing: finishing an earlier capture may write to fFailure, and
  // that text must not pass for this opening's result. The new pipeline is built but not started;
  // play does that.
  close();
  fFailure.clear();
  if (!gstVideoAvailable()) {
    fFailure = gstVideoFailure();
    return false;
  }
  const detail::GstvEntries& g = detail::gstv();
  Impl& impl = *fImpl;
  // The requests that can be refused by their settings alone are checked before a pipeline exists,
  // so these early returns have nothing to tear down.
  GstVideoFormat wanted = Format;
  if (wanted.SubType.empty()) wanted.SubType = "RGB24";
  if (detail::gstvCapsText(wanted).empty()) {
    fFailure = "Unsupported video format \"" + wanted.SubType + "\"";
    return false;
  }
  const bool askDevice = !DeviceFormat.SubType.empty();
  if (askDevice && detail::gstvCapsText(DeviceFormat).empty()) {
    fFailure = "Unsupported video format \"" + DeviceFormat.SubType + "\"";
    return false;
  }
  const bool process = Processing.active();
  // Cropping, turning and scaling work on raw frames; JPEG data would have to be decoded first,
  // which contradicts the requested type.
  if (process && wanted.SubType == "MJPG") {
    fFailure = "Compressed frames cannot be processed";
    return false;
  }
  // The device's element: the monitor's own, or the test source.
  std::vector<GstDevice*> devices = detail::gstvMonitorDevices("Video/Source");
  // Real devices occupy 0 to monitorCount - 1, and the test source, when switched on, the index
  // right after them. With two cameras, 0 and 1 are the cameras, 2 is the test source, and 3 or -1
  // fails.
  const int32_t monitorCount = static_cast<int32_t>(devices.size());
  GstElement* source = nullptr;
  bool nativeFormat = false;
  if (DeviceIndex >= 0 && DeviceIndex < monitorCount) {
    source = g.device_create_element(devices[DeviceIndex], nullptr);
    detail::GstvCaps caps(g.device_get_caps(devices[DeviceIndex]));
    // True when one of the structures the device offers equals the wanted format; the converter
    // and scaler are then left out below.
    for (guint i = 0; caps != nullptr && i < g.caps_get_size(caps.get()); ++i)
      nativeFormat = nativeFormat || detail::gstvFormatOf(g.caps_get_structure(caps.get(), i)) == wanted;
  } else if (const char* test = detail::gstvTestSwitch(); test != nullptr && DeviceIndex == monitorCount) {
    source = g.element_factory_make("videotestsrc", nullptr);
    if (source != nullptr) {
      g.object_set(source, "is-live", TRUE, nullptr);
      if (std::strcmp(test, "solid") == 0) {
        g.util_set_object_arg(reinterpret_cast<GObject*>(source), "pattern", "solid-color");
        const char* color = std::getenv("VARNEXA_TEST_VIDEO_COLOR");
        // Base 0 lets strtoul accept decimal as well as 0x notation. The value is ARGB, so
        // 0xFFFF0000 is opaque red; without the variable the picture is opaque white.
        const unsigned long argb = color != nullptr ? std::strtoul(color, nullptr, 0) : 0xFFFFFFFFul;
        g.object_set(source, "foreground-color", static_cast<guint>(argb), nullptr);
      }
    }
  }
  // The list holds a reference per device. The created element stands on its own, so they can be
  // released here, ahead of the error return.
  for (GstDevice* device : devices) g.object_unref(device);
  if (source == nullptr) {
    fFailure = "No video device at index " + std::to_string(DeviceIndex);
    return false;
  }

  impl.pipeline = g.pipeline_new(nullptr);
  GstvBuilder b(impl.pipeline, fFailure);
  b.add(source);
  // The pipeline owns the element through add; this extra reference belongs to the Impl and is
  // dropped in teardown.
  impl.source = static_cast<GstElement*>(g.object_ref(source));
  GstElement* last = source;
  if (!askDevice) impl.sourceEnd = static_cast<GstElement*>(g.object_ref(source));
  if (askDevice) {
    // The device is asked for its own frame type; the frames are converted
    // from there.
    GstElement* deviceFilter = b.make("capsfilter");
    if (!gstvSetCaps(deviceFilter, DeviceFormat, fFailure)) b.fail();
    b.link(source, deviceFilter);
    last = deviceFilter;
    if (deviceFilter != nullptr) impl.sourceEnd = static_cast<GstElement*>(g.object_ref(deviceFilter));
    // Replaces what the device's caps suggested: the filter now fixes the type, so conversion can
    // be skipped only when that type equals the wanted one. With MJPG asked of the device and
    // RGB24 wanted, the chain is source, filter, jpegdec, videoconvert, videoscale, filter.
    nativeFormat = DeviceFormat == wanted;
    if (DeviceFormat.SubType == "MJPG" && wanted.SubType != "MJPG") {
      GstElement* decoder = b.make("jpegdec");
      b.link(last, decoder);
      last = decoder;
    }
  }
  GstElement* filter = b.make("capsfilter");
  if (!gstvSetCaps(filter, wanted, fFailure)) b.fail();
  // videoconvert and videoscale handle raw frames only, so MJPG is linked straight through: the
  // device has to deliver JPEG itself, or the caps do not agree.
  if (nativeFormat || wanted.SubType == "MJPG") {
    b.link(last, filter);
  } else {
    GstElement* convert = b.make("videoconvert");
    GstElement* scale = b.make("videoscale");
    b.link(last, convert);
    b.link(convert, scale);
    b.link(scale, filter);
  }
  last = filter;
  // The check of ok() keeps an earlier reason intact, because the processing functions overwrite
  // fFailure when they refuse.
  if (process && b.ok()) last = gstvAddProcessing(b, filter, Processing, wanted.SubType, fFailure);
  // The queue starts a thread of its own behind it, so the frame handler runs apart from the
  // device's streaming thread.
  GstElement* appQueue = b.make("queue");
  GstElement* appsink = b.make("appsink");
  if (!OutputFile.empty() && b.ok()) {
    // The file is written to a temporary file beside it and moved in place
    // when the capture ends normally.
    std::string pattern = OutputFile + ".partXXXXXX";
    // mkstemp replaces the six X in place, so it needs a writable, zero-terminated copy. Lying
    // beside the target keeps the later rename within one directory: "a.avi" is written as
    // "a.avi.part" plus six characters.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      fFailure = "Cannot create \"" + OutputFile + "\"";
      b.fail();
    } else {
      ::close(fd);
      // Recorded as soon as the file exists, so that whatever fails from here on, close removes
      // it. The descriptor is not needed any longer, as filesink opens the path itself.
      impl.tempFile = name.data();
      impl.outputFile = OutputFile;
      GstElement* tee = b.make("tee");
      GstElement* fileQueue = b.make("queue");
      GstElement* mux = b.make("avimux");
      GstElement* fileSink = b.make("filesink");
      if (fileSink != nullptr) {
        g.object_set(fileSink, "location", impl.tempFile.c_str(), nullptr);
        if (GstPad* pad = g.element_get_static_pad(fileSink, "sink")) {
          g.pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &Impl::onFileEvent, fImpl.get(), nullptr);
          g.object_unref(pad);
        }
      }
      // Head of the file branch, where stop can push an end of stream when the source no longer
      // produces one.
      if (fileQueue != nullptr) impl.fileStart = static_cast<GstElement*>(g.object_ref(fileQueue));
      impl.fileMux = mux;
      impl.fileSink = fileSink;
      // The tee stands behind the processing, so the file and the application get the same
      // cropped, turned and scaled frames.
      b.link(last, tee);
      b.link(tee, fileQueue);
      // The camera's JPEG is stored untouched only when no other encoder and no quality is
      // requested. An EncoderQuality of 80 with MJPG frames means decoding and encoding again,
      // since a quality cannot be applied to finished JPEG data.
      const bool keepJpeg = wanted.SubType == "MJPG" && (VideoEncoder.empty() || VideoEncoder == "MJPEG") &&
                            EncoderQuality < 0;
      if (keepJpeg) {
        b.link(fileQueue, mux);
      } else {
        GstElement* from = fileQueue;
        if (wanted.SubType == "MJPG") {
          from = b.make("jpegdec");
          b.link(fileQueue, from);
        }
        GstElement* encoder = b.ok() ? gstvAddVideoEncoder(b, from, VideoEncoder, EncoderQuality, fFailure) : nullptr;
        b.link(encoder, mux);
      }
      // The sound is linked to the muxer before the pipeline starts, because the AVI header must
      // list its streams before data is written.
      if (AudioDeviceIndex >= 0 && b.ok()) addAudioCapture(&b, mux);
      b.link(mux, fileSink);
      b.link(tee, appQueue);
    }
  } else {
    b.link(last, appQueue);
  }
  b.link(appQueue, appsink);
  // Single check for the whole chain above. The pipeline has not run, so close discards the
  // temporary file without going through stop and leaves fFailure as it is.
  if (!b.ok()) {
    if (fFailure.empty()) fFailure = "The video pipeline cannot be built";
    close();
    return false;
  }
  prepareSink(appsink, true);
  return true;
}

// Builder is a GstvBuilder and Mux a GstElement, both passed as void pointers; the builder's type
// is local to an unnamed namespace here. The caller has made sure that AudioDeviceIndex is not
// negative. Failures are reported through the builder and fFailure.
void GstVideoPipeline::addAudioCapture(void* Builder, void* Mux) {
  auto& b = *static_cast<GstvBuilder*>(Builder);
  const detail::GstvEntries& g = detail::gstv();
  std::vector<GstDevice*> devices = detail::gstvMonitorDevices("Audio/Source");
  const int32_t monitorCount = static_cast<int32_t>(devices.size());
  GstElement* source = nullptr;
  // Same numbering as for video: the monitor's devices first, then the test source at the next
  // index when it is switched on.
  if (AudioDeviceIndex < monitorCount) {
    source = g.device_create_element(devices[AudioDeviceIndex], nullptr);
  } else if (detail::gstvTestSwitch() != nullptr && AudioDeviceIndex == monitorCount) {
    source = g.element_factory_make("audiotestsrc", nullptr);
    if (source != nullptr) g.object_set(source, "is-live", TRUE, nullptr);
  }
  for (GstDevice* device : devices) g.object_unref(device);
  if (source == nullptr) {
    fFailure = "No audio device at index " + std::to_string(AudioDeviceIndex);
    b.fail();
    return;
  }
  b.add(source);
  const std::string name = AudioEncoder.empty() ? std::string("PCM") : AudioEncoder;
  const detail::GstvEncoder* chosen = nullptr;
  for (const detail::GstvEncoder& encoder : detail::gstvAudioEncoderTable())
    if (name == encoder.name) chosen = &encoder;
  // The source is already in the bin at this point, so returning is enough; it goes when
  // openDevice closes the pipeline.
  if (chosen == nullptr) {
    fFailure = "Unknown audio encoder \"" + name + "\"";
    b.fail();
    return;
  }
  GstElement* convert = b.make("audioconvert");
  GstElement* resample = b.make("audioresample");
  b.link(source, convert);
  b.link(convert, resample);
  GstElement* last = resample;
  // A table entry without a factory means samples are stored without an encoder.
  if (chosen->factory != nullptr) {
    GstElement* encoder = b.make(chosen->factory);
    b.link(last, encoder);
    last = encoder;
  } else {
    // Uncompressed: 16-bit samples, as the file's readers expect them.
    GstElement* filter = b.make("capsfilter");
    if (filter != nullptr) {
      detail::GstvCaps caps(g.caps_from_string("audio/x-raw,format=S16LE,layout=interleaved"));
      g.object_set(filter, "caps", caps.get(), nullptr);
    }
    b.link(last, filter);
    last = filter;
  }
  // Picture and sound reach the muxer on separate threads. The muxer waits for data from both to
  // interleave them, so a shared or missing queue could let one side hold up the other.
  GstElement* queue = b.make("queue");
  b.link(last, queue);
  b.link(queue, static_cast<GstElement*>(Mux));
}

// playbin finds the source and decoders for the address; this method supplies the two ends, a
// video bin closing in an appsink and one of three audio outputs. As with openDevice, nothing
// plays until play or pause.
bool GstVideoPipeline::openUri(const std::string& Uri, const GstVideoFormat& Format) {
  close();
  fFailure.clear();
  if (!gstVideoAvailable()) {
    fFailure = gstVideoFailure();
    return false;
  }
  const detail::GstvEntries& g = detail::gstv();
  Impl& impl = *fImpl;
  GstVideoFormat wanted;
  // Only the type is taken from Format; its size is ignored here. A different size comes from
  // Processing.
  wanted.SubType = Format.SubType.empty() ? "RGB24" : Format.SubType;
  if (wanted.SubType == "MJPG" || detail::gstvCapsText(wanted).empty()) {
    fFailure = "Unsupported video format \"" + wanted.SubType + "\"";
    return false;
  }
  std::string audioCaps;
  // OnAudio must be assigned before opening: it decides here whether the sound goes to an appsink
  // or to an output, and setting it later does not reroute it.
  if (OnAudio) {
    audioCaps = detail::gstvAudioCapsText(AudioFormat);
    if (audioCaps.empty()) {
      fFailure = "Unsupported audio format \"" + AudioFormat.SubType + "\"";
      return false;
    }
  }
  GstElement* playbin = gstvMake("playbin", fFailure);
  if (playbin == nullptr) return false;
  impl.pipeline = static_cast<GstElement*>(g.object_ref(playbin));
  impl.playbin = true;
  g.object_unref(playbin);
  // The text is ours alone; the address goes in as a property.
  std::string description = "videoconvert ! videoscale ! capsfilter name=vxcaps";
  if (Processing.active()) {
    const std::string processing = gstvProcessingText(Processing, wanted.SubType, fFailure);
    if (processing.empty()) {
      close();
      return false;
    }
    description += " ! " + processing;
  }
  // The names given in the text are how the filter and the appsink are found again with
  // bin_get_by_name once the bin is built.
  description += " ! appsink name=vxsink";
  GError* error = nullptr;
  GstElement* video = g.parse_bin_from_description(description.c_str(), TRUE, &error);
  if (error != nullptr) {
    fFailure = std::string("The video pipeline cannot be built: ") + (error->message != nullptr ? error->message : "");
    g.error_free(error);
    // Reset because the audio bin below passes the same variable, and GLib expects an error
    // pointer to be null on entry.
    error = nullptr;
    // A bin built up to the fault is no bin to play into.
    detail::gstvDropFloating(video);
    video = nullptr;
  }
  GstElement* audio = nullptr;
  if (OnAudio) {
    audio = g.parse_bin_from_description(
        "audioconvert ! audioresample ! capsfilter name=vxacaps ! appsink name=vxasink", TRUE, &error);
    if (error != nullptr) {
      fFailure = std::string("The audio pipeline cannot be built: ") + (error->message != nullptr ? error->message : "");
      g.error_free(error);
      detail::gstvDropFloating(audio);
      audio = nullptr;
    }
  } else if (RenderAudio) {
    audio = gstvAudioOutput(fFailure, AudioDriftTolerance);
  } else {
    audio = gstvMake("fakesink", fFailure);
  }
  if (video == nullptr || audio == nullptr) {
    // Neither went into the pipeline: both still hold their floating
    // reference.
    detail::gstvDropFloating(video);
    detail::gstvDropFloating(audio);
    close();
    return false;
  }
  // From here playbin owns both bins, so later failures need no separate drop, just close.
  g.object_set(impl.pipeline, "uri", Uri.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
  GstElement* filter = g.bin_get_by_name(GST_BIN_CAST(video), "vxcaps");
  GstElement* appsink = g.bin_get_by_name(GST_BIN_CAST(video), "vxsink");
  // Looked up by name, both elements come with a reference that must be released on every path;
  // the filter's goes right below, the appsink's after prepareSink or in the failure branch.
  bool ok = filter != nullptr && appsink != nullptr && gstvSetCaps(filter, wanted, fFailure);
  if (filter != nullptr) g.object_unref(filter);
  if (ok && OnAudio) {
    GstElement* audioFilter = g.bin_get_by_name(GST_BIN_CAST(audio), "vxacaps");
    GstElement* audioSink = g.bin_get_by_name(GST_BIN_CAST(audio), "vxasink");
    ok = audioFilter != nullptr && audioSink != nullptr;
    if (ok) {
      detail::GstvCaps caps(g.caps_from_string(audioCaps.c_str()));
      g.object_set(audioFilter, "caps", caps.get(), nullptr);
      g.object_set(audioSink, "sync", Synchronised && ClockChoice != GstClockChoice::None ? TRUE : FALSE, nullptr);
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = &Impl::onNewAudioSample;
      g.app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(audioSink), &callbacks, fImpl.get(), nullptr);
      impl.audioSink = static_cast<GstElement*>(g.object_ref(audioSink));
    }
    if (audioFilter != nullptr) g.object_unref(audioFilter);
    if (audioSink != nullptr) g.object_unref(audioSink);
  }
  if (!ok) {
    if (fFailure.empty()) fFailure = "The video pipeline cannot be built";
    if (appsink != nullptr) g.object_unref(appsink);
    close();
    return false;
  }
  // Not live: frames are not dropped, and a slow handler slows the stream down instead.
  prepareSink(appsink, false);
  g.object_unref(appsink);
  return true;
}

void GstVideoPipeline::close() {
  Impl& impl = *fImpl;
  // A capture that ran is finished; one that never ran has nothing to keep,
  // and the reason an opening failed stays the failure.
  if (impl.pipeline != nullptr && !impl.tempFile.empty() && impl.state != GstPipelineState::Stopped) (void)stop();
  // The pipeline comes down before the file is removed, so nothing is writing to it any more. Both
  // steps do nothing when there is nothing to release, so closing twice is harmless.
  impl.teardown();
  impl.removeTemp();
  impl.outputFile.clear();
  std::lock_guard<std::mutex> lock(impl.mutex);
  // This is where a failure is forgotten. Until then play keeps returning the old reason, so a
  // failed pipeline has to be closed or opened anew.
  impl.ended = impl.failed = impl.fileEnded = impl.fileBroken = false;
  impl.error.clear();
  impl.current = {};
}

bool GstVideoPipeline::isOpen() const noexcept { return fImpl->pipeline != nullptr; }

bool GstVideoPipeline::play() {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr) return false;
  // A written file was finished (or removed) by stop: running again would
  // write beside it without ever moving the result in place.
  if (!impl.outputFile.empty() && impl.tempFile.empty()) {
    fFailure = "The capture to \"" + impl.outputFile + "\" has ended; the pipeline must be opened again";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.failed) {
      fFailure = impl.error;
      return false;
    }
    impl.ended = false;
  }
  if (!impl.setState(GST_STATE_PLAYING)) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    // Errors posted during the change reach onBusMessage before the wait ends, so the specific
    // text is usually there; the general one covers a change refused without a message.
    fFailure = impl.error.empty() ? "The video pipeline does not start" : impl.error;
    return false;
  }
  impl.state = GstPipelineState::Running;
  return true;
}

// Without Wait the call returns once the change is requested, and state() already says Paused
// while GStreamer may still be getting there. With Wait it blocks in settle, and a failure on the
// way is reported here.
bool GstVideoPipeline::pause(bool Wait) {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr) return false;
  const bool changed = Wait ? impl.setState(GST_STATE_PAUSED)
                            : detail::gstv().element_set_state(impl.pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
  if (!changed) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    fFailure = impl.error.empty() ? "The video pipeline does not pause" : impl.error;
    return false;
  }
  impl.state = GstPipelineState::Paused;
  return true;
}

// Ends the run but keeps the pipeline, so without a file play can start it again. For a capture it
// sends the end through, waits, brings the pipeline to NULL and then moves the file. False means
// that the run failed or the file could not be kept, with the reason in fFailure.
bool GstVideoPipeline::stop() {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr) return false;
  const detail::GstvEntries& g = detail::gstv();
  bool ok = true;
  if (!impl.tempFile.empty()) {
    // The file's index is written at the end of the stream: end it and wait
    // for the end to reach the file's sink (or a failure).
    const bool ran = impl.state != GstPipelineState::Stopped;
    bool failed = false;
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      failed = impl.failed;
      if (!ran && impl.error.empty()) impl.error = "The capture did not run";
    }
    // A paused live source makes nothing, so it would never pass the end
    // on: it runs again for the end to travel.
    if (ran && impl.state == GstPipelineState::Paused) (void)impl.setState(GST_STATE_PLAYING);
    // The local copy of failed is refreshed after the wait, so a failure that strikes while the
    // end is travelling also leads into the rescue below. Running out of the 10 seconds is not a
    // failure in that sense: it leaves just the text, and finished stays false.
    if (ran && !failed) {
      g.element_send_event(impl.pipeline, g.event_new_eos());
      std::unique_lock<std::mutex> lock(impl.mutex);
      impl.changed.wait_for(lock, std::chrono::seconds(10), [&] { return impl.fileEnded || impl.failed; });
      failed = impl.failed;
      if (!failed && !impl.fileEnded) impl.error = "The video file was not finished in time";
    }
    if (ran && failed) {
      // The source failed (a camera unplugged): what reached the file is
      // kept. The end goes to the sources still alive (the sound) and
      // straight into the file branch, past the source that is gone.
      bool pending = false;
      {
        // Rescue is pointless if the end has already arrived or if the muxer or the file's sink is
        // what broke.
        std::lock_guard<std::mutex> lock(impl.mutex);
        pending = !impl.fileEnded && !impl.fileBroken;
      }
      if (pending && impl.fileStart != nullptr) {
        g.element_send_event(impl.pipeline, g.event_new_eos());
        // Sending the event to the queue's sink pad acts as if the source had ended: it passes
        // through the encoder and muxer, which writes the index. The wait ends early on
        // fileBroken; failed is of no use as a condition because it is already true.
        if (GstPad* pad = g.element_get_static_pad(impl.fileStart, "sink")) {
          g.pad_send_event(pad, g.event_new_eos());
          g.object_unref(pad);
        }
        std::unique_lock<std::mutex> lock(impl.mutex);
        impl.changed.wait_for(lock, std::chrono::seconds(5), [&] { return impl.fileEnded || impl.fileBroken; });
      }
    }
    bool finished = false;
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      // failed is left out on purpose: a file that was closed properly after the camera vanished
      // is kept.
      finished = ran && impl.fileEnded && !impl.fileBroken;
    }
    // NULL comes before the rename so that the file's sink has closed the file and the target name
    // receives complete contents.
    g.element_set_state(impl.pipeline, GST_STATE_NULL);
    // rename replaces an existing target in one step, so the old recording stays until the new one
    // is complete. An unfinished file is not moved, and removeTemp deletes it below.
    const bool moved = finished && std::rename(impl.tempFile.c_str(), impl.outputFile.c_str()) == 0;
    if (moved) impl.tempFile.clear();
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      // A moved file after a failure still returns false with the failure's text. Without a move,
      // the reason is the rename, the failure plus a note about the file, or the text set above
      // for a capture that did not run or finish.
      if (moved && failed) {
        // Kept, but the capture still ended by its failure.
        fFailure = impl.error;
        ok = false;
      } else if (!moved) {
        ok = false;
        if (finished) {
          fFailure = "Cannot write \"" + impl.outputFile + "\"";
        } else if (ran && failed) {
          fFailure = impl.error + "; the video file \"" + impl.outputFile + "\" could not be finished";
        } else {
          fFailure = impl.error;
        }
      }
    }
    impl.removeTemp();
  } else {
    g.element_set_state(impl.pipeline, GST_STATE_NULL);
    std::lock_guard<std::mutex> lock(impl.mutex);
    // Without a file there is nothing to finish, but a failure during the run is still reported
    // here.
    if (impl.failed) {
      fFailure = impl.error;
      ok = false;
    }
  }
  impl.state = GstPipelineState::Stopped;
  return ok;
}

GstPipelineState GstVideoPipeline::state() const noexcept { return fImpl->state; }

// GStreamer counts nanoseconds, the callers units of 100 ns: one second is 1,000,000,000 / 100 =
// 10,000,000. An unknown length, such as a live source's, gives 0.
int64_t GstVideoPipeline::duration() {
  gint64 value = 0;
  if (fImpl->pipeline == nullptr || !detail::gstv().element_query_duration(fImpl->pipeline, GST_FORMAT_TIME, &value) ||
      value < 0)
    return 0;
  return value / 100;
}

// Same unit as duration; 0 also stands for a position that cannot be asked at the moment.
int64_t GstVideoPipeline::position() {
  gint64 value = 0;
  if (fImpl->pipeline == nullptr || !detail::gstv().element_query_position(fImpl->pipeline, GST_FORMAT_TIME, &value) ||
      value < 0)
    return 0;
  return value / 100;
}

// Takes the 100 ns units of position, so 25,000,000 seeks to 2.5 seconds. FLUSH throws away data
// already queued, and ACCURATE aims at the exact time instead of a nearby key frame. After a flush
// the sinks preroll anew, which settle waits for.
bool GstVideoPipeline::seek(int64_t Position) {
  if (fImpl->pipeline == nullptr || Position < 0) return false;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!detail::gstv().element_seek_simple(fImpl->pipeline, GST_FORMAT_TIME, flags, Position * 100)) return false;
  return fImpl->settle();
}

// The amount counts buffers, so at the video sink it means frames. The step is flushing, at normal
// rate and not an intermediate one, so a paused pipeline prerolls on the frame it lands on; settle
// waits for that.
bool GstVideoPipeline::step(int32_t Frames) {
  if (fImpl->pipeline == nullptr || Frames <= 0) return false;
  if (!detail::gstv().element_send_event(fImpl->pipeline,
                                 detail::gstv().event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(Frames), 1.0, TRUE,
                                                       FALSE)))
    return false;
  return fImpl->settle();
}

// Waits up to TimeoutMs for the frame that a paused pipeline holds ready, and takes it, so the
// same preroll is not returned twice. Timeout, end of stream and a sample that cannot be read as a
// frame all give false.
bool GstVideoPipeline::prerolledFrame(GstVideoFrame& Frame, uint32_t TimeoutMs) {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr || impl.sink == nullptr) return false;
  detail::GstvSample sample(detail::gstv().app_sink_try_pull_preroll(reinterpret_cast<GstAppSink*>(impl.sink),
                                                     static_cast<GstClockTime>(TimeoutMs) * GST_MSECOND));
  if (sample == nullptr || !detail::gstvFrameOf(sample.get(), Frame)) return false;
  std::lock_guard<std::mutex> lock(impl.mutex);
  impl.current = Frame.Format;
  return true;
}

// Format of the last frame that was handed over or pulled as a preroll, copied under the lock
// because the streaming thread replaces it. It is a default-made value before the first frame.
GstVideoFormat GstVideoPipeline::currentFormat() const {
  std::lock_guard<std::mutex> lock(fImpl->mutex);
  return fImpl->current;
}

// Reads the caps agreed on the source's output, ahead of any conversion. The result is a
// default-made format for a pipeline opened by openUri, which sets no sourceEnd, and as long as no
// caps have been negotiated.
GstVideoFormat GstVideoPipeline::sourceFormat() const {
  const detail::GstvEntries& g = detail::gstv();
  GstVideoFormat format;
  if (fImpl->sourceEnd == nullptr) return format;
  GstPad* pad = g.element_get_static_pad(fImpl->sourceEnd, "src");
  if (pad == nullptr) return format;
  detail::GstvCaps caps(g.pad_get_current_caps(pad));
  g.object_unref(pad);
  if (caps != nullptr && g.caps_get_size(caps.get()) > 0) format = detail::gstvFormatOf(g.caps_get_structure(caps.get(), 0));
  return format;
}

// Needs the sound appsink, which exists when OnAudio was set before openUri. No preroll callback
// is installed on that sink, so the first sample waits here for the caller.
bool GstVideoPipeline::prerolledAudio(GstAudioFrame& Frame, uint32_t TimeoutMs) {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr || impl.audioSink == nullptr) return false;
  detail::GstvSample sample(detail::gstv().app_sink_try_pull_preroll(reinterpret_cast<GstAppSink*>(impl.audioSink),
                                                                     static_cast<GstClockTime>(TimeoutMs) * GST_MSECOND));
  return sample != nullptr && detail::gstvAudioFrameOf(sample.get(), Frame);
}

// n-audio is a property of playbin, so a pipeline built for a device gives 0 without asking.
int32_t GstVideoPipeline::audioStreams() const {
  gint count = 0;
  if (fImpl->pipeline != nullptr && fImpl->playbin)
    detail::gstv().object_get(fImpl->pipeline, "n-audio", &count, nullptr);
  return count;
}

// False for a closed pipeline or one fixed to no clock by GstClockChoice::None. The returned clock
// carries a reference that is released at once.
bool GstVideoPipeline::hasClock() const {
  if (fImpl->pipeline == nullptr) return false;
  GstClock* clock = detail::gstv().pipeline_get_clock(reinterpret_cast<GstPipeline*>(fImpl->pipeline));
  if (clock == nullptr) return false;
  detail::gstv().object_unref(clock);
  return true;
}

std::string GstVideoPipeline::graphText() const {
  // The entry for the dot dump can be null, so it is tested before the call; the result is then
  // empty.
  if (fImpl->pipeline == nullptr || detail::gstv().debug_bin_to_dot_data == nullptr) return {};
  return detail::gstvTakeText(detail::gstv().debug_bin_to_dot_data(GST_BIN_CAST(fImpl->pipeline), GST_DEBUG_GRAPH_SHOW_ALL));
}

namespace {

// The message names From as its source, which onBusMessage compares with the muxer and the file's
// sink. The message copies the error, and posting takes over the message. The sync handler runs
// within this call, so the failure is recorded, and OnError called, on the caller's thread.
void gstvPostError(GstElement* From, const std::string& Text) {
  const detail::GstvEntries& g = detail::gstv();
  GError* error = g.error_new_literal(g.core_error_quark(), GST_CORE_ERROR_FAILED, Text.c_str());
  GstMessage* message = g.message_new_error(reinterpret_cast<GstObject*>(From), error, "injected by a test");
  g.error_free(error);
  g.element_post_message(From, message);
}

}  // namespace

// Sets fileBroken through the bus, so the following stop gives up the file instead of trying to
// finish it. Does nothing without a file capture.
void GstVideoPipeline::injectFileError(const std::string& Text) {
  // The muxer is held by the pipeline, which lives as long as the pointer
  // is set.
  if (fImpl->fileMux != nullptr) gstvPostError(fImpl->fileMux, Text);
}

// Counts as a failure outside the file branch, so stop still tries to finish the file. A pipeline
// from openUri has no source element here, and the pipeline itself is named instead.
void GstVideoPipeline::injectSourceError(const std::string& Text) {
  Impl& impl = *fImpl;
  GstElement* from = impl.source != nullptr ? impl.source : impl.pipeline;
  if (from != nullptr) gstvPostError(from, Text);
}

}  // namespace varnexa
