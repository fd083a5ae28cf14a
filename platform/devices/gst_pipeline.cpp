// The pipeline of the video layer: building it for a device or an address,
// its state changes, positioning, and the frames, the end and the failures
// it reports from GStreamer's threads.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices/gst_video.h"
#include "platform/devices/gst_video_p.h"

namespace varnexa {

// ---- the pipeline ----------------------------------------------------------------------------

struct GstVideoPipeline::Impl {
  GstVideoPipeline* owner = nullptr;
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;
  GstElement* source = nullptr;
  std::string outputFile;
  std::string tempFile;

  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  bool failed = false;
  std::string error;
  GstVideoFormat current;
  std::atomic<GstPipelineState> state{GstPipelineState::Stopped};

  // Runs on the streaming thread: hands the frame over.
  void deliver(GstSample* Sample) {
    GstVideoFrame frame;
    if (!detail::gstvFrameOf(Sample, frame)) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      current = frame.Format;
    }
    if (owner->OnFrame) owner->OnFrame(std::move(frame));
  }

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

  static GstFlowReturn onNewPreroll(GstAppSink* Sink, gpointer Data) {
    auto* impl = static_cast<Impl*>(Data);
    if (!impl->owner->FramesWhilePaused) return GST_FLOW_OK;
    detail::GstvSample sample(detail::gstv().app_sink_try_pull_preroll(Sink, 0));
    if (sample != nullptr) impl->deliver(sample.get());
    return GST_FLOW_OK;
  }

  // Runs on the thread that posts the message; only end and failure matter.
  static GstBusSyncReply onBusMessage(GstBus*, GstMessage* Message, gpointer Data) {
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
      std::string reason = error != nullptr && error->message != nullptr ? error->message : "unknown failure";
      if (error != nullptr) g.error_free(error);
      if (debug != nullptr) g.free(debug);
      bool first = false;
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        first = !impl->failed;
        impl->failed = true;
        if (first) impl->error = reason;
      }
      impl->changed.notify_all();
      if (first && impl->owner->OnError) impl->owner->OnError(reason);
    }
    return GST_BUS_PASS;
  }

  // Waits for the pipeline's pending state change; false when it failed.
  bool settle() {
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_NULL;
    return detail::gstv().element_get_state(pipeline, &current, &pending, detail::kGstvStateWait) != GST_STATE_CHANGE_FAILURE;
  }

  bool setState(GstState Target) {
    if (pipeline == nullptr) return false;
    if (detail::gstv().element_set_state(pipeline, Target) == GST_STATE_CHANGE_FAILURE) return false;
    return settle();
  }

  void removeTemp() {
    if (!tempFile.empty()) std::remove(tempFile.c_str());
    tempFile.clear();
  }

  void teardown() {
    const detail::GstvEntries& g = detail::gstv();
    if (pipeline == nullptr) return;
    g.element_set_state(pipeline, GST_STATE_NULL);
    if (GstBus* bus = g.element_get_bus(pipeline)) {
      g.bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      g.object_unref(bus);
    }
    if (sink != nullptr) g.object_unref(sink);
    if (source != nullptr) g.object_unref(source);
    g.object_unref(pipeline);
    pipeline = sink = source = nullptr;
    state = GstPipelineState::Stopped;
  }
};

GstVideoPipeline::GstVideoPipeline() : fImpl(std::make_shared<Impl>()) { fImpl->owner = this; }

GstVideoPipeline::~GstVideoPipeline() { close(); }

namespace {

GstElement* gstvMake(const char* Factory, std::string& Failure) {
  GstElement* element = detail::gstv().element_factory_make(Factory, nullptr);
  if (element == nullptr && Failure.empty()) Failure = std::string("GStreamer has no element \"") + Factory + "\"";
  return element;
}

// Builds one pipeline: elements go into the bin as they are made, so that
// tearing the bin down frees them whatever failed.
class GstvBuilder {
public:
  GstvBuilder(GstElement* Bin, std::string& Failure) : fBin(Bin), fFailure(Failure) {}

  GstElement* add(GstElement* Element) {
    if (Element == nullptr) {
      fOk = false;
      return nullptr;
    }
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

}  // namespace

void GstVideoPipeline::prepareSink(void* AppSink, bool Live) {
  const detail::GstvEntries& g = detail::gstv();
  auto* sink = static_cast<GstElement*>(AppSink);
  g.object_set(sink, "sync", Synchronised ? TRUE : FALSE, nullptr);
  if (Live) g.object_set(sink, "max-buffers", 2u, "drop", TRUE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Impl::onNewSample;
  callbacks.new_preroll = &Impl::onNewPreroll;
  g.app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(sink), &callbacks, fImpl.get(), nullptr);
  fImpl->sink = static_cast<GstElement*>(g.object_ref(sink));
  if (GstBus* bus = g.element_get_bus(fImpl->pipeline)) {
    g.bus_set_sync_handler(bus, &Impl::onBusMessage, fImpl.get(), nullptr);
    g.object_unref(bus);
  }
}

bool GstVideoPipeline::openDevice(int32_t DeviceIndex, const GstVideoFormat& Format, const std::string& OutputFile) {
  close();
  fFailure.clear();
  if (!gstVideoAvailable()) {
    fFailure = gstVideoFailure();
    return false;
  }
  const detail::GstvEntries& g = detail::gstv();
  Impl& impl = *fImpl;
  GstVideoFormat wanted = Format;
  if (wanted.SubType.empty()) wanted.SubType = "RGB24";
  if (detail::gstvCapsText(wanted).empty()) {
    fFailure = "Unsupported video format \"" + wanted.SubType + "\"";
    return false;
  }
  // The device's element: the monitor's own, or the test source.
  std::vector<GstDevice*> devices = detail::gstvMonitorDevices("Video/Source");
  const int32_t monitorCount = static_cast<int32_t>(devices.size());
  GstElement* source = nullptr;
  bool nativeFormat = false;
  if (DeviceIndex >= 0 && DeviceIndex < monitorCount) {
    source = g.device_create_element(devices[DeviceIndex], nullptr);
    detail::GstvCaps caps(g.device_get_caps(devices[DeviceIndex]));
    for (guint i = 0; caps != nullptr && i < g.caps_get_size(caps.get()); ++i)
      nativeFormat = nativeFormat || detail::gstvFormatOf(g.caps_get_structure(caps.get(), i)) == wanted;
  } else if (const char* test = detail::gstvTestSwitch(); test != nullptr && DeviceIndex == monitorCount) {
    source = g.element_factory_make("videotestsrc", nullptr);
    if (source != nullptr) {
      g.object_set(source, "is-live", TRUE, nullptr);
      if (std::strcmp(test, "solid") == 0) {
        g.util_set_object_arg(reinterpret_cast<GObject*>(source), "pattern", "solid-color");
        const char* color = std::getenv("VARNEXA_TEST_VIDEO_COLOR");
        const unsigned long argb = color != nullptr ? std::strtoul(color, nullptr, 0) : 0xFFFFFFFFul;
        g.object_set(source, "foreground-color", static_cast<guint>(argb), nullptr);
      }
    }
  }
  for (GstDevice* device : devices) g.object_unref(device);
  if (source == nullptr) {
    fFailure = "No video device at index " + std::to_string(DeviceIndex);
    return false;
  }

  impl.pipeline = g.pipeline_new(nullptr);
  GstvBuilder b(impl.pipeline, fFailure);
  b.add(source);
  impl.source = static_cast<GstElement*>(g.object_ref(source));
  GstElement* filter = b.make("capsfilter");
  if (!gstvSetCaps(filter, wanted, fFailure)) b.fail();
  if (nativeFormat || wanted.SubType == "MJPG") {
    b.link(source, filter);
  } else {
    GstElement* convert = b.make("videoconvert");
    GstElement* scale = b.make("videoscale");
    b.link(source, convert);
    b.link(convert, scale);
    b.link(scale, filter);
  }
  GstElement* appQueue = b.make("queue");
  GstElement* appsink = b.make("appsink");
  if (!OutputFile.empty() && b.ok()) {
    // The file is written to a temporary file beside it and moved in place
    // when the capture ends normally.
    std::string pattern = OutputFile + ".partXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      fFailure = "Cannot create \"" + OutputFile + "\"";
      b.fail();
    } else {
      ::close(fd);
      impl.tempFile = name.data();
      impl.outputFile = OutputFile;
      GstElement* tee = b.make("tee");
      GstElement* fileQueue = b.make("queue");
      GstElement* mux = b.make("avimux");
      GstElement* fileSink = b.make("filesink");
      if (fileSink != nullptr) g.object_set(fileSink, "location", impl.tempFile.c_str(), nullptr);
      b.link(filter, tee);
      b.link(tee, fileQueue);
      if (wanted.SubType == "MJPG") {
        b.link(fileQueue, mux);
      } else {
        GstElement* convert = b.make("videoconvert");
        GstElement* encoder = b.make("jpegenc");
        b.link(fileQueue, convert);
        b.link(convert, encoder);
        b.link(encoder, mux);
      }
      b.link(mux, fileSink);
      b.link(tee, appQueue);
    }
  } else {
    b.link(filter, appQueue);
  }
  b.link(appQueue, appsink);
  if (!b.ok()) {
    if (fFailure.empty()) fFailure = "The video pipeline cannot be built";
    close();
    return false;
  }
  prepareSink(appsink, true);
  return true;
}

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
  wanted.SubType = Format.SubType.empty() ? "RGB24" : Format.SubType;
  if (wanted.SubType == "MJPG" || detail::gstvCapsText(wanted).empty()) {
    fFailure = "Unsupported video format \"" + wanted.SubType + "\"";
    return false;
  }
  GstElement* playbin = gstvMake("playbin", fFailure);
  if (playbin == nullptr) return false;
  impl.pipeline = static_cast<GstElement*>(g.object_ref(playbin));
  g.object_unref(playbin);
  // The text is ours alone; the address goes in as a property.
  GError* error = nullptr;
  GstElement* video = g.parse_bin_from_description(
      "videoconvert ! videoscale ! capsfilter name=vxcaps ! appsink name=vxsink", TRUE, &error);
  if (error != nullptr) {
    fFailure = std::string("The video pipeline cannot be built: ") + (error->message != nullptr ? error->message : "");
    g.error_free(error);
  }
  GstElement* audio = gstvMake("fakesink", fFailure);
  if (video == nullptr || audio == nullptr) {
    if (video != nullptr) g.object_unref(video);
    if (audio != nullptr) g.object_unref(audio);
    close();
    return false;
  }
  g.object_set(impl.pipeline, "uri", Uri.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
  GstElement* filter = g.bin_get_by_name(GST_BIN_CAST(video), "vxcaps");
  GstElement* appsink = g.bin_get_by_name(GST_BIN_CAST(video), "vxsink");
  const bool ok = filter != nullptr && appsink != nullptr && gstvSetCaps(filter, wanted, fFailure);
  if (filter != nullptr) g.object_unref(filter);
  if (!ok) {
    if (appsink != nullptr) g.object_unref(appsink);
    close();
    return false;
  }
  prepareSink(appsink, false);
  g.object_unref(appsink);
  return true;
}

void GstVideoPipeline::close() {
  Impl& impl = *fImpl;
  if (impl.pipeline != nullptr && !impl.tempFile.empty()) (void)stop();
  impl.teardown();
  impl.removeTemp();
  impl.outputFile.clear();
  std::lock_guard<std::mutex> lock(impl.mutex);
  impl.ended = impl.failed = false;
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
    fFailure = impl.error.empty() ? "The video pipeline does not start" : impl.error;
    return false;
  }
  impl.state = GstPipelineState::Running;
  return true;
}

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

bool GstVideoPipeline::stop() {
  Impl& impl = *fImpl;
  if (impl.pipeline == nullptr) return false;
  const detail::GstvEntries& g = detail::gstv();
  bool ok = true;
  if (!impl.tempFile.empty()) {
    // The file's index is written at the end of the stream: end it and wait
    // for the end to reach the sinks (or a failure).
    bool failed = false;
    {
      std::unique_lock<std::mutex> lock(impl.mutex);
      failed = impl.failed;
    }
    if (!failed && impl.state != GstPipelineState::Stopped) {
      g.element_send_event(impl.pipeline, g.event_new_eos());
      std::unique_lock<std::mutex> lock(impl.mutex);
      impl.changed.wait_for(lock, std::chrono::seconds(10), [&] { return impl.ended || impl.failed; });
      failed = impl.failed || !impl.ended;
      if (failed && impl.error.empty()) impl.error = "The video file was not finished in time";
    } else {
      failed = true;
      std::lock_guard<std::mutex> lock(impl.mutex);
      if (impl.error.empty()) impl.error = "The capture did not run";
    }
    g.element_set_state(impl.pipeline, GST_STATE_NULL);
    if (!failed && std::rename(impl.tempFile.c_str(), impl.outputFile.c_str()) == 0) {
      impl.tempFile.clear();
    } else {
      std::lock_guard<std::mutex> lock(impl.mutex);
      fFailure = impl.error.empty() ? "Cannot write \"" + impl.outputFile + "\"" : impl.error;
      ok = false;
    }
    impl.removeTemp();
  } else {
    g.element_set_state(impl.pipeline, GST_STATE_NULL);
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.failed) {
      fFailure = impl.error;
      ok = false;
    }
  }
  impl.state = GstPipelineState::Stopped;
  return ok;
}

GstPipelineState GstVideoPipeline::state() const noexcept { return fImpl->state; }

int64_t GstVideoPipeline::duration() {
  gint64 value = 0;
  if (fImpl->pipeline == nullptr || !detail::gstv().element_query_duration(fImpl->pipeline, GST_FORMAT_TIME, &value) ||
      value < 0)
    return 0;
  return value / 100;
}

int64_t GstVideoPipeline::position() {
  gint64 value = 0;
  if (fImpl->pipeline == nullptr || !detail::gstv().element_query_position(fImpl->pipeline, GST_FORMAT_TIME, &value) ||
      value < 0)
    return 0;
  return value / 100;
}

bool GstVideoPipeline::seek(int64_t Position) {
  if (fImpl->pipeline == nullptr || Position < 0) return false;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!detail::gstv().element_seek_simple(fImpl->pipeline, GST_FORMAT_TIME, flags, Position * 100)) return false;
  return fImpl->settle();
}

bool GstVideoPipeline::step(int32_t Frames) {
  if (fImpl->pipeline == nullptr || Frames <= 0) return false;
  if (!detail::gstv().element_send_event(fImpl->pipeline,
                                 detail::gstv().event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(Frames), 1.0, TRUE,
                                                       FALSE)))
    return false;
  return fImpl->settle();
}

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

GstVideoFormat GstVideoPipeline::currentFormat() const {
  std::lock_guard<std::mutex> lock(fImpl->mutex);
  return fImpl->current;
}

std::string GstVideoPipeline::graphText() const {
  if (fImpl->pipeline == nullptr || detail::gstv().debug_bin_to_dot_data == nullptr) return {};
  return detail::gstvTakeText(detail::gstv().debug_bin_to_dot_data(GST_BIN_CAST(fImpl->pipeline), GST_DEBUG_GRAPH_SHOW_ALL));
}

void GstVideoPipeline::injectSourceError(const std::string& Text) {
  Impl& impl = *fImpl;
  GstElement* from = impl.source != nullptr ? impl.source : impl.pipeline;
  if (from == nullptr) return;
  const detail::GstvEntries& g = detail::gstv();
  GError* error = g.error_new_literal(g.core_error_quark(), GST_CORE_ERROR_FAILED, Text.c_str());
  GstMessage* message = g.message_new_error(reinterpret_cast<GstObject*>(from), error, "injected by a test");
  g.error_free(error);
  g.element_post_message(from, message);
}

}  // namespace varnexa
