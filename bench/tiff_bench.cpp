// TIFF through the pack and through libtiff in the same run: a 100-page A4
// 600 dpi Group 4 document and a 6000 x 4000 RGB picture coded with LZW and
// with deflate, each written and read (libtiff reads the whole image into one
// buffer, as we do). The counters "ours_vs_libtiff" give our time over
// libtiff's for the same work. Then a 50-page A4 300 dpi Group 4 document
// read through the front ends: every page into a multi-bitmap by the
// multi-image front end, and page by page by single-image loads; the
// counter "mio_vs_loop" gives the first's time over the second's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_pages.h"
#include "bench/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/tiff/tiff_codec.h"
#include "coders/lzw/lzw_codecs.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/streams.h"

#if VARNEXA_BENCH_HAVE_LIBTIFF

#include "bench/bench_libtiff.h"
#endif

namespace {

using namespace varnexa;

constexpr int32_t kPages = 100;
constexpr int32_t kPictureWidth = 6000, kPictureHeight = 4000;

// Seconds of our side of each case, for the ratio counters.
double gOurs[5] = {0, 0, 0, 0, 0};
// Indexes gOurs, which needs one slot per enumerator. Our benchmarks fill the slots and the
// libtiff ones read them through ratio, so ours must be registered first: the library runs
// benchmarks in registration order by default. Deflate has only a read case.
enum Case { kG4Write, kG4Read, kLzwWrite, kLzwRead, kDeflateRead };

double seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Built on the first call and then shared, so our writer and libtiff's encode the same page.
const bench::TextPage& page() {
  static const bench::TextPage p = bench::MakeTextPage();
  return p;
}

// A page as a bilevel bitmap (1 is white in the pack's bitmaps).
void toBitmap(const bench::TextPage& P, TVXBitmap& Out) {
  if (!Out.Allocate(P.Width, P.Height, vx1g)) return;
  for (int32_t y = 0; y < P.Height; ++y) {
    auto* row = static_cast<uint8_t*>(Out.ScanLine(y));
    // Flips the polarity, 0xF0 becoming 0x0F. The ~ works on a promoted int, hence the cast back
    // to a byte. Only RowBytes bytes are written, which leaves any row padding of the bitmap
    // untouched.
    for (int32_t i = 0; i < P.RowBytes; ++i) row[i] = static_cast<uint8_t>(~P.Row(y)[i]);
  }
}

TVXBitmap& pageBitmap() {
  static TVXBitmap bitmap;
  if (bitmap.IsEmpty()) toBitmap(page(), bitmap);
  return bitmap;
}

TVXBitmap& picture() {
  static TVXBitmap bitmap;
  if (bitmap.IsEmpty() && bitmap.Allocate(kPictureWidth, kPictureHeight, vx24RGB)) bench::fillPicture(bitmap);
  return bitmap;
}

// Appends Pages copies of Page to Out, one codec call per page. Success is judged by the aborting
// flag alone, which also ends the loop early. The default for Page is evaluated at each call that
// omits it, so such a call may build the page bitmap first.
bool writeDocument(TMemoryStream& Out, int32_t Pages = kPages, TVXBitmap& Page = pageBitmap()) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  for (int32_t i = 0; i < Pages && !aborting; ++i) {
    TIOParams params(nullptr);
    params.TIFF_Compression = ioTIFF_G4FAX;
    params.SetTIFF_ImageIndex(i);
    // The second argument is false for page 0 and true from page 1 on: the first call starts the
    // file and the later ones add to it.
    VXWriteTIFFStream(&Out, i > 0, &Page, &params, progress);
  }
  return !aborting;
}

// Decodes one page into a bitmap the caller owns. The stream is rewound here, so callers may ask
// for pages in any order without positioning it; the page count and the alpha mask are dropped on
// return.
bool readPage(TStream& In, int32_t Index, TVXBitmap& Into) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  TIOParams params(nullptr);
  params.SetTIFF_ImageIndex(Index);
  params.TIFF_SubIndex = -1;
  params.TIFF_GetTile = -1;
  std::unique_ptr<TVXMask> alpha;
  int32_t pages = 0;
  In.SetPosition(0);
  VXReadTIFFStream(&Into, &In, pages, &params, progress, false, alpha, false, true, false, false, nullptr);
  return !aborting;
}

void BM_TiffG4DocumentWrite(benchmark::State& state) {
  installLzwCoders();
  // Builds the shared page before the clock starts, so that its cost stays out of the write time.
  pageBitmap();
  int64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A fresh stream for each iteration makes the growth of its memory part of the measured work.
    TMemoryStream out;
    if (!writeDocument(out)) state.SkipWithError("write failed");
    bytes = out.Size();
  }
  // Seconds per whole document of 100 pages, not per page; the libtiff side divides in the same
  // way, which keeps the ratio meaningful.
  gOurs[kG4Write] = seconds(start) / static_cast<double>(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TiffG4DocumentWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TiffG4DocumentRead(benchmark::State& state) {
  TMemoryStream file;
  if (!writeDocument(file)) state.SkipWithError("write failed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // One bitmap serves all the pages of an iteration, each page replacing the one before.
    TVXBitmap bitmap;
    for (int32_t i = 0; i < kPages; ++i)
      if (!readPage(file, i, bitmap)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  gOurs[kG4Read] = seconds(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TiffG4DocumentRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

bool writePicture(TMemoryStream& Out, TIOTIFFCompression Compression = ioTIFF_LZW) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  TIOParams params(nullptr);
  params.TIFF_Compression = Compression;
  VXWriteTIFFStream(&Out, false, &picture(), &params, progress);
  return !aborting;
}

void BM_TiffLzwPictureWrite(benchmark::State& state) {
  installLzwCoders();
  picture();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TMemoryStream out;
    if (!writePicture(out)) state.SkipWithError("write failed");
  }
  gOurs[kLzwWrite] = seconds(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TiffLzwPictureWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_TiffLzwPictureRead(benchmark::State& state) {
  TMemoryStream file;
  if (!writePicture(file)) state.SkipWithError("write failed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Declared inside the loop so that getting the storage is timed too, as libtiffReadPicture
    // also creates its buffer on each run.
    TVXBitmap bitmap;
    if (!readPage(file, 0, bitmap)) state.SkipWithError("read failed");
  }
  gOurs[kLzwRead] = seconds(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TiffLzwPictureRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_TiffDeflatePictureRead(benchmark::State& state) {
  TMemoryStream file;
  if (!writePicture(file, ioTIFF_DEFLATE)) state.SkipWithError("write failed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TVXBitmap bitmap;
    if (!readPage(file, 0, bitmap)) state.SkipWithError("read failed");
  }
  gOurs[kDeflateRead] = seconds(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TiffDeflatePictureRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- a document through the front ends ----

constexpr int32_t kFrontEndPages = 50;

// The A4 document, 2480 x 3508 pages; null when it could not be written.
TMemoryStream* a4Document() {
  // The initialiser runs once, so a failed write is remembered as null and not tried again. On
  // success the static keeps ownership and callers get a borrowed pointer. The registry and coder
  // set-up happens here as well, so both front-end benchmarks must come through this function
  // before they load.
  static const std::unique_ptr<TMemoryStream> file = [] {
    // The front ends find the TIFF codec in the format registry.
    VXFillFormatRegistry();
    registerBuiltinFormats();
    installLzwCoders();
    TVXBitmap a4;
    toBitmap(bench::MakeTextPage(2480, 3508), a4);
    auto out = std::make_unique<TMemoryStream>();
    return writeDocument(*out, kFrontEndPages, a4) ? std::move(out) : nullptr;
  }();
  return file.get();
}

// Seconds per document through the multi-image front end, left for BM_TiffA4DocumentPageByPage. It
// stays 0 when that benchmark has not run, and the ratio counter is then left out.
double gMioSeconds = 0;

void BM_TiffA4DocumentThroughMio(benchmark::State& state) {
  TMemoryStream* file = a4Document();
  if (file == nullptr) return state.SkipWithError("write failed");
  int32_t pages = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The stream is shared by all iterations and by both front-end benchmarks, so each load has to
    // rewind it first.
    file->SetPosition(0);
    // Created per iteration, so the time includes building the front end and releasing every page
    // it holds.
    TVarnexaMIO mio(nullptr);
    if (!mio.LoadFromStream(file, ioTIFF)) state.SkipWithError("read failed");
    pages = mio.VXMBitmap()->Count();
  }
  gMioSeconds = seconds(start) / static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
  state.counters["file_bytes"] = static_cast<double>(file->Size());
}
BENCHMARK(BM_TiffA4DocumentThroughMio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TiffA4DocumentPageByPage(benchmark::State& state) {
  TMemoryStream* file = a4Document();
  if (file == nullptr) return state.SkipWithError("write failed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TVXBitmap page;
    TVarnexaIO io(nullptr);
    // The loads decode into page, which is declared before io and therefore outlives it.
    io.SetAttachedVXBitmap(&page);
    for (int32_t i = 0; i < kFrontEndPages; ++i) {
      // Every single-image load starts again from the head of the file, so one iteration makes 50
      // separate loads from position 0.
      file->SetPosition(0);
      io.Params()->SetTIFF_ImageIndex(i);
      if (!io.LoadFromStream(file, ioTIFF)) state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(page.ScanLine(0));
  }
  const double loop = seconds(start) / static_cast<double>(state.iterations());
  if (gMioSeconds > 0 && loop > 0) state.counters["mio_vs_loop"] = gMioSeconds / loop;
}
BENCHMARK(BM_TiffA4DocumentPageByPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

#if VARNEXA_BENCH_HAVE_LIBTIFF
using bench::TempFile;

// Publishes our time over libtiff's for case C: 0.3 s against 0.6 s gives 0.5, below 1 when we are
// faster. A zero on either side, as when our case was filtered out, omits the counter instead of
// dividing.
void ratio(benchmark::State& state, Case C, std::chrono::steady_clock::time_point Start) {
  const double theirs = seconds(Start) / static_cast<double>(state.iterations());
  if (gOurs[C] > 0 && theirs > 0) state.counters["ours_vs_libtiff"] = gOurs[C] / theirs;
}

void libtiffWriteDocument(const char* Name) {
  const bench::TextPage& p = page();
  TIFF* tif = TIFFOpen(Name, "w");
  if (tif == nullptr) return;
  std::vector<uint8_t> strip(p.Bits);
  for (int32_t i = 0; i < kPages; ++i) {
    bench::setG4PageFields(tif, p);
    // libtiff takes a writable buffer and may reorder the bits in place while encoding. Copying
    // the page afresh each time keeps the shared p.Bits intact and gives every page the same
    // input.
    std::memcpy(strip.data(), p.Bits.data(), strip.size());
    TIFFWriteEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    // Closes the current page and starts an empty directory, which is why the fields are set again
    // at the top of each pass.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

void BM_LibtiffG4DocumentWrite(benchmark::State& state) {
  TIFFSetWarningHandler(nullptr);
  TempFile file;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) libtiffWriteDocument(file.name());
  ratio(state, kG4Write, start);
}
BENCHMARK(BM_LibtiffG4DocumentWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Times reading the file Write makes, ReadAll reading what one case reads of
// the open file.
template <class ReadAll>
void timeLibtiffRead(benchmark::State& state, void (*Write)(const char*), Case C, ReadAll&& Read) {
  TIFFSetWarningHandler(nullptr);
  TempFile file;
  // The file is made once, ahead of the clock. Opening and closing it are inside the loop and so
  // count as part of each read.
  Write(file.name());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(file.name(), "r");
    if (tif == nullptr) {
      state.SkipWithError("TIFFOpen failed");
      break;
    }
    Read(tif);
    TIFFClose(tif);
  }
  ratio(state, C, start);
}

void BM_LibtiffG4DocumentRead(benchmark::State& state) {
  timeLibtiffRead(state, libtiffWriteDocument, kG4Read, [](TIFF* tif) {
    // Sized from the first page and reused for the rest, which works because libtiffWriteDocument
    // gives all pages the same fields and size.
    std::vector<uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    // TIFFOpen has already loaded the first directory, so the body runs before the first advance.
    // TIFFReadDirectory returns 0 after the last page, giving 100 passes for 100 pages.
    do {
      TIFFReadEncodedStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    } while (TIFFReadDirectory(tif));
    benchmark::DoNotOptimize(strip.data());
  });
}
BENCHMARK(BM_LibtiffG4DocumentRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void libtiffWritePicture(const char* Name, uint16_t Compression) {
  TIFF* tif = TIFFOpen(Name, "w");
  if (tif == nullptr) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kPictureWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kPictureHeight));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, Compression);
  // Value 2 is horizontal differencing: each sample is stored as its difference from the same
  // channel one pixel to the left. The tag belongs to the LZW and deflate codecs, so it can be set
  // only after the compression has been chosen.
  TIFFSetField(tif, TIFFTAG_PREDICTOR, 2);
  // The default is worked out from the bytes per scanline, so width, sample size and sample count
  // must be set before this call.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(static_cast<std::size_t>(kPictureWidth) * 3);
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    const auto* src = static_cast<const TRGB*>(picture().ScanLine(y));
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      // Copies by field name into the red, green, blue order that TIFF expects, whatever order
      // TRGB has in memory. This conversion is part of the timed write.
      row[3 * x] = src[x].r;
      row[3 * x + 1] = src[x].g;
      row[3 * x + 2] = src[x].b;
    }
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

// This wrapper and the next fix the compression, giving the void(const char*) shape that
// timeLibtiffRead takes as its writer.
void libtiffWriteLzwPicture(const char* Name) { libtiffWritePicture(Name, COMPRESSION_LZW); }
void libtiffWriteDeflatePicture(const char* Name) { libtiffWritePicture(Name, COMPRESSION_ADOBE_DEFLATE); }

void BM_LibtiffLzwPictureWrite(benchmark::State& state) {
  TempFile file;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) libtiffWriteLzwPicture(file.name());
  ratio(state, kLzwWrite, start);
}
BENCHMARK(BM_LibtiffLzwPictureWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The whole picture into one buffer, strip by strip.
void libtiffReadPicture(TIFF* tif) {
  const auto stripSize = static_cast<std::size_t>(TIFFStripSize(tif));
  const uint32_t strips = TIFFNumberOfStrips(tif);
  // An upper bound, since the last strip may be short: 4000 rows in strips of 3 would make 1334
  // strips with room for 4002 rows. Only the last can be short, so placing strip i at i *
  // stripSize leaves no gaps between rows.
  std::vector<uint8_t> image(stripSize * strips);
  for (uint32_t i = 0; i < strips; ++i)
    TIFFReadEncodedStrip(tif, i, image.data() + i * stripSize, static_cast<tmsize_t>(stripSize));
  benchmark::DoNotOptimize(image.data());
}

void BM_LibtiffLzwPictureRead(benchmark::State& state) {
  timeLibtiffRead(state, libtiffWriteLzwPicture, kLzwRead, libtiffReadPicture);
}
BENCHMARK(BM_LibtiffLzwPictureRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LibtiffDeflatePictureRead(benchmark::State& state) {
  timeLibtiffRead(state, libtiffWriteDeflatePicture, kDeflateRead, libtiffReadPicture);
}
BENCHMARK(BM_LibtiffDeflatePictureRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

}  // namespace
