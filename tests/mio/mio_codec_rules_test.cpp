// The multi-image front end reads and writes the pages of a format as the
// format's codec descriptor says, for a type it has never heard of: a toy
// format whose file is a page count byte followed by one byte per page, the
// page's width.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "io/codec_registry.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/streams.h"

namespace varnexa::testing {
namespace {

// A plug-in's range, registered nowhere else.
constexpr int32_t kToyType = 8390;

uint8_t toyByteAt(TStream& Stream, int64_t Position) {
  uint8_t value = 0;
  Stream.SetPosition(Position);
  Stream.ReadBuffer(&value, 1);
  return value;
}

// Page ImageIndex, 3 pixels high; the first page reports the file's page
// count, every later page 1.
void toyLoad(detail::CodecLoad& L) {
  const int64_t start = L.stream.Position();
  const uint8_t count = toyByteAt(L.stream, start);
  const int32_t index = L.params.ImageIndex();
  ASSERT_LT(index, count);
  const uint8_t width = toyByteAt(L.stream, start + 1 + index);
  ASSERT_TRUE(L.bitmap.Allocate(width, 3, vx24RGB));
  L.params.SetImageCount(index == 0 ? count : 1);
}

// A save makes a one-page file; an insertion appends the page.
void toySave(detail::CodecSave& S) {
  const int64_t start = S.stream.Position();
  const auto width = static_cast<uint8_t>(S.bitmap.Width());
  const uint8_t count = S.insert ? static_cast<uint8_t>(toyByteAt(S.stream, start) + 1) : 1;
  S.stream.SetPosition(start);
  S.stream.WriteBuffer(&count, 1);
  S.stream.SetPosition(S.insert ? S.stream.Size() : start + 1);
  S.stream.WriteBuffer(&width, 1);
}

// One page only, whatever the file holds: the page loop may ask it first.
int32_t toyCountOne(TStream&) { return 1; }

class MIOCodecRulesTest : public MultiBitmapTest {
protected:
  void TearDown() override {
    detail::unregisterCodec(kToyType);
    MultiBitmapTest::TearDown();
  }
  static void registerToy(detail::MultiImageRules Rules) {
    detail::registerCodec({.fileType = kToyType,
                           .name = "Toy",
                           .load = toyLoad,
                           .save = toySave,
                           .imageCount = toyCountOne,
                           .pages = Rules});
  }
};

TEST_F(MIOCodecRulesTest, ThePageCountComesFromWhereTheDescriptorSays) {
  struct Case {
    const char* what;
    detail::MultiImageRules::PageCount count;
    std::vector<int32_t> widths;
  };
  const Case cases[] = {
      {"counted before loading", detail::MultiImageRules::pcBeforeLoading, {10}},
      {"told by every page", detail::MultiImageRules::pcEveryPage, {10, 11}},
      {"told by the first page", detail::MultiImageRules::pcFirstPage, {10, 11, 12}},
  };
  const Bytes file{3, 10, 11, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registerToy({.pageCount = c.count});
    const auto stream = memoryStreamOf(file);
    TVXMultiBitmap list;
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
    EXPECT_TRUE(mio->LoadFromStream(stream.get(), kToyType));
    EXPECT_FALSE(mio->Aborting());
    ASSERT_EQ(widths(list), c.widths);
    EXPECT_EQ(list.GetParams(0)->FileType, kToyType);
  }
}

TEST_F(MIOCodecRulesTest, PagesAreWrittenOneInsertionAtATimeOnlyWhereTheCodecInserts) {
  TVXMultiBitmap list;
  for (const int32_t width : {20, 21, 22}) list.AppendImage(colourPage(width, 3, width).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);

  registerToy({.insertsPages = true});
  TMemoryStream written;
  mio->SaveToStream(&written, kToyType, false);
  EXPECT_FALSE(mio->Aborting());
  EXPECT_EQ(contentOf(written), (Bytes{3, 20, 21, 22}));

  // A codec that cannot add pages to a file writes no multi-image file.
  registerToy({});
  TMemoryStream refused;
  mio->SaveToStream(&refused, kToyType, false);
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(refused.Size(), 0);
}

}  // namespace
}  // namespace varnexa::testing
