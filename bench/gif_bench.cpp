// GIF frames written by the pack and by giflib: a 1000 x 1000 picture of at
// most 256 colours (palette indices found exactly) and a photo-like one the
// quantizer reduces. giflib is handed the indices ready made, so the
// counter "ours_vs_giflib" (ours over giflib's for the same frame) prices
// our indexing as well as our LZW coding. Then a 50-frame animation of such
// frames read back: through the multi-image front end (every frame decoded
// and composed onto the screen) and through giflib's DGifSlurp (every frame
// decoded).

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "codecs/gif/gif_codec.h"
#include "coders/lzw/lzw_codecs.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/streams.h"

namespace {

using namespace varnexa;

constexpr int32_t kSide = 1000;

// A chart-like picture of 200 colours: bands and blocks, with runs of
// one colour as drawings have them.
void fillChart(TVXBitmap& B, std::vector<uint8_t>& Indices, std::vector<GifColorType>& Palette) {
  Palette.resize(256);
  // Entries 200 to 255 repeat colour 0, which fills the table to the 256 that giflib's colour map
  // is made with; fillChart never uses those indices.
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t c = i < 200 ? i : 0;
    // The factors are odd, so multiplying modulo 256 never sends two values of c to the same byte
    // and the 200 colours stay distinct. Entry 10 is red 114, green 142, blue 130.
    Palette[size_t(i)] = GifColorType{uint8_t(c * 37 % 256), uint8_t(c * 91 % 256), uint8_t(c * 13 % 256)};
  }
  Indices.resize(size_t(kSide) * kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    auto* row = static_cast<TRGB*>(B.ScanLine(y));
    for (int32_t x = 0; x < kSide; ++x) {
      // The remainder keeps the index inside the 200 distinct entries. At x = 100, y = 50 the
      // terms are 4 * 7, 3 * 3 and 5 (100 ^ 50 is 86, which has bit 64 set), giving index 42.
      const int32_t i = ((x / 24) * 7 + (y / 16) * 3 + ((x ^ y) & 64 ? 5 : 0)) % 200;
      Indices[size_t(y) * kSide + size_t(x)] = uint8_t(i);
      // TRGB is filled blue first, GifColorType red first; the swap makes the bitmap and the
      // indexed picture show the same colours.
      row[x] = TRGB{Palette[size_t(i)].Blue, Palette[size_t(i)].Green, Palette[size_t(i)].Red};
    }
  }
}

struct Chart {
  TVXBitmap bitmap{kSide, kSide, vx24RGB};
  std::vector<uint8_t> indices;
  std::vector<GifColorType> palette;
  Chart() { fillChart(bitmap, indices, palette); }
};

// Built on the first call and shared by both sides, so callers fetch it before their clock starts.
const Chart& chart() {
  static const Chart c;
  return c;
}

// Our seconds per chart frame, left by BM_GifEncodeChart for BM_GiflibEncodeChart. Zero means our
// case has not run, and the ratio is then left out; ours must be registered first.
double gOurChartSeconds = 0;

// Returns wall seconds per frame. The time includes setting up a new stream, parameters and
// progress record for each run.
double encodeOurs(benchmark::State& State, TVXBitmap& B) {
  // The pack's start puts its LZW coder where the parameters find it.
  static const bool installed = (installLzwCoders(), true);
  (void)installed;
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    TMemoryStream s;
    TIOParams params(nullptr);
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    VXWriteGIFStream(&s, &B, params, progress);
    // The write's result is not a return value here: failure is read from the flag handed to
    // VXInitNullProgress.
    if (aborting) State.SkipWithError("the frame was not written");
    bytes = size_t(s.Size());
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  State.counters["coded_bytes"] = double(bytes);
  State.SetItemsProcessed(State.iterations() * int64_t{kSide} * kSide);
  return spent.count() / double(State.iterations());
}

void BM_GifEncodeChart(benchmark::State& state) {
  TVXBitmap b;
  b.Assign(const_cast<TVXBitmap*>(&chart().bitmap));
  gOurChartSeconds = encodeOurs(state, b);
}
BENCHMARK(BM_GifEncodeChart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GifEncodePhoto(benchmark::State& state) {
  TVXBitmap b(kSide, kSide, vx24RGB);
  bench::fillPicture(b);
  (void)encodeOurs(state, b);
}
BENCHMARK(BM_GifEncodePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// Write callback of giflib; UserData is the vector passed to EGifOpen. Returning any count other
// than Length would make giflib report a failed write.
int appendOutput(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* out = static_cast<std::vector<uint8_t>*>(Gif->UserData);
  out->insert(out->end(), Data, Data + Length);
  return Length;
}

void BM_GiflibEncodeChart(benchmark::State& state) {
  const Chart& c = chart();
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    ColorMapObject* map = GifMakeMapObject(256, c.palette.data());
    // The chain stops at the first failure, so a null gif or map is never passed on. The image has
    // no palette of its own and uses the screen's.
    bool ok = gif != nullptr && map != nullptr && EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    for (int32_t y = 0; ok && y < kSide; ++y)
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(c.indices.data() + size_t(y) * kSide), kSide) == GIF_OK;
    // giflib took its own copy of the map with the screen descriptor, so ours can go before the
    // file is closed. A null map is accepted.
    GifFreeMapObject(map);
    if (gif != nullptr) EGifCloseFile(gif, &error);
    if (!ok) state.SkipWithError("giflib failed");
    // Read after EGifCloseFile, which still sends the closing bytes through appendOutput.
    bytes = out.size();
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  const double perFrame = spent.count() / double(state.iterations());
  state.counters["coded_bytes"] = double(bytes);
  if (gOurChartSeconds > 0) state.counters["ours_vs_giflib"] = gOurChartSeconds / perFrame;
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}
BENCHMARK(BM_GiflibEncodeChart)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 frames of the chart, each moved on by a few pixels, as a GIF file.
const std::vector<uint8_t>& animation() {
  static const std::vector<uint8_t> file = [] {
    static const bool installed = (installLzwCoders(), true);
    (void)installed;
    TMemoryStream s;
    for (int32_t i = 0; i < 50; ++i) {
      TVXBitmap frame(kSide, kSide, vx24RGB);
      // Rows wrap around the chart: in frame 49 the shift is 343, so row 700 comes from chart row
      // 43.
      for (int32_t y = 0; y < kSide; ++y)
        std::memcpy(frame.ScanLine(y), const_cast<TVXBitmap&>(chart().bitmap).ScanLine((y + 7 * i) % kSide), size_t(kSide) * 3);
      TIOParams params(nullptr);
      params.GIF_DelayTime = 4;
      bool aborting = false;
      TProgressRec progress;
      VXInitNullProgress(aborting, true, progress);
      // Writing leaves the position further on, so it goes back to the start and the append meets
      // the file so far from its first byte.
      s.SetPosition(0);
      if (i == 0)
        VXWriteGIFStream(&s, &frame, params, progress);
      else
        VXAppendGIFStream(&s, &frame, params, progress);
    }
    const auto* m = static_cast<const uint8_t*>(s.Memory());
    // The memory belongs to the stream, which ends with this lambda, so the bytes are copied out.
    return std::vector<uint8_t>(m, m + s.Size());
  }();
  return file;
}

double gOurAnimationSeconds = 0;

void BM_GifReadAnimation(benchmark::State& state) {
  // The multi-image front end finds the GIF codec in the format registry.
  static const bool registered = (VXFillFormatRegistry(), registerBuiltinFormats(), true);
  (void)registered;
  // Fetched before the clock starts, or the first run would also time the encoding of 50 frames.
  const std::vector<uint8_t>& file = animation();
  int32_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TMemoryStream s;
    s.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    // WriteBuffer leaves the position at the end; without the rewind the loader would find nothing
    // to read.
    s.SetPosition(0);
    TVarnexaMIO mio(nullptr);
    if (!mio.LoadFromStream(&s, ioGIF)) state.SkipWithError("the animation was not read");
    frames = mio.VXMBitmap()->Count();
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  gOurAnimationSeconds = spent.count() / double(state.iterations());
  state.counters["frames"] = frames;
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_GifReadAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read cursor over bytes it does not own: data must outlive it, and at never passes data.size().
struct GifBytes {
  const std::vector<uint8_t>& data;
  size_t at = 0;
};

int readInput(GifFileType* Gif, GifByteType* Into, int Length) {
  auto* in = static_cast<GifBytes*>(Gif->UserData);
  // Clamps the request to what is left: with 100 bytes remaining, a request for 256 gets 100 and
  // the next gets 0, which giflib sees as a short read.
  const size_t n = std::min(static_cast<size_t>(Length), in->data.size() - in->at);
  std::memcpy(Into, in->data.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

void BM_GiflibReadAnimation(benchmark::State& state) {
  const std::vector<uint8_t>& file = animation();
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new cursor per run starts again at byte 0.
    GifBytes in{file};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, readInput, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    if (gif != nullptr) {
      // Taken before DGifCloseFile, which frees gif and its decoded frames. Closing also happens
      // when DGifSlurp failed.
      frames = gif->ImageCount;
      DGifCloseFile(gif, &error);
    }
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  const double theirs = spent.count() / double(state.iterations());
  state.counters["frames"] = frames;
  // Above 1 means our reading took longer: 0.3 s against 0.2 s gives 1.5.
  if (gOurAnimationSeconds > 0) state.counters["ours_vs_giflib"] = gOurAnimationSeconds / theirs;
}
BENCHMARK(BM_GiflibReadAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
