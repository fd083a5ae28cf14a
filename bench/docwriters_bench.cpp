// The wizard's product at full size: a 100-page PDF of 5100 x 6600 one-bit
// pages (600 dpi text pages) with G4 compression, and the same as PostScript.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/bench_pages.h"
#include "bitmap/bitmap.h"
#include "docwriters/pdf_document.h"
#include "docwriters/ps_writer.h"
#include "foundation/nul_stream.h"
#include "io/io_params.h"
#include "io/io_unit.h"

namespace varnexa {
namespace {

constexpr int32_t kPages = 100;

// The text page as a vx1g bitmap (a set bit is white there).
TVXBitmap& page() {
  static TVXBitmap* bitmap = [] {
    installIoServices();
    const bench::TextPage text = bench::MakeTextPage();
    auto* b = new TVXBitmap();
    if (!b->Allocate(text.Width, text.Height, vx1g)) std::abort();
    for (int32_t y = 0; y < text.Height; ++y) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(y));
      const uint8_t* src = text.Row(y);
      for (int32_t i = 0; i < text.RowBytes; ++i) row[i] = static_cast<uint8_t>(~src[i]);
    }
    return b;
  }();
  return *bitmap;
}

void BM_PdfHundredG4Pages(benchmark::State& State) {
  TVXBitmap& bitmap = page();
  TIOParams params(nullptr);
  params.SetPDF_PaperSize(vxpLetter);
  params.PDF_Compression = ioPDF_G4FAX;
  for (auto _ : State) {
    TVXPaginor document;
    for (int32_t i = 0; i < kPages; ++i) {
      TProgressRec progress{};
      document.AddPageWithImage(&bitmap, params, progress);
    }
    TNulStream out;
    document.SaveToStream(&out, "Bench", "", "", "", "", "", 0);
    State.counters["bytes"] = static_cast<double>(out.Size());
  }
}
BENCHMARK(BM_PdfHundredG4Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PsHundredG4Pages(benchmark::State& State) {
  TVXBitmap& bitmap = page();
  TIOParams params(nullptr);
  params.SetPS_PaperSize(vxpLetter);
  params.PS_Compression = ioPS_G4FAX;
  for (auto _ : State) {
    TMemoryStream out;
    auto context = VXPSBegin(&out, params);
    for (int32_t i = 0; i < kPages; ++i) {
      TProgressRec progress{};
      VXPSAddPage(context.get(), &out, &bitmap, params, progress);
    }
    VXPSEnd(std::move(context), &out);
    State.counters["bytes"] = static_cast<double>(out.Size());
  }
}
BENCHMARK(BM_PsHundredG4Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace varnexa
