/*
 * Checks TVXMarkerList, which keeps JPEG marker type bytes together with their payloads, through
 * editing, copying, sorting and its stream form. The stream form is a zero format byte and a
 * 32-bit count, then for a record its type byte, a 32-bit length and the payload, low bytes first.
 * The helpers build recognisable ICC, EXIF and XMP payloads and read lists back as plain vectors
 * for comparison. Edits that are refused leave the list as it was, whereas a load that fails
 * partway leaves it empty, whatever it held before.
 */
#include "io/marker_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::SequentialStream;

// The length is cut to 16 bits, so a payload must not exceed 65535 bytes; the segment limit test
// calls AddMarker itself to choose the lengths.
int32_t add(TVXMarkerList& list, uint8_t type, const Bytes& payload) {
  return list.AddMarker(type, payload.data(), static_cast<uint16_t>(payload.size()));
}

Bytes payloadOf(const TVXMarkerList& list, int32_t idx) {
  const uint8_t* data = list.GetMarkerData(idx);
  return data == nullptr ? Bytes() : Bytes(data, data + list.GetMarkerLength(idx));
}

std::vector<int32_t> typesOf(const TVXMarkerList& list) {
  std::vector<int32_t> types;
  for (int32_t i = 0; i < list.Count(); ++i) types.push_back(list.GetMarkerType(i));
  return types;
}

// An ICC chunk payload: identifier, zero, sequence number, chunk count, data.
Bytes iccChunk(uint8_t sequence, uint8_t count, uint8_t fill) {
  // The 12 counts the zero after the 11 characters, which puts the sequence number at offset 12,
  // the chunk count at 13 and the four data bytes at 14 to 17.
  Bytes chunk = bytesOf(std::string("ICC_PROFILE\0", 12));
  chunk.push_back(sequence);
  chunk.push_back(count);
  chunk.insert(chunk.end(), 4, fill);
  return chunk;
}

Bytes exifPayload() { return bytesOf(std::string("Exif\0\0MM\0*", 10)); }
Bytes xmpPayload() { return bytesOf(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)); }

Bytes saved(const TVXMarkerList& list) { return testing::savedBytes(list); }

void load(TVXMarkerList& list, const Bytes& bytes) { testing::loadFromBytes(list, bytes); }

void expectSameMarkers(const TVXMarkerList& a, const TVXMarkerList& b) {
  // Stops this helper when the counts differ, so the loop does not compare a marker with one that
  // is not there; the calling test still goes on.
  ASSERT_EQ(a.Count(), b.Count());
  for (int32_t i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.GetMarkerType(i), b.GetMarkerType(i)) << i;
    EXPECT_EQ(payloadOf(a, i), payloadOf(b, i)) << i;
  }
}

TEST(MarkerList, AddInsertSetDeleteKeepTypesAndPayloadsTogether) {
  TVXMarkerList list;
  Bytes app0 = bytesOf("JFIF");
  EXPECT_EQ(add(list, 0xE0, app0), 0);
  app0[0] = 'X';  // the list holds its own copy
  EXPECT_EQ(add(list, 0xFE, {}), 1);
  const Bytes comment = bytesOf("made here");
  // Insertion moves the empty 0xFE marker to index 2, where SetMarker then replaces both its type
  // and its payload. The two calls take data and type in opposite order.
  list.InsertMarker(1, comment.data(), 0xFE, static_cast<uint16_t>(comment.size()));
  const Bytes app13 = bytesOf("Photoshop");
  list.SetMarker(2, 0xED, app13.data(), static_cast<uint16_t>(app13.size()));

  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{0xE0, 0xFE, 0xED}));
  EXPECT_EQ(payloadOf(list, 0), bytesOf("JFIF"));
  EXPECT_EQ(payloadOf(list, 1), comment);
  EXPECT_EQ(payloadOf(list, 2), app13);
  EXPECT_EQ(list.IndexOf(0xFE), 1);
  EXPECT_EQ(list.IndexOf(0xE5), -1);

  // The stream stays with the list: asking again gives the same object, set back to position 0, so
  // a second request disturbs a read in progress on the first.
  TMemoryStream* stream = list.GetMarkerStream(1);
  ASSERT_NE(stream, nullptr);
  stream->SetPosition(3);
  EXPECT_EQ(list.GetMarkerStream(1), stream);
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(stream->Size(), static_cast<int64_t>(comment.size()));

  list.DeleteMarker(0);
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{0xFE, 0xED}));
}

TEST(MarkerList, EmptyPayloadIsAMarkerOfLengthZero) {
  TVXMarkerList list;
  // A null pointer is accepted with length 0; the next test shows it refused with length 1.
  EXPECT_EQ(list.AddMarker(0xE3, nullptr, 0), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetMarkerLength(0), 0);
  EXPECT_EQ(list.GetMarkerData(0), nullptr);
}

TEST(MarkerList, OutOfRangeIndexesReadNothingAndChangeNothing) {
  TVXMarkerList list;
  add(list, 0xE1, bytesOf("a"));
  for (const int32_t idx : {-1, 1}) {
    EXPECT_EQ(list.GetMarkerType(idx), 0) << idx;
    EXPECT_EQ(list.GetMarkerLength(idx), 0) << idx;
    EXPECT_EQ(list.GetMarkerData(idx), nullptr) << idx;
    EXPECT_EQ(list.GetMarkerStream(idx), nullptr) << idx;
    EXPECT_THROW(list.DeleteMarker(idx), EVXException) << idx;
    EXPECT_THROW(list.SetMarker(idx, 0xE2, "b", 1), EVXException) << idx;
  }
  EXPECT_THROW(list.InsertMarker(2, "b", 0xE2, 1), EVXException);
  EXPECT_THROW(list.InsertMarker(-1, "b", 0xE2, 1), EVXException);
  EXPECT_THROW(list.AddMarker(0xE2, nullptr, 1), EVXException);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(payloadOf(list, 0), bytesOf("a"));
}

// The JPEG length field counts its own two bytes, so 65533 payload bytes is
// the most one segment can carry; a longer payload would be written with a
// wrapped length.
TEST(MarkerList, PayloadsBeyondOneSegmentAreRefused) {
  const Bytes big(65535, 0x5A);
  TVXMarkerList list;
  EXPECT_EQ(list.AddMarker(0xE1, big.data(), 65533), 0);
  EXPECT_EQ(list.GetMarkerLength(0), 65533);
  // With the two bytes of the length field added, 65534 gives 65536, which wraps to 0 in 16 bits,
  // and 65535 wraps to 1. The buffer holds 65535 bytes, so both lengths describe real data and
  // only the limit can refuse them.
  for (const uint16_t length : {uint16_t{65534}, uint16_t{65535}}) {
    EXPECT_THROW(list.AddMarker(0xE1, big.data(), length), EVXException) << length;
    EXPECT_THROW(list.InsertMarker(0, big.data(), 0xE1, length), EVXException) << length;
    EXPECT_THROW(list.SetMarker(0, 0xE2, big.data(), length), EVXException) << length;
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetMarkerType(0), 0xE1);
  EXPECT_EQ(list.GetMarkerLength(0), 65533);

  // The same limit holds for a stored record, whose length field is 32-bit.
  TVXMarkerList loaded;
  load(loaded, saved(list));
  EXPECT_EQ(loaded.GetMarkerLength(0), 65533);
  // One record of type 0xE1 with the length FE FF 00 00, which is 65534. Its payload is present in
  // full, so the limit is the only reason to refuse it.
  Bytes record = {0x00, 0x01, 0x00, 0x00, 0x00, 0xE1, 0xFE, 0xFF, 0x00, 0x00};
  record.insert(record.end(), 65534, 0x5A);
  EXPECT_THROW(load(loaded, record), EVXException);
  EXPECT_EQ(loaded.Count(), 0);
}

TEST(MarkerList, DeleteInstancesAndClearExcept) {
  TVXMarkerList list;
  for (const uint8_t type : {0xE0, 0xE1, 0xED, 0xE1, 0xFE, 0xE2}) add(list, type, {type});

  list.DeleteMarkerInstances(0xE5);
  EXPECT_EQ(list.Count(), 6);
  list.DeleteMarkerInstances(0xE1);
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{0xE0, 0xED, 0xFE, 0xE2}));

  list.Clear();
  for (const uint8_t type : {0xE0, 0xE1, 0xED, 0xE1, 0xFE}) add(list, type, {type});
  // Index 3 is the second 0xE1 marker. Its distinct payload shows that ClearExcept keeps repeated
  // types in order, with their own payloads.
  list.SetMarker(3, 0xE1, "second", 6);
  list.ClearExcept({0xE1, 0xED});
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{0xE1, 0xED, 0xE1}));
  EXPECT_EQ(payloadOf(list, 2), bytesOf("second"));
  list.ClearExcept({});
  EXPECT_EQ(list.Count(), 0);
}

TEST(MarkerList, AssignCopiesDeeplyAndIgnoresNil) {
  TVXMarkerList source;
  add(source, 0xE0, bytesOf("JFIF"));
  add(source, 0xFE, {});
  TVXMarkerList copy;
  add(copy, 0xEE, bytesOf("Adobe"));
  copy.Assign(nullptr);
  EXPECT_EQ(typesOf(copy), std::vector<int32_t>{0xEE});
  // Assigning a list to itself must keep its markers; clearing the target before copying would
  // lose them.
  copy.Assign(&copy);
  EXPECT_EQ(typesOf(copy), std::vector<int32_t>{0xEE});

  copy.Assign(&source);
  expectSameMarkers(copy, source);
  EXPECT_NE(copy.GetMarkerData(0), source.GetMarkerData(0));
  source.Clear();
  EXPECT_EQ(payloadOf(copy, 0), bytesOf("JFIF"));

  copy.Assign(&source);
  EXPECT_EQ(copy.Count(), 0);
}

TEST(MarkerList, StreamRoundTripAndExactLayout) {
  TVXMarkerList empty;
  EXPECT_EQ(saved(empty), (Bytes{0, 0, 0, 0, 0}));

  TVXMarkerList list;
  add(list, 0xE1, bytesOf("ab"));
  add(list, 0xFE, {});
  EXPECT_EQ(saved(list), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00,              // format, count
                                0xE1, 0x02, 0x00, 0x00, 0x00, 'a', 'b',    // APP1 "ab"
                                0xFE, 0x00, 0x00, 0x00, 0x00}));           // empty COM

  add(list, 0xE2, iccChunk(1, 1, 7));
  add(list, 0xE0, Bytes(300, 0x11));
  TVXMarkerList back;
  add(back, 0xED, bytesOf("replaced"));
  load(back, saved(list));
  expectSameMarkers(back, list);

  load(back, {0, 0, 0, 0, 0});
  EXPECT_EQ(back.Count(), 0);
  // A negative count is an empty list as well.
  load(back, {0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(back.Count(), 0);
}

TEST(MarkerList, TruncatedOrHostileStreamsAreRefused) {
  TVXMarkerList list;
  add(list, 0xE1, bytesOf("abcdef"));
  add(list, 0xE2, bytesOf("xyz"));
  const Bytes good = saved(list);  // 5 + (5 + 6) + (5 + 3) = 24 bytes

  // Every cut inside the layout: the format byte, the count, a record's type,
  // its length, its payload, and the second record.
  for (const std::size_t cut : {0u, 1u, 3u, 5u, 6u, 9u, 10u, 12u, 15u, 16u, 20u, 23u}) {
    TVXMarkerList back;
    add(back, 0xE0, bytesOf("old"));
    EXPECT_THROW(load(back, Bytes(good.begin(), good.begin() + cut)), EVXException) << "cut at " << cut;
    // The first record ends at byte 16, so for the cuts at 16, 20 and 23 one whole record was
    // available; it is dropped along with the old marker.
    EXPECT_EQ(back.Count(), 0) << "cut at " << cut;
  }

  // The first case promises 2147483647 records and holds one empty record; the second promises
  // three and holds two. The bad lengths are -1, 2147483647, and 5 with two bytes present.
  const std::vector<std::pair<const char*, Bytes>> hostile = {
      {"huge count", {0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xE1, 0x00, 0x00, 0x00, 0x00}},
      {"count beyond records", {0x00, 0x03, 0x00, 0x00, 0x00, 0xE1, 0x00, 0x00, 0x00, 0x00,
                                0xE1, 0x00, 0x00, 0x00, 0x00}},
      {"negative length", {0x00, 0x01, 0x00, 0x00, 0x00, 0xE1, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge length", {0x00, 0x01, 0x00, 0x00, 0x00, 0xE1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
      {"length past the end", {0x00, 0x01, 0x00, 0x00, 0x00, 0xE1, 0x05, 0x00, 0x00, 0x00, 'a', 'b'}},
  };
  for (const auto& [name, bytes] : hostile) {
    TVXMarkerList back;
    EXPECT_THROW(load(back, bytes), EVXException) << name;
    EXPECT_EQ(back.Count(), 0) << name;
  }
  EXPECT_THROW(list.LoadFromStream(nullptr), EVXException);
  EXPECT_THROW(list.SaveToStream(nullptr), EVXException);

  // A stream that cannot tell its size: the records are read as they come.
  TVXMarkerList back;
  SequentialStream pipe(good);
  back.LoadFromStream(&pipe);
  expectSameMarkers(back, list);
  // The count cannot be compared with a stream size here, and the one record is complete; the
  // false count must still end in an exception and an empty list.
  SequentialStream hugeCount(hostile[0].second);
  EXPECT_THROW(back.LoadFromStream(&hugeCount), EVXException);
  EXPECT_EQ(back.Count(), 0);
}

TEST(MarkerList, SortOrdersTypesIccChunksAndExifFirst) {
  // The worked example: XMP, ICC chunk 2, APP0, ICC chunk 1, EXIF.
  TVXMarkerList list;
  add(list, 0xE1, xmpPayload());
  add(list, 0xE2, iccChunk(2, 2, 0xB2));
  add(list, 0xE0, bytesOf("JFIF"));
  add(list, 0xE2, iccChunk(1, 2, 0xB1));
  add(list, 0xE1, exifPayload());
  list.Sort();
  // Type decides first. Among 0xE1 markers EXIF comes before XMP, and among 0xE2 markers the ICC
  // sequence number decides, so chunk 1 goes before chunk 2 although it was added later.
  EXPECT_EQ(typesOf(list), (std::vector<int32_t>{0xE0, 0xE1, 0xE1, 0xE2, 0xE2}));
  EXPECT_EQ(payloadOf(list, 1), exifPayload());
  EXPECT_EQ(payloadOf(list, 2), xmpPayload());
  EXPECT_EQ(payloadOf(list, 3), iccChunk(1, 2, 0xB1));
  EXPECT_EQ(payloadOf(list, 4), iccChunk(2, 2, 0xB2));

  TVXMarkerList chunks;
  for (const uint8_t sequence : {3, 1, 2}) add(chunks, 0xE2, iccChunk(sequence, 3, sequence));
  chunks.Sort();
  // Offset 12 of an ICC payload is its sequence number, so 3, 1, 2 must come out as 1, 2, 3.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(chunks.GetMarkerData(i)[12], i + 1);

  // XMP then EXIF among APP1 markers alone: the EXIF block moves first.
  TVXMarkerList app1;
  add(app1, 0xE1, xmpPayload());
  add(app1, 0xE1, exifPayload());
  app1.Sort();
  EXPECT_EQ(payloadOf(app1, 0), exifPayload());
}

TEST(MarkerList, SortEdgeCases) {
  TVXMarkerList empty;
  empty.Sort();
  EXPECT_EQ(empty.Count(), 0);
  TVXMarkerList one;
  add(one, 0xFE, bytesOf("c"));
  one.Sort();
  EXPECT_EQ(payloadOf(one, 0), bytesOf("c"));

  // APP2 payloads that are not ICC chunks (too short, or another identifier)
  // compare by type only: equal, so their order is free, but each one stays
  // whole and the other types still sort around them.
  TVXMarkerList mixed;
  Bytes shortChunk = iccChunk(9, 9, 0);
  // 13 bytes hold the identifier and the sequence number but no chunk count. The other payload
  // keeps its full 18 bytes and differs in byte 10, the last letter of the identifier.
  shortChunk.resize(13);
  Bytes otherId = iccChunk(5, 9, 0);
  otherId[10] = 'X';
  add(mixed, 0xFE, bytesOf("c"));
  add(mixed, 0xE2, shortChunk);
  add(mixed, 0xE2, otherId);
  add(mixed, 0xE0, bytesOf("JFIF"));
  mixed.Sort();
  EXPECT_EQ(typesOf(mixed), (std::vector<int32_t>{0xE0, 0xE2, 0xE2, 0xFE}));
  const Bytes a = payloadOf(mixed, 1);
  const Bytes b = payloadOf(mixed, 2);
  EXPECT_TRUE((a == shortChunk && b == otherId) || (a == otherId && b == shortChunk));

  // A payload of exactly "Exif" (no terminator inside it) counts as EXIF; the
  // test reads nothing past the payload.
  TVXMarkerList app1;
  add(app1, 0xE1, xmpPayload());
  add(app1, 0xE1, bytesOf("Exif"));
  // Shares its first four bytes with the EXIF identifier but goes on with another character, so it
  // must not take the first place.
  add(app1, 0xE1, bytesOf("Exif2"));
  app1.Sort();
  EXPECT_EQ(payloadOf(app1, 0), bytesOf("Exif"));
}

}  // namespace
}  // namespace varnexa
