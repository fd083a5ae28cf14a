// The wizard's product at full size: a 100-page PDF of 5100 x 6600 one-bit
// pages (600 dpi text pages) with G4 compression, and the same as PostScript.
//
// The document road from files: 100 and 1,000 A4 600 dpi text pages read
// from PBM files and written into one G4 PDF through TVarnexaIO, timed
// against libtiff's ppm2tiff -c g4 plus img2pdf on the same files when both
// are installed (scripts/install-bench-deps.sh). Reports the ratio of the
// times, the growth of our resident memory over the run and the peers' peak.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "bitmap/bitmap.h"
#include "docwriters/pdf_document.h"
#include "docwriters/ps_writer.h"
#include "foundation/nul_stream.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"

extern char** environ;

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

// ---- from PBM files, ours and the peers' --------------------------------------------

// Distinct pages on disk; page i of a document is file i % kPbmFiles, so a
// thousand pages need no four gigabytes of input.
constexpr int32_t kPbmFiles = 10;

// A scratch folder holding the PBM pages, removed at exit.
struct PbmPages {
  std::string Folder;
  std::vector<std::string> Files;

  PbmPages() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vxbench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Folder = pattern;
    for (int32_t i = 0; i < kPbmFiles; ++i) {
      // A4 at 600 dpi; PBM's 1 is black as the page's.
      const bench::TextPage text = bench::MakeTextPage(4960, 7016, static_cast<uint32_t>(i + 1));
      Files.push_back(Folder + "/page" + std::to_string(i) + ".pbm");
      std::ofstream out(Files.back(), std::ios::binary);
      out << "P4\n" << text.Width << " " << text.Height << "\n";
      out.write(reinterpret_cast<const char*>(text.Bits.data()), static_cast<std::streamsize>(text.Bits.size()));
      if (!out) std::abort();
    }
  }
  ~PbmPages() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
};

PbmPages& pbmPages() {
  static PbmPages pages;
  return pages;
}

bool onPath(const char* Program) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string candidate = list.substr(start, end - start) + "/" + Program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool run(const std::vector<std::string>& Argv) {
  std::vector<char*> args;
  for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double residentMB() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double secondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// ppm2tiff -c g4 per page, then img2pdf over all pages (it embeds the G4
// data as it is). The time in seconds; false when a step failed.
bool peerDocument(int32_t Pages, const std::string& Output, double& Seconds) {
  PbmPages& pbm = pbmPages();
  const std::string tiffs = pbm.Folder + "/peer";
  std::filesystem::remove_all(tiffs);
  std::filesystem::create_directory(tiffs);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> img2pdf{"img2pdf", "--pagesize", "A4", "-o", Output};
  for (int32_t i = 0; i < Pages; ++i) {
    const std::string tiff = tiffs + "/p" + std::to_string(i) + ".tif";
    if (!run({"ppm2tiff", "-c", "g4", "-R", "600", pbm.Files[static_cast<size_t>(i % kPbmFiles)], tiff}))
      return false;
    img2pdf.push_back(tiff);
  }
  const bool done = run(img2pdf);
  Seconds = secondsSince(start);
  std::filesystem::remove_all(tiffs);
  return done;
}

void BM_PbmPagesToG4Pdf(benchmark::State& State) {
  const auto pages = static_cast<int32_t>(State.range(0));
  PbmPages& pbm = pbmPages();
  static const bool formats = [] {
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    return true;
  }();
  (void)formats;
  const std::string output = pbm.Folder + "/ours.pdf";
  double ours = 0;
  double growth = 0;
  double loading = 0;
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    TVXBitmap bitmap;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&bitmap);
    TIOParams& params = *io->Params();
    params.SetPDF_PaperSize(vxpA4);
    params.PDF_Compression = ioPDF_G4FAX;
    const double before = residentMB();
    io->CreatePDFFile(output);
    for (int32_t i = 0; i < pages; ++i) {
      const auto load = std::chrono::steady_clock::now();
      const bool loaded = io->LoadFromFile(pbm.Files[static_cast<size_t>(i % kPbmFiles)]);
      loading += secondsSince(load);
      if (!loaded) {
        State.SkipWithError("a PBM page could not be loaded");
        return;
      }
      io->SaveToPDF();
      growth = std::max(growth, residentMB() - before);
    }
    io->ClosePDFFile();
    ours = secondsSince(start);
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output));
  }
  State.counters["our_rss_growth_MB"] = growth;
  // Of our time, the share spent reading the PBM files.
  State.counters["our_loading_s"] = loading;
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  State.counters["our_peak_rss_MB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
  std::filesystem::remove(output);

  if (State.range(1) == 0) {
    std::printf("%d pages: ours %.2f s (%.2f s reading PBM); our resident growth %.1f MB, our peak %.1f MB\n",
                pages, ours, loading, growth, static_cast<double>(self.ru_maxrss) / 1024.0);
    return;
  }
  if (!onPath("ppm2tiff") || !onPath("img2pdf")) {
    State.SetLabel("ppm2tiff or img2pdf not installed: no comparison");
    return;
  }
  double peer = 0;
  if (!peerDocument(pages, pbm.Folder + "/peer.pdf", peer)) {
    State.SetLabel("the peer tools failed");
    return;
  }
  std::filesystem::remove(pbm.Folder + "/peer.pdf");
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  State.counters["peer_s"] = peer;
  State.counters["ours_per_peer"] = ours / peer;
  State.counters["peer_peak_rss_MB"] = static_cast<double>(children.ru_maxrss) / 1024.0;
  std::printf("%d pages: ours %.2f s (%.2f s reading PBM), peer %.2f s, ours/peer %.3f; our resident growth %.1f MB, "
              "our peak %.1f MB, peer peak %.1f MB\n",
              pages, ours, loading, peer, ours / peer, growth, static_cast<double>(self.ru_maxrss) / 1024.0,
              static_cast<double>(children.ru_maxrss) / 1024.0);
}
// Arguments: pages, and whether to time the peers too. The 5,000-page run
// (ours only) shows that memory and open files stay flat with the page
// count; run it under `ulimit -n 256` for the latter.
BENCHMARK(BM_PbmPagesToG4Pdf)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace varnexa
