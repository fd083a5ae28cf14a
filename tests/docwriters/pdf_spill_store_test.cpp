// The document's spill store: one nameless scratch file per document, so
// that page count does not raise the number of open files, and nothing of a
// document stays in the temporary folder, whether it was closed or its
// process was killed. Documents are checked with qpdf and poppler.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "docwriters/pdf_document.h"
#include "docwriters/pdf_spill_store.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

using testing::CodecTest;
using testing::runProgram;

std::unique_ptr<TVXBitmap> oneBitPage(int32_t Width, int32_t Height, int32_t Seed) {
  auto bitmap = std::make_unique<TVXBitmap>(Width, Height, vx1g);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t i = 0; i < (Width + 7) / 8; ++i) row[i] = static_cast<uint8_t>((i * 37 + y * 11 + Seed) % 251);
  }
  return bitmap;
}

std::unique_ptr<TVXBitmap> rgbPage(int32_t Width, int32_t Height, bool Alpha) {
  auto bitmap = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < Width * 3; ++x) row[x] = static_cast<uint8_t>(x * 5 + y * 3);
  }
  if (Alpha)
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) static_cast<uint8_t*>(bitmap->AlphaChannel()->ScanLine(y))[x] = static_cast<uint8_t>(x * 9 + y);
  return bitmap;
}

int openFiles() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// Adds page I of a mixed document: fax pages of both kinds, run-length,
// JPEG, and RGB with a soft mask, so that every way into the store is used.
// -1 when the page was refused.
int32_t addMixedPage(TVXPaginor& Paginor, int32_t I) {
  static const auto fax = oneBitPage(120, 90, 1);
  static const auto photo = rgbPage(40, 30, false);
  static const auto masked = rgbPage(24, 16, true);
  TIOParams params(nullptr);
  params.PDF_PaperWidth = 0;
  params.PDF_PaperHeight = 0;
  params.PDF_PageMargin = 0;
  const TIOPDFCompression kinds[] = {ioPDF_G4FAX, ioPDF_G3FAX2D, ioPDF_RLE, ioPDF_JPEG, ioPDF_UNCOMPRESSED};
  params.PDF_Compression = kinds[I % 5];
  TVXBitmap* bitmap = fax.get();
  if (I % 5 == 3) bitmap = photo.get();
  if (I % 5 == 4) bitmap = masked.get();
  return Paginor.AddPageWithImage(bitmap, params);
}

class PdfSpillStoreTest : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    std::filesystem::create_directory(fTemp);
    fSavedTempPath = VXGetGlobalSettings()->DefTempPath;
    VXGetGlobalSettings()->DefTempPath = fTemp;
  }
  void TearDown() override {
    VXGetGlobalSettings()->DefTempPath = fSavedTempPath;
    CodecTest::TearDown();
  }

  std::vector<std::string> leftInTemp() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fTemp)) names.push_back(entry.path().string());
    return names;
  }

  const std::string fTemp = path("temp");
  std::string fSavedTempPath;
};

// A child process with at most 256 open files builds and saves a document
// of 1,100 pages (each page used to keep a temporary file open, and the
// document failed past about a thousand).
TEST_F(PdfSpillStoreTest, ThousandPagesUnderALoweredOpenFileLimit) {
  constexpr int32_t kPages = 1100;
  const std::string document = path("many.pdf");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      const rlimit limit{256, 256};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
      TVXPaginor paginor;
      for (int32_t i = 0; i < kPages; ++i)
        if (addMixedPage(paginor, i) != i) _exit(3);
      paginor.SaveToFile(document, "Many pages", "", "", "", "", "", 0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      status = 4;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", document}, &output)) << output;
  output.clear();
  ASSERT_TRUE(runProgram({"pdfinfo", document}, &output)) << output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(output, m, std::regex("Pages:\\s+(\\d+)")));
  EXPECT_EQ(std::stoi(m[1]), kPages);
  EXPECT_TRUE(leftInTemp().empty());
}

// The whole document takes one file; nothing shows in the temporary folder
// while it is built, and the pages come out as they went in.
TEST_F(PdfSpillStoreTest, OneFileForTheDocumentAndNothingInTheTemporaryFolder) {
  const int before = openFiles();
  std::string first;
  {
    TVXPaginor paginor;
    EXPECT_EQ(openFiles(), before) << "a document without images opens no file";
    for (int32_t i = 0; i < 60; ++i) ASSERT_EQ(addMixedPage(paginor, i), i);
    EXPECT_EQ(openFiles(), before + 1);
    EXPECT_TRUE(leftInTemp().empty());
    TMemoryStream once;
    paginor.SaveToStream(&once, "", "", "", "", "", "", 46372.5);
    paginor.SaveToFile(path("doc.pdf"), "", "", "", "", "", "", 46372.5);
    first.assign(static_cast<const char*>(once.Memory()), static_cast<size_t>(once.Size()));
  }
  EXPECT_EQ(openFiles(), before);
  EXPECT_TRUE(leftInTemp().empty());
  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", path("doc.pdf")}, &output)) << output;
  // The fax data of the first page as poppler extracts it is the page.
  ASSERT_TRUE(runProgram({"pdfimages", "-f", "1", "-l", "1", path("doc.pdf"), path("img")}));
  const auto page = oneBitPage(120, 90, 1);
  const auto extracted = testing::decodeWithImageMagick(path("img-000.pbm"));
  ASSERT_EQ(extracted.Width, 120);
  ASSERT_EQ(extracted.Height, 90);
  EXPECT_TRUE(testing::samePixels(*page, extracted));
  // Saving again, to a file this time, gives the same bytes but the ID.
  const std::string second = testing::readText(path("doc.pdf"));
  const size_t id = first.find("/ID [");
  ASSERT_NE(id, std::string::npos);
  EXPECT_EQ(second.substr(0, id), first.substr(0, id));
}

// A child killed in the middle of a document leaves nothing behind.
TEST_F(PdfSpillStoreTest, KilledProcessLeavesNothingInTheTemporaryFolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    TVXPaginor paginor;
    for (int32_t i = 0; i < 200000; ++i) {
      try {
        if (addMixedPage(paginor, i) < 0) _exit(3);
      } catch (...) {
        _exit(4);
      }
      if (i == 40) (void)!::write(ready[1], "x", 1);
    }
    _exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool told = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(told) << "the child did not get far enough";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(leftInTemp().empty());
}

// A temporary folder that does not exist: the image is refused with the
// reason, and the document stays as it was.
TEST_F(PdfSpillStoreTest, UncreatableStoreLeavesTheDocumentWhole) {
  VXGetGlobalSettings()->DefTempPath = fTemp + "/missing";
  TVXPaginor paginor;
  for (const int32_t kind : {0, 3, 4}) {
    try {
      addMixedPage(paginor, kind);
      ADD_FAILURE() << "page kind " << kind << " was added without a store";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("Unable to create"), std::string::npos) << e.what();
    }
    EXPECT_EQ(paginor.GetPageCount(), 0);
    EXPECT_EQ(paginor.ImageCount(), 0);
    EXPECT_EQ(paginor.ObjectCount(), 3);
  }
}

// The writer: appends through its buffer, looks back, overwrites in place,
// and gives its bytes back when it is not committed.
TEST_F(PdfSpillStoreTest, WriterStoresReadsBackAndGivesBackUncommittedData) {
  auto store = std::make_shared<detail::PdfSpillStore>();
  const std::string head = "head";
  EXPECT_EQ(store->Append(head.data(), 4), 0);

  std::string big(700000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 253);
  int64_t offset = -1;
  int64_t length = -1;
  {
    detail::PdfSpillWriter writer(store);
    writer.WriteBuffer(big.data(), 10);
    writer.WriteBuffer(big.data() + 10, static_cast<int64_t>(big.size()) - 10);
    writer.SetPosition(3);
    writer.WriteBuffer("XYZ", 3);
    char back[4] = {};
    writer.SetPosition(2);
    writer.ReadBuffer(back, 4);
    EXPECT_EQ(std::string(back, 4), std::string(big.data() + 2, 1) + "XYZ");
    writer.Commit(offset, length);
  }
  big.replace(3, 3, "XYZ");
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(length, static_cast<int64_t>(big.size()));
  EXPECT_EQ(store->Size(), 4 + length);

  {
    detail::PdfSpillWriter dropped(store);
    dropped.WriteBuffer(big.data(), 300000);
  }
  EXPECT_EQ(store->Size(), 4 + length);

  auto object = TVXPDFStreamObject::CreateStored(store, offset, length);
  EXPECT_TRUE(object->IsCached());
  EXPECT_THROW(object->AddContent("x"), EInvalidOperation);
  EXPECT_THROW(object->FlushToCache(store), EInvalidOperation);
  TMemoryStream out;
  object->Write(&out);
  const std::string text(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  EXPECT_EQ(text, "<< /Length " + std::to_string(length) + "\n>>\nstream\n" + big + "\nendstream");
  EXPECT_THROW(TVXPDFStreamObject::CreateStored(store, offset, length + 5), EVXException);

  // A stream flushed into the store writes the same bytes as before.
  TVXPDFStreamObject flushed;
  flushed.AddContent("abc");
  flushed.FlushToCache(store);
  EXPECT_TRUE(flushed.Content().empty());
  TMemoryStream small;
  flushed.Write(&small);
  EXPECT_EQ(std::string(static_cast<const char*>(small.Memory()), static_cast<size_t>(small.Size())),
            "<< /Length 3\n>>\nstream\nabc\nendstream");
  EXPECT_TRUE(leftInTemp().empty());
}

}  // namespace
}  // namespace varnexa
