// The plug-in libraries' stream provider over a stream: positions, reads and
// writes, the end of the stream, and failures of the stream that never
// leave an operation.

#include <gtest/gtest.h>

#include <cstring>

#include "io/stream_provider.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"

namespace varnexa::testing {
namespace {

TEST(StreamProvider, ReadsSeeksAndReportsTheEnd) {
  TBytesStream stream(Bytes{10, 20, 30, 40});
  auto* provider = new TVXVCLStreamProvider(&stream);
  EXPECT_EQ(provider->AddRef(), 1u);
  int64_t value = 0;
  EXPECT_EQ(provider->size(value), 0);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(provider->seek(-1, 2), 0);
  int32_t c = 0, atEnd = 0;
  EXPECT_EQ(provider->eof(atEnd), 0);
  EXPECT_EQ(atEnd, 0);
  EXPECT_EQ(provider->silent_getc(c), 0);
  EXPECT_EQ(c, 40);
  EXPECT_EQ(provider->eof(atEnd), 0);
  EXPECT_EQ(atEnd, -1);
  EXPECT_EQ(provider->silent_getc(c), 0);
  EXPECT_EQ(c, -1);

  EXPECT_EQ(provider->seek(1, 0), 0);
  EXPECT_EQ(provider->seek(1, 1), 0);
  EXPECT_EQ(provider->seek(0, 7), 0);  // an unknown origin does nothing
  EXPECT_EQ(provider->tell(value), 0);
  EXPECT_EQ(value, 2);
  uint8_t buffer[8] = {};
  EXPECT_EQ(provider->silent_read(buffer, 8, value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(buffer[0], 30);

  EXPECT_EQ(provider->silent_write("\x05", 1, value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(provider->size(value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(provider->Release(), 0u);
}

TEST(StreamProvider, StreamFailuresStayInside) {
  FailingReadStream stream;
  stream.Write("abc", 3);
  stream.SetPosition(0);
  stream.readsLeft = 0;
  TVXVCLStreamProvider provider(&stream);
  uint8_t buffer[4];
  int64_t read = 99;
  EXPECT_EQ(provider.silent_read(buffer, 4, read), 0);
  EXPECT_EQ(read, 0);
  int32_t c = 0;
  EXPECT_EQ(provider.silent_getc(c), 0);
  EXPECT_EQ(c, -1);
}

}  // namespace
}  // namespace varnexa::testing
