// PDF and PostScript documents, one-page and page by page, and AVI videos
// replace the file of their name only when they are written whole: a save
// that is refused, stopped by a file-size limit or killed leaves the file
// that was there byte for byte and nothing else in its folder, and a close
// that could not write its document can be repeated once there is room.

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/kill_point.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kSafeDocWidth = 64;
constexpr int32_t kSafeDocHeight = 48;
const std::string kSafeDocOriginal = "the document the user had\n";

// One way of writing a document. Whole is the one-page save; the others
// build a document page by page.
struct SafeDocRoad {
  const char* Name;
  const char* File;
  std::function<void(TVarnexaIO&, const std::string&)> Whole;
  std::function<void(TVarnexaIO&, const std::string&)> Create;
  std::function<void(TVarnexaIO&)> AddPage;
  std::function<void(TVarnexaIO&)> Close;
};

const std::vector<SafeDocRoad>& safeDocRoads() {
  static const std::vector<SafeDocRoad> roads{
      {"one-page PDF", "doc.pdf", [](TVarnexaIO& IO, const std::string& F) { IO.SaveToFilePDF(F); }, nullptr,
       nullptr, nullptr},
      {"one-page PostScript", "doc.ps", [](TVarnexaIO& IO, const std::string& F) { IO.SaveToFilePS(F); }, nullptr,
       nullptr, nullptr},
      {"PDF document", "pages.pdf", nullptr, [](TVarnexaIO& IO, const std::string& F) { IO.CreatePDFFile(F); },
       [](TVarnexaIO& IO) { IO.SaveToPDF(); }, [](TVarnexaIO& IO) { IO.ClosePDFFile(); }},
      {"PostScript document", "pages.ps", nullptr, [](TVarnexaIO& IO, const std::string& F) { IO.CreatePSFile(F); },
       [](TVarnexaIO& IO) { IO.SaveToPS(); }, [](TVarnexaIO& IO) { IO.ClosePSFile(); }},
      {"AVI video", "video.avi", nullptr,
       [](TVarnexaIO& IO, const std::string& F) {
         if (IO.CreateAVIFile(F, 25) != vxaviOK) throw EVXException("the video was not created");
       },
       [](TVarnexaIO& IO) { IO.SaveToAVI(); }, [](TVarnexaIO& IO) { IO.CloseAVIFile(); }},
  };
  return roads;
}

// Pages of noise that no compression makes small: every page is well above
// the size limits below.
void prepareSafeDocIO(TVarnexaIO& IO, TVXBitmap& Page) {
  testing::fillNoise(Page, kSafeDocWidth, kSafeDocHeight, 9);
  IO.SetAttachedVXBitmap(&Page);
  TIOParams& params = *IO.Params();
  params.PDF_Compression = ioPDF_UNCOMPRESSED;
  params.PS_Compression = ioPS_RLE;
  params.Width = kSafeDocWidth;
  params.Height = kSafeDocHeight;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
}

// The whole road with Pages pages; false as soon as a step set Aborting.
bool writeSafeDoc(const SafeDocRoad& Road, TVarnexaIO& IO, const std::string& File, int32_t Pages) {
  if (Road.Whole) {
    Road.Whole(IO, File);
    return !IO.Aborting();
  }
  Road.Create(IO, File);
  for (int32_t i = 0; i < Pages; ++i) {
    Road.AddPage(IO);
    if (IO.Aborting()) return false;
  }
  Road.Close(IO);
  return !IO.Aborting();
}

void setSafeDocFileSizeLimit(rlim_t Limit) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = Limit == RLIM_INFINITY ? limit.rlim_max : Limit;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

class DocumentSafeSaveTest : public AllFormatsTest {
protected:
  // The user's file, alone in the folder; its path.
  std::string putOriginal(const SafeDocRoad& Road) {
    for (const std::string& name : folderEntries(fFolder)) std::filesystem::remove_all(path(name));
    return fScratch.write(Road.File, kSafeDocOriginal);
  }
  void expectOriginalKept(const SafeDocRoad& Road) {
    EXPECT_EQ(readText(path(Road.File)), kSafeDocOriginal);
    EXPECT_EQ(folderEntries(fFolder), std::set<std::string>{Road.File});
  }
  // The number of pages of a written document, checked by independent
  // readers: qpdf for PDF, Ghostscript (through a PDF) for PostScript, our
  // own reader for AVI. -1 when the document does not pass.
  int32_t checkedPages(const std::string& File) {
    std::string output;
    std::string pdf = File;
    if (File.ends_with(".avi")) {
      TVXBitmap frame;
      TVarnexaIO reader(nullptr);
      reader.SetAttachedVXBitmap(&frame);
      const int32_t frames = reader.OpenAVIFile(File);
      return frames > 0 && reader.LoadFromAVI(frames - 1) ? frames : -1;
    }
    if (File.ends_with(".ps")) {
      pdf = path("from-ps.pdf");
      if (!runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, File},
                      &output))
        return -1;
    }
    if (!runProgram({"qpdf", "--check", pdf}, &output)) {
      ADD_FAILURE() << output;
      return -1;
    }
    output.clear();
    if (!runProgram({"qpdf", "--show-npages", pdf}, &output)) return -1;
    const int32_t pages = std::atoi(output.c_str());
    if (pdf != File) std::filesystem::remove(pdf);
    return pages;
  }
};

TEST_F(DocumentSafeSaveTest, ARefusedSaveKeepsTheFileThatWasThere) {
  struct Refusal {
    const char* Road;
    const char* Name;
    std::function<void(TVarnexaIO&, TVXBitmap&, const std::string&)> Save;
  };
  const auto jpegTooWide = [](TVarnexaIO& IO, TVXBitmap& Page) {
    // libjpeg refuses more than 65500 pixels a row.
    ASSERT_TRUE(Page.Allocate(65536, 1, vx24RGB));
    IO.Params()->PDF_Compression = ioPDF_JPEG;
    IO.Params()->PS_Compression = ioPS_JPEG;
  };
  const auto stopAtProgress = [](TVarnexaIO& IO) {
    IO.OnProgress = [&IO](TObject*, int32_t) { IO.SetAborting(true); };
  };
  const auto avi = [](TVarnexaIO& IO, const std::string& F, double Rate, const char* Codec, const char* Wav) {
    return IO.CreateAVIFile(F, Rate, Codec, Wav) == vxaviOK ? IO.SetAborting(false) : IO.SetAborting(true);
  };
  const Refusal refusals[] = {
      {"one-page PDF", "no image", [](TVarnexaIO& IO, TVXBitmap& P, const std::string& F) {
         P.FreeImage(true);
         IO.SaveToFilePDF(F);
       }},
      {"one-page PDF", "JPEG too wide", [&](TVarnexaIO& IO, TVXBitmap& P, const std::string& F) {
         jpegTooWide(IO, P);
         IO.SaveToFilePDF(F);
       }},
      {"one-page PDF", "stopped", [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) {
         stopAtProgress(IO);
         IO.SaveToFilePDF(F);
       }},
      {"one-page PostScript", "no image", [](TVarnexaIO& IO, TVXBitmap& P, const std::string& F) {
         P.FreeImage(true);
         IO.SaveToFilePS(F);
       }},
      {"one-page PostScript", "JPEG too wide", [&](TVarnexaIO& IO, TVXBitmap& P, const std::string& F) {
         jpegTooWide(IO, P);
         IO.SaveToFilePS(F);
       }},
      {"PostScript document", "no paper", [](TVarnexaIO& IO, TVXBitmap&, const std::string& F) {
         IO.Params()->PS_PaperWidth = 0;
         IO.CreatePSFile(F);
       }},
      {"AVI video", "unknown codec",
       [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) { avi(IO, F, 25, "XVID", ""); }},
      {"AVI video", "no rate", [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) { avi(IO, F, 0, "", ""); }},
      {"AVI video", "rate not a number",
       [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) { avi(IO, F, std::nan(""), "", ""); }},
      {"AVI video", "no frame size", [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) {
         IO.Params()->Width = 0;
         avi(IO, F, 25, "", "");
       }},
      {"AVI video", "sound not WAV",
       [&](TVarnexaIO& IO, TVXBitmap&, const std::string& F) { avi(IO, F, 25, "", "sound.mp3"); }},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.Road) + ", " + refusal.Name);
    const SafeDocRoad* road = nullptr;
    for (const SafeDocRoad& r : safeDocRoads())
      if (std::string(r.Name) == refusal.Road) road = &r;
    ASSERT_NE(road, nullptr);
    const std::string file = putOriginal(*road);
    TVXBitmap page;
    TVarnexaIO io(nullptr);
    prepareSafeDocIO(io, page);
    bool raised = false;
    try {
      refusal.Save(io, page, file);
    } catch (const std::exception&) {
      raised = true;
    }
    EXPECT_TRUE(raised || io.Aborting());
    EXPECT_FALSE(io.PDFFileOpen() || io.PSFileOpen());
    expectOriginalKept(*road);
  }
}

TEST_F(DocumentSafeSaveTest, ASaveTheFileSizeLimitStopsKeepsTheFileThatWasThere) {
  for (const SafeDocRoad& road : safeDocRoads()) {
    SCOPED_TRACE(road.Name);
    const std::string file = putOriginal(road);
    const int status = runWithFileSizeLimit(3000, [&] {
      // Never freed: the child ends without the front end's end, which
      // would complete an open document with the pages it took.
      auto* io = new TVarnexaIO(nullptr);
      auto* page = new TVXBitmap;
      prepareSafeDocIO(*io, *page);
      try {
        return writeSafeDoc(road, *io, file, 2) ? 1 : 0;
      } catch (...) {
        return 0;
      }
    });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    expectOriginalKept(road);
  }
}

TEST_F(DocumentSafeSaveTest, ADocumentKilledBeforeItsCloseLeavesTheFileThatWasThere) {
  for (const SafeDocRoad& road : safeDocRoads()) {
    if (road.Whole) continue;
    SCOPED_TRACE(road.Name);
    const std::string file = putOriginal(road);
    const bool killed = killAtPoint([&](const std::function<void()>& Ready) {
      TVXBitmap page;
      TVarnexaIO io(nullptr);
      prepareSafeDocIO(io, page);
      road.Create(io, file);
      road.AddPage(io);
      if (!io.Aborting()) Ready();
    });
    EXPECT_TRUE(killed) << "the child did not get to the page";
    expectOriginalKept(road);
  }
}

TEST_F(DocumentSafeSaveTest, ASuccessfulSaveReplacesTheFileAndKeepsItsMode) {
  for (const SafeDocRoad& road : safeDocRoads()) {
    SCOPED_TRACE(road.Name);
    const std::string file = putOriginal(road);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    TVXBitmap page;
    TVarnexaIO io(nullptr);
    prepareSafeDocIO(io, page);
    ASSERT_TRUE(writeSafeDoc(road, io, file, 2));
    EXPECT_EQ(checkedPages(file), road.Whole ? 1 : 2);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(fFolder), std::set<std::string>{road.File});
  }
}

// A close that the file-size limit stops raises, leaves the file and the
// folder as they were and keeps the document open; with the limit lifted, a
// second close writes every page.
TEST_F(DocumentSafeSaveTest, ACloseThatFailsCanBeRepeatedWithRoom) {
  for (const SafeDocRoad& road : safeDocRoads()) {
    if (road.Whole) continue;
    SCOPED_TRACE(road.Name);
    const std::string file = putOriginal(road);
    const int status = runWithFileSizeLimit(4096, [&] {
      setSafeDocFileSizeLimit(RLIM_INFINITY);
      TVXBitmap page;
      TVarnexaIO io(nullptr);
      prepareSafeDocIO(io, page);
      road.Create(io, file);
      for (int32_t i = 0; i < 3; ++i) {
        testing::fillNoise(page, kSafeDocWidth, kSafeDocHeight, 100 + i);
        road.AddPage(io);
        if (io.Aborting()) return 10;
      }
      setSafeDocFileSizeLimit(4096);
      try {
        road.Close(io);
        return 11;  // the close claimed a document it could not write
      } catch (const std::exception&) {
      }
      if (readText(file) != kSafeDocOriginal) return 12;
      if (folderEntries(fFolder) != std::set<std::string>{road.File}) return 13;
      setSafeDocFileSizeLimit(RLIM_INFINITY);
      try {
        road.Close(io);
      } catch (const std::exception&) {
        return 14;
      }
      return 0;
    });
    ASSERT_EQ(status, 0) << "10: a page failed, 11: the first close reported success, 12/13: the file or its "
                            "folder changed, 14: the second close failed, 255: no limit";
    EXPECT_EQ(checkedPages(file), 3);
    EXPECT_EQ(folderEntries(fFolder), std::set<std::string>{road.File});
  }
}

}  // namespace
}  // namespace varnexa::testing
