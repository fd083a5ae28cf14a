#pragma once
// What the two halves of the video layer share: GStreamer's entry points
// (opened by the first call), owners of its objects, and the translations
// between its caps and samples and our frame records. Only gst_video.cpp
// and gst_pipeline.cpp include it.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/devices/gst_video.h"

namespace varnexa::detail {

// GStreamer, GLib and the app library, opened by the first call. Only the
// headers are used at build time; every call goes through these entries.
struct GstvEntries {
  decltype(&::gst_init_check) init_check = nullptr;
  decltype(&::gst_element_factory_make) element_factory_make = nullptr;
  decltype(&::gst_element_factory_find) element_factory_find = nullptr;
  decltype(&::gst_pipeline_new) pipeline_new = nullptr;
  decltype(&::gst_bin_add) bin_add = nullptr;
  decltype(&::gst_bin_get_by_name) bin_get_by_name = nullptr;
  decltype(&::gst_element_link) element_link = nullptr;
  decltype(&::gst_element_set_state) element_set_state = nullptr;
  decltype(&::gst_element_get_state) element_get_state = nullptr;
  decltype(&::gst_element_get_bus) element_get_bus = nullptr;
  decltype(&::gst_element_send_event) element_send_event = nullptr;
  decltype(&::gst_element_post_message) element_post_message = nullptr;
  decltype(&::gst_element_query_duration) element_query_duration = nullptr;
  decltype(&::gst_element_query_position) element_query_position = nullptr;
  decltype(&::gst_element_seek_simple) element_seek_simple = nullptr;
  decltype(&::gst_object_unref) object_unref = nullptr;
  decltype(&::gst_object_ref) object_ref = nullptr;
  decltype(&::gst_object_ref_sink) object_ref_sink = nullptr;
  decltype(&::gst_bus_set_sync_handler) bus_set_sync_handler = nullptr;
  decltype(&::gst_message_parse_error) message_parse_error = nullptr;
  decltype(&::gst_message_new_error) message_new_error = nullptr;
  decltype(&::gst_core_error_quark) core_error_quark = nullptr;
  decltype(&::gst_caps_from_string) caps_from_string = nullptr;
  decltype(&::gst_caps_get_size) caps_get_size = nullptr;
  decltype(&::gst_caps_get_structure) caps_get_structure = nullptr;
  decltype(&::gst_mini_object_unref) mini_object_unref = nullptr;
  decltype(&::gst_structure_get_name) structure_get_name = nullptr;
  decltype(&::gst_structure_get_string) structure_get_string = nullptr;
  decltype(&::gst_structure_get_int) structure_get_int = nullptr;
  decltype(&::gst_structure_get_fraction) structure_get_fraction = nullptr;
  decltype(&::gst_sample_get_buffer) sample_get_buffer = nullptr;
  decltype(&::gst_sample_get_caps) sample_get_caps = nullptr;
  decltype(&::gst_buffer_map) buffer_map = nullptr;
  decltype(&::gst_buffer_unmap) buffer_unmap = nullptr;
  decltype(&::gst_event_new_eos) event_new_eos = nullptr;
  decltype(&::gst_event_new_step) event_new_step = nullptr;
  decltype(&::gst_device_monitor_new) device_monitor_new = nullptr;
  decltype(&::gst_device_monitor_add_filter) device_monitor_add_filter = nullptr;
  decltype(&::gst_device_monitor_start) device_monitor_start = nullptr;
  decltype(&::gst_device_monitor_stop) device_monitor_stop = nullptr;
  decltype(&::gst_device_monitor_get_devices) device_monitor_get_devices = nullptr;
  decltype(&::gst_device_get_display_name) device_get_display_name = nullptr;
  decltype(&::gst_device_get_caps) device_get_caps = nullptr;
  decltype(&::gst_device_create_element) device_create_element = nullptr;
  decltype(&::gst_util_set_object_arg) util_set_object_arg = nullptr;
  decltype(&::gst_pipeline_use_clock) pipeline_use_clock = nullptr;
  decltype(&::gst_pipeline_get_clock) pipeline_get_clock = nullptr;
  decltype(&::gst_system_clock_obtain) system_clock_obtain = nullptr;
  decltype(&::gst_element_get_static_pad) element_get_static_pad = nullptr;
  decltype(&::gst_pad_get_current_caps) pad_get_current_caps = nullptr;
  decltype(&::gst_pad_send_event) pad_send_event = nullptr;
  decltype(&::gst_pad_add_probe) pad_add_probe = nullptr;
  decltype(&::gst_filename_to_uri) filename_to_uri = nullptr;
  decltype(&::gst_parse_bin_from_description) parse_bin_from_description = nullptr;
  // Missing from GStreamer builds without debugging; SaveGraph then writes nothing.
  decltype(&::gst_debug_bin_to_dot_data) debug_bin_to_dot_data = nullptr;
  decltype(&::gst_app_sink_set_callbacks) app_sink_set_callbacks = nullptr;
  decltype(&::gst_app_sink_try_pull_sample) app_sink_try_pull_sample = nullptr;
  decltype(&::gst_app_sink_try_pull_preroll) app_sink_try_pull_preroll = nullptr;
  decltype(&::g_object_set) object_set = nullptr;
  decltype(&::g_object_get) object_get = nullptr;
  decltype(&::g_object_class_find_property) object_class_find_property = nullptr;
  decltype(&::gst_child_proxy_get_children_count) child_proxy_get_children_count = nullptr;
  decltype(&::gst_child_proxy_get_child_by_index) child_proxy_get_child_by_index = nullptr;
  decltype(&::g_free) free = nullptr;
  decltype(&::g_error_free) error_free = nullptr;
  decltype(&::g_error_new_literal) error_new_literal = nullptr;
  decltype(&::g_list_free) list_free = nullptr;

  bool ok = false;
  std::string failure;

  GstvEntries();
};

const GstvEntries& gstv();

// A GStreamer mini object (caps, sample) owned by the holder.
struct GstvMiniUnref {
  void operator()(void* Object) const {
    if (Object != nullptr) gstv().mini_object_unref(static_cast<GstMiniObject*>(Object));
  }
};
using GstvCaps = std::unique_ptr<GstCaps, GstvMiniUnref>;
using GstvSample = std::unique_ptr<GstSample, GstvMiniUnref>;

// Drops an object the caller made and still holds by a floating reference
// (one never added to a bin).
inline void gstvDropFloating(gpointer Object) {
  if (Object != nullptr) gstv().object_unref(gstv().object_ref_sink(Object));
}

// Time-out of state changes.
constexpr GstClockTime kGstvStateWait = 10 * GST_SECOND;

// Caps text of a frame type; only our own table's names and numbers go in
// ("" for a subtype we do not know).
std::string gstvCapsText(const GstVideoFormat& Format);
// The frame type of one caps structure; an empty SubType when it is not one
// of ours or not fixed.
GstVideoFormat gstvFormatOf(const GstStructure* Structure);
// The frame of a sample, repacked tight; false for one we cannot read.
bool gstvFrameOf(GstSample* Sample, GstVideoFrame& Frame);
// The encoders of written files: our name and GStreamer's element (nullptr:
// the samples go in as they are).
struct GstvEncoder {
  const char* name;
  const char* factory;
};
const std::vector<GstvEncoder>& gstvVideoEncoderTable();
const std::vector<GstvEncoder>& gstvAudioEncoderTable();
extern const char* const kGstvTestAudioSourceName;

// Caps text of an audio sample type ("" for a subtype we do not know).
std::string gstvAudioCapsText(const GstAudioFormat& Format);
// The audio frame of a sample; false for one we cannot read.
bool gstvAudioFrameOf(GstSample* Sample, GstAudioFrame& Frame);
// The test source's switch value, nullptr when it is off.
const char* gstvTestSwitch();
// The monitor's devices of Class (GstDevice references the caller unrefs).
std::vector<GstDevice*> gstvMonitorDevices(const char* Class);
// Text GStreamer allocated, copied and freed.
std::string gstvTakeText(gchar* Text);

}  // namespace varnexa::detail
