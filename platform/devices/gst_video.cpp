// The video layer's library half: GStreamer opened and started, the device
// and encoder lists, and frames taken from GStreamer's samples.

#include "platform/devices/gst_video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/devices/gst_video_p.h"
#include "platform/rtl/shared_library.h"

namespace varnexa {
namespace detail {

// Loads the four libraries, binds the functions the layer calls, then starts GStreamer. A step
// that fails stores its reason in failure and returns at once, so ok is set only when the steps
// before it have succeeded.
GstvEntries::GstvEntries() {
    SharedLibrary glib;
    SharedLibrary gobject;
    SharedLibrary gst;
    SharedLibrary app;
    const bool opened = glib.openSystem({"libglib-2.0.so.0"}) && gobject.openSystem({"libgobject-2.0.so.0"}) &&
                        gst.openSystem({"libgstreamer-1.0.so.0"}) && app.openSystem({"libgstapp-1.0.so.0"});
    if (!opened) {
      // The && chain above stops at the first library that does not open, so the texts are looked
      // through in the same order and the first one present is the cause.
      failure = !glib.failure().empty()      ? glib.failure()
                : !gobject.failure().empty() ? gobject.failure()
                : !gst.failure().empty()     ? gst.failure()
                                             : app.failure();
      return;
    }
    // Everything in this chain is required: one missing symbol makes the whole layer unavailable.
    // A function the layer cannot do without belongs here, bound from the library that exports it.
    const bool bound =
        gst.bind(init_check, "gst_init_check") && gst.bind(element_factory_make, "gst_element_factory_make") &&
        gst.bind(element_factory_find, "gst_element_factory_find") && gst.bind(pipeline_new, "gst_pipeline_new") &&
        gst.bind(bin_add, "gst_bin_add") && gst.bind(bin_get_by_name, "gst_bin_get_by_name") &&
        gst.bind(element_link, "gst_element_link") && gst.bind(element_set_state, "gst_element_set_state") &&
        gst.bind(element_get_state, "gst_element_get_state") && gst.bind(element_get_bus, "gst_element_get_bus") &&
        gst.bind(element_send_event, "gst_element_send_event") &&
        gst.bind(element_post_message, "gst_element_post_message") &&
        gst.bind(element_query_duration, "gst_element_query_duration") &&
        gst.bind(element_query_position, "gst_element_query_position") &&
        gst.bind(element_seek_simple, "gst_element_seek_simple") && gst.bind(object_unref, "gst_object_unref") &&
        gst.bind(object_ref, "gst_object_ref") && gst.bind(object_ref_sink, "gst_object_ref_sink") &&
        gst.bind(bus_set_sync_handler, "gst_bus_set_sync_handler") &&
        gst.bind(message_parse_error, "gst_message_parse_error") &&
        gst.bind(message_new_error, "gst_message_new_error") && gst.bind(core_error_quark, "gst_core_error_quark") &&
        gst.bind(caps_from_string, "gst_caps_from_string") && gst.bind(caps_get_size, "gst_caps_get_size") &&
        gst.bind(caps_get_structure, "gst_caps_get_structure") &&
        gst.bind(mini_object_unref, "gst_mini_object_unref") &&
        gst.bind(structure_get_name, "gst_structure_get_name") &&
        gst.bind(structure_get_string, "gst_structure_get_string") &&
        gst.bind(structure_get_int, "gst_structure_get_int") &&
        gst.bind(structure_get_fraction, "gst_structure_get_fraction") &&
        gst.bind(sample_get_buffer, "gst_sample_get_buffer") && gst.bind(sample_get_caps, "gst_sample_get_caps") &&
        gst.bind(buffer_map, "gst_buffer_map") && gst.bind(buffer_unmap, "gst_buffer_unmap") &&
        gst.bind(event_new_eos, "gst_event_new_eos") && gst.bind(event_new_step, "gst_event_new_step") &&
        gst.bind(device_monitor_new, "gst_device_monitor_new") &&
        gst.bind(device_monitor_add_filter, "gst_device_monitor_add_filter") &&
        gst.bind(device_monitor_start, "gst_device_monitor_start") &&
        gst.bind(device_monitor_stop, "gst_device_monitor_stop") &&
        gst.bind(device_monitor_get_devices, "gst_device_monitor_get_devices") &&
        gst.bind(device_get_display_name, "gst_device_get_display_name") &&
        gst.bind(device_get_caps, "gst_device_get_caps") &&
        gst.bind(device_create_element, "gst_device_create_element") &&
        gst.bind(util_set_object_arg, "gst_util_set_object_arg") &&
        gst.bind(pipeline_use_clock, "gst_pipeline_use_clock") &&
        gst.bind(pipeline_get_clock, "gst_pipeline_get_clock") &&
        gst.bind(system_clock_obtain, "gst_system_clock_obtain") &&
        gst.bind(element_get_static_pad, "gst_element_get_static_pad") &&
        gst.bind(pad_get_current_caps, "gst_pad_get_current_caps") &&
        gst.bind(pad_send_event, "gst_pad_send_event") && gst.bind(pad_add_probe, "gst_pad_add_probe") &&
        gst.bind(filename_to_uri, "gst_filename_to_uri") &&
        gst.bind(parse_bin_from_description, "gst_parse_bin_from_description") &&
        gst.bind(child_proxy_get_children_count, "gst_child_proxy_get_children_count") &&
        gst.bind(child_proxy_get_child_by_index, "gst_child_proxy_get_child_by_index") &&
        app.bind(app_sink_set_callbacks, "gst_app_sink_set_callbacks") &&
        app.bind(app_sink_try_pull_sample, "gst_app_sink_try_pull_sample") &&
        app.bind(app_sink_try_pull_preroll, "gst_app_sink_try_pull_preroll") &&
        gobject.bind(object_set, "g_object_set") && gobject.bind(object_get, "g_object_get") &&
        gobject.bind(object_class_find_property, "g_object_class_find_property") && glib.bind(free, "g_free") &&
        glib.bind(error_free, "g_error_free") && glib.bind(error_new_literal, "g_error_new_literal") &&
        glib.bind(list_free, "g_list_free");
    if (!bound) {
      failure = !gst.failure().empty() ? gst.failure() : !app.failure().empty() ? app.failure()
                : !gobject.failure().empty() ? gobject.failure() : glib.failure();
      return;
    }
    // Bound outside the required chain with its result ignored, so a GStreamer without this
    // debugging aid still counts as available.
    gst.bind(debug_bin_to_dot_data, "gst_debug_bin_to_dot_data");
    GError* error = nullptr;
    // Called without a command line. GStreamer may refuse to start without filling in error, hence
    // the null checks below.
    if (!init_check(nullptr, nullptr, &error)) {
      failure = std::string("GStreamer did not start: ") + (error != nullptr ? error->message : "unknown reason");
      if (error != nullptr) error_free(error);
      return;
    }
    // Set last: the returns above leave before this point, so ok stands for loaded, bound and
    // started together.
    ok = true;
}

// The static is built at the first call, once even when several threads arrive together. A failed
// load is kept as well: later calls return the same failure and do not try again.
const GstvEntries& gstv() {
  static const GstvEntries entries;
  return entries;
}


constexpr const char* kGstvTestSourceName = "Varnexa test source";
const char* const kGstvTestAudioSourceName = "Varnexa test audio source";

// Pairs the name shown to callers with the GStreamer element that does the work. gstVideoEncoders
// tests the entries in this order, so the order here is also the order of its list.
const std::vector<GstvEncoder>& gstvVideoEncoderTable() {
  static const std::vector<GstvEncoder> table{{"MJPEG", "jpegenc"}, {"PNG", "pngenc"}, {"VP8", "vp8enc"}};
  return table;
}

const std::vector<GstvEncoder>& gstvAudioEncoderTable() {
  // PCM has no factory because it is written uncompressed. Code that walks this table must test
  // for null before looking a factory up, as gstAudioEncoders does.
  static const std::vector<GstvEncoder> table{
      {"PCM", nullptr}, {"MP3", "lamemp3enc"}, {"A-law", "alawenc"}, {"mu-law", "mulawenc"}};
  return table;
}

// Caps text of a frame type; only our own table's names and numbers go in.
std::string gstvCapsText(const GstVideoFormat& Format) {
  std::string text;
  // An empty subtype stands for RGB24. GStreamer names raw formats by byte order, so RGB24, stored
  // blue first, becomes BGR below, and RGB32 becomes BGRx. For an unknown subtype the result is an
  // empty text.
  const std::string& sub = Format.SubType.empty() ? std::string("RGB24") : Format.SubType;
  if (sub == "MJPG")
    text = "image/jpeg";
  else if (sub == "RGB24")
    text = "video/x-raw,format=BGR";
  else if (sub == "RGB32")
    text = "video/x-raw,format=BGRx";
  else if (sub == "YUY2" || sub == "I420" || sub == "NV12")
    text = "video/x-raw,format=" + sub;
  else
    return {};
  // A size counts only when both sides are positive; otherwise it is left out and the caps accept
  // any size. RGB24 at 320 x 240 and 30/1 gives
  // "video/x-raw,format=BGR,width=320,height=240,framerate=30/1".
  if (Format.Width > 0 && Format.Height > 0)
    text += ",width=" + std::to_string(Format.Width) + ",height=" + std::to_string(Format.Height);
  // The default rate 0/1 means unknown and is left out, so that it does not restrict the caps to
  // that rate.
  if (Format.RateNumerator > 0 && Format.RateDenominator > 0)
    text += ",framerate=" + std::to_string(Format.RateNumerator) + "/" + std::to_string(Format.RateDenominator);
  return text;
}

// The frame type of one caps structure; an empty SubType when it is not one
// of ours or not fixed.
GstVideoFormat gstvFormatOf(const GstStructure* Structure) {
  // The reverse of gstvCapsText: BGR turns back into RGB24 and BGRx into RGB32. Callers recognise
  // a refusal by the empty SubType, so each way out for an unusable structure must leave it empty.
  const GstvEntries& g = gstv();
  GstVideoFormat format;
  const char* name = g.structure_get_name(Structure);
  if (name == nullptr) return format;
  if (std::strcmp(name, "image/jpeg") == 0) {
    format.SubType = "MJPG";
  } else if (std::strcmp(name, "video/x-raw") == 0) {
    const char* f = g.structure_get_string(Structure, "format");
    if (f == nullptr) return format;
    if (std::strcmp(f, "BGR") == 0)
      format.SubType = "RGB24";
    else if (std::strcmp(f, "BGRx") == 0)
      format.SubType = "RGB32";
    else if (std::strcmp(f, "YUY2") == 0 || std::strcmp(f, "I420") == 0 || std::strcmp(f, "NV12") == 0)
      format.SubType = f;
    else
      return format;
  } else {
    return format;
  }
  gint w = 0;
  gint h = 0;
  // A width or height given as a range or a list is not an int, so the lookup fails. SubType is
  // already set by then and has to be cleared to mark the structure as unusable.
  if (!g.structure_get_int(Structure, "width", &w) || !g.structure_get_int(Structure, "height", &h) || w <= 0 ||
      h <= 0) {
    format.SubType.clear();
    return format;
  }
  format.Width = w;
  format.Height = h;
  gint num = 0;
  gint den = 1;
  // A missing or variable rate does not reject the format; it keeps the default 0/1, which stands
  // for unknown.
  if (g.structure_get_fraction(Structure, "framerate", &num, &den) && num > 0 && den > 0) {
    format.RateNumerator = num;
    format.RateDenominator = den;
  }
  return format;
}

namespace {

// Rounds a non-negative Value up to a multiple of To: 15 to 4 gives (15 + 3) / 4 * 4 = 16, while
// 16 stays 16.
int64_t gstvRoundUp(int64_t Value, int64_t To) { return (Value + To - 1) / To * To; }

// Copies Rows rows of RowBytes from Source (SourceStride apart) to the end
// of Out; false when the source is too short.
bool gstvCopyRows(const uint8_t* Source, int64_t SourceSize, int64_t Offset, int64_t SourceStride, int64_t Rows,
                  int64_t RowBytes, std::vector<uint8_t>& Out) {
  // Nothing to copy counts as success. This happens for the chroma planes of a frame one pixel
  // wide or high, where half the size is 0.
  if (Rows <= 0 || RowBytes <= 0) return true;
  // The last row needs only its RowBytes, not a full stride: 3 rows of 6 bytes, 8 apart, need 8 *
  // 2 + 6 = 22 bytes. The test comes before the first copy, so a refused call adds nothing to Out.
  if (Offset < 0 || SourceStride < RowBytes || Offset + SourceStride * (Rows - 1) + RowBytes > SourceSize)
    return false;
  for (int64_t r = 0; r < Rows; ++r) {
    const uint8_t* row = Source + Offset + SourceStride * r;
    Out.insert(Out.end(), row, row + RowBytes);
  }
  return true;
}

// GStreamer's default layout of a raw frame, repacked tight. False for a
// buffer shorter than its layout.
bool gstvRepack(const GstVideoFormat& Format, const uint8_t* Data, int64_t Size, GstVideoFrame& Frame) {
  const int64_t w = Format.Width;
  const int64_t h = Format.Height;
  std::vector<uint8_t>& out = Frame.Data;
  // The planes are appended one after another, so what a reused frame still holds has to go first.
  // When a later plane turns out too short, the earlier ones stay in Data; on false the contents
  // must not be used.
  out.clear();
  const std::string& s = Format.SubType;
  // A JPEG picture has no rows to repack: it is copied whole, with Stride 0, and an empty buffer
  // is refused.
  if (s == "MJPG") {
    out.assign(Data, Data + Size);
    Frame.Stride = 0;
    return Size > 0;
  }
  // GStreamer pads these rows to a multiple of 4 bytes. At a width of 5 the source rows lie 16
  // bytes apart and 15 of them are kept.
  if (s == "RGB24") {
    Frame.Stride = static_cast<int32_t>(w * 3);
    return gstvCopyRows(Data, Size, 0, gstvRoundUp(w * 3, 4), h, w * 3, out);
  }
  // Four bytes a pixel make each row a multiple of 4 already, so source and result share the same
  // stride.
  if (s == "RGB32") {
    Frame.Stride = static_cast<int32_t>(w * 4);
    return gstvCopyRows(Data, Size, 0, w * 4, h, w * 4, out);
  }
  if (s == "YUY2") {
    // Whole pixel pairs only: a trailing odd pixel shares its chroma with
    // nothing.
    const int64_t row = w / 2 * 4;
    // At a width of 5 the source rows lie 12 bytes apart, but 8 bytes are kept, which is two
    // pairs. Stride therefore describes 4 pixels although Format.Width stays 5.
    Frame.Stride = static_cast<int32_t>(row);
    return gstvCopyRows(Data, Size, 0, gstvRoundUp(w * 2, 4), h, row, out);
  }
  const int64_t yStride = gstvRoundUp(w, 4);
  if (s == "I420") {
    // The offsets follow the source's padded planes, whose height is rounded up to even. For 6 x
    // 5: yStride 8, cStride 4, U at 8 * 6 = 48 and V at 48 + 4 * 3 = 60.
    const int64_t cStride = gstvRoundUp(gstvRoundUp(w, 2) / 2, 4);
    const int64_t uOffset = yStride * gstvRoundUp(h, 2);
    const int64_t vOffset = uOffset + cStride * (gstvRoundUp(h, 2) / 2);
    Frame.Stride = static_cast<int32_t>(w);
    // Offsets use the rounded-up height, but the copy takes h / 2 rows of w / 2 bytes. In the 6 x
    // 5 example that is 2 rows of 3 bytes from each chroma plane, so an odd last row or column
    // brings no chroma of its own.
    return gstvCopyRows(Data, Size, 0, yStride, h, w, out) &&
           gstvCopyRows(Data, Size, uOffset, cStride, h / 2, w / 2, out) &&
           gstvCopyRows(Data, Size, vOffset, cStride, h / 2, w / 2, out);
  }
  if (s == "NV12") {
    // The U and V bytes lie interleaved in one plane behind the luma rows, with the same stride as
    // those.
    const int64_t uvOffset = yStride * gstvRoundUp(h, 2);
    Frame.Stride = static_cast<int32_t>(w);
    if (!gstvCopyRows(Data, Size, 0, yStride, h, w, out)) return false;
    // Only whole U/V pairs are taken: 4 bytes at a width of 5.
    const int64_t pairBytes = w / 2 * 2;
    for (int64_t r = 0; r < h / 2; ++r) {
      if (!gstvCopyRows(Data, Size, uvOffset + yStride * r, yStride, 1, pairBytes, out)) return false;
      // Fills an odd width up to w bytes, so that Stride holds for the chroma rows too. 128 is the
      // neutral chroma value; at a width of 5 one such byte follows the two pairs.
      out.resize(out.size() + static_cast<size_t>(w - pairBytes), 128);
    }
    return true;
  }
  return false;
}

}  // namespace

// The frame of a sample; false for one we cannot read.
bool gstvFrameOf(GstSample* Sample, GstVideoFrame& Frame) {
  const GstvEntries& g = gstv();
  // Caps and buffer still belong to the sample and are not released here; they are valid as long
  // as the caller keeps the sample.
  GstCaps* caps = g.sample_get_caps(Sample);
  GstBuffer* buffer = g.sample_get_buffer(Sample);
  if (caps == nullptr || buffer == nullptr || g.caps_get_size(caps) == 0) return false;
  // Written straight into Frame, so a call that returns false may already have changed it.
  Frame.Format = gstvFormatOf(g.caps_get_structure(caps, 0));
  if (Frame.Format.SubType.empty()) return false;
  // GStreamer counts in nanoseconds, the frame in units of 100: 40000000 becomes 400000. An unset
  // time is a special huge value, so it is tested before dividing and becomes -1.
  Frame.TimeStamp = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_PTS(buffer) / 100) : -1;
  Frame.Duration =
      GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / 100) : -1;
  GstMapInfo map;
  if (!g.buffer_map(buffer, &map, GST_MAP_READ)) return false;
  // Copies the bytes into Frame while the buffer is mapped; map.data must not be used after the
  // unmap below, which runs whether or not the repacking succeeded.
  const bool ok = gstvRepack(Frame.Format, map.data, static_cast<int64_t>(map.size), Frame);
  g.buffer_unmap(buffer, &map);
  return ok;
}

// Builds the caps a stream is asked to convert to. PCM with 0 bits, 2 channels and a rate of 48000
// gives "audio/x-raw,format=S16LE,layout=interleaved,channels=2,rate=48000". An unsupported
// subtype or sample size gives an empty text.
std::string gstvAudioCapsText(const GstAudioFormat& Format) {
  std::string text;
  if (Format.SubType == "PCM") {
    const int32_t bits = Format.BitsPerSample == 0 ? 16 : Format.BitsPerSample;
    // 8-bit samples are unsigned and have no byte order; the wider ones are signed and
    // little-endian.
    if (bits == 8)
      text = "audio/x-raw,format=U8";
    else if (bits == 16 || bits == 24 || bits == 32)
      text = "audio/x-raw,format=S" + std::to_string(bits) + "LE";
    else
      return {};
  } else if (Format.SubType == "Float") {
    // Floats come in 32 bits only; 0 leaves the choice open and means the same.
    if (Format.BitsPerSample != 0 && Format.BitsPerSample != 32) return {};
    text = "audio/x-raw,format=F32LE";
  } else {
    return {};
  }
  text += ",layout=interleaved";
  // Channels or a rate of 0 are left out, so that the stream keeps its own.
  if (Format.Channels > 0) text += ",channels=" + std::to_string(Format.Channels);
  if (Format.SamplesPerSecond > 0) text += ",rate=" + std::to_string(Format.SamplesPerSecond);
  return text;
}

// The audio counterpart of gstvFrameOf. Unlike there, Frame is written only after the sample type
// has been accepted.
bool gstvAudioFrameOf(GstSample* Sample, GstAudioFrame& Frame) {
  const GstvEntries& g = gstv();
  GstCaps* caps = g.sample_get_caps(Sample);
  GstBuffer* buffer = g.sample_get_buffer(Sample);
  if (caps == nullptr || buffer == nullptr || g.caps_get_size(caps) == 0) return false;
  const GstStructure* structure = g.caps_get_structure(caps, 0);
  const char* name = g.structure_get_name(structure);
  const char* format = g.structure_get_string(structure, "format");
  gint channels = 0;
  gint rate = 0;
  // name and format are tested for null before they are compared, and both counts must be fixed
  // and positive for the format to be usable.
  if (name == nullptr || std::strcmp(name, "audio/x-raw") != 0 || format == nullptr ||
      !g.structure_get_int(structure, "channels", &channels) || !g.structure_get_int(structure, "rate", &rate) ||
      channels <= 0 || rate <= 0)
    return false;
  GstAudioFormat f;
  if (std::strcmp(format, "U8") == 0) {
    f = {"PCM", 8, channels, rate};
  } else if (std::strcmp(format, "S16LE") == 0) {
    f = {"PCM", 16, channels, rate};
  } else if (std::strcmp(format, "S24LE") == 0) {
    f = {"PCM", 24, channels, rate};
  } else if (std::strcmp(format, "S32LE") == 0) {
    f = {"PCM", 32, channels, rate};
  } else if (std::strcmp(format, "F32LE") == 0) {
    f = {"Float", 32, channels, rate};
  } else {
    return false;
  }
  Frame.Format = f;
  Frame.TimeStamp = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_PTS(buffer) / 100) : -1;
  Frame.Duration =
      GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / 100) : -1;
  GstMapInfo map;
  if (!g.buffer_map(buffer, &map, GST_MAP_READ)) return false;
  // Copied as one block, since sound has no padded rows to repack.
  Frame.Data.assign(map.data, map.data + map.size);
  g.buffer_unmap(buffer, &map);
  return true;
}

namespace {

// The test source's frame types.
std::vector<GstVideoFormat> gstvTestFormats() {
  // The raw subtypes only, without MJPG, all at 320 x 240 and 30 frames a second.
  std::vector<GstVideoFormat> formats;
  for (const char* sub : {"YUY2", "RGB24", "RGB32", "I420", "NV12"}) formats.push_back({sub, 320, 240, 30, 1});
  return formats;
}

}  // namespace

// Null when the switch is off: unset, empty or "0". Any other text turns it on and is returned, so
// that the caller can tell the values apart. The text belongs to the environment and is not freed.
const char* gstvTestSwitch() {
  const char* value = std::getenv("VARNEXA_TEST_VIDEO_SOURCE");
  return value != nullptr && *value != 0 && std::strcmp(value, "0") != 0 ? value : nullptr;
}

// The monitor's devices of Class (GstDevice references the caller unrefs).
std::vector<GstDevice*> gstvMonitorDevices(const char* Class) {
  const GstvEntries& g = gstv();
  std::vector<GstDevice*> devices;
  GstDeviceMonitor* monitor = g.device_monitor_new();
  if (monitor == nullptr) return devices;
  g.device_monitor_add_filter(monitor, Class, nullptr);
  // When the monitor does not start, the result is simply empty, the same as for a machine without
  // devices.
  if (g.device_monitor_start(monitor)) {
    GList* list = g.device_monitor_get_devices(monitor);
    for (GList* item = list; item != nullptr; item = item->next) devices.push_back(static_cast<GstDevice*>(item->data));
    // Frees the list's cells but not the devices: their references have moved into the vector, and
    // the caller has to release each of them.
    if (list != nullptr) g.list_free(list);
    g.device_monitor_stop(monitor);
  }
  g.object_unref(monitor);
  return devices;
}

// Takes over a text GStreamer allocated: copies it and gives the original back through g_free.
// Null becomes an empty string. Do not pass texts that still belong to a structure, such as those
// from structure_get_string.
std::string gstvTakeText(gchar* Text) {
  std::string result = Text != nullptr ? Text : "";
  if (Text != nullptr) gstv().free(Text);
  return result;
}


}  // namespace detail

// ---- module functions -------------------------------------------------------------------------

const std::vector<std::string>& gstVideoSubTypes() {
  static const std::vector<std::string> subTypes{"YUY2", "RGB24", "RGB32", "I420", "NV12", "MJPG"};
  return subTypes;
}

// The first call loads and starts GStreamer, so it can take noticeably longer than later ones. The
// functions below ask here before they use a bound function.
bool gstVideoAvailable() { return detail::gstv().ok; }

std::string gstVideoFailure() { return detail::gstv().failure; }

// Asks the device monitor anew at each call, so an index into an earlier list may no longer fit
// once a device has been plugged in or removed.
std::vector<GstVideoDeviceInfo> gstVideoDevices() {
  std::vector<GstVideoDeviceInfo> result;
  if (!gstVideoAvailable()) return result;
  const detail::GstvEntries& g = detail::gstv();
  for (GstDevice* device : detail::gstvMonitorDevices("Video/Source")) {
    GstVideoDeviceInfo info;
    info.Name = detail::gstvTakeText(g.device_get_display_name(device));
    detail::GstvCaps caps(g.device_get_caps(device));
    if (caps != nullptr) {
      for (guint i = 0; i < g.caps_get_size(caps.get()); ++i) {
        GstVideoFormat format = detail::gstvFormatOf(g.caps_get_structure(caps.get(), i));
        // Different caps structures can shrink to the same record, for instance two that differ
        // only in a variable rate and both end as 0/1. The comparison covers all fields and keeps
        // the first.
        if (!format.SubType.empty() && std::find(info.Formats.begin(), info.Formats.end(), format) == info.Formats.end())
          info.Formats.push_back(format);
      }
    }
    // Releases the reference gstvMonitorDevices handed over; the name and formats have been copied
    // by now.
    g.object_unref(device);
    result.push_back(std::move(info));
  }
  // Added at the end so that the real devices keep their indexes whether the switch is on or off.
  if (detail::gstvTestSwitch() != nullptr) result.push_back({detail::kGstvTestSourceName, detail::gstvTestFormats(), true});
  return result;
}

// Built like gstVideoDevices but with names only. Positions in this list are what AudioDeviceIndex
// refers to, so the test source again comes last.
std::vector<std::string> gstAudioDevices() {
  std::vector<std::string> result;
  if (!gstVideoAvailable()) return result;
  for (GstDevice* device : detail::gstvMonitorDevices("Audio/Source")) {
    result.push_back(detail::gstvTakeText(detail::gstv().device_get_display_name(device)));
    detail::gstv().object_unref(device);
  }
  if (detail::gstvTestSwitch() != nullptr) result.push_back(detail::kGstvTestAudioSourceName);
  return result;
}

namespace {

// True when GStreamer knows all the named elements; stops at the first one missing. Requires a
// started GStreamer and names that are not null.
bool gstvHasElements(std::initializer_list<const char*> Factories) {
  const detail::GstvEntries& g = detail::gstv();
  for (const char* name : Factories) {
    GstElementFactory* factory = g.element_factory_find(name);
    if (factory == nullptr) return false;
    // The lookup returns a reference of its own, which is given back because only the existence
    // matters here.
    g.object_unref(factory);
  }
  return true;
}

}  // namespace

std::vector<std::string> gstVideoEncoders() {
  std::vector<std::string> result;
  // Files are written as AVI, so without the multiplexer no encoder is of use and the list stays
  // empty.
  if (!gstVideoAvailable() || !gstvHasElements({"avimux"})) return result;
  for (const detail::GstvEncoder& encoder : detail::gstvVideoEncoderTable())
    if (gstvHasElements({encoder.factory})) result.push_back(encoder.name);
  return result;
}

std::vector<std::string> gstAudioEncoders() {
  std::vector<std::string> result;
  // Sound also has to be converted and resampled on its way to the encoder, so these elements are
  // required even for PCM.
  if (!gstVideoAvailable() || !gstvHasElements({"avimux", "audioconvert", "audioresample"})) return result;
  for (const detail::GstvEncoder& encoder : detail::gstvAudioEncoderTable())
    if (encoder.factory == nullptr || gstvHasElements({encoder.factory})) result.push_back(encoder.name);
  return result;
}

bool gstVideoProcessingAvailable() {
  // The availability test must come first: gstvHasElements calls bound functions, which are there
  // only after a successful load.
  return gstVideoAvailable() && gstvHasElements({"videocrop", "videoflip", "videoscale", "videoconvert"});
}

std::string gstUriOf(const std::string& FileName) {
  // Tested before GStreamer is asked for, so an address passes through unchanged even where
  // GStreamer is missing.
  if (FileName.find("://") != std::string::npos) return FileName;
  if (!gstVideoAvailable()) return {};
  // No error is collected; when the conversion fails, the null text becomes an empty string, the
  // same answer as without GStreamer.
  return detail::gstvTakeText(detail::gstv().filename_to_uri(FileName.c_str(), nullptr));
}

bool gstFileReadable(const std::string& FileName, std::string& Failure) {
  // An address is not checked at all; whether it can be reached shows when it is opened.
  if (FileName.find("://") != std::string::npos) return true;
  // Opened without waiting, so that a pipe or a device does not hold the
  // caller; only a regular file is a media file.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Failure = "Cannot read \"" + FileName + "\": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Opening alone is not enough: a directory can be opened for reading too. The type is taken from
  // the open descriptor, so it describes the very file that was opened, not whatever the name
  // points to later.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  // Failure is written only when the answer is false; after a success it keeps its former text.
  if (!regular) Failure = "Cannot read \"" + FileName + "\": not a regular file";
  return regular;
}


}  // namespace varnexa
