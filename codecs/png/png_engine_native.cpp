// The native PNG engines over libpng (Debian's libpng 1.6; its API serves the
// calls of 1.2).
//
// libpng reports a fatal error by calling our error callback and then
// jumping to the target armed in its structure. Every operation that enters
// the library arms that target in guarded() first; the jump comes back to
// that frame, which has not yet returned, and the operation raises EAbort
// from there. The frames jumped over are the library's own, our C callbacks
// (which hold no object with a destructor when they jump) and one trivial
// lambda, so nothing is left half-destroyed. Our callbacks never let an
// exception out: the codec's functions are noexcept.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "codecs/png/png_engine.h"
#include "foundation/gray_level.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// ISO 8859-1: the code page of tEXt and zTXt chunks and of every keyword.
constexpr uint32_t kLatin1 = 28591;
// Largest width and height a file may state; libpng refuses larger ones
// while it reads the header.
constexpr png_uint_32 kMaxSide = 1000000;
// Largest block one chunk (a compressed text, a profile) may inflate to.
constexpr png_alloc_size_t kMaxChunkBytes = 8000000;
// The PNG limit on keyword length.
constexpr size_t kMaxKeyword = 79;
// Largest block the library may take at once: twice its largest row buffer
// (a million 64-bit pixels) and its chunk limit. The library's own check of
// a chunk's stated length is only a warning when reading, so a damaged
// length would otherwise have it allocate and clear up to 2 GB before it
// finds the stream too short.
constexpr png_alloc_size_t kMaxAllocation = png_alloc_size_t{16} << 20;

// Where libpng's callbacks lead: the codec's functions and their pointers.
struct Callbacks {
  void* errorPtr = nullptr;
  PngErrorFunc errorFunc = nullptr;
  PngErrorFunc warnFunc = nullptr;
  void* ioPtr = nullptr;
  PngReadFunc readFunc = nullptr;
  PngWriteFunc writeFunc = nullptr;
  PngFlushFunc flushFunc = nullptr;
};

Callbacks* errorCallbacks(png_structp png) noexcept { return static_cast<Callbacks*>(png_get_error_ptr(png)); }
Callbacks* ioCallbacks(png_structp png) noexcept { return static_cast<Callbacks*>(png_get_io_ptr(png)); }

void onError(png_structp png, png_const_charp message) {
  const Callbacks* cb = errorCallbacks(png);
  if (cb != nullptr && cb->errorFunc != nullptr) cb->errorFunc(cb->errorPtr, message != nullptr ? message : "");
  png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
  const Callbacks* cb = errorCallbacks(png);
  if (cb != nullptr && cb->warnFunc != nullptr) cb->warnFunc(cb->errorPtr, message != nullptr ? message : "");
}

void onRead(png_structp png, png_bytep data, size_t length) {
  const Callbacks* cb = ioCallbacks(png);
  // A short read ends the operation without the error function.
  if (cb == nullptr || cb->readFunc == nullptr || !cb->readFunc(cb->ioPtr, data, length)) png_longjmp(png, 1);
}

void onWrite(png_structp png, png_bytep data, size_t length) {
  const Callbacks* cb = ioCallbacks(png);
  if (cb == nullptr || cb->writeFunc == nullptr || !cb->writeFunc(cb->ioPtr, data, length)) png_longjmp(png, 1);
}

void onFlush(png_structp png) {
  const Callbacks* cb = ioCallbacks(png);
  if (cb != nullptr && cb->flushFunc != nullptr) cb->flushFunc(cb->ioPtr);
}

// The library's allocator, refusing blocks beyond kMaxAllocation (the
// library then reports the chunk, or the image, as out of memory).
png_voidp limitedMalloc(png_structp /*png*/, png_alloc_size_t size) {
  return size <= kMaxAllocation ? std::malloc(size) : nullptr;
}

void plainFree(png_structp /*png*/, png_voidp block) { std::free(block); }

enum class State : uint8_t { Ready, Failed, Drained };

// Runs fn (calls into the library) with the error target armed; an error
// comes back here and leaves as EAbort.
template <class Fn>
auto guarded(png_structp png, State& state, Fn&& fn) -> std::invoke_result_t<Fn> {
  if (png == nullptr) throw EAbort("PNG engine used before it was created");
  if (state != State::Ready) throw EAbort("PNG engine used after an error");
  if (setjmp(png_jmpbuf(png)) != 0) {
    state = State::Failed;
    throw EAbort("PNG library error");
  }
  return fn();
}

// A sample of bitDepth bits as 8 bits, rounded.
uint8_t to8Bits(uint32_t value, int32_t bitDepth) noexcept {
  if (bitDepth == 8) return static_cast<uint8_t>(std::min<uint32_t>(value, 255));
  if (bitDepth < 1 || bitDepth > 16) return 0;
  const uint32_t max = (uint32_t{1} << bitDepth) - 1;
  value = std::min(value, max);
  return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// An 8-bit sample at bitDepth bits, rounded.
png_uint_16 fromByte(uint8_t value, int32_t bitDepth) noexcept {
  if (bitDepth == 16) return static_cast<png_uint_16>(value * 257);
  if (bitDepth < 1 || bitDepth > 8) return value;
  const uint32_t max = (uint32_t{1} << bitDepth) - 1;
  return static_cast<png_uint_16>((value * max + 127) / 255);
}

// Whether text has a Latin-1 form; Latin1 receives it.
bool toLatin1(const std::string& Text, std::string& Latin1) {
  Latin1 = Utf8ToAnsi(Text, kLatin1);
  return AnsiToUtf8(Latin1, kLatin1) == Text;
}

}  // namespace

// ---- reading ------------------------------------------------------------------------------------

struct TVXNativePngR::Impl {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Callbacks cb;
  State state = State::Ready;
  // The header as the file states it (the info structure changes with the
  // transformations).
  int32_t bitDepth = 0;
  int32_t colorType = 0;
  png_textp texts = nullptr;
  int textCount = 0;
  int textIndex = 0;
  png_colorp palette = nullptr;
  int paletteCount = 0;
  int paletteIndex = 0;

  template <class Fn>
  auto run(Fn&& fn) {
    return guarded(png, state, std::forward<Fn>(fn));
  }

  void destroy() noexcept {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
    texts = nullptr;
    textCount = 0;
    palette = nullptr;
    paletteCount = 0;
    state = State::Ready;
  }
};

TVXNativePngR::TVXNativePngR() : fImpl(std::make_unique<Impl>()) {}
TVXNativePngR::~TVXNativePngR() { fImpl->destroy(); }

void TVXNativePngR::Decomp_destroy() { fImpl->destroy(); }

bool TVXNativePngR::Decomp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) {
  fImpl->destroy();
  fImpl->cb.errorPtr = errorPtr;
  fImpl->cb.errorFunc = errorFunc;
  fImpl->cb.warnFunc = warnFunc;
  // libpng arms its own target while it creates the structure: a failure
  // comes back as nullptr. It also refuses an application that names
  // another minor version than its own, so the version it was built as is
  // named, not the 1.2 series whose calls these are.
  fImpl->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &fImpl->cb, onError, onWarning, nullptr, limitedMalloc,
                                        plainFree);
  if (fImpl->png == nullptr) return false;
  fImpl->info = png_create_info_struct(fImpl->png);
  if (fImpl->info == nullptr) {
    fImpl->destroy();
    return false;
  }
  png_set_user_limits(fImpl->png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(fImpl->png, kMaxChunkBytes);
  return true;
}

void TVXNativePngR::Decomp_setReadFunction(void* ioPtr, PngReadFunc readDataFunction) {
  fImpl->cb.ioPtr = ioPtr;
  fImpl->cb.readFunc = readDataFunction;
  Impl* d = fImpl.get();
  d->run([d] { png_set_read_fn(d->png, &d->cb, onRead); });
}

void TVXNativePngR::Decomp_readInfo() {
  Impl* d = fImpl.get();
  d->run([d] { png_read_info(d->png, d->info); });
  d->bitDepth = png_get_bit_depth(d->png, d->info);
  d->colorType = png_get_color_type(d->png, d->info);
}

void TVXNativePngR::Decomp_getIHDR(uint32_t& width, uint32_t& height, int32_t& bitDepth, int32_t& colorType,
                                   int32_t& interlaceType, int32_t& compressionType, int32_t& filterType) {
  Impl* d = fImpl.get();
  png_uint_32 w = 0;
  png_uint_32 h = 0;
  int depth = 0;
  int color = 0;
  int interlace = 0;
  int compression = 0;
  int filter = 0;
  d->run([&] { png_get_IHDR(d->png, d->info, &w, &h, &depth, &color, &interlace, &compression, &filter); });
  width = w;
  height = h;
  bitDepth = depth;
  colorType = color;
  interlaceType = interlace;
  compressionType = compression;
  filterType = filter;
}

int32_t TVXNativePngR::Decomp_getText() {
  Impl* d = fImpl.get();
  d->texts = nullptr;
  d->textCount = 0;
  d->textIndex = 0;
  if (d->png == nullptr) return 0;
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(d->png, d->info, &texts, &count);
  if (texts == nullptr || count < 0) return 0;
  d->texts = texts;
  d->textCount = count;
  return count;
}

std::string TVXNativePngR::getTextKey() {
  const Impl* d = fImpl.get();
  if (d->texts == nullptr || d->textIndex >= d->textCount) return {};
  const png_text& t = d->texts[d->textIndex];
  return t.key != nullptr ? AnsiToUtf8(t.key, kLatin1) : std::string();
}

std::string TVXNativePngR::getTextText() {
  const Impl* d = fImpl.get();
  if (d->texts == nullptr || d->textIndex >= d->textCount) return {};
  const png_text& t = d->texts[d->textIndex];
  if (t.text == nullptr) return {};
  // International text is UTF-8 already; the others are Latin-1.
  if (t.compression == PNG_ITXT_COMPRESSION_NONE || t.compression == PNG_ITXT_COMPRESSION_zTXt) return t.text;
  return AnsiToUtf8(t.text, kLatin1);
}

void TVXNativePngR::getTextNext() {
  if (fImpl->textIndex < fImpl->textCount) ++fImpl->textIndex;
}

TRGB TVXNativePngR::Decomp_getBackground(const TRGB& defaultValue) {
  const Impl* d = fImpl.get();
  if (d->png == nullptr) return defaultValue;
  png_color_16p bg = nullptr;
  if (png_get_bKGD(d->png, d->info, &bg) == 0 || bg == nullptr) return defaultValue;
  switch (d->colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp palette = nullptr;
      int count = 0;
      if (png_get_PLTE(d->png, d->info, &palette, &count) == 0 || palette == nullptr || bg->index >= count)
        return defaultValue;
      const png_color& c = palette[bg->index];
      return TRGB{c.blue, c.green, c.red};
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
      const uint8_t v = to8Bits(bg->gray, d->bitDepth);
      return TRGB{v, v, v};
    }
    default:
      return TRGB{to8Bits(bg->blue, d->bitDepth), to8Bits(bg->green, d->bitDepth), to8Bits(bg->red, d->bitDepth)};
  }
}

void TVXNativePngR::Decomp_setExpand() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_expand(d->png); });
}

void TVXNativePngR::Decomp_setStrip16() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_strip_16(d->png); });
}

void TVXNativePngR::Decomp_setPacking() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_packing(d->png); });
}

void TVXNativePngR::Decomp_setGrayToRGB() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_gray_to_rgb(d->png); });
}

void TVXNativePngR::Decomp_setBGR() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_bgr(d->png); });
}

void TVXNativePngR::Decomp_setSwap() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_swap(d->png); });
}

void TVXNativePngR::Decomp_setTRNStoAlpha() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_tRNS_to_alpha(d->png); });
}

int32_t TVXNativePngR::Decomp_setInterlaceHandling() {
  Impl* d = fImpl.get();
  return d->run([d] { return png_set_interlace_handling(d->png); });
}

void TVXNativePngR::Decomp_readUpdateInfo() {
  Impl* d = fImpl.get();
  d->run([d] { png_read_update_info(d->png, d->info); });
}

uint32_t TVXNativePngR::Decomp_getXPixelsPerMeter() {
  return fImpl->png != nullptr ? png_get_x_pixels_per_meter(fImpl->png, fImpl->info) : 0;
}

uint32_t TVXNativePngR::Decomp_getYPixelsPerMeter() {
  return fImpl->png != nullptr ? png_get_y_pixels_per_meter(fImpl->png, fImpl->info) : 0;
}

void TVXNativePngR::Decomp_getPalette(int32_t& numPalette) {
  Impl* d = fImpl.get();
  d->palette = nullptr;
  d->paletteCount = 0;
  d->paletteIndex = 0;
  numPalette = 0;
  if (d->png == nullptr) return;
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(d->png, d->info, &palette, &count) == 0 || palette == nullptr || count < 0) return;
  d->palette = palette;
  d->paletteCount = count;
  numPalette = count;
}

TRGB TVXNativePngR::getPalette() {
  const Impl* d = fImpl.get();
  if (d->palette == nullptr || d->paletteIndex >= d->paletteCount) return TRGB{};
  const png_color& c = d->palette[d->paletteIndex];
  return TRGB{c.blue, c.green, c.red};
}

void TVXNativePngR::getPaletteNext() {
  if (fImpl->paletteIndex < fImpl->paletteCount) ++fImpl->paletteIndex;
}

int32_t TVXNativePngR::Decomp_getInterlaceType() {
  return fImpl->png != nullptr ? png_get_interlace_type(fImpl->png, fImpl->info) : 0;
}

int32_t TVXNativePngR::Decomp_getChannels() {
  return fImpl->png != nullptr ? png_get_channels(fImpl->png, fImpl->info) : 0;
}

size_t TVXNativePngR::Decomp_getRowBytes() {
  return fImpl->png != nullptr ? png_get_rowbytes(fImpl->png, fImpl->info) : 0;
}

void TVXNativePngR::Decomp_readRows(uint8_t** row, uint8_t** displayRow, uint32_t numRows,
                                    PngErrorRecord* errorInfo) {
  Impl* d = fImpl.get();
  if (d->state == State::Drained) return;
  try {
    d->run([d, row, displayRow, numRows] { png_read_rows(d->png, row, displayRow, numRows); });
  } catch (const EAbort&) {
    // Compressed data beyond the image: what was read is the image. The
    // library cannot go on after its error, so nothing more is read.
    if (errorInfo == nullptr || !errorInfo->ExtraData) throw;
    d->state = State::Drained;
  }
}

void TVXNativePngR::Decomp_readEnd() {
  Impl* d = fImpl.get();
  if (d->state == State::Drained) return;
  // The chunks after the image go to the info structure: their texts join
  // the list.
  d->run([d] { png_read_end(d->png, d->info); });
}

void TVXNativePngR::Decomp_getTRNS(const uint8_t*& trans, int32_t& numTrans) {
  trans = nullptr;
  numTrans = 0;
  const Impl* d = fImpl.get();
  if (d->png == nullptr) return;
  png_bytep alpha = nullptr;
  int count = 0;
  if (png_get_tRNS(d->png, d->info, &alpha, &count, nullptr) == 0 || alpha == nullptr || count <= 0) return;
  trans = alpha;
  numTrans = count;
}

int32_t TVXNativePngR::sigCmp(const uint8_t* sig, size_t start, size_t numToCheck) {
  if (sig == nullptr) return 1;
  return png_sig_cmp(sig, start, numToCheck);
}

// ---- writing ------------------------------------------------------------------------------------

struct TVXNativePngW::Impl {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Callbacks cb;
  State state = State::Ready;
  int32_t bitDepth = 8;
  int32_t colorType = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> palette;

  template <class Fn>
  auto run(Fn&& fn) {
    return guarded(png, state, std::forward<Fn>(fn));
  }

  void destroy() noexcept {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    png = nullptr;
    info = nullptr;
    palette.clear();
    state = State::Ready;
  }
};

TVXNativePngW::TVXNativePngW() : fImpl(std::make_unique<Impl>()) {}
TVXNativePngW::~TVXNativePngW() { fImpl->destroy(); }

void TVXNativePngW::Comp_destroy() { fImpl->destroy(); }

bool TVXNativePngW::Comp_create(void* errorPtr, PngErrorFunc errorFunc, PngErrorFunc warnFunc) {
  fImpl->destroy();
  fImpl->cb.errorPtr = errorPtr;
  fImpl->cb.errorFunc = errorFunc;
  fImpl->cb.warnFunc = warnFunc;
  fImpl->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fImpl->cb, onError, onWarning);
  if (fImpl->png == nullptr) return false;
  fImpl->info = png_create_info_struct(fImpl->png);
  if (fImpl->info == nullptr) {
    fImpl->destroy();
    return false;
  }
  return true;
}

void TVXNativePngW::Comp_setWriteFunc(void* ioPtr, PngWriteFunc writeFunc, PngFlushFunc flushFunc) {
  fImpl->cb.ioPtr = ioPtr;
  fImpl->cb.writeFunc = writeFunc;
  fImpl->cb.flushFunc = flushFunc;
  Impl* d = fImpl.get();
  d->run([d] { png_set_write_fn(d->png, &d->cb, onWrite, onFlush); });
}

void TVXNativePngW::setPalette(const TRGB* inPalette, int32_t numPalette) {
  Impl* d = fImpl.get();
  if (inPalette == nullptr || numPalette <= 0) return;
  const int32_t count = std::min<int32_t>(numPalette, PNG_MAX_PALETTE_LENGTH);
  d->palette.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) d->palette[i] = png_color{inPalette[i].r, inPalette[i].g, inPalette[i].b};
  d->run([d, count] { png_set_PLTE(d->png, d->info, d->palette.data(), count); });
}

void TVXNativePngW::setTRNS(const uint8_t* trans, int32_t numTrans) {
  Impl* d = fImpl.get();
  if (trans == nullptr || numTrans <= 0) return;
  const int32_t count = std::min<int32_t>(numTrans, PNG_MAX_PALETTE_LENGTH);
  d->run([d, trans, count] { png_set_tRNS(d->png, d->info, trans, count, nullptr); });
}

void TVXNativePngW::setIHDR(uint32_t width, uint32_t height, int32_t bitDepth, int32_t colorType,
                            int32_t interlaceType, int32_t compressionType, int32_t filterType) {
  Impl* d = fImpl.get();
  d->run([=] {
    png_set_IHDR(d->png, d->info, width, height, bitDepth, colorType, interlaceType, compressionType, filterType);
  });
  d->bitDepth = bitDepth;
  d->colorType = colorType;
}

void TVXNativePngW::setPHYS(uint32_t x, uint32_t y, int32_t unitType) {
  Impl* d = fImpl.get();
  d->run([=] { png_set_pHYs(d->png, d->info, x, y, unitType); });
}

void TVXNativePngW::setFilter(int32_t method, int32_t filters) {
  Impl* d = fImpl.get();
  d->run([=] { png_set_filter(d->png, method, filters); });
}

void TVXNativePngW::setBackground(const TRGB& color) {
  Impl* d = fImpl.get();
  png_color_16 bg{};
  switch (d->colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      if (d->palette.empty()) return;
      // The nearest entry.
      int64_t best = INT64_MAX;
      for (size_t i = 0; i < d->palette.size(); ++i) {
        const png_color& c = d->palette[i];
        const int64_t dr = int64_t{c.red} - color.r;
        const int64_t dg = int64_t{c.green} - color.g;
        const int64_t db = int64_t{c.blue} - color.b;
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
          best = distance;
          bg.index = static_cast<png_byte>(i);
        }
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      bg.gray = fromByte(GrayWeights::Current().Byte(color), d->bitDepth);
      break;
    default:
      bg.red = fromByte(color.r, d->bitDepth);
      bg.green = fromByte(color.g, d->bitDepth);
      bg.blue = fromByte(color.b, d->bitDepth);
      break;
  }
  d->run([d, &bg] { png_set_bKGD(d->png, d->info, &bg); });
}

void TVXNativePngW::setCompressionLevel(int32_t level) {
  Impl* d = fImpl.get();
  d->run([d, level] { png_set_compression_level(d->png, std::clamp(level, 0, 9)); });
}

void TVXNativePngW::setBGR() {
  Impl* d = fImpl.get();
  d->run([d] { png_set_bgr(d->png); });
}

void TVXNativePngW::Comp_writeInfo() {
  Impl* d = fImpl.get();
  d->run([d] { png_write_info(d->png, d->info); });
}

int32_t TVXNativePngW::Comp_setInterlaceHandling() {
  Impl* d = fImpl.get();
  return d->run([d] { return png_set_interlace_handling(d->png); });
}

void TVXNativePngW::Comp_writeRows(uint8_t** rows, uint32_t numRows) {
  Impl* d = fImpl.get();
  d->run([d, rows, numRows] { png_write_rows(d->png, rows, numRows); });
}

void TVXNativePngW::Comp_writeEnd() {
  Impl* d = fImpl.get();
  d->run([d] { png_write_end(d->png, d->info); });
}

void TVXNativePngW::Comp_setText(const std::vector<PngText>& text) {
  Impl* d = fImpl.get();
  // The texts in the forms they are stored in; png_set_text copies them.
  struct Stored {
    std::string key;
    std::string text;
    bool international = false;
  };
  std::vector<Stored> stored;
  for (const PngText& t : text) {
    Stored s;
    if (!toLatin1(t.Key, s.key)) continue;
    // A keyword of spaces only is no keyword; longer ones are cut to the
    // limit at a character boundary (Latin-1 has one byte per character).
    if (s.key.find_first_not_of(' ') == std::string::npos) continue;
    if (s.key.size() > kMaxKeyword) s.key.resize(kMaxKeyword);
    s.international = !toLatin1(t.Text, s.text);
    if (s.international) s.text = t.Text;
    stored.push_back(std::move(s));
  }
  if (stored.empty()) return;
  std::vector<png_text> chunks(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    png_text& c = chunks[i];
    std::memset(&c, 0, sizeof c);
    c.compression = stored[i].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
    c.key = stored[i].key.data();
    c.text = stored[i].text.data();
    c.text_length = stored[i].international ? 0 : stored[i].text.size();
    c.itxt_length = stored[i].international ? stored[i].text.size() : 0;
  }
  d->run([d, &chunks] { png_set_text(d->png, d->info, chunks.data(), static_cast<int>(chunks.size())); });
}

}  // namespace varnexa
