// The native JPEG engine over libjpeg (6b API).
//
// libjpeg reports errors through its error-exit method, which must not
// return. Every operation that enters the library arms a jump buffer first
// (guarded below); the error exit jumps back to that frame, which has not
// yet left C++ code, and the operation raises EVXJpegException from there.
// The frames jumped over are the library's own and one trivial lambda call,
// so no destructor is skipped. The callbacks we hand the library (source and
// destination managers, progress monitor) never let an exception out.

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "codecs/jpeg/jpeg_engine.h"
#include "foundation/failure.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Stream input and output go through buffers of this size.
constexpr size_t kStreamBufferSize = 65536;
// More scans than any real progressive file has: a hostile file with
// thousands of tiny scans would otherwise keep the decoder busy for minutes.
constexpr int kMaxScans = 1000;
// Memory the library may take for its whole-image buffers (progressive and
// multi-scan files); beyond it the file is refused, not decoded.
constexpr long kMaxLibraryMemory = 1L << 30;

struct ErrorManager {
  jpeg_error_mgr pub;
  // Where the error exit returns to; armed while an operation is in the
  // library.
  std::jmp_buf jump;
  bool armed = false;
  char message[JMSG_LENGTH_MAX] = {};
  pboolean aborting = nullptr;
};

// A failure through the pack's one path: the flag and its reason (neither
// after DisableAbortings).
void failWith(pboolean Flag, const char* Reason) noexcept {
  if (Flag == nullptr) return;
  TProgressRec target;
  target.Aborting = Flag;
  abortWith(target, Reason);
}

[[noreturn]] void jumpBack(ErrorManager* err) noexcept { std::longjmp(err->jump, 1); }

void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  // The flag goes up with the library's message as its reason; the
  // operation raises the message as well.
  std::array<char, JMSG_LENGTH_MAX + 8> reason{};
  std::snprintf(reason.data(), reason.size(), "JPEG: %s", err->message);
  failWith(err->aborting, reason.data());
  // Stopping before the last row is the caller's right: the library goes on
  // and finishes normally.
  if (cinfo->err->msg_code == JERR_TOO_LITTLE_DATA) return;
  if (!err->armed) {
    // Every call into the library is guarded; this cannot be reached.
    std::abort();
  }
  jumpBack(err);
}

void emitMessage(j_common_ptr cinfo, int msg_level) {
  // Warnings are counted; trace messages are ignored.
  if (msg_level == -1) cinfo->err->num_warnings++;
}

void outputMessage(j_common_ptr /*cinfo*/) {}

void resetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// Stops files whose scans never end (see kMaxScans).
void progressMonitor(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, d->input_scan_number);
  }
}

struct SourceManager {
  jpeg_source_mgr pub;
  TStream* stream = nullptr;
  bool startOfFile = true;
  pboolean aborting = nullptr;
  std::vector<JOCTET> buffer;
};

void initSource(j_decompress_ptr cinfo) {
  reinterpret_cast<SourceManager*>(cinfo->src)->startOfFile = true;
}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  int64_t got = 0;
  try {
    got = src->stream->Read(src->buffer.data(), static_cast<int64_t>(src->buffer.size()));
  } catch (...) {
    // A stream that fails reads as one that ends here.
    got = 0;
    failWith(src->aborting, "JPEG: the stream could not be read");
  }
  if (got <= 0) {
    if (src->startOfFile) failWith(src->aborting, "JPEG: the stream holds no data");
    // An end-of-image marker lets the decoder finish what it has. The
    // warning tells the caller that the rest of the image is made up: the
    // decoders say nothing of their own where the data ends between two
    // scans, nor the arithmetic decoder anywhere.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->pub.next_input_byte = src->buffer.data();
  src->pub.bytes_in_buffer = static_cast<size_t>(got);
  src->startOfFile = false;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  auto count = static_cast<size_t>(num_bytes);
  while (count > src->pub.bytes_in_buffer) {
    count -= src->pub.bytes_in_buffer;
    (void)fillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= count;
}

void termSource(j_decompress_ptr /*cinfo*/) {}

struct DestManager {
  jpeg_destination_mgr pub;
  TStream* stream = nullptr;
  pboolean aborting = nullptr;
  std::vector<JOCTET> buffer;
};

void writeOut(DestManager* dest, size_t count) noexcept {
  bool written = false;
  try {
    written = dest->stream->Write(dest->buffer.data(), static_cast<int64_t>(count)) == static_cast<int64_t>(count);
  } catch (...) {
    written = false;
  }
  if (!written) failWith(dest->aborting, "JPEG: the stream took fewer bytes than written");
}

void initDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer.data();
  dest->pub.free_in_buffer = dest->buffer.size();
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
  writeOut(dest, dest->buffer.size());
  dest->pub.next_output_byte = dest->buffer.data();
  dest->pub.free_in_buffer = dest->buffer.size();
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
  const size_t used = dest->buffer.size() - dest->pub.free_in_buffer;
  if (used > 0) writeOut(dest, used);
}

VXJ_COLOR_SPACE fromLibrary(J_COLOR_SPACE Value) noexcept {
  switch (Value) {
    case JCS_GRAYSCALE: return VXJCS_GRAYSCALE;
    case JCS_RGB:
    case JCS_EXT_BGR: return VXJCS_RGB;
    case JCS_YCbCr: return VXJCS_YCbCr;
    case JCS_CMYK: return VXJCS_CMYK;
    case JCS_YCCK: return VXJCS_YCCK;
    default: return VXJCS_UNKNOWN;
  }
}

J_COLOR_SPACE toLibrary(VXJ_COLOR_SPACE Value) noexcept {
  switch (Value) {
    case VXJCS_GRAYSCALE: return JCS_GRAYSCALE;
    case VXJCS_RGB: return JCS_RGB;
    case VXJCS_YCbCr: return JCS_YCbCr;
    case VXJCS_CMYK: return JCS_CMYK;
    case VXJCS_YCCK: return JCS_YCCK;
    default: return JCS_UNKNOWN;
  }
}

J_DCT_METHOD dctOf(VXJ_DCT_METHOD Value) noexcept {
  switch (Value) {
    case VXJDCT_IFAST: return JDCT_IFAST;
    case VXJDCT_FLOAT: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
  }
}

}  // namespace

struct TVXNativeJPEG::Impl {
  std::unique_ptr<jpeg_decompress_struct> decomp;
  bool decompCreated = false;
  std::unique_ptr<ErrorManager> err;
  jpeg_saved_marker_ptr cursor = nullptr;
  std::unique_ptr<jpeg_compress_struct> comp;
  bool compCreated = false;
  std::unique_ptr<SourceManager> src;
  std::unique_ptr<DestManager> dest;
  jpeg_progress_mgr progress{};

  [[noreturn]] void raise() {
    throw EVXJpegException(err != nullptr ? err->message : "JPEG library error");
  }

  // Runs Fn (a call into the library) with the error exit armed; a library
  // error comes back here and leaves as EVXJpegException.
  template <class Fn>
  auto guarded(Fn&& fn) -> std::invoke_result_t<Fn> {
    if (err == nullptr) throw EVXJpegException("JPEG engine used without an error manager");
    if (setjmp(err->jump) != 0) {
      err->armed = false;
      raise();
    }
    err->armed = true;
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
      fn();
      err->armed = false;
    } else {
      auto result = fn();
      err->armed = false;
      return result;
    }
  }

  jpeg_decompress_struct& d() {
    if (!decompCreated) throw EVXJpegException("JPEG decompressor not created");
    return *decomp;
  }
  jpeg_compress_struct& c() {
    if (!compCreated) throw EVXJpegException("JPEG compressor not created");
    return *comp;
  }
};

TVXNativeJPEG::TVXNativeJPEG() : fImpl(std::make_unique<Impl>()) {}

TVXNativeJPEG::~TVXNativeJPEG() {
  // Whatever the caller left open is closed here; destroying never raises.
  if (fImpl->decompCreated) jpeg_destroy_decompress(fImpl->decomp.get());
  if (fImpl->compCreated) jpeg_destroy_compress(fImpl->comp.get());
}

// ---- decompression objects ------------------------------------------------------------

void TVXNativeJPEG::Decomp_AllocDecompStruct() {
  fImpl->decomp = std::make_unique<jpeg_decompress_struct>();
  std::memset(fImpl->decomp.get(), 0, sizeof(jpeg_decompress_struct));
}

void TVXNativeJPEG::Decomp_FreeDecompStruct() {
  Decomp_DestroyDecompress();
  fImpl->decomp.reset();
}

void TVXNativeJPEG::CreateErrorManager(pboolean aborting) {
  auto err = std::make_unique<ErrorManager>();
  jpeg_std_error(&err->pub);
  err->pub.error_exit = errorExit;
  err->pub.emit_message = emitMessage;
  err->pub.output_message = outputMessage;
  err->pub.reset_error_mgr = resetErrorMgr;
  err->aborting = aborting;
  fImpl->err = std::move(err);
}

void TVXNativeJPEG::FreeErrorManager() {
  // The objects still hold it; they are closed first.
  Decomp_DestroyDecompress();
  Comp_DestroyCompress();
  fImpl->err.reset();
}

void TVXNativeJPEG::Decomp_SetErrorManager() {
  if (fImpl->decomp == nullptr || fImpl->err == nullptr) throw EVXJpegException("JPEG decompressor not allocated");
  fImpl->decomp->err = &fImpl->err->pub;
}

void TVXNativeJPEG::DisableAbortings() {
  if (fImpl->err != nullptr) fImpl->err->aborting = nullptr;
  if (fImpl->src != nullptr) fImpl->src->aborting = nullptr;
  if (fImpl->dest != nullptr) fImpl->dest->aborting = nullptr;
}

int32_t TVXNativeJPEG::GetNumWarnings() {
  return fImpl->err != nullptr ? static_cast<int32_t>(fImpl->err->pub.num_warnings) : 0;
}

int32_t TVXNativeJPEG::GetErrMsgCode() { return fImpl->err != nullptr ? fImpl->err->pub.msg_code : 0; }

void TVXNativeJPEG::Decomp_CreateDecompress() {
  if (fImpl->decomp == nullptr || fImpl->decomp->err == nullptr)
    throw EVXJpegException("JPEG decompressor not allocated");
  jpeg_decompress_struct* d = fImpl->decomp.get();
  fImpl->guarded([d] { jpeg_create_decompress(d); });
  fImpl->decompCreated = true;
  d->mem->max_memory_to_use = kMaxLibraryMemory;
  fImpl->progress.progress_monitor = progressMonitor;
  d->progress = &fImpl->progress;
}

void TVXNativeJPEG::Decomp_DestroyDecompress() {
  if (!fImpl->decompCreated) return;
  fImpl->decompCreated = false;
  fImpl->cursor = nullptr;
  jpeg_destroy_decompress(fImpl->decomp.get());
}

// ---- decompression reading ------------------------------------------------------------

void TVXNativeJPEG::Decomp_SetupReadStream(TStream* stream, pboolean aborting) {
  if (stream == nullptr) throw EVXJpegException("JPEG input stream missing");
  jpeg_decompress_struct& d = fImpl->d();
  if (fImpl->src == nullptr) {
    fImpl->src = std::make_unique<SourceManager>();
    fImpl->src->buffer.resize(kStreamBufferSize);
    fImpl->src->pub.init_source = initSource;
    fImpl->src->pub.fill_input_buffer = fillInputBuffer;
    fImpl->src->pub.skip_input_data = skipInputData;
    fImpl->src->pub.resync_to_restart = jpeg_resync_to_restart;
    fImpl->src->pub.term_source = termSource;
  }
  // A new stream starts with an empty buffer (a tables stream may come
  // first).
  fImpl->src->stream = stream;
  fImpl->src->aborting = aborting;
  fImpl->src->pub.next_input_byte = nullptr;
  fImpl->src->pub.bytes_in_buffer = 0;
  d.src = &fImpl->src->pub;
}

void TVXNativeJPEG::Decomp_CleanupReadStream() {
  if (fImpl->decomp != nullptr && fImpl->src != nullptr && fImpl->decomp->src == &fImpl->src->pub)
    fImpl->decomp->src = nullptr;
  fImpl->src.reset();
}

void TVXNativeJPEG::Decomp_ReadHeader(bool requireImage) {
  jpeg_decompress_struct* d = &fImpl->d();
  fImpl->guarded([d, requireImage] { (void)jpeg_read_header(d, requireImage ? TRUE : FALSE); });
}

void TVXNativeJPEG::Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) {
  jpeg_decompress_struct* d = &fImpl->d();
  fImpl->guarded([d, markerCode, lengthLimit] { jpeg_save_markers(d, markerCode, lengthLimit); });
}

void TVXNativeJPEG::Decomp_StartDecompress() {
  jpeg_decompress_struct* d = &fImpl->d();
  fImpl->guarded([d] { (void)jpeg_start_decompress(d); });
}

uint32_t TVXNativeJPEG::Decomp_GetOutputWidth() { return fImpl->d().output_width; }
uint32_t TVXNativeJPEG::Decomp_GetOutputHeight() { return fImpl->d().output_height; }
int32_t TVXNativeJPEG::Decomp_GetOutputComponents() { return fImpl->d().output_components; }
uint32_t TVXNativeJPEG::Decomp_GetOutputScanline() { return fImpl->d().output_scanline; }

uint32_t TVXNativeJPEG::Decomp_ReadScanlines(JSampArray scanlines, uint32_t max_lines) {
  jpeg_decompress_struct* d = &fImpl->d();
  return fImpl->guarded([d, scanlines, max_lines] {
    return static_cast<uint32_t>(jpeg_read_scanlines(d, reinterpret_cast<JSAMPARRAY>(scanlines), max_lines));
  });
}

// ---- decompression parameters ----------------------------------------------------------

void TVXNativeJPEG::Decomp_FinishDecompress() {
  jpeg_decompress_struct* d = &fImpl->d();
  fImpl->guarded([d] { (void)jpeg_finish_decompress(d); });
}

void TVXNativeJPEG::Decomp_SetOutColorSpace(VXJ_COLOR_SPACE Value) {
  jpeg_decompress_struct& d = fImpl->d();
  // Converted colour rows come blue first; RGB-coded files keep their order.
  if (Value == VXJCS_RGB && d.jpeg_color_space != JCS_RGB)
    d.out_color_space = JCS_EXT_BGR;
  else
    d.out_color_space = toLibrary(Value);
}

VXJ_COLOR_SPACE TVXNativeJPEG::Decomp_GetOutColorSpace() { return fromLibrary(fImpl->d().out_color_space); }
VXJ_COLOR_SPACE TVXNativeJPEG::Decomp_GetJpegColorSpace() { return fromLibrary(fImpl->d().jpeg_color_space); }
void TVXNativeJPEG::Decomp_SetDCTMethod(VXJ_DCT_METHOD Value) { fImpl->d().dct_method = dctOf(Value); }
uint8_t TVXNativeJPEG::Decomp_GetDensityUnit() { return fImpl->d().density_unit; }
uint16_t TVXNativeJPEG::Decomp_GetXDensity() { return fImpl->d().X_density; }
uint16_t TVXNativeJPEG::Decomp_GetYDensity() { return fImpl->d().Y_density; }
bool TVXNativeJPEG::Decomp_GetProgressiveMode() { return fImpl->d().progressive_mode != 0; }
uint32_t TVXNativeJPEG::Decomp_GetImageWidth() { return fImpl->d().image_width; }
uint32_t TVXNativeJPEG::Decomp_GetImageHeight() { return fImpl->d().image_height; }

void TVXNativeJPEG::Decomp_SetScale(uint32_t num, uint32_t den) {
  jpeg_decompress_struct& d = fImpl->d();
  d.scale_num = num;
  d.scale_denom = den;
}

bool TVXNativeJPEG::frameLayout(detail::JpegFrameLayout& Layout) {
  if (!fImpl->decompCreated) return false;
  const jpeg_decompress_struct& d = *fImpl->decomp;
  if (d.comp_info == nullptr || d.num_components < 1) return false;
  Layout = {};
  Layout.width = d.image_width;
  Layout.height = d.image_height;
  Layout.components = d.num_components;
  for (int i = 0; i < d.num_components; ++i) {
    const jpeg_component_info& c = d.comp_info[i];
    Layout.samplingSum += c.h_samp_factor * c.v_samp_factor;
    Layout.maxH = std::max(Layout.maxH, c.h_samp_factor);
    Layout.maxV = std::max(Layout.maxV, c.v_samp_factor);
  }
  Layout.progressive = d.progressive_mode != 0;
  Layout.arithmetic = d.arith_code != 0;
  return true;
}

// ---- marker cursor -----------------------------------------------------------------------

void TVXNativeJPEG::Decomp_GetMarkerList() { fImpl->cursor = fImpl->d().marker_list; }
uint8_t TVXNativeJPEG::GetMarkerID() { return fImpl->cursor != nullptr ? fImpl->cursor->marker : 0; }
void* TVXNativeJPEG::GetMarkerData() { return fImpl->cursor != nullptr ? fImpl->cursor->data : nullptr; }
uint32_t TVXNativeJPEG::GetMarkerLength() {
  return fImpl->cursor != nullptr ? fImpl->cursor->data_length : 0;
}
void TVXNativeJPEG::GetMarkerNext() {
  if (fImpl->cursor != nullptr) fImpl->cursor = fImpl->cursor->next;
}
bool TVXNativeJPEG::HasMarkers() { return fImpl->cursor != nullptr; }

// ---- compression objects and header ----------------------------------------------------------

void TVXNativeJPEG::Comp_AllocCompStruct() {
  fImpl->comp = std::make_unique<jpeg_compress_struct>();
  std::memset(fImpl->comp.get(), 0, sizeof(jpeg_compress_struct));
}

void TVXNativeJPEG::Comp_FreeCompStruct() {
  Comp_DestroyCompress();
  fImpl->comp.reset();
}

void TVXNativeJPEG::Comp_SetErrorManager() {
  if (fImpl->comp == nullptr || fImpl->err == nullptr) throw EVXJpegException("JPEG compressor not allocated");
  fImpl->comp->err = &fImpl->err->pub;
}

void TVXNativeJPEG::Comp_CreateCompress() {
  if (fImpl->comp == nullptr || fImpl->comp->err == nullptr) throw EVXJpegException("JPEG compressor not allocated");
  jpeg_compress_struct* c = fImpl->comp.get();
  fImpl->guarded([c] { jpeg_create_compress(c); });
  fImpl->compCreated = true;
}

void TVXNativeJPEG::Comp_DestroyCompress() {
  if (!fImpl->compCreated) return;
  fImpl->compCreated = false;
  jpeg_destroy_compress(fImpl->comp.get());
}

void TVXNativeJPEG::Comp_SetupWriteStream(TStream* stream, pboolean aborting) {
  if (stream == nullptr) throw EVXJpegException("JPEG output stream missing");
  jpeg_compress_struct& c = fImpl->c();
  if (fImpl->dest == nullptr) {
    fImpl->dest = std::make_unique<DestManager>();
    fImpl->dest->buffer.resize(kStreamBufferSize);
    fImpl->dest->pub.init_destination = initDestination;
    fImpl->dest->pub.empty_output_buffer = emptyOutputBuffer;
    fImpl->dest->pub.term_destination = termDestination;
  }
  fImpl->dest->stream = stream;
  fImpl->dest->aborting = aborting;
  c.dest = &fImpl->dest->pub;
}

void TVXNativeJPEG::Comp_CleanupWriteStream() {
  if (fImpl->comp != nullptr && fImpl->dest != nullptr && fImpl->comp->dest == &fImpl->dest->pub)
    fImpl->comp->dest = nullptr;
  fImpl->dest.reset();
}

void TVXNativeJPEG::Comp_SetImageWidth(uint32_t Value) { fImpl->c().image_width = Value; }
void TVXNativeJPEG::Comp_SetImageHeight(uint32_t Value) { fImpl->c().image_height = Value; }
void TVXNativeJPEG::Comp_SetInputComponents(int32_t Value) { fImpl->c().input_components = Value; }

void TVXNativeJPEG::Comp_SetInColorSpace(VXJ_COLOR_SPACE Value) {
  // Colour rows arrive blue first (see Comp_SetColorSpace for RGB files).
  fImpl->c().in_color_space = Value == VXJCS_RGB ? JCS_EXT_BGR : toLibrary(Value);
}

void TVXNativeJPEG::Comp_SetColorSpace(VXJ_COLOR_SPACE Value) {
  jpeg_compress_struct* c = &fImpl->c();
  // An RGB-coded file takes its rows as it stores them, red first.
  if (Value == VXJCS_RGB && c->in_color_space == JCS_EXT_BGR) c->in_color_space = JCS_RGB;
  const J_COLOR_SPACE space = toLibrary(Value);
  fImpl->guarded([c, space] { jpeg_set_colorspace(c, space); });
}

void TVXNativeJPEG::Comp_SetDefaults() {
  jpeg_compress_struct* c = &fImpl->c();
  fImpl->guarded([c] { jpeg_set_defaults(c); });
}

// ---- compression parameters and writing -------------------------------------------------------

void TVXNativeJPEG::Comp_SetDensityUnit(uint8_t Value) { fImpl->c().density_unit = Value; }
void TVXNativeJPEG::Comp_SetXDensity(uint16_t Value) { fImpl->c().X_density = Value; }
void TVXNativeJPEG::Comp_SetYDensity(uint16_t Value) { fImpl->c().Y_density = Value; }
void TVXNativeJPEG::Comp_SetDCTMethod(VXJ_DCT_METHOD Value) { fImpl->c().dct_method = dctOf(Value); }
void TVXNativeJPEG::Comp_SetOptimizeCoding(bool Value) { fImpl->c().optimize_coding = Value ? TRUE : FALSE; }

void TVXNativeJPEG::Comp_SetSmoothingFactor(int32_t Value) {
  // The library takes 0 to 100.
  fImpl->c().smoothing_factor = Value < 0 ? 0 : (Value > 100 ? 100 : Value);
}

void TVXNativeJPEG::Comp_SetQuality(int32_t quality, bool baseline) {
  jpeg_compress_struct* c = &fImpl->c();
  fImpl->guarded([c, quality, baseline] { jpeg_set_quality(c, quality, baseline ? TRUE : FALSE); });
}

void TVXNativeJPEG::Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) {
  jpeg_compress_struct& c = fImpl->c();
  if (c.comp_info == nullptr || componentIndex < 0 || componentIndex >= c.num_components) return;
  c.comp_info[componentIndex].h_samp_factor = H;
  c.comp_info[componentIndex].v_samp_factor = V;
}

void TVXNativeJPEG::Comp_SetWriteJFIFHeader(bool Value) { fImpl->c().write_JFIF_header = Value ? TRUE : FALSE; }

void TVXNativeJPEG::Comp_SimpleProgression() {
  jpeg_compress_struct* c = &fImpl->c();
  fImpl->guarded([c] { jpeg_simple_progression(c); });
}

void TVXNativeJPEG::Comp_StartCompress(bool writeAllTables) {
  jpeg_compress_struct* c = &fImpl->c();
  fImpl->guarded([c, writeAllTables] { jpeg_start_compress(c, writeAllTables ? TRUE : FALSE); });
}

void TVXNativeJPEG::Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) {
  jpeg_compress_struct* c = &fImpl->c();
  const auto* data = static_cast<const JOCTET*>(markerPtr);
  fImpl->guarded([c, markerID, data, markerLength] { jpeg_write_marker(c, markerID, data, markerLength); });
}

uint32_t TVXNativeJPEG::Comp_GetNextScanlineIndex() { return fImpl->c().next_scanline; }

uint32_t TVXNativeJPEG::Comp_WriteScanlines(JSampArray scanlines, uint32_t maxLines) {
  jpeg_compress_struct* c = &fImpl->c();
  return fImpl->guarded([c, scanlines, maxLines] {
    return static_cast<uint32_t>(jpeg_write_scanlines(c, reinterpret_cast<JSAMPARRAY>(scanlines), maxLines));
  });
}

void TVXNativeJPEG::Comp_FinishCompress() {
  jpeg_compress_struct* c = &fImpl->c();
  fImpl->guarded([c] { jpeg_finish_compress(c); });
}

}  // namespace varnexa
