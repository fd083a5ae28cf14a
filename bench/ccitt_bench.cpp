// Group 4 coding of a text page at 600 dpi: our encoder, our decoder and,
// when libtiff is installed, libtiff's encoder and decoder on the same page
// (counter "ours_vs_libtiff": our time per page over libtiff's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_pages.h"
#include "coders/ccitt/ccitt_codec.h"
#include "platform/rtl/streams.h"

#if VARNEXA_BENCH_HAVE_LIBTIFF

#include "bench/bench_libtiff.h"
#endif

namespace {

using varnexa::bench::TextPage;

// The page is built on the first call and then shared, so every benchmark here codes the same 5100
// x 6600 pixels. Each one calls this before it starts its clock, which keeps the drawing out of
// the timings.
const TextPage& page() {
  static const TextPage p = varnexa::bench::MakeTextPage();
  return p;
}

// Seconds per page of our encoder and decoder, for the comparison counters.
double gOurSecondsPerPage = 0;
// Both stay 0 until our own benchmark of that direction has run. Ours are registered ahead of
// libtiff's so that the times are ready; if a filter leaves ours out, the ratio counter is
// omitted.
double gOurDecodeSecondsPerPage = 0;

// The reference row and the unfinished byte pass from call to call, because Group 4 codes a row
// against the one above and its codes do not end on byte boundaries. Rows must therefore go in
// from top to bottom with the same variables. Failed is only handed on, so the caller sets it to
// false first.
std::vector<uint8_t> encodeG4(const TextPage& P, bool& Failed) {
  varnexa::TMemoryStream s;
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  varnexa::CCITTRow ref;
  for (int32_t y = 0; y < P.Height; ++y)
    varnexa::VXCCITTEncodeG4(P.Row(y), P.Width, &s, 1, Failed, ref, pendingBits, pendingByte);
  // This closing call passes no row, only the carried state. It has to precede the copy below,
  // which takes just what has reached the stream.
  varnexa::VXCCITTEncodeG4(nullptr, P.Width, &s, 1, Failed, ref, pendingBits, pendingByte);
  const auto* m = static_cast<const uint8_t*>(s.Memory());
  // A copy is returned because the stream ends with this function.
  return std::vector<uint8_t>(m, m + s.Size());
}

void BM_CcittG4EncodePage(benchmark::State& state) {
  const TextPage& p = page();
  size_t coded = 0;
  bool failed = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::vector<uint8_t> data = encodeG4(p, failed);
    coded = data.size();
    benchmark::DoNotOptimize(data.data());
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  if (failed) state.SkipWithError("stream write failed");
  // The library may call this function several times with different iteration counts; each call
  // overwrites the figure, so the last one is compared.
  gOurSecondsPerPage = spent.count() / static_cast<double>(state.iterations());
  state.counters["coded_bytes"] = static_cast<double>(coded);
  state.counters["black_percent"] = p.BlackShare() * 100;
  // Items are pixels, 33,660,000 per page; widening the first factor keeps the product in 64 bits.
  state.SetItemsProcessed(state.iterations() * int64_t{p.Width} * p.Height);
}
BENCHMARK(BM_CcittG4EncodePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CcittG4DecodePage(benchmark::State& state) {
  const TextPage& p = page();
  bool failed = false;
  const std::vector<uint8_t> data = encodeG4(p, failed);
  std::vector<uint8_t> row(p.RowBytes), ref(p.RowBytes);
  const auto len = static_cast<int32_t>(data.size());
  // One byte of the middle row is checked per pass, which adds next to nothing to the timing. It
  // lies in the 425-pixel left margin, so the page has 0x00 there and the decoder must give 0xFF.
  bool same = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Group 4 starts from an imaginary white row, and white is 1 here. Each pass needs this reset,
    // as does pos, to begin the page again.
    std::memset(ref.data(), 0xFF, ref.size());
    int32_t pos = 0;
    for (int32_t y = 0; y < p.Height; ++y) {
      // The returned position is where the next row's codes start. Nothing here copies row into
      // ref, so the loop counts on the decoder to keep ref current.
      pos = varnexa::VXCCITTDecode2D(row.data(), data.data(), len, false, 1, pos, ref.data(), p.Width);
      // Decoded rows hold 1 for white: the complement of the page's bits.
      if (y == p.Height / 2 && (row[0] ^ p.Row(y)[0]) != 0xFF) same = false;
    }
    benchmark::DoNotOptimize(row.data());
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  gOurDecodeSecondsPerPage = spent.count() / static_cast<double>(state.iterations());
  if (!same) state.SkipWithError("decoded page differs");
  state.SetItemsProcessed(state.iterations() * int64_t{p.Width} * p.Height);
}
BENCHMARK(BM_CcittG4DecodePage)->Unit(benchmark::kMillisecond)->UseRealTime();

#if VARNEXA_BENCH_HAVE_LIBTIFF
void BM_LibtiffG4EncodePage(benchmark::State& state) {
  const TextPage& p = page();
  const varnexa::bench::TempFile file;
  if (!file.Ok()) {
    state.SkipWithError("no temporary file");
    return;
  }
  const char* name = file.name();
  TIFFSetWarningHandler(nullptr);
  std::vector<uint8_t> strip(p.Bits);
  int64_t coded = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Opening, writing and closing the file are all inside the timed loop, whereas our encoder
    // writes to memory.
    TIFF* tif = TIFFOpen(name, "w");
    if (tif == nullptr) {
      state.SkipWithError("TIFFOpen failed");
      break;
    }
    varnexa::bench::setG4PageFields(tif, p);
    // libtiff may code in place: give it a fresh copy each time.
    std::memcpy(strip.data(), p.Bits.data(), strip.size());
    if (TIFFWriteEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
      state.SkipWithError("TIFFWriteEncodedStrip failed");
    // Fallback if the byte count cannot be read: the uncoded strip size, 638 x 6600 = 4,210,800
    // bytes.
    coded = static_cast<int64_t>(TIFFStripSize(tif));
    uint64_t* counts = nullptr;
    // The array belongs to tif, so it is read before TIFFClose. The page is one strip, so the
    // first entry covers it all.
    if (TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts != nullptr) coded = static_cast<int64_t>(counts[0]);
    TIFFClose(tif);
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  const double perPage = spent.count() / static_cast<double>(state.iterations());
  state.counters["coded_bytes"] = static_cast<double>(coded);
  // Below 1 means ours is faster: 20 ms against 40 ms gives 0.5.
  if (gOurSecondsPerPage > 0) state.counters["ours_vs_libtiff"] = gOurSecondsPerPage / perPage;
  state.SetItemsProcessed(state.iterations() * int64_t{p.Width} * p.Height);
}
BENCHMARK(BM_LibtiffG4EncodePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// libtiff decoding the same page, read from a file it wrote, into one
// buffer for the whole page as ours does.
void BM_LibtiffG4DecodePage(benchmark::State& state) {
  const TextPage& p = page();
  const varnexa::bench::TempFile file;
  if (!file.Ok()) {
    state.SkipWithError("no temporary file");
    return;
  }
  const char* name = file.name();
  TIFFSetWarningHandler(nullptr);
  TIFF* out = TIFFOpen(name, "w");
  if (out == nullptr) {
    state.SkipWithError("TIFFOpen failed");
    return;
  }
  varnexa::bench::setG4PageFields(out, p);
  std::vector<uint8_t> strip(p.Bits);
  const bool written = TIFFWriteEncodedStrip(out, 0, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
  // Closing completes the file, so it must happen before the reopening for reading, and it is done
  // even when the write failed.
  TIFFClose(out);
  TIFF* tif = written ? TIFFOpen(name, "r") : nullptr;
  if (tif == nullptr) {
    state.SkipWithError("the page could not be written or opened");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (TIFFReadEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
      state.SkipWithError("TIFFReadEncodedStrip failed");
    benchmark::DoNotOptimize(strip.data());
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  TIFFClose(tif);
  // The whole page is compared once the clock has stopped. No inversion is needed, since the file
  // was written with white as 0, like the page.
  if (strip != p.Bits) state.SkipWithError("libtiff decoded another page");
  const double perPage = spent.count() / static_cast<double>(state.iterations());
  if (gOurDecodeSecondsPerPage > 0) state.counters["ours_vs_libtiff"] = gOurDecodeSecondsPerPage / perPage;
  state.SetItemsProcessed(state.iterations() * int64_t{p.Width} * p.Height);
}
BENCHMARK(BM_LibtiffG4DecodePage)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
